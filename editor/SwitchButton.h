#pragma once
// An on/off toggle with a label (the bypass switch): on above 0.5, a press flips it. Main thread.
#include "platform/graphics/IControl.h"

#include <string>

class SwitchButton : public iplug::igraphics::IControl {
public:
  SwitchButton(const iplug::igraphics::IRECT& bounds, int paramIdx, const char* label);
  ~SwitchButton() override = default;

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  const std::string& label() const { return mLabel; }

private:
  std::string mLabel;
};
