#pragma once

// Bounds that decide by one comparison, so a NaN value yields the bound (minOr, maxOr) or passes
// through (clampKeepNaN). Per-sample helpers of the filter models.
namespace qvdsp
{

inline double minOr(double v, double m) noexcept { return v < m ? v : m; }
inline double maxOr(double v, double m) noexcept { return v > m ? v : m; }
inline double clampKeepNaN(double v, double lo, double hi) noexcept
{
  return v > hi ? hi : (v < lo ? lo : v);
}

} // namespace qvdsp
