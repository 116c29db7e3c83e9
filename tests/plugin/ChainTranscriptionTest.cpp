// The engine's audio path and analyser against a plain step-by-step rewrite of the same chain
// (chunking, snapshot, crossfade, tuning, drive, dispatch, DC blocker, dry ring, mix, gains,
// bypass, fade-in, resets, window, transform, smoothing), built from the filter classes alone.
#include "host/InProcessPlug.h"

#include "dsp/FastMathLUT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.141592653589793;
using Values = std::array<double, kNumParams>;

// One plain rewrite of the engine, written out in the order the chain is defined.
class ReferenceEngine
{
public:
  // The tables built here depend on neither rate nor parameters, so one construction serves any
  // number of resets. The lookup table is held by reference and must outlive this object.
  explicit ReferenceEngine(const FastMathLUT& lut) : mLut(lut)
  {
    for (int i = 0; i < 2048; ++i)
    {
      // Reverses the 11 index bits, sending bit b to bit 10 - b: 1 becomes 1024 and 3 becomes
      // 1536.
      int r = 0;
      for (int b = 0; b <= 10; ++b)
        if ((i >> b) & 1)
          r |= 1 << (10 - b);
      mRev[i] = r;
    }
    for (int k = 0; k < 1024; ++k)
    {
      // Half a turn of factors is enough, because each butterfly gets the other half by
      // subtracting instead of adding.
      const double a = k * (-2.0 * kPi) * (1.0 / 2048.0);
      mTw[k] = {std::cos(a), std::sin(a)};
    }
  }

  // Leaves the model selection and its crossfade alone. A new engine therefore starts on model 0,
  // and a start value of 2 is reached through a crossfade in the first chunk. The cutoff likewise
  // glides from 1000 towards the parameter.
  void onReset(double rate, const Values& p)
  {
    // Written as a negated test so that NaN, which fails every comparison, also falls back to
    // 44100.
    if (!(rate > 0.0 && std::isfinite(rate)))
      rate = 44100.0;
    mRate = rate;
    // 31.4159 is 2 pi times 5, which puts the pole of the DC blocker at 5 Hz; at 44100 the
    // coefficient is about 0.99929.
    for (auto& dc : mDc)
      dc = {0.0, 0.0, std::exp(-31.41592653589793 / rate)};
    std::memset(mRing, 0, sizeof(mRing));
    // The bypass fade starts at its end position, so a reset with bypass already on does not ramp.
    // A fade-in of 1.0 means finished; the deferred history reset is what starts it from zero.
    mBypassFade = p[kBypass] >= 0.5 ? 1.0 : 0.0;
    mFadeIn = 1.0;
    mResetPending = false;
    resetModels();
    mUp.reset();
    mDown.reset();
    mSmoothedCutoff = 1000.0;
    mDriftPhase = 0.0;
    // The window is computed in float throughout. Changing a step to double would alter low bits,
    // and the spectrum is compared for equality.
    for (int i = 0; i < 2048; ++i)
      mWindow[i] = (1.0f - std::cos(static_cast<float>(i) * 6.2831855f / 2047.0f)) * 0.5f;
    mFifoIndex = 0;
    std::fill(std::begin(mFifo), std::end(mFifo), 0.0f);
    std::fill(std::begin(mSmoothed), std::end(mSmoothed), 0.0f);
    // Nine slots give a delay of eight frames, since the ring is written first and then read at
    // the next, oldest slot.
    mRingLength = 9;
    mRingIndex[0] = mRingIndex[1] = 0;
  }

  // Only sets a flag. The reset happens at the start of the next block, so several marks before it
  // collapse into one.
  void markHostBypass() { mResetPending = true; }

