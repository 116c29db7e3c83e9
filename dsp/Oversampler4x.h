#pragma once

#include "dsp/DspConstants.h"

// Four-times up- and down-sampler: one 33-tap linear-phase lowpass FIR (Kaiser, beta 8)
// used in both directions, with per-channel history so consecutive chunks join seamlessly.
// Each direction delays by 16 samples at the four-times rate (4 host samples).
class Oversampler4x
{
public:
  static constexpr int kTaps = 33;
  static constexpr int kHistory = kTaps - 1;
  static constexpr int kUpSpan = kHistory / kOversampleFactor; // host-rate inputs one output reaches back

  Oversampler4x() noexcept;

  // Clears the history of both channels; taps and scratch stay.
  void reset() noexcept;

  // n host-rate samples in, 4n four-times-rate samples out; 0 <= n <= kMaxChunkSize.
  void up4x(const double* in, double* out, int n, int channel) noexcept;
  // 4n four-times-rate samples in, n host-rate samples out (decimation phase 0).
  void down4x(const double* in, double* out, int n, int channel) noexcept;

  double mCoeffs[kTaps];
  // Per channel, the last kHistory samples at the four-times rate (zero-stuffed for up4x);
  // each channel of one object runs one direction.
  double mHistory[kMaxChannels][kHistory];
};
