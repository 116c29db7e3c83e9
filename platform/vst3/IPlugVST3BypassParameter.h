#pragma once
// The platform's own host bypass parameter: a list of "off" and "on", flagged as the host's bypass.
#include "platform/vst3/VST3Parameter.h"

namespace iplug {

class IPlugVST3BypassParameter : public VST3Parameter {
public:
  IPlugVST3BypassParameter(Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitId);

  void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const override;
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;
};

} // namespace iplug
