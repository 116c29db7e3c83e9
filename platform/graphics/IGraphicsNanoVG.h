#pragma once
// The editor's drawing back end: the toolkit's drawing operations through NanoVG (OpenGL 3) into the
// GL context current at Draw. Main thread only.
#include "platform/graphics/IGraphics.h"

#include <memory>
#include <vector>

struct NVGcontext;

namespace iplug::igraphics {

class IGraphicsNanoVG final : public IGraphics {
public:
  using IGraphics::IGraphics;
  ~IGraphicsNanoVG() override;

  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr) override;
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend = nullptr) override;
  float MeasureText(const IText& text, const char* str, IRECT& bounds) override;
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX = 0, int srcY = 0, const IBlend* pBlend = nullptr) override;
  // The draw cache keeps a copy of the control's area as it stands after drawFunc; while nothing
  // beneath changes, a redraw of that area alone puts the copy back instead of drawing the controls
  // beneath and drawFunc again.
  void DrawBackdrop(IControl& control, void (*drawFunc)(IGraphics& g, const IRECT& bounds)) override;

  void PathClear() override;
  void PathClose() override;
  void PathMoveTo(float x, float y) override;
  void PathLineTo(float x, float y) override;
  void PathRect(const IRECT& bounds) override;
  void PathRoundRect(const IRECT& bounds, float cornerRadius = 0.f) override;
  void PathCircle(float cx, float cy, float r) override;
  void PathArc(float cx, float cy, float r, float a1, float a2) override;
  void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(), const IBlend* pBlend = nullptr) override;
  void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = IStrokeOptions(), const IBlend* pBlend = nullptr) override;

  // Draws into the framebuffer bound as GL_DRAW_FRAMEBUFFER (single-sampled). The picture is kept in
  // a framebuffer object of our own: only the areas of dirty controls are drawn again, then the whole
  // picture is copied to the bound framebuffer, so an expose can simply call Draw again. When the
  // bound framebuffer holds the last picture and the dirty controls queue exactly the last frame's
  // drawing again, nothing is drawn or copied and GetLastDrawAreas is empty. With SetCopyToTarget(false)
  // the picture stays in the cache for ReadDrawnPixels. Creates the NanoVG context on first use.
  void Draw(int fbWidth, int fbHeight) override;
  // Off: every Draw draws every control straight into the bound framebuffer (which then needs a
  // stencil buffer). On by default; switched off by itself when the copy is refused.
  void SetDrawCacheEnabled(bool enabled) override;
  void SetTargetHoldsLastDraw() override { mTargetHoldsLast = true; }
  void SetCopyToTarget(bool copy) override { mCopyToTarget = copy; }
  bool ReadDrawnPixels(const DeviceArea& area, std::uint32_t* topLeft, int stride) override;
  // Frees NanoVG and its textures. Without it the graphics object forgets the GL objects (it never
  // touches GL in its destructor).
  void ReleaseDrawContext() override;
  bool HasDrawContext() const override { return mVG != nullptr; }
  NVGcontext* GetDrawContext() const { return mVG; }

protected:
  bool AddFontToDrawContext(const std::string& id, FontData& font) override;

private:
  struct Backdrop;
  struct DrawCache;
  void UploadFonts();
  int ImageFor(const IBitmap& bitmap);
  void ApplyBlend(const IBlend* pBlend);
  void SetFillPattern(const IPattern& pattern, const IBlend* pBlend);
  void SetStrokePattern(const IPattern& pattern, const IBlend* pBlend);
  void DrawControl(IControl& control, const IRECT* pRegion);
  void PrepareRegions();
  IRECT ClipToDrawRegion(const IRECT& bounds) const;
  bool PrepareCache(int fbWidth, int fbHeight, float scale);
  void CollectDirtyRegions(std::vector<IRECT>& regions, bool full);
  Backdrop* FindBackdrop(const IControl& control) const;
  size_t FirstControlToDraw(const IRECT& region, const Backdrop*& restore) const;
  void InvalidateCoveredBackdrops();
  bool DeviceRect(const IRECT& bounds, int& x, int& y, int& w, int& h) const;
  void CopyPixels(unsigned fromFbo, int fromX, int fromY, unsigned toFbo, int toX, int toY, int w, int h) const;
  void DrawTextEntry();
  void ReleaseCache();
  bool IsNVGReady() const { return mVG != nullptr && mInFrame; }

  NVGcontext* mVG = nullptr;
  bool mInFrame = false;
  float mDeviceScale = 1.f;  // framebuffer pixels per editor pixel during Draw
  const IRECT* mDrawRegion = nullptr; // the area being drawn again; rect fills and bitmaps are cut to it
  std::unique_ptr<DrawCache> mCache;
  bool mCacheEnabled = true;
  std::vector<IRECT> mRegions;              // this frame's areas, reused from frame to frame
  std::vector<IControl*> mDrawOrder;        // the controls, then the corner resizer
  const IRECT* mControlClip = nullptr;      // the scissor of the control being drawn
  struct RegionStart {
    size_t first;
    const Backdrop* restored;
    bool operator==(const RegionStart&) const = default;
  };
  std::vector<RegionStart> mRegionStarts;   // per area: the first control to draw, the copy put back
  std::vector<IRECT> mLastRegions;          // the last Draw's areas and starts
  std::vector<RegionStart> mLastRegionStarts;
  bool mRegionsPrepared = false; // during Draw: the areas are put back or cleared, drawing went to GL
  int mFbHeight = 0;             // during Draw: the framebuffer's height in pixels
  const IControl* mBackdropRestored = nullptr; // its kept copy stands in for what lies beneath
  bool mDrawingIntoCache = false;
  bool mTargetHoldsLast = false; // for the next Draw: copy only the areas drawn again
  bool mCopyToTarget = true;     // off: the picture stays in the cache, for ReadDrawnPixels
  std::vector<unsigned char> mReadRows; // ReadDrawnPixels' rows from the bottom, R G B A, reused
  IRECT mLastEntryRect;      // value entry drawn in the last frame
};

} // namespace iplug::igraphics
