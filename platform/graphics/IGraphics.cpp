#include "IGraphics.h"

#include "APIBitmap.h"
#include "GLFramebuffer.h"
#include "ICornerResizerControl.h"
#include "IControl.h"
#include "IGEditorDelegate.h"
#include "IPanelControl.h"
#include "IPlatformView.h"
#include "ITextEntry.h"
#include "LocateResource.h"
#include "NanoVGGL3.h"
#include "SystemFont.h"
#include "../plug/IParam.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include "nanovg.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace iplug::igraphics {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr const char* kNumericChars = "0123456789.-+";

NVGcolor ToNVG(const IColor& c, float weight = 1.f)
{
  return nvgRGBA(static_cast<unsigned char>(std::clamp(c.R, 0, 255)), static_cast<unsigned char>(std::clamp(c.G, 0, 255)),
                 static_cast<unsigned char>(std::clamp(c.B, 0, 255)),
                 static_cast<unsigned char>(std::clamp(static_cast<int>(std::lround(static_cast<float>(c.A) * weight)), 0, 255)));
}

float BlendWeight(const IBlend* pBlend) { return pBlend ? pBlend->mWeight : 1.f; }

std::string LowerCase(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Degrees from twelve o'clock clockwise -> NanoVG radians from three o'clock clockwise.
float ArcAngle(float degrees) { return (degrees - 90.f) * kDegToRad; }

// The paint of a linear or radial pattern, its colours weighted as ToNVG does.
NVGpaint GradientPaint(NVGcontext* vg, const IPattern& p, float weight)
{
  const NVGcolor start = ToNVG(p.GetStartColor(), weight), end = ToNVG(p.GetEndColor(), weight);
  return p.mType == EPatternType::Radial ? nvgRadialGradient(vg, p.mX1, p.mY1, 0.f, p.mX2, start, end)
                                         : nvgLinearGradient(vg, p.mX1, p.mY1, p.mX2, p.mY2, start, end);
}

} // namespace

struct IGraphics::FontData {
  std::string path;
  std::vector<unsigned char> bytes;
  int nvgFont = -1;
  const NVGcontext* context = nullptr;
};

// A copy of a control's area after its backdrop was drawn (see DrawBackdrop).
struct IGraphics::Backdrop {
  const IControl* control = nullptr;
  IRECT bounds;                       // the control's bounds when the copy was taken
  GLFramebuffer copy;
  int x = 0, y = 0, width = 0, height = 0; // in the draw cache, GL pixels from the bottom-left
  bool valid = false;
};

struct IGraphics::DrawCache {
  GLFramebuffer framebuffer;
  int width = 0, height = 0;
  float scale = 0.f;
  bool valid = false; // holds a complete picture
  std::vector<std::unique_ptr<Backdrop>> backdrops;
};

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
  : mDelegate(dlg), mWidth(w), mHeight(h), mFPS(fps), mDrawScale(scale > 0.f ? scale : 1.f)
{
}

IGraphics::~IGraphics()
{
  mTextEntry.reset();
  mCapturedControl = nullptr;
  mMouseOverControl = nullptr;
  mCornerResizer.reset();
  mControls.clear();
}

// ---- window ----

void* IGraphics::OpenWindow(void* pParent)
{
  mView = static_cast<IPlatformView*>(pParent);
  mWindowOpen = true;
  return pParent;
}

void IGraphics::CloseWindow()
{
  CancelTextEntry();
  if (mCursorHidden)
    HideMouseCursor(false, true);
  ReleaseCapture();
  mView = nullptr;
  mWindowOpen = false;
}

// ---- size and scale ----

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize)
{
  if (w <= 0 || h <= 0 || !std::isfinite(scale) || scale <= 0.f)
    return;
  scale = std::clamp(scale, mMinScale, mMaxScale);
  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  for (auto& c : mControls)
    c->OnRescale();
  SetAllControlsDirty();
  if (needsPlatformResize)
    mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), true);
  if (mView)
    mView->RequestRedraw();
}

void IGraphics::SetScreenScale(float scale)
{
  mScreenScale = (std::isfinite(scale) && scale > 0.f) ? scale : 1.f;
  SetAllControlsDirty();
  mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), true);
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  if (!(lo > 0.f) || !(hi > 0.f))
    return;
  mMinScale = std::min(lo, hi);
  mMaxScale = std::max(lo, hi);
}

// ---- controls ----

IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
  if (!pControl)
    return nullptr;
  pControl->SetGraphics(this, &mDelegate, ctrlTag, group);
  mControls.emplace_back(pControl);
  pControl->OnAttached();
  return pControl;
}

void IGraphics::AttachPanelBackground(const IPattern& pattern)
{
  auto* panel = new IPanelControl(GetBounds(), pattern);
  panel->SetGraphics(this, &mDelegate, kNoTag, "");
  mControls.emplace(mControls.begin(), panel);
}

void IGraphics::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  (void)mode;           // only rescaling is offered: the editor keeps its layout size
  (void)layoutOnResize;
  if (mMouseOverControl == mCornerResizer.get())
    mMouseOverControl = nullptr;
  if (mCapturedControl == mCornerResizer.get())
    mCapturedControl = nullptr;
  mCornerResizer = std::make_unique<ICornerResizerControl>(GetBounds(), size, color, mouseOverColor, dragColor);
  mCornerResizer->SetGraphics(this, &mDelegate, kNoTag, "");
  mCornerResizer->OnRescale();
}

IControl* IGraphics::GetControl(int idx) const
{
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

void IGraphics::UpdatePeers(IControl* pCaller, int callerValIdx)
{
  if (!pCaller)
    return;
  const int paramIdx = pCaller->GetParamIdx(callerValIdx);
  if (paramIdx <= kNoParameter)
    return;
  const double value = pCaller->GetValue(callerValIdx);
  for (auto& c : mControls) {
    if (c.get() == pCaller)
      continue;
    const int valIdx = c->LinkedToParam(paramIdx);
    if (valIdx != kNoValIdx)
      c->SetValueFromDelegate(value, valIdx);
  }
}

void IGraphics::SetAllControlsDirty()
{
  for (auto& c : mControls)
    c->SetDirty(false);
  if (mCornerResizer)
    mCornerResizer->SetDirty(false);
}

void IGraphics::SetAllControlsClean()
{
  for (auto& c : mControls)
    c->SetClean();
  if (mCornerResizer)
    mCornerResizer->SetClean();
}

// ---- resources ----

std::string IGraphics::LocateResource(const char* name, const char* type) const
{
  return iplug::LocateResource(name, type, mSharedResourcesSubPath.c_str(), mBundleDir.c_str());
}

IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
  if (!name || !*name)
    return {};
  const std::string fullName(name);
  const size_t slash = fullName.find_last_of('/');
  const size_t dot = fullName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  const std::string stem = fullName.substr(0, dot);
  const std::string ext = fullName.substr(dot + 1);
  const std::string lowerExt = LowerCase(ext);
  if (lowerExt.find("png") == std::string::npos && lowerExt.find("jpg") == std::string::npos &&
      lowerExt.find("jpeg") == std::string::npos)
    return {};

  const int wanted = targetScale > 0 ? targetScale : std::max(1, static_cast<int>(std::ceil(mScreenScale)));
  std::vector<int> scales {wanted};
  for (int s = std::max(3, wanted); s >= 1; --s)
    if (s != wanted)
      scales.push_back(s);

  for (const int s : scales) {
    const std::string key = fullName + "#" + std::to_string(s) + "#" + std::to_string(nStates) + (framesAreHorizontal ? "h" : "v");
    if (auto it = mBitmapCache.find(key); it != mBitmapCache.end())
      return it->second;
    std::string candidate = fullName;
    if (s != 1) {
      char buf[1024];
      std::snprintf(buf, sizeof buf, "%s@%dx%s", stem.c_str(), s, ("." + ext).c_str());
      candidate = buf;
    }
    const std::string path = LocateResource(candidate.c_str(), ext.c_str());
    if (path.empty())
      continue;
    if (auto api = APIBitmap::LoadFile(path, s)) {
      IBitmap bitmap(std::move(api), nStates, framesAreHorizontal, name);
      mBitmapCache.emplace(key, bitmap);
      return bitmap;
    }
  }
  return {};
}

bool IGraphics::HasFont(const char* fontID) const { return fontID && mFonts.count(fontID) != 0; }

std::string IGraphics::GetFontPath(const char* fontID) const
{
  if (!fontID)
    return {};
  auto it = mFonts.find(fontID);
  return it == mFonts.end() ? std::string() : it->second->path;
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
  if (!fontID || !*fontID)
    return false;
  if (HasFont(fontID))
    return true;
  const std::string path = LocateResource(fileNameOrResID, "ttf");
  return !path.empty() && RegisterFont(fontID, path);
}

