// The analysis tap that feeds the editor: a 2048-point FIFO of the output, windowed, transformed,
// smoothed and handed over through a four-slot single-producer single-consumer ring; the filter
// settings published for the display, and the closed-form response it draws. One unit, so that the
// audio path's use of the FIFO always brings the editor's entry points into the link.
#include "plugin/Quillovar.h"

#include "dsp/DspConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>

namespace
{
constexpr float kSmoothOld = 0.85f;  // share of the previous frame in each smoothed bin
constexpr float kSmoothNew = 0.15f;
// Largest magnitude kept: a bin of a full-scale float block still smooths without overflow.
constexpr double kMaxMagnitude = 1e38;
} // namespace

void Quillovar::buildAnalysisTables()
{
  mBitReverse.resize(kFFTSize);
  for (int i = 0; i < kFFTSize; ++i)
  {
    int r = 0;
    for (int b = 0; b < kFFTOrder; ++b)
      if (i & (1 << b))
        r |= 1 << (kFFTOrder - 1 - b);
    mBitReverse[static_cast<std::size_t>(i)] = r;
  }
  mTwiddles.resize(kFFTSize / 2);
  for (int k = 0; k < kFFTSize / 2; ++k)
  {
    const double a = k * (-2.0 * qvdsp::kPi) * (1.0 / kFFTSize);
    mTwiddles[static_cast<std::size_t>(k)] = {std::cos(a), std::sin(a)};
  }
}

void Quillovar::buildAnalysisWindow()
{
  constexpr float kTwoPi = 6.2831855f;
  for (int i = 0; i < kFFTSize; ++i)
  {
    const float c = std::cos(static_cast<float>(i) * kTwoPi / 2047.0f);
    mWindow[static_cast<std::size_t>(i)] = (1.0f - c) * 0.5f;
  }
}

void Quillovar::pushNextSampleIntoFFT(float sample)
{
  if (mFifoIndex == kFFTSize)
  {
    computeSpectrumFrame();
    mFifoIndex = 0;
  }
  // One non-finite sample would poison every later frame through the smoothing.
  mFifo[static_cast<std::size_t>(mFifoIndex++)] = std::isfinite(sample) ? sample : 0.0f;
}

void Quillovar::computeSpectrumFrame()
{
  float* work = mFFTWork.data();
  const float* fifo = mFifo.data();
  const float* window = mWindow.data();
  for (int i = 0; i < kFFTSize; ++i)
    work[i] = fifo[i] * window[i];

  const int* rev = mBitReverse.data();
  for (int k = 0; k < kFFTSize; ++k)
    mFFTData[k] = {static_cast<double>(work[rev[k]]), 0.0};

  // Radix-2 decimation in time, in place, unscaled forward transform. The operands are finite,
  // so the plain complex product equals the IEC 60559 one.
  const std::complex<double>* tw = mTwiddles.data();
  for (int s = 1; s <= kFFTOrder; ++s)
  {
    const int span = 1 << s;
    const int half = span >> 1;
    const int stride = 1 << (kFFTOrder - s);
    for (int b = 0; b < kFFTSize; b += span)
    {
      for (int j = 0; j < half; ++j)
      {
        const double wr = tw[j * stride].real();
        const double wi = tw[j * stride].imag();
        const std::complex<double> x = mFFTData[b + j + half];
        const std::complex<double> t{wr * x.real() - wi * x.imag(), wr * x.imag() + wi * x.real()};
        const std::complex<double> u = mFFTData[b + j];
        mFFTData[b + j] = {u.real() + t.real(), u.imag() + t.imag()};
        mFFTData[b + j + half] = {u.real() - t.real(), u.imag() - t.imag()};
      }
    }
  }

  float* smoothed = mSmoothedSpectrum.data();
  for (int k = 0; k < kFFTSize; ++k)
  {
    const double m = std::hypot(mFFTData[k].real(), mFFTData[k].imag());
    work[k] = static_cast<float>(std::min(m, kMaxMagnitude));
    smoothed[k] = kSmoothOld * smoothed[k] + kSmoothNew * work[k];
  }

  const uint32_t w = mSpectrumWriteIndex.load(std::memory_order_relaxed);
  const uint32_t next = (w + 1) & (kNumSpectrumSlots - 1);
  if (next == mSpectrumReadIndex.load(std::memory_order_acquire))
    return; // ring full: the editor has not caught up, drop this frame
  // copy_n, not a fixed-size memcpy, which GCC inlines out of ThreadSanitizer's sight.
  std::copy_n(smoothed, kFFTSize, mSpectrumSlots[w]);
  mSpectrumWriteIndex.store(next, std::memory_order_release);
}

