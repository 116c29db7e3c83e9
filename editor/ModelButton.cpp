/*
 * Draws from the shared parameter and writes to it on a press, so choosing one model deselects the
 * others without the buttons knowing of each other.
 */
#include "ModelButton.h"

#include "ButtonFace.h"
#include "DiagnosticLine.h"
#include "platform/plug/IParam.h"

#include <algorithm>

using namespace iplug::igraphics;

ModelButton::ModelButton(const IRECT& bounds, int paramIdx, int modelIndex, const char* label)
  : IControl(bounds, kNoParameter, nullptr), mModelIndex(modelIndex), mLabel(label ? label : "")
{
  SetParamIdx(paramIdx, 0);
  mDblAsSingleClick = true;
}

void ModelButton::Draw(IGraphics& g)
{
  const iplug::IParam* param = GetParam(0);
  const bool selected = param && param->Value() == static_cast<double>(mModelIndex);
  ButtonFace::draw(g, mRECT, selected, mLabel.c_str());
}

void ModelButton::OnMouseDown(float x, float y, const IMouseMod&)
{
  DiagnosticLine("[MDL_DN]").field(" x=", x, 0).field(" y=", y, 0).emit();
  const iplug::IParam* param = GetParam(0);
  if (!param)
    return;
  // The index is a plain value while SetValue takes a normalised one, so it is limited to the
  // parameter's range and then mapped through its shape.
  const double d = param->Constrain(static_cast<double>(mModelIndex));
  const double n = std::clamp(param->GetShape().ValueToNormalized(d, *param), 0.0, 1.0);
  SetValue(n, 0);
  SetDirty(true, -1);
}
