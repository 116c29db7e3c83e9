/*
 * Presents one IParam to the host. Name, unit, step count, default and flags are read once, at
 * construction, while texts and value conversions ask the IParam on every call. Non-finite host
 * values are replaced by the stored mValue.
 */
#include "platform/vst3/IPlugVST3Parameter.h"

#include "platform/plug/IParam.h"
#include "platform/vst3/VST3Strings.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

ParameterInfo MakeInfo(const IParam& param, ParamID id, UnitID unitId)
{
  ParameterInfo info{};
  info.id = id;
  UTF8ToUTF16(param.GetName(), info.title, 128);
  UTF8ToUTF16("", info.shortTitle, 128);
  UTF8ToUTF16(param.GetLabel(), info.units, 128);
  info.stepCount = 0;
  // VST3 counts intervals, not values: a range of 10 in steps of 0.5 gives 20, for 21 values.
  // Rounding absorbs the division's floating-point error, and a step of 0 is kept out of the
  // divisor, leaving 0, which means continuous.
  if (param.GetStepped() && param.GetStep() > 0.0)
    info.stepCount = static_cast<int32>(std::lround(param.GetRange() / param.GetStep()));
  info.defaultNormalizedValue = param.GetDefault(true);
  info.unitId = unitId;
  info.flags = 0;
  if (param.GetCanAutomate())
    info.flags |= ParameterInfo::kCanAutomate;
  if (param.Type() == IParam::kTypeEnum)
    info.flags |= ParameterInfo::kIsList;
  return info;
}

} // namespace

IPlugVST3Parameter::IPlugVST3Parameter(const IParam& param, ParamID id, UnitID unitId)
  : VST3Parameter(MakeInfo(param, id, unitId)), mParam(param)
{
}

void IPlugVST3Parameter::toString(ParamValue normalized, String128 string) const
{
  std::string display;
  mParam.GetDisplay(std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : mValue, true, display, true);
  UTF8ToUTF16(display.c_str(), string, 128);
}

bool IPlugVST3Parameter::fromString(const TChar* string, ParamValue& normalized) const
{
  if (!string)
    return false;
  const std::string text = UTF16ToUTF8(string, 128);
  double value = 0.0;
  // Text the IParam cannot parse leaves normalized untouched.
  if (!mParam.StringToValue(text.c_str(), value))
    return false;
  normalized = mParam.ToNormalized(value);
  return true;
}

ParamValue IPlugVST3Parameter::toPlain(ParamValue normalized) const
{
  return mParam.FromNormalized(std::isfinite(normalized) ? normalized : mValue);
}

ParamValue IPlugVST3Parameter::toNormalized(ParamValue plain) const
{
  return std::isfinite(plain) ? mParam.ToNormalized(plain) : mValue;
}

} // namespace iplug
