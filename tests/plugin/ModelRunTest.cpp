// The engine's sample loop in its two builds: on a processor with AVX2 the engine runs the AVX2
// one, which must give what the baseline build gives, bit for bit.
#include "plugin/CpuFeatures.h"
#include "plugin/ModelRunAvx2.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kFrames = 96;                      // host frames per run
constexpr int kSamples = kOversampleFactor * kFrames;

struct Models
{
  MoogFilter moog[kMaxChannels];
  SEMFilter sem[kMaxChannels];
  ProphetFilter prophet[kMaxChannels];
  WaspFilter wasp[kMaxChannels];
  ModelBank bank() { return {moog, sem, prophet, wasp}; }
};

struct Setting
{
  int model;
  int channels;
  float drive;      // 0..1
  double analog;    // 0..1
  bool fourPole;
  double resonance; // 0..1
  double inputGain;
};

// A sawtooth per channel with a louder burst, at the oversampled rate.
std::vector<double> input(int ch)
{
  std::vector<double> x(kSamples);
  for (int i = 0; i < kSamples; ++i)
  {
    const double phase = std::fmod(i * (0.003 + 0.001 * ch), 1.0);
    x[static_cast<size_t>(i)] = (2.0 * phase - 1.0) * (i > kSamples / 2 && i < kSamples / 2 + 40 ? 3.0 : 0.3);
  }
  return x;
}

// The output of four runs in a row of the setting through one build; each run starts where the last
// ended, as chunks do.
template <class Run>
std::vector<std::uint64_t> outputOf(const Setting& s, Run run)
{
  auto models = std::make_unique<Models>();
  const ModelBank bank = models->bank();
  std::vector<double> in[kMaxChannels] = {input(0), input(1)};
  std::vector<double> tuning[kMaxChannels], drift(kFrames);
  for (int ch = 0; ch < kMaxChannels; ++ch)
    for (int f = 0; f < kFrames; ++f)
      tuning[ch].push_back(std::tan((800.0 + 30.0 * f) * (ch == 0 ? 0.999 : 1.001) * qvdsp::kPi / (4.0 * 48000.0)));
  for (int f = 0; f < kFrames; ++f)
    drift[static_cast<size_t>(f)] = s.analog * 0.0002 * std::sin(0.05 * f);
  const ChunkControls c{&getLUT(), s.inputGain, s.resonance, s.drive, s.fourPole ? 4 : 2, s.fourPole,
                        s.analog, {tuning[0].data(), tuning[1].data()}, drift.data()};
  std::vector<std::uint64_t> bits;
  for (int r = 0; r < 4; ++r)
  {
    std::vector<double> out[kMaxChannels] = {std::vector<double>(kSamples), std::vector<double>(kSamples)};
    const double* const inPtr[kMaxChannels] = {in[0].data(), in[1].data()};
    double* const outPtr[kMaxChannels] = {out[0].data(), out[1].data()};
    run(bank, s.model, s.channels, inPtr, outPtr, 0, 0, kSamples, c);
    for (int ch = 0; ch < s.channels; ++ch)
      for (double y : out[ch])
        bits.push_back(std::bit_cast<std::uint64_t>(y));
  }
  return bits;
}
} // namespace

TEST(ModelRun, Avx2BuildGivesTheBaselineBuildsOutputBitForBit)
{
  if (!cpuRunsAvx2())
    GTEST_SKIP() << "this processor does not run AVX2 code";
  const double huge = std::numeric_limits<double>::max();
  std::vector<Setting> settings;
  for (int model = 0; model < kNumModels; ++model)
    for (int channels : {1, 2})
      for (bool fourPole : {false, true})
      {
        settings.push_back({model, channels, 0.0f, 0.0, fourPole, 0.5, 1.0});
        settings.push_back({model, channels, 0.7f, 1.0, fourPole, 0.97, 2.0});
        settings.push_back({model, channels, 0.25f, 0.3, fourPole, 0.1, 0.5});
      }
  for (int model = 0; model < kNumModels; ++model)
    settings.push_back({model, 2, 0.0f, 0.5, true, 1.0, huge}); // the output leaves the finite range: resets
  settings.push_back({kNumModels, 2, 0.0f, 0.0, false, 0.5, 1.0}); // no such model: silence

  for (const Setting& s : settings)
  {
    const auto baseline = outputOf(s, [](auto&&... a) { modelrun::runModel(getLUT(), a...); });
    const auto avx2 = outputOf(s, [](auto&&... a) { runModelAvx2(a...); });
    ASSERT_EQ(baseline.size(), avx2.size());
    int differ = 0;
    for (size_t i = 0; i < baseline.size(); ++i)
      differ += baseline[i] != avx2[i];
    EXPECT_EQ(differ, 0) << "model " << s.model << ", " << s.channels << " channels, drive " << s.drive
                         << ", analog " << s.analog << ", " << (s.fourPole ? 4 : 2) << " poles, resonance "
                         << s.resonance << ", input gain " << s.inputGain;
  }
}
