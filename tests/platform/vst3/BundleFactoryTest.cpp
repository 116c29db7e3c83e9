/*
 * Loads the built bundle the way a host does and checks it from the outside in: exported symbols
 * and entry counting, unloading, the factory's lifetime and records, then the instances it
 * creates. Each test opens its own Module, which hands out the factory; the class record read from
 * that factory supplies the id that createInstance needs, and a Plugin built on the Module wraps a
 * whole instance. Reference counts are read from the return values of addRef and release, so every
 * extra addRef made to look at a count has to be paired with a release.
 */
#include "host/Module.h"
#include "host/Plugin.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include <dlfcn.h>
#include <sys/stat.h>

using namespace Steinberg;
using qvhost::Module;

namespace {
// Hosts find a plug-in in saved projects by its class id, so changing these bytes would make
// existing projects lose it.
const uint8_t kClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                              0x5A, 0x65, 0x72, 0x6B, 0x51, 0x76, 0x6F, 0x72};

// The expected record: all zero bytes, then the identity every class record variant carries.
template <class Info> Info expectedRecord()
{
  Info info;
  // Clears the whole object, any padding between fields included, because the tests compare
  // records with memcmp over their full size.
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  std::memcpy(info.cid, kClassId, 16);
  info.cardinality = 0x7FFFFFFF;
  std::strcpy(info.category, "Audio Module Class");
  return info;
}

// ASCII into a zeroed UTF-16 field.
void widen(const char* text, char16* dst)
{
  // Copies no terminator: the field must already be zeroed and longer than the text. One char
  // becomes one UTF-16 unit, which holds for ASCII only.
  for (int i = 0; text[i]; ++i)
    dst[i] = static_cast<char16>(text[i]);
}
} // namespace

TEST(Bundle, HasTheLinuxLayoutAndExportsTheEntryPoints)
{
  struct stat st {};
  EXPECT_EQ(stat((qvhost::bundlePath() + "/Contents/Resources").c_str(), &st), 0);
  Module m(qvhost::bundleSoPath(), false);
  ASSERT_NE(m.handle(), nullptr) << m.error();
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit", "InitModule",
                           "DeinitModule"})
    EXPECT_NE(m.symbol(name), nullptr) << name;
  // Everything else stays hidden.
  EXPECT_EQ(m.symbol("_ZN5iplug9IPlugVST37processERN9Steinberg3Vst11ProcessDataE"), nullptr);
}

TEST(Bundle, ModuleEntriesAreCountedAndInitHooksAlwaysSucceed)
{
  Module m(qvhost::bundleSoPath(), false);
  ASSERT_NE(m.handle(), nullptr);
  using B = bool (*)();
  using E = bool (*)(void*);
  auto init = reinterpret_cast<B>(m.symbol("InitModule"));
  auto deinit = reinterpret_cast<B>(m.symbol("DeinitModule"));
  auto bundleEntry = reinterpret_cast<E>(m.symbol("bundleEntry"));
  auto bundleExit = reinterpret_cast<B>(m.symbol("bundleExit"));
  // These hooks take no part in the entry count: after three pairs of them the first moduleExit is
  // still refused.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(init());
    EXPECT_TRUE(deinit());
  }
  EXPECT_FALSE(m.moduleExit()); // an exit without an entry is refused
  // The two pairs of names share one counter. Three entries bring it to 3, three exits back to 0,
  // and from there an exit under either name is refused.
  EXPECT_TRUE(m.moduleEntry());
  EXPECT_TRUE(bundleEntry(nullptr));
  EXPECT_TRUE(m.moduleEntry());
  EXPECT_TRUE(m.moduleExit());
  EXPECT_TRUE(bundleExit());
  EXPECT_TRUE(m.moduleExit());
  EXPECT_FALSE(m.moduleExit());
  EXPECT_FALSE(bundleExit());
}

