/*
 * Answers a view's resize request synchronously: when it is granted, onResize and the view's
 * onSize run before resizeView returns.
 */
#include "TestPlugFrame.h"

#include "TestRunLoop.h"

using namespace Steinberg;

namespace qvtest {

tresult PLUGIN_API TestPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  if (!view || !newSize) return kInvalidArgument;
  // Logged before the decision, so refused requests count too, at the size asked for: if adjust
  // turns 801 into 800, the log holds 801 while onResize and onSize get 800.
  mRequests.push_back({newSize->getWidth(), newSize->getHeight()});
  if (!grant) return kResultFalse;
  int width = newSize->getWidth(), height = newSize->getHeight();
  if (adjust) adjust(width, height);
  if (onResize) onResize(width, height);
  ViewRect granted(0, 0, width, height);
  view->onSize(&granted);
  return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::queryInterface(const TUID iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
    addRef();
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  if (mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
    return mRunLoop->queryInterface(iid, obj);
  *obj = nullptr;
  return kNoInterface;
}

} // namespace qvtest
