// The calls real hosts and the validator make beyond the main path, through the loaded bundle:
// every one returns a sane result, and none crashes or disturbs the instance.
#include "host/Module.h"
#include "host/Plugin.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Gives each test its own loaded module and a live instance. A fatal failure in SetUp keeps the
// test body from running, so the tests can use the plug-in without checking it again.
class HostCalls : public ::testing::Test {
protected:
  qvhost::Module module;
  // Must stay declared after module: it is built from it, and members are destroyed in reverse
  // order, so the instance goes before the library that holds its code.
  qvhost::Plugin plugin{module};
  void SetUp() override { ASSERT_TRUE(plugin.ok()) << plugin.error(); }

  // Reads a parameter's plain value from the saved state, which starts with one 8-byte double per
  // parameter. Normalized 0.42 on a 0 to 100 range comes back as 42.0. A state that is not 84
  // bytes long gives -1. The index must be 0 to 9: the double at index 9 ends at byte 80, one at
  // 10 would run past the end.
  double stored(int index)
  {
    const std::vector<uint8_t> s = plugin.getState();
    double v = -1.0;
    if (s.size() == 84)
      std::memcpy(&v, s.data() + 8 * index, 8);
    return v;
  }
};

// Returns the object's FUnknown pointer for comparison, or null if the query is refused. The
// reference is given back before returning, so the caller owns nothing and may use the pointer
// only while something else keeps the object alive.
FUnknown* identity(FUnknown* unknown)
{
  void* obj = nullptr;
  if (unknown->queryInterface(FUnknown::iid, &obj) != kResultOk)
    return nullptr;
  static_cast<FUnknown*>(obj)->release();
  return static_cast<FUnknown*>(obj);
}

} // namespace

TEST_F(HostCalls, EveryOfferedInterfaceIsTheSameObjectAndAbsentOnesAreRefusedCleanly)
{
  FUnknown* self = identity(plugin.component());
  ASSERT_NE(self, nullptr);
  const struct { const TUID& iid; const char* name; bool offered; } cases[] = {
    {FUnknown::iid, "FUnknown", true},
    {IPluginBase::iid, "IPluginBase", true},
    {IComponent::iid, "IComponent", true},
    {IAudioProcessor::iid, "IAudioProcessor", true},
    {IEditController::iid, "IEditController", true},
    {IUnitInfo::iid, "IUnitInfo", true},
    {IEditController2::iid, "IEditController2", false},
    {IConnectionPoint::iid, "IConnectionPoint", false},
    {IMidiMapping::iid, "IMidiMapping", false},
    {IProcessContextRequirements::iid, "IProcessContextRequirements", true},
    {IPluginFactory::iid, "IPluginFactory", false},
  };
  // The same questions are put through four different interfaces, because the answer may not
  // depend on which pointer a host happens to hold.
  for (FUnknown* from : {static_cast<FUnknown*>(plugin.component()), static_cast<FUnknown*>(plugin.controller()),
                         static_cast<FUnknown*>(plugin.processor()), static_cast<FUnknown*>(plugin.unitInfo())}) {
    for (const auto& c : cases) {
      // Starts non-null so that a refused query is seen to clear it.
      void* obj = reinterpret_cast<void*>(1);
      const tresult r = from->queryInterface(c.iid, &obj);
      if (!c.offered) {
        EXPECT_EQ(r, kNoInterface) << c.name;
        EXPECT_EQ(obj, nullptr) << c.name;
        continue;
      }
      ASSERT_EQ(r, kResultOk) << c.name;
      ASSERT_NE(obj, nullptr) << c.name;
      EXPECT_EQ(identity(static_cast<FUnknown*>(obj)), self) << c.name;
      // Balances the reference the successful query added; identity has already returned its own.
      static_cast<FUnknown*>(obj)->release();
    }
  }
  // A null place for the result must be caught before anything is written through it.
  EXPECT_EQ(plugin.component()->queryInterface(IComponent::iid, nullptr), kInvalidArgument);
  TUID cid{};
  EXPECT_NE(plugin.component()->getControllerClassId(cid), kResultOk); // single component: no separate controller
}

