#pragma once
// The lane count of models run side by side (an int template parameter) as an array bound, and
// two lanes held in one vector.
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qvdsp
{
template <int N>
inline constexpr std::size_t kLanes = N;

// Two lanes of doubles in one SSE register (GCC vector extensions): every operation rounds each
// lane exactly as the scalar operation does.
typedef double Lane2d __attribute__((vector_size(16)));
typedef std::int64_t Lane2m __attribute__((vector_size(16))); // a comparison of Lane2d: all ones or zero

// |x| lane by lane, the sign bit cleared as std::fabs does.
[[gnu::always_inline]] inline Lane2d laneAbs(const Lane2d& x) noexcept
{
  constexpr std::int64_t kMagnitude = 0x7fffffffffffffffLL;
  return __builtin_bit_cast(Lane2d, __builtin_bit_cast(Lane2m, x) & kMagnitude);
}
[[gnu::always_inline]] inline double laneAbs(double x) noexcept
{
  return std::fabs(x);
}

// m ? a : b lane by lane, in bit operations.
[[gnu::always_inline]] inline Lane2d laneSelect(const Lane2m& m, const Lane2d& a, const Lane2d& b) noexcept
{
  return __builtin_bit_cast(Lane2d, (m & __builtin_bit_cast(Lane2m, a)) | (~m & __builtin_bit_cast(Lane2m, b)));
}
} // namespace qvdsp
