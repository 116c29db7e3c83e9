/*
 * Fills a solid pattern directly and a gradient through a path, then draws the optional frame last
 * so that the fill does not cover it.
 */
#include "platform/graphics/IPanelControl.h"

#include "platform/graphics/IGraphics.h"

namespace iplug::igraphics {

IPanelControl::IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame)
  : IControl(bounds), mPattern(pattern), mDrawFrame(drawFrame)
{
  mIgnoreMouse = true;
}

void IPanelControl::Draw(IGraphics& g)
{
  if (mPattern.mType == EPatternType::Solid)
    g.FillRect(mPattern.GetStartColor(), mRECT);
  else {
    g.PathRect(mRECT);
    g.PathFill(mPattern);
  }
  if (mDrawFrame)
    g.DrawRect(COLOR_BLACK, mRECT);
}

} // namespace iplug::igraphics
