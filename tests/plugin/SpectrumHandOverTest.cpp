// The engine's editor-facing calls used from a second thread, as the editor does. Also run under
// ThreadSanitizer (label "threaded").
#include "SpectrumFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace spectrumfeed;

// Producer and consumer on two threads: every frame the editor gets is whole (its bins belong to one
// frame) and frames arrive in order. The producer waits for each frame to be taken through a relaxed
// counter, which orders nothing, so only the ring's own acquire/release hands the slots over; under
// ThreadSanitizer a missing release or acquire shows as a race.
TEST(SpectrumAnalyser, FramesReachAReaderOnAnotherThreadWhole)
{
  PlugPtr plug = makePlug(kRate);
  constexpr int kFrames = 24;
  std::atomic<int> taken{0};
  std::atomic<bool> stuck{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto waitUntil = [&](auto&& condition) {
    while (!condition())
    {
      if (std::chrono::steady_clock::now() > deadline)
      {
        stuck.store(true, std::memory_order_relaxed);
        return false;
      }
      std::this_thread::yield();
    }
    return true;
  };

  std::thread producer([&] {
    SineFeeder sine;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
      sine.frames(*plug, 1); // the first sample of each later block completes the previous frame
      if (frame > 1 && !waitUntil([&] { return taken.load(std::memory_order_relaxed) >= frame - 1; }))
        return;
    }
    plug->pushNextSampleIntoFFT(sine.next());
  });

  float last = 0.0f;
  int seen = 0;
  while (seen < kFrames && !stuck.load(std::memory_order_relaxed))
  {
    const float* s = plug->getFFTData();
    if (s[kBin] != last)
    {
      ++seen;
      EXPECT_NEAR(s[kBin], smoothedShare(seen) * kRawPeak, kRawPeak * 1e-3) << seen; // in order, none lost
      EXPECT_NEAR(s[kBin + 1], 0.5f * s[kBin], s[kBin] * 1e-3f);
      EXPECT_NEAR(s[kBin - 1], 0.5f * s[kBin], s[kBin] * 1e-3f);
      EXPECT_NEAR(s[kFFTSize - kBin], s[kBin], s[kBin] * 1e-4f);
      last = s[kBin];
      taken.store(seen, std::memory_order_relaxed);
    }
    else if (std::chrono::steady_clock::now() > deadline)
      stuck.store(true, std::memory_order_relaxed);
    else
      std::this_thread::yield();
  }
  producer.join();
  EXPECT_FALSE(stuck.load());
  EXPECT_EQ(seen, kFrames);
}

// The audio thread processes blocks with a new Cutoff each while the editor thread draws: snapshots,
// responses and spectrum frames, with no lock on either side.
TEST(DisplayState, EditorThreadReadsWhileAudioRuns)
{
  PlugPtr plug = makePlug(kRate);
  constexpr int kBlocks = 60;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    double buf[2][512];
    double* io[2] = {buf[0], buf[1]};
    SineFeeder sine;
    for (int b = 0; b < kBlocks; ++b)
    {
      plug->GetParam(kCutoff)->Set(200.0 + 100.0 * b);
      for (int i = 0; i < 512; ++i)
        buf[0][i] = buf[1][i] = sine.next();
      plug->ProcessBlock(io, io, 512);
    }
    done.store(true);
  });
  int snapshots = 0;
  while (!done.load())
  {
    const Quillovar::FilterDisplayState s = plug->getFilterDisplayState();
    const bool published = s.cutoffHz == 1000.0f || std::fmod(s.cutoffHz - 200.0f, 100.0f) == 0.0f;
    EXPECT_TRUE(published) << s.cutoffHz;
    EXPECT_EQ(s.sampleRate, kRate);
    EXPECT_TRUE(std::isfinite(plug->getFilterMagnitudeAtFreq(440.0f, s)));
    EXPECT_TRUE(std::isfinite(plug->getFFTData()[kBin]));
    ++snapshots;
    std::this_thread::yield();
  }
  audio.join();
  EXPECT_GT(snapshots, 0);
  EXPECT_EQ(plug->getFilterDisplayState().cutoffHz, 200.0f + 100.0f * (kBlocks - 1));
}
