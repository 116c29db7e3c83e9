#include "platform/x11/X11Window.h"

#include "platform/x11/SharedImage.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace iplug::x11 {

namespace {

// Errors on our own connection are counted, never fatal; errors on any other connection
// (the host's) go to whatever handler was installed before us.
XErrorHandler gPreviousHandler = nullptr;
Display* gTrapDisplay = nullptr;
int gTrapDepth = 0;
int gTrapErrors = 0;

int TrapHandler(Display* display, XErrorEvent* error)
{
  if (display == gTrapDisplay) {
    ++gTrapErrors;
    return 0;
  }
  return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

// Installs the handler around our calls only and flushes our errors before restoring it.
class ErrorTrap {
public:
  enum class Exit {
    kSync,          // a round trip, so that every error of our requests arrives while the handler is ours
    kSyncIfAwaited, // the same, skipped when the server answered every request sent through Xlib so far;
                    // only where every request goes through Xlib (the software renderer's GLX)
    kNoSync
  };
  explicit ErrorTrap(Display* display, Exit exit = Exit::kSync)
    : mDisplay(display), mOuterDisplay(gTrapDisplay), mExit(exit), mStart(gTrapErrors)
  {
    gTrapDisplay = display;
    if (gTrapDepth++ == 0) gPreviousHandler = XSetErrorHandler(TrapHandler);
  }
  ~ErrorTrap()
  {
    if (mExit == Exit::kSync || (mExit == Exit::kSyncIfAwaited && !Answered(mDisplay))) XSync(mDisplay, False);
    gTrapDisplay = mOuterDisplay; // a nested trap may watch another view's connection
    if (--gTrapDepth == 0) {
      XSetErrorHandler(gPreviousHandler);
      gPreviousHandler = nullptr;
      gTrapDisplay = nullptr;
    }
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Errors since this trap was set, after a round trip so that every reply has arrived.
  int Errors() const { XSync(mDisplay, False); return gTrapErrors - mStart; }

private:
  // The server has answered every request sent through Xlib so far: no error can still arrive.
  static bool Answered(Display* d) { return LastKnownRequestProcessed(d) + 1 == XNextRequest(d); }

  Display* mDisplay;
  Display* mOuterDisplay;
  Exit mExit;
  int mStart;
};

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);
using CopySubBufferMesa = void (*)(Display*, GLXDrawable, int, int, int, int);

bool HasExtension(const char* list, const char* name)
{
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[n] == ' ' || p[n] == '\0';
    if (startOk && endOk) return true;
  }
  return false;
}

// Latin-1 byte from XLookupString to UTF-8.
void Latin1ToUtf8(unsigned char c, char out[8])
{
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    out[1] = 0;
  } else {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    out[2] = 0;
  }
}

WindowEvent::Key KeyOf(KeySym sym)
{
  switch (sym) {
    case XK_Return: case XK_KP_Enter: return WindowEvent::Key::kReturn;
    case XK_Escape: return WindowEvent::Key::kEscape;
    case XK_BackSpace: return WindowEvent::Key::kBackspace;
    case XK_Delete: case XK_KP_Delete: return WindowEvent::Key::kDelete;
    case XK_Left: case XK_KP_Left: return WindowEvent::Key::kLeft;
    case XK_Right: case XK_KP_Right: return WindowEvent::Key::kRight;
    case XK_Home: case XK_KP_Home: return WindowEvent::Key::kHome;
    case XK_End: case XK_KP_End: return WindowEvent::Key::kEnd;
    case XK_Tab: return WindowEvent::Key::kTab;
    default: return WindowEvent::Key::kOther;
  }
}

void FillModifiers(unsigned state, WindowEvent& e)
{
  e.shift = state & ShiftMask;
  e.ctrl = state & ControlMask;
  e.alt = state & Mod1Mask;
  e.leftHeld = state & Button1Mask;
  e.middleHeld = state & Button2Mask;
  e.rightHeld = state & Button3Mask;
}

constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask |
                            KeyReleaseMask | FocusChangeMask;

} // namespace

