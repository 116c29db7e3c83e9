#pragma once
// The lane count of models run side by side (an int template parameter) as an array bound.
#include <cstddef>

namespace qvdsp
{
template <int N>
inline constexpr std::size_t kLanes = N;
} // namespace qvdsp
