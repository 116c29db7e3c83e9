#pragma once
// A plug-in object with its editor open offscreen (no window), a shared EGL surface to render it,
// and mouse helpers that take editor coordinates and send window coordinates at the current scale.
#include "plugin/Quillovar.h"
#include "platform/graphics/IGraphics.h"
#include "platform/offscreen/OffscreenSurface.h"

#include <memory>
#include <string>

class EditorHarness {
public:
  // bundleDir: where the graphics object looks for Contents/Resources ("" = nowhere).
  explicit EditorHarness(const std::string& bundleDir = "");
  ~EditorHarness();

  Quillovar& plug() { return *mPlug; }
  iplug::igraphics::IGraphics& ui() { return *mPlug->GetUI(); }
  double value(int paramIdx) { return mPlug->GetParam(paramIdx)->Value(); }
  std::string display(int paramIdx);

  void open();
  void close();

  // Renders at scale (0 = the current one) into the shared surface; false when EGL is unusable.
  bool render(float scale = 0.f);
  iplug::igraphics::IColor pixel(float x, float y) const; // editor coordinates, last render
  static iplug::igraphics::OffscreenSurface& surface();

  // Editor coordinates; the window coordinates passed on are these times the draw scale.
  void press(float x, float y, const iplug::igraphics::IMouseMod& mod = iplug::igraphics::IMouseMod(true));
  void release(float x, float y, const iplug::igraphics::IMouseMod& mod = iplug::igraphics::IMouseMod(true));
  void drag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod = iplug::igraphics::IMouseMod(true));
  void doubleClick(float x, float y, const iplug::igraphics::IMouseMod& mod = iplug::igraphics::IMouseMod(true));
  void wheel(float x, float y, float d, const iplug::igraphics::IMouseMod& mod = iplug::igraphics::IMouseMod());
  // Press then release at one point.
  void click(float x, float y, const iplug::igraphics::IMouseMod& mod = iplug::igraphics::IMouseMod(true));
  void typeAndCommit(const char* text);

  // The control of the layout whose rectangle equals bounds, or null.
  template <class T> T* controlAt(const iplug::igraphics::IRECT& bounds);

private:
  float s() { return ui().GetDrawScale(); }
  std::unique_ptr<Quillovar> mPlug;
  std::string mBundleDir;
};

template <class T> T* EditorHarness::controlAt(const iplug::igraphics::IRECT& bounds)
{
  for (int i = 0; i < ui().NControls(); ++i)
    if (auto* c = dynamic_cast<T*>(ui().GetControl(i)); c && c->GetRECT() == bounds)
      return c;
  return nullptr;
}
