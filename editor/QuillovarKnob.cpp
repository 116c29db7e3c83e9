/*
 * Shows one parameter as a dial with its value written below, and turns pointer gestures into
 * changes of the normalised value. Drawing and double clicks take the same split from geometryOf,
 * so the area that opens typed entry is exactly where the text appears. Drag, wheel and reset
 * store their result with SetValue and then call SetDirty(true, -1), which passes it on to the
 * parameter. A press hides the cursor for the drag and the release brings it back.
 */
#include "QuillovarKnob.h"

#include "DiagnosticLine.h"
#include "EditorFont.h"
#include "platform/graphics/IGraphics.h"
#include "platform/plug/IParam.h"
#include "plugin/QuillovarDefs.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace iplug::igraphics;

namespace {
constexpr double kDragStep = 0.005;      // normalised per editor pixel
constexpr double kFineDragStep = 0.001;  // with shift
constexpr double kWheelStep = 0.01;      // normalised per wheel step
constexpr double kFineWheelStep = 0.001; // with shift
constexpr float kDegToRad = 0.017453292f;

struct KnobGeometry {
  IRECT strip;
  float cx, cy, r;
};

// For bounds 100, 165, 200, 302 the strip starts at 272, which leaves 100 by 107 px for the dial:
// centre 150, 218.5 and radius 0.45 * 100 = 45.
KnobGeometry geometryOf(const IRECT& b)
{
  const float knobBottom = b.B - QuillovarKnob::kValueStripHeight;
  KnobGeometry k;
  k.strip = IRECT(b.L, knobBottom, b.R, b.B);
  k.cx = (b.L + b.R) * 0.5f;
  k.cy = (b.T + knobBottom) * 0.5f;
  k.r = 0.45f * std::min(b.R - b.L, knobBottom - b.T);
  return k;
}
} // namespace

QuillovarKnob::QuillovarKnob(const IRECT& bounds, int paramIdx)
  : IControl(bounds, kNoParameter, nullptr)
{
  SetParamIdx(paramIdx, 0);
  mText = IText(18.f, IColor(255, 240, 240, 240), kFontID, EAlign::Center, EVAlign::Middle, 0.f,
                IColor(255, 255, 255, 255), IColor(255, 0, 0, 0));
  // Typed entry from a double click on the strip needs the prompt enabled.
  mDisablePrompt = false;
}

const char* QuillovarKnob::unitSuffix(int paramIdx)
{
  switch (paramIdx) {
    case kCutoff: return " Hz";
    case kResonance: case kDrive: case kMix: case kAnalog: return " %";
    case kInput: case kOutput: return " dB";
    default: return "";
  }
}

void QuillovarKnob::Draw(IGraphics& g)
{
  const IRECT& b = mRECT;
  const KnobGeometry k = geometryOf(b);
  const float knobBottom = k.strip.T;

  g.FillCircle(IColor(100, 0, 0, 0), k.cx, k.cy + 3.f, k.r);

  g.PathClear();
  g.PathCircle(k.cx, k.cy, k.r);
  g.PathFill(IPattern::CreateLinearGradient(b.L, b.T, b.R, knobBottom,
                                            {IColorStop(IColor(255, 100, 100, 100), 0.f), IColorStop(IColor(255, 15, 15, 15), 1.f)}));

  g.PathClear();
  g.PathCircle(k.cx, k.cy, 0.9f * k.r);
  g.PathFill(IPattern::CreateLinearGradient(b.L, b.T, b.R, knobBottom,
                                            {IColorStop(IColor(255, 15, 15, 15), 0.f), IColorStop(IColor(255, 100, 100, 100), 1.f)}));

  g.PathClear();
  g.PathCircle(k.cx, k.cy, 0.85f * k.r);
  g.PathFill(IPattern::CreateLinearGradient(b.L, b.T, b.R, knobBottom,
                                            {IColorStop(IColor(255, 45, 45, 45), 0.f), IColorStop(IColor(255, 25, 25, 25), 1.f)}));

  const float v = static_cast<float>(GetValue(0));
  // The knob's angles count from twelve o'clock but cos and sin from three, hence the 90 degrees;
  // as y grows downwards, they run clockwise. A value of 0.5 gives 360 - 90 = 270 degrees, so the
  // dot is straight above the centre.
  const float theta = (mapParamToAngle(v) - 90.f) * kDegToRad;
  const float px = k.cx + std::cos(theta) * 0.65f * k.r;
  const float py = k.cy + std::sin(theta) * 0.65f * k.r;
  g.FillCircle(IColor(255, 10, 10, 10), px, py, 0.16f * k.r);
  g.FillCircle(IColor(255, 255, 160, 0), px, py, 0.12f * k.r);

  if (const iplug::IParam* param = GetParam(0)) {
    std::string text;
    param->GetDisplay(param->Value(), false, text, true);
    text += unitSuffix(GetParamIdx(0));
    g.DrawText(mText, text.c_str(), k.strip);
  }
}

void QuillovarKnob::OnMouseDown(float, float, const IMouseMod&)
{
  if (IGraphics* ui = GetUI())
    ui->HideMouseCursor(true, true);
}

void QuillovarKnob::OnMouseUp(float, float, const IMouseMod&)
{
  if (IGraphics* ui = GetUI())
    ui->HideMouseCursor(false, true);
}

void QuillovarKnob::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  const double value = GetValue(0);
  DiagnosticLine("[KNOB_DR]").field(" dX=", dX, 1).field(" dY=", dY, 1).field(" val=", value, 3).emit();
  // Moving up gives a negative dY, so subtracting raises the value; the full range takes 200 px,
  // or 1000 with shift.
  const double step = mod.S ? kFineDragStep : kDragStep;
  SetValue(value - static_cast<double>(dY) * step, 0);
  SetDirty(true, -1);
}

void QuillovarKnob::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  DiagnosticLine("[KNOB_WH]").field(" d=", d, 1).emit();
  const double step = mod.S ? kFineWheelStep : kWheelStep;
  SetValue(GetValue(0) + static_cast<double>(d) * step, 0);
  SetDirty(true, -1);
}

void QuillovarKnob::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  const IRECT strip = geometryOf(mRECT).strip;
  if (strip.Contains(x, y)) {
    PromptUserInput(strip, 0);
    return;
  }
  // Hidden as on a press, and shown again by OnMouseUp; the strip case has returned by now and
  // keeps its cursor.
  if (IGraphics* ui = GetUI())
    ui->HideMouseCursor(true, true);
  const iplug::IParam* param = GetParam(0);
  if (!param)
    return;
  // The default is in plain units, so it passes through the shape to the 0 to 1 scale that
  // SetValue takes.
  const double d = param->Constrain(param->GetDefault(false));
  const double n = std::clamp(param->GetShape().ValueToNormalized(d, *param), 0.0, 1.0);
  SetValue(n, 0);
  SetDirty(true, -1);
}