bool IGraphics::LoadFont(const char* fontID, const char* fontName, ETextStyle style)
{
  if (!fontID || !*fontID)
    return false;
  if (HasFont(fontID))
    return true;
  const std::string path = FindSystemFontFile(fontName, static_cast<int>(style));
  if (!path.empty() && RegisterFont(fontID, path))
    return true;
  // The closest face is not a font we can read: any readable sans-serif face will do.
  const std::string fallback = FindSystemFontFile("sans-serif", 0);
  return !fallback.empty() && fallback != path && RegisterFont(fontID, fallback);
}

bool IGraphics::RegisterFont(const std::string& id, const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  auto font = std::make_shared<FontData>();
  font->path = path;
  font->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (font->bytes.empty())
    return false;
  const int offset = stbtt_GetFontOffsetForIndex(font->bytes.data(), 0);
  stbtt_fontinfo info;
  if (offset < 0 || !stbtt_InitFont(&info, font->bytes.data(), offset))
    return false;
  if (mVG) {
    font->nvgFont = nvgCreateFontMem(mVG, id.c_str(), font->bytes.data(), static_cast<int>(font->bytes.size()), 0);
    if (font->nvgFont < 0)
      return false;
    font->context = mVG;
  }
  mFonts[id] = font;
  if (mFirstFont.empty())
    mFirstFont = id;
  return true;
}

void IGraphics::UploadFonts()
{
  for (auto& [id, font] : mFonts) {
    if (font->context == mVG)
      continue;
    font->nvgFont = nvgCreateFontMem(mVG, id.c_str(), font->bytes.data(), static_cast<int>(font->bytes.size()), 0);
    font->context = mVG;
  }
}

int IGraphics::ImageFor(const IBitmap& bitmap)
{
  APIBitmap* api = bitmap.GetAPIBitmap();
  if (!api || !mVG)
    return 0;
  if (api->mImageContext != mVG) {
    api->mImage = nvgCreateImageRGBA(mVG, api->Width(), api->Height(), 0, api->GetPixels().data());
    api->mImageContext = mVG;
  }
  return api->mImage;
}

// ---- drawing ----

