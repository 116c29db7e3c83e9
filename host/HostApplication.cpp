/*
 * Gives a plug-in a fixed host name and declines to create any object for it.
 */
#include "HostApplication.h"

using namespace Steinberg;

namespace qvhost {

tresult PLUGIN_API HostApplication::queryInterface(const TUID _iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, Vst::IHostApplication::iid)) {
    *obj = static_cast<Vst::IHostApplication*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
  const char* text = "qvhost";
  int i = 0;
  // Stops at 127 to leave the last of the 128 units for the terminator.
  for (; text[i] && i < 127; ++i)
    name[i] = static_cast<Vst::TChar>(text[i]);
  name[i] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
  *obj = nullptr;
  return kResultFalse;
}

} // namespace qvhost
