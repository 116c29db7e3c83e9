#pragma once
// One plug-in parameter: declaration (range, step, shape, texts) written at construction, then only
// the value changes. The value is an atomic double in natural units, read on any thread.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace iplug {

class IParam {
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };
  // Only the codes in use here; 21 is the framework's custom unit.
  enum EParamUnit { kUnitPercentage = 0, kUnitDB = 4, kUnitFrequency = 12, kUnitCustom = 21 };
  enum EFlags {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
    kFlagNegateDisplay = 0x4,
    kFlagSignDisplay = 0x8,
    kFlagMeta = 0x10,
  };
  static constexpr int kMaxTextLength = 32; // characters per name, label, group or display text, with the terminator

  // Maps normalised [0, 1] to plain values and back. A plain value type, copied into the parameter.
  class Shape {
  public:
    enum EKind { kLinear, kPowCurve };
    double NormalizedToValue(double normalized, const IParam& param) const noexcept;
    double ValueToNormalized(double value, const IParam& param) const noexcept;
    EKind GetKind() const noexcept { return mKind; }
    double GetExponent() const noexcept { return mExponent; }

  protected:
    Shape(EKind kind, double exponent) : mKind(kind), mExponent(exponent) {}

  private:
    EKind mKind;
    double mExponent;
  };
  class ShapeLinear : public Shape {
  public:
    ShapeLinear() : Shape(kLinear, 1.0) {}
  };
  // v = min + n^shape * (max - min)
  class ShapePowCurve : public Shape {
  public:
    explicit ShapePowCurve(double shape) : Shape(kPowCurve, shape) {}
  };

  using DisplayFunc = std::function<void(double value, std::string& display)>;

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = kFlagsNone, const char* group = "",
                  const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr);
  void InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags, const char* group,
                std::initializer_list<const char*> texts);
  template <class... Texts>
  void InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags, const char* group,
                const char* firstText, Texts... moreTexts)
  {
    InitEnum(name, defaultVal, nEnums, label, flags, group, {firstText, static_cast<const char*>(moreTexts)...});
  }
  void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = kFlagsNone,
                const char* group = "", const char* offText = "off", const char* onText = "on");

  // Attaches a text shown for exactly this plain value; replaces an existing one.
  void SetDisplayText(double value, const char* text);

  // --- value, any thread ---
  double Value() const noexcept { return mValue.load(); }
  bool Bool() const noexcept { return Value() >= 0.5; }
  int Int() const noexcept { return static_cast<int>(Value()); }
  // Both ignore NaN and infinities: the parameter keeps its value.
  void Set(double value) noexcept;
  void SetNormalized(double normalized) noexcept;
  void SetToDefault() noexcept { Set(mDefault); }
  double GetNormalized() const noexcept { return ToNormalized(Value()); }

  // Step rounding (halves away from zero) for stepped parameters, then clamping to the range.
  double Constrain(double value) const noexcept;
  // Plain -> normalised through the shape, clamped to [0, 1].
  double ToNormalized(double value) const noexcept;
  // Normalised (clamped to [0, 1] first) -> constrained plain value.
  double FromNormalized(double normalized) const noexcept;

  // --- declaration ---
  const char* GetName() const { return mName; }
  const char* GetLabel() const { return mLabel; }
  const char* GetGroup() const { return mGroup; }
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  int GetFlags() const { return mFlags; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const noexcept { return mMin; }
  double GetMax() const noexcept { return mMax; }
  double GetRange() const noexcept { return mMax - mMin; }
  double GetStep() const noexcept { return mStep; }
  bool GetStepped() const noexcept { return (mFlags & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  bool GetNegate() const { return (mFlags & kFlagNegateDisplay) != 0; }
  bool GetSignDisplay() const { return (mFlags & kFlagSignDisplay) != 0; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  const Shape& GetShape() const { return mShape; }
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // The display text attached to exactly this plain value, or nullptr.
  const char* GetDisplayText(double value) const;

  // --- texts, main thread ---
  // Display text of a plain (or normalised) value; locale-independent, never with the label.
  void GetDisplay(double value, bool normalized, std::string& display, bool withDisplayText = true) const;
  void GetDisplay(std::string& display, bool withDisplayText = true) const
  {
    GetDisplay(Value(), false, display, withDisplayText);
  }
  // Value of an entered text: an exact display text, else the leading decimal number, constrained.
  // False when the text yields no value (no match, no finite number; enumerations accept only their texts).
  bool StringToValue(const char* str, double& value) const;
  // As above, with 0 (constrained) for a text that yields no value.
  double StringToValue(const char* str) const;

private:
  struct DisplayText {
    double value;
    char text[kMaxTextLength];
  };
  void InitCommon(const char* name, EParamType type, double defaultVal, double minVal, double maxVal, double step,
                  const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit);

  std::atomic<double> mValue{0.0};
  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  int mFlags = kFlagsNone;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  Shape mShape = ShapeLinear();
  char mName[kMaxTextLength] = {};
  char mLabel[kMaxTextLength] = {};
  char mGroup[kMaxTextLength] = {};
  std::vector<DisplayText> mDisplayTexts;
  DisplayFunc mDisplayFunction;
};

} // namespace iplug
