/*
 * Checks the reference counting of the plug-in factory and what createInstance does when a class,
 * an interface or the construction fails. Small creation functions stand in for real plug-in
 * classes, and a live-instance counter shows whether an object leaked. On each failure the caller
 * must get an error and a null object pointer.
 */
#include "platform/vst3/PluginFactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace Steinberg;

namespace {

// A minimal object offering only FUnknown; counts live instances.
struct Thing : FUnknown {
  static inline int alive = 0;
  // Starts at one, the creator's reference; a successful queryInterface adds the caller's.
  std::atomic<uint32> refs{1};
  Thing() { ++alive; }
  virtual ~Thing() { --alive; }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override
  {
    const uint32 r = --refs;
    if (!r)
      delete this;
    return r;
  }
};

FUnknown* makeThing(void*) { return new Thing; }
FUnknown* throwing(void*) { throw std::runtime_error("construction failed"); }
FUnknown* nothing(void*) { return nullptr; }

// Ids share their first 15 bytes and differ only in the last, so a lookup has to compare the whole
// id to tell them apart.
PClassInfo2 classWithId(char last)
{
  PClassInfo2 info{};
  for (int i = 0; i < 16; ++i)
    info.cid[i] = static_cast<char>(i);
  info.cid[15] = last;
  std::strcpy(info.name, "thing");
  return info;
}

} // namespace

TEST(PluginFactory, LastReleaseDestroysItAndClearsTheModulePointer)
{
  auto* f = new iplug::PluginFactory(PFactoryInfo("v", "", "", PFactoryInfo::kUnicode));
  // The test sets the global itself; it must survive the release down to one reference and be
  // cleared by the last.
  gPluginFactory = f;
  EXPECT_EQ(f->addRef(), 2u);
  EXPECT_EQ(f->release(), 1u);
  EXPECT_EQ(gPluginFactory, f);
  EXPECT_EQ(f->release(), 0u);
  EXPECT_EQ(gPluginFactory, nullptr);
}

TEST(PluginFactory, CreateInstanceRefusesUnknownClassesInterfacesAndFailedConstruction)
{
  auto* f = new iplug::PluginFactory(PFactoryInfo("v", "", "", PFactoryInfo::kUnicode));
  f->registerClass(classWithId(1), makeThing);
  f->registerClass(classWithId(2), throwing);
  f->registerClass(classWithId(3), nothing);
  EXPECT_EQ(f->countClasses(), 3);
  void* obj = nullptr;

  ASSERT_EQ(f->createInstance(classWithId(1).cid, FUnknown::iid, &obj), kResultOk);
  EXPECT_EQ(Thing::alive, 1);
  // The object starts with one reference and the query adds a second, so reaching zero here proves
  // that the factory gave up its own.
  EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
  EXPECT_EQ(Thing::alive, 0);

  // A non-null start value shows that the failed call clears the pointer itself.
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(f->createInstance(classWithId(1).cid, Vst::IAudioProcessor::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(Thing::alive, 0); // the failed query destroyed the object
  EXPECT_EQ(f->createInstance(classWithId(9).cid, FUnknown::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  // The exception must not escape createInstance; it has to come back as a result code, whose
  // exact value is left open.
  EXPECT_NE(f->createInstance(classWithId(2).cid, FUnknown::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  EXPECT_NE(f->createInstance(classWithId(3).cid, FUnknown::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(f->createInstance(classWithId(1).cid, FUnknown::iid, nullptr), kInvalidArgument);
  f->release();
}
