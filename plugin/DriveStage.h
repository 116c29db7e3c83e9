#pragma once

#include "dsp/FastMathLUT.h"
#include "plugin/QuillovarDefs.h"

#include <cmath>

// The drive stage in front of each filter model: the input boosted by (1 + K d), saturated by
// the model's curve and mixed with the clean sample by d. Audio thread, per oversampled sample.
// model: an EFilterModel; d: Drive as 0..1, computed in float. Lut: FastMathLUT, or a type that
// reads its tables.
template <class Lut>
inline double applyDrive(const Lut& lut, int model, double x, float d) noexcept
{
  constexpr double kMoogBoost = 8.0;
  constexpr double kSEMBoost = 6.0;
  constexpr double kProphetBoost = 5.0;
  constexpr double kWaspBoost = 8.0;
  constexpr double kProphetClean = 0.1;  // share of the clean sample kept inside the P-Filter curve
  constexpr double kWaspLimit = 0.6;     // the W-Filter clips instead of saturating

  const double dd = static_cast<double>(d);
  switch (model)
  {
  case kModelMoog:
    return x * (1.0 - dd) + lut.tanhLookup(x * (1.0 + kMoogBoost * dd)) * dd;
  case kModelSEM:
    return x * (1.0 - dd) + lut.tanhLookup(x * (1.0 + kSEMBoost * dd)) * dd;
  case kModelProphet:
    return x * (1.0 - dd) + (lut.tanhLookup(x * (1.0 + kProphetBoost * dd)) + kProphetClean * x * dd) * dd;
  case kModelWasp:
  {
    double s = x * (1.0 + kWaspBoost * dd);
    if (s > kWaspLimit)
      s = kWaspLimit;
    else if (s < -kWaspLimit)
      s = -kWaspLimit;
    return x * (1.0 - dd) + s * dd;
  }
  default:
    return x;
  }
}

// With Drive at +0 applyDrive returns x bit for bit (the saturated share adds a zero of x's sign),
// except for the P-Filter at an infinite x, where its clean share 0.1 x d is NaN.
inline bool driveIsIdentity(int model, double x) noexcept
{
  return model != kModelProphet || !std::isinf(x);
}
