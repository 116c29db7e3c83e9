/*
 * Runs the plug-in's editor without a window and feeds it mouse and key events. The constructor
 * wraps the plug-in's graphics factory before the first open, so a graphics object made on
 * reopening gets the same bundle folder. Mouse helpers multiply editor coordinates by the current
 * draw scale. One static surface serves all harnesses, so a pixel read returns what was rendered
 * last, whichever harness did it.
 */
#include "EditorHarness.h"

#include "platform/plug/IParam.h"

#include <cstdlib>
#include <string>

using namespace iplug::igraphics;

namespace {
// Keeps the user's Music folder out of the resource lookup: an empty folder of our own.
void useEmptyMusicFolder()
{
  static const bool done = [] {
    char dir[] = "/tmp/qv-editor-music-XXXXXX";
    if (mkdtemp(dir))
      setenv("XDG_MUSIC_DIR", dir, 1);
    return true;
  }();
  (void)done;
}
} // namespace

// The comma expression sets the music folder before the plug-in is constructed, so its constructor
// already sees the new environment.
EditorHarness::EditorHarness(const std::string& bundleDir)
  : mPlug((useEmptyMusicFolder(), std::make_unique<Quillovar>(iplug::InstanceInfo{}))), mBundleDir(bundleDir)
{
  auto make = mPlug->mMakeGraphicsFunc;
  // The lambda keeps this, so the harness must stay at its address while the plug-in can open
  // editors.
  mPlug->mMakeGraphicsFunc = [make, this]() {
    IGraphics* g = make();
    g->SetBundleDir(mBundleDir.empty() ? "/nonexistent" : mBundleDir.c_str());
    return g;
  };
  open();
}

EditorHarness::~EditorHarness() { close(); }

void EditorHarness::open()
{
  if (!mPlug->GetUI())
    mPlug->OpenWindow(nullptr);
}

void EditorHarness::close()
{
  if (IGraphics* g = mPlug->GetUI()) {
    // The surface needs the graphics object, so it lets go before CloseWindow ends that object's
    // use.
    surface().Release(*g);
    mPlug->CloseWindow();
  }
}

std::string EditorHarness::display(int paramIdx)
{
  std::string text;
  mPlug->GetParam(paramIdx)->GetDisplay(text, true);
  return text;
}

OffscreenSurface& EditorHarness::surface()
{
  static OffscreenSurface shared;
  return shared;
}

bool EditorHarness::render(float scale) { return surface().Render(ui(), scale); }

IColor EditorHarness::pixel(float x, float y) const { return surface().GetEditorPixel(x, y); }

void EditorHarness::press(float x, float y, const IMouseMod& mod) { ui().OnMouseDown(x * s(), y * s(), mod); }
void EditorHarness::release(float x, float y, const IMouseMod& mod) { ui().OnMouseUp(x * s(), y * s(), mod); }
void EditorHarness::drag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  ui().OnMouseDrag(x * s(), y * s(), dX * s(), dY * s(), mod);
}
void EditorHarness::doubleClick(float x, float y, const IMouseMod& mod) { ui().OnMouseDblClick(x * s(), y * s(), mod); }
void EditorHarness::wheel(float x, float y, float d, const IMouseMod& mod) { ui().OnMouseWheel(x * s(), y * s(), mod, d); }
void EditorHarness::click(float x, float y, const IMouseMod& mod)
{
  press(x, y, mod);
  release(x, y, mod);
}

void EditorHarness::typeAndCommit(const char* text)
{
  // Sends one byte per key event, so text should be ASCII.
  for (const char* p = text; *p; ++p) {
    const char ch[2] = {*p, 0};
    ui().OnKeyDown(IKeyPress(ch, kVK_NONE));
  }
  ui().OnKeyDown(IKeyPress("", kVK_RETURN));
}
