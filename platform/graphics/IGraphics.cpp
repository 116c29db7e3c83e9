/*
 * Runs one open editor: it owns the controls, turns window events into control calls, brackets
 * parameter edits for the host, finds images and fonts, and builds simple shapes from path calls.
 * Pointer positions arrive in window pixels and are divided by the draw scale before hit testing.
 * A press captures one control, which then gets the drags and the release until ReleaseCapture
 * ends the gesture. An open value entry takes the keys, and a press outside it commits the text.
 * OnTimerTick pulls in processor changes first, then reports whether anything needs drawing.
 */
#include "platform/graphics/IGraphics.h"

#include "platform/graphics/APIBitmap.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGEditorDelegate.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/IPlatformView.h"
#include "platform/graphics/ITextEntry.h"
#include "platform/graphics/LocateResource.h"
#include "platform/graphics/SystemFont.h"
#include "platform/plug/IParam.h"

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

constexpr const char* kNumericChars = "0123456789.-+";

std::string LowerCase(std::string s)
{
  // std::tolower is undefined for negative values, which a plain char above 127 can have, hence
  // the unsigned char cast.
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
  : mDelegate(dlg), mWidth(w), mHeight(h), mFPS(fps), mDrawScale(scale > 0.f ? scale : 1.f)
{
}

IGraphics::~IGraphics()
{
  // The entry refers to a control, and the two raw pointers may point at one, so all three go
  // before the controls are destroyed.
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
  // Cancelling the entry and restoring the cursor both talk to the view, and ReleaseCapture closes
  // an open host gesture, so the view pointer is cleared only afterwards.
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
  // The isfinite test is needed because NaN would pass the <= comparison and then spoil the clamp.
  if (w <= 0 || h <= 0 || !std::isfinite(scale) || scale <= 0.f)
    return;
  // Clamped before the comparison below, so a corner drag beyond the limit keeps giving the same
  // scale and returns early instead of asking the host again on each move.
  scale = std::clamp(scale, mMinScale, mMaxScale);
  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  // The controls' OnRescale reads the size and scale back from this object, so the new values must
  // already be stored.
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
  // Sent even when the scale is unchanged, so each opening of the window asks the host for the
  // view size.
  mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), true);
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  // The negated form rejects NaN as well as zero and negative limits. Reversed limits are
  // accepted: (2, 0.5) becomes 0.5 to 2. The current draw scale is not touched until the next
  // Resize.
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
  // The control needs its graphics and delegate before OnAttached, which may use them. The list
  // owns the control from the next line on, so a caller must not delete it or attach it twice.
  pControl->SetGraphics(this, &mDelegate, ctrlTag, group);
  mControls.emplace_back(pControl);
  pControl->OnAttached();
  return pControl;
}

void IGraphics::AttachPanelBackground(const IPattern& pattern)
{
  auto* panel = new IPanelControl(GetBounds(), pattern);
  panel->SetGraphics(this, &mDelegate, kNoTag, "");
  // Goes to the front of the list, so GetMouseControl, which searches from the back, reaches the
  // panel after every other control. The index of each control attached earlier rises by one.
  mControls.emplace(mControls.begin(), panel);
}

