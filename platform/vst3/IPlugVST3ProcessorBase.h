#pragma once
// The VST3 processing glue: host bypass flag, bus arrangements, parameter queues and 32/64-bit buffers.
// Set-up methods run on the host's set-up thread; the Process* methods on the audio thread, without
// allocation, locks or system calls.
#include "platform/plug/IPlugProcessor.h"
#include "platform/vst3/VST3Parameter.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace iplug {

class IEditorDelegate;

class IPlugVST3ProcessorBase : public IPlugProcessor {
public:
  static constexpr int kMaxScratchFrames = 1 << 16; // largest 64-bit scratch block; longer host blocks go in slices

  explicit IPlugVST3ProcessorBase(const Config& config);
  ~IPlugVST3ProcessorBase() override;

  // The host's own bypass: written by the host's changes of parameter 65536 (audio thread) and by state
  // loading (main thread), read at the start of every block.
  bool GetHostBypass() const noexcept { return mHostBypass.load(std::memory_order_relaxed) != 0; }
  void SetHostBypass(bool on) noexcept { mHostBypass.store(on ? 1 : 0, std::memory_order_relaxed); }

  int GetSampleSize() const noexcept { return mSampleSize; }
  // Current arrangement of both buses (they always match).
  Steinberg::Vst::SpeakerArrangement GetBusArrangementInForce() const noexcept { return mArrangement; }

protected:
  // Accepts mono-mono or stereo-stereo only; anything else is refused and the arrangement in force kept.
  bool SetBusArrangements(const Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                          const Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts);
  // Refuses sample sizes other than 32 and 64; stores rate and block size and sizes the scratch buffers.
  // Does not call OnReset. May throw std::bad_alloc.
  bool SetupProcessing(const Steinberg::Vst::ProcessSetup& setup);
  // Applies the last point of each queue: id 65536 to the host bypass, ids below NParams to the
  // parameters, each marked for the open editor's next frame.
  void ProcessParameterChanges(Steinberg::Vst::IParameterChanges* changes, IEditorDelegate& params) noexcept;
  // Passes through while host-bypassed, otherwise runs ProcessBuffers in 64-bit.
  void ProcessAudio(Steinberg::Vst::ProcessData& data) noexcept;

private:
  template <class T> void ProcessSamples(Steinberg::Vst::ProcessData& data) noexcept;

  std::atomic<uint8_t> mHostBypass{0};
  int mSampleSize = Steinberg::Vst::kSample32;
  Steinberg::Vst::SpeakerArrangement mArrangement = Steinberg::Vst::SpeakerArr::kStereo;
  std::vector<double> mScratch; // [in ch0, in ch1, out ch0, out ch1] x mScratchFrames
  int mScratchFrames = 0;
};

} // namespace iplug
