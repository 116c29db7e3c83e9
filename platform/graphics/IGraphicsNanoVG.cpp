/*
 * Draws the editor through NanoVG, by default into a framebuffer kept from frame to frame, and
 * copies the result to the target that was bound. Draw gathers the areas to draw again, picks for
 * each the first control it needs, lets the controls queue their shapes in NanoVG and then sends
 * the queue to GL. The fill, text, bitmap and path methods are what controls call meanwhile; they
 * rely on the open frame, scale and clip that Draw and DrawControl have set. DrawBackdrop saves
 * the pixels beneath a control, so that a later frame can start from that copy.
 */
#include "platform/graphics/IGraphicsNanoVG.h"

#include "platform/graphics/APIBitmap.h"
#include "platform/graphics/GLFramebuffer.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGEditorDelegate.h"
#include "platform/graphics/ITextEntry.h"
#include "platform/graphics/NanoVGGL3.h"

// Has to come before the GL headers: it makes glext.h declare functions such as glBindFramebuffer
// and glBlitFramebuffer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include "nanovg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace iplug::igraphics {

namespace {

constexpr float kDegToRad = 0.017453292f;

// Channels are clamped to 0..255 before they are narrowed to bytes. The weight scales alpha alone:
// A = 200 with a weight of 0.5 gives 100.
NVGcolor ToNVG(const IColor& c, float weight = 1.f)
{
  return nvgRGBA(static_cast<unsigned char>(std::clamp(c.R, 0, 255)), static_cast<unsigned char>(std::clamp(c.G, 0, 255)),
                 static_cast<unsigned char>(std::clamp(c.B, 0, 255)),
                 static_cast<unsigned char>(std::clamp(static_cast<int>(std::lround(static_cast<float>(c.A) * weight)), 0, 255)));
}

float BlendWeight(const IBlend* pBlend) { return pBlend ? pBlend->mWeight : 1.f; }

// Degrees from twelve o'clock clockwise -> NanoVG radians from three o'clock clockwise.
float ArcAngle(float degrees) { return (degrees - 90.f) * kDegToRad; }

// The paint of a linear or radial pattern, its colours weighted as ToNVG does.
NVGpaint GradientPaint(NVGcontext* vg, const IPattern& p, float weight)
{
  // A radial pattern reads mX2 as its outer radius and starts at radius 0; a linear one reads mX2
  // and mY2 as its end point.
  const NVGcolor start = ToNVG(p.GetStartColor(), weight), end = ToNVG(p.GetEndColor(), weight);
  return p.mType == EPatternType::Radial ? nvgRadialGradient(vg, p.mX1, p.mY1, 0.f, p.mX2, start, end)
                                         : nvgLinearGradient(vg, p.mX1, p.mY1, p.mX2, p.mY2, start, end);
}

} // namespace

// A copy of a control's area after its backdrop was drawn (see DrawBackdrop).
struct IGraphicsNanoVG::Backdrop {
  const IControl* control = nullptr;
  IRECT bounds;                       // the control's bounds when the copy was taken
  GLFramebuffer copy;
  int x = 0, y = 0, width = 0, height = 0; // in the draw cache, GL pixels from the bottom-left
  bool valid = false;
};

// The kept picture and the backdrop copies cut from it. Width, height and scale describe the last
// allocation or use, and PrepareCache compares them to decide whether the picture can be kept.
struct IGraphicsNanoVG::DrawCache {
  GLFramebuffer framebuffer;
  int width = 0, height = 0;
  float scale = 0.f;
  bool valid = false; // holds a complete picture
  // Held by pointer, so a Backdrop stays where it is when the vector grows: mRegionStarts keeps
  // raw pointers to them while DrawBackdrop may add another.
  std::vector<std::unique_ptr<Backdrop>> backdrops;
};

// Defined here, where DrawCache is a complete type, because the header only declares it and the
// unique_ptr has to delete it.
IGraphicsNanoVG::~IGraphicsNanoVG() = default;

// ---- fonts and images ----

bool IGraphicsNanoVG::AddFontToDrawContext(const std::string& id, FontData& font)
{
  if (!mVG)
    return true; // uploaded with the context
  // The last argument, 0, leaves the bytes in our ownership: NanoVG reads them in place, so they
  // must outlive the context.
  font.drawHandle = nvgCreateFontMem(mVG, id.c_str(), font.bytes.data(), static_cast<int>(font.bytes.size()), 0);
  if (font.drawHandle < 0)
    return false;
  font.drawContext = mVG;
  return true;
}

void IGraphicsNanoVG::UploadFonts()
{
  // Runs when Draw has just made the context, and catches up on fonts that were added before there
  // was one. Fonts already tied to this context are skipped.
  for (auto& [id, font] : mFonts) {
    if (font->drawContext == mVG)
      continue;
    font->drawHandle = nvgCreateFontMem(mVG, id.c_str(), font->bytes.data(), static_cast<int>(font->bytes.size()), 0);
    font->drawContext = mVG;
  }
}

