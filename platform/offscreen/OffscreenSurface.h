#pragma once
// An OpenGL 3 core context on EGL with no display (Mesa's software renderer) and a framebuffer object
// with a stencil buffer: renders an IGraphics at a scale and reads the pixels back. One thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IGraphics;
struct IColor;

class OffscreenSurface {
public:
  OffscreenSurface();
  ~OffscreenSurface();
  OffscreenSurface(const OffscreenSurface&) = delete;
  OffscreenSurface& operator=(const OffscreenSurface&) = delete;

  // False when EGL or the GL 3 context could not be made; GetError says why.
  bool IsValid() const;
  const std::string& GetError() const { return mError; }
  bool MakeCurrent();

  // Resizes g to its own size at scale (Resize(W, H, scale, false)), draws it into a framebuffer of
  // g.WindowWidth() x g.WindowHeight() and reads the pixels back. scale <= 0 keeps g's draw scale.
  bool Render(IGraphics& g, float scale = 0.f);
  // Render without reading the pixels back: what one frame of a window costs.
  bool Draw(IGraphics& g, float scale = 0.f);
  // Frees g's drawing context with this surface's GL context current (before g is deleted).
  void Release(IGraphics& g);

  // Of the last Render: size in pixels and RGBA pixels, top row first.
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  const std::vector<uint8_t>& Pixels() const { return mPixels; }
  // Pixel at (x, y) window pixels from the top-left as (A, R, G, B); transparent outside.
  IColor GetPixel(int x, int y) const;
  // Pixel under the editor point (x, y) at the last render's scale.
  IColor GetEditorPixel(float x, float y) const;
  float GetScale() const { return mScale; }
  bool WritePNG(const std::string& path) const;

private:
  bool SetSize(int w, int h);
  struct Impl;
  std::unique_ptr<Impl> mImpl;
  std::string mError;
  int mWidth = 0, mHeight = 0;
  float mScale = 1.f;
  std::vector<uint8_t> mPixels;
};

} // namespace iplug::igraphics
