/*
 * Creates, resizes and deletes an off-screen render target in the current GL context, keeping the
 * names between calls.
 */
#include "platform/graphics/GLFramebuffer.h"

// Must come before the GL headers, which declare the extension functions only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <type_traits>

namespace iplug::igraphics {

static_assert(std::is_same_v<GLuint, unsigned>, "GL names are held as unsigned");

bool GLFramebuffer::Allocate(int w, int h)
{
  if (!mFbo)
    glGenFramebuffers(1, &mFbo);
  if (!mColor)
    glGenRenderbuffers(1, &mColor);
  if (!mDepthStencil)
    glGenRenderbuffers(1, &mDepthStencil);
  // Storage is specified anew on each call, so a resize keeps the three names and drops the old
  // contents.
  glBindRenderbuffer(GL_RENDERBUFFER, mColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, mDepthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepthStencil);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GLFramebuffer::Delete()
{
  if (mFbo)
    glDeleteFramebuffers(1, &mFbo);
  if (mColor)
    glDeleteRenderbuffers(1, &mColor);
  if (mDepthStencil)
    glDeleteRenderbuffers(1, &mDepthStencil);
  // Zeroed names make a second Delete do nothing and let Allocate generate new objects.
  mFbo = mColor = mDepthStencil = 0;
}

} // namespace iplug::igraphics
