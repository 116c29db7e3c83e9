#pragma once
// The module's exported entry points (C linkage, default visibility). InitModule, DeinitModule and
// GetPluginFactory are defined by the plug-in; the entry/exit pairs here share one entry count.
#include "pluginterfaces/base/ipluginbase.h"

#define QV_EXPORT __attribute__((visibility("default")))

extern "C" {
QV_EXPORT bool InitModule();
QV_EXPORT bool DeinitModule();
QV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

// Linux hosts call these after loading and before unloading.
QV_EXPORT bool ModuleEntry(void* sharedLibraryHandle);
QV_EXPORT bool ModuleExit();
// The bundle pair of the SDK, counted with the pair above.
QV_EXPORT bool bundleEntry(void* bundleRef);
QV_EXPORT bool bundleExit();
}
