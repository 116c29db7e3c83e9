// The analysis tap: FIFO, window, transform, smoothing and the four-slot hand-over ring.
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBin = 100;
constexpr double kAmplitude = 0.5;
// Raw magnitude of a bin-centred sine: half the sum of the 2048-point Hann window (2047 divisor).
constexpr double kRawPeak = kAmplitude * 1023.5 * 0.5;

struct SineFeeder
{
  long n = 0;
  float next() { return static_cast<float>(kAmplitude * std::sin(2.0 * M_PI * kBin * static_cast<double>(n++) / kFFTSize)); }
  void frames(Quillovar& plug, int count)
  {
    for (int i = 0; i < count * kFFTSize; ++i)
      plug.pushNextSampleIntoFFT(next());
  }
};

int peakBin(const float* spectrum)
{
  int best = 1;
  for (int k = 1; k < kFFTSize / 2; ++k)
    if (spectrum[k] > spectrum[best])
      best = k;
  return best;
}

double smoothedShare(int frames) { return 1.0 - std::pow(0.85, frames); }
} // namespace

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

// Producer and consumer on two threads: every frame the editor gets is whole (its bins belong to one
// frame) and frames arrive in order. Also run under ThreadSanitizer.
TEST(SpectrumAnalyser, FramesReachAReaderOnAnotherThreadWhole)
{
  PlugPtr plug = makePlug(kRate);
  constexpr int kFrames = 48;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    SineFeeder sine;
    sine.frames(*plug, kFrames);
    plug->pushNextSampleIntoFFT(sine.next());
    done.store(true);
  });

  int framesSeen = 0;
  float last = 0.0f;
  bool finished = false;
  while (!finished)
  {
    finished = done.load();
    const float* s = plug->getFFTData();
    if (s[kBin] != last)
    {
      ASSERT_GT(s[kBin], last); // the smoothed peak only grows for a steady sine: frames in order
      ASSERT_NEAR(s[kBin + 1], 0.5f * s[kBin], s[kBin] * 1e-3f);
      ASSERT_NEAR(s[kBin - 1], 0.5f * s[kBin], s[kBin] * 1e-3f);
      ASSERT_NEAR(s[kFFTSize - kBin], s[kBin], s[kBin] * 1e-4f);
      last = s[kBin];
      ++framesSeen;
    }
    std::this_thread::yield();
  }
  producer.join();
  EXPECT_GE(framesSeen, 1);
}
