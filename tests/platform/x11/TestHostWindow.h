#pragma once
// The host's top-level X11 window that the view embeds in, on the host's own X connection,
// with helpers to look at and poke the embedded child window.
#include <cstdint>
#include <vector>

struct _XDisplay;

namespace qvtest {

class TestHostWindow {
public:
  TestHostWindow(int width, int height); // Ok() false when there is no display
  ~TestHostWindow();
  TestHostWindow(const TestHostWindow&) = delete;
  TestHostWindow& operator=(const TestHostWindow&) = delete;

  // X modifier/button state bits for the Send* helpers.
  static constexpr unsigned kShift = 1u << 0, kControl = 1u << 2, kButton1 = 1u << 8;

  bool Ok() const { return mDisplay != nullptr && mWindow != 0; }
  unsigned long Id() const { return mWindow; }
  void Resize(int width, int height);
  // Resizes another window (the embedded one) from the host's connection.
  void ResizeWindow(unsigned long window, int width, int height);
  // Hears of every change of a window's size from now on (ConfigureNotify on the host's connection).
  void WatchSize(unsigned long window);
  // The size in the next ConfigureNotify of a watched window, false when none is queued.
  bool NextSizeChange(unsigned long& window, int& width, int& height);
  // Destroys the window with whatever is embedded in it, as a host that closes its window first.
  void Destroy();
  std::vector<unsigned long> Children();
  bool Size(unsigned long window, int& width, int& height);
  // 0xRRGGBB of one pixel of a window; -1 when it cannot be read.
  int64_t Pixel(unsigned long window, int x, int y);
  // Every pixel of a window as 0xRRGGBB, rows from the top; empty when it cannot be read.
  std::vector<uint32_t> Image(unsigned long window);
  // Makes the server tell a window that its content was lost (an Expose of the whole window).
  void ForgetContent(unsigned long window);
  // Synthetic input to a window (XSendEvent); time in server ms.
  void SendButton(unsigned long window, bool press, int button, int x, int y, uint32_t timeMs, unsigned state = 0);
  void SendMotion(unsigned long window, int x, int y, uint32_t timeMs, unsigned state);
  void SendKey(unsigned long window, unsigned keysym);
  // Where the server's pointer is, relative to a window.
  bool Pointer(unsigned long window, int& x, int& y);
  void WarpPointer(unsigned long window, int x, int y);
  unsigned long FocusWindow();
  // The X resource database of the screen (RESOURCE_MANAGER on the root window, as xrdb sets it),
  // read by connections opened afterwards; null removes it.
  void SetResources(const char* text);
  void Sync();

private:
  ::_XDisplay* mDisplay = nullptr;
  unsigned long mWindow = 0;
};

} // namespace qvtest
