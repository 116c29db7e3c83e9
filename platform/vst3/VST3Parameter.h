#pragma once
// A host-visible parameter of the edit controller: its info record and its normalised value. Main thread.
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace iplug {

// Identifier of the platform's host bypass parameter.
inline constexpr Steinberg::Vst::ParamID kHostBypassParamID = 65536;

class VST3Parameter {
public:
  explicit VST3Parameter(const Steinberg::Vst::ParameterInfo& info);
  virtual ~VST3Parameter();

  const Steinberg::Vst::ParameterInfo& getInfo() const { return mInfo; }
  Steinberg::Vst::ParamID getId() const { return mInfo.id; }
  Steinberg::Vst::ParamValue getNormalized() const { return mValue; }
  // Clamps to [0, 1]; a non-finite value is ignored. True when the stored value changed.
  virtual bool setNormalized(Steinberg::Vst::ParamValue normalized);

  virtual void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const = 0;
  // False when the text yields no value; normalized is then left alone.
  virtual bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const = 0;
  virtual Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const = 0;
  virtual Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const = 0;

protected:
  Steinberg::Vst::ParameterInfo mInfo;
  Steinberg::Vst::ParamValue mValue;
};

} // namespace iplug
