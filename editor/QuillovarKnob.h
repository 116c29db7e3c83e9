#pragma once
// Rotary control for the continuous parameters: layered knob, amber dot, value text in the
// bottom 30 px. Drag, wheel, double click (default / typed entry). Main thread.
#include "platform/graphics/IControl.h"

class QuillovarKnob : public iplug::igraphics::IControl {
public:
  QuillovarKnob(const iplug::igraphics::IRECT& bounds, int paramIdx);
  ~QuillovarKnob() override = default;

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  // Indicator angle in degrees (0 = twelve o'clock, clockwise) of a normalised value; not clamped.
  float mapParamToAngle(float value) const { return 210.f + 300.f * value; }

  // Unit appended to the value text, chosen by parameter index.
  static const char* unitSuffix(int paramIdx);

  static constexpr float kValueStripHeight = 30.f; // editor px
};