TEST_F(HostCalls, ProcessContextRequirementsAskForNothingBeforeAndAfterSetup)
{
  // Hosts ask before setupProcessing which context fields to fill; the plug-in reads none of them.
  const auto requirements = [&]() -> int64_t {
    // The wider signed result keeps -1 apart from every uint32 flag value, so a missing interface
    // cannot pass for one that requires nothing.
    void* obj = nullptr;
    if (plugin.component()->queryInterface(IProcessContextRequirements::iid, &obj) != kResultOk || !obj)
      return -1;
    auto* req = static_cast<IProcessContextRequirements*>(obj);
    const uint32 flags = req->getProcessContextRequirements();
    req->release();
    return flags;
  };
  EXPECT_EQ(requirements(), 0);
  ASSERT_TRUE(plugin.setup(48000.0, 512, 32, 2));
  EXPECT_EQ(requirements(), 0);
}

TEST_F(HostCalls, InitializeAndTerminateRepeatedKeepOneParameterList)
{
  qvhost::HostApplication& other = plugin.host();
  // Already initialised by the fixture: a second component initialize is refused, the controller's accepted.
  EXPECT_EQ(plugin.component()->initialize(&other), kResultFalse);
  // Component and controller are one object, so this second initialize reaches an instance that is
  // already set up. It must not add the parameters again, which the count of 11 confirms.
  EXPECT_EQ(plugin.controller()->initialize(&other), kResultOk);
  EXPECT_EQ(plugin.paramCount(), 11);
  // Hosts terminate both halves, which here means the same object more than once; each call
  // succeeds, and the instance can still be initialized anew.
  EXPECT_EQ(plugin.component()->terminate(), kResultOk);
  EXPECT_EQ(plugin.controller()->terminate(), kResultOk);
  EXPECT_EQ(plugin.component()->terminate(), kResultOk);
  ASSERT_EQ(plugin.component()->initialize(&other), kResultOk);
  EXPECT_EQ(plugin.paramCount(), 11);
  // List position and id differ: position 0 has id 65536 and position 10 has id 9. Code must take
  // the id from the parameter info and not from the index.
  EXPECT_EQ(plugin.paramInfo(0).id, 65536u);
  EXPECT_EQ(plugin.paramInfo(10).id, 9u);
  EXPECT_TRUE(plugin.setup(48000.0, 64, 32, 2));
}

TEST_F(HostCalls, BusQueriesAnswerForEveryMediaTypeAndDirection)
{
  for (BusDirection dir : {kInput, kOutput}) {
    EXPECT_EQ(plugin.component()->getBusCount(kAudio, dir), 1);
    EXPECT_EQ(plugin.component()->getBusCount(kEvent, dir), 0);
    BusInfo bus{};
    ASSERT_EQ(plugin.component()->getBusInfo(kAudio, dir, 0, bus), kResultOk);
    EXPECT_EQ(bus.mediaType, kAudio);
    EXPECT_EQ(bus.direction, dir);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    // The two indexes on either side of the only valid one, 0.
    for (int32 index : {-1, 1})
      EXPECT_NE(plugin.component()->getBusInfo(kAudio, dir, index, bus), kResultOk) << index;
    EXPECT_NE(plugin.component()->getBusInfo(kEvent, dir, 0, bus), kResultOk);
    // Switched off and then on again, so the bus ends up active.
    EXPECT_EQ(plugin.component()->activateBus(kAudio, dir, 0, false), kResultOk);
    EXPECT_EQ(plugin.component()->activateBus(kAudio, dir, 0, true), kResultOk);
    EXPECT_NE(plugin.component()->activateBus(kAudio, dir, 1, true), kResultOk);
    EXPECT_NE(plugin.component()->activateBus(kEvent, dir, 0, true), kResultOk);
    SpeakerArrangement arr = 0;
    EXPECT_NE(plugin.processor()->getBusArrangement(dir, 1, arr), kResultOk);
    EXPECT_NE(plugin.processor()->getBusArrangement(dir, -1, arr), kResultOk);
    // The root unit's id is 0, so the odd start value proves that the call wrote the result.
    UnitID unit = -7;
    EXPECT_EQ(plugin.unitInfo()->getUnitByBus(kAudio, dir, 0, 0, unit), kResultOk);
    EXPECT_EQ(unit, kRootUnitId);
  }
  // Out-of-range directions and media types are nobody's buses.
  EXPECT_EQ(plugin.component()->getBusCount(kAudio, 2), 0);
  // Counting buses of an unknown kind is not an error; the answer is simply zero.
  EXPECT_EQ(plugin.component()->getBusCount(7, kInput), 0);
  RoutingInfo in{}, out{};
  EXPECT_NE(plugin.component()->getRoutingInfo(in, out), kResultOk);
  EXPECT_EQ(plugin.component()->setIoMode(kSimple), kResultOk);
  UnitInfo u{};
  EXPECT_NE(plugin.unitInfo()->getUnitInfo(1, u), kResultOk);
  EXPECT_NE(plugin.unitInfo()->getUnitInfo(-1, u), kResultOk);
  EXPECT_EQ(plugin.unitInfo()->getSelectedUnit(), kRootUnitId);
  ProgramListInfo pl{};
  // There are no program lists, so even index 0 is refused.
  EXPECT_NE(plugin.unitInfo()->getProgramListInfo(0, pl), kResultOk);
}