int IGraphicsNanoVG::ImageFor(const IBitmap& bitmap)
{
  APIBitmap* api = bitmap.GetAPIBitmap();
  if (!api || !mVG)
    return 0;
  // A bitmap is uploaded once per context and its image reused after that. A new context knows
  // nothing of the old image numbers, so a different context pointer means uploading again.
  if (api->mImageContext != mVG) {
    api->mImage = nvgCreateImageRGBA(mVG, api->Width(), api->Height(), 0, api->GetPixels().data());
    api->mImageContext = mVG;
  }
  return api->mImage;
}

void IGraphicsNanoVG::ApplyBlend(const IBlend* pBlend)
{
  // The operation stays set in NanoVG until it is replaced, so it is set even without a blend;
  // otherwise the previous call's blend would carry over. Methods not listed fall back to
  // source-over.
  int op = NVG_SOURCE_OVER;
  if (pBlend) {
    switch (pBlend->mMethod) {
    case EBlend::SrcIn: op = NVG_SOURCE_IN; break;
    case EBlend::SrcOut: op = NVG_SOURCE_OUT; break;
    case EBlend::SrcAtop: op = NVG_ATOP; break;
    case EBlend::DstOver: op = NVG_DESTINATION_OVER; break;
    case EBlend::DstIn: op = NVG_DESTINATION_IN; break;
    case EBlend::DstOut: op = NVG_DESTINATION_OUT; break;
    case EBlend::DstAtop: op = NVG_DESTINATION_ATOP; break;
    case EBlend::Add: op = NVG_LIGHTER; break;
    case EBlend::XOR: op = NVG_XOR; break;
    default: break;
    }
  }
  nvgGlobalCompositeOperation(mVG, op);
}

void IGraphicsNanoVG::SetFillPattern(const IPattern& pattern, const IBlend* pBlend)
{
  // The weight goes into the colours themselves, so NanoVG's global alpha is left alone.
  const float w = BlendWeight(pBlend);
  ApplyBlend(pBlend);
  if (pattern.mType == EPatternType::Solid)
    nvgFillColor(mVG, ToNVG(pattern.GetStartColor(), w));
  else
    nvgFillPaint(mVG, GradientPaint(mVG, pattern, w));
}

void IGraphicsNanoVG::SetStrokePattern(const IPattern& pattern, const IBlend* pBlend)
{
  const float w = BlendWeight(pBlend);
  ApplyBlend(pBlend);
  if (pattern.mType == EPatternType::Solid)
    nvgStrokeColor(mVG, ToNVG(pattern.GetStartColor(), w));
  else
    nvgStrokePaint(mVG, GradientPaint(mVG, pattern, w));
}

// Only the part being drawn again (plus 2 device pixels for the edges): the software rasteriser
// shades every pixel of the geometry.
IRECT IGraphicsNanoVG::ClipToDrawRegion(const IRECT& bounds) const
{
  // NanoVG softens the edges of the cut rectangle; the padding moves them outside the region,
  // where the scissor hides them. At a scale of 2 it is 1 editor unit.
  return mDrawRegion ? bounds.Intersect(mDrawRegion->GetPadded(2.f / mDeviceScale)) : bounds;
}

void IGraphicsNanoVG::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  // Any path under construction is dropped, even when the rectangle turns out to lie outside the
  // region and nothing is filled.
  PathClear();
  const IRECT r = ClipToDrawRegion(bounds);
  if (r.W() <= 0.f || r.H() <= 0.f)
    return;
  PathRect(r);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphicsNanoVG::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  if (!IsNVGReady() || !str || !*str)
    return;
  const std::string& font = FontOf(text);
  if (font.empty() || !mFonts.count(font))
    return;
  int align = 0;
  // The anchor starts at the centre of the box, and each alignment other than the middle one moves
  // it to an edge. NanoVG then places the text relative to that anchor.
  float x = bounds.MW(), y = bounds.MH();
  switch (text.mAlign) {
  case EAlign::Near: align |= NVG_ALIGN_LEFT; x = bounds.L; break;
  case EAlign::Center: align |= NVG_ALIGN_CENTER; break;
  case EAlign::Far: align |= NVG_ALIGN_RIGHT; x = bounds.R; break;
  }
  switch (text.mVAlign) {
  case EVAlign::Top: align |= NVG_ALIGN_TOP; y = bounds.T; break;
  case EVAlign::Middle: align |= NVG_ALIGN_MIDDLE; break;
  case EVAlign::Bottom: align |= NVG_ALIGN_BOTTOM; y = bounds.B; break;
  }
  // Save and restore keep the font, alignment, rotation and blend from reaching whatever the
  // control draws next.
  nvgSave(mVG);
  ApplyBlend(pBlend);
  nvgFontFace(mVG, font.c_str());
  nvgFontSize(mVG, text.mSize);
  nvgTextAlign(mVG, align);
  nvgFillColor(mVG, ToNVG(text.mFGColor, BlendWeight(pBlend)));
  if (text.mAngle != 0.f) {
    // Moving the origin to the anchor first makes the text turn about its anchor, not about the
    // editor's corner; the text is then drawn at 0, 0.
    nvgTranslate(mVG, x, y);
    nvgRotate(mVG, text.mAngle * kDegToRad);
    x = y = 0.f;
  }
  nvgText(mVG, x, y, str, nullptr);
  nvgRestore(mVG);
  // The path is not part of the state that nvgRestore brings back, so it is emptied separately.
  nvgBeginPath(mVG);
}

