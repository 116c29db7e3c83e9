#pragma once
// Fixtures for the toolkit tests: a delegate with a few parameters that records what the editor sends,
// a control that records its mouse calls, and temporary resource folders.
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGEditorDelegate.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IPlatformView.h"
#include "platform/plug/IParam.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

using namespace iplug::igraphics;

enum { kGain = 0, kFreq, kChoice, kNumTestParams };

class TestDelegate : public IGEditorDelegate {
public:
  TestDelegate() : IGEditorDelegate(kNumTestParams)
  {
    GetParam(kGain)->InitDouble("Gain", 0.0, -24.0, 24.0, 0.1, "dB");
    GetParam(kFreq)->InitDouble("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz");
    GetParam(kChoice)->InitEnum("Choice", 0, 4, "", iplug::IParam::kFlagsNone, "", {"A", "B", "C", "D"});
    mResizeHostView = [this](int w, int h) { resizes.emplace_back(w, h); return true; };
  }
  void BeginInformHostOfParamChangeFromUI(int idx) override { log.push_back("begin " + std::to_string(idx)); }
  void EndInformHostOfParamChangeFromUI(int idx) override { log.push_back("end " + std::to_string(idx)); }
  void SendParameterValueFromUI(int idx, double v) override
  {
    sent.emplace_back(idx, v);
    IGEditorDelegate::SendParameterValueFromUI(idx, v);
  }
  std::vector<std::string> log;
  std::vector<std::pair<int, double>> sent;
  std::vector<std::pair<int, int>> resizes;
};

class RecordingControl : public IControl {
public:
  RecordingControl(const IRECT& r, int paramIdx = kNoParameter) : IControl(r, paramIdx) {}
  void Draw(IGraphics&) override {}
  void OnMouseDown(float x, float y, const IMouseMod&) override { Add("down", x, y); }
  void OnMouseUp(float x, float y, const IMouseMod&) override { Add("up", x, y); }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod&) override { Add("drag", x, y, dX, dY); }
  void OnMouseDblClick(float x, float y, const IMouseMod&) override
  {
    Add("dbl", x, y);
    if (hideOnDbl)
      GetUI()->HideMouseCursor(true, true);
  }
  void OnMouseWheel(float x, float y, const IMouseMod&, float d) override { Add("wheel", x, y, d); }
  void Add(const char* what, float a, float b, float c = 0.f, float d = 0.f) { events.push_back({what, a, b, c, d}); }
  struct Event { std::string what; float a, b, c, d; };
  std::vector<Event> events;
  bool hideOnDbl = false;
};

class TestView : public IPlatformView {
public:
  void HideMouseCursor(bool hide, bool lock) override { calls.push_back(std::string(hide ? "hide" : "show") + (lock ? " lock" : "")); }
  void SetKeyboardFocus(bool wanted) override { focus = wanted; }
  float GetScreenScale() const override { return screenScale; }
  bool PopupHostContextMenu(int paramIdx, float, float) override { menus.push_back(paramIdx); return true; }
  std::vector<std::string> calls;
  std::vector<int> menus;
  bool focus = false;
  float screenScale = 1.f;
};

// A fresh empty folder under the system temp folder, removed again at the end of the test.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return mPath; }
  // Creates parent folders as needed.
  std::filesystem::path Write(const std::string& relative, const std::string& content) const;
  // A w x h PNG filled with one colour.
  std::filesystem::path WritePng(const std::string& relative, int w, int h, unsigned char r, unsigned char g, unsigned char b) const;

private:
  std::filesystem::path mPath;
};

// Sets an environment variable for the scope, restoring the previous value.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();

private:
  std::string mName, mOld;
  bool mHadOld;
};

} // namespace qvtest
