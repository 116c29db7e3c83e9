// The whole life of an instance, repeated as hosts and validators repeat it: created, initialised,
// set up, activated, processing, deactivated, terminated and released, a thousand times, with the
// factory released completely and taken again between rounds. Nothing may leak: in sanitizer
// builds LeakSanitizer checks at exit; elsewhere the counting allocator checks every round.
#include "RealtimeGuard.h"

#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kRounds = 1000;
constexpr int kWarmUpRounds = 10; // one-time work (tables, the class record) happens here

// One round as a host does it; returns false when a call that must succeed failed.
bool OneRound(qvhost::Module& module, int round) {
  static constexpr double kRates[] = {44100, 48000, 96000};
  qvhost::Plugin plugin(module);
  if (!plugin.ok()) return false;
  const int channels = 1 + round % 2;
  const int bits = (round / 2) % 2 ? 64 : 32;
  if (!plugin.setup(kRates[round % 3], 512, bits, channels)) return false;
  qvhost::HostBlock block(channels, 512, bits, round % 5 == 0);
  for (int i = 0; i < 512; ++i) block.SetInput(0, i, std::sin(0.05 * i));
  qvhost::ParameterChanges changes;
  changes.add(2, (round % 4) / 3.0, 0);
  plugin.processRaw(block.Data(512, &changes));
  plugin.processRaw(block.Data(100, nullptr));
  if (!std::isfinite(block.Output(0, 99))) return false;
  if (plugin.getState().size() != 84) return false;
  plugin.stop();
  return true; // the destructor terminates and releases every interface
}

TEST(Lifecycle, AThousandRoundsWithTheFactoryTakenAgainEachTimeLeakNothing) {
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();
  std::int64_t leakedBlocks = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Release the factory completely: the next one is built anew.
    ASSERT_EQ(module.releaseFactory(), 0u) << "round " << round << ": someone else holds the factory";
    ASSERT_TRUE(module.reacquireFactory()) << round;
    ASSERT_EQ(module.classInfo2(0).cardinality, 0x7FFFFFFF) << round;
    qvtest::RealtimeGuard guard;
    ASSERT_TRUE(OneRound(module, round)) << "round " << round;
    if (round >= kWarmUpRounds) leakedBlocks += guard.Counts().liveBlocks;
  }
  if (qvtest::RealtimeGuard::Available()) {
    EXPECT_EQ(leakedBlocks, 0) << "blocks left allocated after " << kRounds - kWarmUpRounds << " rounds";
  }
}

TEST(Lifecycle, TheModuleLoadsAndUnloadsAgainAndAgain) {
  for (int i = 0; i < 30; ++i) {
    qvhost::Module module;
    ASSERT_TRUE(module.ok()) << i << ": " << module.error();
    ASSERT_TRUE(OneRound(module, i)) << i;
  }
}

// Calls in orders a careless host makes: each must be answered without harm, and the instance
// must still process afterwards.
TEST(Lifecycle, OutOfOrderHostCallsAreHarmless) {
  qvhost::Module module;
  ASSERT_TRUE(module.ok());
  {
    qvhost::Plugin plugin(module, false); // never initialised
    ASSERT_TRUE(plugin.ok());
    plugin.component()->setActive(false);
    plugin.processor()->setProcessing(false);
    plugin.component()->terminate();
  }
  {
    qvhost::Plugin plugin(module);
    ASSERT_TRUE(plugin.ok());
    EXPECT_NE(plugin.component()->initialize(&plugin.host()), kResultOk) << "a second initialize was accepted";
    qvhost::HostBlock block(2, 512, 32, false);
    // process before any set-up: the host's fault, but it must not crash.
    plugin.processRaw(block.Data(512, nullptr));
    // Set-up twice, activation twice, processing switched on twice.
    ASSERT_TRUE(plugin.setup(48000, 512, 32, 2));
    ProcessSetup setup{kRealtime, kSample32, 256, 96000};
    EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
    plugin.component()->setActive(true);
    plugin.processor()->setProcessing(true);
    plugin.processor()->setProcessing(true);
    // A block longer than the set-up's maximum, an empty block, a block with no buffers.
    qvhost::HostBlock big(2, 2000, 32, false);
    plugin.processRaw(big.Data(2000, nullptr));
    plugin.processRaw(block.Data(0, nullptr));
    ProcessData bare{};
    bare.symbolicSampleSize = kSample32;
    bare.numSamples = 64;
    plugin.processRaw(bare);
    // A sample size the set-up refused.
    ProcessSetup odd{kRealtime, 3, 512, 48000};
    EXPECT_NE(plugin.processor()->setupProcessing(odd), kResultOk);
    plugin.processRaw(block.Data(512, nullptr));
    for (int i = 0; i < 512; ++i) EXPECT_TRUE(std::isfinite(block.Output(0, i)));
    // Deactivated without stopping processing, then terminated while still "active".
    plugin.component()->setActive(false);
    plugin.component()->setActive(true);
  }
  {
    // Released without terminate: the destructor of the last reference must clean up.
    qvhost::Plugin plugin(module);
    ASSERT_TRUE(plugin.setup(44100, 64, 64, 1));
    plugin.component()->terminate();
    EXPECT_EQ(plugin.component()->initialize(&plugin.host()), kResultOk) << "initialize after terminate";
  }
}

} // namespace