struct X11Window::Impl {
  Display* display = nullptr;
  Window parent = 0;
  Window window = 0;
  Colormap colormap = 0;
  Cursor blankCursor = 0;
  GLXContext context = nullptr;
  Visual* visual = nullptr; // of the context's configuration, for a stand-in window
  int depth = 0;
  Window standIn = 0;       // current while releasing after the window has gone
  bool cursorHidden = false;
  Window previousFocus = 0;
  // The caller's GL binding while we draw, restored afterwards.
  Display* savedDisplay = nullptr;
  GLXDrawable savedDrawable = 0;
  GLXDrawable savedReadDrawable = 0;
  GLXContext savedContext = nullptr;
  bool drawing = false;
  bool resized = false; // the GL drawable has not seen the new size yet
  CopySubBufferMesa copySubBuffer = nullptr; // shows part of the back buffer; null without the extension
  bool backKept = false; // the back buffer holds what the window shows: no swap or resize since the last part shown
  // Frames put from shared memory: only for a software renderer, whose pixels are in our memory anyway.
  bool softwareRenderer = false;
  bool imageRefused = false;          // the server shares no memory with us: the back buffer it is
  std::unique_ptr<SharedImage> image; // at least the window's size once CanPutImage() said yes
  bool imageKept = false;             // the image holds the whole of the window's last frame
  GC gc = nullptr;
  unsigned long resizeSerial = 0; // request number of our last XResizeWindow

  ~Impl()
  {
    if (!display) return;
    {
      ErrorTrap trap(display);
      if (context) {
        if (glXGetCurrentContext() == context) glXMakeCurrent(display, None, nullptr);
        glXDestroyContext(display, context);
      }
      image.reset();
      if (gc) XFreeGC(display, gc);
      if (window) XDestroyWindow(display, window);
      if (standIn) XDestroyWindow(display, standIn);
      if (colormap) XFreeColormap(display, colormap);
      if (blankCursor) XFreeCursor(display, blankCursor);
    }
    XCloseDisplay(display);
  }

  // A core 3.x context where the server offers one, else a legacy context; null on failure.
  GLXContext MakeContext(GLXFBConfig config, ErrorTrap& trap, bool& core)
  {
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    auto create = reinterpret_cast<CreateContextAttribs>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (create && HasExtension(extensions, "GLX_ARB_create_context") &&
        HasExtension(extensions, "GLX_ARB_create_context_profile")) {
      static const int kVersions[][2] = {{3, 3}, {3, 2}};
      for (const auto& v : kVersions) {
        const int attribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, v[0], GLX_CONTEXT_MINOR_VERSION_ARB, v[1],
                               GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
        const int before = trap.Errors();
        GLXContext c = create(display, config, nullptr, True, attribs);
        if (c && trap.Errors() == before) {
          core = true;
          return c;
        }
        if (c) glXDestroyContext(display, c);
      }
    }
    const int before = trap.Errors();
    GLXContext c = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (c && trap.Errors() != before) {
      glXDestroyContext(display, c);
      c = nullptr;
    }
    core = false;
    return c;
  }
};