float IGraphicsNanoVG::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  // An empty string leaves bounds as it was. DrawTextEntry measures a space instead when it needs
  // a line's height.
  if (!str || !*str)
    return 0.f;
  const std::string& font = FontOf(text);
  // Measuring needs a context but no open frame, so it also works between Draws; before the
  // context exists the base class answers.
  if (!mVG || font.empty() || !mFonts.count(font))
    return IGraphics::MeasureText(text, str, bounds);
  float w = 0.f, h = 0.f;
  {
    nvgSave(mVG);
    nvgFontFace(mVG, font.c_str());
    nvgFontSize(mVG, text.mSize);
    float b[4] = {0, 0, 0, 0};
    // The width is the advance, where the next character would start, not the inked box in b. The
    // height is the font's line height, so it does not vary with the letters.
    w = nvgTextBounds(mVG, 0.f, 0.f, str, nullptr, b);
    float asc = 0.f, desc = 0.f, lh = 0.f;
    nvgTextMetrics(mVG, &asc, &desc, &lh);
    h = lh;
    nvgRestore(mVG);
  }
  // bounds is both input and output: the box to align in goes in, the box of the text comes out.
  bounds = AlignTextBox(text, bounds, w, h);
  return w;
}

void IGraphicsNanoVG::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY, const IBlend* pBlend)
{
  if (!IsNVGReady() || !bitmap.IsValid())
    return;
  const int image = ImageFor(bitmap);
  if (image <= 0)
    return;
  const float scale = static_cast<float>(bitmap.GetScale());
  // Size in editor units: a bitmap 200 pixels wide at scale 2 covers 100.
  const float fullW = static_cast<float>(bitmap.W()) / scale, fullH = static_cast<float>(bitmap.H()) / scale;
  ApplyBlend(pBlend);
  // The pattern is placed by the uncut bounds, so cutting the rectangle below does not shift the
  // picture. With bounds.L = 50 and srcX = 30 the image starts at 20, and the left edge shows the
  // column 30 units in.
  const NVGpaint paint = nvgImagePattern(mVG, bounds.L - static_cast<float>(srcX), bounds.T - static_cast<float>(srcY),
                                         fullW, fullH, 0.f, image, BlendWeight(pBlend));
  const IRECT r = ClipToDrawRegion(bounds);
  nvgBeginPath(mVG);
  if (r.W() <= 0.f || r.H() <= 0.f)
    return;
  nvgRect(mVG, r.L, r.T, r.W(), r.H());
  nvgFillPaint(mVG, paint);
  nvgFill(mVG);
  nvgBeginPath(mVG);
}

// ---- paths ----

void IGraphicsNanoVG::PathClear() { if (mVG) nvgBeginPath(mVG); }
// Building a path needs only the context, as NanoVG just records it. PathFill and PathStroke queue
// drawing and therefore also require an open frame.
void IGraphicsNanoVG::PathClose() { if (mVG) nvgClosePath(mVG); }
void IGraphicsNanoVG::PathMoveTo(float x, float y) { if (mVG) nvgMoveTo(mVG, x, y); }
void IGraphicsNanoVG::PathLineTo(float x, float y) { if (mVG) nvgLineTo(mVG, x, y); }
void IGraphicsNanoVG::PathRect(const IRECT& b) { if (mVG) nvgRect(mVG, b.L, b.T, b.W(), b.H()); }
void IGraphicsNanoVG::PathRoundRect(const IRECT& b, float r)
{
  if (!mVG) return;
  if (r <= 0.f) nvgRect(mVG, b.L, b.T, b.W(), b.H());
  else nvgRoundedRect(mVG, b.L, b.T, b.W(), b.H(), r);
}
void IGraphicsNanoVG::PathCircle(float cx, float cy, float r) { if (mVG) nvgCircle(mVG, cx, cy, r); }
void IGraphicsNanoVG::PathArc(float cx, float cy, float r, float a1, float a2)
{
  // The order of the angles gives the direction: 0 to 90 becomes -90 to 0 degrees in NanoVG's
  // terms and runs clockwise from twelve to three o'clock, while 90 to 0 runs back.
  if (mVG) nvgArc(mVG, cx, cy, r, ArcAngle(a1), ArcAngle(a2), a2 >= a1 ? NVG_CW : NVG_CCW);
}

