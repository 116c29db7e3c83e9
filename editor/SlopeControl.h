#pragma once
// The slope selector: two segments "12dB" (value <= 0.5) and "24dB"; a press selects the half under
// the pointer. Main thread.
#include "platform/graphics/IControl.h"

class SlopeControl : public iplug::igraphics::IControl {
public:
  SlopeControl(const iplug::igraphics::IRECT& bounds, int paramIdx);
  ~SlopeControl() override = default;

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  // The two segments of the bounds, left "12dB" and right "24dB".
  iplug::igraphics::IRECT leftSegment() const;
  iplug::igraphics::IRECT rightSegment() const;
};
