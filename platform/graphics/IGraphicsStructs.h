/*
 * Holds the small copyable values that controls and drawing calls hand to each other. The helpers
 * of rectangles, colours and text styles leave their object unchanged and return a new value, so
 * calls can be chained and shared constants reused. Fields are public and mostly unchecked, so
 * ranges and edge order are up to whoever fills them. An all-zero rectangle stands for "none", and
 * gradients come from the pattern's factories, which set stops and coordinates together.
 */
#pragma once
// Value types of the GUI toolkit: rectangles, colours, patterns, text styles, mouse modifiers.
// Geometry is in editor pixels at draw scale 1 (y grows downwards); colours are (A, R, G, B) 0..255.
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IControl;

// These three are -1 so that 0 stays a usable index.
constexpr int kNoParameter = -1;
constexpr int kNoValIdx = -1;
constexpr int kNoTag = -1;

using IActionFunction = std::function<void(IControl*)>;
using IAnimationFunction = std::function<void(IControl*)>;

enum class EBlend { Default, Clobber, SrcOver = Default, SrcIn, SrcOut, SrcAtop, DstOver, DstIn, DstOut, DstAtop, Add, XOR };

struct IBlend {
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f; // 0..1, multiplies the alpha of what is drawn
  // Only the constructor clamps: a weight of 1.5 is stored as 1, but a later write to mWeight is
  // kept as given.
  IBlend(EBlend method = EBlend::Default, float weight = 1.f) : mMethod(method), mWeight(std::clamp(weight, 0.f, 1.f)) {}
};

enum class EUIResizerMode { Scale = 0, Size = 1 };
enum class ETextStyle { Normal = 0, Bold = 1, Italic = 2 };
enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };
enum class EFillRule { Winding, EvenOdd }; // NanoVG fills by the non-zero rule either way
enum class ELineCap { Butt, Round, Square };
enum class ELineJoin { Miter, Round, Bevel };
enum class EPatternType { Solid, Linear, Radial };

struct IColor {
  int A = 255, R = 0, G = 0, B = 0;
  // Alpha comes first and nothing is clamped. A single int converts implicitly to black with that
  // alpha.
  constexpr IColor(int a = 255, int r = 0, int g = 0, int b = 0) : A(a), R(r), G(g), B(b) {}
  constexpr bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  constexpr bool operator!=(const IColor& o) const { return !(*this == o); }
  // Replaces the alpha instead of multiplying it, so the old A is lost: 0.5 gives 127.5, rounded
  // to 128.
  IColor WithOpacity(float alpha) const { return IColor(static_cast<int>(std::lround(std::clamp(alpha, 0.f, 1.f) * 255.f)), R, G, B); }
};

inline constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline constexpr IColor COLOR_BLACK(255, 0, 0, 0);
inline constexpr IColor COLOR_WHITE(255, 255, 255, 255);
inline constexpr IColor COLOR_GRAY(255, 127, 127, 127);
inline constexpr IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
inline constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
inline constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;
inline constexpr float DEFAULT_TEXT_SIZE = 14.f;