TEST(Bundle, UnloadsCompletelyAfterAnInstanceWasUsed)
{
  {
    // The inner scope ends before the check below. The plug-in instance is destroyed first and the
    // module after it, since the instance's code lives in the library. RTLD_NOLOAD then loads
    // nothing and returns a handle only if the library is still in memory, so null proves that it
    // is gone.
    Module m;
    ASSERT_TRUE(m.ok()) << m.error();
    qvhost::Plugin p(m);
    p.setup(48000.0, 512, 32, 2);
    // One block is really processed, so anything a running instance leaves behind that pins the
    // library would show up too.
    qvhost::Buffers in(2, std::vector<double>(512, 0.25)), out;
    p.process(in, out);
  }
  // A host that rescans in the same process must get the new binary, not a stale one.
  EXPECT_EQ(dlopen(qvhost::bundleSoPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(Factory, LaterCallsReturnTheSameFactoryOneReferenceHigher)
{
  Module m;
  ASSERT_TRUE(m.ok()) << m.error();
  IPluginFactory* second = m.getPluginFactory();
  EXPECT_EQ(second, m.factory());
  // addRef returns the new count, so one less is the count before it. With the module's own
  // reference and the second one this is 2; the third call makes it 3.
  const uint32 afterSecond = second->addRef() - 1; // count after the second call
  second->release();
  IPluginFactory* third = m.getPluginFactory();
  EXPECT_EQ(third, second);
  EXPECT_EQ(third->addRef() - 1, afterSecond + 1);
  // The first release undoes the addRef used for reading, the next gives back the reference of the
  // third call.
  third->release();
  third->release();
  EXPECT_EQ(second->release(), 1u); // only the module's own reference is left
}

TEST(Factory, AfterTheLastReleaseANewFactoryCarriesTheSameClassRecord)
{
  Module m;
  ASSERT_TRUE(m.ok());
  // Held by value, because the factory it came from is destroyed by the release that follows.
  const PClassInfo2 before = m.classInfo2(0);
  // Zero means the last reference is gone, so the next request has to build a new factory.
  EXPECT_EQ(m.releaseFactory(), 0u);
  ASSERT_TRUE(m.reacquireFactory());
  EXPECT_EQ(m.factory()->countClasses(), 1);
  const PClassInfo2 after = m.classInfo2(0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(PClassInfo2)), 0);
  // The fresh factory starts with one reference.
  EXPECT_EQ(m.factory()->addRef(), 2u);
  m.factory()->release();
}

TEST(Factory, RecordsCarryTheIdentity)
{
  Module m;
  ASSERT_TRUE(m.ok());
  const PFactoryInfo f = m.factoryInfo();
  EXPECT_STREQ(f.vendor, "Varnobel");
  EXPECT_STREQ(f.url, "");
  EXPECT_STREQ(f.email, "");
  // The same value as PFactoryInfo::kUnicode, which the byte comparison further down uses by name.
  EXPECT_EQ(f.flags, 16);

  ASSERT_EQ(m.factory()->countClasses(), 1);
  const PClassInfo2 c = m.classInfo2(0);
  EXPECT_EQ(std::memcmp(c.cid, kClassId, 16), 0);
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c.category, "Audio Module Class");
  EXPECT_STREQ(c.name, "QUILLOVAR");
  EXPECT_EQ(c.classFlags, 2u);
  EXPECT_STREQ(c.subCategories, "Fx|Filter");
  EXPECT_STREQ(c.vendor, "");
  EXPECT_STREQ(c.version, "1.2.1");
  EXPECT_STREQ(c.sdkVersion, "VST 3.8.0");

  PClassInfo c1{};
  ASSERT_EQ(m.factory()->getClassInfo(0, &c1), kResultOk);
  EXPECT_EQ(std::memcmp(c1.cid, kClassId, 16), 0);
  EXPECT_STREQ(c1.name, "QUILLOVAR");
  // With a single class, index 1 is the first one out of range.
  EXPECT_EQ(m.factory()->getClassInfo(1, &c1), kInvalidArgument);

  // FUnknownPtr asks for the interface and releases it when it goes out of scope; it tests false
  // if the factory does not offer it.
  FUnknownPtr<IPluginFactory3> f3(m.factory());
  ASSERT_TRUE(f3);
  PClassInfoW w{};
  ASSERT_EQ(f3->getClassInfoUnicode(0, &w), kResultOk);
  EXPECT_EQ(qvhost::toUtf8(w.name, 64), "QUILLOVAR");
  EXPECT_EQ(qvhost::toUtf8(w.version, 64), "1.2.1");
  EXPECT_EQ(qvhost::toUtf8(w.sdkVersion, 64), "VST 3.8.0");
  EXPECT_EQ(qvhost::toUtf8(w.vendor, 64), "");
}

// Hosts cache these records and compare them across runs: every byte, padding after the texts included.
TEST(Factory, RecordsMatchByteForByteWithZeroPadding)
{
  Module m;
  ASSERT_TRUE(m.ok());
  PFactoryInfo f;
  std::memset(static_cast<void*>(&f), 0, sizeof f);
  std::strcpy(f.vendor, "Varnobel");
  f.flags = PFactoryInfo::kUnicode;
  PFactoryInfo gotF;
  // The receiving record starts full of non-zero bytes, so a byte the factory fails to write
  // differs from the expected zero. The other records below are filled the same way.
  std::memset(static_cast<void*>(&gotF), 0xA5, sizeof gotF);
  ASSERT_EQ(m.factory()->getFactoryInfo(&gotF), kResultOk);
  EXPECT_EQ(std::memcmp(&gotF, &f, sizeof f), 0);

  PClassInfo2 c = expectedRecord<PClassInfo2>();
  std::strcpy(c.name, "QUILLOVAR");
  c.classFlags = 2;
  std::strcpy(c.subCategories, "Fx|Filter");
  std::strcpy(c.version, "1.2.1");
  std::strcpy(c.sdkVersion, "VST 3.8.0");
  PClassInfo2 got2;
  std::memset(static_cast<void*>(&got2), 0xA5, sizeof got2);
  FUnknownPtr<IPluginFactory2> f2(m.factory());
  ASSERT_TRUE(f2);
  ASSERT_EQ(f2->getClassInfo2(0, &got2), kResultOk);
  EXPECT_EQ(std::memcmp(&got2, &c, sizeof c), 0);

  PClassInfo c1 = expectedRecord<PClassInfo>();
  std::strcpy(c1.name, "QUILLOVAR");
  PClassInfo got1;
  std::memset(static_cast<void*>(&got1), 0xA5, sizeof got1);
  ASSERT_EQ(m.factory()->getClassInfo(0, &got1), kResultOk);
  EXPECT_EQ(std::memcmp(&got1, &c1, sizeof c1), 0);

  PClassInfoW w = expectedRecord<PClassInfoW>();
  widen("QUILLOVAR", w.name);
  w.classFlags = 2;
  std::strcpy(w.subCategories, "Fx|Filter");
  widen("1.2.1", w.version);
  widen("VST 3.8.0", w.sdkVersion);
  PClassInfoW gotW;
  std::memset(static_cast<void*>(&gotW), 0xA5, sizeof gotW);
  FUnknownPtr<IPluginFactory3> f3(m.factory());
  ASSERT_TRUE(f3);
  ASSERT_EQ(f3->getClassInfoUnicode(0, &gotW), kResultOk);
  EXPECT_EQ(std::memcmp(&gotW, &w, sizeof w), 0);
  // Both ends of the index range are refused: 1 is just past the single class, -1 just before it.
  EXPECT_EQ(f3->getClassInfoUnicode(1, &gotW), kInvalidArgument);
  EXPECT_EQ(f2->getClassInfo2(-1, &got2), kInvalidArgument);
}

TEST(Factory, CreateInstanceChecksClassAndInterface)
{
  Module m;
  ASSERT_TRUE(m.ok());
  const PClassInfo2 c = m.classInfo2(0);
  // A non-null start value shows that a failed call really sets the pointer to null, so a host
  // never sees a stale one.
  void* obj = reinterpret_cast<void*>(1);
  TUID wrong;
  std::memcpy(wrong, c.cid, 16);
  // Changes one bit in the last byte, so the id is refused only if all 16 bytes are compared.
  wrong[15] ^= 1;
  EXPECT_NE(m.factory()->createInstance(wrong, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  obj = reinterpret_cast<void*>(1);
  // The class is right but the interface is one an instance does not offer; this must fail just as
  // a wrong class does.
  EXPECT_NE(m.factory()->createInstance(c.cid, IPluginFactory::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  ASSERT_EQ(m.factory()->createInstance(c.cid, Vst::IAudioProcessor::iid, &obj), kResultOk);
  auto* processor = static_cast<Vst::IAudioProcessor*>(obj);
  // A count of zero also means the instance has been destroyed, so processor must not be used
  // afterwards.
  EXPECT_EQ(processor->release(), 0u); // the host holds the only reference
}

TEST(Instance, TheControllerIsTheSameObject)
{
  Module m;
  qvhost::Plugin p(m);
  ASSERT_TRUE(p.ok()) << p.error();
  void* a = nullptr;
  void* b = nullptr;
  // Asking any interface of an object for FUnknown must give one and the same pointer, so equal
  // results prove a single object. Each query adds a reference, released below.
  ASSERT_EQ(p.component()->queryInterface(FUnknown::iid, &a), kResultOk);
  ASSERT_EQ(p.controller()->queryInterface(FUnknown::iid, &b), kResultOk);
  EXPECT_EQ(a, b);
  // One reference count: a reference through the controller keeps the component alive.
  const uint32 viaController = p.controller()->addRef();
  // The count goes on from the value the controller returned, which two objects with separate
  // counters would not do.
  EXPECT_EQ(p.component()->addRef(), viaController + 1);
  p.component()->release();
  p.controller()->release();
  static_cast<FUnknown*>(a)->release();
  static_cast<FUnknown*>(b)->release();
  ASSERT_NE(p.unitInfo(), nullptr);
  // The controller's own state calls are the editor state: they read and write nothing.
  qvhost::MemoryStream s;
  EXPECT_EQ(p.controller()->getState(&s), kResultOk);
  EXPECT_TRUE(s.data().empty());
  EXPECT_EQ(p.controller()->setState(&s), kResultOk);
  EXPECT_EQ(p.controller()->setComponentState(&s), kResultOk);
}

TEST(Instance, ManyThreadsCreateInstancesSafely)
{
  Module m;
  ASSERT_TRUE(m.ok());
  // Read before the threads start and only read by them afterwards, so it needs no lock.
  const PClassInfo2 c = m.classInfo2(0);
  std::vector<std::thread> threads;
  std::atomic<int> created{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) {
        void* obj = nullptr;
        if (m.factory()->createInstance(c.cid, Vst::IComponent::iid, &obj) == kResultOk) {
          ++created;
          static_cast<Vst::IComponent*>(obj)->release();
        }
      }
    });
  for (auto& t : threads)
    t.join();
  // Four threads times three instances; a single refused creation makes the sum smaller.
  EXPECT_EQ(created.load(), 12);
}
