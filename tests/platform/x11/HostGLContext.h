#pragma once
// A host that draws with OpenGL itself: its own X connection, window and GLX context, current on
// the test's thread, holding GL objects of its own.
struct _XDisplay;
struct __GLXcontextRec;

namespace qvtest {

class HostGLContext {
public:
  HostGLContext(); // Ok() false when the display offers no GLX context
  ~HostGLContext();
  HostGLContext(const HostGLContext&) = delete;
  HostGLContext& operator=(const HostGLContext&) = delete;

  bool Ok() const { return mContext != nullptr; }
  bool MakeCurrent();
  bool IsCurrent() const;
  // Makes textures, framebuffers and renderbuffers 1..count in this context.
  void CreateObjects(unsigned count);
  // How many of the names 1..count are still textures, framebuffers, renderbuffers here.
  unsigned Textures(unsigned count) const;
  unsigned Framebuffers(unsigned count) const;
  unsigned Renderbuffers(unsigned count) const;

private:
  ::_XDisplay* mDisplay = nullptr;
  unsigned long mWindow = 0;
  __GLXcontextRec* mContext = nullptr;
};

} // namespace qvtest
