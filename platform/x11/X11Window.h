#pragma once
// A child window of the host's X11 window with its own X connection and a GLX context.
// Xlib stays behind this header. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace iplug::x11 {

// One input or window event, in window pixels; modifiers are the X state bits.
struct WindowEvent {
  enum class Type { kNone, kExpose, kResized, kButtonDown, kButtonUp, kMotion, kEnter, kLeave, kKey, kFocusOut };
  Type type = Type::kNone;
  int x = 0, y = 0;              // pointer position in the window (window pixels)
  int width = 0, height = 0;     // kResized: new window size
  int button = 0;                // kButtonDown/Up: 1 left, 2 middle, 3 right, 4/5 wheel up/down
  bool shift = false, ctrl = false, alt = false;
  bool leftHeld = false, rightHeld = false, middleHeld = false;
  uint32_t timeMs = 0;           // server time, wraps
  enum class Key { kCharacter, kReturn, kEscape, kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kTab, kOther };
  Key key = Key::kOther;         // kKey: what was pressed; kCharacter carries utf8
  uint32_t keysym = 0;           // kKey: the X keysym
  char utf8[8] = {};             // kKey: the typed character, empty for control keys
};

class X11Window {
public:
  // Creates and maps a child of parentWindow (an X window id) sized width x height pixels,
  // with a double-buffered GLX context (core 3.x if the server offers it, else a legacy one).
  // Returns null and leaves nothing behind when the display, window or context cannot be made.
  static std::unique_ptr<X11Window> Create(unsigned long parentWindow, int width, int height);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  int ConnectionFd() const;
  unsigned long WindowId() const;
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // The parent's size when the window was made.
  int ParentWidth() const { return mParentWidth; }
  int ParentHeight() const { return mParentHeight; }
  // "major.minor" of the context's GL version and whether it is a core profile.
  int GlMajor() const { return mGlMajor; }
  int GlMinor() const { return mGlMinor; }
  bool IsCoreProfile() const { return mCore; }

  // Takes the next queued event without blocking; false when none is left. kResized reports a size
  // that someone else (the host) gave the window, never one of our own Resize calls.
  bool NextEvent(WindowEvent& event);
  void Resize(int width, int height);

  // Makes our context current (remembering the caller's); Present swaps and restores it.
  bool BeginDraw();
  // As BeginDraw, also once the window has gone (on a 1x1 stand-in window of ours), for freeing
  // the context's GL objects; end it with EndDraw(false). False only when our context cannot be current.
  bool BeginRelease();
  void EndDraw(bool present);
  // A part of the window in GL pixels from the bottom-left.
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    // The part inside a width x height window; false when none is.
    bool ClippedTo(int windowWidth, int windowHeight, Area& inside) const;
  };
  // Whether the window can show parts of its back buffer (GLX_MESA_copy_sub_buffer).
  bool CanPresentAreas() const;
  // The back buffer still holds everything the window shows: no swap or resize since areas were last shown.
  bool BackBufferKept() const;
  // Ends drawing and shows only these areas of the back buffer, which stays as it is; a full swap
  // (EndDraw(true)) when the window cannot show parts.
  void EndDrawAreas(const Area* areas, size_t count);
  // Whether frames can be put into the window from an image in memory shared with the server,
  // instead of from the back buffer: with a software renderer on a local server, which saves the
  // renderer a copy. Makes sure the image covers the window (the image is new then).
  bool CanPutImage();
  // The image: 0xAARRGGBB pixels, rows from the window's top, stride pixels apart; null unless
  // CanPutImage() said yes. What is written stays until it is written again.
  std::uint32_t* Image(int& stride);
  // The image holds the whole of what the window showed last: the last frame ended with EndDrawImage,
  // and no resize or new image since.
  bool ImageKept() const;
  // Ends drawing and shows these areas of the image (GL pixels from the bottom-left, as the window's).
  void EndDrawImage(const Area* areas, size_t count);
  // Fills the window with one colour (between BeginDraw and EndDraw).
  void Clear(int red, int green, int blue);
  // Fills what lies right of and below the top-left width x height pixels.
  void ClearOutside(int width, int height, int red, int green, int blue);
  // The same in the image, as the back buffer would have it (no GL needed).
  void ClearImageOutside(int width, int height, int red, int green, int blue);

  void SetCursorHidden(bool hidden);
  void WarpPointer(int x, int y);
  // Takes the keyboard focus for text entry (true) or hands it back to whoever had it (false).
  void SetKeyboardFocus(bool take);
  bool HasKeyboardFocus() const { return mFocusTaken; }

  // X errors caught on our connections so far, in this process (diagnostics aid).
  int ErrorCount();

  struct Impl;
private:
  explicit X11Window(std::unique_ptr<Impl> impl);
  void FinishDraw();
  std::unique_ptr<Impl> mImpl;
  int mWidth = 0, mHeight = 0;
  int mParentWidth = 0, mParentHeight = 0;
  int mGlMajor = 0, mGlMinor = 0;
  bool mCore = false;
  bool mFocusTaken = false;
};

} // namespace iplug::x11
