#pragma once

#include "dsp/Lanes.h"

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// float(int(f)) for 0 <= f < 2^31, computed in the vector unit: on the table reads' chain this is
// shorter than the round trip through an integer register. The upper lanes are cleared first, so
// no stale value reaches the conversions.
[[gnu::always_inline]] inline float truncInVectorUnit(float f) noexcept
{
#if defined(__AVX__) && defined(__GNUC__)
  float r; // VEX forms: legacy SSE code among AVX code would wait on the registers' upper halves
  asm("vxorps %0, %0, %0\n\tvmovss %1, %0, %0\n\tvcvttps2dq %0, %0\n\tvcvtdq2ps %0, %0" : "=&x"(r) : "x"(f));
  return r;
#elif defined(__SSE2__) && defined(__GNUC__)
  float r;
  asm("xorps %0, %0\n\tmovss %1, %0\n\tcvttps2dq %0, %0\n\tcvtdq2ps %0, %0" : "=&x"(r) : "x"(f));
  return r;
#else
  return static_cast<float>(static_cast<std::int32_t>(f));
#endif
}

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
  // Four independent lookups at once, out[j] exactly tanhLookup(x[j]) / expLookup(x[j]).
  inline void tanhLookup4(const double* x, double* out) const noexcept;
  inline void expLookup4(const double* x, double* out) const noexcept;
  // tanhSech2Lookup of two lanes at once, each lane exactly the single lookup.
  inline qvdsp::Lane2d tanhSech2Lookup2(const qvdsp::Lane2d& x, qvdsp::Lane2d& sech2) const noexcept;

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
  const float t = f - truncInVectorUnit(f);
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
  const float t = f - truncInVectorUnit(f);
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
  const float t = f - truncInVectorUnit(f);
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
  const float t = f - truncInVectorUnit(f);
  const float s0 = mSech2[i];
  sech2 = static_cast<double>(s0 + t * (mSech2[i + 1] - s0));
  const float* c = mTanhCubic + 4 * i;
  const float p = ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
  return x > 0.0 ? static_cast<double>(p) : static_cast<double>(-p);
}

// Four lanes of single-precision table arithmetic: the same operations as the scalar lookups, in
// the same order, so every lane rounds as they do. A lane outside a table's range takes the
// scalar lookups for the whole group.
[[gnu::always_inline]] inline void FastMathLUT::tanhLookup4(const double* x, double* out) const noexcept
{
#if defined(__SSE2__)
  const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128d x01 = _mm_loadu_pd(x);
  const __m128d x23 = _mm_loadu_pd(x + 2);
  const __m128 a = _mm_movelh_ps(_mm_cvtpd_ps(_mm_and_pd(x01, absMask)), _mm_cvtpd_ps(_mm_and_pd(x23, absMask)));
  if (_mm_movemask_ps(_mm_cmplt_ps(a, _mm_set1_ps(kTanhRange))) == 0xF)
  {
    const __m128 f = _mm_mul_ps(a, _mm_set1_ps(kTanhScale));
    const __m128i i = _mm_cvttps_epi32(f);
    const __m128 t = _mm_sub_ps(f, _mm_cvtepi32_ps(i));
    alignas(16) std::int32_t idx[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(idx), i);
    __m128 c0 = _mm_loadu_ps(mTanhCubic + 4 * static_cast<std::int64_t>(idx[0]));
    __m128 c1 = _mm_loadu_ps(mTanhCubic + 4 * static_cast<std::int64_t>(idx[1]));
    __m128 c2 = _mm_loadu_ps(mTanhCubic + 4 * static_cast<std::int64_t>(idx[2]));
    __m128 c3 = _mm_loadu_ps(mTanhCubic + 4 * static_cast<std::int64_t>(idx[3]));
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3); // c0..c3 now hold one coefficient of every lane
    __m128 p = _mm_add_ps(_mm_mul_ps(c3, t), c2);
    p = _mm_add_ps(_mm_mul_ps(p, t), c1);
    p = _mm_add_ps(_mm_mul_ps(p, t), c0);
    // x > 0 ? p : -p
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d p01 = _mm_xor_pd(_mm_cvtps_pd(p), _mm_andnot_pd(_mm_cmpgt_pd(x01, zero), sign));
    const __m128d p23 = _mm_xor_pd(_mm_cvtps_pd(_mm_movehl_ps(p, p)), _mm_andnot_pd(_mm_cmpgt_pd(x23, zero), sign));
    _mm_storeu_pd(out, p01);
    _mm_storeu_pd(out + 2, p23);
    return;
  }
