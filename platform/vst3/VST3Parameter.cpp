/*
 * Keeps a parameter's value within 0 to 1, starting from the clamped default, and reports whether
 * a write changed it.
 */
#include "platform/vst3/VST3Parameter.h"

#include <algorithm>
#include <cmath>

namespace iplug {

VST3Parameter::VST3Parameter(const Steinberg::Vst::ParameterInfo& info)
  : mInfo(info), mValue(std::clamp(info.defaultNormalizedValue, 0.0, 1.0))
{
}

VST3Parameter::~VST3Parameter() = default;

bool VST3Parameter::setNormalized(Steinberg::Vst::ParamValue normalized)
{
  // Clamping alone would let a NaN through, as its comparisons are all false.
  if (!std::isfinite(normalized))
    return false;
  normalized = std::clamp(normalized, 0.0, 1.0);
  if (normalized == mValue)
    return false;
  mValue = normalized;
  return true;
}

} // namespace iplug