X11Window::X11Window(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
X11Window::~X11Window() = default;

std::unique_ptr<X11Window> X11Window::Create(unsigned long parentWindow, int width, int height)
{
  if (parentWindow == 0 || width <= 0 || height <= 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(nullptr);
  if (!impl->display) return nullptr;
  Display* d = impl->display;
  const int screen = DefaultScreen(d);
  int glxMajor = 0, glxMinor = 0;
  if (!glXQueryVersion(d, &glxMajor, &glxMinor) || glxMajor < 1 || (glxMajor == 1 && glxMinor < 3)) return nullptr;

  int major = 0, minor = 0;
  int parentWidth = 0, parentHeight = 0;
  bool core = false;
  {
    ErrorTrap trap(d);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(d, parentWindow, &parentAttributes) || trap.Errors() != 0) return nullptr;
    impl->parent = parentWindow;
    parentWidth = parentAttributes.width;
    parentHeight = parentAttributes.height;

    // NanoVG fills paths through the stencil buffer: ask for one first.
    int attribs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                     GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                     GLX_STENCIL_SIZE, 8, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d, screen, attribs, &count);
    if (!configs || count == 0) {
      if (configs) XFree(configs);
      attribs[14] = None; // no stencil requirement
      configs = glXChooseFBConfig(d, screen, attribs, &count);
    }
    if (!configs || count == 0) {
      if (configs) XFree(configs);
      return nullptr;
    }
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(d, config);
    if (!visual) return nullptr;

    impl->colormap = XCreateColormap(d, RootWindow(d, screen), visual->visual, AllocNone);
    XSetWindowAttributes wa{};
    wa.colormap = impl->colormap;
    wa.border_pixel = 0;
    wa.background_pixmap = None;
    wa.event_mask = kEventMask;
    impl->window = XCreateWindow(d, parentWindow, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 visual->depth, InputOutput, visual->visual,
                                 CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &wa);
    impl->visual = visual->visual;
    impl->depth = visual->depth;
    XFree(visual);
    if (trap.Errors() != 0) return nullptr;

    impl->context = impl->MakeContext(config, trap, core);
    if (!impl->context) return nullptr;

    // An invisible cursor for drags that hide the pointer.
    static const char kEmpty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(d, impl->window, kEmpty, 1, 1);
    XColor black{};
    impl->blankCursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
    XFreePixmap(d, blank);

    XMapWindow(d, impl->window);
    if (trap.Errors() != 0) return nullptr;

    // Read the version the context really gives.
    GLXContext oldContext = glXGetCurrentContext();
    Display* oldDisplay = glXGetCurrentDisplay();
    GLXDrawable oldDraw = glXGetCurrentDrawable(), oldRead = glXGetCurrentReadDrawable();
    if (!glXMakeCurrent(d, impl->window, impl->context)) return nullptr;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    impl->softwareRenderer = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) major = minor = 0;
    // Swapping runs on the host's main thread: never wait there for the display's refresh.
    const char* extensions = glXQueryExtensionsString(d, screen);
    if (HasExtension(extensions, "GLX_EXT_swap_control")) {
      if (auto f = reinterpret_cast<SwapIntervalExt>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
        f(d, impl->window, 0);
    } else if (HasExtension(extensions, "GLX_MESA_swap_control")) {
      if (auto f = reinterpret_cast<SwapIntervalMesa>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
        f(0);
    }
    if (HasExtension(extensions, "GLX_MESA_copy_sub_buffer"))
      impl->copySubBuffer = reinterpret_cast<CopySubBufferMesa>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    glXMakeCurrent(d, None, nullptr);
    if (oldContext && oldDisplay) glXMakeContextCurrent(oldDisplay, oldDraw, oldRead, oldContext);
    if (trap.Errors() != 0 || major == 0) return nullptr;
  }
  std::unique_ptr<X11Window> w(new X11Window(std::move(impl)));
  w->mWidth = width;
  w->mHeight = height;
  w->mParentWidth = parentWidth;
  w->mParentHeight = parentHeight;
  w->mGlMajor = major;
  w->mGlMinor = minor;
  w->mCore = core;
  return w;
}

int X11Window::ConnectionFd() const { return ConnectionNumber(mImpl->display); }
unsigned long X11Window::WindowId() const { return mImpl->window; }

bool X11Window::NextEvent(WindowEvent& e)
{
  Display* d = mImpl->display;
  // Reading issues no requests, but errors of earlier ones may be dispatched here.
  ErrorTrap trap(d, ErrorTrap::Exit::kNoSync);
  while (XPending(d) > 0) {
    XEvent xe;
    XNextEvent(d, &xe);
    if (xe.xany.window != mImpl->window) continue;
    e = WindowEvent{};
    switch (xe.type) {
      case Expose:
        if (xe.xexpose.count != 0) continue;
        e.type = WindowEvent::Type::kExpose;
        return true;
      case ConfigureNotify:
        // Older than our last resize: that resize has the last word (its own notify follows).
        if (xe.xconfigure.serial < mImpl->resizeSerial) continue;
        if (xe.xconfigure.width == mWidth && xe.xconfigure.height == mHeight) continue;
        mWidth = xe.xconfigure.width;
        mHeight = xe.xconfigure.height;
        mImpl->resized = true;
        mImpl->backKept = false;
        mImpl->imageKept = false;
        e.type = WindowEvent::Type::kResized;
        e.width = mWidth;
        e.height = mHeight;
        return true;
      case DestroyNotify:
        // The host destroyed its window with ours inside: stop touching it.
        if (xe.xdestroywindow.window == mImpl->window) mImpl->window = 0;
        continue;
      case ButtonPress:
      case ButtonRelease:
        e.type = xe.type == ButtonPress ? WindowEvent::Type::kButtonDown : WindowEvent::Type::kButtonUp;
        e.x = xe.xbutton.x;
        e.y = xe.xbutton.y;
        e.button = static_cast<int>(xe.xbutton.button);
        e.timeMs = static_cast<uint32_t>(xe.xbutton.time);
        FillModifiers(xe.xbutton.state, e);
        return true;
      case MotionNotify:
        e.type = WindowEvent::Type::kMotion;
        e.x = xe.xmotion.x;
        e.y = xe.xmotion.y;
        e.timeMs = static_cast<uint32_t>(xe.xmotion.time);
        FillModifiers(xe.xmotion.state, e);
        return true;
      case EnterNotify:
      case LeaveNotify:
        if (xe.xcrossing.mode != NotifyNormal) continue;
        e.type = xe.type == EnterNotify ? WindowEvent::Type::kEnter : WindowEvent::Type::kLeave;
        e.x = xe.xcrossing.x;
        e.y = xe.xcrossing.y;
        e.timeMs = static_cast<uint32_t>(xe.xcrossing.time);
        FillModifiers(xe.xcrossing.state, e);
        return true;
      case KeyPress: {
        char buffer[16] = {};
        KeySym sym = NoSymbol;
        const int n = XLookupString(&xe.xkey, buffer, sizeof buffer - 1, &sym, nullptr);
        e.type = WindowEvent::Type::kKey;
        e.keysym = static_cast<uint32_t>(sym);
        e.key = KeyOf(sym);
        e.x = xe.xkey.x;
        e.y = xe.xkey.y;
        e.timeMs = static_cast<uint32_t>(xe.xkey.time);
        FillModifiers(xe.xkey.state, e);
        if (e.key == WindowEvent::Key::kOther && n == 1 && static_cast<unsigned char>(buffer[0]) >= 0x20 &&
            buffer[0] != 0x7F) {
          e.key = WindowEvent::Key::kCharacter;
          Latin1ToUtf8(static_cast<unsigned char>(buffer[0]), e.utf8);
        }
        return true;
      }
      case FocusOut:
        // Only a real move of the focus elsewhere counts; NotifyPointer/NotifyInferior are the
        // server's bookkeeping when the focus comes to us from PointerRoot or a parent.
        if (mFocusTaken && xe.xfocus.mode == NotifyNormal && xe.xfocus.detail != NotifyPointer &&
            xe.xfocus.detail != NotifyInferior)
          mFocusTaken = false;
        e.type = WindowEvent::Type::kFocusOut;
        return true;
      default:
        continue;
    }
  }
  return false;
}

void X11Window::Resize(int width, int height)
{
  if (width <= 0 || height <= 0 || !mImpl->window) return;
  ErrorTrap trap(mImpl->display);
  mImpl->resizeSerial = NextRequest(mImpl->display);
  XResizeWindow(mImpl->display, mImpl->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  mWidth = width;
  mHeight = height;
  mImpl->resized = true;
  mImpl->backKept = false;
  mImpl->imageKept = false;
}

bool X11Window::BeginDraw()
{
  Impl& m = *mImpl;
  if (!m.window || m.drawing) return false;
  m.savedContext = glXGetCurrentContext();
  m.savedDisplay = glXGetCurrentDisplay();
  m.savedDrawable = glXGetCurrentDrawable();
  m.savedReadDrawable = glXGetCurrentReadDrawable();
  // A frame of the software renderer most often sends nothing here: no round trip then.
  ErrorTrap trap(m.display, m.softwareRenderer ? ErrorTrap::Exit::kSyncIfAwaited : ErrorTrap::Exit::kSync);
  if (!glXMakeCurrent(m.display, m.window, m.context)) return false;
  if (m.resized) {
    // Mesa's software path sizes its buffers again only after a swap: spend one on the resize.
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(m.display, m.window);
    m.resized = false;
  }
  m.drawing = true;
  return true;
}

bool X11Window::BeginRelease()
{
  if (BeginDraw()) return true;
  Impl& m = *mImpl;
  if (m.drawing || !m.visual) return false;
  m.savedContext = glXGetCurrentContext();
  m.savedDisplay = glXGetCurrentDisplay();
  m.savedDrawable = glXGetCurrentDrawable();
  m.savedReadDrawable = glXGetCurrentReadDrawable();
  ErrorTrap trap(m.display);
  XSetWindowAttributes wa{};
  wa.colormap = m.colormap;
  wa.border_pixel = 0;
  m.standIn = XCreateWindow(m.display, DefaultRootWindow(m.display), 0, 0, 1, 1, 0, m.depth, InputOutput, m.visual,
                            CWColormap | CWBorderPixel, &wa);
  if (trap.Errors() != 0 || !glXMakeCurrent(m.display, m.standIn, m.context) || glXGetCurrentContext() != m.context) {
    glXMakeCurrent(m.display, None, nullptr);
    if (m.savedContext && m.savedDisplay)
      glXMakeContextCurrent(m.savedDisplay, m.savedDrawable, m.savedReadDrawable, m.savedContext);
    if (m.standIn) XDestroyWindow(m.display, m.standIn);
    m.standIn = 0;
    return false;
  }
  m.drawing = true;
  return true;
}

void X11Window::EndDraw(bool present)
{
  Impl& m = *mImpl;
  if (!m.drawing) return;
  ErrorTrap trap(m.display);
  if (present && m.window && !m.standIn) {
    glXSwapBuffers(m.display, m.window);
    m.backKept = false; // the new back buffer's content is undefined
    m.imageKept = false;
  }
  FinishDraw();
}

bool X11Window::CanPresentAreas() const { return mImpl->copySubBuffer != nullptr && mImpl->window != 0; }
bool X11Window::Area::ClippedTo(int windowWidth, int windowHeight, Area& inside) const
{
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, windowWidth), y1 = std::min(y + height, windowHeight);
  inside = Area{x0, y0, x1 - x0, y1 - y0};
  return x1 > x0 && y1 > y0;
}

bool X11Window::BackBufferKept() const { return mImpl->backKept && CanPresentAreas(); }

void X11Window::EndDrawAreas(const Area* areas, size_t count)
{
  Impl& m = *mImpl;
  if (!m.drawing) return;
  if (!CanPresentAreas() || m.standIn) {
    EndDraw(true);
    return;
  }
  ErrorTrap trap(m.display);
  for (size_t i = 0; i < count; ++i) {
    Area a;
    if (areas[i].ClippedTo(mWidth, mHeight, a)) m.copySubBuffer(m.display, m.window, a.x, a.y, a.width, a.height);
  }
  if (count == 0) glFlush(); // the draw calls, if any, still run before the context lets go
  XSync(m.display, False);    // shown before anyone else's next request, as after a swap
  m.backKept = true;
  m.imageKept = false;
  FinishDraw();
}

bool X11Window::CanPutImage()
{
  Impl& m = *mImpl;
  if (!m.softwareRenderer || m.imageRefused || !m.window || m.standIn) return false;
  if (m.image && m.image->Width() >= mWidth && m.image->Height() >= mHeight) return true;
  m.imageKept = false;
  m.image.reset();
  ErrorTrap trap(m.display);
  if (!m.gc) m.gc = XCreateGC(m.display, m.window, 0, nullptr);
  m.image = SharedImage::Create(m.display, m.visual, m.depth, mWidth, mHeight);
  if (trap.Errors() != 0 || !m.image || !m.gc) {
    m.image.reset(); // a remote server, say: frames go through the back buffer from now on
    m.imageRefused = true;
    return false;
  }
  return true;
}

std::uint32_t* X11Window::Image(int& stride)
{
  if (!mImpl->image) return nullptr;
  stride = mImpl->image->Stride();
  return mImpl->image->Pixels();
}

bool X11Window::ImageKept() const { return mImpl->imageKept && mImpl->image != nullptr; }

void X11Window::EndDrawImage(const Area* areas, size_t count)
{
  Impl& m = *mImpl;
  if (!m.drawing) return;
  if (!m.image) {
    EndDraw(true);
    return;
  }
  ErrorTrap trap(m.display, ErrorTrap::Exit::kSyncIfAwaited); // the image exists only with the software renderer
  bool put = false;
  for (size_t i = 0; i < count; ++i) {
    Area a; // the image covers the window: CanPutImage() made sure of it this frame
    if (!areas[i].ClippedTo(mWidth, mHeight, a)) continue;
    m.image->Put(m.window, m.gc, a.x, mHeight - a.y - a.height, a.width, a.height);
    put = true;
  }
  if (put) XSync(m.display, False); // shown before anyone else's next request, and read before we write the image again
  m.imageKept = true;
  m.backKept = false; // the window no longer shows the back buffer
  FinishDraw();
}

void X11Window::FinishDraw()
{
  Impl& m = *mImpl;
  glXMakeCurrent(m.display, None, nullptr);
  if (m.savedContext && m.savedDisplay)
    glXMakeContextCurrent(m.savedDisplay, m.savedDrawable, m.savedReadDrawable, m.savedContext);
  if (m.standIn) XDestroyWindow(m.display, m.standIn);
  m.standIn = 0;
  m.drawing = false;
}

void X11Window::Clear(int red, int green, int blue)
{
  if (!mImpl->drawing) return;
  glViewport(0, 0, mWidth, mHeight);
  glClearColor(static_cast<float>(red) / 255.f, static_cast<float>(green) / 255.f, static_cast<float>(blue) / 255.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void X11Window::ClearOutside(int width, int height, int red, int green, int blue)
{
  if (!mImpl->drawing || (width >= mWidth && height >= mHeight)) return;
  glClearColor(static_cast<float>(red) / 255.f, static_cast<float>(green) / 255.f, static_cast<float>(blue) / 255.f, 1.f);
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom.
  if (width < mWidth) {
    glScissor(width, 0, mWidth - width, mHeight);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (height < mHeight) {
    glScissor(0, 0, std::min(width, mWidth), mHeight - height);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

void X11Window::ClearImageOutside(int width, int height, int red, int green, int blue)
{
  int stride = 0;
  std::uint32_t* image = Image(stride);
  if (!image || (width >= mWidth && height >= mHeight)) return;
  const std::uint32_t pixel = 0xff000000u | (static_cast<std::uint32_t>(red & 0xff) << 16) |
                              (static_cast<std::uint32_t>(green & 0xff) << 8) | static_cast<std::uint32_t>(blue & 0xff);
  for (int y = 0; y < mHeight; ++y) { // rows from the top
    std::uint32_t* row = image + static_cast<size_t>(y) * static_cast<size_t>(stride);
    std::fill(row + (y < height ? std::min(width, mWidth) : 0), row + mWidth, pixel);
  }
}

void X11Window::SetCursorHidden(bool hidden)
{
  Impl& m = *mImpl;
  if (!m.window || hidden == m.cursorHidden) return;
  ErrorTrap trap(m.display);
  if (hidden)
    XDefineCursor(m.display, m.window, m.blankCursor);
  else
    XUndefineCursor(m.display, m.window);
  m.cursorHidden = hidden;
}

void X11Window::WarpPointer(int x, int y)
{
  Impl& m = *mImpl;
  if (!m.window) return;
  ErrorTrap trap(m.display);
  XWarpPointer(m.display, None, m.window, 0, 0, 0, 0, x, y);
}

void X11Window::SetKeyboardFocus(bool take)
{
  Impl& m = *mImpl;
  if (!m.window) return;
  ErrorTrap trap(m.display);
  if (take) {
    if (mFocusTaken) return;
    int revert = 0;
    Window current = 0;
    XGetInputFocus(m.display, &current, &revert);
    m.previousFocus = current == m.window ? 0 : current;
    const int before = trap.Errors();
    XSetInputFocus(m.display, m.window, RevertToParent, CurrentTime);
    mFocusTaken = trap.Errors() == before;
    return;
  }
  if (!mFocusTaken) return;
  mFocusTaken = false;
  int revert = 0;
  Window current = 0;
  XGetInputFocus(m.display, &current, &revert);
  if (current != m.window) return; // someone else has taken it meanwhile
  const int before = trap.Errors();
  // previousFocus may be PointerRoot (1) or None (0), both valid focus values.
  XSetInputFocus(m.display, m.previousFocus > 1 ? m.previousFocus : m.parent, RevertToParent, CurrentTime);
  if (trap.Errors() != before) XSetInputFocus(m.display, m.parent, RevertToParent, CurrentTime);
}

int X11Window::ErrorCount()
{
  ErrorTrap trap(mImpl->display);
  trap.Errors();
  return gTrapErrors;
}

} // namespace iplug::x11
