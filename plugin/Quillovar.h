#pragma once
// The plug-in class: one object per host instance, owning all processing state.
#include "platform/vst3/IPlugVST3.h"
#include "plugin/CpuFeatures.h"
#include "plugin/IFilterDisplay.h"
#include "plugin/ModelFadeCurve.h"
#include "plugin/ModelRun.h"
#include "plugin/QuillovarDefs.h"

#include "dsp/DspConstants.h"
#include "dsp/MoogFilter.h"
#include "dsp/Oversampler4x.h"
#include "dsp/ProphetFilter.h"
#include "dsp/SEMFilter.h"
#include "dsp/WaspFilter.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

inline constexpr int kNumSpectrumSlots = 4;      // spectrum hand-over ring, one slot always free
// Write, advance, read over 9 slots delays the dry signal by 8 frames, the lag of the up- and
// down-sampling filters, so dry and wet add without comb filtering.
inline constexpr int kDryDelayLength = 9;

// One-pole DC blocker of one channel.
struct DCBlocker {
  double x1;    // previous input sample
  double y1;    // previous output sample
  double coeff; // pole, set from the sample rate by the resets
};

class Quillovar final : public iplug::IPlugVST3, public IFilterDisplay {
public:
  explicit Quillovar(const iplug::InstanceInfo& info);
  ~Quillovar() override;

  // Main thread: component state (Quillovar's own loader; the writer adds the null-stream answer).
  void OnRestoreState() override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
  // Audio thread.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  // Main thread.
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
  // Audio thread.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  // Set-up thread, while no block runs.
  void OnReset() override;

  // Audio thread: one chunk of 1..kMaxChunkSize frames of 1 or 2 channels; every pointer valid.
  void ProcessChunk(double** inputs, double** outputs, int nFrames, int nChannels);
  // Audio thread: clears filters, oversamplers, dry rings and the analyser input after a host bypass.
  void ResetAudioHistory();
  // Audio thread: one output value per frame into the analysis FIFO.
  void pushNextSampleIntoFFT(float sample);

  // The display's reads (IFilterDisplay).
  const float* getFFTData() const override;
  FilterDisplayState getFilterDisplayState() const override;
  float getFilterMagnitudeAtFreq(float freqHz, const FilterDisplayState& state) const override;

  // The configuration record handed to the platform.
  static iplug::Config MakeConfig();

private:
  // Drive and the model numbered `model` over [begin, end) of the chunk's oversampled samples, in the
  // build of the sample loop this processor runs best.
  void runModel(int model, int nChannels, const double* const* in, double* const* out, int outBase, int begin,
                int end, const ChunkControls& c) noexcept;
  void resetModels();
  // Clears the DC blockers and sets their pole for the sample rate (Hz).
  void resetDCBlockers(double rate);
  void buildAnalysisTables();
  void buildAnalysisWindow();
  void computeSpectrumFrame();

  std::atomic<float> mDisplayCutoff{1000.0f};     // Hz
  std::atomic<float> mDisplayResonance{50.0f};    // percent
  std::atomic<int32_t> mDisplayModel{0};
  std::atomic<bool> mDisplayFourPole{false};
  std::atomic<double> mCurrentSampleRate{44100.0}; // Hz
  double mDryBuffer[kMaxChannels][kMaxChunkSize] = {};
  bool mResetPending = false;                     // audio thread: history reset due after a host bypass
  double mBypassFade = 0.0;                       // 1 = fully bypassed
  double mFadeIn = 1.0;
  double mWetBuffer[kMaxChannels][kMaxChunkSize] = {};
  MoogFilter mMoog[kMaxChannels];
  SEMFilter mSEM[kMaxChannels];
  ProphetFilter mProphet[kMaxChannels];
  WaspFilter mWasp[kMaxChannels];
  double mSmoothedCutoff = 1000.0;                // Hz
  double mDriftPhase = 0.0;                       // radians, never wrapped
  double mLastTuningArg = std::numeric_limits<double>::quiet_NaN(); // tangent argument of mLastTuning
  double mLastTuning = 0.0;
  double mFrameTuning[kMaxChannels][kMaxChunkSize] = {}; // per frame of the chunk, each channel's detune
  double mFrameDrift[kMaxChunkSize] = {};
  Oversampler4x mUpsampler;
  Oversampler4x mDownsampler;
  DCBlocker mDCBlocker[kMaxChannels] = {};
  double mOversampled[kMaxChannels][kOversampleFactor * kMaxChunkSize] = {};
  float mDryDelay[kMaxChannels][kDryDelayLength] = {};
  int32_t mDryDelayIndex[kMaxChannels] = {};
  int32_t mDryDelayLength = 0;                    // 0 until the first OnReset: no dry delay
  std::vector<int32_t> mBitReverse;
  std::vector<std::complex<double>> mTwiddles;
  std::vector<float> mFFTWork;
  std::vector<float> mSmoothedSpectrum;
  mutable float mUISpectrum[kFFTSize] = {};
  std::complex<double> mFFTData[kFFTSize] = {};
  float mSpectrumSlots[kNumSpectrumSlots][kFFTSize] = {};
  std::atomic<uint32_t> mSpectrumWriteIndex{0};   // written by the audio thread only
  mutable std::atomic<uint32_t> mSpectrumReadIndex{0}; // written by the editor thread only
  std::vector<float> mFifo;
  std::vector<float> mWindow;
  int32_t mFifoIndex = 0;
  int32_t mCurrentModel = kModelMoog;
  int32_t mPreviousModel = kModelMoog;
  double mModelFade = 1.0;                        // 1 when no crossfade runs
  int32_t mModelFadeSteps = 0;                    // steps taken since the crossfade began
  ModelFadeCurve mFadeCurve;                      // the crossfade gains at the current sample rate
  const bool mRunAvx2 = cpuRunsAvx2();            // the AVX2 build of the sample loop
};
