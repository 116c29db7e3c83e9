// The analysis tap: FIFO, window, transform, smoothing and the four-slot hand-over ring.
#include "host/InProcessPlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SpectrumFeed.h"

using namespace spectrumfeed;

TEST(SpectrumAnalyser, FirstFrameArrivesWithThe2049thSample)
{
  PlugPtr plug = makePlug(kRate);
  SineFeeder sine;
  for (int i = 0; i < kFFTSize; ++i)
    plug->pushNextSampleIntoFFT(sine.next());
  EXPECT_EQ(plug->getFFTData()[kBin], 0.0f);
  plug->pushNextSampleIntoFFT(sine.next());
  EXPECT_GT(plug->getFFTData()[kBin], 0.0f);
}

TEST(SpectrumAnalyser, SineAtABinCentrePeaksInThatBinAndSmoothsTowardsItsMagnitude)
{
  PlugPtr plug = makePlug(kRate);
  SineFeeder sine;
  sine.frames(*plug, 1);
  plug->pushNextSampleIntoFFT(sine.next());
  const float* s = plug->getFFTData();
  EXPECT_EQ(peakBin(s), kBin);
  EXPECT_NEAR(s[kBin], 0.15 * kRawPeak, 0.15 * kRawPeak * 1e-3);
  EXPECT_NEAR(s[kBin + 1], 0.5 * s[kBin], s[kBin] * 1e-3); // Hann leakage into the neighbours
  EXPECT_NEAR(s[kFFTSize - kBin], s[kBin], s[kBin] * 1e-4); // mirror image of a real input

  for (int frame = 2; frame <= 10; ++frame)
  {
    sine.frames(*plug, 1);
    EXPECT_NEAR(plug->getFFTData()[kBin], smoothedShare(frame) * kRawPeak, kRawPeak * 1e-3) << frame;
  }
}

TEST(SpectrumAnalyser, AFullRingDropsNewFramesUntilTheEditorReads)
{
  PlugPtr plug = makePlug(kRate);
  SineFeeder sine;
  sine.frames(*plug, 5);
  plug->pushNextSampleIntoFFT(sine.next()); // frame 5 computed; frames 4 and 5 find the ring full
  EXPECT_NEAR(plug->getFFTData()[kBin], smoothedShare(3) * kRawPeak, kRawPeak * 1e-3);
  const float again = plug->getFFTData()[kBin];
  EXPECT_NEAR(again, smoothedShare(3) * kRawPeak, kRawPeak * 1e-3); // nothing new: the same frame
  sine.frames(*plug, 1);
  EXPECT_NEAR(plug->getFFTData()[kBin], smoothedShare(6) * kRawPeak, kRawPeak * 1e-3);
}

