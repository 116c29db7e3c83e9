#pragma once
// A rectangle filled with a pattern; takes no mouse. Main thread.
#include "platform/graphics/IControl.h"

namespace iplug::igraphics {

class IPanelControl : public IControl {
public:
  IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false);
  void Draw(IGraphics& g) override;
  void SetPattern(const IPattern& pattern) { mPattern = pattern; SetDirty(false); }

private:
  IPattern mPattern;
  bool mDrawFrame;
};

} // namespace iplug::igraphics
