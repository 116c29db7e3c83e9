/*
 * Draws a spectrum with the filter's response curve over it, both on a logarithmic axis from 20 Hz
 * to 20 kHz. Draw reaches the plug-in through the delegate, takes one display state for both
 * curves and places their points with the same freqToX. The spectrum points are computed anew on
 * each draw, while the response points are kept until the plug-in, its state or the bounds change.
 */
#include "SpectrumControl.h"

#include "EditorFont.h"

#include "platform/graphics/IGEditorDelegate.h"
#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

using namespace iplug::igraphics;

namespace {
constexpr float kMinFreq = 20.f;          // Hz, left edge
constexpr float kMaxFreq = 20000.f;       // Hz, right edge
constexpr float kLog10MinFreq = 1.30103f; // log10 20
constexpr float kDecades = 3.f;
constexpr float kLog10_5 = 0.69897f;      // 100 Hz is log10 5 decades above 20 Hz
constexpr float kLog10_50 = 1.69897f;     // 1 kHz
constexpr float kLog10_500 = 2.69897f;    // 10 kHz
constexpr float kInvFFTSize = 0.00048828125f; // 1 / 2048
constexpr float kFFTSizeDB = 66.22659f;   // 20 log10 2048
constexpr float kTiltDBPerOctave = 4.5f;
constexpr float kSpectrumRangeDB = 60.f;  // -60..0 dB
constexpr float kResponseRangeDB = 48.f;  // -48..+48 dB
constexpr float kSoftLimitDB = 24.f;
constexpr float kSoftLimitWidthDB = 18.f;
constexpr float kMagnitudeFloor = 1e-5f;
constexpr float kFreqStep = 1.01f;        // response curve: 1 % per point

float floorMagnitude(float m) { return m > kMagnitudeFloor ? m : kMagnitudeFloor; } // also catches NaN

// x of 100 Hz, 1 kHz and 10 kHz: the vertical grid lines and three of the labels.
float x100(const IRECT& b) { return b.L + b.W() * kLog10_5 / kDecades; }
float x1k(const IRECT& b) { return b.L + b.W() * kLog10_50 / kDecades; }
float x10k(const IRECT& b) { return b.L + b.W() * kLog10_500 / kDecades; }

// The dark panel and its border: the backdrop when there is no plug-in to show.
void drawPanel(IGraphics& g, const IRECT& b)
{
  g.FillRect(IColor(255, 15, 20, 30), b, nullptr);
  g.DrawRect(IColor(255, 30, 40, 60), b, nullptr, 2.f);
}

// Panel, border and grid: everything that changes only with the bounds.
void drawPanelAndGrid(IGraphics& g, const IRECT& b)
{
  drawPanel(g, b);
  const float L = b.L, T = b.T, R = b.R, B = b.B;
  const float H = B - T;
  // The lines at a quarter, half and three quarters of the height stand for -15, -30 and -45 dB of
  // the spectrum and for +24, 0 and -24 dB of the response.
  const IColor grid(255, 40, 50, 80);
  for (const float y : {T + H * 0.25f, T + (H + H) * 0.25f, T + (H * 3.f) * 0.25f})
    g.DrawLine(grid, L, y, R, y, nullptr, 1.f);
  for (const float x : {x100(b), x1k(b), x10k(b)})
    g.DrawLine(grid, x, T, x, B, nullptr, 1.f);
}
} // namespace

// The limits come first, so log10 gets no zero or negative number. 200 Hz is one decade above 20
// Hz and lands at a third of the width.
float SpectrumControl::freqToX(float f, const IRECT& b)
{
  if (f <= kMinFreq)
    return b.L;
  if (f >= kMaxFreq)
    return b.R;
  return b.L + b.W() * (std::log10(f) - kLog10MinFreq) / kDecades;
}

float SpectrumControl::spectrumLevelToY(float magnitude, float f, const IRECT& b)
{
  // The tilt adds 4.5 dB per octave above 20 Hz, about 45 dB at 20 kHz. A magnitude of 204.8 at 20
  // Hz gives 46.2 - 66.2 = -20 dB, so v = 40 and the point lies two thirds up.
  const float m = magnitude * std::pow(10.f, std::log2(f / kMinFreq) * kTiltDBPerOctave / 20.f);
  const float dB = 20.f * std::log10(floorMagnitude(m)) - kFFTSizeDB;
  const float v = dB < -kSpectrumRangeDB ? 0.f : std::min(dB, 0.f) + kSpectrumRangeDB;
  return b.B + (b.T - b.B) * v / kSpectrumRangeDB;
}

float SpectrumControl::responseLevelToY(float magnitude, const IRECT& b)
{
  // Above 24 dB tanh bends the curve smoothly towards 42 dB, so a strong resonance stays below the
  // top edge at 48: 42 dB becomes 24 + 18 * 0.76 = 37.7.
  float dB = 20.f * std::log10(floorMagnitude(magnitude));
  if (dB > kSoftLimitDB)
    dB = kSoftLimitDB + kSoftLimitWidthDB * std::tanh((dB - kSoftLimitDB) / kSoftLimitWidthDB);
  const float v = dB < -kResponseRangeDB ? 0.f : std::min(dB, kResponseRangeDB) + kResponseRangeDB;
  return b.B + (b.T - b.B) * v / (2.f * kResponseRangeDB);
}