void IGraphics::ApplyBlend(const IBlend* pBlend)
{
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

void IGraphics::SetFillPattern(const IPattern& pattern, const IBlend* pBlend)
{
  const float w = BlendWeight(pBlend);
  ApplyBlend(pBlend);
  if (pattern.mType == EPatternType::Solid)
    nvgFillColor(mVG, ToNVG(pattern.GetStartColor(), w));
  else
    nvgFillPaint(mVG, GradientPaint(mVG, pattern, w));
}

void IGraphics::SetStrokePattern(const IPattern& pattern, const IBlend* pBlend)
{
  const float w = BlendWeight(pBlend);
  ApplyBlend(pBlend);
  if (pattern.mType == EPatternType::Solid)
    nvgStrokeColor(mVG, ToNVG(pattern.GetStartColor(), w));
  else
    nvgStrokePaint(mVG, GradientPaint(mVG, pattern, w));
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  PathClear();
  PathRect(bounds);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

// Only the part being drawn again (plus 2 device pixels for the edges): the software rasteriser
// shades every pixel of the geometry.
IRECT IGraphics::ClipToDrawRegion(const IRECT& bounds) const
{
  return mDrawRegion ? bounds.Intersect(mDrawRegion->GetPadded(2.f / mDeviceScale)) : bounds;
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  PathClear();
  const IRECT r = ClipToDrawRegion(bounds);
  if (r.W() <= 0.f || r.H() <= 0.f)
    return;
  PathRect(r);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* pBlend, float thickness)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* pBlend)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend, float thickness)
{
  PathClear();
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend)
{
  PathClear();
  PathCircle(cx, cy, r);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3, const IBlend* pBlend)
{
  PathClear();
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathLineTo(x3, y3);
  PathClose();
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  if (!IsNVGReady() || !str || !*str)
    return;
  const std::string& font = text.mFont.empty() ? mFirstFont : text.mFont;
  if (font.empty() || !mFonts.count(font))
    return;
  int align = 0;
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
  nvgSave(mVG);
  ApplyBlend(pBlend);
  nvgFontFace(mVG, font.c_str());
  nvgFontSize(mVG, text.mSize);
  nvgTextAlign(mVG, align);
  nvgFillColor(mVG, ToNVG(text.mFGColor, BlendWeight(pBlend)));
  if (text.mAngle != 0.f) {
    nvgTranslate(mVG, x, y);
    nvgRotate(mVG, text.mAngle * kDegToRad);
    x = y = 0.f;
  }
  nvgText(mVG, x, y, str, nullptr);
  nvgRestore(mVG);
  nvgBeginPath(mVG);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  if (!str || !*str)
    return 0.f;
  const std::string& font = text.mFont.empty() ? mFirstFont : text.mFont;
  float w = 0.5f * text.mSize * static_cast<float>(std::char_traits<char>::length(str)); // estimate without a context
  float h = text.mSize;
  if (mVG && !font.empty() && mFonts.count(font)) {
    nvgSave(mVG);
    nvgFontFace(mVG, font.c_str());
    nvgFontSize(mVG, text.mSize);
    float b[4] = {0, 0, 0, 0};
    w = nvgTextBounds(mVG, 0.f, 0.f, str, nullptr, b);
    float asc = 0.f, desc = 0.f, lh = 0.f;
    nvgTextMetrics(mVG, &asc, &desc, &lh);
    h = lh;
    nvgRestore(mVG);
  }
  float l = bounds.L, t = bounds.T;
  switch (text.mAlign) {
  case EAlign::Near: break;
  case EAlign::Center: l = bounds.MW() - 0.5f * w; break;
  case EAlign::Far: l = bounds.R - w; break;
  }
  switch (text.mVAlign) {
  case EVAlign::Top: break;
  case EVAlign::Middle: t = bounds.MH() - 0.5f * h; break;
  case EVAlign::Bottom: t = bounds.B - h; break;
  }
  bounds = IRECT(l, t, l + w, t + h);
  return w;
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY, const IBlend* pBlend)
{
  if (!IsNVGReady() || !bitmap.IsValid())
    return;
  const int image = ImageFor(bitmap);
  if (image <= 0)
    return;
  const float scale = static_cast<float>(bitmap.GetScale());
  const float fullW = static_cast<float>(bitmap.W()) / scale, fullH = static_cast<float>(bitmap.H()) / scale;
  ApplyBlend(pBlend);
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

void IGraphics::DrawBitmapFrame(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend)
{
  const int f = std::clamp(frame, 1, std::max(1, bitmap.N())) - 1;
  const int srcX = bitmap.GetFramesAreHorizontal() ? static_cast<int>(bitmap.FW() * static_cast<float>(f)) : 0;
  const int srcY = bitmap.GetFramesAreHorizontal() ? 0 : static_cast<int>(bitmap.FH() * static_cast<float>(f));
  DrawBitmap(bitmap, bounds, srcX, srcY, pBlend);
}

// ---- paths ----

void IGraphics::PathClear() { if (mVG) nvgBeginPath(mVG); }
void IGraphics::PathClose() { if (mVG) nvgClosePath(mVG); }
void IGraphics::PathMoveTo(float x, float y) { if (mVG) nvgMoveTo(mVG, x, y); }
void IGraphics::PathLineTo(float x, float y) { if (mVG) nvgLineTo(mVG, x, y); }
void IGraphics::PathRect(const IRECT& b) { if (mVG) nvgRect(mVG, b.L, b.T, b.W(), b.H()); }
void IGraphics::PathRoundRect(const IRECT& b, float r)
{
  if (!mVG) return;
  if (r <= 0.f) nvgRect(mVG, b.L, b.T, b.W(), b.H());
  else nvgRoundedRect(mVG, b.L, b.T, b.W(), b.H(), r);
}
void IGraphics::PathCircle(float cx, float cy, float r) { if (mVG) nvgCircle(mVG, cx, cy, r); }
void IGraphics::PathArc(float cx, float cy, float r, float a1, float a2)
{
  if (mVG) nvgArc(mVG, cx, cy, r, ArcAngle(a1), ArcAngle(a2), a2 >= a1 ? NVG_CW : NVG_CCW);
}

void IGraphics::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* pBlend)
{
  if (!IsNVGReady())
    return;
  SetFillPattern(pattern, pBlend);
  nvgFill(mVG);
  if (!options.mPreserve)
    nvgBeginPath(mVG);
}

void IGraphics::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options, const IBlend* pBlend)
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

