/*
 * Draws the string over a background that is skipped at alpha 0, and can fit its rectangles to the
 * measured text once attached.
 */
#include "platform/graphics/ITextControl.h"

#include "platform/graphics/IGraphics.h"

namespace iplug::igraphics {

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
  : IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
  mText = text;
  mIgnoreMouse = true;
}

void ITextControl::Draw(IGraphics& g)
{
  if (mBGColor.A > 0)
    g.FillRect(mBGColor, mRECT);
  if (!mStr.empty())
    g.DrawText(mText, mStr.c_str(), mRECT);
}

void ITextControl::OnAttached()
{
  if (mSetBoundsBasedOnStr)
    SetBoundsBasedOnStr();
}

void ITextControl::SetBoundsBasedOnStr()
{
  IGraphics* g = GetUI();
  // Measuring needs the graphics object, hence the call from OnAttached; an empty string keeps the
  // given bounds.
  if (!g || mStr.empty())
    return;
  IRECT r = mRECT;
  g->MeasureText(mText, mStr.c_str(), r);
  SetTargetAndDrawRECTs(r);
}

} // namespace iplug::igraphics
