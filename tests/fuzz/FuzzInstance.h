#pragma once
// The one plug-in instance a fuzz run feeds every input to: the bundle is loaded once, never unloaded.
#include "FuzzCheck.h"

#include "host/Module.h"
#include "host/Plugin.h"

namespace qvtest {

inline qvhost::Plugin& FuzzInstance() {
  static qvhost::Module* module = new qvhost::Module();
  static qvhost::Plugin* plugin = new qvhost::Plugin(*module);
  QV_FUZZ_CHECK(module->ok() && plugin->ok(), "%s / %s", module->error().c_str(), plugin->error().c_str());
  return *plugin;
}

} // namespace qvtest
