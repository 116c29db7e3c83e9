// The whole audio path through the loaded bundle: block splitting, buffers, rates, dry/wet
// alignment, bypass, model crossfade, non-finite or huge input, and the cutoff glide, the DC
// blocker's corner, the channels' detune and the resonance's lift of the cutoff.
#include "BundleFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <random>
#include <string>

using namespace qvplugtest;
using qvhost::Plugin;

namespace
{
// Settings that exercise drive, mix, slope, drift and resonance for one model.
Values busySettings(int model)
{
  Values v = defaults();
  v[kCutoff] = 900.0;
  v[kResonance] = 80.0;
  v[kModel] = model;
  v[kDrive] = 40.0;
  v[kMix] = 70.0;
  v[kOutput] = -3.0;
  v[kPoles] = model % 2;
  v[kAnalog] = 100.0;
  return v;
}

void expectIdentical(const Buffers& a, const Buffers& b, const std::string& what)
{
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t c = 0; c < a.size(); ++c)
    for (size_t i = 0; i < a[c].size(); ++i)
      ASSERT_EQ(std::bit_cast<uint64_t>(a[c][i]), std::bit_cast<uint64_t>(b[c][i]))
        << what << " channel " << c << " frame " << i;
}

struct SplitCase
{
  int model;
  int channels;
  int bits;
};

class SplitInvariance : public ::testing::TestWithParam<SplitCase>
{
};
} // namespace

TEST_P(SplitInvariance, AnyBlockSizesGiveTheOutputOfOneCall)
{
  const SplitCase c = GetParam();
  constexpr int kFrames = 5000;
  const Buffers in = testSignal(c.channels, kFrames);
  // One call longer than the set-up's maximum block.
  auto ref = makeInstance(busySettings(c.model), 48000.0, c.channels, c.bits, 512);
  ASSERT_TRUE(ref);
  const Buffers once = runOnce(*ref, in);

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> randomSize(1, 3000);
  const std::vector<std::pair<std::string, std::function<int()>>> splits = {
    {"1", [] { return 1; }},         {"7", [] { return 7; }},         {"1023", [] { return 1023; }},
    {"1024", [] { return 1024; }},   {"1025", [] { return 1025; }},   {"random", [&] { return randomSize(rng); }}};
  for (const auto& [name, size] : splits)
  {
    auto p = makeInstance(busySettings(c.model), 48000.0, c.channels, c.bits, 512);
    ASSERT_TRUE(p);
    expectIdentical(once, runInBlocks(*p, in, size), "blocks of " + name);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, SplitInvariance,
                         ::testing::Values(SplitCase{0, 2, 64}, SplitCase{1, 2, 64}, SplitCase{2, 2, 64},
                                           SplitCase{3, 2, 64}, SplitCase{0, 1, 64}, SplitCase{1, 1, 32},
                                           SplitCase{2, 1, 64}, SplitCase{3, 1, 32}, SplitCase{3, 2, 32}),
                         [](const auto& info) {
                           return "model" + std::to_string(info.param.model) + "_ch" + std::to_string(info.param.channels) +
                                  "_" + std::to_string(info.param.bits) + "bit";
                         });

TEST(AudioPath, NonFiniteInputBehavesAsSilenceInDryAndWetPath)
{
  constexpr int kFrames = 3000;
  for (int model = 0; model < 4; ++model)
  {
    Values v = busySettings(model);
    v[kMix] = 50.0;
    Buffers clean = testSignal(2, kFrames);
    Buffers poisoned = clean;
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 30; ++k)
    {
      const int i = 17 + 97 * k;
      poisoned[k % 2][i] = bad[k % 3];
      clean[k % 2][i] = 0.0;
    }
    auto a = makeInstance(v);
    auto b = makeInstance(v);
    ASSERT_TRUE(a && b);
    expectIdentical(runOnce(*a, clean), runOnce(*b, poisoned), "model " + std::to_string(model));
  }
}

