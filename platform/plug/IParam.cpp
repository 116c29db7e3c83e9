/*
 * Converts a parameter between its plain value, its normalised form in 0 to 1 and its text. An
 * Init call must come first, since it sets the range, step and shape that the conversions read.
 * After that, Set and SetNormalized pass finite input through Constrain into the atomic value, so
 * what is stored stays within the range. Shape does the mapping between normalised and plain,
 * reading the range from the parameter handed to it. GetDisplay and StringToValue lead to and from
 * text.
 */
#include "platform/plug/IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace iplug {

namespace {

// Copies at most 31 characters into the zeroed array, so a terminator remains; longer text is cut
// and null gives an empty text.
void CopyText(char (&dst)[IParam::kMaxTextLength], const char* src)
{
  std::memset(dst, 0, sizeof dst);
  if (src)
    std::strncpy(dst, src, sizeof dst - 1);
}

bool IsWhole(double x)
{
  // The tolerance grows with the number above 1, because repeated multiplication by 10 leaves
  // small rounding errors.
  return std::fabs(x - std::round(x)) <= 1e-9 * std::max(1.0, std::fabs(x));
}

// Finds the fewest decimals that show the step exactly: 0.25 becomes 2.5, then 25, which gives 2.
// A whole step, zero included, gives 0, and a step finer than five decimals gives 6.
int PrecisionForStep(double step)
{
  if (IsWhole(step))
    return 0;
  double scaled = step;
  for (int k = 1; k <= 5; ++k) {
    scaled *= 10.0;
    if (IsWhole(scaled))
      return k;
  }
  return 6;
}

} // namespace

double IParam::Shape::NormalizedToValue(double normalized, const IParam& param) const noexcept
{
  const double range = param.GetMax() - param.GetMin();
  // With exponent 2 and a range of 0 to 100, 0.5 gives 25; ValueToNormalized takes the root and
  // returns 0.5 for 25.
  if (mKind == kPowCurve)
    return param.GetMin() + std::pow(normalized, mExponent) * range;
  return param.GetMin() + normalized * range;
}

double IParam::Shape::ValueToNormalized(double value, const IParam& param) const noexcept
{
  const double range = param.GetMax() - param.GetMin();
  // A range of zero width would divide by zero below.
  if (range == 0.0)
    return 0.0;
  const double linear = (value - param.GetMin()) / range;
  if (mKind == kPowCurve)
    return std::pow(linear, 1.0 / mExponent);
  return linear;
}

IParam::IParam() = default;

void IParam::InitCommon(const char* name, EParamType type, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group, const Shape& shape,
                        EParamUnit unit)
{
  CopyText(mName, name);
  CopyText(mLabel, label);
  CopyText(mGroup, group);
  mType = type;
  mMin = minVal;
  // A maximum below the minimum collapses the range to the minimum, because std::clamp needs
  // ordered bounds.
  mMax = std::max(minVal, maxVal);
  mStep = step;
  mFlags = flags;
  mUnit = unit;
  mShape = shape;
  mDisplayTexts.clear();
  // Constrain reads the range, step and flags, so those must be set before this line.
  mDefault = Constrain(defaultVal);
  mValue.store(mDefault);
  mDisplayPrecision = PrecisionForStep(step);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit,
                        DisplayFunc displayFunc)
{
  InitCommon(name, kTypeDouble, defaultVal, minVal, maxVal, step, label, flags, group, shape, unit);
  mDisplayFunction = std::move(displayFunc);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags, const char* group,
                      std::initializer_list<const char*> texts)
{
  // Three entries give the range 0 to 2; a count of zero or less gives 0 to 0. Texts beyond the
  // count are dropped below.
  InitCommon(name, kTypeEnum, defaultVal, 0.0, std::max(0, nEnums - 1), 1.0, label, flags | kFlagStepped, group,
             ShapeLinear(), kUnitCustom);
  int i = 0;
  for (const char* text : texts) {
    if (i >= nEnums)
      break;
    SetDisplayText(i++, text);
  }
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  InitCommon(name, kTypeBool, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group,
             ShapeLinear(), kUnitCustom);
  SetDisplayText(0.0, offText);
  SetDisplayText(1.0, onText);
}

void IParam::SetDisplayText(double value, const char* text)
{
  for (auto& entry : mDisplayTexts) {
    if (entry.value == value) {
      CopyText(entry.text, text);
      return;
    }
  }
  DisplayText entry{value, {}};
  CopyText(entry.text, text);
  mDisplayTexts.push_back(entry);
}

