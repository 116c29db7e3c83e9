#pragma once
// Shows one frame of a bitmap at its own size in editor pixels; with a parameter, the frame follows
// the value. Main thread.
#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IControl.h"

namespace iplug::igraphics {

class IBitmapControl : public IControl {
public:
  // Bounds from (x, y), one frame of the bitmap large (FW x FH editor pixels).
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter, EBlend blend = EBlend::Default);
  IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter, EBlend blend = EBlend::Default);
  void Draw(IGraphics& g) override;
  const IBitmap& GetBitmap() const { return mBitmap; }

private:
  IBitmap mBitmap;
  IBlend mBlend;
};

} // namespace iplug::igraphics
