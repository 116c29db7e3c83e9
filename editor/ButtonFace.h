#pragma once
// The look shared by the model buttons, the switch and the slope segments: a rounded rectangle with a
// vertical gradient (amber when selected, grey with a drop shadow when not), an outline and a label.
namespace iplug::igraphics { class IGraphics; struct IRECT; }

class ButtonFace {
public:
  // label may be null or empty: no text is drawn.
  static void draw(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& bounds, bool selected, const char* label);

  static constexpr float kCornerRadius = 4.f; // editor px
  static constexpr float kShadowOffset = 2.f; // editor px, downwards
};