// ---- cursor and value entry ----

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
  if (hide == mCursorHidden)
    return;
  mCursorHidden = hide;
  if (mView)
    mView->HideMouseCursor(hide, lock);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx,
                                const char* allowedChars)
{
  CancelTextEntry();
  mTextEntry = std::make_unique<ITextEntry>(control, text, bounds, str, valIdx, allowedChars);
  control.SetDirty(false);
  if (mView)
    mView->SetKeyboardFocus(true);
}

bool IGraphics::IsTextEntryActive() const { return mTextEntry != nullptr; }

const char* IGraphics::GetTextEntryString() const { return mTextEntry ? mTextEntry->GetString().c_str() : nullptr; }

void IGraphics::CommitTextEntry()
{
  if (!mTextEntry)
    return;
  std::unique_ptr<ITextEntry> entry = std::move(mTextEntry);
  if (mView)
    mView->SetKeyboardFocus(false);
  IControl& control = entry->GetControl();
  const std::string& str = entry->GetString();
  control.SetDirty(false);
  if (str.find_first_not_of(" \t") == std::string::npos) // nothing typed: same as cancelling
    return;
  const int valIdx = entry->GetValIdx();
  const int paramIdx = control.GetParamIdx(valIdx);
  if (paramIdx > kNoParameter)
    mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
  control.OnTextEntryCompletion(str.c_str(), valIdx);
  if (paramIdx > kNoParameter)
    mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::CancelTextEntry()
{
  if (!mTextEntry)
    return;
  std::unique_ptr<ITextEntry> entry = std::move(mTextEntry);
  entry->GetControl().SetDirty(false);
  if (mView)
    mView->SetKeyboardFocus(false);
}

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* param = control.GetParam(valIdx);
  if (!param)
    return;
  std::string display;
  param->GetDisplay(display, true);
  const bool numeric = param->Type() == IParam::kTypeDouble || param->Type() == IParam::kTypeInt;
  CreateTextEntry(control, control.GetText(), bounds, display.c_str(), valIdx, numeric ? kNumericChars : "");
}

// ---- window events ----

IControl* IGraphics::GetMouseControl(float x, float y) const
{
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
    return mCornerResizer.get();
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl* c = it->get();
    if (!c->GetIgnoreMouse() && !c->IsHidden() && !c->IsDisabled() && c->IsHit(x, y))
      return c;
  }
  return nullptr;
}

void IGraphics::StartPress(IControl* pControl, float x, float y, const IMouseMod& mod)
{
  ReleaseCapture();
  mCapturedControl = pControl;
  const int paramIdx = pControl->GetParamIdx(0);
  if (paramIdx > kNoParameter) {
    mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    mCapturedGesture = true;
  }
  pControl->OnMouseDown(x, y, mod);
}

