/*
 * Opens the shared object, runs its entry function and holds one factory reference, which the
 * class and factory queries use. A failed step leaves its message in mError and ends the load; the
 * destructor undoes just the steps that succeeded.
 */
#include "Module.h"

#include <dlfcn.h>

using namespace Steinberg;

namespace qvhost {

namespace {
using EntryFunc = bool (*)(void*);
using ExitFunc = bool (*)();
using FactoryFunc = IPluginFactory* (PLUGIN_API*)();
} // namespace

std::string bundleSoPath() { return QV_BUNDLE_SO; }

std::string bundlePath()
{
  std::string p = bundleSoPath();
  for (int i = 0; i < 3; ++i) // strip QUILLOVAR.so, x86_64-linux, Contents
    p = p.substr(0, p.find_last_of('/'));
  return p;
}

Module::Module(const std::string& soPath, bool callEntry)
{
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the plug-in's symbols out of other libraries' lookups.
  mHandle = dlopen(soPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle) {
    const char* e = dlerror();
    mError = std::string("dlopen failed: ") + (e ? e : "?");
    return;
  }
  if (!callEntry)
    return;
  if (!moduleEntry()) {
    mError = "ModuleEntry failed";
    return;
  }
  mEntered = true;
  mFactory = getPluginFactory();
  if (!mFactory)
    mError = "GetPluginFactory returned null";
}

Module::~Module()
{
  // The factory's code lives in the library, so it is released before ModuleExit, and dlclose
  // comes last.
  if (mFactory)
    mFactory->release();
  if (mEntered)
    moduleExit();
  if (mHandle)
    dlclose(mHandle);
}

void* Module::symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

IPluginFactory* Module::getPluginFactory() const
{
  auto f = reinterpret_cast<FactoryFunc>(symbol("GetPluginFactory"));
  return f ? f() : nullptr;
}

uint32 Module::releaseFactory()
{
  if (!mFactory)
    return 0;
  const uint32 count = mFactory->release();
  // Cleared so that the destructor does not release the same reference again.
  mFactory = nullptr;
  return count;
}

bool Module::reacquireFactory()
{
  if (mFactory)
    mFactory->release();
  mFactory = getPluginFactory();
  return mFactory != nullptr;
}

PClassInfo2 Module::classInfo2(int index) const
{
  PClassInfo2 info{};
  if (mFactory) {
    // Queries for IPluginFactory2 and drops that reference at the end of the scope; if the
    // interface is absent, info stays zeroed.
    FUnknownPtr<IPluginFactory2> f2(mFactory);
    if (f2)
      f2->getClassInfo2(index, &info);
  }
  return info;
}

PFactoryInfo Module::factoryInfo() const
{
  PFactoryInfo info{};
  if (mFactory)
    mFactory->getFactoryInfo(&info);
  return info;
}

bool Module::moduleEntry() const
{
  auto f = reinterpret_cast<EntryFunc>(symbol("ModuleEntry"));
  return f && f(mHandle);
}

bool Module::moduleExit() const
{
  auto f = reinterpret_cast<ExitFunc>(symbol("ModuleExit"));
  return f && f();
}

} // namespace qvhost
