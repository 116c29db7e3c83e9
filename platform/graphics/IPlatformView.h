#pragma once
// What the graphics object needs of the window that shows it (the X11 view implements it).
// Pass it as pParent to IGEditorDelegate::OpenWindow; nullptr (offscreen, tests) means no window.
// Main thread.

namespace iplug::igraphics {

class IPlatformView {
public:
  virtual ~IPlatformView() = default;

  // hide: remember the pointer position and hide the pointer; with lock, keep it in place while drags
  // still report movement. !hide: show it again (at the remembered position when it was locked).
  virtual void HideMouseCursor(bool hide, bool lock) = 0;
  // Moves the pointer to x, y in window pixels.
  virtual void MoveMouseCursor(float x, float y) { (void)x; (void)y; }
  // The value entry wants key events (true) or is done with them (false).
  virtual void SetKeyboardFocus(bool wanted) { (void)wanted; }
  // Host pixels per window pixel reported by the host (1 = standard display); picks bitmap variants.
  virtual float GetScreenScale() const { return 1.f; }
  // A right click or Control-click on a control bound to paramIdx; x, y in window pixels.
  // Return true when the host's parameter menu was shown.
  virtual bool PopupHostContextMenu(int paramIdx, float x, float y) { (void)paramIdx; (void)x; (void)y; return false; }
  // The editor changed size or scale: repaint soon (the timer would also report it).
  virtual void RequestRedraw() {}
};

} // namespace iplug::igraphics
