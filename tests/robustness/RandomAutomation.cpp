/*
 * Turns one seeded generator into parameter points, one block per call. Next rolls for each
 * parameter whether it moves, sorts the offsets it draws and adds a value at each, then may flip
 * the host's bypass, whose state carries over between blocks. All draws share mRng, so the same
 * seed, rates and block sizes repeat the same points, and one extra draw shifts those after it.
 */
#include "RandomAutomation.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace qvtest {

namespace {
constexpr double kPointChance = 0.5;        // per parameter and block
constexpr double kModelSwitchChance = 0.3;  // per block: crossfades overlap constantly
constexpr double kBypassToggleChance = 0.05;
constexpr int kMaxPointsPerQueue = 4;
constexpr double kHostBypassEndChance = 0.25;
constexpr double kHostileValueChance = 0.02; // per value: out of range, NaN or infinity
} // namespace

double RandomAutomation::Value() {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The four hostile kinds are equally likely, so NaN comes about once in 200 values.
  if (unit(mRng) < kHostileValueChance) {
    switch (std::uniform_int_distribution<int>(0, 3)(mRng)) {
    case 0: return -0.5;
    case 1: return 1.5;
    case 2: return std::numeric_limits<double>::quiet_NaN();
    default: return std::numeric_limits<double>::infinity();
    }
  }
  return unit(mRng);
}

void RandomAutomation::Next(qvhost::ParameterChanges& changes, int nFrames) {
  changes.clear();
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // With 0 or 1 frames the range is 0..0; an upper bound of -1 would break the distribution's
  // precondition.
  std::uniform_int_distribution<int> offset(0, std::max(0, nFrames - 1));
  std::uniform_int_distribution<int> count(1, kMaxPointsPerQueue);
  auto addPoints = [&](Steinberg::Vst::ParamID id, int n, auto value) {
    std::vector<int> at(static_cast<size_t>(n));
    for (int& o : at) o = offset(mRng);
    std::sort(at.begin(), at.end());
    for (int o : at) changes.add(id, value(), o);
  };
  for (int id = 0; id < kPluginParamCount; ++id) {
    if (id == static_cast<int>(kModelId)) {
      if (unit(mRng) < kModelSwitchChance) addPoints(kModelId, count(mRng), [&] { return Value(); });
    } else if (id == static_cast<int>(kBypassId)) {
      if (unit(mRng) < kBypassToggleChance) addPoints(kBypassId, count(mRng), [&] { return unit(mRng) < 0.5 ? 0.0 : 1.0; });
    } else if (unit(mRng) < kPointChance) {
      addPoints(static_cast<Steinberg::Vst::ParamID>(id), count(mRng), [&] { return Value(); });
    }
  }
  // The host's bypass stays on for a few blocks only: the filter is what the soak is after.
  if (unit(mRng) < (mHostBypass ? kHostBypassEndChance : mHostBypassRate)) {
    // Flipped before the point is added, so HostBypassOn reports the new state for the whole block
    // even when the offset is late.
    mHostBypass = !mHostBypass;
    changes.add(kHostBypassId, mHostBypass ? 1.0 : 0.0, offset(mRng));
  }
}

} // namespace qvtest