void IGraphicsNanoVG::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* pBlend)
{
  if (!IsNVGReady())
    return;
  SetFillPattern(pattern, pBlend);
  nvgFill(mVG);
  // With mPreserve the path stays, so a stroke can follow a fill of the same shape.
  if (!options.mPreserve)
    nvgBeginPath(mVG);
}

void IGraphicsNanoVG::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options, const IBlend* pBlend)
{
  if (!IsNVGReady())
    return;
  SetStrokePattern(pattern, pBlend);
  nvgStrokeWidth(mVG, thickness);
  nvgMiterLimit(mVG, options.mMiterLimit);
  nvgLineCap(mVG, options.mCapOption == ELineCap::Round ? NVG_ROUND : options.mCapOption == ELineCap::Square ? NVG_SQUARE : NVG_BUTT);
  nvgLineJoin(mVG, options.mJoinOption == ELineJoin::Round ? NVG_ROUND : options.mJoinOption == ELineJoin::Bevel ? NVG_BEVEL : NVG_MITER);
  nvgStroke(mVG);
  if (!options.mPreserve)
    nvgBeginPath(mVG);
}

// Returns false when the framebuffer could not be completed; Draw then draws straight into the
// target.
bool IGraphicsNanoVG::PrepareCache(int fbWidth, int fbHeight, float scale)
{
  if (!mCache)
    mCache = std::make_unique<DrawCache>();
  DrawCache& c = *mCache;
  if (c.framebuffer.Id() && c.width == fbWidth && c.height == fbHeight) {
    // The same pixel size can come with another scale: 1200 pixels for an editor 600 wide is 2,
    // for one 800 wide 1.5. The storage still fits, but the picture in it does not.
    if (c.scale != scale)
      c.valid = false;
    c.scale = scale;
    return true;
  }
  const bool complete = c.framebuffer.Allocate(fbWidth, fbHeight);
  c.width = fbWidth;
  c.height = fbHeight;
  c.scale = scale;
  c.valid = false;
  return complete;
}

void IGraphicsNanoVG::ReleaseCache()
{
  if (!mCache)
    return;
  // The GL objects are deleted explicitly, so the context they belong to must be current here.
  for (auto& b : mCache->backdrops)
    b->copy.Delete();
  mCache->framebuffer.Delete();
  mCache.reset();
}

void IGraphicsNanoVG::SetDrawCacheEnabled(bool enabled)
{
  mCacheEnabled = enabled;
  // Drawing done while the cache is off never reaches it, so its picture cannot be relied on after
  // a switch; the next cached Draw starts in full.
  if (mCache)
    mCache->valid = false;
}

