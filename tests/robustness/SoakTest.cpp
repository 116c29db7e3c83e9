// Randomised soak: minutes of hostile audio (noise, sines, silence, full-scale square, impulses,
// NaN and infinity bursts) with every parameter automated at random, several points per block,
// model switches landing inside running crossfades, the plug-in's and the host's bypass toggled.
// Every output sample stays finite and under kOutputCeiling, and a twin instance fed the same
// audio with every non-finite sample replaced by 0 gives bit-identical output: a burst leaves no
// trace once it has passed. (While the host's bypass is on, the host's samples come back as they
// were, NaN included: those blocks are not checked.) QV_SOAK_SCALE (default 1) scales the audio played (sanitizer builds).
#include "RandomAutomation.h"
#include "SoakSignal.h"

#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The loudest possible output: input up to 4x full scale (+12 dBFS), +24 dB input gain into
// saturating models, the dry share of the mix, +24 dB output gain (x15.85). The models saturate,
// so the wet path stays within a few units; 4 (dry) + 8 (wet, with filter and DC-blocker
// overshoot) times 15.85 is about 190. A blow-up goes far past it.
constexpr double kOutputCeiling = 200.0;
constexpr double kSoakSecondsPerCase = 30.0; // of audio, per case, at QV_SOAK_SCALE 1

double SoakScale() {
  const char* s = std::getenv("QV_SOAK_SCALE");
  const double v = s ? std::atof(s) : 1.0;
  return v > 0.0 ? v : 1.0;
}

struct SoakCase {
  double sampleRate;
  int bits;
  int channels;
  unsigned seed;
};

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, HostileAudioAndAutomationKeepEveryOutputFiniteBoundedAndFreeOfBurstTraces) {
  const SoakCase c = GetParam();
  qvhost::Module module;
  ASSERT_TRUE(module.ok()) << module.error();
  constexpr int kMaxBlock = 2048;
  qvhost::Plugin raw(module), clean(module);
  ASSERT_TRUE(raw.ok() && clean.ok());
  ASSERT_TRUE(raw.setup(c.sampleRate, kMaxBlock, c.bits, c.channels));
  ASSERT_TRUE(clean.setup(c.sampleRate, kMaxBlock, c.bits, c.channels));
  qvhost::HostBlock rawBlock(c.channels, kMaxBlock, c.bits, c.seed % 2 == 0);
  qvhost::HostBlock cleanBlock(c.channels, kMaxBlock, c.bits, false);
  qvhost::ParameterChanges changes;
  qvtest::RandomAutomation automation(c.seed);
  qvtest::SoakSignal signal(c.seed, c.sampleRate);
  std::mt19937 rng(c.seed);
  std::uniform_int_distribution<int> blockSize(1, kMaxBlock);
  std::vector<std::vector<double>> in(static_cast<size_t>(c.channels), std::vector<double>(kMaxBlock));
  double* inPtr[2] = {in[0].data(), in[c.channels - 1].data()};

  const auto totalFrames = static_cast<std::int64_t>(kSoakSecondsPerCase * SoakScale() * c.sampleRate);
  double peak = 0.0;
  std::int64_t nonFinite = 0, overCeiling = 0, twinDiffs = 0, firstTwinDiff = -1;
  for (std::int64_t pos = 0; pos < totalFrames;) {
    // Mostly host-sized blocks, now and then anything from 1 frame up.
    const int n = rng() % 4 == 0 ? blockSize(rng) : 64 << (rng() % 5);
    signal.Fill(inPtr, c.channels, n);
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < n; ++i) {
        const double x = in[ch][i];
        rawBlock.SetInput(ch, i, x);
        // What a sanitised sample is in the host's sample size: a float that overflows is infinite too.
        const double narrowed = c.bits == 32 ? static_cast<double>(static_cast<float>(x)) : x;
        cleanBlock.SetInput(ch, i, std::isfinite(narrowed) ? x : 0.0);
      }
    automation.Next(changes, n);
    raw.processRaw(rawBlock.Data(n, &changes));
    clean.processRaw(cleanBlock.Data(n, &changes));
    // The host's bypass hands the host's own samples back untouched, NaN included.
    if (automation.HostBypassOn()) {
      pos += n;
      continue;
    }
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < n; ++i) {
        const double y = rawBlock.Output(ch, i);
        if (!std::isfinite(y)) {
          ++nonFinite;
          continue;
        }
        peak = std::max(peak, std::abs(y));
        if (std::abs(y) > kOutputCeiling) ++overCeiling;
        if (y != cleanBlock.Output(ch, i)) {
          if (firstTwinDiff < 0) firstTwinDiff = pos + i;
          ++twinDiffs;
        }
      }
    pos += n;
  }
  RecordProperty("peak", std::to_string(peak));
  EXPECT_EQ(nonFinite, 0) << "non-finite output samples";
  EXPECT_EQ(overCeiling, 0) << "samples above the ceiling " << kOutputCeiling << "; peak " << peak;
  EXPECT_EQ(twinDiffs, 0) << "the twin without NaN/inf input differs from frame " << firstTwinDiff;
  EXPECT_GT(signal.NonFiniteCount(), 0) << "the soak played no NaN/inf burst";

  // Still a working filter after all that: default setting, a sine in, a live signal out.
  qvhost::ParameterChanges reset;
  ParameterInfo info{};
  for (int i = 0; i < raw.paramCount(); ++i) {
    info = raw.paramInfo(i);
    reset.add(info.id, info.defaultNormalizedValue, 0);
  }
  double energy = 0.0;
  const int n = 1024;
  for (int b = 0; b < static_cast<int>(0.3 * c.sampleRate) / n; ++b) {
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < n; ++i) rawBlock.SetInput(ch, i, 0.5 * std::sin(2.0 * M_PI * 440.0 * (b * n + i) / c.sampleRate));
    raw.processRaw(rawBlock.Data(n, b == 0 ? &reset : nullptr));
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < n; ++i) energy += rawBlock.Output(ch, i) * rawBlock.Output(ch, i);
  }
  EXPECT_GT(energy, 1.0) << "the filter went silent after the soak";
}

INSTANTIATE_TEST_SUITE_P(Cases, Soak,
                         ::testing::Values(SoakCase{44100, 32, 2, 1}, SoakCase{48000, 64, 2, 2},
                                           SoakCase{96000, 32, 1, 3}, SoakCase{22050, 64, 2, 4},
                                           SoakCase{192000, 64, 1, 5}, SoakCase{88200, 32, 2, 6}),
                         [](const ::testing::TestParamInfo<SoakCase>& i) {
                           return std::to_string(static_cast<int>(i.param.sampleRate)) + "Hz_" +
                                  std::to_string(i.param.bits) + "bit_" + (i.param.channels == 1 ? "mono" : "stereo");
                         });

} // namespace
