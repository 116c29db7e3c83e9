/*
 * Answers the plug-in's edit callbacks by appending to two vectors, so a test can read back the
 * sequence afterwards. Every callback is accepted as it comes; nothing checks that a begin is
 * matched by an end.
 */
#include "ComponentHandler.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace qvhost {

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID _iid, void** obj)
{
  // Success adds no reference: the count is a constant 1 and the creator owns the handler.
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IComponentHandler::iid)) {
    *obj = static_cast<IComponentHandler*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
  edits.push_back({Kind::Begin, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  edits.push_back({Kind::Perform, id, valueNormalized});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
  edits.push_back({Kind::End, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  restarts.push_back(flags);
  return kResultOk;
}

} // namespace qvhost
