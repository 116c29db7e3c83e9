#pragma once
// One host block laid out as a host lays it out: 32- or 64-bit channel buffers, the output either
// the input buffers themselves (in place) or buffers of its own, and a ProcessData pointing at them.
// Everything is allocated up front, so running a block allocates nothing on the host side.
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace qvhost {

class HostBlock {
public:
  HostBlock(int channels, int maxFrames, int bits, bool inPlace);
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;

  // Writes one input sample (narrowed to float in a 32-bit block).
  void SetInput(int channel, int frame, double value);
  // Reads one output sample, widened to double.
  double Output(int channel, int frame) const;

  // The process data for the next nFrames (<= MaxFrames) with these changes (may be null).
  Steinberg::Vst::ProcessData& Data(int nFrames, Steinberg::Vst::IParameterChanges* changes);

private:
  int mBits;
  std::vector<float> mIn32, mOut32;
  std::vector<double> mIn64, mOut64;
  std::vector<float*> mInPtr32, mOutPtr32;
  std::vector<double*> mInPtr64, mOutPtr64;
  Steinberg::Vst::AudioBusBuffers mInBus{};
  Steinberg::Vst::AudioBusBuffers mOutBus{};
  Steinberg::Vst::ProcessData mData{};
};

} // namespace qvhost