#endif
  for (int j = 0; j < 4; ++j)
    out[j] = tanhLookup(x[j]);
}

[[gnu::always_inline]] inline void FastMathLUT::expLookup4(const double* x, double* out) const noexcept
{
#if defined(__SSE2__)
  const __m128d x01 = _mm_loadu_pd(x);
  const __m128d x23 = _mm_loadu_pd(x + 2);
  const __m128d lo = _mm_set1_pd(static_cast<double>(kExpLow));
  const __m128d hi = _mm_set1_pd(static_cast<double>(kExpHigh));
  const int inside = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(x01, lo), _mm_cmplt_pd(x01, hi))) |
                     _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(x23, lo), _mm_cmplt_pd(x23, hi))) << 2;
  if (inside == 0xF)
  {
    const __m128 xf = _mm_movelh_ps(_mm_cvtpd_ps(x01), _mm_cvtpd_ps(x23));
    const __m128 f = _mm_mul_ps(_mm_add_ps(xf, _mm_set1_ps(2.0f)), _mm_set1_ps(kExpScale));
    const __m128i i = _mm_cvttps_epi32(f);
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(i, _mm_set1_epi32(kPoints - 1)))) == 0xF)
    {
      const __m128 t = _mm_sub_ps(f, _mm_cvtepi32_ps(i));
      alignas(16) std::int32_t idx[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(idx), i);
      // Each lane's two neighbouring points, then e0 and e1 of all lanes.
      const __m128 z = _mm_setzero_ps();
      const __m128 q0 = _mm_loadl_pi(z, reinterpret_cast<const __m64*>(mExp + idx[0]));
      const __m128 q1 = _mm_loadl_pi(z, reinterpret_cast<const __m64*>(mExp + idx[1]));
      const __m128 q2 = _mm_loadl_pi(z, reinterpret_cast<const __m64*>(mExp + idx[2]));
      const __m128 q3 = _mm_loadl_pi(z, reinterpret_cast<const __m64*>(mExp + idx[3]));
      const __m128 q01 = _mm_unpacklo_ps(q0, q1); // e0 of 0, e0 of 1, e1 of 0, e1 of 1
      const __m128 q23 = _mm_unpacklo_ps(q2, q3);
      const __m128 e0 = _mm_movelh_ps(q01, q23);
      const __m128 e1 = _mm_movehl_ps(q23, q01);
      const __m128 r = _mm_add_ps(e0, _mm_mul_ps(t, _mm_sub_ps(e1, e0)));
      _mm_storeu_pd(out, _mm_cvtps_pd(r));
      _mm_storeu_pd(out + 2, _mm_cvtps_pd(_mm_movehl_ps(r, r)));
      return;
    }
  }
#endif
  for (int j = 0; j < 4; ++j)
    out[j] = expLookup(x[j]);
}

