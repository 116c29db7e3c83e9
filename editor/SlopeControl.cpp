/*
 * Reads and writes the normalised value directly: a press stores 0 or 1, and Draw lights one of
 * the two segments by comparing with 0.5.
 */
#include "SlopeControl.h"

#include "ButtonFace.h"

using namespace iplug::igraphics;

SlopeControl::SlopeControl(const IRECT& bounds, int paramIdx)
  : IControl(bounds, kNoParameter, nullptr)
{
  SetParamIdx(paramIdx, 0);
  mDblAsSingleClick = true;
}

IRECT SlopeControl::leftSegment() const
{
  const float half = (mRECT.R - mRECT.L) * 0.5f;
  return IRECT(mRECT.L, mRECT.T, mRECT.L + half, mRECT.B);
}

IRECT SlopeControl::rightSegment() const
{
  const float half = (mRECT.R - mRECT.L) * 0.5f;
  return IRECT(mRECT.R - half, mRECT.T, mRECT.R, mRECT.B);
}

void SlopeControl::Draw(IGraphics& g)
{
  const double v = GetValue(0);
  ButtonFace::draw(g, leftSegment(), v <= 0.5, "12dB");
  ButtonFace::draw(g, rightSegment(), v > 0.5, "24dB");
}

void SlopeControl::OnMouseDown(float x, float, const IMouseMod&)
{
  // The centre itself belongs to the right half: with bounds 460 to 560, x = 510 gives 1.
  SetValue(x < (mRECT.L + mRECT.R) * 0.5f ? 0.0 : 1.0, 0);
  SetDirty(true, -1);
}
