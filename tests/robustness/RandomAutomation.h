#pragma once
// Host automation as a busy session sends it: for a block, random points (several per block,
// sorted by offset) on the plug-in's parameters, model switches often enough to land inside a
// running crossfade, and the plug-in's and the host's bypass toggled now and then. Values outside
// 0..1, NaN and infinity come now and then, as a careless host sends them.
#include "host/ParameterChanges.h"

#include <cstdint>
#include <random>

namespace qvtest {

inline constexpr Steinberg::Vst::ParamID kModelId = 2;
inline constexpr Steinberg::Vst::ParamID kBypassId = 9;
inline constexpr Steinberg::Vst::ParamID kHostBypassId = 65536;
inline constexpr int kPluginParamCount = 10; // ids 0..9

class RandomAutomation {
public:
  explicit RandomAutomation(std::uint32_t seed) : mRng(seed) {}

  // Replaces changes with the points of the next block of nFrames.
  void Next(qvhost::ParameterChanges& changes, int nFrames);

  // How likely a block starts the host's bypass; 0 keeps it off.
  void SetHostBypassRate(double perBlock) { mHostBypassRate = perBlock; }
  // Whether the host's bypass is on for the block made last.
  bool HostBypassOn() const { return mHostBypass; }

private:
  double Value();

  std::mt19937 mRng;
  double mHostBypassRate = 0.02;
  bool mHostBypass = false;
};

} // namespace qvtest