// Stores edges, not a size, and does not sort them; W() and H() turn negative when the edges are
// crossed.
struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;
  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  // True only for the all-zero rectangle, not for zero area: (5, 5, 5, 5) is not Empty().
  constexpr bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  constexpr bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  constexpr bool operator!=(const IRECT& o) const { return !(*this == o); }

  // Half-open: the left and top edges belong to the rectangle, the right and bottom do not.
  constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  // Strict comparisons, to agree with the half-open Contains: 0..10 and 10..20 share an edge but
  // do not intersect.
  constexpr bool Intersects(const IRECT& o) const { return L < o.R && o.L < R && T < o.B && o.T < B; }
  IRECT Intersect(const IRECT& o) const {
    IRECT r(std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B));
    // Without overlap the result is the all-zero rectangle, so callers can test it with Empty().
    return (r.L < r.R && r.T < r.B) ? r : IRECT();
  }
  IRECT Union(const IRECT& o) const {
    // An empty operand is skipped; otherwise its zeros would stretch the result to the origin,
    // turning (50, 50, 60, 60) into (0, 0, 60, 60).
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return IRECT(std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B));
  }
  // A negative p shrinks; beyond half the width or height the edges cross.
  constexpr IRECT GetPadded(float p) const { return IRECT(L - p, T - p, R + p, B + p); }
  constexpr IRECT GetTranslated(float x, float y) const { return IRECT(L + x, T + y, R + x, B + y); }
  constexpr IRECT GetVShifted(float y) const { return GetTranslated(0.f, y); }
  constexpr IRECT GetHShifted(float x) const { return GetTranslated(x, 0.f); }
  // The four GetFrom helpers measure from one edge and do not clip: an h above H() reaches past B.
  constexpr IRECT GetFromTop(float h) const { return IRECT(L, T, R, T + h); }
  constexpr IRECT GetFromBottom(float h) const { return IRECT(L, B - h, R, B); }
  constexpr IRECT GetFromLeft(float w) const { return IRECT(L, T, L + w, B); }
  constexpr IRECT GetFromRight(float w) const { return IRECT(R - w, T, R, B); }
  // Scales about the origin, so the position moves too: (10, 10, 20, 20) by 2 is (20, 20, 40, 40).
  constexpr IRECT GetScaled(float s) const { return IRECT(L * s, T * s, R * s, B * s); }
  // Widened outward to whole device pixels at the given scale (device pixels per editor pixel).
  IRECT GetPixelAligned(float scale) const {
    // The scale must not be 0. At 1.5, a left edge of 10.5 is 15.75 device pixels, floored to 15,
    // which is 10 again in editor pixels.
    return IRECT(std::floor(L * scale) / scale, std::floor(T * scale) / scale,
                 std::ceil(R * scale) / scale, std::ceil(B * scale) / scale);
  }
  static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return IRECT(x, y, x + w, y + h); }
};

struct IColorStop {
  IColor mColor;
  float mOffset = 0.f; // 0..1 along the gradient
  constexpr IColorStop() = default;
  constexpr IColorStop(const IColor& color, float offset) : mColor(color), mOffset(offset) {}
};

// A solid colour or a two-or-more stop gradient. NanoVG draws the first and last stop only.
struct IPattern {
  EPatternType mType = EPatternType::Solid;
  std::vector<IColorStop> mStops;
  float mX1 = 0.f, mY1 = 0.f, mX2 = 0.f, mY2 = 0.f; // linear: offset 0 at (x1,y1), 1 at (x2,y2); radial: centre (x1,y1), radius x2

  // Not explicit, so an IColor can be passed where an IPattern is expected. With its single stop,
  // the start and end colours are the same.
  IPattern(const IColor& color) : mType(EPatternType::Solid), mStops{IColorStop(color, 0.f)} {}
  // Leaves the stops empty; both colour getters return transparent until some are added.
  explicit IPattern(EPatternType type) : mType(type) {}

  static IPattern CreateLinearGradient(float x1, float y1, float x2, float y2, std::initializer_list<IColorStop> stops) {
    IPattern p(EPatternType::Linear);
    // Stops keep the caller's order, neither sorted nor checked, and the first and last become the
    // start and end colours.
    p.mStops.assign(stops.begin(), stops.end());
    p.mX1 = x1; p.mY1 = y1; p.mX2 = x2; p.mY2 = y2;
    return p;
  }
  static IPattern CreateLinearGradient(const IRECT& bounds, EVAlign fromTopToBottom, std::initializer_list<IColorStop> stops) {
    (void)fromTopToBottom;
    // Both points share x = L, so the colour changes only with y, from offset 0 at T to 1 at B.
    return CreateLinearGradient(bounds.L, bounds.T, bounds.L, bounds.B, stops);
  }
  static IPattern CreateRadialGradient(float x, float y, float r, std::initializer_list<IColorStop> stops) {
    IPattern p(EPatternType::Radial);
    p.mStops.assign(stops.begin(), stops.end());
    p.mX1 = x; p.mY1 = y; p.mX2 = r;
    return p;
  }
  int NStops() const { return static_cast<int>(mStops.size()); }
  // No bounds check: i must be 0..NStops()-1. The reference lasts only until mStops changes.
  const IColorStop& GetStop(int i) const { return mStops[static_cast<size_t>(i)]; }
  // The empty test is needed because front() and back() on an empty vector are undefined.
  IColor GetStartColor() const { return mStops.empty() ? COLOR_TRANSPARENT : mStops.front().mColor; }
  IColor GetEndColor() const { return mStops.empty() ? COLOR_TRANSPARENT : mStops.back().mColor; }
};

