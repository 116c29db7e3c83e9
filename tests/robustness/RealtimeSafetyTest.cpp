// process() on the audio thread must never allocate, free or lock: the allocator and
// pthread_mutex_lock of this executable are replaced (AllocatorHooks.cpp) and every call the
// audio thread makes while process runs is counted, across the whole processing matrix.
#include "ProcessingMatrix.h"
#include "RandomAutomation.h"
#include "RealtimeGuard.h"

#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <random>
#include <sstream>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Shows that the hooks see calls made from inside the loaded bundle; without that, the zeros the
// matrix test expects would prove nothing.
TEST(RealtimeGuard, CountsAllocationsAndLocksMadeInsideTheBundle) {
  if (!qvtest::RealtimeGuard::Available()) GTEST_SKIP() << "sanitizers own the allocator in this build";
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();
  qvtest::RealtimeCounts counts;
  {
    qvtest::RealtimeGuard guard;
    qvhost::Plugin plugin(module); // constructs under the factory's mutex and allocates its tables
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    // Read while plugin is still alive, so the frees expected below come from construction and not
    // from its destructor.
    counts = guard.Counts();
  }
  EXPECT_GT(counts.allocations, 0u) << "the bundle's allocations do not reach the counting allocator";
  EXPECT_GT(counts.frees, 0u);
  EXPECT_GT(counts.mutexLocks, 0u) << "the bundle's mutex does not reach the counting pthread_mutex_lock";

  std::mutex m;
  // A new guard starts from the counters as they stand, so the locks taken above do not show and
  // one lock gives exactly 1.
  qvtest::RealtimeGuard guard;
  m.lock();
  m.unlock();
  EXPECT_EQ(guard.Counts().mutexLocks, 1u);
}

class RealtimeSafety : public ::testing::TestWithParam<double> {};

// Runs each case of one sample rate on a fresh plug-in instance. Failures are collected as text
// instead of asserted one by one, so a single run reports on the whole matrix.
TEST_P(RealtimeSafety, ProcessNeitherAllocatesNorFreesNorLocksInAnyCaseOfTheMatrix) {
  if (!qvtest::RealtimeGuard::Available()) GTEST_SKIP() << "sanitizers own the allocator in this build";
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();

  std::ostringstream failures;
  int failing = 0;
  std::uint64_t calls = 0;
  for (const qvtest::MatrixCase& c : qvtest::MatrixCasesAt(GetParam())) {
    qvhost::Plugin plugin(module);
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    ASSERT_TRUE(plugin.setup(c.sampleRate, qvtest::kMatrixMaxBlock, c.bits, c.channels)) << c.Name();
    qvhost::HostBlock block(c.channels, qvtest::kMatrixMaxBlock, c.bits, c.inPlace);
    qvhost::ParameterChanges changes;
    qvtest::RandomAutomation automation(c.Seed());
    // Seeded from the case like the automation, so a failing case replays with the same blocks and
    // noise.
    std::mt19937 rng(c.Seed());
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    qvtest::RealtimeCounts total;
    bool finite = true;
    qvtest::ForEachBlock(c, rng, [&](int n) {
      for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < n; ++i) block.SetInput(ch, i, 0.5 * noise(rng));
      automation.Next(changes, n);
      ProcessData& data = block.Data(n, &changes);
      {
        // The guard spans processRaw alone: automation.Next builds a vector for each queue it
        // fills, and those allocations would be charged to the plug-in.
        qvtest::RealtimeGuard guard;
        plugin.processRaw(data);
        const qvtest::RealtimeCounts k = guard.Counts();
        total.allocations += k.allocations;
        total.frees += k.frees;
        total.mutexLocks += k.mutexLocks;
      }
      ++calls;
      // The flag stays false after one bad sample. The automation includes NaN and infinity, so
      // this also checks that such parameter values do not reach the audio.
      for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < n; ++i) finite = finite && std::isfinite(block.Output(ch, i));
    });
    if (total.Total() != 0 || !finite) {
      // Every failing case is counted, but only the first ten are described.
      if (++failing <= 10)
        failures << "\n  " << c.Name() << ": " << total.allocations << " allocations, " << total.frees << " frees, "
                 << total.mutexLocks << " mutex locks" << (finite ? "" : ", non-finite output");
    }
  }
  EXPECT_EQ(failing, 0) << failing << " cases of the matrix are not real-time safe:" << failures.str();
  // Without this, a matrix that yields no blocks would pass with zero failures.
  EXPECT_GT(calls, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Rates, RealtimeSafety, ::testing::ValuesIn(qvtest::kMatrixRates),
                         [](const ::testing::TestParamInfo<double>& i) { return std::to_string(static_cast<int>(i.param)) + "Hz"; });

} // namespace
