#pragma once
// The handle in the editor's bottom-right corner: a square of `size` window pixels, drawn as a triangle.
// Dragging rescales the editor (new scale = min(x*s/x0, y*s/y0), clamped by IGraphics::Resize);
// a double click returns it to scale 1. Main thread.
#include "platform/graphics/IControl.h"

namespace iplug::igraphics {

class ICornerResizerControl : public IControl {
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = IColor(255, 127, 127, 127),
                        const IColor& mouseOverColor = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  // Places the square for an editor of the graphics' size at its current draw scale.
  void OnRescale() override;
  bool IsDragging() const { return mDragging; }
  float GetSize() const { return mSize; }

private:
  float mSize;
  IColor mColor, mMouseOverColor, mDragColor;
  bool mDragging = false;
  float mPressX = 0.f, mPressY = 0.f; // editor pixels at the press
};

} // namespace iplug::igraphics
