/*
 * Owns the parameter objects and passes their values between processor, plug-in and editor. Edits
 * from the UI are stored in the parameter and then announced through OnParamChange. Values bound
 * for the editor go through SendParameterValueFromDelegate, either all at once when the UI opens
 * or, once per frame, just those flagged in mChangedByProcessor. The editor's size is kept here
 * too, clamped to limits before the host view is asked to follow.
 */
#include "platform/plug/IEditorDelegate.h"

#include "platform/plug/IParam.h"

#include <algorithm>

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams) : mChangedByProcessor(nParams)
{
  mParams.reserve(static_cast<size_t>(std::max(0, nParams)));
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

int IEditorDelegate::NParams() const { return static_cast<int>(mParams.size()); }

IParam* IEditorDelegate::GetParam(int paramIdx)
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

// Raises each minimum to at least 1 and each maximum to at least its minimum, since std::clamp
// requires ordered bounds: limits of 0 and 0 become 1 and 1.
void IEditorDelegate::SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
  mMinWidth = std::max(1, minWidth);
  mMaxWidth = std::max(mMinWidth, maxWidth);
  mMinHeight = std::max(1, minHeight);
  mMaxHeight = std::max(mMinHeight, maxHeight);
}

bool IEditorDelegate::ConstrainEditorSize(int& width, int& height) const
{
  const int w = std::clamp(width, mMinWidth, mMaxWidth);
  const int h = std::clamp(height, mMinHeight, mMaxHeight);
  const bool inside = w == width && h == height;
  width = w;
  height = h;
  return inside;
}

bool IEditorDelegate::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
  (void)needsPlatformResize;
  ConstrainEditorSize(viewWidth, viewHeight);
  // Compared before SetEditorSize overwrites the old size.
  const bool differs = viewWidth != mEditorWidth || viewHeight != mEditorHeight;
  SetEditorSize(viewWidth, viewHeight);
  if (differs && mResizeHostView)
    return mResizeHostView(viewWidth, viewHeight);
  return true;
}

void IEditorDelegate::OnUIOpen()
{
  // Cleared before the values are sent, so a change marked during the loop survives for the next
  // frame.
  mChangedByProcessor.Clear();
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, mParams[static_cast<size_t>(i)]->GetNormalized(), true);
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  (void)value;
  (void)normalized;
  OnParamChangeUI(paramIdx, kDelegate);
}

void IEditorDelegate::SendParamChangesFromProcessor()
{
  for (int i = 0; i < NParams(); ++i)
    if (mChangedByProcessor.Take(i))
      SendParameterValueFromDelegate(i, mParams[static_cast<size_t>(i)]->GetNormalized(), true);
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  // Stored first, so an OnParamChange override already reads the new value from the parameter.
  param->SetNormalized(normalizedValue);
  OnParamChange(paramIdx, kUI, -1);
}

} // namespace iplug
