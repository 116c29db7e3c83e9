/*
 * Owns the parameters and finds them by id or position; growing the list moves only the
 * unique_ptrs, so pointers handed out stay valid until removeAll or destruction.
 */
#include "platform/vst3/VST3ParameterContainer.h"

namespace iplug {

VST3Parameter* VST3ParameterContainer::addParameter(std::unique_ptr<VST3Parameter> parameter)
{
  mParameters.push_back(std::move(parameter));
  return mParameters.back().get();
}

// Searches from the front, so among duplicate ids the first one added wins.
VST3Parameter* VST3ParameterContainer::getParameter(Steinberg::Vst::ParamID id) const
{
  for (const auto& p : mParameters)
    if (p->getId() == id)
      return p.get();
  return nullptr;
}

VST3Parameter* VST3ParameterContainer::getParameterByIndex(int index) const
{
  return index >= 0 && index < getParameterCount() ? mParameters[static_cast<size_t>(index)].get() : nullptr;
}

} // namespace iplug
