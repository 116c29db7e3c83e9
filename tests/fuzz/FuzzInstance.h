#pragma once
// The one plug-in instance a fuzz run feeds every input to: the bundle is loaded once, never unloaded.
#include "FuzzCheck.h"

#include "tests/host/Module.h"
#include "tests/host/Plugin.h"

namespace qvtest {

inline Plugin& FuzzInstance() {
  static Module* module = new Module();
  static Plugin* plugin = new Plugin(*module);
  QV_FUZZ_CHECK(module->ok() && plugin->ok(), "%s / %s", module->error().c_str(), plugin->error().c_str());
  return *plugin;
}

} // namespace qvtest
