// The full reset at processing set-up and stop, the VST3 process entry with the host-bypass
// bookkeeping, and the lighter history reset after a host bypass.
#include "plugin/Quillovar.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double kFallbackSampleRate = 44100.0; // Hz, when the host gives none usable
constexpr double kDCBlockerHz = 5.0;            // corner of the DC blocker
constexpr double kDCPoleTimesRate = -2.0 * qvdsp::kPi * kDCBlockerHz; // pole = exp(this / rate)
constexpr double kCutoffGlideStart = 1000.0;    // Hz, the glide start after a full reset
} // namespace

void Quillovar::resetDCBlockers(double rate)
{
  const double coeff = std::exp(kDCPoleTimesRate / rate);
  for (DCBlocker& dc : mDCBlocker)
    dc = {0.0, 0.0, coeff};
}

void Quillovar::resetModels()
{
  for (int ch = 0; ch < kMaxChannels; ++ch)
  {
    mMoog[ch].reset();
    mSEM[ch].reset();
    mProphet[ch].reset();
    mWasp[ch].reset();
  }
}

void Quillovar::OnReset()
{
  double rate = GetSampleRate();
  if (!(rate > 0.0) || !std::isfinite(rate))
    rate = kFallbackSampleRate;
  mCurrentSampleRate.store(rate);

  resetDCBlockers(rate);
  mFadeCurve.build(modelFadeStep(rate));

  std::memset(mOversampled, 0, sizeof(mOversampled));
  std::memset(mDryDelay, 0, sizeof(mDryDelay));

  mBypassFade = GetParam(kBypass)->Value() >= 0.5 ? 1.0 : 0.0;
  mFadeIn = 1.0;
  mResetPending = false;

  resetModels();
  mUpsampler.reset();
  mDownsampler.reset();

  mSmoothedCutoff = kCutoffGlideStart;
  mDriftPhase = 0.0;

  buildAnalysisWindow();
  mFifoIndex = 0;
  std::fill(mFifo.begin(), mFifo.end(), 0.0f);
  std::fill(mFFTWork.begin(), mFFTWork.end(), 0.0f);
  std::fill(mSmoothedSpectrum.begin(), mSmoothedSpectrum.end(), 0.0f);

  mDryDelayLength = kDryDelayLength;
  mDryDelayIndex[0] = mDryDelayIndex[1] = 0;
  std::memset(mDryBuffer, 0, sizeof(mDryBuffer));
}

Steinberg::tresult PLUGIN_API Quillovar::process(Steinberg::Vst::ProcessData& data)
{
  const Steinberg::tresult result = IPlugVST3::process(data);
  if (GetHostBypass())
    mResetPending = true;
  return result;
}

void Quillovar::ResetAudioHistory()
{
  resetDCBlockers(mCurrentSampleRate.load());

  resetModels();

  mDryDelayIndex[0] = mDryDelayIndex[1] = 0;
  std::memset(mDryDelay, 0, sizeof(mDryDelay));

  mUpsampler.reset();
  mDownsampler.reset();

  mSmoothedCutoff = GetParam(kCutoff)->Value();
  const int model = static_cast<int>(GetParam(kModel)->Value());
  mCurrentModel = model;
  mPreviousModel = model;
  mModelFade = 1.0;

  mFifoIndex = 0;
  std::fill(mSmoothedSpectrum.begin(), mSmoothedSpectrum.end(), 0.0f);
}
