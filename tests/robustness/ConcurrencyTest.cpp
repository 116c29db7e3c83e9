// Instances share nothing that changes: sixteen of them created and processing at once on
// sixteen threads give each exactly the output it gives alone. And one instance serves the host's
// main thread (edits, texts, state) while its audio thread runs. Run under ThreadSanitizer.
#include "RandomAutomation.h"

#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kInstances = 16;
constexpr int kBlock = 480;
constexpr int kBlocks = 60;

using Audio = std::vector<double>; // interleaved by block: [block][channel][frame]

// One instance's whole session: each index gets its own rate, model, setting and automation.
Audio Session(qvhost::Module& module, int index, std::barrier<>* start) {
  static constexpr double kRates[] = {44100, 48000, 88200, 96000};
  // Must stay ahead of the early returns: a thread that left without arriving would keep the
  // others waiting forever.
  if (start) start->arrive_and_wait(); // every thread creates its instance at the same moment
  qvhost::Plugin plugin(module);
  // An empty result stands for failure; the solo run asserts against it, and a concurrent run
  // shows it as a size mismatch.
  if (!plugin.ok()) return {};
  const int channels = 1 + index % 2;
  const int bits = index % 4 < 2 ? 32 : 64;
  if (!plugin.setup(kRates[index % 4], kBlock, bits, channels)) return {};
  qvhost::HostBlock block(channels, kBlock, bits, index % 3 == 0);
  qvhost::ParameterChanges changes;
  qvtest::RandomAutomation automation(1000u + static_cast<unsigned>(index));
  std::mt19937 rng(static_cast<unsigned>(index));
  std::uniform_real_distribution<double> noise(-0.7, 0.7);
  Audio out;
  out.reserve(static_cast<size_t>(kBlocks * kBlock * channels));
  for (int b = 0; b < kBlocks; ++b) {
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < kBlock; ++i) block.SetInput(c, i, noise(rng));
    automation.Next(changes, kBlock);
    plugin.processRaw(block.Data(kBlock, &changes));
    // Sample (b, c, i) lands at (b * channels + c) * 480 + i, so in stereo the second block's
    // second channel starts at 1440.
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < kBlock; ++i) out.push_back(block.Output(c, i));
  }
  plugin.stop();
  return out;
}

TEST(ConcurrentInstances, SixteenInstancesOnSixteenThreadsGiveTheOutputEachGivesAlone) {
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();
  std::vector<Audio> alone(kInstances);
  // The solo runs finish before any thread starts, so each reference is made with no other session
  // running.
  for (int i = 0; i < kInstances; ++i) {
    alone[i] = Session(module, i, nullptr);
    ASSERT_FALSE(alone[i].empty()) << i;
  }
  std::vector<Audio> together(kInstances);
  // Expects exactly one arrival from each of the sixteen sessions.
  std::barrier<> start(kInstances);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector that is already full size, so no lock is
  // needed. i is captured by value because the loop goes on changing it.
  for (int i = 0; i < kInstances; ++i)
    threads.emplace_back([&, i] { together[i] = Session(module, i, &start); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kInstances; ++i) {
    ASSERT_EQ(together[i].size(), alone[i].size()) << "instance " << i;
    // The size itself means "no difference found" and also keeps the search going. The comparison
    // is exact, with no tolerance, and a NaN counts as a difference because it never equals
    // itself.
    size_t firstDiff = together[i].size();
    for (size_t k = 0; k < together[i].size() && firstDiff == together[i].size(); ++k)
      if (together[i][k] != alone[i][k]) firstDiff = k;
    EXPECT_EQ(firstDiff, together[i].size()) << "instance " << i << " differs from its solo run at sample " << firstDiff;
  }
}

TEST(ConcurrentHost, MainThreadEditsTextsAndStateWhileTheAudioThreadProcesses) {
  qvhost::Module module;
  ASSERT_TRUE(module.ok());
  qvhost::Plugin plugin(module);
  ASSERT_TRUE(plugin.ok());
  ASSERT_TRUE(plugin.setup(48000, 256, 32, 2));
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    // Buffers, automation and generator are local to this thread, so the plug-in and the three
    // atomics are what it shares with the main thread.
    qvhost::HostBlock block(2, 256, 32, false);
    qvhost::ParameterChanges changes;
    qvtest::RandomAutomation automation(5);
    automation.SetHostBypassRate(0.05);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    while (!stop.load()) {
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i) block.SetInput(c, i, noise(rng));
      automation.Next(changes, 256);
      plugin.processRaw(block.Data(256, &changes));
      // The flag only ever goes from true to false, so one bad sample in any block is remembered
      // until the check after the join.
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
          if (!std::isfinite(block.Output(c, i))) finite = false;
      ++blocks;
    }
  });
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::vector<uint8_t> initial = plugin.getState();
  ASSERT_EQ(initial.size(), 84u);
  for (int round = 0; round < 400; ++round) {
    // Remainders 0 to 9 are used as parameter ids and 10 selects the host bypass: round 21 gives
    // the bypass, round 22 gives id 0.
    const ParamID id = round % 11 == 10 ? qvtest::kHostBypassId : static_cast<ParamID>(round % 11);
    // The bypass is only ever written as 0 from this thread, while the other parameters get random
    // values.
    EXPECT_EQ(plugin.setParamNormalized(id, id == qvtest::kHostBypassId ? 0.0 : unit(rng)), kResultOk);
    (void)plugin.paramText(id, unit(rng));
    (void)plugin.getParamNormalized(id);
    const std::vector<uint8_t> state = plugin.getState();
    EXPECT_EQ(state.size(), 84u);
    // Rounds 0, 40, 80 and so on restore the initial state; rounds 20, 60, 100 and so on write
    // back the state just read.
    if (round % 20 == 0) {
      EXPECT_EQ(plugin.setState(round % 40 == 0 ? initial : state), kResultOk);
    }
  }
  while (blocks.load() < 200) std::this_thread::yield();
  // Stopping waits until 200 blocks are done, so the audio thread has really run even if the edits
  // finish quickly.
  stop = true;
  audio.join();
  EXPECT_TRUE(finite.load());
}

} // namespace
