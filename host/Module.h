#pragma once
// Loads the plug-in bundle as a Linux host does: dlopen of the .so inside the bundle, ModuleEntry,
// GetPluginFactory; the destructor releases the factory, calls ModuleExit and dlcloses.
#include "pluginterfaces/base/ipluginbase.h"

#include <string>

namespace qvhost {

// The built bundle's .so (from the build) and the bundle folder QUILLOVAR.vst3.
std::string bundleSoPath();
std::string bundlePath();

class Module {
public:
  // callEntry false: only dlopen, for tests of the entry points themselves.
  explicit Module(const std::string& soPath = bundleSoPath(), bool callEntry = true);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool ok() const { return mError.empty(); }
  const std::string& error() const { return mError; }
  void* handle() const { return mHandle; }
  void* symbol(const char* name) const;

  // The factory reference taken at load (nullptr after releaseFactory).
  Steinberg::IPluginFactory* factory() const { return mFactory; }
  // Calls the exported GetPluginFactory: a new reference that the caller releases.
  Steinberg::IPluginFactory* getPluginFactory() const;
  // Releases the reference taken at load; returns the count that release reported.
  Steinberg::uint32 releaseFactory();
  // Takes a fresh reference as the one held by this module.
  bool reacquireFactory();

  Steinberg::PClassInfo2 classInfo2(int index = 0) const;
  Steinberg::PFactoryInfo factoryInfo() const;

  bool moduleEntry() const;
  bool moduleExit() const;

private:
  void* mHandle = nullptr;
  bool mEntered = false;
  Steinberg::IPluginFactory* mFactory = nullptr;
  std::string mError;
};

} // namespace qvhost