  // Takes one or two channels, with out already sized to n frames. A pending reset is consumed
  // before the first chunk, even when n is zero. Parameters stay fixed for the call, but chunk
  // boundaries still matter because a model change can only start at one: 2600 frames run as 1024,
  // 1024 and 552.
  void block(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int n, const Values& p)
  {
    if (mResetPending)
    {
      resetAudioHistory(p);
      mResetPending = false;
      mFadeIn = 0.0;
    }
    const int nch = static_cast<int>(in.size());
    for (int offset = 0; offset < n; offset += 1024)
      chunk(in, out, offset, std::min(n - offset, 1024), nch, p);
  }

  // Points at internal storage that the next transform overwrites; it holds zeros until the first
  // window is complete.
  const float* newestFrame() const { return mFrame; }

private:
  void resetModels()
  {
    for (int ch = 0; ch < 2; ++ch)
    {
      mMoog[ch].reset();
      mSEM[ch].reset();
      mProphet[ch].reset();
      mWasp[ch].reset();
    }
  }

  // Unlike onReset, this jumps straight to the current cutoff and model without a glide or
  // crossfade, and keeps the drift phase, the bypass fade and the last published frame. Old FIFO
  // samples may stay, because rewinding the index makes new ones replace them before the next
  // transform.
  void resetAudioHistory(const Values& p)
  {
    for (auto& dc : mDc)
      dc = {0.0, 0.0, std::exp(-31.41592653589793 / mRate)};
    resetModels();
    mRingIndex[0] = mRingIndex[1] = 0;
    std::memset(mRing, 0, sizeof(mRing));
    mUp.reset();
    mDown.reset();
    mSmoothedCutoff = p[kCutoff];
    mCurrent = mPrevious = static_cast<int>(p[kModel]);
    mModelFade = 1.0;
    mFifoIndex = 0;
    std::fill(std::begin(mSmoothed), std::end(mSmoothed), 0.0f);
  }

  // Blends the clean sample with a shaped one by d, after a pre-gain that depends on the model.
  // For model 0 at d = 0.4 the gain is 1 + 8 * 0.4 = 4.2. At d = 0 the sample passes unchanged.
  // The model indexes K directly, so it must be 0 to 3.
  double drive(int model, double x, float dFloat) const
  {
    const double d = dFloat;
    const double K[4] = {8.0, 6.0, 5.0, 8.0};
    const double y = x * (1.0 + K[model] * d);
    switch (model)
    {
    case 2:
      return x * (1.0 - d) + (mLut.tanhLookup(y) + 0.1 * x * d) * d;
    case 3:
      return x * (1.0 - d) + std::clamp(y, -0.6, 0.6) * d;
    default:
      return x * (1.0 - d) + mLut.tanhLookup(y) * d;
    }
  }

  // Runs one filter for one channel. A non-finite result resets that filter and yields 0.0, so a
  // blown-up state cannot carry over into later samples. The caps on resMod are needed because the
  // level-dependent boost can lift it to nearly 1.2.
  double runModel(int model, int ch, double x, double gCh, double resMod, int poles, bool fourPole, double A,
                  double drift)
  {
    double y = 0.0;
    switch (model)
    {
    case 0:
      y = mMoog[ch].process(mLut, x, gCh, std::min(resMod, 1.0), poles, A, drift);
      if (!std::isfinite(y))
        mMoog[ch].reset();
      break;
    case 1:
      // Turns resonance into a rising factor: 0 gives 0.5, 0.5 gives 1, and the cap at 0.99 gives
      // about 50. The cap and the floor of 0.02 keep the divisor away from zero.
      y = mSEM[ch].process(mLut, x, gCh, 1.0 / std::max(2.0 * (1.0 - std::min(resMod, 0.99)), 0.02), fourPole, A,
                           drift);
      if (!std::isfinite(y))
        mSEM[ch].reset();
      break;
    case 2:
      y = mProphet[ch].process(mLut, x, gCh, std::min(resMod, 1.0), poles, A, drift);
      if (!std::isfinite(y))
        mProphet[ch].reset();
      break;
    case 3:
      y = mWasp[ch].process(mLut, x, gCh, std::min(resMod, 0.99), poles, A, drift);
      if (!std::isfinite(y))
        mWasp[ch].reset();
      break;
    }
    return std::isfinite(y) ? y : 0.0;
  }

