#pragma once
// The module's plug-in factory: the factory record, the registered class records and instance creation.
// Reference counted (atomic); destroyed by its last release, which clears gPluginFactory.
#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Steinberg {
// The module's single factory, or null; cleared when that factory is destroyed. Read and written
// only under iplug::PluginFactory::ModuleLock().
extern IPluginFactory* gPluginFactory;
} // namespace Steinberg

namespace iplug {

class PluginFactory final : public Steinberg::IPluginFactory3 {
public:
  using CreateFunc = Steinberg::FUnknown* (*)(void* context);

  // Starts with one reference, which belongs to the caller.
  explicit PluginFactory(const Steinberg::PFactoryInfo& info);
  PluginFactory(const PluginFactory&) = delete;
  PluginFactory& operator=(const PluginFactory&) = delete;

  bool registerClass(const Steinberg::PClassInfo2& info, CreateFunc createFunc, void* context = nullptr);

  // Guards gPluginFactory: the module's factory function holds it while it looks and builds, the
  // destructor while it clears the pointer.
  static std::mutex& ModuleLock();
  // Caller holds ModuleLock: gPluginFactory with one more reference, or null when there is none or
  // its last reference has just been released (its destructor is waiting for the lock).
  static Steinberg::IPluginFactory* RetainModuleFactory();

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  // Refuses an unknown class id, an interface the object does not offer, and a failed construction.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString _iid,
                                               void** obj) override;
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
  ~PluginFactory();
  // The registered record at index, or nullptr.
  const Steinberg::PClassInfo2* classAt(Steinberg::int32 index) const;

  struct ClassEntry {
    Steinberg::PClassInfo2 info;
    CreateFunc create;
    void* context;
  };
  std::atomic<Steinberg::uint32> mRefCount{1};
  Steinberg::PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
};

} // namespace iplug
