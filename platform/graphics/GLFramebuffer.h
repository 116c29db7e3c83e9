#pragma once
// A framebuffer object with an RGBA8 colour and a 24/8 depth-stencil renderbuffer (NanoVG's strokes
// need the stencil). Holds GL names only: every call needs the context that made them current, and
// the destructor touches no GL (call Delete first).
namespace iplug::igraphics {

class GLFramebuffer {
public:
  // Makes the GL objects on first use, sizes them to w x h pixels and leaves the framebuffer bound
  // to GL_FRAMEBUFFER; false when GL reports it incomplete.
  bool Allocate(int w, int h);
  // Deletes whatever GL objects were made; Id() is 0 afterwards.
  void Delete();
  // The framebuffer's GL name; 0 before Allocate.
  unsigned Id() const { return mFbo; }

private:
  unsigned mFbo = 0, mColor = 0, mDepthStencil = 0;
};

} // namespace iplug::igraphics
