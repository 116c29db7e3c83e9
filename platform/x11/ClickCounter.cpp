/*
 * Compares each press with the one before; a double click needs the same button, close in time and
 * place.
 */
#include "platform/x11/ClickCounter.h"

#include <cstdlib>

namespace iplug::x11 {

int ClickCounter::Press(int button, int x, int y, uint32_t timeMs)
{
  const bool near = std::abs(x - mX) <= kDoubleClickPixels && std::abs(y - mY) <= kDoubleClickPixels;
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const bool soon = static_cast<uint32_t>(timeMs - mTimeMs) <= kDoubleClickMs;
  if (mCount == 1 && button == mButton && near && soon)
    mCount = 2;
  else
    mCount = 1;
  mButton = button;
  mX = x;
  mY = y;
  mTimeMs = timeMs;
  return mCount;
}

} // namespace iplug::x11