void IGraphicsNanoVG::CollectDirtyRegions(std::vector<IRECT>& regions, bool full)
{
  const float s = mDeviceScale;
  regions.clear();
  if (full) {
    regions.push_back(GetBounds().GetPixelAligned(s));
    return;
  }
  auto add = [&](const IRECT& r) {
    if (r.W() > 0.f && r.H() > 0.f)
      regions.push_back(r.GetPixelAligned(s));
  };
  auto addControl = [&](IControl& c) {
    if (!c.IsDirty())
      return;
    // A control that moved or changed size must also be drawn over where it last stood, or its old
    // picture would remain there.
    add(c.GetRECT());
    if (c.GetLastDrawnRECT() != c.GetRECT())
      add(c.GetLastDrawnRECT());
  };
  for (int i = 0; i < NControls(); ++i)
    addControl(*GetControl(i));
  if (ICornerResizerControl* resizer = GetCornerResizer())
    addControl(*resizer);
  // An open text entry is added in every partial frame, without asking whether it changed. Its
  // last place is added too, which wipes it once it has closed or moved.
  if (const ITextEntry* entry = GetTextEntry())
    add(entry->GetBounds());
  add(mLastEntryRect);
  // Merge overlapping areas so that no pixel is drawn twice in one frame.
  for (bool merged = true; merged;) {
    // The search starts over after each merge, since the larger area may now touch one already
    // passed. With spans 0-10, 20-30 and 5-25, the first takes in the third to give 0-25, which in
    // the next pass meets 20-30 and becomes 0-30.
    merged = false;
    for (size_t i = 0; i < regions.size() && !merged; ++i)
      for (size_t j = i + 1; j < regions.size(); ++j)
        if (regions[i].Intersects(regions[j])) {
          regions[i] = regions[i].Union(regions[j]);
          regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
  }
}

IGraphicsNanoVG::Backdrop* IGraphicsNanoVG::FindBackdrop(const IControl& control) const
{
  if (!mCache)
    return nullptr;
  for (const auto& b : mCache->backdrops)
    if (b->control == &control)
      return b.get();
  return nullptr;
}

// A kept backdrop holds what lies beneath its control: it goes stale when any of that changes.
void IGraphicsNanoVG::InvalidateCoveredBackdrops()
{
  if (!mCache)
    return;
  for (auto& b : mCache->backdrops) {
    if (!b->valid)
      continue;
    const IControl& owner = *b->control;
    // A copy taken at other bounds no longer lines up with its control, and a hidden control is
    // not drawn at all.
    if (owner.GetRECT() != b->bounds || owner.IsHidden()) {
      b->valid = false;
      continue;
    }
    // Only controls before the owner lie beneath it, so the walk stops there. The owner being
    // dirty itself does not spoil the copy, which is what makes redrawing it alone cheap.
    for (const IControl* c : mDrawOrder) {
      if (c == &owner)
        break;
      // The last drawn place counts as well: a control that has moved away uncovers what was below
      // it.
      if (c->IsDirty() && (c->GetRECT().Intersects(b->bounds) || c->GetLastDrawnRECT().Intersects(b->bounds))) {
        b->valid = false;
        break;
      }
    }
  }
}

// Index in mDrawOrder of the first control to draw in region: the owner of a kept backdrop that
// holds the whole region, if any (its copy, given in restore, stands in for every control beneath), else 0.
size_t IGraphicsNanoVG::FirstControlToDraw(const IRECT& region, const Backdrop*& restore) const
{
  restore = nullptr;
  if (!mCache)
    return 0;
  // From the top down, so the highest usable copy wins and the fewest controls are drawn. The
  // owner's own index is returned, since it still has to draw its foreground over the copy.
  for (size_t i = mDrawOrder.size(); i-- > 0;) {
    const Backdrop* b = FindBackdrop(*mDrawOrder[i]);
    if (!b || !b->valid)
      continue;
    const IRECT area = b->bounds.GetPixelAligned(mDeviceScale);
    // A partly covered region will not do: the rest of it would lack the controls beneath.
    if (region.L >= area.L && region.T >= area.T && region.R <= area.R && region.B <= area.B) {
      restore = b;
      return i;
    }
  }
  return 0;
}

// bounds (editor pixels) in device pixels of the draw cache, from the bottom-left; false when empty.
bool IGraphicsNanoVG::DeviceRect(const IRECT& bounds, int& x, int& y, int& w, int& h) const
{
  const float s = mDeviceScale;
  // Rounds outward, clamps to the cache and flips y, as GL counts rows from the bottom. With a
  // scale of 2 and a cache 400 high, T = 10 and B = 50.3 give y0 = 20 and y1 = 101, hence y = 299
  // and h = 81.
  const int x0 = std::max(0, static_cast<int>(std::floor(bounds.L * s)));
  const int x1 = std::min(mCache->width, static_cast<int>(std::ceil(bounds.R * s)));
  const int y0 = std::max(0, static_cast<int>(std::floor(bounds.T * s)));
  const int y1 = std::min(mCache->height, static_cast<int>(std::ceil(bounds.B * s)));
  x = x0;
  y = mCache->height - y1;
  w = x1 - x0;
  h = y1 - y0;
  return w > 0 && h > 0;
}

// Leaves the draw cache bound to GL_FRAMEBUFFER.
void IGraphicsNanoVG::CopyPixels(unsigned fromFbo, int fromX, int fromY, unsigned toFbo, int toX, int toY, int w, int h) const
{
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fromFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toFbo);
  glBlitFramebuffer(fromX, fromY, fromX + w, fromY + h, toX, toY, toX + w, toY + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, mCache->framebuffer.Id());
}

