/*
 * Controls the lifetime of the graphics object and passes parameter values from the host to its
 * controls. Opening creates, sizes, attaches and lays out the graphics; closing saves its size and
 * destroys it, so controls exist only between the two.
 */
#include "platform/graphics/IGEditorDelegate.h"

#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IPlatformView.h"
#include "platform/plug/IParam.h"

namespace iplug::igraphics {

IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate() = default;

void* IGEditorDelegate::OpenWindow(void* pParent)
{
  bool created = false;
  if (!mGraphics) {
    IGraphics* g = CreateGraphics();
    if (!g)
      return nullptr;
    mGraphics.reset(g);
    created = true;
    // Runs before the layout, so controls are built with the restored size and scale already in
    // place.
    if (mLastWidth != 0 && mLastHeight != 0 && mLastScale != 0.f)
      mGraphics->Resize(mLastWidth, mLastHeight, mLastScale, true);
  }
  mGraphics->OpenWindow(pParent);
  const auto* view = static_cast<const IPlatformView*>(pParent);
  mGraphics->SetScreenScale(view ? view->GetScreenScale() : 1.f);
  // Comes after SetScreenScale because LoadBitmap picks its file by the screen scale. An editor
  // that is already open keeps its controls and is not laid out twice.
  if (created)
    LayoutUI(mGraphics.get());
  OnUIOpen();
  return mGraphics.get();
}

void IGEditorDelegate::CloseWindow()
{
  if (!mGraphics)
    return;
  // Has to be read before the reset below destroys the graphics.
  mLastWidth = mGraphics->Width();
  mLastHeight = mGraphics->Height();
  mLastScale = mGraphics->GetDrawScale();
  mGraphics->CloseWindow();
  mGraphics.reset();
  OnUIClose();
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  if (IGraphics* g = mGraphics.get()) {
    double v = value;
    if (!normalized) {
      const IParam* param = GetParam(paramIdx);
      // Controls hold normalised values, so plain ones are converted once here; the base call
      // below still gets the original value and flag.
      v = param ? param->ToNormalized(value) : value;
    }
    for (int i = 0; i < g->NControls(); ++i) {
      IControl* c = g->GetControl(i);
      if (c == g->GetCapturedControl())
        continue;
      const int valIdx = c->LinkedToParam(paramIdx);
      if (valIdx != kNoValIdx)
        c->SetValueFromDelegate(v, valIdx);
    }
  }
  IEditorDelegate::SendParameterValueFromDelegate(paramIdx, value, normalized);
}

IGraphics* IGEditorDelegate::CreateGraphics() { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }

void IGEditorDelegate::LayoutUI(IGraphics* g)
{
  if (mLayoutFunc && g)
    mLayoutFunc(g);
}

// The header only forward-declares IGraphics; the delete sits here, where the type is complete.
void IGEditorDelegate::GraphicsDeleter::operator()(IGraphics* g) const { delete g; }

} // namespace iplug::igraphics
