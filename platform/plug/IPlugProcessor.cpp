/*
 * Parses the supported channel layouts, checks proposed layouts against them and copies audio
 * straight through. The constructor starts with the largest channel counts as connected; later
 * calls may change those counts, and the pass-through uses whatever is connected at the time.
 * ProcessBlock passes audio through unless a derived class overrides it.
 */
#include "platform/plug/IPlugProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace iplug {

namespace {

template <class T> void PassThrough(T** inputs, int nIn, T** outputs, int nOut, int nFrames) noexcept
{
  if (!outputs || nFrames <= 0)
    return;
  // With one input and two outputs, the second output is filled with silence, as is an output
  // whose input pointer is null.
  const int nCopy = inputs ? std::min(nIn, nOut) : 0;
  for (int c = 0; c < nOut; ++c) {
    T* out = outputs[c];
    if (!out)
      continue;
    const T* in = c < nCopy ? inputs[c] : nullptr;
    if (in) {
      // Nothing needs copying when the buffers are the same, and memmove copes with partial
      // overlap.
      if (in != out)
        std::memmove(out, in, sizeof(T) * static_cast<size_t>(nFrames));
    } else {
      std::memset(out, 0, sizeof(T) * static_cast<size_t>(nFrames));
    }
  }
}

} // namespace

IPlugProcessor::IPlugProcessor(const Config& config) : mLatency(config.latency)
{
  // "1-1 2-2": space-separated configurations of input-output channel counts.
  const char* p = config.channelIOStr ? config.channelIOStr : "";
  while (*p) {
    char* end = nullptr;
    const long nIn = std::strtol(p, &end, 10);
    // A malformed pair ends the parsing but keeps the pairs already read.
    if (end == p || *end != '-')
      break;
    p = end + 1;
    const long nOut = std::strtol(p, &end, 10);
    if (end == p)
      break;
    mIOConfigs.push_back({static_cast<int>(nIn), static_cast<int>(nOut)});
    // The maxima are taken per direction, so "1-2 2-1" starts with 2 and 2 connected, a pair that
    // LegalIO refuses.
    mMaxChannels[kInput] = std::max(mMaxChannels[kInput], static_cast<int>(nIn));
    mMaxChannels[kOutput] = std::max(mMaxChannels[kOutput], static_cast<int>(nOut));
    p = end;
    while (*p == ' ')
      ++p;
  }
  mChannelsConnected[kInput] = mMaxChannels[kInput];
  mChannelsConnected[kOutput] = mMaxChannels[kOutput];
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  PassThroughBuffers(inputs, outputs, nFrames);
}

bool IPlugProcessor::LegalIO(int nIn, int nOut) const noexcept
{
  for (const auto& io : mIOConfigs)
    if (io.nIn == nIn && io.nOut == nOut)
      return true;
  return false;
}

void IPlugProcessor::PassThroughBuffers(double** inputs, double** outputs, int nFrames) const noexcept
{
  PassThrough(inputs, mChannelsConnected[kInput], outputs, mChannelsConnected[kOutput], nFrames);
}

void IPlugProcessor::PassThroughBuffers(float** inputs, float** outputs, int nFrames) const noexcept
{
  PassThrough(inputs, mChannelsConnected[kInput], outputs, mChannelsConnected[kOutput], nFrames);
}

} // namespace iplug