// Puts the kept backdrops back and clears the rest of this frame's areas, once per Draw, just before
// its first drawing goes to GL (until then a control queues drawing in NanoVG and may upload textures).
void IGraphicsNanoVG::PrepareRegions()
{
  // DrawBackdrop may get here in mid-frame and Draw calls again at the end; a second clear would
  // wipe what has been rendered in between.
  if (mRegionsPrepared)
    return;
  mRegionsPrepared = true;
  const std::vector<IRECT>& regions = mRegions;
  const float s = mDeviceScale;
  // Copies go first, while the scissor test is off, because it would cut a blit as well.
  for (size_t k = 0; k < regions.size(); ++k) {
    const Backdrop* restored = mRegionStarts[k].restored;
    int x = 0, y = 0, w = 0, h = 0;
    // The source is relative to the copy's own corner: a region at x = 120 in a copy taken at x =
    // 100 is read from 20.
    if (restored && DeviceRect(regions[k], x, y, w, h))
      CopyPixels(restored->copy.Id(), x - restored->x, y - restored->y, mCache->framebuffer.Id(), x, y, w, h);
  }
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClearStencil(0);
  glEnable(GL_SCISSOR_TEST);
  for (size_t k = 0; k < regions.size(); ++k) {
    const IRECT& r = regions[k];
    const int x0 = static_cast<int>(std::floor(r.L * s)), x1 = static_cast<int>(std::ceil(r.R * s));
    const int y0 = static_cast<int>(std::floor(r.T * s)), y1 = static_cast<int>(std::ceil(r.B * s));
    // Flipped with mFbHeight and not through DeviceRect, which reads the cache; this also runs
    // when drawing straight into the target, without one.
    glScissor(x0, mFbHeight - y1, x1 - x0, y1 - y0);
    // Colour is kept where a copy was put back. The stencil is cleared in either case, because
    // NanoVG fills shapes with its help.
    glClear((mRegionStarts[k].restored ? 0 : GL_COLOR_BUFFER_BIT) | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

void IGraphicsNanoVG::DrawBackdrop(IControl& control, void (*drawFunc)(IGraphics& g, const IRECT& bounds))
{
  if (mBackdropRestored == &control)
    return; // Draw put the copy back before drawing the area
  Backdrop* kept = mDrawingIntoCache && IsNVGReady() ? FindBackdrop(control) : nullptr;
  drawFunc(*this, control.GetRECT());
  if (!mDrawingIntoCache || !IsNVGReady())
    return;
  // A copy of the whole area only: the region being drawn must hold it.
  const IRECT area = control.GetRECT().GetPixelAligned(mDeviceScale);
  // Without a region the whole control is being drawn. A partial region would leave old pixels in
  // the copy, so the backdrop is drawn but not kept.
  if (mDrawRegion && !(mDrawRegion->L <= area.L && mDrawRegion->T <= area.T && mDrawRegion->R >= area.R && mDrawRegion->B >= area.B))
    return;
  int x = 0, y = 0, w = 0, h = 0;
  if (!DeviceRect(area, x, y, w, h))
    return;
  if (!kept) {
    mCache->backdrops.push_back(std::make_unique<Backdrop>());
    kept = mCache->backdrops.back().get();
    kept->control = &control;
  }
  // Invalid until the copy is complete, so a failed allocation leaves nothing that a later frame
  // could restore.
  kept->valid = false;
  // The storage is reused as long as the size in pixels stays the same.
  if ((!kept->copy.Id() || kept->width != w || kept->height != h) && !kept->copy.Allocate(w, h)) {
    glBindFramebuffer(GL_FRAMEBUFFER, mCache->framebuffer.Id());
    return;
  }
  // Must precede nvgEndFrame: the areas are restored and cleared before the queued drawing lands
  // on them, not after.
  PrepareRegions();
  glBindFramebuffer(GL_FRAMEBUFFER, mCache->framebuffer.Id());
  // What this frame drew so far is still queued in NanoVG: render it, copy, and go on in a new frame.
  nvgEndFrame(mVG);
  CopyPixels(mCache->framebuffer.Id(), x, y, kept->copy.Id(), 0, 0, w, h);
  const float s = mDeviceScale;
  // A new frame resets NanoVG's state stack. The save and the scissor rebuild what DrawControl had
  // set up, so its nvgRestore still has a match and the rest of the control stays clipped.
  nvgBeginFrame(mVG, static_cast<float>(mCache->width) / s, static_cast<float>(mCache->height) / s, s);
  nvgSave(mVG); // as DrawControl left it
  if (mControlClip)
    nvgScissor(mVG, mControlClip->L, mControlClip->T, mControlClip->W(), mControlClip->H());
  nvgBeginPath(mVG);
  kept->bounds = control.GetRECT();
  kept->x = x;
  kept->y = y;
  kept->width = w;
  kept->height = h;
  kept->valid = true;
}

void IGraphicsNanoVG::DrawControl(IControl& control, const IRECT* pRegion)
{
  // A null pRegion means the whole control is drawn, as in a full frame.
  IRECT clip = control.GetRECT().GetPixelAligned(mDeviceScale);
  if (pRegion)
    clip = clip.Intersect(*pRegion);
  if (clip.W() <= 0.f || clip.H() <= 0.f)
    return;
  nvgSave(mVG);
  nvgScissor(mVG, clip.L, clip.T, clip.W(), clip.H());
  nvgBeginPath(mVG);
  // Both pointers refer to locals of this call or its caller and are valid only while control.Draw
  // runs, so they are reset right after it.
  mDrawRegion = pRegion;
  mControlClip = &clip;
  control.Draw(*this);
  mControlClip = nullptr;
  mDrawRegion = nullptr;
  nvgRestore(mVG);
  nvgBeginPath(mVG);
}

void IGraphicsNanoVG::DrawTextEntry()
{
  // Call only with a text entry open and inside a frame; the entry is drawn last, above the
  // controls.
  const ITextEntry& entry = *GetTextEntry();
  const IRECT b = entry.GetBounds();
  const IText& t = entry.GetText();
  const std::string& str = entry.GetString();
  nvgSave(mVG);
  const IRECT clip = b.GetPixelAligned(mDeviceScale);
  nvgScissor(mVG, clip.L, clip.T, clip.W(), clip.H());
  FillRect(t.mTextEntryBGColor, b);
  IRECT textBox = b;
  // A space stands in for empty text to obtain the line's box, which is then narrowed to no width
  // so that the caret sits at its left edge.
  MeasureText(t, str.empty() ? " " : str.c_str(), textBox);
  if (str.empty())
    textBox.R = textBox.L;
  if (entry.AllSelected() && !str.empty())
    FillRect(IColor(255, 150, 190, 255), textBox.Intersect(b));
  DrawText(t.WithFGColor(t.mTextEntryFGColor), str.c_str(), b);
  if (!entry.AllSelected() && entry.CaretVisible()) {
    // A throwaway box: MeasureText overwrites the bounds it is given, and only the width is
    // wanted. With textBox.L = 40 and 25 units of text before it, the caret stands at 65. The
    // caret index counts bytes of the string.
    IRECT prefix = b;
    const std::string before = str.substr(0, entry.GetCaret());
    const float caretX = textBox.L + (before.empty() ? 0.f : MeasureText(t, before.c_str(), prefix));
    DrawLine(t.mTextEntryFGColor, caretX, b.MH() - 0.5f * t.mSize, caretX, b.MH() + 0.5f * t.mSize, nullptr, 1.f);
  }
  nvgRestore(mVG);
  nvgBeginPath(mVG);
}

void IGraphicsNanoVG::Draw(int fbWidth, int fbHeight)
{
  if (fbWidth <= 0 || fbHeight <= 0 || Width() <= 0 || Height() <= 0)
    return;
  if (!mVG) {
    mVG = CreateNanoVGGL3();
    if (!mVG)
      return;
    UploadFonts();
  }
  // Taken from the width alone: 1200 pixels for an editor 600 wide gives 2.
  const float s = static_cast<float>(fbWidth) / static_cast<float>(Width());
  mDeviceScale = s;
  // The promise holds for one Draw, so SetTargetHoldsLastDraw has to be called again before the
  // next.
  const bool targetHoldsLast = mTargetHoldsLast;
  mTargetHoldsLast = false;
  mLastDrawAreas.clear();

  GLint target = 0;
  // Remembered before the cache is bound in its place; each way out after that binds it again or
  // leaves it bound.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  const bool cached = mCacheEnabled && PrepareCache(fbWidth, fbHeight, s);
  const bool full = !cached || !mCache->valid;

  std::vector<IRECT>& regions = mRegions;
  // This and InvalidateCoveredBackdrops read the dirty flags and last drawn places, so both must
  // run before SetClean and SetLastDrawnRECT below. The draw order must also be filled before the
  // backdrops are checked.
  CollectDirtyRegions(regions, full);
  std::vector<IControl*>& all = mDrawOrder;
  all.clear();
  for (int i = 0; i < NControls(); ++i)
    all.push_back(GetControl(i));
  if (ICornerResizerControl* resizer = GetCornerResizer())
    all.push_back(resizer);
  // A full frame follows a new size, scale or lost picture, so no earlier copy fits.
  if (cached && full)
    for (auto& b : mCache->backdrops)
      b->valid = false;
  InvalidateCoveredBackdrops();
  // Clean first: a control that marks itself dirty while drawing is drawn again next frame.
  for (IControl* c : all)
    c->SetClean();

  glBindFramebuffer(GL_FRAMEBUFFER, cached ? mCache->framebuffer.Id() : static_cast<GLuint>(target));
  glViewport(0, 0, fbWidth, fbHeight);
  mRegionStarts.clear();
  for (const IRECT& r : regions) {
    RegionStart start{0, nullptr};
    if (!full)
      start.first = FirstControlToDraw(r, start.restored);
    mRegionStarts.push_back(start);
  }
  // The last frame's areas over the same start: if the controls queue the same drawing again, the
  // picture stays as it is, and nothing is drawn, copied or shown.
  const bool mayRepeat = cached && !full && targetHoldsLast && regions == mLastRegions && mRegionStarts == mLastRegionStarts;
  mLastRegions = regions;
  mLastRegionStarts = mRegionStarts;
  mRegionsPrepared = false;
  mFbHeight = fbHeight;
  bool repeated = false;

  // Without areas nothing is queued, but a target that does not hold the picture still gets all of
  // it from the cache below.
  if (!regions.empty()) {
    // NanoVG works in editor units and takes the scale separately, so controls draw in the same
    // coordinates at any resolution.
    nvgBeginFrame(mVG, static_cast<float>(fbWidth) / s, static_cast<float>(fbHeight) / s, s);
    mInFrame = true;
    mDrawingIntoCache = cached;
    for (size_t k = 0; k < regions.size(); ++k) {
      const IRECT& r = regions[k];
      mBackdropRestored = mRegionStarts[k].restored ? mRegionStarts[k].restored->control : nullptr;
      // A control that reaches into several areas is drawn once for each, clipped to that area.
      for (size_t i = mRegionStarts[k].first; i < all.size(); ++i) {
        IControl* c = all[i];
        if (c->IsHidden())
          continue;
        if (c->GetRECT().GetPixelAligned(s).Intersects(r))
          DrawControl(*c, full ? nullptr : &r);
      }
    }
    // Reset before the text entry is drawn, which belongs to no control and no region.
    mBackdropRestored = nullptr;
    mDrawingIntoCache = false;
    mLastEntryRect = IRECT();
    if (const ITextEntry* entry = GetTextEntry()) {
      DrawTextEntry();
      mLastEntryRect = entry->GetBounds();
    }
    repeated = mayRepeat && !mRegionsPrepared && RepeatsLastFlush(mVG); // no backdrop copy sent drawing to GL
    if (repeated) {
      // Drops the queued shapes. The areas have not been cleared yet at this point, so the cache
      // still shows the last picture.
      nvgCancelFrame(mVG);
    } else {
      PrepareRegions();
      nvgEndFrame(mVG);
    }
    mInFrame = false;
  }
  // Recorded after drawing for the next frame's comparison, and for hidden controls too.
  for (IControl* c : all)
    c->SetLastDrawnRECT(c->GetRECT());

  if (!cached) {
    mLastDrawAreas.push_back(DeviceArea{0, 0, fbWidth, fbHeight});
    return;
  }
  mCache->valid = true;
  if (repeated) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target)); // the cache and the target already show it
    return;
  }
  // The target differs from the cache only where this frame drew, or everywhere if it holds nothing yet.
  if (targetHoldsLast && !full) {
    for (const IRECT& r : regions) {
      DeviceArea a;
      if (DeviceRect(r, a.x, a.y, a.w, a.h))
        mLastDrawAreas.push_back(a);
    }
  } else {
    mLastDrawAreas.push_back(DeviceArea{0, 0, fbWidth, fbHeight});
  }
  if (!mCopyToTarget) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target)); // ReadDrawnPixels takes it from the cache
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mCache->framebuffer.Id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  for (const DeviceArea& a : mLastDrawAreas)
    glBlitFramebuffer(a.x, a.y, a.x + a.w, a.y + a.h, a.x, a.y, a.x + a.w, a.y + a.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The error is read straight after the blits, as GL reports a refused copy only this way.
  const bool refused = glGetError() != GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  if (refused) {
    // The window's framebuffer does not take the copy (multisampled, say): draw straight into it.
    mCacheEnabled = false;
    SetAllControlsDirty();
    // Runs once more at most: with the cache off, the nested call draws directly and returns
    // before it reaches any copy.
    Draw(fbWidth, fbHeight);
  }
}

