#pragma once
// Base of the plug-in object that the editor talks to: owns the parameter objects and carries
// values between the host side and the editor. Main thread unless a method says otherwise.
#include "platform/plug/ParamChangeFlags.h"

#include <functional>
#include <memory>
#include <vector>

namespace iplug {

class IParam;

// Where a parameter change came from (values match the framework's numbering).
enum EParamSource { kReset = 0, kHost = 1, kPresetRecall = 2, kUI = 3, kDelegate = 4, kRecompile = 5, kUnknown = 6 };

class IEditorDelegate {
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  int NParams() const;
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;

  // The editor's size in host pixels as the host sees it.
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  void SetEditorSize(int width, int height) { mEditorWidth = width; mEditorHeight = height; }
  // The editor asks for a new view size; asks the host (through mResizeHostView) only when it differs.
  virtual bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize);

  // Size limits of the view in host pixels and whether the host may resize it (from the configuration).
  void SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight);
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }
  // Clamps a size to the limits; true when it was already inside them.
  bool ConstrainEditorSize(int& width, int& height) const;
  bool GetHostResizeEnabled() const { return mHostResize; }
  void SetHostResizeEnabled(bool enabled) { mHostResize = enabled; }

  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1) { (void)paramIdx; (void)source; (void)sampleOffset; }
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown) { (void)paramIdx; (void)source; }
  virtual void OnRestoreState() {}
  // Sends every parameter's normalised value to the editor's controls; earlier marks of process()
  // changes are covered by that and dropped.
  virtual void OnUIOpen();
  virtual void OnUIClose() {}

  // Host/delegate -> editor: base version only calls OnParamChangeUI(paramIdx, kDelegate).
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

  // Audio thread, lock- and allocation-free: process() changed the parameter; the open editor's next
  // frame shows it. Repeated changes before that frame coalesce into one.
  void MarkParamChangedByProcessor(int paramIdx) noexcept { mChangedByProcessor.Raise(paramIdx); }
  // Main thread, once per editor frame: sends the current value of every parameter marked since the
  // last frame through SendParameterValueFromDelegate.
  void SendParamChangesFromProcessor();

  // Editor -> plug-in and host. The base stores the value; the VST3 side also informs the host.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }

  // Opened/closed by the host's view; the toolkit's delegate implements them.
  virtual void* OpenWindow(void* pParent) { (void)pParent; return nullptr; }
  virtual void CloseWindow() {}
  // The open host view asks the host to show its menu for a parameter at x, y (the view's physical
  // pixels); hostView is the host's own view object, opaque here. True when a menu was shown.
  virtual bool PopupHostContextMenuForParam(void* hostView, int paramIdx, int x, int y)
  {
    (void)hostView; (void)paramIdx; (void)x; (void)y;
    return false;
  }

  // Installed by the open host view: asks the host frame for a new view size, true when granted.
  std::function<bool(int width, int height)> mResizeHostView;

protected:
  std::vector<std::unique_ptr<IParam>> mParams;
  ParamChangeFlags mChangedByProcessor;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  int mMinWidth = 1;
  int mMaxWidth = 1 << 15;
  int mMinHeight = 1;
  int mMaxHeight = 1 << 15;
  bool mHostResize = false;
};

} // namespace iplug