const float* Quillovar::getFFTData() const
{
  uint32_t r = mSpectrumReadIndex.load(std::memory_order_relaxed);
  const uint32_t w = mSpectrumWriteIndex.load(std::memory_order_acquire);
  if (r != w)
  {
    // Only the newest pending frame is shown; the older ones are released with it.
    const uint32_t newest = (w - 1) & (kNumSpectrumSlots - 1);
    std::copy_n(mSpectrumSlots[newest], kFFTSize, mUISpectrum);
    r = w;
  }
  mSpectrumReadIndex.store(r, std::memory_order_release);
  return mUISpectrum;
}

Quillovar::FilterDisplayState Quillovar::getFilterDisplayState() const
{
  FilterDisplayState s;
  s.cutoffHz = mDisplayCutoff.load();
  s.resonance = mDisplayResonance.load();
  s.model = mDisplayModel.load();
  s.fourPole = mDisplayFourPole.load();
  s.sampleRate = mCurrentSampleRate.load();
  return s;
}

float Quillovar::getFilterMagnitudeAtFreq(float freqHz, const FilterDisplayState& state) const
{
  using cplx = std::complex<double>;
  using qvdsp::kPi;
  constexpr float kLowestFreq = 20.0f;   // Hz; lower frequencies are answered for this one
  constexpr double kFloor = 1e-5;        // smallest magnitude returned (-100 dB)

  const float f = freqHz < kLowestFreq ? kLowestFreq : freqHz; // NaN stays NaN
  const double wd = std::tan(static_cast<double>(f) * kPi / state.sampleRate);
  const double wc = std::tan(static_cast<double>(state.cutoffHz) * kPi / state.sampleRate);
  const cplx s{0.0 / wc, wd / wc};
  const float r = state.resonance * 0.01f;
  const double R = static_cast<double>(r);

  // Ladder: four one-poles, feedback from the fourth, output after the second or fourth.
  auto ladder = [&](double poleScale) {
    const cplx h1 = 1.0 / (1.0 + poleScale * s);
    const cplx h2 = h1 * h1;
    const cplx h4 = h2 * h2;
    const double k = (4.0 * R) * 0.99;
    return (state.fourPole ? h4 : h2) / (1.0 + k * h4);
  };
  // State-variable lowpass, one stage or two in series.
  auto svf = [&](const cplx& sv, double d) {
    cplx h = 1.0 / (sv * sv + d * sv + 1.0);
    if (state.fourPole)
      h = h * h;
    return h;
  };

  cplx H{1.0, 0.0};
  double g = 1.0;
  switch (state.model)
  {
  case kModelMoog:
    H = ladder(1.0);
    g = 1.0 + 0.05 * R;
    break;
  case kModelSEM:
  {
    const double d = std::max(2.0 * (1.0 - static_cast<double>(std::min(r, 0.99f))), 0.02);
    H = svf(s, d);
    g = 1.0 + 0.1 * R;
    break;
  }
  case kModelProphet:
    H = ladder(0.92);
    g = 1.0 + 0.45 * R;
    break;
  case kModelWasp:
  {
    // Centred about 6 % above the cutoff, with no floor on the damping.
    const double d = 2.0 * (1.0 - static_cast<double>(std::min(r, 0.995f)));
    const cplx sw = cplx{0.0, wd} / (1.06 * wc);
    H = svf(sw, d);
    g = 1.15;
    break;
  }
  default:
    break;
  }

  double m = std::hypot(g * H.real(), g * H.imag());
  if (!(m >= kFloor))
    m = kFloor;
  return static_cast<float>(m);
}
