#pragma once
// A bin-centred sine fed straight into the analyser, and what its frames should hold.
#include "host/InProcessPlug.h"

#include <cmath>

namespace spectrumfeed
{
using qvhost::makePlug;
using qvhost::PlugPtr;

constexpr double kRate = 48000.0;
constexpr int kBin = 100;
constexpr double kAmplitude = 0.5;
// Raw magnitude of a bin-centred sine: half the sum of the 2048-point Hann window (2047 divisor).
constexpr double kRawPeak = kAmplitude * 1023.5 * 0.5;

struct SineFeeder
{
  long n = 0;
  float next() { return static_cast<float>(kAmplitude * std::sin(2.0 * M_PI * kBin * static_cast<double>(n++) / kFFTSize)); }
  void frames(Quillovar& plug, int count)
  {
    for (int i = 0; i < count * kFFTSize; ++i)
      plug.pushNextSampleIntoFFT(next());
  }
};

inline int peakBin(const float* spectrum)
{
  int best = 1;
  for (int k = 1; k < kFFTSize / 2; ++k)
    if (spectrum[k] > spectrum[best])
      best = k;
  return best;
}

inline double smoothedShare(int frames) { return 1.0 - std::pow(0.85, frames); }
} // namespace spectrumfeed