  void chunk(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int offset, int n,
             int nch, const Values& p)
  {
    // Snapshot in the order Bypass, Input, Drive, Mix, Output, Analog, Cutoff, Resonance, Model, Poles.
    const bool bypassOn = p[kBypass] > 0.5;
    // Input, drive, mix and output are narrowed to float, while analog, cutoff and resonance stay
    // double. These widths are part of the result, since the output is compared bit for bit.
    const float inputDb = static_cast<float>(p[kInput]);
    const float d = static_cast<float>(p[kDrive]) * 0.01f;
    const float m = static_cast<float>(p[kMix]) * 0.01f;
    const float outputDb = static_cast<float>(p[kOutput]);
    const double A = p[kAnalog] * 0.01;
    const double cutoff = p[kCutoff];
    const double r = p[kResonance] * 0.01;
    const int model = static_cast<int>(p[kModel]);
    const bool fourPole = p[kPoles] > 0.5;

    // A change requested during a running crossfade waits for a later chunk. Going from 0 to 1
    // with 3 requested midway finishes the first fade, then fades from 1 to 3.
    if (model != mCurrent && mModelFade >= 1.0)
    {
      mPrevious = mCurrent;
      mCurrent = model;
      mModelFade = 0.0;
    }
    const double sr = mRate;
    const int poles = fourPole ? 4 : 2;
    const float inputGain = ::exp10f(inputDb / 20.0f);

    double dry[2][1024] = {};
    double os[2][4096] = {};
    double wet[2][1024] = {};
    for (int ch = 0; ch < nch; ++ch)
      for (int i = 0; i < n; ++i)
      {
        // Non-finite input becomes silence before it can enter the oversampler. The bypass path
        // reads the same cleaned samples.
        const double x = in[ch][offset + i];
        dry[ch][i] = std::isfinite(x) ? x : 0.0;
      }
    for (int ch = 0; ch < nch; ++ch)
      mUp.up4x(dry[ch], os[ch], n, ch);

    double g = 0.0;
    double drift = 0.0;
    for (int i = 0; i < 4 * n; ++i)
    {
      // Control values move once per host frame and hold for its four oversampled samples. The
      // cutoff covers 15% of the remaining distance each time: from 1000 towards 2000 it goes to
      // 1150, then 1277.5.
      if (i % 4 == 0)
      {
        mSmoothedCutoff = mSmoothedCutoff + 0.15 * (cutoff - mSmoothedCutoff);
        mDriftPhase = mDriftPhase + (0.15 + 0.35 * A) * (2.0 * kPi) / (4.0 * sr);
        drift = A * 0.0002 * std::sin(mDriftPhase);
        // Full resonance raises the cutoff by 20% before the tangent. The limits below keep g
        // positive and bounded near the tangent's pole, beyond which it turns negative.
        g = std::tan((1.0 + 0.2 * r) * mSmoothedCutoff * (1.0 + drift) * kPi / (4.0 * sr));
        if (g > 10.0)
          g = 10.0;
        if (g < 1e-12)
          g = 1e-12;
      }
      for (int ch = 0; ch < nch; ++ch)
      {
        // The channels are detuned by 0.1% in opposite directions; mono uses the lower value.
        const double gCh = ch == 0 ? g * 0.999 : g * 1.001;
        const double xd = os[ch][i] * static_cast<double>(inputGain);
        // Resonance follows the level after input gain but before drive, by up to 20%.
        const double resMod = r * (1.0 + 0.2 * mLut.tanhLookup(std::fabs(xd)));
        double y;
        if (mModelFade < 1.0)
        {
          // Both models process each sample during the fade, so both states advance. The cosine
          // and sine gains keep the power constant; halfway, each is about 0.707.
          const double a = runModel(mPrevious, ch, drive(mPrevious, xd, d), gCh, resMod, poles, fourPole, A, drift);
          const double b = runModel(mCurrent, ch, drive(mCurrent, xd, d), gCh, resMod, poles, fourPole, A, drift);
          const double theta = mModelFade * kPi * 0.5;
          y = a * std::cos(theta) + b * std::sin(theta);
        }
        else
          y = runModel(mCurrent, ch, drive(mCurrent, xd, d), gCh, resMod, poles, fourPole, A, drift);
        os[ch][i] = y;
      }
      if (mModelFade < 1.0)
      {
        // Advances once per oversampled sample, outside the channel loop, so both channels share
        // one fade position. The fade lasts 10 ms, or 1764 steps at 44100.
        mModelFade += 1.0 / (4.0 * sr * 0.01);
        if (mModelFade > 1.0)
          mModelFade = 1.0;
      }
    }
    for (int ch = 0; ch < nch; ++ch)
      mDown.down4x(os[ch], wet[ch], n, ch);

    const float outputGain = ::exp10f(outputDb / 20.0f);
    for (int ch = 0; ch < nch; ++ch)
      for (int i = 0; i < n; ++i)
      {
        double dryDelayed = dry[ch][i];
        if (mRingLength > 0)
        {
          int& idx = mRingIndex[ch];
          // Clamping before the cast keeps a huge double from becoming infinity in the float ring.
          mRing[ch][idx] = static_cast<float>(std::clamp(dry[ch][i], -double(FLT_MAX), double(FLT_MAX)));
          idx = (idx + 1) % mRingLength;
          dryDelayed = mRing[ch][idx];
        }
        auto& dc = mDc[ch];
        const double w = wet[ch][i];
        // Only the wet signal passes the DC blocker. Flushing results below 1e-30 ends the
        // decaying tail at exact zero instead of letting it shrink into denormals.
        double y = (w - dc.x1) + dc.coeff * dc.y1;
        if (std::fabs(y) < 1e-30)
          y = 0.0;
        dc.x1 = w;
        dc.y1 = y;
        out[ch][offset + i] =
          (dryDelayed * (1.0 - static_cast<double>(m)) + y * static_cast<double>(m)) * static_cast<double>(outputGain);
      }

    const double step = 1.0 / (sr * 0.01);
    for (int i = 0; i < n; ++i)
    {
      // Both ramps take 10 ms at the host rate, 441 frames at 44100. The min and max land exactly
      // on 1.0 and 0.0, which the equality tests below rely on.
      mBypassFade = bypassOn ? std::min(mBypassFade + step, 1.0) : std::max(mBypassFade - step, 0.0);
      mFadeIn = std::min(mFadeIn + step, 1.0);
      for (int ch = 0; ch < nch; ++ch)
      {
        double& o = out[ch][offset + i];
        const double x = dry[ch][i];
        // Full bypass copies the cleaned input without the ring's delay or the output gain. In
        // between, the fade-in scales the processed share alone.
        if (mBypassFade == 1.0)
          o = x;
        else if (!(mBypassFade == 0.0 && mFadeIn == 1.0))
          o = o * mFadeIn * (1.0 - mBypassFade) + mBypassFade * x;
      }
    }

    for (int i = 0; i < n; ++i)
    {
      // The analyser sees the final output, bypass included. Each stereo half is rounded to float
      // before the sum, so the order of casts matters.
      const float v = nch == 1 ? static_cast<float>(out[0][offset + i])
                               : static_cast<float>(out[0][offset + i] * 0.5) + static_cast<float>(out[1][offset + i] * 0.5);
      push(v);
    }
  }

