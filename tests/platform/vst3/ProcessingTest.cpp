/*
 * Exercises the plug-in's audio side through the test host: bus arrangements, sample sizes,
 * automation, bypass, unusual block sizes and the floating-point mode. Parameter changes are
 * queued with setParam and take effect in the next process call. Their outcome is then read from
 * the saved state, which holds plain values, rather than from the controller. Setup has to come
 * before process, since it fixes the sample rate, maximum block length, sample width and channel
 * count.
 */
#include "host/Module.h"
#include "host/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <xmmintrin.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Processing : public ::testing::Test {
protected:
  qvhost::Module module;
  qvhost::Plugin plugin{module};
  void SetUp() override { ASSERT_TRUE(plugin.ok()) << plugin.error(); }

  // Reads one of the doubles at the front of the 84-byte state. If the size is wrong the result
  // stays NaN, which equals nothing, so the caller's comparison fails.
  double storedValue(int index)
  {
    const std::vector<uint8_t> s = plugin.getState();
    double v = kNaN;
    if (s.size() == 84)
      std::memcpy(&v, s.data() + 8 * index, 8);
    return v;
  }
  // The host bypass is a 4-byte integer at offset 80, behind the ten doubles. The fallback 99
  // matches neither the on nor the off value.
  uint32_t storedHostBypass()
  {
    const std::vector<uint8_t> s = plugin.getState();
    uint32_t v = 99;
    if (s.size() == 84)
      std::memcpy(&v, s.data() + 80, 4);
    return v;
  }
  // Channel 0 rises from 0.001 and channel 1 falls from 0.249, in steps of 0.001, so swapped,
  // shifted or scaled output shows up in a comparison.
  static qvhost::Buffers ramp(int channels, int frames)
  {
    qvhost::Buffers b(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < frames; ++i)
        b[static_cast<size_t>(c)][static_cast<size_t>(i)] = 0.001 * (i + 1) * (c ? -1.0 : 1.0) + 0.25 * c;
    return b;
  }
};

} // namespace

