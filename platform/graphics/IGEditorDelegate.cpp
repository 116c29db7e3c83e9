// Placeholder until the toolkit lands: no editor can open.
#include "IGEditorDelegate.h"

namespace iplug::igraphics {
IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}
IGEditorDelegate::~IGEditorDelegate() = default;
void* IGEditorDelegate::OpenWindow(void*) { return nullptr; }
void IGEditorDelegate::CloseWindow() {}
void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  IEditorDelegate::SendParameterValueFromDelegate(paramIdx, value, normalized);
}
IGraphics* IGEditorDelegate::CreateGraphics() { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }
void IGEditorDelegate::LayoutUI(IGraphics* g) { if (mLayoutFunc) mLayoutFunc(g); }
void IGEditorDelegate::GraphicsDeleter::operator()(IGraphics*) const {}
} // namespace iplug::igraphics
