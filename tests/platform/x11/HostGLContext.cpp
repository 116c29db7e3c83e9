/*
 * Sets up a GL context on its own X connection and window, so that a test can later tell whether
 * that context is still current and its objects still exist. The constructor gives up at the first
 * missing piece, leaving mContext null. The object calls act on whichever context is current, so
 * MakeCurrent must have succeeded before CreateObjects and the counting methods.
 */
#include "HostGLContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace qvtest {

HostGLContext::HostGLContext()
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) return;
  const int screen = DefaultScreen(mDisplay);
  const int attribs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                         GLX_DOUBLEBUFFER, True, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(mDisplay, screen, attribs, &count);
  if (!configs || count == 0) return;
  XVisualInfo* visual = glXGetVisualFromFBConfig(mDisplay, configs[0]);
  if (visual) {
    XSetWindowAttributes wa{};
    // A window whose visual differs from its parent's cannot inherit the parent's colormap, so one
    // is made for the chosen visual.
    wa.colormap = XCreateColormap(mDisplay, RootWindow(mDisplay, screen), visual->visual, AllocNone);
    mWindow = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, 64, 64, 0, visual->depth, InputOutput,
                            visual->visual, CWColormap, &wa);
    XFree(visual);
    // The null share list keeps this context's object names separate from those of other contexts.
    mContext = glXCreateNewContext(mDisplay, configs[0], GLX_RGBA_TYPE, nullptr, True);
  }
  XFree(configs);
}

HostGLContext::~HostGLContext()
{
  if (!mDisplay) return;
  if (mContext) {
    // Only this context is unbound; another one that is current on the thread stays so.
    if (glXGetCurrentContext() == mContext) glXMakeCurrent(mDisplay, None, nullptr);
    glXDestroyContext(mDisplay, mContext);
  }
  if (mWindow) XDestroyWindow(mDisplay, mWindow);
  XCloseDisplay(mDisplay);
}

bool HostGLContext::MakeCurrent() { return mContext && glXMakeCurrent(mDisplay, mWindow, mContext); }

bool HostGLContext::IsCurrent() const { return mContext && glXGetCurrentContext() == mContext; }

void HostGLContext::CreateObjects(unsigned count)
{
  const unsigned char pixel[4] = {255, 0, 0, 255};
  for (unsigned i = 0; i < count; ++i) {
    GLuint texture = 0, framebuffer = 0, renderbuffer = 0;
    // A generated name becomes an object only once it is bound, and the glIs* queries answer false
    // before that, so each one is bound here.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glFinish();
}

unsigned HostGLContext::Textures(unsigned count) const
{
  unsigned n = 0;
  // With count 3 and texture 2 deleted, the sum is 1 + 0 + 1 = 2.
  for (GLuint i = 1; i <= count; ++i) n += glIsTexture(i) == GL_TRUE;
  return n;
}

unsigned HostGLContext::Framebuffers(unsigned count) const
{
  unsigned n = 0;
  for (GLuint i = 1; i <= count; ++i) n += glIsFramebuffer(i) == GL_TRUE;
  return n;
}

unsigned HostGLContext::Renderbuffers(unsigned count) const
{
  unsigned n = 0;
  for (GLuint i = 1; i <= count; ++i) n += glIsRenderbuffer(i) == GL_TRUE;
  return n;
}

} // namespace qvtest