[[gnu::always_inline]] inline qvdsp::Lane2d FastMathLUT::tanhSech2Lookup2(const qvdsp::Lane2d& x,
                                                                         qvdsp::Lane2d& sech2) const noexcept
{
  using namespace qvdsp;
#if defined(__SSE2__)
  const __m128 a = _mm_cvtpd_ps(laneAbs(x)); // lanes 2 and 3 are zero
  if ((_mm_movemask_ps(_mm_cmplt_ps(a, _mm_set1_ps(kTanhRange))) & 3) == 3)
  {
    const __m128 f = _mm_mul_ps(a, _mm_set1_ps(kTanhScale));
    const __m128 t = _mm_sub_ps(f, _mm_cvtepi32_ps(_mm_cvttps_epi32(f)));
    // Each lane's index as the single lookup takes it: the shorter path to the table.
    const std::int64_t i0 = static_cast<std::int64_t>(_mm_cvtss_f32(f));
    const std::int64_t i1 = static_cast<std::int64_t>(_mm_cvtss_f32(_mm_shuffle_ps(f, f, 1)));
    // (c0 c0 c1 c1) and (c2 c2 c3 c3) of the two lanes, then one coefficient of both per vector.
    const __m128 r0 = _mm_loadu_ps(mTanhCubic + 4 * i0);
    const __m128 r1 = _mm_loadu_ps(mTanhCubic + 4 * i1);
    const __m128 lo = _mm_unpacklo_ps(r0, r1), hi = _mm_unpackhi_ps(r0, r1);
    const __m128 c0 = lo, c1 = _mm_movehl_ps(lo, lo), c2 = hi, c3 = _mm_movehl_ps(hi, hi);
    __m128 p = _mm_add_ps(_mm_mul_ps(c3, t), c2);
    p = _mm_add_ps(_mm_mul_ps(p, t), c1);
    p = _mm_add_ps(_mm_mul_ps(p, t), c0);
    // (s0 s0 s1 s1) of the two lanes.
    const __m128 z = _mm_setzero_ps();
    const __m128 q = _mm_unpacklo_ps(_mm_loadl_pi(z, reinterpret_cast<const __m64*>(mSech2 + i0)),
                                     _mm_loadl_pi(z, reinterpret_cast<const __m64*>(mSech2 + i1)));
    const __m128 s0 = q, s1 = _mm_movehl_ps(q, q);
    sech2 = _mm_cvtps_pd(_mm_add_ps(s0, _mm_mul_ps(t, _mm_sub_ps(s1, s0))));
    // x > 0 ? p : -p
    constexpr std::int64_t kSign = std::int64_t{1} << 63;
    const Lane2m negative = ~(x > 0.0) & kSign;
    return __builtin_bit_cast(Lane2d, __builtin_bit_cast(Lane2m, _mm_cvtps_pd(p)) ^ negative);
  }
#endif
  double d0, d1;
  const double v0 = tanhSech2Lookup(x[0], d0), v1 = tanhSech2Lookup(x[1], d1);
  sech2 = Lane2d{d0, d1};
  return Lane2d{v0, v1};
}

// n independent lookups, four at a time where the table set offers it; out[j] is exactly the
// single lookup of x[j].
template <class Lut>
[[gnu::always_inline]] inline void tanhLookups(const Lut& lut, const double* x, double* out, int n) noexcept
{
  int j = 0;
  if constexpr (requires { lut.tanhLookup4(x, out); })
    for (; j + 4 <= n; j += 4)
      lut.tanhLookup4(x + j, out + j);
  for (; j < n; ++j)
    out[j] = lut.tanhLookup(x[j]);
}

template <class Lut>
[[gnu::always_inline]] inline void expLookups(const Lut& lut, const double* x, double* out, int n) noexcept
{
  int j = 0;
  if constexpr (requires { lut.expLookup4(x, out); })
    for (; j + 4 <= n; j += 4)
      lut.expLookup4(x + j, out + j);
  for (; j < n; ++j)
    out[j] = lut.expLookup(x[j]);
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

// tanhHybrid for one lane or two, value and derivative written out: for code written once for both
// lane counts.
template <class Lut>
[[gnu::always_inline]] inline void tanhHybridLanes(const Lut& lut, double x, double& value, double& deriv) noexcept
{
  value = tanhHybrid(lut, x, deriv);
}
template <class Lut>
[[gnu::always_inline]] inline void tanhHybridLanes(const Lut& lut, const qvdsp::Lane2d& x, qvdsp::Lane2d& value,
                                                   qvdsp::Lane2d& deriv) noexcept
{
  if constexpr (requires { lut.tanhSech2Lookup2(x, deriv); })
    value = lut.tanhSech2Lookup2(x, deriv);
  else
  {
    double d0, d1;
    const double v0 = tanhHybrid(lut, x[0], d0), v1 = tanhHybrid(lut, x[1], d1);
    value = qvdsp::Lane2d{v0, v1};
    deriv = qvdsp::Lane2d{d0, d1};
  }
}

// Makes the compiler hold v in a register here, with no instruction: for a solver's value computed
// from a table read. GCC otherwise moves the next multiplication into both paths of the read's
// range test and merges the products through a stack slot, on the chain of dependent operations.
[[gnu::always_inline]] inline void holdInRegister(double& v) noexcept
{
#if defined(__SSE2__) && defined(__GNUC__)
  asm("" : "+x"(v));
#else
  (void)v;
#endif
}