const char* IParam::GetDisplayText(double value) const
{
  for (const auto& entry : mDisplayTexts)
    if (entry.value == value)
      return entry.text;
  return nullptr;
}

void IParam::Set(double value) noexcept
{
  // NaN would pass through std::clamp unchanged and be stored.
  if (!std::isfinite(value))
    return;
  mValue.store(Constrain(value));
}

void IParam::SetNormalized(double normalized) noexcept
{
  if (!std::isfinite(normalized))
    return;
  mValue.store(FromNormalized(normalized));
}

double IParam::Constrain(double value) const noexcept
{
  // The grid starts at zero, not at the minimum: with step 0.5, 1.3 becomes 1.5. Clamping comes
  // last, so rounding cannot leave the range.
  if (GetStepped() && mStep > 0.0)
    value = mStep * std::round(value / mStep);
  return std::clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double value) const noexcept
{
  return std::clamp(mShape.ValueToNormalized(Constrain(value), *this), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const noexcept
{
  return Constrain(mShape.NormalizedToValue(std::clamp(normalized, 0.0, 1.0), *this));
}

void IParam::GetDisplay(double value, bool normalized, std::string& display, bool withDisplayText) const
{
  // A non-finite value asks for the current one, fetched in the form the flag announces so that
  // the conversion below still fits.
  if (!std::isfinite(value))
    value = normalized ? GetNormalized() : Value();
  if (normalized)
    value = FromNormalized(value);

  // A display function receives the plain value and takes precedence over attached texts, negation
  // and the sign flag.
  if (mDisplayFunction) {
    mDisplayFunction(value, display);
    return;
  }
  if (withDisplayText) {
    const char* text = GetDisplayText(value);
    if (text && text[0]) {
      display = text;
      return;
    }
  }

  double shown = GetNegate() ? -value : value;
  if (shown == 0.0)
    shown = 0.0; // minus zero shows as zero
  char buf[kMaxTextLength + 8] = {};
  char* p = buf;
  // One byte is held back for the terminator.
  char* end = buf + sizeof buf - 1;
  if (GetSignDisplay() && !std::signbit(shown))
    *p++ = '+';
  std::to_chars_result r;
  if (mDisplayPrecision == 0) {
    // Casting a double outside the range of long long is undefined, so the value is limited first.
    const double rounded = std::clamp(std::round(shown), -9.0e18, 9.0e18);
    r = std::to_chars(p, end, static_cast<long long>(rounded));
  } else {
    r = std::to_chars(p, end, shown, std::chars_format::fixed, mDisplayPrecision);
  }
  // When the digits do not fit, the number is left out and only a plus sign, if any, remains.
  if (r.ec != std::errc())
    r.ptr = p;
  *r.ptr = '\0';
  // A tiny negative value that rounds to zero reads "0.0", not "-0.0".
  if (*p == '-' && std::all_of(p + 1, r.ptr, [](char c) { return c == '0' || c == '.'; }))
    std::memmove(p, p + 1, static_cast<size_t>(r.ptr - p));
  buf[kMaxTextLength - 1] = '\0';
  display = buf;
}

bool IParam::StringToValue(const char* str, double& value) const
{
  if (!str)
    return false;
  for (const auto& entry : mDisplayTexts) {
    if (std::strcmp(entry.text, str) == 0) {
      value = entry.value;
      return true;
    }
  }
  // A typed number such as "1" is refused here unless it is itself one of the texts.
  if (mType == kTypeEnum || mType == kTypeBool)
    return false;

  const char* p = str;
  while (*p == ' ' || *p == '\t')
    ++p;
  // std::from_chars accepts neither leading blanks nor a plus sign.
  if (*p == '+')
    ++p;
  const char* end = p + std::strlen(p);
  double parsed = 0.0;
  // Parsing stops at the first character that does not belong to the number, so "12.5 dB" yields
  // 12.5.
  const auto r = std::from_chars(p, end, parsed, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr == p || !std::isfinite(parsed))
    return false;
  value = Constrain(parsed);
  return true;
}

double IParam::StringToValue(const char* str) const
{
  double value = 0.0;
  if (StringToValue(str, value))
    return value;
  // With a range of 20 to 20000, unusable text gives 20.
  return Constrain(0.0);
}

} // namespace iplug
