#pragma once
// Tells single from double clicks by time and distance between presses of the same button.
#include <cstdint>

namespace iplug::x11 {

class ClickCounter {
public:
  static constexpr uint32_t kDoubleClickMs = 400; // longest gap between the two presses
  static constexpr int kDoubleClickPixels = 4;    // farthest the second press may land, per axis

  // 1 for a first click, 2 for the second click of a double click; the click after a
  // double click starts a new run. timeMs is the X server's time, which wraps.
  int Press(int button, int x, int y, uint32_t timeMs);
  void Reset() { mCount = 0; }

private:
  int mButton = 0;
  int mX = 0, mY = 0;
  uint32_t mTimeMs = 0;
  int mCount = 0;
};

} // namespace iplug::x11
