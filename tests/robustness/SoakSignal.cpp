/*
 * Produces the signal frame by frame: Fill starts a segment when the last has run out, asks Next
 * for each channel's sample, then advances phase, position and countdown once, so the channels
 * share one segment. This state outlives the call, so splitting the same frames into other block
 * sizes gives the same stream.
 */
#include "SoakSignal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qvtest {

namespace {
constexpr double kMinSegmentSeconds = 0.02;
constexpr double kMaxSegmentSeconds = 0.6;
constexpr double kMaxBurstSeconds = 0.01;
constexpr int kBurstEvery = 4; // segments
} // namespace

SoakSignal::SoakSignal(std::uint32_t seed, double sampleRate) : mRng(seed), mSampleRate(sampleRate) { StartSegment(); }

void SoakSignal::StartSegment() {
  // Every fourth segment is a NaN/inf burst, so even a short soak has several.
  std::uniform_int_distribution<int> kind(0, static_cast<int>(Kind::kNonFinite) - 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Segments 4, 8, 12 and so on are bursts. The random draw stops one short of kNonFinite, so the
  // ordinary kinds must stay before it in the enum.
  mKind = ++mSegments % kBurstEvery == 0 ? Kind::kNonFinite : static_cast<Kind>(kind(mRng));
  // At 48 kHz a burst lasts 4 to 484 frames, other segments 960 to 28800.
  const double seconds = mKind == Kind::kNonFinite
                             ? kMaxBurstSeconds * (0.01 + unit(mRng))
                             : kMinSegmentSeconds + (kMaxSegmentSeconds - kMinSegmentSeconds) * unit(mRng);
  mRemaining = std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * mSampleRate));
  mPosition = 0;
  // Amplitudes from -60 dBFS up to 4x full scale: hosts do send overs.
  mAmplitude = std::pow(10.0, (-60.0 + 72.0 * unit(mRng)) / 20.0);
  const double freq = 20.0 * std::pow(1000.0, unit(mRng)); // 20 Hz .. 20 kHz, log spread
  // The cap keeps the sine below half the sample rate: at 22050 Hz it stops at 10804.5 Hz.
  mIncrement = 2.0 * std::numbers::pi * std::min(freq, 0.49 * mSampleRate) / mSampleRate;
  mPhase = 0.0;
  // At least 1, since Next divides by it; at 48 kHz it reaches 960 frames. For the square it is
  // half a cycle.
  mPeriod = 1 + static_cast<int>(unit(mRng) * mSampleRate / 50.0);
  if (mKind == Kind::kSquare) mAmplitude = 1.0;
}

double SoakSignal::Next(int channel) {
  std::uniform_real_distribution<double> bipolar(-1.0, 1.0);
  switch (mKind) {
  case Kind::kNoise: return mAmplitude * bipolar(mRng);
  case Kind::kSine: return mAmplitude * std::sin(mPhase + channel * 0.5);
  case Kind::kSilence: return 0.0;
  case Kind::kSquare: return (mPosition / mPeriod) % 2 == 0 ? 1.0 : -1.0;
  case Kind::kImpulses: return mPosition % mPeriod == 0 ? (channel == 0 ? 1.0 : -1.0) : 0.0;
  case Kind::kNonFinite: {
    switch (std::uniform_int_distribution<int>(0, 3)(mRng)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    // About a quarter of a burst's samples are finite, so good and bad values mix within it.
    default: return bipolar(mRng);
    }
  }
  case Kind::kCount: break;
  }
  return 0.0;
}

void SoakSignal::Fill(double* const* channels, int nChannels, int n) {
  for (int i = 0; i < n; ++i) {
    if (mRemaining <= 0) StartSegment();
    for (int c = 0; c < nChannels; ++c) {
      channels[c][i] = Next(c);
      if (!std::isfinite(channels[c][i])) ++mNonFinite;
    }
    mPhase += mIncrement;
    ++mPosition;
    --mRemaining;
  }
}

} // namespace qvtest
