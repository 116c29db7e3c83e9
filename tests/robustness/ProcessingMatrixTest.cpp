// Every host arrangement of the matrix gives the same audio: with parameters held still, the
// output does not depend on the block sizes the host picks, on in-place or separate buffers, or
// on mono versus the first channel of stereo. Unsupported bus arrangements are refused and leave
// the one in force working. process() leaves the caller's floating-point control word as it was.
#include "ProcessingMatrix.h"

#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <xmmintrin.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kFrames = 6000;

// A setting away from the defaults: every stage of the chain takes part, drift included.
const std::pair<ParamID, double> kSetting[] = {
  {0, 0.55}, {1, 0.8}, {2, 2.0 / 3.0}, {3, 0.6}, {4, 0.4}, {5, 0.7}, {6, 0.45}, {7, 1.0}, {8, 0.5},
};

using Audio = std::vector<std::vector<double>>; // [channel][frame]

Audio TestInput(int channels) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-0.4, 0.4);
  Audio in(static_cast<size_t>(channels), std::vector<double>(kFrames));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < kFrames; ++i)
      in[c][i] = noise(rng) + 0.5 * std::sin(0.031 * i + c) + (i % 1500 == 0 ? 1.0 : 0.0);
  return in;
}

// Runs the whole input through a fresh instance in the block sizes of the case.
Audio RunCase(qvhost::Module& module, const qvtest::MatrixCase& c, const Audio& in) {
  qvhost::Plugin plugin(module);
  EXPECT_TRUE(plugin.ok()) << plugin.error();
  EXPECT_TRUE(plugin.setup(c.sampleRate, qvtest::kMatrixMaxBlock, c.bits, c.channels)) << c.Name();
  qvhost::HostBlock block(c.channels, qvtest::kMatrixMaxBlock, c.bits, c.inPlace);
  qvhost::ParameterChanges changes;
  for (const auto& [id, value] : kSetting) changes.add(id, value, 0);
  Audio out(static_cast<size_t>(c.channels), std::vector<double>(kFrames));
  std::mt19937 rng(c.Seed());
  std::uniform_int_distribution<int> randomSize(1, qvtest::kMatrixMaxBlock);
  for (int pos = 0; pos < kFrames;) {
    int n = c.blockSize == qvtest::kRandomBlockSize ? randomSize(rng) : c.blockSize;
    n = std::min(n, kFrames - pos);
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < n; ++i) block.SetInput(ch, i, in[ch][pos + i]);
    plugin.processRaw(block.Data(n, pos == 0 ? &changes : nullptr));
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < n; ++i) out[ch][pos + i] = block.Output(ch, i);
    pos += n;
  }
  return out;
}

// First frame where channel ch of a differs from channel ch of b, or -1.
int FirstDifference(const Audio& a, const Audio& b, int ch) {
  for (int i = 0; i < kFrames; ++i)
    if (a[ch][i] != b[ch][i]) return i;
  return -1;
}

class ProcessingMatrix : public ::testing::TestWithParam<double> {};

TEST_P(ProcessingMatrix, OutputDoesNotDependOnBlockSizeBufferPlacementOrChannelCount) {
  const double rate = GetParam();
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();
  const Audio stereoIn = TestInput(2);
  const Audio monoIn(stereoIn.begin(), stereoIn.begin() + 1);

  // Reference per sample size: stereo, separate buffers, 512-frame blocks.
  std::map<int, Audio> reference;
  for (int bits : {32, 64}) {
    Audio ref = RunCase(module, {rate, bits, 2, false, 512}, stereoIn);
    double peak = 0.0;
    for (const auto& ch : ref)
      for (double v : ch) {
        ASSERT_TRUE(std::isfinite(v)) << bits << "-bit";
        peak = std::max(peak, std::abs(v));
      }
    EXPECT_GT(peak, 1e-3) << bits << "-bit: the reference is silent";
    reference[bits] = std::move(ref);
  }

  std::ostringstream failures;
  int failing = 0;
  for (const qvtest::MatrixCase& c : qvtest::MatrixCasesAt(rate)) {
    const Audio out = RunCase(module, c, c.channels == 2 ? stereoIn : monoIn);
    const Audio& ref = reference[c.bits];
    for (int ch = 0; ch < c.channels; ++ch) {
      const int at = FirstDifference(out, ref, ch);
      if (at >= 0 && ++failing <= 10)
        failures << "\n  " << c.Name() << ", channel " << ch << ": first differs at frame " << at << " ("
                 << out[ch][at] << " vs " << ref[ch][at] << ")";
    }
  }
  EXPECT_EQ(failing, 0) << failing << " cases differ from the 512-frame stereo reference:" << failures.str();
}

INSTANTIATE_TEST_SUITE_P(Rates, ProcessingMatrix, ::testing::ValuesIn(qvtest::kMatrixRates),
                         [](const ::testing::TestParamInfo<double>& i) { return std::to_string(static_cast<int>(i.param)) + "Hz"; });

// Arrangements a host may propose that the plug-in (mono or stereo, same in and out) must refuse.
struct Proposal {
  const char* name;
  std::vector<SpeakerArrangement> inputs;
  std::vector<SpeakerArrangement> outputs;
};