void IGraphics::ReleaseCapture()
{
  if (mCapturedControl && mCapturedGesture) {
    const int paramIdx = mCapturedControl->GetParamIdx(0);
    if (paramIdx > kNoParameter)
      mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
  }
  mCapturedControl = nullptr;
  mCapturedGesture = false;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  const float ex = x / mDrawScale, ey = y / mDrawScale;
  if (mTextEntry) {
    if (mTextEntry->GetBounds().Contains(ex, ey))
      return;
    CommitTextEntry(); // a click elsewhere takes the typed value and is used up by that
    return;
  }
  IControl* c = GetMouseControl(ex, ey);
  if (!c)
    return;
  if (mod.R || mod.C) {
    const int paramIdx = c->GetParamIdx(0);
    if (paramIdx > kNoParameter && mView)
      mView->PopupHostContextMenu(paramIdx, x, y);
    return;
  }
  StartPress(c, ex, ey, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IControl* c = mCapturedControl;
  if (!c)
    return;
  c->OnMouseUp(x / mDrawScale, y / mDrawScale, mod);
  ReleaseCapture();
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  IControl* c = mCapturedControl;
  if (!c)
    return;
  const float s = mDrawScale;
  if (dX != 0.f || dY != 0.f)
    c->OnMouseDrag(x / s, y / s, dX / s, dY / s, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  const float ex = x / mDrawScale, ey = y / mDrawScale;
  if (mTextEntry)
    return;
  IControl* c = GetMouseControl(ex, ey);
  if (!c)
    return;
  if (mod.R || mod.C) {
    OnMouseDown(x, y, mod);
    return;
  }
  if (c->GetMouseDblAsSingleClick()) {
    StartPress(c, ex, ey, mod);
    return;
  }
  ReleaseCapture();
  mCapturedControl = c; // held for the handler only: host values do not overwrite it meanwhile
  c->OnMouseDblClick(ex, ey, mod);
  mCapturedControl = nullptr;
  if (mCursorHidden)
    HideMouseCursor(false, true);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  if (mTextEntry)
    return;
  const float ex = x / mDrawScale, ey = y / mDrawScale;
  if (IControl* c = GetMouseControl(ex, ey))
    c->OnMouseWheel(ex, ey, mod, d);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  const float ex = x / mDrawScale, ey = y / mDrawScale;
  IControl* c = GetMouseControl(ex, ey);
  if (c != mMouseOverControl && mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  mMouseOverControl = c;
  if (c)
    c->OnMouseOver(ex, ey, mod);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  mMouseOverControl = nullptr;
}

bool IGraphics::OnKeyDown(const IKeyPress& key)
{
  if (!mTextEntry)
    return false;
  mTextEntry->OnKey(key);
  mTextEntry->GetControl().SetDirty(false);
  if (mTextEntry->IsCommitted())
    CommitTextEntry();
  else if (mTextEntry->IsCancelled())
    CancelTextEntry();
  return true;
}

bool IGraphics::OnTimerTick()
{
  mDelegate.SendParamChangesFromProcessor();
  for (size_t i = 0; i < mControls.size(); ++i) {
    IControl* c = mControls[i].get();
    if (const auto& anim = c->GetAnimationFunction())
      anim(c);
  }
  if (mTextEntry) {
    const bool was = mTextEntry->CaretVisible();
    mTextEntry->Tick();
    if (mTextEntry->CaretVisible() != was)
      mTextEntry->GetControl().SetDirty(false);
  }
  bool dirty = mCornerResizer && mCornerResizer->IsDirty();
  for (const auto& c : mControls)
    dirty = dirty || c->IsDirty();
  return dirty;
}

// ---- rendering ----


bool IGraphics::PrepareCache(int fbWidth, int fbHeight, float scale)
{
  if (!mCache)
    mCache = std::make_unique<DrawCache>();
  DrawCache& c = *mCache;
  if (c.framebuffer.Id() && c.width == fbWidth && c.height == fbHeight) {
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

void IGraphics::ReleaseCache()
{
  if (!mCache)
    return;
  for (auto& b : mCache->backdrops)
    b->copy.Delete();
  mCache->framebuffer.Delete();
  mCache.reset();
}

void IGraphics::SetDrawCacheEnabled(bool enabled)
{
  mCacheEnabled = enabled;
  if (mCache)
    mCache->valid = false;
}

void IGraphics::CollectDirtyRegions(std::vector<IRECT>& regions, bool full)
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
    add(c.GetRECT());
    if (c.GetLastDrawnRECT() != c.GetRECT())
      add(c.GetLastDrawnRECT());
  };
  for (auto& c : mControls)
    addControl(*c);
  if (mCornerResizer)
    addControl(*mCornerResizer);
  if (mTextEntry)
    add(mTextEntry->GetBounds());
  add(mLastEntryRect);
  // Merge overlapping areas so that no pixel is drawn twice in one frame.
  for (bool merged = true; merged;) {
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

IGraphics::Backdrop* IGraphics::FindBackdrop(const IControl& control) const
{
  if (!mCache)
    return nullptr;
  for (const auto& b : mCache->backdrops)
    if (b->control == &control)
      return b.get();
  return nullptr;
}

// A kept backdrop holds what lies beneath its control: it goes stale when any of that changes.
void IGraphics::InvalidateCoveredBackdrops()
{
  if (!mCache)
    return;
  for (auto& b : mCache->backdrops) {
    if (!b->valid)
      continue;
    const IControl& owner = *b->control;
    if (owner.GetRECT() != b->bounds || owner.IsHidden()) {
      b->valid = false;
      continue;
    }
    for (const IControl* c : mDrawOrder) {
      if (c == &owner)
        break;
      if (c->IsDirty() && (c->GetRECT().Intersects(b->bounds) || c->GetLastDrawnRECT().Intersects(b->bounds))) {
        b->valid = false;
        break;
      }
    }
  }
}

// Index in mDrawOrder of the first control to draw in region: the owner of a kept backdrop that
// holds the whole region, if any (its copy stands in for every control beneath), else 0.
size_t IGraphics::FirstControlToDraw(const IRECT& region)
{
  mBackdropToRestore = nullptr;
  if (!mCache)
    return 0;
  for (size_t i = mDrawOrder.size(); i-- > 0;) {
    const Backdrop* b = FindBackdrop(*mDrawOrder[i]);
    if (!b || !b->valid)
      continue;
    const IRECT area = b->bounds.GetPixelAligned(mDeviceScale);
    if (region.L >= area.L && region.T >= area.T && region.R <= area.R && region.B <= area.B) {
      mBackdropToRestore = b->control;
      return i;
    }
  }
  return 0;
}

// bounds (editor pixels) in device pixels of the draw cache, from the bottom-left; false when empty.
bool IGraphics::DeviceRect(const IRECT& bounds, int& x, int& y, int& w, int& h) const
{
  const float s = mDeviceScale;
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
void IGraphics::CopyPixels(unsigned fromFbo, int fromX, int fromY, unsigned toFbo, int toX, int toY, int w, int h) const
{
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fromFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toFbo);
  glBlitFramebuffer(fromX, fromY, fromX + w, fromY + h, toX, toY, toX + w, toY + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, mCache->framebuffer.Id());
}

void IGraphics::DrawBackdrop(IControl& control, void (*drawFunc)(IGraphics& g, const IRECT& bounds))
{
  Backdrop* kept = mDrawingIntoCache && IsNVGReady() ? FindBackdrop(control) : nullptr;
  if (kept && kept->valid && mBackdropToRestore == &control) {
    CopyPixels(kept->copy.Id(), 0, 0, mCache->framebuffer.Id(), kept->x, kept->y, kept->width, kept->height);
    return;
  }
  drawFunc(*this, control.GetRECT());
  if (!mDrawingIntoCache || !IsNVGReady())
    return;
  // A copy of the whole area only: the region being drawn must hold it.
  const IRECT area = control.GetRECT().GetPixelAligned(mDeviceScale);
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
  kept->valid = false;
  if ((!kept->copy.Id() || kept->width != w || kept->height != h) && !kept->copy.Allocate(w, h)) {
    glBindFramebuffer(GL_FRAMEBUFFER, mCache->framebuffer.Id());
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, mCache->framebuffer.Id());
  // What this frame drew so far is still queued in NanoVG: render it, copy, and go on in a new frame.
  nvgEndFrame(mVG);
  CopyPixels(mCache->framebuffer.Id(), x, y, kept->copy.Id(), 0, 0, w, h);
  const float s = mDeviceScale;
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

void IGraphics::DrawControl(IControl& control, const IRECT* pRegion)
{
  IRECT clip = control.GetRECT().GetPixelAligned(mDeviceScale);
  if (pRegion)
    clip = clip.Intersect(*pRegion);
  if (clip.W() <= 0.f || clip.H() <= 0.f)
    return;
  nvgSave(mVG);
  nvgScissor(mVG, clip.L, clip.T, clip.W(), clip.H());
  nvgBeginPath(mVG);
  mDrawRegion = pRegion;
  mControlClip = &clip;
  control.Draw(*this);
  mControlClip = nullptr;
  mDrawRegion = nullptr;
  nvgRestore(mVG);
  nvgBeginPath(mVG);
}

void IGraphics::DrawTextEntry()
{
  const IRECT b = mTextEntry->GetBounds();
  const IText& t = mTextEntry->GetText();
  const std::string& str = mTextEntry->GetString();
  nvgSave(mVG);
  const IRECT clip = b.GetPixelAligned(mDeviceScale);
  nvgScissor(mVG, clip.L, clip.T, clip.W(), clip.H());
  FillRect(t.mTextEntryBGColor, b);
  IRECT textBox = b;
  MeasureText(t, str.empty() ? " " : str.c_str(), textBox);
  if (str.empty())
    textBox.R = textBox.L;
  if (mTextEntry->AllSelected() && !str.empty())
    FillRect(IColor(255, 150, 190, 255), textBox.Intersect(b));
  DrawText(t.WithFGColor(t.mTextEntryFGColor), str.c_str(), b);
  if (!mTextEntry->AllSelected() && mTextEntry->CaretVisible()) {
    IRECT prefix = b;
    const std::string before = str.substr(0, mTextEntry->GetCaret());
    const float caretX = textBox.L + (before.empty() ? 0.f : MeasureText(t, before.c_str(), prefix));
    DrawLine(t.mTextEntryFGColor, caretX, b.MH() - 0.5f * t.mSize, caretX, b.MH() + 0.5f * t.mSize, nullptr, 1.f);
  }
  nvgRestore(mVG);
  nvgBeginPath(mVG);
}

void IGraphics::Draw(int fbWidth, int fbHeight)
{
  if (fbWidth <= 0 || fbHeight <= 0 || mWidth <= 0 || mHeight <= 0)
    return;
  if (!mVG) {
    mVG = CreateNanoVGGL3();
    if (!mVG)
      return;
    UploadFonts();
  }
  const float s = static_cast<float>(fbWidth) / static_cast<float>(mWidth);
  mDeviceScale = s;

  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  const bool cached = mCacheEnabled && PrepareCache(fbWidth, fbHeight, s);
  const bool full = !cached || !mCache->valid;

  std::vector<IRECT>& regions = mRegions;
  CollectDirtyRegions(regions, full);
  std::vector<IControl*>& all = mDrawOrder;
  all.clear();
  for (auto& c : mControls)
    all.push_back(c.get());
  if (mCornerResizer)
    all.push_back(mCornerResizer.get());
  if (cached && full)
    for (auto& b : mCache->backdrops)
      b->valid = false;
  InvalidateCoveredBackdrops();
  // Clean first: a control that marks itself dirty while drawing is drawn again next frame.
  for (IControl* c : all)
    c->SetClean();

  glBindFramebuffer(GL_FRAMEBUFFER, cached ? mCache->framebuffer.Id() : static_cast<GLuint>(target));
  glViewport(0, 0, fbWidth, fbHeight);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClearStencil(0);
  glEnable(GL_SCISSOR_TEST);
  for (const IRECT& r : regions) {
    const int x0 = static_cast<int>(std::floor(r.L * s)), x1 = static_cast<int>(std::ceil(r.R * s));
    const int y0 = static_cast<int>(std::floor(r.T * s)), y1 = static_cast<int>(std::ceil(r.B * s));
    glScissor(x0, fbHeight - y1, x1 - x0, y1 - y0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);

  if (!regions.empty()) {
    nvgBeginFrame(mVG, static_cast<float>(fbWidth) / s, static_cast<float>(fbHeight) / s, s);
    mInFrame = true;
    mDrawingIntoCache = cached;
    for (const IRECT& r : regions) {
      for (size_t i = full ? 0 : FirstControlToDraw(r); i < all.size(); ++i) {
        IControl* c = all[i];
        if (c->IsHidden())
          continue;
        if (c->GetRECT().GetPixelAligned(s).Intersects(r))
          DrawControl(*c, full ? nullptr : &r);
      }
    }
    mBackdropToRestore = nullptr;
    mDrawingIntoCache = false;
    mLastEntryRect = IRECT();
    if (mTextEntry) {
      DrawTextEntry();
      mLastEntryRect = mTextEntry->GetBounds();
    }
    nvgEndFrame(mVG);
    mInFrame = false;
  }
  for (IControl* c : all)
    c->SetLastDrawnRECT(c->GetRECT());

  if (cached) {
    mCache->valid = true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mCache->framebuffer.Id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glBlitFramebuffer(0, 0, fbWidth, fbHeight, 0, 0, fbWidth, fbHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    const bool refused = glGetError() != GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    if (refused) {
      // The window's framebuffer does not take the copy (multisampled, say): draw straight into it.
      mCacheEnabled = false;
      SetAllControlsDirty();
      Draw(fbWidth, fbHeight);
    }
  }
}

void IGraphics::ReleaseDrawContext()
{
  if (!mVG)
    return;
  for (auto& [key, bitmap] : mBitmapCache) {
    if (APIBitmap* api = bitmap.GetAPIBitmap(); api && api->mImageContext == mVG) {
      nvgDeleteImage(mVG, api->mImage);
      api->mImage = 0;
      api->mImageContext = nullptr;
    }
  }
  for (auto& [id, font] : mFonts) {
    font->nvgFont = -1;
    font->context = nullptr;
  }
  ReleaseCache();
  DeleteNanoVGGL3(mVG);
  mVG = nullptr;
}

IGraphics* MakeGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale)
{
  auto* g = new IGraphics(dlg, width, height, fps, scale);
  g->SetBundleID(dlg.GetBundleID().c_str());
  g->SetAppGroupID(dlg.GetAppGroupID().c_str());
  g->SetSharedResourcesSubPath("quillovar");
  return g;
}

} // namespace iplug::igraphics