void IGraphics::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  (void)mode;           // only rescaling is offered: the editor keeps its layout size
  (void)layoutOnResize;
  // The old resizer is destroyed when the new one is assigned, so the hover and capture pointers
  // must let go of it first.
  if (mMouseOverControl == mCornerResizer.get())
    mMouseOverControl = nullptr;
  if (mCapturedControl == mCornerResizer.get())
    mCapturedControl = nullptr;
  mCornerResizer = std::make_unique<ICornerResizerControl>(GetBounds(), size, color, mouseOverColor, dragColor);
  mCornerResizer->SetGraphics(this, &mDelegate, kNoTag, "");
  // The constructor took the size as editor pixels; this places the handle again in window pixels
  // for the current draw scale.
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
  // Finds the other controls on the caller's parameter and hands them its value. They take it
  // through SetValueFromDelegate, so nothing is sent to the host a second time.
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
  // The dot must come after the last slash: in "img.d/back" it belongs to the folder, and the name
  // has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  const std::string stem = fullName.substr(0, dot);
  const std::string ext = fullName.substr(dot + 1);
  const std::string lowerExt = LowerCase(ext);
  if (lowerExt.find("png") == std::string::npos && lowerExt.find("jpg") == std::string::npos &&
      lowerExt.find("jpeg") == std::string::npos)
    return {};

  // The wanted scale is tried first, then the others from large to small. A screen scale of 1.5
  // rounds up to 2 and gives the order 2, 3, 1; a target of 4 gives 4, 3, 2, 1.
  const int wanted = targetScale > 0 ? targetScale : std::max(1, static_cast<int>(std::ceil(mScreenScale)));
  std::vector<int> scales {wanted};
  for (int s = std::max(3, wanted); s >= 1; --s)
    if (s != wanted)
      scales.push_back(s);

  for (const int s : scales) {
    // The frame layout is part of the key because the cached IBitmap carries it: "knob.png" at
    // scale 2 with 31 vertical frames is "knob.png#2#31v".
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
    // A file that is found but cannot be decoded does not end the search; the next scale is tried.
    // The bitmap records the scale of the file actually loaded, which its frame size depends on.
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
  // The first registration of an ID stays: loading another file under the same ID returns true and
  // changes nothing.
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
  // The same path is not tried twice, as it has just failed. The fallback is registered under the
  // requested ID, so text using that ID still finds a font.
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
  // Index 0 is the first face of a font collection, or the font itself in a single-font file; a
  // negative offset means stb_truetype does not recognise the data.
  const int offset = stbtt_GetFontOffsetForIndex(font->bytes.data(), 0);
  stbtt_fontinfo info;
  if (offset < 0 || !stbtt_InitFont(&info, font->bytes.data(), offset))
    return false;
  // The font is recorded only after it has parsed and the draw context has taken it, so HasFont is
  // never true for a font that failed here.
  if (!AddFontToDrawContext(id, *font))
    return false;
  mFonts[id] = font;
  if (mFirstFont.empty())
    mFirstFont = id;
  return true;
}

// ---- drawing: shapes made of paths ----

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  // Each shape starts from an empty path; otherwise segments left from an earlier path would be
  // painted with it.
  PathClear();
  PathRect(bounds);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  PathClear();
  PathRect(bounds);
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

// Nothing to draw with: the back end's.
void IGraphics::DrawText(const IText&, const char*, const IRECT&, const IBlend*) {}
void IGraphics::DrawBitmap(const IBitmap&, const IRECT&, int, int, const IBlend*) {}
void IGraphics::PathFill(const IPattern&, const IFillOptions&, const IBlend*) {}
void IGraphics::PathStroke(const IPattern&, float, const IStrokeOptions&, const IBlend*) {}
void IGraphics::DrawBackdrop(IControl& control, void (*drawFunc)(IGraphics& g, const IRECT& bounds))
{
  drawFunc(*this, control.GetRECT());
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  if (!str || !*str)
    return 0.f;
  // Half the text size per byte: 5 characters of ASCII at size 14 give 35. An empty string returns
  // above and leaves bounds as they were.
  const float w = 0.5f * text.mSize * static_cast<float>(std::char_traits<char>::length(str)); // estimate without a font
  bounds = AlignTextBox(text, bounds, w, text.mSize);
  return w;
}

// Places a box of w x h in bounds without clipping it. With bounds from 0 to 100, a centred width
// of 40 runs from 30 to 70, and a width of 120 aligned Far starts at -20.
IRECT IGraphics::AlignTextBox(const IText& text, const IRECT& bounds, float w, float h)
{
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
  return IRECT(l, t, l + w, t + h);
}

void IGraphics::DrawBitmapFrame(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend)
{
  // Frames count from 1 and are clamped to the range: with 5 frames, 0 shows the first and 9 the
  // last. The source offset is in editor pixels, so frame 3 of horizontal frames 25 wide starts at
  // 50.
  const int f = std::clamp(frame, 1, std::max(1, bitmap.N())) - 1;
  const int srcX = bitmap.GetFramesAreHorizontal() ? static_cast<int>(bitmap.FW() * static_cast<float>(f)) : 0;
  const int srcY = bitmap.GetFramesAreHorizontal() ? 0 : static_cast<int>(bitmap.FH() * static_cast<float>(f));
  DrawBitmap(bitmap, bounds, srcX, srcY, pBlend);
}

