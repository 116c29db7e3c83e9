/*
 * Builds the host's parameter list from the plug-in's parameters and later copies the plug-in's
 * current values into it. A parameter's index doubles as its host ID, which is how the second pass
 * finds the entries the first one made. UpdateParams skips IDs that have no entry, so it has no
 * effect before InitializeParameters has filled the list.
 */
#include "platform/vst3/IPlugVST3ControllerBase.h"

#include "platform/plug/IParam.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/vst3/IPlugVST3BypassParameter.h"
#include "platform/vst3/IPlugVST3Parameter.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <algorithm>

using namespace Steinberg::Vst;

namespace iplug {

IPlugVST3ControllerBase::~IPlugVST3ControllerBase() = default;

void IPlugVST3ControllerBase::InitializeParameters(IPlugAPIBase* plug, bool addBypassParameter)
{
  if (!plug || mParameters.getParameterCount() > 0)
    return;
  try {
    if (addBypassParameter)
      mParameters.addParameter(std::make_unique<IPlugVST3BypassParameter>(kHostBypassParamID, kRootUnitId));
    // Each entry keeps a reference to its IParam, so the plug-in's parameters must outlive this
    // list.
    for (int i = 0; i < plug->NParams(); ++i)
      mParameters.addParameter(
        std::make_unique<IPlugVST3Parameter>(*plug->GetParam(i), static_cast<ParamID>(i), kRootUnitId));
  } catch (...) {
    mParameters.removeAll(); // a failed build leaves no partial list for the next initialize to keep
    throw;
  }
}

void IPlugVST3ControllerBase::UpdateParams(IPlugAPIBase* plug, int bypass)
{
  if (!plug)
    return;
  for (int i = 0; i < plug->NParams(); ++i) {
    const IParam& param = *plug->GetParam(i);
    if (VST3Parameter* hostParam = getParameter(static_cast<ParamID>(i)))
      hostParam->setNormalized(std::clamp(param.ToNormalized(param.Value()), 0.0, 1.0));
  }
  if (VST3Parameter* hostBypass = getParameter(kHostBypassParamID))
    hostBypass->setNormalized(bypass ? 1.0 : 0.0);
}

} // namespace iplug
