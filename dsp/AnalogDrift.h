#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

// The opening steps shared by every filter model: early return for a negligible tuning,
// the analog amount, the slow noise refresh and the per-stage drift walk.
namespace qvdsp
{

struct AnalogDriftVoicing
{
  std::uint32_t seed;  // generator state after construction and reset
  int refreshLimit;    // counter value that must be exceeded to draw
  int draws;           // numbers drawn per refresh (lanes first, then jitter or discard)
  double walkAmp;      // KA, scales the noise drive of the walk
  double walkRate;     // RATE, relaxation per call towards 0.15 * drift
  double jitter;       // J, feedback jitter factor (ladder models only)
};

inline constexpr std::int32_t kNoiseCounterStart = 16;
inline constexpr double kEarlyReturnTuning = 1e-10; // below this g a model passes x through
inline constexpr double kDenormalGuard = 1e-30;     // added to every input sample

// Analog amount A in [0, 1] from the user's amount a (nominally 0 to 1).
inline double analogAmount(double analog) noexcept
{
  const double a = analog < 0.0 ? 0.0 : (analog > 1.0 ? 1.0 : analog);
  const double A = 1.3 * a * (0.45 + 0.55 * a);
  return A < 1.0 ? A : 1.0;
}

// The opening of one oversampled sample of N models side by side (N = 1, or 2): a lane whose tuning
// is negligible passes its input through, so a pair with such a lane runs each lane alone (one(c));
// otherwise run(zeroA, A) steps all lanes, zeroA true when Analog 0 lets the zero terms be left out.
template <int N, bool SkipZeroTerms, class One, class Run>
[[gnu::always_inline]] inline void openLanes(const double* x, const double* g, double analog, double* out,
                                             One&& one, Run&& run) noexcept
{
  static_assert(N == 1 || N == 2);
  if constexpr (N == 2)
  {
    if (g[0] < kEarlyReturnTuning || g[1] < kEarlyReturnTuning)
    {
      one(0);
      one(1);
      return;
    }
  }
  else if (g[0] < kEarlyReturnTuning)
  {
    out[0] = x[0] + kDenormalGuard;
    return;
  }
  const double A = analogAmount(analog);
  if (SkipZeroTerms && A == 0.0)
    run(std::true_type{}, A);
  else
    run(std::false_type{}, A);
}

// One draw of the linear congruential generator, in [-1, 1).
inline double drawNoise(std::uint32_t& s) noexcept
{
  s = s * 1664525u + 1013904223u;
  return 2.0 * (static_cast<double>(s) / 4294967296.0) - 1.0;
}

// Noise refresh and drift walk for a model with L lanes; the model's fields are named
// mNoiseCounter, mNoiseSeed, mNoise, mDriftWalk and, for the ladders, mGainJitter. Always inlined:
// an out-of-line copy in the AVX2 build of the sample loop could stand in for the baseline one.
template <int L, class Model>
[[gnu::always_inline]] inline void advanceAnalogDrift(Model& m, const AnalogDriftVoicing& v, double A, double drift) noexcept
{
  constexpr bool kHasJitter = requires { m.mGainJitter; };
  const std::int32_t c = m.mNoiseCounter;
  m.mNoiseCounter = c + 1;
  if (c > v.refreshLimit)
  {
    std::uint32_t s = m.mNoiseSeed;
    for (int i = 0; i < L; ++i)
      m.mNoise[i] = drawNoise(s);
    for (int d = L; d < v.draws; ++d)
    {
      const double n = drawNoise(s);
      if constexpr (kHasJitter)
      {
        if (d == L)
          m.mGainJitter = 1.0 + v.jitter * n * A;
      }
    }
    m.mNoiseSeed = s;
    m.mNoiseCounter = 0;
  }
  const double amp = (6e-6 * A) * (1.0 + 8.0 * (v.walkAmp * A));
  for (int i = 0; i < L; ++i)
    m.mDriftWalk[i] = m.mDriftWalk[i] + (m.mNoise[i] * amp + v.walkRate * (0.15 * drift - m.mDriftWalk[i]));
}

// Back to the construction values except mNoise and, for the ladders, mGainJitter.
template <class Model>
inline void resetKeepingNoise(Model& m) noexcept
{
  Model fresh{};
  for (std::size_t i = 0; i < std::size(fresh.mNoise); ++i)
    fresh.mNoise[i] = m.mNoise[i];
  if constexpr (requires { m.mGainJitter; })
    fresh.mGainJitter = m.mGainJitter;
  m = fresh;
}

} // namespace qvdsp
