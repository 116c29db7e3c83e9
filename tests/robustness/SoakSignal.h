#pragma once
// Test signals for the randomised soak: a seeded stream of segments (noise, sines, silence,
// full-scale square, impulses, NaN and infinity bursts), generated block by block.
#include <cstdint>
#include <random>

namespace qvtest {

class SoakSignal {
public:
  enum class Kind { kNoise, kSine, kSilence, kSquare, kImpulses, kNonFinite, kCount };

  SoakSignal(std::uint32_t seed, double sampleRate);

  // Fills n frames of each channel; a segment may end inside the block.
  void Fill(double* const* channels, int nChannels, int n);

  // Non-finite samples handed out so far.
  std::int64_t NonFiniteCount() const { return mNonFinite; }

private:
  void StartSegment();
  double Next(int channel);

  std::mt19937 mRng;
  double mSampleRate;
  Kind mKind = Kind::kSilence;
  std::int64_t mRemaining = 0; // frames left in the segment
  double mAmplitude = 0.0;
  double mPhase = 0.0;
  double mIncrement = 0.0;     // radians per frame
  std::int64_t mPosition = 0;  // frames into the segment
  int mPeriod = 1;             // frames, square and impulses
  std::int64_t mSegments = 0;
  std::int64_t mNonFinite = 0;
};

} // namespace qvtest
