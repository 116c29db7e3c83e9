#pragma once
// The editor delegate of the GUI toolkit: creates the graphics object through the plug-in's
// graphics factory, lays it out, remembers size and scale between openings. Main thread.
#include "../plug/IEditorDelegate.h"
#include <functional>

namespace iplug::igraphics {

class IGraphics;

class IGEditorDelegate : public iplug::IEditorDelegate {
public:
  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  void* OpenWindow(void* pParent) override;
  void CloseWindow() override;
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  IGraphics* CreateGraphics();
  void LayoutUI(IGraphics* pGraphics);
  IGraphics* GetUI() { return mGraphics.get(); }

  // Installed by the plug-in's constructor.
  std::function<IGraphics*()> mMakeGraphicsFunc;
  std::function<void(IGraphics*)> mLayoutFunc;

protected:
  struct GraphicsDeleter { void operator()(IGraphics* g) const; };
  std::unique_ptr<IGraphics, GraphicsDeleter> mGraphics;
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
};

} // namespace iplug::igraphics
