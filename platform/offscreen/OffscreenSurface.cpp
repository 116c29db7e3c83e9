/*
 * Draws an IGraphics into a framebuffer object through an EGL context that needs no window, and
 * keeps a copy of the pixels for lookup and PNG export. The constructor obtains display, config
 * and context in turn and stops at the first failure, leaving the reason in mError. Render builds
 * on Draw, which makes the context current, sizes the framebuffer and lets the IGraphics draw. The
 * pixel getters and WritePNG work from the copy Render stored, so Draw alone does not change what
 * they return.
 */
#include "platform/offscreen/OffscreenSurface.h"

#include "platform/graphics/GLFramebuffer.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsStructs.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
// Has to come before the GL headers, which declare functions such as glBindFramebuffer only when
// it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace iplug::igraphics {

struct OffscreenSurface::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE; // a 1x1 pbuffer when surfaceless contexts are not offered
  GLFramebuffer framebuffer;
  int fbWidth = 0, fbHeight = 0;
  const IGraphics* lastDrawn = nullptr; // whose picture the framebuffer holds, as a window's kept back buffer
};

namespace {

// Tries Mesa's surfaceless platform first, then the default display; a display counts only once
// eglInitialize has succeeded on it.
EGLDisplay OpenDisplay()
{
  auto getPlatformDisplay =
    reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // Queried without a display, this lists the client extensions; it is null where EGL does not
  // support that query.
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (getPlatformDisplay && clientExt && std::strstr(clientExt, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
      return d;
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
    return d;
  return EGL_NO_DISPLAY;
}

} // namespace

OffscreenSurface::OffscreenSurface() : mImpl(std::make_unique<Impl>())
{
  // Mesa's software rasteriser: the same pixels on every machine, no GPU or display needed.
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  Impl& m = *mImpl;
  m.display = OpenDisplay();
  if (m.display == EGL_NO_DISPLAY) {
    mError = "no EGL display";
    return;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    mError = "EGL has no desktop OpenGL";
    return;
  }
  const char* ext = eglQueryString(m.display, EGL_EXTENSIONS);
  const bool surfaceless = ext && std::strstr(ext, "EGL_KHR_surfaceless_context");
  // A surface type of 0 is an empty mask and rules out no config; otherwise the config must
  // support the pbuffer created below.
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint n = 0;
  if (!eglChooseConfig(m.display, configAttribs, &config, 1, &n) || n < 1) {
    mError = "no EGL config for OpenGL";
    return;
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  m.context = eglCreateContext(m.display, config, EGL_NO_CONTEXT, contextAttribs);
  if (m.context == EGL_NO_CONTEXT) {
    mError = "no OpenGL 3.3 core context";
    return;
  }
  if (!surfaceless) {
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    m.surface = eglCreatePbufferSurface(m.display, config, pbufferAttribs);
  }
  if (!MakeCurrent())
    mError = "cannot make the OpenGL context current";
}

OffscreenSurface::~OffscreenSurface()
{
  Impl& m = *mImpl;
  if (m.display == EGL_NO_DISPLAY)
    return;
  // GL objects can only be deleted while their context is current, so this precedes the unbinding
  // and destruction below.
  if (m.context != EGL_NO_CONTEXT && MakeCurrent())
    m.framebuffer.Delete();
  eglMakeCurrent(m.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m.surface != EGL_NO_SURFACE)
    eglDestroySurface(m.display, m.surface);
  if (m.context != EGL_NO_CONTEXT)
    eglDestroyContext(m.display, m.context);
  // The display stays initialised: EGL shares it process-wide and other surfaces may use it.
}

// A context that exists but could not be made current still leaves mError set, so both are
// checked.
bool OffscreenSurface::IsValid() const { return mImpl->context != EGL_NO_CONTEXT && mError.empty(); }

bool OffscreenSurface::MakeCurrent()
{
  Impl& m = *mImpl;
  return m.context != EGL_NO_CONTEXT && eglMakeCurrent(m.display, m.surface, m.surface, m.context);
}

// Keeps the framebuffer while the size is unchanged; a new allocation resets lastDrawn, because
// the picture it stood for is gone.
bool OffscreenSurface::SetSize(int w, int h)
{
  Impl& m = *mImpl;
  if (w <= 0 || h <= 0)
    return false;
  if (m.framebuffer.Id() && w == m.fbWidth && h == m.fbHeight)
    return true;
  if (!m.framebuffer.Allocate(w, h)) {
    mError = "incomplete framebuffer";
    return false;
  }
  m.fbWidth = w;
  m.fbHeight = h;
  m.lastDrawn = nullptr;
  return true;
}

bool OffscreenSurface::Draw(IGraphics& g, float scale)
{
  if (!IsValid() || !MakeCurrent())
    return false;
  // Must precede the reads of WindowWidth and WindowHeight, which give the framebuffer its size.
  if (scale > 0.f)
    g.Resize(g.Width(), g.Height(), scale, false);
  const int w = g.WindowWidth(), h = g.WindowHeight();
  if (!SetSize(w, h))
    return false;
  glBindFramebuffer(GL_FRAMEBUFFER, mImpl->framebuffer.Id());
  // The earlier picture is still there only if this same IGraphics drew last and SetSize did not
  // reallocate.
  if (mImpl->lastDrawn == &g)
    g.SetTargetHoldsLastDraw();
  g.Draw(w, h);
  mImpl->lastDrawn = &g;
  // Waits until the GL commands have executed, so the time spent in Draw includes the rendering
  // itself.
  glFinish();
  return glGetError() == GL_NO_ERROR;
}

bool OffscreenSurface::Render(IGraphics& g, float scale)
{
  if (!Draw(g, scale))
    return false;
  const int w = g.WindowWidth(), h = g.WindowHeight();
  // Bound again so that the read does not depend on which framebuffer g.Draw left bound.
  glBindFramebuffer(GL_FRAMEBUFFER, mImpl->framebuffer.Id());
  std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  mPixels.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(w) * 4u;
  // glReadPixels delivers the bottom row first, so rows are mirrored: with h = 3, row 0 comes from
  // row 2 and row 1 stays in place.
  for (int y = 0; y < h; ++y)
    std::memcpy(mPixels.data() + static_cast<size_t>(y) * row, bottomUp.data() + static_cast<size_t>(h - 1 - y) * row, row);
  mWidth = w;
  mHeight = h;
  // Window pixels per editor unit: a picture 1200 pixels wide for a g.Width() of 800 gives 1.5.
  mScale = static_cast<float>(w) / static_cast<float>(g.Width());
  return glGetError() == GL_NO_ERROR;
}

void OffscreenSurface::Release(IGraphics& g)
{
  if (MakeCurrent())
    g.ReleaseDrawContext();
  // Forgotten so that a later IGraphics allocated at the same address is not mistaken for the one
  // last drawn.
  mImpl->lastDrawn = nullptr;
}

IColor OffscreenSurface::GetPixel(int x, int y) const
{
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
    return IColor(0, 0, 0, 0);
  const uint8_t* p = mPixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4u;
  return IColor(p[3], p[0], p[1], p[2]);
}

IColor OffscreenSurface::GetEditorPixel(float x, float y) const
{
  // floor keeps points just left of or above the editor outside: -0.5 at scale 1 becomes -1 and
  // reads as transparent, where a bare cast would give 0.
  return GetPixel(static_cast<int>(std::floor(x * mScale)), static_cast<int>(std::floor(y * mScale)));
}

bool OffscreenSurface::WritePNG(const std::string& path) const
{
  if (mPixels.empty())
    return false;
  return stbi_write_png(path.c_str(), mWidth, mHeight, 4, mPixels.data(), mWidth * 4) != 0;
}

} // namespace iplug::igraphics
