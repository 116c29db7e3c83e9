#pragma once
// The editor delegate of the GUI toolkit: creates the graphics object through the plug-in's
// graphics factory, lays it out, remembers size and scale between openings. Main thread.
//
// The window that shows the editor calls, in order:
//   OpenWindow(IPlatformView* or nullptr) -> GetUI() -> per timer tick GetUI()->OnTimerTick() and
//   GetUI()->Draw(w, h) with its GL context current -> GetUI()->ReleaseDrawContext() with the context
//   still current -> CloseWindow().
#include "platform/plug/IEditorDelegate.h"
#include <functional>
#include <memory>
#include <string>

namespace iplug::igraphics {

class IGraphics;

class IGEditorDelegate : public iplug::IEditorDelegate {
public:
  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // Creates the graphics (if none) through mMakeGraphicsFunc, applies the size and scale remembered at
  // the last closing (Resize(w, h, scale, true)) when all are non-zero, attaches the window (pParent is
  // an IPlatformView*, nullptr = none), sets the screen scale (which asks the host for the view size),
  // runs the layout and then OnUIOpen. Returns the IGraphics* (as void*), null when no factory is set.
  void* OpenWindow(void* pParent) override;
  // Remembers width, height and draw scale, then deletes the graphics with all its controls.
  void CloseWindow() override;
  // Gives the value to every control bound to paramIdx except the one held by the mouse, then the base.
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  IGraphics* CreateGraphics();
  void LayoutUI(IGraphics* pGraphics);
  IGraphics* GetUI() { return mGraphics.get(); }

  // Installed by the plug-in's constructor.
  std::function<IGraphics*()> mMakeGraphicsFunc;
  std::function<void(IGraphics*)> mLayoutFunc;

  // Size and scale remembered at the last CloseWindow (0 before the first).
  int GetLastWidth() const { return mLastWidth; }
  int GetLastHeight() const { return mLastHeight; }
  float GetLastScale() const { return mLastScale; }

  // The bundle and application-group identifiers that MakeGraphics stores in the graphics; the
  // plug-in's base takes them from its configuration ("" until then).
  const std::string& GetBundleID() const { return mBundleID; }
  const std::string& GetAppGroupID() const { return mAppGroupID; }

protected:
  struct GraphicsDeleter { void operator()(IGraphics* g) const; };
  std::unique_ptr<IGraphics, GraphicsDeleter> mGraphics;
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
  std::string mBundleID, mAppGroupID;
};

} // namespace iplug::igraphics
