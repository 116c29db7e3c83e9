#pragma once
// The edit controller's list of host-visible parameters, in the order the host sees them. Main thread.
#include "platform/vst3/VST3Parameter.h"

#include <memory>
#include <vector>

namespace iplug {

class VST3ParameterContainer {
public:
  VST3Parameter* addParameter(std::unique_ptr<VST3Parameter> parameter);
  // The parameter with that identifier, or nullptr.
  VST3Parameter* getParameter(Steinberg::Vst::ParamID id) const;
  VST3Parameter* getParameterByIndex(int index) const;
  int getParameterCount() const { return static_cast<int>(mParameters.size()); }
  void removeAll() { mParameters.clear(); }

private:
  std::vector<std::unique_ptr<VST3Parameter>> mParameters;
};

} // namespace iplug
