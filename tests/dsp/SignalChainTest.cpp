/*
 * Runs stereo noise and tones through the whole path, up-sampling, a filter model per channel and
 * down-sampling, and demands identical output however the signal is cut into chunks. Resampler
 * history, model state and the drift position live in Chain and carry over from chunk to chunk. A
 * run with full chunks and interleaved channels is the reference; each variation starts from a new
 * Chain, so differences can come only from chunking or channel order.
 */
#include "ModelHarness.h"

#include "dsp/Oversampler4x.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
struct Setting
{
  double cutoffG;
  double res;
  int poles;
  double analog;
};

// Host-rate stereo in, chunked as given, up-sampled, filtered per channel, down-sampled.
template <class F>
class Chain
{
public:
  Chain() : mUp(std::make_unique<Oversampler4x>()), mDown(std::make_unique<Oversampler4x>()) {}

  // Each chunk may hold at most kMaxChunkSize samples, the room in the work buffers, and out must
  // already have its full length, since results are written by position.
  void run(const std::vector<double> (&in)[2], std::vector<double> (&out)[2], const std::vector<int>& chunks,
           const Setting& s, bool interleaveChannels)
  {
    std::vector<double> os[2] = {std::vector<double>(4 * kMaxChunkSize), std::vector<double>(4 * kMaxChunkSize)};
    size_t pos = 0;
    for (int n : chunks)
    {
      for (int ch = 0; ch < 2; ++ch)
        mUp->up4x(in[ch].data() + pos, os[ch].data(), n, ch);
      auto filter = [&](int ch, int i) {
        // The two channels get slightly different g, so state or coefficients shared between them
        // would change the result when the channel order changes.
        const double g = s.cutoffG * (ch == 0 ? 0.999 : 1.001);
        // Drift follows the absolute oversampled index, not the index in the chunk; otherwise the
        // chunking itself would alter the signal.
        const double drift = 2e-4 * std::sin(1e-4 * static_cast<double>(mSample + i));
        os[ch][i] = ModelHarness<F>::run(mModel[ch], getLUT(), os[ch][i], g, s.res, s.poles, s.analog, drift);
      };
      // Both orders feed each model its own samples in the same sequence; only the alternation
      // between channels differs.
      if (interleaveChannels)
        for (int i = 0; i < 4 * n; ++i)
          for (int ch = 0; ch < 2; ++ch)
            filter(ch, i);
      else
        for (int ch = 0; ch < 2; ++ch)
          for (int i = 0; i < 4 * n; ++i)
            filter(ch, i);
      for (int ch = 0; ch < 2; ++ch)
        mDown->down4x(os[ch].data(), out[ch].data() + pos, n, ch);
      mSample += 4 * n;
      pos += static_cast<size_t>(n);
    }
  }

private:
  std::unique_ptr<Oversampler4x> mUp, mDown;
  F mModel[2];
  long mSample = 0;
};

std::vector<int> chunking(int total, int maxLen, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> len(1, maxLen);
  std::vector<int> v;
  for (int left = total; left > 0;)
  {
    // The last length is cut to what remains, so the chunks add up to total exactly.
    const int n = std::min(len(rng), left);
    v.push_back(n);
    left -= n;
  }
  return v;
}

// A sawtooth at -12 dBFS on the left, a noisy chirp on the right.
void makeInput(std::vector<double> (&in)[2], int total)
{
  std::mt19937 rng(11);
  std::normal_distribution<double> nd(0.0, 0.05);
  for (int ch = 0; ch < 2; ++ch)
    in[ch].resize(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i)
  {
    const double phase = std::fmod(i * 220.0 / 48000.0, 1.0);
    in[0][static_cast<size_t>(i)] = 0.25 * (2.0 * phase - 1.0);
    // The chirp's angle grows by about 2e-6 * i radians per sample, reaching 0.01 near i = 5000,
    // or about 76 Hz at 48 kHz.
    in[1][static_cast<size_t>(i)] = 0.4 * std::sin(1e-6 * i * i) + nd(rng);
  }
}
} // namespace

template <class F>
class SignalChain : public ::testing::Test
{
};
using AllModels = ::testing::Types<MoogFilter, ProphetFilter, SEMFilter, WaspFilter>;
TYPED_TEST_SUITE(SignalChain, AllModels);

TYPED_TEST(SignalChain, AnyChunkingEqualsFullChunksAndChannelsDoNotInteract)
{
  const int total = 5000;
  std::vector<double> in[2];
  makeInput(in, total);
  std::vector<int> maxChunks;
  for (int left = total; left > 0; left -= kMaxChunkSize)
    maxChunks.push_back(std::min(left, kMaxChunkSize));

  for (const Setting s : {Setting{0.05, 0.5, 4, 1.0}, Setting{0.4, 0.95, 2, 0.3}, Setting{2.0, 1.2, 4, 0.0}})
  {
    std::vector<double> ref[2] = {std::vector<double>(total), std::vector<double>(total)};
    Chain<TypeParam>().run(in, ref, maxChunks, s, true);
    // Checked before any comparison because a NaN never equals itself and would make the equality
    // below fail for the wrong reason.
    for (int ch = 0; ch < 2; ++ch)
      for (double y : ref[ch])
        ASSERT_TRUE(std::isfinite(y));

    // Three variations: chunks of 1 to 7 samples, random chunks up to the maximum, and full chunks
    // with one channel filtered entirely before the other.
    for (const auto& [chunks, interleave] :
         std::vector<std::pair<std::vector<int>, bool>>{{chunking(total, 7, 1), true},
                                                        {chunking(total, kMaxChunkSize, 2), true},
                                                        {maxChunks, false}})
    {
      std::vector<double> got[2] = {std::vector<double>(total), std::vector<double>(total)};
      Chain<TypeParam>().run(in, got, chunks, s, interleave);
      for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(got[ch], ref[ch]) << "channel " << ch << " g " << s.cutoffG << " chunks " << chunks.size()
                                    << " interleaved " << interleave;
    }
  }
}
