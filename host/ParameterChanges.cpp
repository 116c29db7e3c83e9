/*
 * Collects parameter points into queues that a plug-in reads through the VST3 interfaces. add
 * finds or creates the queue with addParameterData and appends with addPoint; the reader goes the
 * other way with getParameterData and getPoint.
 */
#include "ParameterChanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace qvhost {

tresult PLUGIN_API ParameterChanges::Queue::queryInterface(const TUID _iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IParamValueQueue::iid)) {
    *obj = static_cast<IParamValueQueue*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  // A bad index leaves both outputs untouched.
  if (index < 0 || index >= getPointCount())
    return kInvalidArgument;
  sampleOffset = mPoints[static_cast<size_t>(index)].offset;
  value = mPoints[static_cast<size_t>(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  // Points keep the order of the calls: nothing sorts them or merges equal offsets, so a caller
  // that needs rising offsets must add them that way.
  mPoints.push_back({sampleOffset, value});
  index = getPointCount() - 1;
  return kResultOk;
}

void ParameterChanges::add(ParamID id, ParamValue value, int32 sampleOffset)
{
  int32 index = 0;
  addParameterData(id, index)->addPoint(sampleOffset, value, index);
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID _iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IParameterChanges::iid)) {
    *obj = static_cast<IParameterChanges*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  return index >= 0 && index < getParameterCount() ? mQueues[static_cast<size_t>(index)].get() : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  // Keeps one queue per id: adding 5, then 7, then 5 again gives two queues, the first with two
  // points, and the third lookup reports index 0.
  for (size_t i = 0; i < mQueues.size(); ++i) {
    if (mQueues[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return mQueues[i].get();
    }
  }
  mQueues.push_back(std::make_unique<Queue>(id));
  index = getParameterCount() - 1;
  return mQueues.back().get();
}

} // namespace qvhost