TEST(AudioPath, FiniteInputBeyondFloatRangeGivesFiniteOutput)
{
  constexpr int kFrames = 2048;
  for (double mix : {100.0, 50.0, 0.0})
    for (int model = 0; model < 4; ++model)
    {
      Values v = busySettings(model);
      v[kMix] = mix;
      v[kInput] = 24.0;
      v[kOutput] = 24.0;
      v[kDrive] = 100.0;
      Buffers in = testSignal(2, kFrames);
      for (int i = 100; i < kFrames; i += 3)
      {
        in[0][i] = (i % 2 ? 1.0 : -1.0) * DBL_MAX;
        in[1][i] = 1e300;
      }
      auto p = makeInstance(v);
      ASSERT_TRUE(p);
      const Buffers out = runInBlocks(*p, in, [] { return 333; });
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kFrames; ++i)
          ASSERT_TRUE(std::isfinite(out[c][i])) << "mix " << mix << " model " << model << " ch " << c << " frame " << i;
    }
}

TEST(AudioPath, LoudOutputForA32BitHostSaturatesInsteadOfBecomingInfinite)
{
  constexpr int kFrames = 1024;
  for (double mix : {0.0, 100.0})
  {
    Values v = busySettings(0);
    v[kMix] = mix;
    v[kOutput] = 24.0;
    Buffers in = testSignal(2, kFrames);
    for (int i = 0; i < kFrames; ++i)
      in[i % 2][i] = (i % 4 < 2 ? 1.0 : -1.0) * std::numeric_limits<float>::max();
    auto p = makeInstance(v, 48000.0, 2, 32);
    ASSERT_TRUE(p);
    const Buffers out = runInBlocks(*p, in, [] { return 256; });
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(std::isfinite(out[c][i])) << "mix " << mix << " ch " << c << " frame " << i;
  }
}

TEST(AudioPath, MixZeroGivesTheInputDelayedEightFramesTimesTheOutputGain)
{
  constexpr int kFrames = 2000;
  for (int model = 0; model < 4; ++model)
    for (int channels : {1, 2})
    {
      Values v = busySettings(model);
      v[kMix] = 0.0;
      v[kOutput] = -7.5;
      auto p = makeInstance(v, 44100.0, channels, 64);
      ASSERT_TRUE(p);
      const Buffers in = testSignal(channels, kFrames);
      const Buffers out = runInBlocks(*p, in, [] { return 300; });
      const double gain = static_cast<double>(::exp10f(-7.5f / 20.0f));
      for (int c = 0; c < channels; ++c)
      {
        for (int i = 0; i < 8; ++i)
          ASSERT_EQ(out[c][i], 0.0);
        for (int i = 8; i < kFrames; ++i)
          ASSERT_EQ(out[c][i], static_cast<double>(static_cast<float>(in[c][i - 8])) * gain)
            << "model " << model << " channel " << c << " frame " << i;
      }
    }
}

// A dry signal 4 frames off the 8-frame lag of the wet path would cancel at an eighth of the rate.
TEST(AudioPath, HalfMixDoesNotCombFilterAtAnEighthOfTheSampleRate)
{
  constexpr int kFrames = 4800;
  Values v = defaults();
  v[kCutoff] = 20000.0;
  v[kResonance] = 0.0;
  v[kMix] = 50.0;
  auto p = makeInstance(v, 48000.0, 1, 64);
  ASSERT_TRUE(p);
  Buffers in(1, std::vector<double>(kFrames));
  for (int i = 0; i < kFrames; ++i)
    in[0][i] = 0.5 * std::sin(2.0 * M_PI * i / 8.0);
  const Buffers out = runOnce(*p, in);
  double sumIn = 0.0, sumOut = 0.0;
  for (int i = kFrames / 2; i < kFrames; ++i)
  {
    sumIn += in[0][i] * in[0][i];
    sumOut += out[0][i] * out[0][i];
  }
  EXPECT_GT(std::sqrt(sumOut / sumIn), 0.7);
}