// The area is in cache pixels from the bottom-left, as GetLastDrawAreas gives them, while the
// output runs from the top row down. The stride counts pixels, not bytes, and must be at least the
// area's width.
bool IGraphicsNanoVG::ReadDrawnPixels(const DeviceArea& area, std::uint32_t* topLeft, int stride)
{
  if (!mCache || !mCache->valid || !mCacheEnabled || area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 ||
      area.x + area.w > mCache->width || area.y + area.h > mCache->height || stride < area.w)
    return false;
  const size_t w = static_cast<size_t>(area.w), h = static_cast<size_t>(area.h);
  mReadRows.resize(4 * w * h);
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mCache->framebuffer.Id());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // The cache's own layout, which a software renderer copies as it stands; the channels are
  // reordered below, into 0xAARRGGBB in the host's byte order.
  glReadPixels(area.x, area.y, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE, mReadRows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  for (size_t row = 0; row < h; ++row) {
    // GL delivers the bottom row first, so output row 0 is taken from row h - 1.
    const unsigned char* from = &mReadRows[4 * (h - 1 - row) * w];
    std::uint32_t* to = topLeft + row * static_cast<size_t>(stride);
    // Bytes 11 22 33 FF (hex) become 0xFF112233.
    for (size_t i = 0; i < w; ++i, from += 4)
      to[i] = std::uint32_t{from[3]} << 24 | std::uint32_t{from[0]} << 16 | std::uint32_t{from[1]} << 8 | from[2];
  }
  return glGetError() == GL_NO_ERROR;
}