  void push(float sample)
  {
    // A full FIFO is transformed when the next sample arrives, not when the last slot fills. The
    // first frame thus appears with sample 2049 after a reset, and windows follow each other
    // without overlap.
    if (mFifoIndex == 2048)
    {
      float work[2048];
      for (int i = 0; i < 2048; ++i)
        work[i] = mFifo[i] * mWindow[i];
      std::complex<double> X[2048];
      for (int k = 0; k < 2048; ++k)
        X[k] = {static_cast<double>(work[mRev[k]]), 0.0};
      for (int s = 1; s <= 11; ++s)
      {
        // Stage s joins pairs of blocks of length half. The first stage uses just factor 0; the
        // last has stride 1 and uses all 1024.
        const int span = 1 << s, half = span / 2, stride = 1 << (11 - s);
        for (int b = 0; b < 2048; b += span)
          for (int j = 0; j < half; ++j)
          {
            const std::complex<double> t = mTw[j * stride] * X[b + j + half];
            const std::complex<double> u = X[b + j];
            X[b + j] = u + t;
            X[b + j + half] = u - t;
          }
      }
      for (int k = 0; k < 2048; ++k)
      {
        const float mag = static_cast<float>(std::hypot(X[k].real(), X[k].imag()));
        // A steady magnitude of 1 shows as 0.15 after one window and 0.2775 after two.
        mSmoothed[k] = 0.85f * mSmoothed[k] + 0.15f * mag;
      }
      std::copy(std::begin(mSmoothed), std::end(mSmoothed), mFrame);
      mFifoIndex = 0;
    }
    // One non-finite sample would otherwise stay in the smoothed spectrum through its feedback.
    mFifo[mFifoIndex++] = std::isfinite(sample) ? sample : 0.0f;
  }