TEST_F(HostCalls, OddProcessCallsAreHarmlessAndStillFlushParameters)
{
  ASSERT_TRUE(plugin.setup(48000.0, 64, 32, 2));
  std::vector<float> l(64, 0.25f), r(64, -0.25f), ol(64, 7.f), orr(64, 7.f);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  float* nulls[2] = {nullptr, nullptr};

  // Zero frames: the parameters still take their values.
  plugin.setParam(4, 0.42);
  EXPECT_EQ(plugin.process32(in, out, 2, 0), kResultOk);
  EXPECT_DOUBLE_EQ(stored(4), 42.0);
  // Null channel arrays, null channels, a null output bus, no buses at all.
  EXPECT_EQ(plugin.process32(nullptr, nullptr, 2, 64), kResultOk);
  EXPECT_EQ(plugin.process32(nulls, nulls, 2, 64), kResultOk);
  EXPECT_EQ(plugin.process32(in, nullptr, 2, 64), kResultOk);
  EXPECT_EQ(plugin.process32(nullptr, out, 2, 64), kResultOk);
  // The null calls may or may not have written to these buffers; either way no NaN or infinity may
  // be left in them.
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(std::isfinite(ol[i]) && std::isfinite(orr[i]));

  // Built by hand, because the shapes below combine bus counts and pointers freely.
  AudioBusBuffers inBus{}, outBus{};
  inBus.numChannels = 2;
  inBus.channelBuffers32 = in;
  outBus.numChannels = 2;
  outBus.channelBuffers32 = out;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.numSamples = 64;
  // A host may leave all of these null, so each has to be checked before it is used.
  data.processContext = nullptr;
  data.inputParameterChanges = nullptr;
  data.outputParameterChanges = nullptr;
  data.inputEvents = nullptr;
  // In the last two shapes count and pointer disagree: one bus announced with no array, and an
  // array given with a count of zero. Neither the count nor the pointer alone says whether a bus
  // can be read.
  const struct { int32 nIn; AudioBusBuffers* ins; int32 nOut; AudioBusBuffers* outs; } shapes[] = {
    {0, nullptr, 0, nullptr}, {1, &inBus, 0, nullptr}, {0, nullptr, 1, &outBus}, {1, &inBus, 1, &outBus},
    {1, nullptr, 1, nullptr}, {0, &inBus, 0, &outBus},
  };
  for (const auto& s : shapes) {
    data.numInputs = s.nIn;
    data.inputs = s.ins;
    data.numOutputs = s.nOut;
    data.outputs = s.outs;
    EXPECT_EQ(plugin.processRaw(data), kResultOk) << s.nIn << " " << s.nOut;
  }
  // Negative frame counts and a sample size that was not set up.
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  // A negative count must not end up as an unsigned size, where -5 would become a huge number of
  // samples.
  data.numSamples = -5;
  EXPECT_EQ(plugin.processRaw(data), kResultOk);
  data.numSamples = 64;
  // This value is neither kSample32 nor kSample64, so the channel pointers must not be read as
  // either type.
  data.symbolicSampleSize = 7;
  EXPECT_EQ(plugin.processRaw(data), kResultOk);
  // Mono buses on a stereo set-up and more channels than arranged.
  data.symbolicSampleSize = kSample32;
  inBus.numChannels = outBus.numChannels = 1;
  EXPECT_EQ(plugin.processRaw(data), kResultOk);
  // Filled with 3 so that the zeros expected at the end can only come from the plug-in writing
  // them.
  std::vector<float> extra2(64, 3.f), extra3(64, 3.f);
  float* four[4] = {ol.data(), orr.data(), extra2.data(), extra3.data()};
  // Four outputs meet a stereo set-up: the first two are processed, while the others still belong
  // to the host's buffer and must not keep old samples.
  outBus.numChannels = 4;
  outBus.channelBuffers32 = four;
  inBus.numChannels = 2;
  EXPECT_EQ(plugin.processRaw(data), kResultOk);
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(extra2[i] == 0.f && extra3[i] == 0.f); // channels beyond the processed two are silenced
}