TEST(SpectrumAnalyser, NonFiniteSamplesCountAsSilence)
{
  PlugPtr poisoned = makePlug(kRate);
  PlugPtr clean = makePlug(kRate);
  SineFeeder a, b;
  for (int i = 0; i < 3 * kFFTSize + 1; ++i)
  {
    float x = a.next();
    b.next();
    const bool hit = i == 700 || i == 2500 || i == 5000;
    const float bad = i == 700 ? std::numeric_limits<float>::quiet_NaN()
                               : (i == 2500 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
    poisoned->pushNextSampleIntoFFT(hit ? bad : x);
    clean->pushNextSampleIntoFFT(hit ? 0.0f : x);
  }
  const float* p = poisoned->getFFTData();
  const float* c = clean->getFFTData();
  for (int k = 0; k < kFFTSize; ++k)
    ASSERT_EQ(p[k], c[k]) << k;
}

TEST(SpectrumAnalyser, FullScaleFloatInputKeepsEveryBinFinite)
{
  PlugPtr plug = makePlug(kRate);
  for (int i = 0; i < 20 * kFFTSize + 1; ++i)
    plug->pushNextSampleIntoFFT(i % 2 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest());
  const float* s = plug->getFFTData();
  for (int k = 0; k < kFFTSize; ++k)
    ASSERT_TRUE(std::isfinite(s[k])) << k;
  EXPECT_GT(s[kFFTSize / 2], 1e37f);
}

TEST(SpectrumAnalyser, ResetsRestartCollectionButKeepTheRing)
{
  PlugPtr plug = makePlug(kRate);
  SineFeeder sine;
  sine.frames(*plug, 1);
  plug->pushNextSampleIntoFFT(sine.next()); // frame 1 pending in the ring
  plug->OnReset();
  // After the reset the next frame needs 2048 fresh samples plus one; the pending frame is still there.
  EXPECT_NEAR(plug->getFFTData()[kBin], smoothedShare(1) * kRawPeak, kRawPeak * 1e-3);
  for (int i = 0; i < kFFTSize; ++i)
    plug->pushNextSampleIntoFFT(sine.next());
  EXPECT_NEAR(plug->getFFTData()[kBin], smoothedShare(1) * kRawPeak, kRawPeak * 1e-3);
  plug->pushNextSampleIntoFFT(sine.next());
  EXPECT_NEAR(plug->getFFTData()[kBin], smoothedShare(1) * kRawPeak, kRawPeak * 1e-3); // smoothing restarted
}

TEST(SpectrumAnalyser, WithoutAResetTheWindowIsZeroAndFramesAreSilent)
{
  PlugPtr plug = makePlug(kRate, 2, false);
  SineFeeder sine;
  sine.frames(*plug, 2);
  plug->pushNextSampleIntoFFT(sine.next());
  const float* s = plug->getFFTData();
  for (int k = 0; k < kFFTSize; ++k)
    ASSERT_EQ(s[k], 0.0f);
}

namespace
{
struct FeedCase
{
  const char* name;
  bool left, right; // which input channels carry the sine
  double share;     // of the spectrum that the same sine gives through a mono instance
};

class AnalyserFeed : public ::testing::TestWithParam<FeedCase>
{
};

// Runs three frames' worth of a bin-centred sine through ProcessBlock (dry only, so the output is the
// input) on the given channels, and returns the analyser's newest frame.
std::vector<float> spectrumOfProcessed(int channels, bool left, bool right)
{
  PlugPtr plug = makePlug(kRate, channels);
  plug->GetParam(kMix)->Set(0.0);
  const int n = 3 * kFFTSize + 1;
  SineFeeder sine;
  std::vector<double> in[2] = {std::vector<double>(n), std::vector<double>(n)};
  std::vector<double> out[2] = {std::vector<double>(n), std::vector<double>(n)};
  for (int i = 0; i < n; ++i)
  {
    const double x = sine.next();
    in[0][i] = left ? x : 0.0;
    in[1][i] = right ? x : 0.0;
  }
  double* ins[2] = {in[0].data(), in[1].data()};
  double* outs[2] = {out[0].data(), out[1].data()};
  plug->ProcessBlock(ins, outs, n);
  const float* s = plug->getFFTData();
  return std::vector<float>(s, s + kFFTSize);
}
} // namespace

// With two channels the analyser takes the mean of the two outputs: a signal on one channel only
// shows at half the level it shows through a mono instance, on both channels at the same level.
TEST_P(AnalyserFeed, TwoChannelsAreAnalysedAsTheirMean)
{
  const FeedCase c = GetParam();
  const std::vector<float> mono = spectrumOfProcessed(1, true, false);
  const std::vector<float> stereo = spectrumOfProcessed(2, c.left, c.right);
  ASSERT_GT(mono[kBin], 0.1f * kRawPeak);
  for (int k = 1; k < kFFTSize / 2; ++k)
    ASSERT_NEAR(stereo[k], c.share * mono[k], 1e-6 * mono[kBin]) << "bin " << k;
}

INSTANTIATE_TEST_SUITE_P(OneOrBothChannels, AnalyserFeed,
                         ::testing::Values(FeedCase{"left", true, false, 0.5}, FeedCase{"right", false, true, 0.5},
                                           FeedCase{"both", true, true, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });
