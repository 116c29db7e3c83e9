/*
 * Turns the control's normalised value into a 1-based frame number and draws that frame into the
 * control's bounds.
 */
#include "platform/graphics/IBitmapControl.h"

#include "platform/graphics/IGraphics.h"

#include <cmath>

namespace iplug::igraphics {

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
  : IControl(IRECT(x, y, x + bitmap.FW(), y + bitmap.FH()), paramIdx), mBitmap(bitmap), mBlend(blend)
{
}

IBitmapControl::IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EBlend blend)
  : IControl(bounds, paramIdx), mBitmap(bitmap), mBlend(blend)
{
}

void IBitmapControl::Draw(IGraphics& g)
{
  int frame = 1;
  // Rounds to the nearest frame: with 5 frames, 0.5 gives 1 + lround(2.0) = 3, and 1.0 gives 5.
  if (mBitmap.N() > 1)
    frame = 1 + static_cast<int>(std::lround(GetValue() * static_cast<double>(mBitmap.N() - 1)));
  g.DrawBitmapFrame(mBitmap, mRECT, frame, &mBlend);
}

} // namespace iplug::igraphics
