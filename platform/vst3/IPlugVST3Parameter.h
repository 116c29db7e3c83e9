#pragma once
// The host's view of one plug-in parameter: texts and conversions come from the IParam.
#include "platform/vst3/VST3Parameter.h"

namespace iplug {

class IParam;

class IPlugVST3Parameter : public VST3Parameter {
public:
  IPlugVST3Parameter(const IParam& param, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitId);

  void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const override;
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;

private:
  const IParam& mParam;
};

} // namespace iplug
