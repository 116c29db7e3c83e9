#pragma once
// The processing half of a plug-in: sample rate, block size, channel connections and the block hook.
// Set-up calls run on the host's set-up thread; ProcessBlock and the buffer helpers on the audio thread.
#include "platform/plug/Config.h"

#include <vector>

namespace iplug {

enum ERoute { kInput = 0, kOutput = 1 };

class IPlugProcessor {
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor();

  // inputs/outputs are NChannelsConnected(kInput/kOutput) channel pointers; either may be null with no channels.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Called after each accepted processing set-up and when processing stops.
  virtual void OnReset() {}
  virtual void OnActivate(bool active) { (void)active; }

  double GetSampleRate() const noexcept { return mSampleRate; }
  int GetBlockSize() const noexcept { return mBlockSize; }
  int GetLatency() const noexcept { return mLatency; }
  int GetTailSize() const noexcept { return 0; }
  int NChannelsConnected(ERoute direction) const noexcept { return mChannelsConnected[direction]; }
  // The largest channel count of any configuration in that direction.
  int MaxNChannels(ERoute direction) const noexcept { return mMaxChannels[direction]; }
  // True when (nIn, nOut) is one of the configured channel configurations.
  bool LegalIO(int nIn, int nOut) const noexcept;
  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }

  // Copies the first min(in, out) connected channels and zeroes further outputs; in place is fine.
  void PassThroughBuffers(double** inputs, double** outputs, int nFrames) const noexcept;
  void PassThroughBuffers(float** inputs, float** outputs, int nFrames) const noexcept;
  // Runs the plug-in's block: calls ProcessBlock.
  void ProcessBuffers(double** inputs, double** outputs, int nFrames) { ProcessBlock(inputs, outputs, nFrames); }

  void SetSampleRate(double sampleRate) noexcept { mSampleRate = sampleRate; }
  void SetBlockSize(int blockSize) noexcept { mBlockSize = blockSize; }
  void SetChannelConnections(ERoute direction, int nChannels) noexcept { mChannelsConnected[direction] = nChannels; }

private:
  struct IOConfig {
    int nIn;
    int nOut;
  };
  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  int mLatency = 0;
  int mChannelsConnected[2] = {0, 0};
  int mMaxChannels[2] = {0, 0};
  std::vector<IOConfig> mIOConfigs;
};

} // namespace iplug