TEST_F(HostCalls, ProcessBeforeSetupAndAfterStopIsSafe)
{
  // Some hosts activate and process before any set-up; the output is defined (finite) either way.
  std::vector<float> l(32, 0.5f), ol(32, 9.f);
  // One channel and no set-up call yet, so neither the sample rate, the block size nor the channel
  // count has been given.
  float* in[1] = {l.data()};
  float* out[1] = {ol.data()};
  EXPECT_EQ(plugin.process32(in, out, 1, 32), kResultOk);
  for (float v : ol)
    ASSERT_TRUE(std::isfinite(v));
  // The same again in double precision, as no sample size has been agreed at this point either.
  std::vector<double> l64(32, 0.5), o64(32, 9.0);
  double* in64[1] = {l64.data()};
  double* out64[1] = {o64.data()};
  EXPECT_EQ(plugin.process64(in64, out64, 1, 32), kResultOk);
  for (double v : o64)
    ASSERT_TRUE(std::isfinite(v));
  ASSERT_TRUE(plugin.setup(44100.0, 32, 64, 1));
  // After stop the host should no longer process, yet a late call must still return normally.
  plugin.stop();
  EXPECT_EQ(plugin.process64(in64, out64, 1, 32), kResultOk);
}

TEST_F(HostCalls, QueuesWithManyPointsAtAnyOffsetApplyTheirLastPoint)
{
  ASSERT_TRUE(plugin.setup(48000.0, 256, 32, 2));
  // The three cases are equal offsets, offsets out of order, and offsets outside the 256-frame
  // block. The point added last wins in each, so 0.3 is stored as 30.0 even where its offset is
  // not the highest.
  const struct { int32 offsets[3]; } cases[] = {{{0, 0, 0}}, {{255, 0, 128}}, {{-3, 1000, 7}}};
  for (const auto& c : cases) {
    plugin.setParam(1, 0.1, c.offsets[0]);
    plugin.setParam(1, 0.2, c.offsets[1]);
    plugin.setParam(1, 0.3, c.offsets[2]);
    qvhost::Buffers out;
    ASSERT_EQ(plugin.process(qvhost::Buffers(2, std::vector<double>(256, 0.0)), out), kResultOk);
    EXPECT_DOUBLE_EQ(stored(1), 30.0);
    // Moves the parameter away from 30.0; otherwise the next case could pass on the value left by
    // this one.
    plugin.setParam(1, 0.9);
    ASSERT_EQ(plugin.process(qvhost::Buffers(2, std::vector<double>(256, 0.0)), out), kResultOk);
  }
}

TEST_F(HostCalls, ConversionsHandleEveryIdIncludingUnknownOnes)
{
  String128 s{};
  double n = 0.0;
  for (ParamID id : {0u, 2u, 9u, 65536u}) {
    // -1.0 and 2.0 lie outside the normalized range. They must still give a finite plain value
    // that converts back into 0 to 1, and a display text.
    for (double v : {-1.0, 0.0, 0.5, 1.0, 2.0}) {
      const double plain = plugin.toPlain(id, v);
      EXPECT_TRUE(std::isfinite(plain)) << id << " " << v;
      const double back = plugin.toNormalized(id, plain);
      EXPECT_TRUE(back >= 0.0 && back <= 1.0) << id << " " << v;
      EXPECT_EQ(plugin.controller()->getParamStringByValue(id, v, s), kResultOk) << id << " " << v;
    }
  }
  // These ids sit right beside the valid ones: 10 follows 9, 65535 and 65537 surround 65536, and
  // the last is the largest a ParamID can hold. Calls that return a number answer 0, calls that
  // return a result code refuse.
  for (ParamID id : {10u, 65535u, 65537u, 0xFFFFFFFFu}) {
    EXPECT_EQ(plugin.toPlain(id, 0.5), 0.0);
    EXPECT_EQ(plugin.toNormalized(id, 0.5), 0.0);
    EXPECT_EQ(plugin.getParamNormalized(id), 0.0);
    EXPECT_NE(plugin.controller()->getParamStringByValue(id, 0.5, s), kResultOk);
    EXPECT_NE(plugin.paramFromText(id, "1", n), kResultOk);
    EXPECT_NE(plugin.setParamNormalized(id, 0.5), kResultOk);
  }
  // The id is valid here, so these refusals come from the null text pointer alone.
  EXPECT_NE(plugin.controller()->getParamStringByValue(1, 0.5, nullptr), kResultOk);
  EXPECT_NE(plugin.controller()->getParamValueByString(1, nullptr, n), kResultOk);
}
