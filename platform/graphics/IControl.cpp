/*
 * Holds a control's normalised values and moves them between the user, the delegate and other
 * controls. User edits go through SetDirty(true), which clamps, sends and updates peers. Values
 * from the host or a peer go through SetValueFromDelegate, which only stores and marks for redraw.
 */
#include "platform/graphics/IControl.h"

#include "platform/graphics/IGEditorDelegate.h"
#include "platform/graphics/IGraphics.h"
#include "platform/plug/IParam.h"

#include <algorithm>

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
  : mRECT(bounds), mTargetRECT(bounds), mVals(1), mActionFunc(std::move(actionFunc))
{
  mVals[0].paramIdx = paramIdx;
}

IControl::~IControl() = default;

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::OnMouseDblClick(float, float, const IMouseMod&) {}
void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}
void IControl::OnMouseOver(float, float, const IMouseMod&) { mMouseIsOver = true; }
void IControl::OnMouseOut() { mMouseIsOver = false; }

void IControl::OnTextEntryCompletion(const char* str, int valIdx)
{
  const IParam* param = GetParam(valIdx);
  if (!param || !str)
    return;
  double plain = 0.0;
  if (!param->StringToValue(str, plain)) // no value in the text: keep the parameter as it is
    return;
  // Constrain works on the plain value, so it has to run before the conversion to normalised.
  SetValueFromUserInput(param->ToNormalized(param->Constrain(plain)), valIdx);
}

void IControl::SetValue(double value, int valIdx)
{
  if (valIdx >= 0 && valIdx < NVals())
    mVals[static_cast<size_t>(valIdx)].value = value;
}

double IControl::GetValue(int valIdx) const
{
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  // While the user holds the control, its own value wins; a host echo would otherwise pull it back
  // during the drag.
  if (mGraphics && mGraphics->GetCapturedControl() == this)
    return;
  if (GetValue(valIdx) != value) {
    SetValue(value, valIdx);
    // False keeps the value from being sent on again; with true, two peers on one parameter would
    // keep updating each other.
    SetDirty(false, valIdx);
  }
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  SetValue(value, valIdx);
  SetDirty(true, valIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  // kNoValIdx widens the range to all values; another index gives a range of one, and an index
  // outside the list gives an empty loop.
  const int first = valIdx == kNoValIdx ? 0 : valIdx;
  const int last = valIdx == kNoValIdx ? NVals() - 1 : valIdx;
  for (int i = std::max(0, first); i <= last && i < NVals(); ++i) {
    double& v = mVals[static_cast<size_t>(i)].value;
    // Clamping happens even without the action, so a stored 1.2 becomes 1.0 at the next
    // SetDirty(false).
    v = std::clamp(v, 0.0, 1.0);
  }
  mDirty = true;
  if (!triggerAction)
    return;
  for (int i = std::max(0, first); i <= last && i < NVals(); ++i) {
    const int paramIdx = mVals[static_cast<size_t>(i)].paramIdx;
    if (paramIdx > kNoParameter && mDelegate) {
      mDelegate->SendParameterValueFromUI(paramIdx, mVals[static_cast<size_t>(i)].value);
      if (mGraphics)
        mGraphics->UpdatePeers(this, i);
    }
  }
  // Runs once per call, after the values were sent, however many values the range covers and even
  // when none is linked.
  if (mActionFunc)
    mActionFunc(this);
}

void IControl::SetParamIdx(int paramIdx, int valIdx)
{
  if (valIdx < 0)
    return;
  // Grows the list on demand: index 2 on a control with one value makes three, and index 1 stays
  // unlinked at 0.0.
  if (valIdx >= NVals())
    mVals.resize(static_cast<size_t>(valIdx) + 1);
  mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
}

int IControl::GetParamIdx(int valIdx) const
{
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx : kNoParameter;
}

const IParam* IControl::GetParam(int valIdx) const
{
  const int paramIdx = GetParamIdx(valIdx);
  if (paramIdx <= kNoParameter || !mDelegate)
    return nullptr;
  return static_cast<const IEditorDelegate*>(mDelegate)->GetParam(paramIdx);
}

// The lowest index wins when several values share the parameter.
int IControl::LinkedToParam(int paramIdx) const
{
  for (int i = 0; i < NVals(); ++i)
    if (mVals[static_cast<size_t>(i)].paramIdx == paramIdx)
      return i;
  return kNoValIdx;
}

void IControl::PromptUserInput(const IRECT& bounds, int valIdx)
{
  if (mDisablePrompt || !mGraphics)
    return;
  mGraphics->PromptUserInput(*this, bounds, valIdx);
}

void IControl::SetGraphics(IGraphics* g, IGEditorDelegate* d, int tag, const char* group)
{
  mGraphics = g;
  mDelegate = d;
  mTag = tag;
  mGroup = group ? group : "";
}

} // namespace iplug::igraphics
