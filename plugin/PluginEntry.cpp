// The module's door for the host: the exported factory function, the module hooks and instance creation.
#include "QuillovarVersion.h"
#include "platform/plug/WDL_Mutex.h"
#include "platform/vst3/ModuleEntry.h"
#include "platform/vst3/PluginFactory.h"
#include "plugin/Quillovar.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

// Class identifier words; words 3 and 4 are the maker code and the plug-in code.
constexpr Steinberg::uint32 kClassIdWord1 = 0xF2AEE70D;
constexpr Steinberg::uint32 kClassIdWord2 = 0x00DE4F4E;
constexpr Steinberg::uint32 kMakerCode = 0x5A65726B;  // 'Zerk'
constexpr Steinberg::uint32 kPluginCode = 0x51766F72; // 'Qvor'
// Ties the hex words to the four-character codes Quillovar::MakeConfig also uses, so a mistyped
// digit stops the build.
static_assert(kMakerCode == static_cast<Steinberg::uint32>(iplug::FourCC("Zerk")));
static_assert(kPluginCode == static_cast<Steinberg::uint32>(iplug::FourCC("Qvor")));

// Zeroing first and copying at most N - 1 characters keeps the last byte null: with N = 8,
// "Fx|Filter" becomes "Fx|Filt".
template <size_t N> void CopyText(Steinberg::char8 (&dst)[N], const char* src)
{
  std::memset(dst, 0, N);
  std::strncpy(dst, src, N - 1);
}

Steinberg::FUnknown* createInstance(void* context)
{
  (void)context;
  iplug::IPlugVST3* plug = iplug::MakePlug(iplug::InstanceInfo{});
  if (!plug)
    return nullptr;
  // Going through IAudioProcessor fixes which FUnknown base the returned pointer refers to.
  return static_cast<Steinberg::Vst::IAudioProcessor*>(plug);
}

} // namespace

iplug::IPlugVST3* iplug::MakePlug(const iplug::InstanceInfo& info)
{
  // Creation is serialised because the first Quillovar constructor builds tables the whole process
  // shares.
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  return new (std::nothrow) Quillovar(info);
}

extern "C" {

QV_EXPORT bool InitModule() { return true; }
QV_EXPORT bool DeinitModule() { return true; }

QV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
  static const Steinberg::PFactoryInfo factoryInfo(QUILLOVAR_VENDOR, "", "", Steinberg::PFactoryInfo::kUnicode);

  // Hosts may ask from several threads at once, also while another thread releases the last reference.
  std::lock_guard<std::mutex> lock(iplug::PluginFactory::ModuleLock());
  // A living factory is handed out again, so the registration below runs only for a new one.
  if (Steinberg::IPluginFactory* living = iplug::PluginFactory::RetainModuleFactory())
    return living;

  auto* factory = new (std::nothrow) iplug::PluginFactory(factoryInfo);
  if (!factory)
    return nullptr;
  // The lock is held until the return, so no concurrent call here can pick up this factory before
  // its class is registered.
  Steinberg::gPluginFactory = factory;

  // Filled once, on the first call that gets this far; a later factory registers the same record.
  static const Steinberg::PClassInfo2 componentClass = [] {
    const Steinberg::FUID cid(kClassIdWord1, kClassIdWord2, kMakerCode, kPluginCode);
    Steinberg::PClassInfo2 info{};
    cid.toTUID(info.cid);
    info.cardinality = Steinberg::PClassInfo::kManyInstances;
    CopyText(info.category, kVstAudioEffectClass);
    CopyText(info.name, "QUILLOVAR");
    info.classFlags = Steinberg::Vst::kSimpleModeSupported;
    CopyText(info.subCategories, "Fx|Filter");
    CopyText(info.version, QUILLOVAR_VERSION_STR);
    CopyText(info.sdkVersion, "VST 3.8.0");
    return info;
  }();

  // The one class registered: no separate controller class exists, and createInstance ignores the
  // null context.
  factory->registerClass(componentClass, createInstance, nullptr);
  return factory;
}

} // extern "C"
