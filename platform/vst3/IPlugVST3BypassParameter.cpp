/*
 * Implements a two-state list parameter, off at 0 and on at 1. Both the displayed text and the
 * plain value go through one index function, so they agree on where the switch lies. Non-finite
 * host input falls back to the stored mValue.
 */
#include "platform/vst3/IPlugVST3BypassParameter.h"

#include "platform/vst3/VST3Strings.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

constexpr const char* kTexts[2] = {"off", "on"};

ParameterInfo MakeInfo(ParamID id, UnitID unitId)
{
  ParameterInfo info{};
  info.id = id;
  UTF8ToUTF16("Bypass", info.title, 128);
  UTF8ToUTF16("", info.shortTitle, 128);
  UTF8ToUTF16("", info.units, 128);
  info.stepCount = 1;
  info.defaultNormalizedValue = 0.0;
  info.unitId = unitId;
  info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsBypass;
  return info;
}

// List index of a normalised value: floor(n * (steps + 1)), at most steps.
int Index(ParamValue normalized)
{
  // NaN has to be caught here, as converting it to int is undefined.
  if (!std::isfinite(normalized))
    return 0;
  // 0.49 gives floor(0.98) = 0 and 0.5 gives 1; 1.0 gives 2, which min brings back to 1.
  return std::min(1, static_cast<int>(std::floor(std::clamp(normalized, 0.0, 1.0) * 2.0)));
}

} // namespace

IPlugVST3BypassParameter::IPlugVST3BypassParameter(ParamID id, UnitID unitId) : VST3Parameter(MakeInfo(id, unitId)) {}

void IPlugVST3BypassParameter::toString(ParamValue normalized, String128 string) const
{
  UTF8ToUTF16(kTexts[Index(std::isfinite(normalized) ? normalized : mValue)], string, 128);
}

bool IPlugVST3BypassParameter::fromString(const TChar* string, ParamValue& normalized) const
{
  if (!string)
    return false;
  const std::string text = UTF16ToUTF8(string, 128);
  for (int i = 0; i < 2; ++i) {
    // The match is exact, including case; other text leaves normalized untouched.
    if (text == kTexts[i]) {
      normalized = i;
      return true;
    }
  }
  return false;
}

ParamValue IPlugVST3BypassParameter::toPlain(ParamValue normalized) const
{
  return Index(std::isfinite(normalized) ? normalized : mValue);
}

ParamValue IPlugVST3BypassParameter::toNormalized(ParamValue plain) const
{
  // Plain and normalised share one range, so 0.3 stays 0.3 and is not snapped to a step.
  return std::isfinite(plain) ? std::clamp(plain, 0.0, 1.0) : mValue;
}

} // namespace iplug
