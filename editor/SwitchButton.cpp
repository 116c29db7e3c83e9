/*
 * Shows a parameter as an on/off button and flips its value on every press, which SetDirty then
 * passes to the parameter.
 */
#include "SwitchButton.h"

#include "ButtonFace.h"

using namespace iplug::igraphics;

SwitchButton::SwitchButton(const IRECT& bounds, int paramIdx, const char* label)
  : IControl(bounds, kNoParameter, nullptr), mLabel(label ? label : "")
{
  SetParamIdx(paramIdx, 0);
  // The second press of a double click also arrives at OnMouseDown, so two fast clicks flip twice.
  mDblAsSingleClick = true;
}

void SwitchButton::Draw(IGraphics& g)
{
  ButtonFace::draw(g, mRECT, GetValue(0) > 0.5, mLabel.c_str());
}

void SwitchButton::OnMouseDown(float, float, const IMouseMod&)
{
  SetValue(GetValue(0) > 0.5 ? 0.0 : 1.0, 0);
  SetDirty(true, -1);
}