// The GL context must be current. Afterwards the next Draw makes a new NanoVG context and uploads
// fonts and images again.
void IGraphicsNanoVG::ReleaseDrawContext()
{
  if (!mVG)
    return;
  for (auto& [key, bitmap] : mBitmapCache) {
    // The stored context is reset because ImageFor compares only pointers: a new context at the
    // same address would otherwise pass for the old one, with image numbers it does not know.
    if (APIBitmap* api = bitmap.GetAPIBitmap(); api && api->mImageContext == mVG) {
      nvgDeleteImage(mVG, api->mImage);
      api->mImage = 0;
      api->mImageContext = nullptr;
    }
  }
  for (auto& [id, font] : mFonts) {
    font->drawHandle = -1;
    font->drawContext = nullptr;
  }
  ReleaseCache();
  DeleteNanoVGGL3(mVG);
  mVG = nullptr;
}

// Nothing here keeps the object, so it belongs to the caller.
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale)
{
  auto* g = new IGraphicsNanoVG(dlg, width, height, fps, scale);
  g->SetBundleID(dlg.GetBundleID().c_str());
  g->SetAppGroupID(dlg.GetAppGroupID().c_str());
  g->SetSharedResourcesSubPath("quillovar");
  return g;
}

} // namespace iplug::igraphics
