/*
 * Plays the host's side of X11 embedding: it owns a top-level window, measures and reads windows,
 * and sends them synthetic input, all over one connection. Calls that end in XSync return once the
 * server has handled the request, while those that end in XFlush only send it. Either way, the
 * receiving client still has to process its own events before it reacts.
 */
#include "TestHostWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace qvtest {

TestHostWindow::TestHostWindow(int width, int height)
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) return;
  const int screen = DefaultScreen(mDisplay);
  mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, BlackPixel(mDisplay, screen),
                                BlackPixel(mDisplay, screen));
  XMapWindow(mDisplay, mWindow);
  // Once this returns the window exists on the server, so another connection can use its ID.
  XSync(mDisplay, False);
}

TestHostWindow::~TestHostWindow()
{
  if (!mDisplay) return;
  if (mWindow) XDestroyWindow(mDisplay, mWindow);
  XCloseDisplay(mDisplay);
}

void TestHostWindow::Resize(int width, int height)
{
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(mDisplay, False);
}

void TestHostWindow::ResizeWindow(unsigned long window, int width, int height)
{
  XResizeWindow(mDisplay, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(mDisplay, False);
}

void TestHostWindow::WatchSize(unsigned long window)
{
  XSelectInput(mDisplay, window, StructureNotifyMask);
  XSync(mDisplay, False);
}

bool TestHostWindow::NextSizeChange(unsigned long& window, int& width, int& height)
{
  // Brings in events the server has already generated, so an empty queue below means that nothing
  // has been reported yet.
  XSync(mDisplay, False);
  while (XPending(mDisplay) > 0) {
    XEvent e;
    XNextEvent(mDisplay, &e);
    // Events of other types and those of the host window itself are discarded for good.
    if (e.type != ConfigureNotify || e.xconfigure.window == mWindow) continue;
    window = e.xconfigure.window;
    width = e.xconfigure.width;
    height = e.xconfigure.height;
    return true;
  }
  return false;
}

void TestHostWindow::Destroy()
{
  if (!mWindow) return;
  XDestroyWindow(mDisplay, mWindow);
  // Keeps the destructor from destroying the window again; Ok() is false from here on, though the
  // connection stays open.
  mWindow = 0;
  XSync(mDisplay, False);
}

std::vector<unsigned long> TestHostWindow::Children()
{
  std::vector<unsigned long> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n; ++i) out.push_back(children[i]);
    if (children) XFree(children);
  }
  return out;
}

bool TestHostWindow::Size(unsigned long window, int& width, int& height)
{
  XWindowAttributes wa;
  if (!XGetWindowAttributes(mDisplay, window, &wa)) return false;
  width = wa.width;
  height = wa.height;
  return true;
}

int64_t TestHostWindow::Pixel(unsigned long window, int x, int y)
{
  XImage* image = XGetImage(mDisplay, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Masking drops the bits above the 24 colour bits, so 0xFF336699 becomes 0x336699 and no pixel
  // can be mistaken for the -1 of a failed read.
  return static_cast<int64_t>(p & 0xFFFFFF);
}

std::vector<uint32_t> TestHostWindow::Image(unsigned long window)
{
  int width = 0, height = 0;
  if (!Size(window, width, height)) return {};
  XImage* image = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<uint32_t> out;
  // Pixel (x, y) lands at index y * width + x: in a window 4 wide, (1, 2) is at 9.
  out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
  XDestroyImage(image);
  return out;
}

void TestHostWindow::ForgetContent(unsigned long window)
{
  // A width and height of 0 reach to the window's far edges, and True asks for the Expose event.
  XClearArea(mDisplay, window, 0, 0, 0, 0, True);
  XFlush(mDisplay);
}

void TestHostWindow::SendButton(unsigned long window, bool press, int button, int x, int y, uint32_t timeMs,
                                unsigned state)
{
  XEvent e{};
  e.xbutton.type = press ? ButtonPress : ButtonRelease;
  e.xbutton.display = mDisplay;
  e.xbutton.window = window;
  e.xbutton.root = DefaultRootWindow(mDisplay);
  e.xbutton.time = timeMs;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.button = static_cast<unsigned>(button);
  // X reports the state from just before the event, so a release of button 1 normally carries
  // kButton1 and its press does not.
  e.xbutton.state = state;
  e.xbutton.same_screen = True;
  // With propagation off, only clients that selected this mask on this very window receive the
  // event.
  XSendEvent(mDisplay, window, False, press ? ButtonPressMask : ButtonReleaseMask, &e);
  XFlush(mDisplay);
}

void TestHostWindow::SendMotion(unsigned long window, int x, int y, uint32_t timeMs, unsigned state)
{
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.display = mDisplay;
  e.xmotion.window = window;
  e.xmotion.root = DefaultRootWindow(mDisplay);
  e.xmotion.time = timeMs;
  e.xmotion.x = x;
  e.xmotion.y = y;
  e.xmotion.state = state;
  e.xmotion.same_screen = True;
  XSendEvent(mDisplay, window, False, PointerMotionMask, &e);
  XFlush(mDisplay);
}

void TestHostWindow::SendKey(unsigned long window, unsigned keysym)
{
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = mDisplay;
  e.xkey.window = window;
  e.xkey.root = DefaultRootWindow(mDisplay);
  // The event's state stays 0, so a shifted keysym such as A arrives as its unshifted key.
  e.xkey.keycode = XKeysymToKeycode(mDisplay, keysym);
  e.xkey.same_screen = True;
  XSendEvent(mDisplay, window, False, KeyPressMask, &e);
  XFlush(mDisplay);
}

bool TestHostWindow::Pointer(unsigned long window, int& x, int& y)
{
  Window root = 0, child = 0;
  int rx = 0, ry = 0;
  unsigned mask = 0;
  // x and y can be negative or beyond the window's size when the pointer is outside it; false
  // means the pointer is on another screen.
  return XQueryPointer(mDisplay, window, &root, &child, &rx, &ry, &x, &y, &mask);
}

void TestHostWindow::WarpPointer(unsigned long window, int x, int y)
{
  XWarpPointer(mDisplay, None, window, 0, 0, 0, 0, x, y);
  XSync(mDisplay, False);
}

unsigned long TestHostWindow::FocusWindow()
{
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  return focus;
}

void TestHostWindow::SetResources(const char* text)
{
  const Window root = DefaultRootWindow(mDisplay);
  if (text)
    XChangeProperty(mDisplay, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
  else
    XDeleteProperty(mDisplay, root, XA_RESOURCE_MANAGER);
  // Xlib reads this property when a display is opened, so it must be in place before the next
  // XOpenDisplay.
  XSync(mDisplay, False);
}

void TestHostWindow::Sync() { XSync(mDisplay, False); }

} // namespace qvtest
