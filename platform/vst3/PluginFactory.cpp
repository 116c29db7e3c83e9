/*
 * Serves the host the class records added by registerClass, and builds instances by searching the
 * same list for a class id. Each record is kept as a PClassInfo2, from which the other two record
 * forms are filled on request. The reference count decides the factory's lifetime, and ModuleLock
 * ties that to gPluginFactory: RetainModuleFactory can still read a factory whose count is already
 * 0, because the destructor needs the same lock before the memory goes.
 */
#include "platform/vst3/PluginFactory.h"

#include "platform/vst3/VST3Strings.h"

#include <cstring>

using namespace Steinberg;

namespace Steinberg {
IPluginFactory* gPluginFactory = nullptr;
}

namespace iplug {

namespace {
// N is the source array's size and is passed on as the destination's capacity, so dst needs room
// for N units. UTF-16 never takes more units than UTF-8 takes bytes, so a terminated source fits
// whole.
template <size_t N> void Widen(const char8 (&src)[N], char16* dst) { UTF8ToUTF16(src, dst, static_cast<int>(N)); }

// The fields PClassInfo and PClassInfoW share with the stored record, on a zeroed record.
template <class Info> void CopyIdentity(const PClassInfo2& c, Info& info)
{
  info = Info{};
  std::memcpy(info.cid, c.cid, sizeof(TUID));
  info.cardinality = c.cardinality;
  std::memcpy(info.category, c.category, sizeof info.category);
}
} // namespace

PluginFactory::PluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

PluginFactory::~PluginFactory()
{
  std::lock_guard<std::mutex> lock(ModuleLock());
  // A factory that gPluginFactory does not point to must leave another one's pointer alone.
  if (gPluginFactory == this)
    gPluginFactory = nullptr;
}

std::mutex& PluginFactory::ModuleLock()
{
  static std::mutex sLock;
  return sLock;
}

IPluginFactory* PluginFactory::RetainModuleFactory()
{
  // The cast relies on gPluginFactory pointing to a PluginFactory and no other IPluginFactory.
  auto* factory = static_cast<PluginFactory*>(gPluginFactory);
  if (!factory)
    return nullptr;
  // A count of 0 means the factory is on its way out: it must not come back to life.
  uint32 count = factory->mRefCount.load();
  // A failed exchange reloads count, so 0 is tested again before each attempt; a plain addRef
  // could raise 0 to 1 while the destructor waits for the lock.
  while (count != 0 && !factory->mRefCount.compare_exchange_weak(count, count + 1)) {
  }
  return count != 0 ? factory : nullptr;
}

bool PluginFactory::registerClass(const PClassInfo2& info, CreateFunc createFunc, void* context)
{
  if (!createFunc)
    return false;
  // When the list cannot grow, the exception ends here as false and the earlier registrations stay
  // as they were.
  try {
    mClasses.push_back({info, createFunc, context});
  } catch (...) {
    return false;
  }
  return true;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID _iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  // One pointer answers all four ids because these interfaces form a single inheritance chain.
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(_iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(_iid, IPluginFactory3::iid)) {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef() { return ++mRefCount; }

uint32 PLUGIN_API PluginFactory::release()
{
  // The result is kept in a local, since mRefCount is gone after the delete.
  const uint32 count = --mRefCount;
  if (count == 0)
    delete this;
  return count;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses() { return static_cast<int32>(mClasses.size()); }

// The pointer leads into mClasses and a later registerClass may invalidate it, so callers copy
// from it at once.
const PClassInfo2* PluginFactory::classAt(int32 index) const
{
  return index >= 0 && index < static_cast<int32>(mClasses.size()) ? &mClasses[static_cast<size_t>(index)].info : nullptr;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const PClassInfo2* c = classAt(index);
  if (!info || !c)
    return kInvalidArgument;
  CopyIdentity(*c, *info);
  std::memcpy(info->name, c->name, sizeof info->name);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const PClassInfo2* c = classAt(index);
  if (!info || !c)
    return kInvalidArgument;
  std::memcpy(info, c, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const PClassInfo2* c = classAt(index);
  if (!info || !c)
    return kInvalidArgument;
  CopyIdentity(*c, *info);
  Widen(c->name, info->name);
  info->classFlags = c->classFlags;
  std::memcpy(info->subCategories, c->subCategories, sizeof info->subCategories);
  Widen(c->vendor, info->vendor);
  Widen(c->version, info->version);
  Widen(c->sdkVersion, info->sdkVersion);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString _iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !_iid)
    return kInvalidArgument;
  for (const ClassEntry& entry : mClasses) {
    // Despite its string type, cid is compared as a 16-byte binary id, not as text.
    if (!FUnknownPrivate::iidEqual(entry.info.cid, cid))
      continue;
    FUnknown* instance = nullptr;
    // An exception from the creation function is treated like a null result and does not reach the
    // host.
    try {
      instance = entry.create(entry.context);
    } catch (...) {
      instance = nullptr;
    }
    if (!instance)
      return kOutOfMemory;
    // The creation reference goes away here; a failed query thereby destroys the object.
    const tresult result = instance->queryInterface(_iid, obj);
    instance->release();
    // A query that reports success but yields null also counts as a refusal.
    if (result != kResultOk || !*obj) {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*) { return kNotImplemented; }

} // namespace iplug