TEST(AudioPath, BypassOnAtSetUpPassesTheInputBitForBit)
{
  for (int bits : {32, 64})
    for (int channels : {1, 2})
    {
      Values v = busySettings(2);
      v[kBypass] = 1.0;
      auto p = makeInstance(v, 48000.0, channels, bits);
      ASSERT_TRUE(p);
      Buffers in = testSignal(channels, 3000);
      if (bits == 32)
        for (auto& ch : in)
          for (double& x : ch)
            x = static_cast<float>(x);
      const Buffers out = runInBlocks(*p, in, [] { return 512; });
      expectIdentical(in, out, "bits " + std::to_string(bits));
    }
}

TEST(AudioPath, BypassSwitchedOnFadesToTheDryInputWithin10ms)
{
  Values v = busySettings(0);
  auto p = makeInstance(v, 48000.0, 2, 64);
  ASSERT_TRUE(p);
  runOnce(*p, testSignal(2, 1000, 3));
  p->setParam(kBypass, 1.0);
  const Buffers in = testSignal(2, 1000, 4);
  const Buffers out = runOnce(*p, in);
  EXPECT_NE(out[0][400], in[0][400]);
  for (int i = 480; i < 1000; ++i)
    ASSERT_EQ(out[0][i], in[0][i]) << i; // 10 ms at 48 kHz, then exactly the undelayed input
}

namespace
{
// Host bypass for a few blocks (passing audio through), then off with a 0-frame block first.
Buffers hostBypassThenResume(Plugin& p, const Buffers& before, const Buffers& after)
{
  runOnce(p, before);
  p.setParam(kHostBypassId, 1.0);
  for (int b = 0; b < 3; ++b)
  {
    const Buffers in = testSignal(p.channels(), 256, 50 + b);
    const Buffers out = runOnce(p, in);
    for (size_t c = 0; c < in.size(); ++c)
      for (size_t i = 0; i < in[c].size(); ++i)
        EXPECT_EQ(out[c][i], in[c][i]);
  }
  p.setParam(kHostBypassId, 0.0);
  Buffers none;
  p.process(Buffers(static_cast<size_t>(p.channels())), none, 0);
  return runOnce(p, after);
}
} // namespace

TEST(AudioPath, AfterAHostBypassTheDryRingIsClearAndTheOutputFadesInOver10ms)
{
  Values v = busySettings(1);
  v[kMix] = 0.0;
  auto p = makeInstance(v, 48000.0, 2, 64);
  ASSERT_TRUE(p);
  const Buffers after = testSignal(2, 1000, 9);
  const Buffers out = hostBypassThenResume(*p, testSignal(2, 700, 8), after);
  const double gain = static_cast<double>(::exp10f(-3.0f / 20.0f));
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(out[0][i], 0.0) << i;
  for (int i = 8; i < 1000; ++i)
  {
    const double fade = std::min((i + 1) / 480.0, 1.0);
    const double expected = static_cast<double>(static_cast<float>(after[0][i - 8])) * gain * fade;
    ASSERT_NEAR(out[0][i], expected, 1e-12) << i;
  }
}

TEST(AudioPath, AfterAHostBypassTheFiltersStartFromTheirClearedState)
{
  for (int model = 0; model < 4; ++model)
  {
    auto a = makeInstance(busySettings(model));
    auto b = makeInstance(busySettings(model));
    ASSERT_TRUE(a && b);
    const Buffers after = testSignal(2, 2000, 11);
    // Different audio before the bypass, the same after it: the history reset leaves no trace.
    const Buffers outA = hostBypassThenResume(*a, testSignal(2, 1500, 12), after);
    const Buffers outB = hostBypassThenResume(*b, Buffers(2, std::vector<double>(1500, 0.0)), after);
    expectIdentical(outA, outB, "model " + std::to_string(model));
  }
}

