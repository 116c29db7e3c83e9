/*
 * Allocates the sample storage once and wires it up: the ProcessData points at the buses, the
 * buses at the channel tables, the tables at the samples. Filling input, processing and reading
 * output all work on that memory. mBits picks the set of buffers in use; the other set stays
 * empty.
 */
#include "HostBlock.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace qvhost {

HostBlock::HostBlock(int channels, int maxFrames, int bits, bool inPlace)
  : mBits(bits) {
  const size_t n = static_cast<size_t>(channels) * static_cast<size_t>(maxFrames);
  for (int c = 0; c < channels; ++c) {
    // With 2 channels of 512 frames, n is 1024 and channel 1 starts at 512.
    const size_t at = static_cast<size_t>(c) * static_cast<size_t>(maxFrames);
    if (bits == 64) {
      // Resizing to the same n for later channels moves nothing, so pointers stored earlier stay
      // valid.
      mIn64.resize(n, 0.0);
      mOut64.resize(n, 0.0);
      mInPtr64.push_back(mIn64.data() + at);
      mOutPtr64.push_back(inPlace ? mIn64.data() + at : mOut64.data() + at);
    } else {
      mIn32.resize(n, 0.0f);
      mOut32.resize(n, 0.0f);
      mInPtr32.push_back(mIn32.data() + at);
      mOutPtr32.push_back(inPlace ? mIn32.data() + at : mOut32.data() + at);
    }
  }
  mInBus.numChannels = channels;
  mOutBus.numChannels = channels;
  if (bits == 64) {
    mInBus.channelBuffers64 = mInPtr64.data();
    mOutBus.channelBuffers64 = mOutPtr64.data();
  } else {
    mInBus.channelBuffers32 = mInPtr32.data();
    mOutBus.channelBuffers32 = mOutPtr32.data();
  }
  mData.processMode = kRealtime;
  mData.symbolicSampleSize = bits == 64 ? kSample64 : kSample32;
  mData.numInputs = 1;
  mData.numOutputs = 1;
  mData.inputs = &mInBus;
  mData.outputs = &mOutBus;
}

void HostBlock::SetInput(int channel, int frame, double value) {
  if (mBits == 64)
    mInPtr64[static_cast<size_t>(channel)][frame] = value;
  else
    mInPtr32[static_cast<size_t>(channel)][frame] = static_cast<float>(value);
}

// In place this reads the input memory, so a SetInput after processing changes the result.
double HostBlock::Output(int channel, int frame) const {
  if (mBits == 64) return mOutPtr64[static_cast<size_t>(channel)][frame];
  return static_cast<double>(mOutPtr32[static_cast<size_t>(channel)][frame]);
}

ProcessData& HostBlock::Data(int nFrames, IParameterChanges* changes) {
  mData.numSamples = nFrames;
  mData.inputParameterChanges = changes;
  return mData;
}

} // namespace qvhost
