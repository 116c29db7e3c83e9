/*
 * Turns each drawing call into one entry appended to a shared list, so a test can run a control's
 * Draw and then check what was asked for and in which order. Every override fills just the fields
 * its call has and leaves the others at their defaults. Blend arguments are dropped, so a test
 * cannot check them here.
 */
#include "RecordingGraphics.h"

using namespace iplug::igraphics;

// Returns copies in call order, so index 0 is the first call of that kind and the result outlives
// a later clear. A kind that was not used gives an empty vector.
std::vector<RecordingGraphics::Op> RecordingGraphics::of(Kind kind) const
{
  std::vector<Op> out;
  for (const Op& op : ops)
    if (op.kind == kind)
      out.push_back(op);
  return out;
}

void RecordingGraphics::FillRect(const IColor& c, const IRECT& b, const IBlend*)
{
  Op op{Kind::FillRect, c, c}; op.rect = b; ops.push_back(op);
}
void RecordingGraphics::DrawRect(const IColor& c, const IRECT& b, const IBlend*, float t)
{
  Op op{Kind::DrawRect, c, c}; op.rect = b; op.thickness = t; ops.push_back(op);
}
void RecordingGraphics::DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend*, float t)
{
  Op op{Kind::DrawLine, c, c}; op.x = x1; op.y = y1; op.x2 = x2; op.y2 = y2; op.thickness = t; ops.push_back(op);
}
void RecordingGraphics::FillCircle(const IColor& c, float cx, float cy, float r, const IBlend*)
{
  Op op{Kind::FillCircle, c, c}; op.x = cx; op.y = cy; op.r = r; ops.push_back(op);
}
void RecordingGraphics::FillRoundRect(const IColor& c, const IRECT& b, float r, const IBlend*)
{
  Op op{Kind::FillRoundRect, c, c}; op.rect = b; op.r = r; ops.push_back(op);
}
void RecordingGraphics::DrawRoundRect(const IColor& c, const IRECT& b, float r, const IBlend*, float t)
{
  Op op{Kind::DrawRoundRect, c, c}; op.rect = b; op.r = r; op.thickness = t; ops.push_back(op);
}
void RecordingGraphics::DrawText(const IText& text, const char* str, const IRECT& b, const IBlend*)
{
  // The text size goes into r, and a null string is stored as an empty one because std::string
  // cannot be built from null.
  Op op{Kind::DrawText, text.mFGColor, text.mFGColor}; op.rect = b; op.text = str ? str : ""; op.r = text.mSize; ops.push_back(op);
}
void RecordingGraphics::PathClear() { ops.push_back(Op{Kind::PathClear}); }
void RecordingGraphics::PathMoveTo(float x, float y) { Op op{Kind::PathMoveTo}; op.x = x; op.y = y; ops.push_back(op); }
void RecordingGraphics::PathLineTo(float x, float y) { Op op{Kind::PathLineTo}; op.x = x; op.y = y; ops.push_back(op); }
void RecordingGraphics::PathClose() { ops.push_back(Op{Kind::PathClose}); }
void RecordingGraphics::PathFill(const IPattern& p, const IFillOptions& o, const IBlend*)
{
  Op op{Kind::PathFill, p.GetStartColor(), p.GetEndColor()}; op.preserve = o.mPreserve;
  // These are the end points of the gradient, not of the path, whose points are recorded by the
  // move and line calls before it.
  op.x = p.mX1; op.y = p.mY1; op.x2 = p.mX2; op.y2 = p.mY2; ops.push_back(op);
}
void RecordingGraphics::PathStroke(const IPattern& p, float t, const IStrokeOptions& o, const IBlend*)
{
  Op op{Kind::PathStroke, p.GetStartColor(), p.GetEndColor()}; op.thickness = t; op.preserve = o.mPreserve; ops.push_back(op);
}
