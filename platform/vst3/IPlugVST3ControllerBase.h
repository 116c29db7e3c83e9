#pragma once
// The edit-controller side: the host-visible parameter list (platform bypass first, then one per
// IParam) and the one unit "Root". Main thread.
#include "platform/vst3/VST3ParameterContainer.h"

namespace iplug {

class IPlugAPIBase;

class IPlugVST3ControllerBase {
public:
  virtual ~IPlugVST3ControllerBase();

  // Builds the list once; later calls keep it.
  void InitializeParameters(IPlugAPIBase* plug, bool addBypassParameter);
  // Sets every host-visible parameter from the plug-in's values, then the host bypass to 0 or 1.
  void UpdateParams(IPlugAPIBase* plug, int bypass);

  VST3Parameter* getParameter(Steinberg::Vst::ParamID id) const { return mParameters.getParameter(id); }

protected:
  VST3ParameterContainer mParameters;
};

} // namespace iplug