TEST(BusArrangements, UnsupportedProposalsAreRefusedAndTheArrangementInForceKeepsProcessing) {
  const std::vector<Proposal> proposals = {
    {"1 in, 2 out", {SpeakerArr::kMono}, {SpeakerArr::kStereo}},
    {"2 in, 1 out", {SpeakerArr::kStereo}, {SpeakerArr::kMono}},
    {"6 channels", {SpeakerArr::k51}, {SpeakerArr::k51}},
    {"3 channels", {SpeakerArr::k30Cine}, {SpeakerArr::k30Cine}},
    {"empty", {SpeakerArr::kEmpty}, {SpeakerArr::kEmpty}},
    {"no buses", {}, {}},
    {"two input buses", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}},
    {"two output buses", {SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kStereo}},
    {"no output bus", {SpeakerArr::kStereo}, {}},
  };
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();
  for (int channels : {1, 2}) {
    const qvtest::MatrixCase c{48000, 32, channels, false, 256};
    const Audio in = TestInput(channels);
    const Audio expected = RunCase(module, c, in);

    qvhost::Plugin plugin(module);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.setup(48000, qvtest::kMatrixMaxBlock, 32, channels));
    plugin.stop(); // hosts change arrangements while inactive
    const SpeakerArrangement inForce = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    for (const Proposal& p : proposals) {
      std::vector<SpeakerArrangement> ins = p.inputs, outs = p.outputs;
      EXPECT_NE(plugin.processor()->setBusArrangements(ins.empty() ? nullptr : ins.data(), static_cast<int32>(ins.size()),
                                                       outs.empty() ? nullptr : outs.data(),
                                                       static_cast<int32>(outs.size())),
                kResultTrue)
        << p.name << " was accepted";
      for (BusDirection dir : {kInput, kOutput}) {
        SpeakerArrangement arr = 0;
        EXPECT_EQ(plugin.processor()->getBusArrangement(dir, 0, arr), kResultOk) << p.name;
        EXPECT_EQ(arr, inForce) << p.name << ": the refused proposal changed the arrangement in force";
        BusInfo info{};
        EXPECT_EQ(plugin.component()->getBusInfo(kAudio, dir, 0, info), kResultOk);
        EXPECT_EQ(info.channelCount, channels) << p.name;
      }
    }
    // Set up again without proposing anything: the arrangement in force is what processes.
    ProcessSetup setup{kRealtime, kSample32, qvtest::kMatrixMaxBlock, 48000};
    ASSERT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
    ASSERT_EQ(plugin.component()->setActive(true), kResultOk);
    plugin.processor()->setProcessing(true);
    qvhost::HostBlock block(channels, qvtest::kMatrixMaxBlock, 32, false);
    qvhost::ParameterChanges changes;
    for (const auto& [id, value] : kSetting) changes.add(id, value, 0);
    int firstDiff = -1;
    for (int pos = 0; pos < kFrames; pos += 256) {
      const int n = std::min(256, kFrames - pos);
      for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i) block.SetInput(ch, i, in[ch][pos + i]);
      plugin.processRaw(block.Data(n, pos == 0 ? &changes : nullptr));
      for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
          if (firstDiff < 0 && block.Output(ch, i) != expected[ch][pos + i]) firstDiff = pos + i;
    }
    plugin.processor()->setProcessing(false);
    plugin.component()->setActive(false);
    EXPECT_EQ(firstDiff, -1) << channels << " channel(s): after the refusals the output differs from frame " << firstDiff;
  }
}

TEST(Denormals, ProcessLeavesTheCallersFloatingPointControlWordAsItFoundIt) {
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();
  qvhost::Plugin plugin(module);
  ASSERT_TRUE(plugin.ok());
  ASSERT_TRUE(plugin.setup(44100, 512, 32, 2));
  qvhost::HostBlock block(2, 512, 32, false);
  for (int i = 0; i < 512; ++i) block.SetInput(0, i, std::sin(0.1 * i));

  constexpr unsigned kFlushToZero = 0x8000u, kDenormalsAreZero = 0x0040u;
  const unsigned saved = _mm_getcsr();
  // A plain word: no flushing, round to nearest, every exception masked.
  constexpr unsigned kAllMasked = 0x1F80u, kRoundDown = 0x2000u, kRoundingBits = 0x6000u;
  const unsigned plain = (saved & ~(kFlushToZero | kDenormalsAreZero | kRoundingBits)) | kAllMasked;
  // The host's own word: flushing off, on, half on, or a non-default rounding mode.
  const unsigned words[] = {plain, plain | kFlushToZero | kDenormalsAreZero, plain | kFlushToZero, plain | kRoundDown};
  for (unsigned word : words) {
    _mm_setcsr(word);
    plugin.processRaw(block.Data(512, nullptr));
    const unsigned after = _mm_getcsr() & ~0x3Fu; // sticky exception flags may be raised
    _mm_setcsr(saved);
    EXPECT_EQ(after, word & ~0x3Fu) << std::hex << "control word 0x" << word << " came back as 0x" << after;
  }
}

} // namespace