  struct Dc
  {
    double x1, y1, coeff;
  };

  const FastMathLUT& mLut;
  double mRate = 44100.0;
  bool mResetPending = false;
  double mBypassFade = 0.0, mFadeIn = 1.0;
  MoogFilter mMoog[2];
  SEMFilter mSEM[2];
  ProphetFilter mProphet[2];
  WaspFilter mWasp[2];
  double mSmoothedCutoff = 1000.0, mDriftPhase = 0.0;
  Oversampler4x mUp, mDown;
  Dc mDc[2] = {};
  float mRing[2][16] = {};
  int mRingIndex[2] = {};
  // Zero until onReset; chunk then skips the ring, which also avoids a modulo by zero.
  int mRingLength = 0;
  int mCurrent = 0, mPrevious = 0;
  double mModelFade = 1.0;
  int mRev[2048];
  std::complex<double> mTw[1024];
  float mWindow[2048] = {};
  float mFifo[2048] = {};
  int mFifoIndex = 0;
  float mSmoothed[2048] = {};
  float mFrame[2048] = {};
};

void applyTo(Quillovar& plug, const Values& v)
{
  for (int i = 0; i < kNumParams; ++i)
    plug.GetParam(i)->Set(v[i]);
}

// What happens before one block: parameter edits, a host bypass, or nothing.
struct Event
{
  int block;
  int param;      // -1: host bypass before this block
  double value;
};

// Events of the same block are applied in list order, before that block is processed.
struct Scenario
{
  std::string name;
  double rate;
  int channels;
  Values start;
  std::vector<Event> events;
};

// Every continuous stage is active at once, and odd models start with four poles.
Values busy(int model)
{
  return {900.0, 80.0, static_cast<double>(model), 5.0, 40.0, 70.0, -3.0, static_cast<double>(model % 2), 100.0, 0.0};
}

