#pragma once

#include <cmath>
#include <cstdint>

// Single-precision tables for tanh, 1 - tanh^2 and exp, read by the per-sample code
// instead of the math library. Built once per process (getLUT), read-only afterwards.
class FastMathLUT
{
public:
  static constexpr int kPoints = 8192;             // table points over the whole range
  static constexpr int kTanhEntries = kPoints + 2; // two guard entries at x = 16
  static constexpr float kTanhRange = 16.0f;       // tanh table spans [0, 16]
  static constexpr float kTanhScale = 511.9375f;   // 8191 / 16, points per unit of x
  static constexpr float kExpLow = -2.0f;          // exp table spans [-2, 2]
  static constexpr float kExpHigh = 2.0f;
  static constexpr float kExpScale = 2047.75f;     // 8191 / 4

  // How cubic segment 0 extends the tanh table below x = 0.
  enum class Segment0Rule
  {
    kOddExtension, // y(-1) = -y(1): tanh is odd, small signals keep unit gain
    kZeroBelow     // y(-1) = 0: the older rule, about 0.5 x for |x| < 16/8191
  };

  explicit FastMathLUT(Segment0Rule rule = Segment0Rule::kOddExtension) noexcept;

  inline double tanhLookup(double x) const noexcept;
  inline double sech2Lookup(double x) const noexcept;
  inline double expLookup(double x) const noexcept;
  // tanhLookup(x), with sech2Lookup(x) into sech2, from one table position.
  inline double tanhSech2Lookup(double x, double& sech2) const noexcept;

  float mTanh[kTanhEntries];
  float mSech2[kTanhEntries];
  float mExp[kPoints];
  float mTanhCubic[kPoints * 4];
};

// The process-wide tables, built at the first call (thread-safe one-time initialisation).
inline const FastMathLUT& getLUT() noexcept
{
  static const FastMathLUT lut;
  return lut;
}

// ---------------------------------------------------------------------------------------

[[gnu::always_inline]] inline double FastMathLUT::tanhLookup(double x) const noexcept
{
  const float a = static_cast<float>(std::fabs(x));
  if (!(a < kTanhRange)) // NaN or beyond the table, one test on the common path
    return std::isnan(x) ? 0.0 : (x > 0.0 ? 1.0 : -1.0);
  const float f = a * kTanhScale;
  const std::int64_t i = static_cast<std::int64_t>(f); // 64-bit: no sign extension before the table read
  const float t = f - static_cast<float>(i);
  const float* c = mTanhCubic + 4 * i;
  const float p = ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
  return x > 0.0 ? static_cast<double>(p) : static_cast<double>(-p);
}

[[gnu::always_inline]] inline double FastMathLUT::sech2Lookup(double x) const noexcept
{
  const float a = static_cast<float>(std::fabs(x));
  if (!(a < kTanhRange)) // NaN or beyond the table
    return 0.0;
  const float f = a * kTanhScale;
  const std::int64_t i = static_cast<std::int64_t>(f); // 64-bit: no sign extension before the table read
  const float t = f - static_cast<float>(i);
  const float s0 = mSech2[i];
  return static_cast<double>(s0 + t * (mSech2[i + 1] - s0));
}

[[gnu::always_inline]] inline double FastMathLUT::expLookup(double x) const noexcept
{
  if (!(x > static_cast<double>(kExpLow) && x < static_cast<double>(kExpHigh))) // NaN or an end
    return std::isnan(x) ? 1.0
                         : static_cast<double>(x <= static_cast<double>(kExpLow) ? mExp[0] : mExp[kPoints - 1]);
  const float f = (static_cast<float>(x) + 2.0f) * kExpScale;
  const std::int64_t i = static_cast<std::int64_t>(f); // 64-bit: no sign extension before the table read
  if (i >= kPoints - 1)
    return static_cast<double>(mExp[kPoints - 1]);
  const float t = f - static_cast<float>(i);
  const float e0 = mExp[i];
  return static_cast<double>(e0 + t * (mExp[i + 1] - e0));
}

[[gnu::always_inline]] inline double FastMathLUT::tanhSech2Lookup(double x, double& sech2) const noexcept
{
  const float a = static_cast<float>(std::fabs(x));
  if (!(a < kTanhRange)) // NaN or beyond the table
  {
    sech2 = 0.0;
    return std::isnan(x) ? 0.0 : (x > 0.0 ? 1.0 : -1.0);
  }
  const float f = a * kTanhScale;
  const std::int64_t i = static_cast<std::int64_t>(f); // 64-bit: no sign extension before the table read
  const float t = f - static_cast<float>(i);
  const float s0 = mSech2[i];
  sech2 = static_cast<double>(s0 + t * (mSech2[i + 1] - s0));
  const float* c = mTanhCubic + 4 * i;
  const float p = ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
  return x > 0.0 ? static_cast<double>(p) : static_cast<double>(-p);
}

// tanh and its derivative 1 - tanh^2 from one argument, for the Newton solvers.
// Lut is FastMathLUT or anything with the same lookups.
template <class Lut>
[[gnu::always_inline]] inline double tanhHybrid(const Lut& lut, double x, double& deriv) noexcept
{
  if constexpr (requires { lut.tanhSech2Lookup(x, deriv); })
    return lut.tanhSech2Lookup(x, deriv);
  else
  {
    deriv = lut.sech2Lookup(x);
    return lut.tanhLookup(x);
  }
}

inline double tanhHybrid(double x, double& deriv) noexcept
{
  return tanhHybrid(getLUT(), x, deriv);
}
