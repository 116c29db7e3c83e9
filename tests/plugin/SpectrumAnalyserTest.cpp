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