TEST(AudioPath, ASetUpDuringTheHostBypassCancelsTheFadeIn)
{
  Values v = busySettings(3);
  v[kMix] = 0.0;
  auto p = makeInstance(v, 48000.0, 1, 64);
  ASSERT_TRUE(p);
  runOnce(*p, testSignal(1, 500));
  p->setParam(kHostBypassId, 1.0);
  runOnce(*p, testSignal(1, 256));
  ASSERT_TRUE(p->setup(48000.0, 1024, 64, 1));
  p->setParam(kHostBypassId, 0.0);
  const Buffers in = testSignal(1, 100, 5);
  const Buffers out = runOnce(*p, in);
  const double gain = static_cast<double>(::exp10f(-3.0f / 20.0f));
  EXPECT_EQ(out[0][8], static_cast<double>(static_cast<float>(in[0][0])) * gain); // full level at once
}

namespace
{
// First output frame (counted from the switch at switchFrame) at which a Model change requested
// one frame after another change shows: it has to wait for the first crossfade to end.
int framesUntilTheSecondChangeShows(double rate)
{
  constexpr int kSwitchFrame = 100;
  const int total = kSwitchFrame + static_cast<int>(rate * 0.03);
  const Buffers in = testSignal(1, total, 21);
  auto waiting = makeInstance(busySettings(0), rate, 1, 64);
  auto steady = makeInstance(busySettings(0), rate, 1, 64);
  if (!waiting || !steady)
    return -1;
  const double toSEM = waiting->toNormalized(kModel, 1.0);
  const double toProphet = waiting->toNormalized(kModel, 2.0);
  for (int i = 0; i < total; ++i)
  {
    if (i == kSwitchFrame)
    {
      waiting->setParam(kModel, toSEM);
      steady->setParam(kModel, toSEM);
    }
    if (i == kSwitchFrame + 1)
      waiting->setParam(kModel, toProphet);
    Buffers block(1, std::vector<double>(1, in[0][i])), a, b;
    waiting->process(block, a, 1);
    steady->process(block, b, 1);
    if (a[0][0] != b[0][0])
      return i - kSwitchFrame;
  }
  return -1;
}
} // namespace

TEST(AudioPath, AModelChangeCrossfadesOver10msAndAFurtherChangeWaitsForItsEnd)
{
  // The second crossfade starts with the first chunk after the first has run 10 ms (441.25 frames at
  // 44.1 kHz, 960 at 96 kHz); its first frame still carries the outgoing model alone.
  const int at44 = framesUntilTheSecondChangeShows(44100.0);
  EXPECT_GE(at44, 442);
  EXPECT_LE(at44, 443);
  const int at96 = framesUntilTheSecondChangeShows(96000.0);
  EXPECT_GE(at96, 961);
  EXPECT_LE(at96, 962);
}

TEST(AudioPath, EveryRateAndBlockSizeIncludingEmptyBlocksGivesFiniteOutput)
{
  for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    for (int channels : {1, 2})
    {
      Values v = busySettings(static_cast<int>(rate) % 4);
      v[kCutoff] = 20000.0;
      auto p = makeInstance(v, rate, channels, channels == 1 ? 32 : 64, 1024);
      ASSERT_TRUE(p);
      double energy = 0.0;
      for (int n : {0, 1, 1023, 1024, 1025, 0, 8192, 3})
      {
        const Buffers in = testSignal(channels, n, n + 1);
        Buffers out;
        ASSERT_EQ(p->process(in, out, n), Steinberg::kResultOk);
        for (const auto& ch : out)
          for (double x : ch)
          {
            ASSERT_TRUE(std::isfinite(x)) << rate;
            energy += x * x;
          }
      }
      EXPECT_GT(energy, 0.0) << rate;
    }
}

TEST(AudioPath, InPlaceBuffersGiveTheSameOutputAsSeparateOnes)
{
  for (int bits : {32, 64})
  {
    auto separate = makeInstance(busySettings(2), 48000.0, 2, bits);
    auto inPlace = makeInstance(busySettings(2), 48000.0, 2, bits);
    ASSERT_TRUE(separate && inPlace);
    const Buffers in = testSignal(2, 1500);
    const Buffers expected = runOnce(*separate, in);
    if (bits == 64)
    {
      Buffers io = in;
      double* ptrs[2] = {io[0].data(), io[1].data()};
      ASSERT_EQ(inPlace->process64(ptrs, ptrs, 2, 1500), Steinberg::kResultOk);
      expectIdentical(expected, io, "64-bit in place");
    }
    else
    {
      std::vector<std::vector<float>> io(2, std::vector<float>(1500));
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1500; ++i)
          io[c][i] = static_cast<float>(in[c][i]);
      float* ptrs[2] = {io[0].data(), io[1].data()};
      ASSERT_EQ(inPlace->process32(ptrs, ptrs, 2, 1500), Steinberg::kResultOk);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1500; ++i)
          ASSERT_EQ(io[c][i], static_cast<float>(expected[c][i])) << c << " " << i;
    }
  }
}

TEST(AudioPath, MissingBuffersAreSilenceInAndDiscardedOut)
{
  auto p = makeInstance(busySettings(1), 48000.0, 2, 64);
  auto ref = makeInstance(busySettings(1), 48000.0, 2, 64);
  ASSERT_TRUE(p && ref);
  const Buffers in = testSignal(2, 800);
  // The second input channel missing: it processes as silence.
  Buffers withSilence = in;
  std::fill(withSilence[1].begin(), withSilence[1].end(), 0.0);
  const Buffers expected = runOnce(*ref, withSilence);
  Buffers io = in;
  Buffers out(2, std::vector<double>(800));
  double* ins[2] = {io[0].data(), nullptr};
  double* outs[2] = {out[0].data(), out[1].data()};
  ASSERT_EQ(p->process64(ins, outs, 2, 800), Steinberg::kResultOk);
  expectIdentical(expected, out, "one input");
  // No buffers at all, or no outputs: nothing to write, nothing breaks.
  EXPECT_EQ(p->process64(nullptr, nullptr, 2, 800), Steinberg::kResultOk);
  EXPECT_EQ(p->process64(ins, nullptr, 2, 800), Steinberg::kResultOk);
}

TEST(AudioPath, EveryParameterAutomatedOnEveryBlockKeepsTheOutputFinite)
{
  auto p = makeInstance(defaults(), 44100.0, 2, 32);
  ASSERT_TRUE(p);
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> norm(0.0, 1.0);
  std::uniform_int_distribution<int> size(1, 700);
  for (int block = 0; block < 300; ++block)
  {
    for (int id = 0; id < 10; ++id)
      p->setParam(static_cast<Steinberg::Vst::ParamID>(id), norm(rng), 0);
    const int n = size(rng);
    const Buffers in = testSignal(2, n, block);
    Buffers out;
    p->process(in, out, n);
    for (const auto& ch : out)
      for (double x : ch)
        ASSERT_TRUE(std::isfinite(x)) << block;
  }
}

namespace
{
// Settings under which silence keeps every filter at rest: no drift, no noise, no dry signal.
Values restfulSettings(int model)
{
  Values v = defaults();
  v[kModel] = model;
  v[kResonance] = 60.0;
  v[kDrive] = 20.0;
  v[kAnalog] = 0.0;
  v[kMix] = 100.0;
  return v;
}

Buffers silence(int channels, int frames)
{
  return Buffers(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
}

// Largest difference between two channels of equal length, relative to the largest |a|.
double relativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  double diff = 0.0, peak = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
  {
    diff = std::max(diff, std::abs(a[i] - b[i]));
    peak = std::max(peak, std::abs(a[i]));
  }
  return peak > 0.0 ? diff / peak : diff;
}

// Amplitude of the component at hz in x[from, from + n), n a whole number of its periods.
double amplitudeAt(const std::vector<double>& x, int from, int n, double hz, double rate)
{
  double s = 0.0, c = 0.0;
  for (int i = 0; i < n; ++i)
  {
    const double phase = 2.0 * M_PI * hz * (from + i) / rate;
    s += x[from + i] * std::sin(phase);
    c += x[from + i] * std::cos(phase);
  }
  return 2.0 * std::hypot(s, c) / n;
}

struct GlideCase
{
  int frames; // glide frames before the signal
  double cutoff;
  bool fourPole;
};

class CutoffGlide : public ::testing::TestWithParam<GlideCase>
{
};
} // namespace

// After a set-up the cutoff glides from 1000 Hz by 15 % of the remaining distance per frame, so k
// frames of glide towards C end where one frame towards 1000 + (C - 1000) (1 - 0.85^k) / 0.15 ends.
// The glide runs over silence, which leaves the M-Filter at rest (it keeps no memory of its
// coefficient, unlike the models that smooth theirs), so only the cutoff carries the glide over.
TEST_P(CutoffGlide, AStepCoversFifteenPercentOfTheRemainingDistancePerFrame)
{
  const GlideCase c = GetParam();
  constexpr double kStart = 1000.0;
  const double oneFrameTarget = kStart + (c.cutoff - kStart) * (1.0 - std::pow(0.85, c.frames)) / 0.15;
  Values v = restfulSettings(0);
  v[kCutoff] = c.cutoff;
  v[kPoles] = c.fourPole ? 1.0 : 0.0;
  auto gliding = makeInstance(v, 48000.0, 2, 64);
  v[kCutoff] = oneFrameTarget;
  auto jumping = makeInstance(v, 48000.0, 2, 64);
  ASSERT_TRUE(gliding && jumping);

  const Buffers afterGlide = runOnce(*gliding, silence(2, c.frames));
  runOnce(*jumping, silence(2, 1));
  jumping->setParam(kCutoff, jumping->toNormalized(kCutoff, c.cutoff));
  for (const auto& ch : afterGlide)
    for (double x : ch)
      ASSERT_EQ(x, 0.0);

  const Buffers in = testSignal(2, 600);
  const Buffers a = runOnce(*gliding, in);
  const Buffers b = runOnce(*jumping, in);
  for (int ch = 0; ch < 2; ++ch)
    EXPECT_LT(relativeDifference(a[ch], b[ch]), 1e-9) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(UpAndDown, CutoffGlide,
                         ::testing::Values(GlideCase{2, 2000.0, false}, GlideCase{3, 800.0, true}, GlideCase{6, 2000.0, true},
                                           GlideCase{6, 800.0, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.frames) + "frames_to_" +
                                  std::to_string(static_cast<int>(info.param.cutoff)) + "Hz_" +
                                  (info.param.fourPole ? "4pole" : "2pole");
                         });

namespace
{
class DCBlocker : public ::testing::TestWithParam<double>
{
};
} // namespace

// The output's DC blocker is a one-pole high-pass at 5 Hz: a 5 Hz sine comes out 3 dB below a 200 Hz
// sine, at every sample rate. The filter is wide open, so only the DC blocker shapes these two.
TEST_P(DCBlocker, ItsCornerIsAt5HzAtEveryRate)
{
  const double rate = GetParam();
  Values v = restfulSettings(0);
  v[kCutoff] = 20000.0;
  v[kResonance] = 0.0;
  v[kDrive] = 0.0;
  const int settle = static_cast<int>(rate * 0.3);
  const int measure = static_cast<int>(rate * 0.4); // two periods of 5 Hz, eighty of 200 Hz
  auto gainAt = [&](double hz) {
    auto p = makeInstance(v, rate, 1, 64);
    if (!p)
      return 0.0;
    Buffers in(1, std::vector<double>(static_cast<size_t>(settle + measure)));
    for (size_t i = 0; i < in[0].size(); ++i)
      in[0][i] = 0.1 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
    const Buffers out = runInBlocks(*p, in, [] { return 1024; });
    return amplitudeAt(out[0], settle, measure, hz, rate) / 0.1;
  };
  const double ratio = gainAt(5.0) / gainAt(200.0);
  const double expected = (1.0 / std::sqrt(2.0)) * std::sqrt(1.0 + (5.0 / 200.0) * (5.0 / 200.0));
  EXPECT_NEAR(ratio, expected, 0.002) << "rate " << rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, DCBlocker, ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

namespace
{
class ChannelTuning : public ::testing::TestWithParam<int>
{
};
} // namespace

// The right channel is tuned 0.2 % above the left (0.999 and 1.001 of the tuning coefficient): with
// the same input on both, the right channel at cutoff C gives what the left gives at the cutoff C'
// whose coefficient is 1.001 / 0.999 times that of C.
TEST_P(ChannelTuning, TheRightChannelIsTunedAboveTheLeftByTheRatio1001To999)
{
  const int model = GetParam();
  constexpr double kRate = 48000.0;
  constexpr double kCutoffHz = 900.0;
  Values v = restfulSettings(model);
  v[kCutoff] = kCutoffHz;
  v[kPoles] = model % 2;
  // Coefficient tan(k x cutoff) at four times the rate, with the resonance's lift of the cutoff.
  const double k = (1.0 + 0.2 * v[kResonance] * 0.01) * M_PI / (4.0 * kRate);
  const double raisedHz = std::atan(std::tan(k * kCutoffHz) * 1.001 / 0.999) / k;
  auto right = makeInstance(v, kRate, 2, 64);
  v[kCutoff] = raisedHz;
  auto left = makeInstance(v, kRate, 2, 64);
  ASSERT_TRUE(left && right);
  constexpr int kGlide = 3000; // the cutoff settles on its target over silence
  runOnce(*right, silence(2, kGlide));
  runOnce(*left, silence(2, kGlide));

  Buffers in = testSignal(2, 2000);
  in[1] = in[0];
  const Buffers outRight = runOnce(*right, in);
  const Buffers outLeft = runOnce(*left, in);
  EXPECT_LT(relativeDifference(outRight[1], outLeft[0]), 1e-6);
  EXPECT_GT(relativeDifference(outRight[1], outRight[0]), 1e-4); // the detune is audible
}

INSTANTIATE_TEST_SUITE_P(EveryModel, ChannelTuning, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

namespace
{
// Frequency at which the output rings after a small impulse, from its zero crossings.
double ringingHz(Plugin& p, double rate)
{
  runOnce(p, silence(1, 3000)); // the cutoff settles on its target
  Buffers in = silence(1, static_cast<int>(rate * 0.05));
  in[0][0] = 0.05;
  const Buffers out = runOnce(p, in);
  const std::vector<double>& y = out[0];
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = static_cast<size_t>(rate * 0.002); i + 1 < y.size(); ++i)
    if ((y[i] < 0.0) != (y[i + 1] < 0.0) && y[i] != y[i + 1])
    {
      const double at = static_cast<double>(i) + y[i] / (y[i] - y[i + 1]);
      if (first < 0.0)
        first = at;
      last = at;
      ++crossings;
    }
  return crossings > 1 ? 0.5 * (crossings - 1) * rate / (last - first) : 0.0;
}

class ResonanceLift : public ::testing::TestWithParam<int>
{
};
} // namespace

// Resonance lifts the cutoff, by 20 % at full resonance: there every model rings just below 1.2 times
// the cutoff (a few percent below: the models' own pull on the ringing), where without the lift it
// would ring just below the cutoff itself.
TEST_P(ResonanceLift, AtFullResonanceTheFilterRingsNear1Point2TimesTheCutoff)
{
  const int model = GetParam();
  for (double cutoff : {500.0, 1000.0})
  {
    Values v = restfulSettings(model);
    v[kCutoff] = cutoff;
    v[kResonance] = 100.0;
    v[kDrive] = 0.0;
    v[kPoles] = model % 2;
    auto p = makeInstance(v, 48000.0, 1, 64);
    ASSERT_TRUE(p);
    const double ratio = ringingHz(*p, 48000.0) / cutoff;
    EXPECT_GT(ratio, 1.15) << "cutoff " << cutoff;
    EXPECT_LT(ratio, 1.2) << "cutoff " << cutoff;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, ResonanceLift, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "model" + std::to_string(info.param); });
