/*
 * Connects the host's audio calls to a double-precision engine. SetBusArrangements and
 * SetupProcessing fix the channel layout, sample format and scratch memory beforehand, so that
 * ProcessAudio has no need to allocate. For each block ProcessParameterChanges applies host
 * automation and ProcessAudio picks the sample type; 64-bit buffers go straight to the engine,
 * while 32-bit ones are converted through mScratch in chunks.
 */
#include "platform/vst3/IPlugVST3ProcessorBase.h"

#include "platform/plug/IEditorDelegate.h"
#include "platform/plug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {
constexpr int kScratchChannels = 2; // per direction
// Finite engine output beyond float range saturates instead of turning into infinity for 32-bit hosts.
constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());

// The bus's channel pointers in sample type T (float: 32-bit, double: 64-bit).
template <class T> T** ChannelPointers(const AudioBusBuffers& bus) noexcept
{
  // The two pointers share a union in AudioBusBuffers, so T must match the sample size the host
  // declared for this block.
  if constexpr (sizeof(T) == sizeof(double))
    return reinterpret_cast<T**>(bus.channelBuffers64);
  else
    return reinterpret_cast<T**>(bus.channelBuffers32);
}
} // namespace

IPlugVST3ProcessorBase::IPlugVST3ProcessorBase(const Config& config) : IPlugProcessor(config)
{
  mArrangement = MaxNChannels(kOutput) >= 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
}

IPlugVST3ProcessorBase::~IPlugVST3ProcessorBase() = default;

bool IPlugVST3ProcessorBase::SetBusArrangements(const SpeakerArrangement* inputs, int32 numIns,
                                                const SpeakerArrangement* outputs, int32 numOuts)
{
  // The null tests come before the first elements are read. Input and output must have the same
  // layout, so mono to stereo is refused.
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs || inputs[0] != outputs[0])
    return false;
  const SpeakerArrangement arr = inputs[0];
  if (arr != SpeakerArr::kMono && arr != SpeakerArr::kStereo)
    return false;
  const int n = SpeakerArr::getChannelCount(arr);
  // Checked before anything is stored, so a refused request keeps the previous arrangement and
  // connections.
  if (!LegalIO(n, n))
    return false;
  mArrangement = arr;
  SetChannelConnections(kInput, n);
  SetChannelConnections(kOutput, n);
  return true;
}

bool IPlugVST3ProcessorBase::SetupProcessing(const ProcessSetup& setup)
{
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
    return false;
  const int frames = std::clamp(setup.maxSamplesPerBlock, 1, kMaxScratchFrames);
  if (frames != mScratchFrames) {
    // Allocated before the swap, so if this throws, the old buffer and mScratchFrames still match.
    // 512 frames need 512 * 2 channels * 2 directions = 2048 doubles.
    std::vector<double> scratch(static_cast<size_t>(frames) * kScratchChannels * 2, 0.0);
    mScratch.swap(scratch);
    mScratchFrames = frames;
  }
  mSampleSize = setup.symbolicSampleSize;
  SetSampleRate(setup.sampleRate);
  // The engine is told the host's full block size, not the clamped scratch length.
  SetBlockSize(setup.maxSamplesPerBlock);
  return true;
}

void IPlugVST3ProcessorBase::ProcessParameterChanges(IParameterChanges* changes, IEditorDelegate& params) noexcept
{
  if (!changes)
    return;
  const int32 nQueues = changes->getParameterCount();
  for (int32 q = 0; q < nQueues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue)
      continue;
    const int32 nPoints = queue->getPointCount();
    if (nPoints <= 0)
      continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    // Only the queue's last point is used and its offset is ignored, so the final value applies to
    // the whole block.
    if (queue->getPoint(nPoints - 1, offset, value) != kResultOk || !std::isfinite(value))
      continue;
    value = std::clamp(value, 0.0, 1.0);
    const ParamID id = queue->getParameterId();
    if (id == kHostBypassParamID) {
      // The bypass is handled apart because its ID is no index into the plug-in's parameters.
      SetHostBypass(value > 0.5);
    } else if (id < static_cast<ParamID>(params.NParams())) {
      params.GetParam(static_cast<int>(id))->SetNormalized(value);
      params.MarkParamChangedByProcessor(static_cast<int>(id));
    }
  }
}

