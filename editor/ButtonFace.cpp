/*
 * Paints a button in layers from back to front, with shadow, gradient body, outline and label, and
 * keeps no state between calls.
 */
#include "ButtonFace.h"

#include "EditorFont.h"
#include "platform/graphics/IGraphics.h"

using namespace iplug::igraphics;

void ButtonFace::draw(IGraphics& g, const IRECT& b, bool selected, const char* label)
{
  g.PathClear();
  const IPattern gradient = selected
    ? IPattern::CreateLinearGradient(b.L, b.T, b.L, b.B, {IColorStop(IColor(255, 180, 100, 0), 0.f), IColorStop(IColor(255, 255, 160, 0), 1.f)})
    : IPattern::CreateLinearGradient(b.L, b.T, b.L, b.B, {IColorStop(IColor(255, 70, 70, 70), 0.f), IColorStop(IColor(255, 25, 25, 25), 1.f)});
  // The shadow has to go first so that the body covers all but its lowest strip: for bounds from
  // 80 to 105 it spans 82 to 107, and 105 to 107 stays visible.
  if (!selected)
    g.FillRoundRect(IColor(100, 0, 0, 0), IRECT(b.L, b.T + kShadowOffset, b.R, b.B + kShadowOffset), kCornerRadius, nullptr);
  g.PathRoundRect(b, kCornerRadius);
  g.PathFill(gradient, IFillOptions(EFillRule::Winding, false), nullptr);
  g.DrawRoundRect(IColor(255, 15, 15, 15), b, kCornerRadius, nullptr, 1.f);

  const IText style(16.f, selected ? IColor(255, 20, 20, 20) : IColor(255, 220, 220, 220), kFontID,
                    EAlign::Center, EVAlign::Middle, 0.f, IColor(255, 255, 255, 255), IColor(255, 0, 0, 0));
  if (label && *label)
    g.DrawText(style, label, b, nullptr);
}
