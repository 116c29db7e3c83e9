#pragma once
// The plug-in API layer: carries editor edits to the host. The VST3 class implements the host side.
#include "platform/plug/IParam.h"
#include "platform/plug/IPluginBase.h"

namespace iplug {

class IPlugAPIBase : public IPluginBase {
public:
  IPlugAPIBase(int nParams, const Config& config) : IPluginBase(nParams, config) {}

  // Clamps the size to the configured limits, stores it and asks the host when it differs.
  bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override
  {
    return IPluginBase::EditorResizeFromUI(viewWidth, viewHeight, needsPlatformResize);
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { BeginInformHostOfParamChange(paramIdx); }
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override
  {
    IPluginBase::SendParameterValueFromUI(paramIdx, normalizedValue);
    if (const IParam* param = GetParam(paramIdx))
      InformHostOfParamChange(paramIdx, param->GetNormalized());
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { EndInformHostOfParamChange(paramIdx); }

protected:
  // Host side of an edit gesture; no-ops until an API implements them.
  virtual void BeginInformHostOfParamChange(int paramIdx) { (void)paramIdx; }
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) { (void)paramIdx; (void)normalizedValue; }
  virtual void EndInformHostOfParamChange(int paramIdx) { (void)paramIdx; }
};

} // namespace iplug