TEST_F(Processing, OnlyMonoMonoAndStereoStereoArrangementsAreAccepted)
{
  SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo, surround = SpeakerArr::k51;
  SpeakerArrangement arr = 0;
  // Mono is put in force first, so that a refused request which still changed something would be
  // noticed below.
  ASSERT_EQ(plugin.processor()->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
  // Covers mixed channel counts, an unsupported layout, a missing input bus, and null arrays whose
  // count claims one entry.
  const struct { SpeakerArrangement* in; int32 nIn; SpeakerArrangement* out; int32 nOut; } refused[] = {
    {&mono, 1, &stereo, 1}, {&stereo, 1, &mono, 1}, {&surround, 1, &surround, 1}, {&stereo, 0, &stereo, 1},
    {nullptr, 1, &stereo, 1}, {&stereo, 1, nullptr, 1},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(plugin.processor()->setBusArrangements(r.in, r.nIn, r.out, r.nOut), kResultFalse);
    ASSERT_EQ(plugin.processor()->getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, SpeakerArr::kMono); // the arrangement in force stays
  }
  ASSERT_EQ(plugin.processor()->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
  EXPECT_EQ(plugin.processor()->getBusArrangement(kInput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kStereo);
}

TEST_F(Processing, BusesAreOneAudioInputAndOutputWithoutEvents)
{
  EXPECT_EQ(plugin.component()->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(plugin.component()->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(plugin.component()->getBusCount(kEvent, kInput), 0);
  BusInfo bus{};
  ASSERT_EQ(plugin.component()->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
  EXPECT_EQ(qvhost::toUtf8(bus.name), "Input");
  EXPECT_EQ(bus.channelCount, 2);
  ASSERT_EQ(plugin.component()->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
  EXPECT_EQ(qvhost::toUtf8(bus.name), "Output");
  EXPECT_NE(plugin.component()->getBusInfo(kAudio, kOutput, 1, bus), kResultOk);
  EXPECT_EQ(plugin.processor()->getLatencySamples(), 0u);
  EXPECT_EQ(plugin.processor()->getTailSamples(), 0u);
}

TEST_F(Processing, SetupRefusesSampleSizesOtherThan32And64)
{
  EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample64), kResultTrue);
  // kSample32 is 0 and kSample64 is 1, which makes 2 the first value outside the valid ones.
  EXPECT_EQ(plugin.processor()->canProcessSampleSize(2), kResultFalse);
  ProcessSetup bad{kRealtime, 2, 512, 48000.0};
  EXPECT_EQ(plugin.processor()->setupProcessing(bad), kResultFalse);
  // A refused setup must not block a valid one afterwards.
  EXPECT_TRUE(plugin.setup(48000.0, 256, 32, 2));
}

TEST_F(Processing, TheLastPointOfEachQueueIsAppliedBeforeTheBlock)
{
  ASSERT_TRUE(plugin.setup(48000.0, 128, 32, 2));
  qvhost::Buffers out;
  // Of the two points in a queue the later one wins for the whole block: 0.9 at frame 64 gives a
  // Resonance of 90, and the 0.1 at frame 0 leaves no trace.
  plugin.setParam(1, 0.1, 0);
  plugin.setParam(1, 0.9, 64);
  plugin.setParam(2, 0.9, 0);
  plugin.setParam(2, 0.5, 100); // Model 1.5 -> 2
  plugin.setParam(0, 0.5, 3);
  ASSERT_EQ(plugin.process(ramp(2, 128), out), kResultOk);
  EXPECT_DOUBLE_EQ(storedValue(1), 90.0);
  EXPECT_EQ(storedValue(2), 2.0);
  EXPECT_DOUBLE_EQ(storedValue(0), 20.0 + 19980.0 / 8.0);
}

TEST_F(Processing, NonFiniteAndOutOfRangeAutomationIsSafe)
{
  ASSERT_TRUE(plugin.setup(48000.0, 64, 32, 2));
  qvhost::Buffers out;
  // Puts 30 in place first, so that the next block can tell a kept value from the default.
  plugin.setParam(1, 0.3);
  ASSERT_EQ(plugin.process(ramp(2, 64), out), kResultOk);
  // Since the NaN behind it is the point that counts, this 0.6 is dropped too and Resonance stays
  // at 30, not 60.
  plugin.setParam(1, 0.6);
  plugin.setParam(1, kNaN); // the last point counts; a NaN is ignored
  plugin.setParam(4, std::numeric_limits<double>::infinity());
  plugin.setParam(65536, -0.5);
  // Clamped to 1.0, the top of the range at 24 dB; the -2.0 for Input likewise ends at -24 dB.
  plugin.setParam(6, 1.5);
  plugin.setParam(3, -2.0);
  plugin.setParam(4711, 0.5); // unknown id: ignored
  ASSERT_EQ(plugin.process(ramp(2, 64), out), kResultOk);
  EXPECT_DOUBLE_EQ(storedValue(1), 30.0);
  EXPECT_EQ(storedValue(4), 0.0);
  EXPECT_EQ(storedValue(6), 24.0);
  EXPECT_EQ(storedValue(3), -24.0);
  EXPECT_EQ(storedHostBypass(), 0u);
}

TEST_F(Processing, HostBypassPassesAudioThroughExactlyIn32And64Bit)
{
  for (int bits : {32, 64}) {
    for (int channels : {1, 2}) {
      ASSERT_TRUE(plugin.setup(44100.0, 256, bits, channels));
      plugin.setParam(65536, 0.2);
      plugin.setParam(65536, 1.0);
      // 200 frames after a setup for 256: a block may be shorter than the maximum.
      const qvhost::Buffers in = ramp(channels, 200);
      qvhost::Buffers out;
      ASSERT_EQ(plugin.process(in, out), kResultOk);
      EXPECT_EQ(storedHostBypass(), 1u);
      for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 200; ++i) {
          // In a 32-bit run the samples pass through float, so the expected value is rounded the
          // same way. The comparison is exact because bypass may not touch a single bit.
          const double expected = bits == 64 ? in[c][i] : static_cast<double>(static_cast<float>(in[c][i]));
          ASSERT_EQ(out[c][i], expected) << bits << " " << c << " " << i;
        }
      plugin.setParam(65536, 0.5); // 0.5 is not above 0.5: off
      ASSERT_EQ(plugin.process(in, out), kResultOk);
      EXPECT_EQ(storedHostBypass(), 0u);
    }
  }
}

TEST_F(Processing, BlocksLongerThanTheSetUpMaximumAndEmptyBlocksAreHandled)
{
  // The block below has 100 frames against a maximum of 32, more than three times what was
  // announced.
  ASSERT_TRUE(plugin.setup(48000.0, 32, 32, 2));
  qvhost::Buffers out;
  ASSERT_EQ(plugin.process(ramp(2, 100), out), kResultOk);
  for (const auto& ch : out)
    for (double v : ch)
      ASSERT_TRUE(std::isfinite(v));
  plugin.setParam(1, 0.75);
  // Hosts may send changes with zero frames and no channel pointers; the queued value must still
  // be applied, here 0.75 as 75.
  ASSERT_EQ(plugin.process32(nullptr, nullptr, 2, 0), kResultOk); // parameter flush without audio
  EXPECT_DOUBLE_EQ(storedValue(1), 75.0);
  ProcessData empty{};
  empty.symbolicSampleSize = kSample32;
  empty.numSamples = 64;
  EXPECT_EQ(plugin.processRaw(empty), kResultOk); // no buses at all
}

TEST_F(Processing, FloatingPointModeIsRestoredAfterProcess)
{
  ASSERT_TRUE(plugin.setup(48000.0, 64, 32, 2));
  // This register holds the calling thread's SSE rounding and denormal modes. A mode left changed
  // by process would alter the host's own arithmetic, and reading it after setup limits the check
  // to process.
  const unsigned before = _mm_getcsr();
  qvhost::Buffers out;
  ASSERT_EQ(plugin.process(ramp(2, 64), out), kResultOk);
  EXPECT_EQ(_mm_getcsr(), before);
}