struct IFillOptions {
  EFillRule mFillRule = EFillRule::Winding;
  bool mPreserve = false; // keep the path for a following stroke or fill
  IFillOptions(EFillRule rule = EFillRule::Winding, bool preserve = false) : mFillRule(rule), mPreserve(preserve) {}
};

// Has no constructor, so brace initialisation follows the field order; reordering the fields
// changes what such code means.
struct IStrokeOptions {
  float mMiterLimit = 10.f;
  bool mPreserve = false;
  ELineCap mCapOption = ELineCap::Butt;
  ELineJoin mJoinOption = ELineJoin::Miter;
};

struct IText {
  float mSize = DEFAULT_TEXT_SIZE;
  IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
  std::string mFont; // font id given to IGraphics::LoadFont; empty = the first font loaded
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.f; // degrees, clockwise
  IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
  IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;

  IText() = default;
  // A null font becomes an empty string, since building a std::string from a null pointer is
  // undefined.
  IText(float size, const IColor& color = DEFAULT_TEXT_FGCOLOR, const char* font = nullptr,
        EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
        const IColor& teBG = DEFAULT_TEXTENTRY_BGCOLOR, const IColor& teFG = DEFAULT_TEXTENTRY_FGCOLOR)
    : mSize(size), mFGColor(color), mFont(font ? font : ""), mAlign(align), mVAlign(valign), mAngle(angle),
      mTextEntryBGColor(teBG), mTextEntryFGColor(teFG) {}
  // Scoped enums do not convert to IColor, so the type of the second argument alone chooses
  // between this, the next and the general constructor.
  IText(float size, EVAlign valign, const IColor& color = DEFAULT_TEXT_FGCOLOR)
    : mSize(size), mFGColor(color), mVAlign(valign) {}
  IText(float size, EAlign align, const IColor& color = DEFAULT_TEXT_FGCOLOR)
    : mSize(size), mFGColor(color), mAlign(align) {}
  // The With helpers each change one field of a copy, so they chain from a constant:
  // DEFAULT_TEXT.WithSize(20.f).WithAlign(EAlign::Near).
  IText WithFGColor(const IColor& c) const { IText t = *this; t.mFGColor = c; return t; }
  IText WithAlign(EAlign a) const { IText t = *this; t.mAlign = a; return t; }
  IText WithVAlign(EVAlign a) const { IText t = *this; t.mVAlign = a; return t; }
  IText WithSize(float s) const { IText t = *this; t.mSize = s; return t; }
};

inline const IText DEFAULT_TEXT{};

// Mouse buttons and modifier keys of one event. C is the Control key (the command key on Linux).
struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;
  IMouseMod() = default;
  // A lone bool converts implicitly and sets only L.
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false) : L(l), R(r), S(s), C(c), A(a) {}
};

// Virtual key codes for IGraphics::OnKeyDown; printable characters come as UTF-8 in IKeyPress::utf8.
enum EVirtualKey {
  // An unscoped enum, so the values go into the int IKeyPress::VK and its switch cases without
  // casts.
  kVK_NONE = 0, kVK_BACK = 0x08, kVK_TAB = 0x09, kVK_RETURN = 0x0D, kVK_ESCAPE = 0x1B,
  kVK_END = 0x23, kVK_HOME = 0x24, kVK_LEFT = 0x25, kVK_UP = 0x26, kVK_RIGHT = 0x27, kVK_DOWN = 0x28, kVK_DELETE = 0x2E
};

struct IKeyPress {
  // Room for the longest UTF-8 character, four bytes, and a terminating zero.
  char utf8[5] = {0, 0, 0, 0, 0}; // the typed character, empty for a pure virtual key
  int VK = kVK_NONE;
  bool S = false, C = false, A = false;
  IKeyPress() = default;
  IKeyPress(const char* str, int vk, bool s = false, bool c = false, bool a = false) : VK(vk), S(s), C(c), A(a) {
    // Copies at most four bytes, so the last zero survives and utf8 stays terminated; a null str
    // leaves it empty.
    if (str) for (int i = 0; i < 4 && str[i]; ++i) utf8[i] = str[i];
  }
};

} // namespace iplug::igraphics