// ---- cursor and value entry ----

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
  // Only changes reach the view, so hides do not nest: one show undoes any number of hides.
  if (hide == mCursorHidden)
    return;
  mCursorHidden = hide;
  if (mView)
    mView->HideMouseCursor(hide, lock);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx,
                                const char* allowedChars)
{
  // At most one entry is open; text typed into an earlier one is dropped, not applied.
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
  // Moved out first, so the editor no longer counts as being in text entry while the handlers run,
  // and a handler may open a new entry. The local pointer keeps the typed string alive until the
  // function returns.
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
  // The begin and end calls bracket the change, so the host sees one complete edit. They use the
  // index read beforehand, which keeps the pair matched even if the handler relinks the control.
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
  // Without a linked parameter there is no value to show or parse, so no entry opens.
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
  // The resizer is tested before the controls, so it gets the press even where a control covers
  // the corner.
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
    return mCornerResizer.get();
  // Searched from the back, so of two overlapping controls the one attached later is hit. Hidden,
  // disabled and mouse-ignoring ones let the pointer through to those beneath.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl* c = it->get();
    if (!c->GetIgnoreMouse() && !c->IsHidden() && !c->IsDisabled() && c->IsHit(x, y))
      return c;
  }
  return nullptr;
}

void IGraphics::StartPress(IControl* pControl, float x, float y, const IMouseMod& mod)
{
  // Ends a press whose release never arrived, so the host gets its end call before a new gesture
  // begins.
  ReleaseCapture();
  // Set before the handler runs, so host values already leave the control alone. Only value index
  // 0 decides which parameter the gesture covers.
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
  // The flag ensures that an end is sent only after a begin; a capture made by OnMouseDblClick has
  // none.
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
  // Hit tests and handlers work in editor pixels: window x 300 at draw scale 2 is 150. The host's
  // context menu below still gets the window position.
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
  // With mod.R or mod.C set, no press starts and nothing is captured, so later drag and release
  // calls find no control.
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
  // The release handler runs before the capture ends, so a final value it sends still falls inside
  // the host gesture.
  c->OnMouseUp(x / mDrawScale, y / mDrawScale, mod);
  ReleaseCapture();
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  IControl* c = mCapturedControl;
  if (!c)
    return;
  const float s = mDrawScale;
  // Events without movement are dropped.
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
    // Passes the window position, since OnMouseDown divides by the scale itself.
    OnMouseDown(x, y, mod);
    return;
  }
  if (c->GetMouseDblAsSingleClick()) {
    StartPress(c, ex, ey, mod);
    return;
  }
  // Closes any gesture still open from a press, then captures without starting a new one.
  ReleaseCapture();
  mCapturedControl = c; // held for the handler only: host values do not overwrite it meanwhile
  c->OnMouseDblClick(ex, ey, mod);
  mCapturedControl = nullptr;
  // With no capture left, the next OnMouseUp returns at once and the control's release handler
  // does not run, so a cursor hidden by the press is shown again here.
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
  // The old control is told to leave before the new one is entered. A control under a moving
  // pointer gets OnMouseOver each time, not just on entry.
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
  // False leaves the key to the caller; with an entry open every key counts as used, including
  // those the entry ignores.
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
  // Runs before the dirty check below, so a control changed by the processor is reported in the
  // same tick.
  mDelegate.SendParamChangesFromProcessor();
  // Loops by index with the size read each time, because an animation function may attach a
  // control and make the list reallocate.
  for (size_t i = 0; i < mControls.size(); ++i) {
    IControl* c = mControls[i].get();
    if (const auto& anim = c->GetAnimationFunction())
      anim(c);
  }
  if (mTextEntry) {
    const bool was = mTextEntry->CaretVisible();
    mTextEntry->Tick();
    // Marks the control only when the caret flips, so an idle entry does not force a redraw on
    // every tick.
    if (mTextEntry->CaretVisible() != was)
      mTextEntry->GetControl().SetDirty(false);
  }
  // Only reads the flags; they stay set until SetAllControlsClean or a control's own SetClean, so
  // an undrawn change is reported again on the next tick.
  bool dirty = mCornerResizer && mCornerResizer->IsDirty();
  for (const auto& c : mControls)
    dirty = dirty || c->IsDirty();
  return dirty;
}

// ---- rendering ----

} // namespace iplug::igraphics
