/*
 * Stands in for the real graphics object when a control draws, so its output can be compared as
 * plain data without a window or pixels. Each call becomes one record in a list that grows until
 * it is cleared, and tests either filter it by kind or walk it whole when the order across kinds
 * matters, as it does for paths.
 */
#pragma once
// A graphics object that records the drawing calls of a control's Draw instead of drawing them.
#include "platform/graphics/IGraphics.h"

#include <string>
#include <vector>

class RecordingGraphics : public iplug::igraphics::IGraphics {
public:
  enum class Kind { FillRect, DrawRect, DrawLine, FillCircle, FillRoundRect, DrawRoundRect, DrawText,
                    PathClear, PathMoveTo, PathLineTo, PathClose, PathFill, PathStroke };
  // One record type serves all calls, so fields change meaning with the kind. The pair x, y is a
  // circle's centre, a path point, or the start of a line or gradient, with x2, y2 as the end. The
  // field r is a circle's radius, a corner radius or a text size.
  struct Op {
    Kind kind;
    iplug::igraphics::IColor color;  // solid colour, or the first stop of a gradient
    iplug::igraphics::IColor color2; // last stop of a gradient
    float x = 0.f, y = 0.f, x2 = 0.f, y2 = 0.f, r = 0.f, thickness = 0.f;
    iplug::igraphics::IRECT rect;
    std::string text;
    bool preserve = false;
    explicit Op(Kind k, const iplug::igraphics::IColor& c = {}, const iplug::igraphics::IColor& c2 = {})
      : kind(k), color(c), color2(c2) {}
  };

  explicit RecordingGraphics(iplug::igraphics::IGEditorDelegate& dlg) : IGraphics(dlg, 800, 580) {}

  // Drawing twice without a clear in between leaves both frames here, one after the other.
  std::vector<Op> ops;
  std::vector<Op> of(Kind kind) const;
  void clear() { ops.clear(); }

  void FillRect(const iplug::igraphics::IColor& c, const iplug::igraphics::IRECT& b, const iplug::igraphics::IBlend*) override;
  void DrawRect(const iplug::igraphics::IColor& c, const iplug::igraphics::IRECT& b, const iplug::igraphics::IBlend*, float t) override;
  void DrawLine(const iplug::igraphics::IColor& c, float x1, float y1, float x2, float y2, const iplug::igraphics::IBlend*, float t) override;
  void FillCircle(const iplug::igraphics::IColor& c, float cx, float cy, float r, const iplug::igraphics::IBlend*) override;
  void FillRoundRect(const iplug::igraphics::IColor& c, const iplug::igraphics::IRECT& b, float r, const iplug::igraphics::IBlend*) override;
  void DrawRoundRect(const iplug::igraphics::IColor& c, const iplug::igraphics::IRECT& b, float r, const iplug::igraphics::IBlend*, float t) override;
  void DrawText(const iplug::igraphics::IText& text, const char* str, const iplug::igraphics::IRECT& b, const iplug::igraphics::IBlend*) override;
  void PathClear() override;
  void PathMoveTo(float x, float y) override;
  void PathLineTo(float x, float y) override;
  void PathClose() override;
  void PathFill(const iplug::igraphics::IPattern& p, const iplug::igraphics::IFillOptions& o, const iplug::igraphics::IBlend*) override;
  void PathStroke(const iplug::igraphics::IPattern& p, float t, const iplug::igraphics::IStrokeOptions& o, const iplug::igraphics::IBlend*) override;
};