std::vector<Scenario> scenarios()
{
  std::vector<Scenario> list;
  // Model changes come in adjacent blocks: starting from model 0, block 5 asks for 1 and block 6
  // for 3. Bypass, a host bypass and the mix extremes follow, and the blocks after 24 run without
  // further edits.
  for (int model = 0; model < 4; ++model)
    for (int channels : {1, 2})
      list.push_back({"model" + std::to_string(model) + "_ch" + std::to_string(channels), 44100.0, channels, busy(model),
                      {{3, kCutoff, 3500.0}, {5, kModel, static_cast<double>((model + 1) % 4)}, {6, kModel, 3.0 - model},
                       {9, kResonance, 100.0}, {10, kPoles, 1.0 - (model % 2)}, {12, kDrive, 100.0},
                       {14, kBypass, 1.0}, {17, kBypass, 0.0}, {18, kInput, 24.0}, {20, -1, 0.0},
                       {22, kMix, 0.0}, {24, kMix, 100.0}, {24, kCutoff, 20000.0}}});
  list.push_back({"highRateStereo", 192000.0, 2, busy(1), {{2, kModel, 3.0}, {8, -1, 0.0}, {9, kAnalog, 0.0}}});
  list.push_back({"lowRateMono", 22050.0, 1, busy(2), {{1, kCutoff, 20000.0}, {4, kModel, 0.0}}});
  return list;
}

// GoogleTest finds this by argument type and prints the name instead of raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class ChainTranscription : public ::testing::TestWithParam<Scenario>
{
};
} // namespace

TEST_P(ChainTranscription, OutputAndSpectrumEqualAStepByStepRewriteOfTheChain)
{
  const Scenario sc = GetParam();
  qvhost::PlugPtr plug = qvhost::makePlug(sc.rate, sc.channels, false);
  Values v = sc.start;
  applyTo(*plug, v);
  // Parameters must be set before the reset on both sides, because the reset reads the bypass
  // value.
  plug->OnReset();
  auto ref = std::make_unique<ReferenceEngine>(getLUT());
  ref->onReset(sc.rate, v);

  std::mt19937 rng(1234);
  // Sizes up to 2600 cover blocks of one, two and three chunks. The fixed seed makes the run
  // repeatable.
  std::uniform_int_distribution<int> sizes(1, 2600);
  std::normal_distribution<double> noise(0.0, 0.3);
  double phase = 0.0;
  for (int block = 0; block < 28; ++block)
  {
    for (const Event& e : sc.events)
      if (e.block == block)
      {
        if (e.param < 0)
        {
          // The host's bypass for one (empty) block marks the history reset as pending.
          plug->SetHostBypass(true);
          Steinberg::Vst::ProcessData data{};
          plug->process(data);
          plug->SetHostBypass(false);
          ref->markHostBypass();
        }
        else
        {
          v[e.param] = e.value;
          applyTo(*plug, v);
        }
      }
    const int n = sizes(rng);
    std::vector<std::vector<double>> in(sc.channels, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
    {
      phase += 2.0 * kPi * 220.0 / sc.rate;
      for (int c = 0; c < sc.channels; ++c)
        in[c][i] = 0.6 * std::sin(phase * (c + 1)) + noise(rng);
    }
    std::vector<std::vector<double>> expected(sc.channels, std::vector<double>(n));
    ref->block(in, expected, n, v);

    // The plug-in works in place, with the same pointers for input and output, so it gets a copy
    // and the reference keeps the untouched input.
    std::vector<std::vector<double>> io = in;
    double* ptrs[2] = {io[0].data(), sc.channels > 1 ? io[1].data() : nullptr};
    plug->ProcessBlock(ptrs, ptrs, n);
    for (int c = 0; c < sc.channels; ++c)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(io[c][i]), std::bit_cast<uint64_t>(expected[c][i]))
          << "block " << block << " channel " << c << " frame " << i << ": " << io[c][i] << " vs " << expected[c][i];

    const float* frame = plug->getFFTData();
    for (int k = 0; k < kFFTSize; ++k)
      ASSERT_EQ(frame[k], ref->newestFrame()[k]) << "block " << block << " bin " << k;
  }
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, ChainTranscription, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return info.param.name; });