int SpectrumControl::spectrumPoints(const float* fft, float sr, const IRECT& b, CurvePoint (&out)[kMaxSpectrumPoints])
{
  int n = 0;
  for (int i = kFirstBin; i <= kLastBin; ++i) {
    // Frequency rises with the bin, so the first one above 20 kHz ends the loop. At 48 kHz a bin
    // is 23.44 Hz wide; a sample rate of 0 gives no points.
    const float f = (sr * static_cast<float>(i)) * kInvFFTSize;
    if (f < kMinFreq)
      continue;
    if (f > kMaxFreq)
      break;
    const float x = freqToX(f, b);
    if (x > b.R)
      break;
    out[n++] = {x, spectrumLevelToY(fft[i], f, b)};
  }
  return n;
}

int SpectrumControl::responsePoints(const IFilterDisplay& plug, const IFilterDisplay::FilterDisplayState& state, const IRECT& b,
                                    CurvePoint (&out)[kMaxResponsePoints])
{
  // The steps give 695 points, since 1.01 to the power 695 is the first to exceed 1000, and the
  // cutoff may add one more; add drops what the array cannot hold.
  int n = 0;
  auto add = [&](float x, float f) {
    if (n < kMaxResponsePoints)
      out[n++] = {x, responseLevelToY(plug.getFilterMagnitudeAtFreq(f, state), b)};
  };
  const float c = state.cutoffHz;
  const float cx = freqToX(c, b);
  bool cutoffHandled = false;
  float f = kMinFreq;
  for (;;) {
    const float x = freqToX(f, b);
    if (x <= b.R)
      add(x, f);
    const float next = f * kFreqStep;
    // The cutoff gets its own point, in order between its neighbours, because a sharp peak could
    // fall between two steps: 1000 Hz goes between about 998.5 and 1008.4. The strict comparisons
    // keep a cutoff that equals a step from being added twice.
    if (!cutoffHandled && f < c && c < next) {
      cutoffHandled = true;
      if (cx <= b.R)
        add(cx, c);
    }
    if (next > kMaxFreq)
      break;
    f = next;
  }
  return n;
}

const SpectrumControl::Response& SpectrumControl::response(const IFilterDisplay& plug,
                                                           const IFilterDisplay::FilterDisplayState& state)
{
  Response& r = mResponse;
  // The magnitudes may depend only on the state passed in; anything else that altered them would
  // leave an old curve here.
  const bool same = r.plug == &plug && r.bounds == mRECT && r.state == state;
  if (!same) {
    r.plug = &plug;
    r.state = state;
    r.bounds = mRECT;
    r.count = responsePoints(plug, state, mRECT, r.points);
  }
  return r;
}

void SpectrumControl::Draw(IGraphics& g)
{
  const IRECT b = mRECT;
  const float L = b.L, R = b.R, B = b.B;

  const IFilterDisplay* plug = dynamic_cast<const IFilterDisplay*>(GetDelegate());
  g.DrawBackdrop(*this, plug ? drawPanelAndGrid : drawPanel);
  if (!plug)
    return;
  const IFilterDisplay::FilterDisplayState state = plug->getFilterDisplayState();
  const float sr = static_cast<float>(state.sampleRate);

  CurvePoint spectrum[kMaxSpectrumPoints];
  const int nSpectrum = spectrumPoints(plug->getFFTData(), sr, b, spectrum);
  g.PathClear();
  g.PathMoveTo(L, B);
  for (int i = 0; i < nSpectrum; ++i)
    g.PathLineTo(spectrum[i].x, spectrum[i].y);
  g.PathLineTo(R, B);
  g.PathClose();
  // The true keeps the path after the fill so that the stroke can outline it; PathClear then drops
  // it before the response curve starts.
  g.PathFill(IColor(150, 0, 130, 180), IFillOptions(EFillRule::Winding, true), nullptr);
  g.PathStroke(IColor(255, 0, 200, 255), 1.5f, IStrokeOptions(), nullptr);
  g.PathClear();

  const Response& curve = response(*plug, state);
  for (int i = 0; i < curve.count; ++i) {
    if (i == 0)
      g.PathMoveTo(curve.points[i].x, curve.points[i].y);
    else
      g.PathLineTo(curve.points[i].x, curve.points[i].y);
  }
  g.PathStroke(IColor(255, 255, 160, 0), 2.5f, IStrokeOptions(), nullptr);

  const IText labelStyle(14.f, IColor(255, 150, 150, 150), kFontID, EAlign::Center, EVAlign::Middle);
  const struct { float x; const char* text; } labels[] = {{L, "20"}, {x100(b), "100"}, {x1k(b), "1k"}, {x10k(b), "10k"}, {R, "20k"}};
  for (const auto& l : labels)
    g.DrawText(labelStyle, l.text, IRECT(l.x - 15.f, B - 16.f, l.x - 15.f + 30.f, B + 2.f), nullptr);
}