template <class T> void IPlugVST3ProcessorBase::ProcessSamples(ProcessData& data) noexcept
{
  constexpr bool k64 = sizeof(T) == sizeof(double);
  const int nFrames = data.numSamples;
  // Returns how many leading channels of the first bus are usable, stopping at the first null
  // pointer. Two channels with a null second pointer count as 1, so loops below the count need no
  // null checks.
  auto channels = [](AudioBusBuffers* buses, int32 count, int maxChannels, T**& ptrs) {
    ptrs = nullptr;
    if (!buses || count <= 0)
      return 0;
    ptrs = ChannelPointers<T>(buses[0]);
    if (!ptrs)
      return 0;
    const int n = std::clamp(static_cast<int>(buses[0].numChannels), 0, maxChannels);
    for (int c = 0; c < n; ++c)
      if (!ptrs[c])
        return c;
    return n;
  };
  T** in = nullptr;
  T** out = nullptr;
  const int nIn = channels(data.inputs, data.numInputs, kScratchChannels, in);
  const int nOut = channels(data.outputs, data.numOutputs, kScratchChannels, out);
  // Set again for each block, because the buffers supplied may hold fewer channels than the agreed
  // arrangement.
  SetChannelConnections(kInput, nIn);
  SetChannelConnections(kOutput, nOut);
  if (nIn == 0)
    in = nullptr;
  if (nOut == 0)
    out = nullptr;

  // Output channels beyond the ones processed stay silent.
  if (data.outputs && data.numOutputs > 0) {
    for (int32 b = 0; b < data.numOutputs; ++b) {
      AudioBusBuffers& bus = data.outputs[b];
      // A flag left set would tell the host that a channel is silent although audio is written to
      // it below.
      bus.silenceFlags = 0;
      T** ptrs = ChannelPointers<T>(bus);
      if (!ptrs)
        continue;
      // The first bus starts after its processed channels; further buses are cleared entirely.
      for (int32 c = (b == 0 ? nOut : 0); c < bus.numChannels; ++c)
        if (ptrs[c])
          std::memset(ptrs[c], 0, sizeof(T) * static_cast<size_t>(nFrames));
    }
  }

  // Tested after the clearing above, so surplus channels are silent under bypass too.
  if (GetHostBypass()) {
    PassThroughBuffers(in, out, nFrames);
    return;
  }
  if constexpr (k64) {
    ProcessBuffers(in, out, nFrames);
  } else {
    // There is no scratch memory until SetupProcessing has succeeded, so the engine is not run.
    if (mScratchFrames <= 0) {
      PassThroughBuffers(static_cast<T**>(nullptr), out, nFrames);
      return;
    }
    double* scratchIn[kScratchChannels];
    double* scratchOut[kScratchChannels];
    for (int c = 0; c < kScratchChannels; ++c) {
      // Inputs come first, then outputs: with 512 frames the inputs start at 0 and 512, the
      // outputs at 1024 and 1536.
      scratchIn[c] = mScratch.data() + static_cast<size_t>(c) * static_cast<size_t>(mScratchFrames);
      scratchOut[c] = mScratch.data() + static_cast<size_t>(kScratchChannels + c) * static_cast<size_t>(mScratchFrames);
    }
    // Blocks longer than the scratch are split: 1200 frames with 512 of scratch run as 512, 512
    // and 176.
    for (int pos = 0; pos < nFrames; pos += mScratchFrames) {
      const int n = std::min(mScratchFrames, nFrames - pos);
      for (int c = 0; c < nIn; ++c)
        for (int i = 0; i < n; ++i)
          scratchIn[c][i] = static_cast<double>(in[c][pos + i]);
      ProcessBuffers(nIn ? scratchIn : nullptr, nOut ? scratchOut : nullptr, n);
      for (int c = 0; c < nOut; ++c)
        for (int i = 0; i < n; ++i)
          out[c][pos + i] = static_cast<T>(std::clamp(scratchOut[c][i], -kFloatMax, kFloatMax));
    }
  }
}

void IPlugVST3ProcessorBase::ProcessAudio(ProcessData& data) noexcept
{
  // Hosts may send an empty block just to deliver parameter changes; there is no audio to touch
  // then.
  if (data.numSamples <= 0)
    return;
  if (data.symbolicSampleSize == kSample64)
    ProcessSamples<double>(data);
  else if (data.symbolicSampleSize == kSample32)
    ProcessSamples<float>(data);
}

} // namespace iplug
