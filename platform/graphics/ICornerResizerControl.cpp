/*
 * Lets the user scale the editor by dragging its corner. The press point is kept in editor pixels,
 * and each drag derives a scale from it and passes it to IGraphics::Resize. Resize calls back
 * OnRescale, which puts the handle in the corner again.
 */
#include "platform/graphics/ICornerResizerControl.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>

namespace iplug::igraphics {

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
  : IControl(graphicsBounds.GetFromRight(size).GetFromBottom(size)), mSize(size), mColor(color),
    mMouseOverColor(mouseOverColor), mDragColor(dragColor)
{
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  const IColor& c = mDragging ? mDragColor : (mMouseIsOver ? mMouseOverColor : mColor);
  g.FillTriangle(c, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  mDragging = true;
  mPressX = x;
  mPressY = y;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&)
{
  mDragging = false;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  IGraphics* g = GetUI();
  // The press coordinates are divisors below, so zero or negative ones are refused.
  if (!g || !mDragging || mPressX <= 0.f || mPressY <= 0.f)
    return;
  const float s = g->GetDrawScale();
  // Multiplying by the current scale gives window pixels again, so the result does not drift as
  // the scale changes during the drag. Pressed at (500, 400) and dragged to window point (750,
  // 640), the ratios are 1.5 and 1.6, and 1.5 is used.
  const float newScale = std::min(x * s / mPressX, y * s / mPressY);
  g->Resize(g->Width(), g->Height(), newScale, true);
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  mDragging = false;
  if (IGraphics* g = GetUI())
    g->Resize(g->Width(), g->Height(), 1.f, true);
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  const bool was = mMouseIsOver;
  IControl::OnMouseOver(x, y, mod);
  // Hover calls repeat as the pointer moves; only the first one changes the colour and needs a
  // redraw.
  if (!was)
    SetDirty(false);
}

void ICornerResizerControl::OnMouseOut()
{
  const bool was = mMouseIsOver;
  IControl::OnMouseOut();
  if (was)
    SetDirty(false);
}

void ICornerResizerControl::OnRescale()
{
  IGraphics* g = GetUI();
  if (!g)
    return;
  const float s = g->GetDrawScale();
  const float w = static_cast<float>(g->Width()), h = static_cast<float>(g->Height());
  // Dividing by the scale keeps the handle's window size constant: 20 window pixels at scale 2 are
  // 10 editor pixels.
  SetTargetAndDrawRECTs(IRECT(w - mSize / s, h - mSize / s, w, h));
}

} // namespace iplug::igraphics
