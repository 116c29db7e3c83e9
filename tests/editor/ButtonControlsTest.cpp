// ModelButton, SlopeControl and SwitchButton: their faces and their presses through the toolkit,
// at draw scales 1 and 2.
#include "EditorHarness.h"
#include "RecordingGraphics.h"
#include "editor/ModelButton.h"
#include "editor/SlopeControl.h"
#include "editor/SwitchButton.h"
#include "platform/plug/IParam.h"

#include <gtest/gtest.h>

using namespace iplug::igraphics;
using Kind = RecordingGraphics::Kind;

namespace {

// Selection is recognised by exact match of both gradient ends, op.color against the top and
// op.color2 against the bottom.
const IColor kSelectedTop(255, 180, 100, 0), kSelectedBottom(255, 255, 160, 0);
const IColor kUnselectedTop(255, 70, 70, 70), kUnselectedBottom(255, 25, 25, 25);

// One face as recorded: whether it is drawn selected, with which label, in which rectangle.
struct Face { bool selected; std::string label; IRECT rect; bool shadow; };

// Rebuilds the faces from the order of the recorded calls: an optional shadow, a gradient fill
// that opens a new face, a border that gives its rectangle, then its text. A border or text ahead
// of the first fill would reach back() on an empty vector, so controls must draw the fill first.
std::vector<Face> facesOf(IControl& c, IGEditorDelegate& dlg)
{
  RecordingGraphics rec(dlg);
  c.Draw(rec);
  std::vector<Face> faces;
  bool shadow = false;
  for (const auto& op : rec.ops) {
    if (op.kind == Kind::FillRoundRect) {
      // The shadow comes before its face, so the flag waits here until the next fill takes it. The
      // fill then clears it, or the second half of a slope control would inherit the first one's
      // shadow.
      shadow = op.color == IColor(100, 0, 0, 0) && op.r == 4.f;
    } else if (op.kind == Kind::PathFill) {
      Face f{op.color == kSelectedTop && op.color2 == kSelectedBottom, "", IRECT(), shadow};
      // A gradient that mixes the two pairs fails here instead of passing as unselected.
      EXPECT_TRUE(f.selected || (op.color == kUnselectedTop && op.color2 == kUnselectedBottom));
      faces.push_back(f);
      shadow = false;
    } else if (op.kind == Kind::DrawRoundRect) {
      EXPECT_EQ(op.color, IColor(255, 15, 15, 15));
      EXPECT_EQ(op.r, 4.f);
      faces.back().rect = op.rect;
    } else if (op.kind == Kind::DrawText) {
      EXPECT_EQ(op.color, faces.back().selected ? IColor(255, 20, 20, 20) : IColor(255, 220, 220, 220));
      EXPECT_EQ(op.rect, faces.back().rect);
      faces.back().label = op.text;
    }
  }
  return faces;
}

// The index is also the model number: rectangle i starts at y = 80 + 35 * i and is 25 high.
const IRECT kModelRects[4] = {IRECT(600, 80, 740, 105), IRECT(600, 115, 740, 140), IRECT(600, 150, 740, 175),
                              IRECT(600, 185, 740, 210)};
const IRECT kSlope(460, 480, 560, 510);
const IRECT kBypassRect(620, 480, 720, 510);

class Buttons : public ::testing::TestWithParam<float> {
protected:
  // The editor stays 800 x 580 at both scales. The harness multiplies the mouse positions, so the
  // tests keep one set of coordinates.
  void SetUp() override { h.ui().Resize(800, 580, GetParam(), true); }
  EditorHarness h;
};

TEST_P(Buttons, ModelPressSelectsItsModelAndUpdatesThePeers)
{
  testing::internal::CaptureStdout();
  h.click(650, 97);
  h.click(650, 197);
  // The printed positions are editor coordinates, so the text is the same at scale 2, where the
  // window received 1300 and 194.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[MDL_DN] x=650 y=97\n[MDL_DN] x=650 y=197\n");
  EXPECT_EQ(h.value(kModel), 3.0);
  EXPECT_EQ(h.display(kModel), "W-Filter");
  for (const IRECT& r : kModelRects) {
    auto* b = h.controlAt<ModelButton>(r);
    ASSERT_NE(b, nullptr);
    // All four buttons hold the same normalised value, 1.0 for model 3. What selects a face is the
    // comparison with the button's own index.
    EXPECT_EQ(b->GetValue(0), 1.0);
    const auto faces = facesOf(*b, h.plug());
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].selected, b->modelIndex() == 3);
    EXPECT_EQ(faces[0].shadow, !faces[0].selected);
  }
  h.click(700, 160);
  EXPECT_EQ(h.value(kModel), 2.0);
}

TEST_P(Buttons, ModelDoubleClickIsTwoPresses)
{
  testing::internal::CaptureStdout();
  // The fractions show the rounding in the output: 610.4 prints as 610 and 120.6 as 121.
  h.click(610.4f, 120.6f);
  h.doubleClick(610.4f, 120.6f);
  h.release(610.4f, 120.6f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[MDL_DN] x=610 y=121\n[MDL_DN] x=610 y=121\n");
  EXPECT_EQ(h.value(kModel), 1.0);
}

TEST_P(Buttons, SlopeHalvesSelectWithoutToggling)
{
  struct Step { float x; double want; };
  // The control spans x 460 to 560, so the halves meet at 510. That point belongs to the right
  // half, while 509.9 is still left. Repeated positions would expose a toggle.
  const Step steps[] = {{550, 1.0}, {550, 1.0}, {470, 0.0}, {470, 0.0}, {510, 1.0}, {509.9f, 0.0}};
  testing::internal::CaptureStdout();
  for (const Step& s : steps) {
    h.click(s.x, 495);
    EXPECT_EQ(h.value(kPoles), s.want) << s.x;
  }
  // The last step left 0.0, so one selection gives 1.0, whereas toggling on both events would end
  // at 0.0 again.
  h.doubleClick(550, 495);
  h.release(550, 495);
  EXPECT_EQ(h.value(kPoles), 1.0);
  EXPECT_EQ(h.display(kPoles), "4-Pole");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_P(Buttons, BypassTogglesAndADoubleClickTogglesTwice)
{
  testing::internal::CaptureStdout();
  h.click(670, 495);
  EXPECT_EQ(h.value(kBypass), 1.0);
  EXPECT_EQ(h.display(kBypass), "On");
  h.click(670, 495);
  EXPECT_EQ(h.value(kBypass), 0.0);
  // Starting from off, the press gives 1 and the double click gives 0. If the double click were
  // ignored, the value would stay at 1.
  h.click(670, 495);
  h.doubleClick(670, 495);
  h.release(670, 495);
  EXPECT_EQ(h.value(kBypass), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, Buttons, ::testing::Values(1.f, 2.f),
                         [](const auto& info) { return "x" + std::to_string(static_cast<int>(info.param * 100)); });

TEST(ButtonFaces, ModelTwoSelectsOnlyThePButton)
{
  EditorHarness h;
  // The value is set on the parameter alone, with no explicit send to the controls, and the faces
  // must still show it.
  h.plug().GetParam(kModel)->Set(2.0);
  const char* const labels[] = {"M-Filter", "S-Filter", "P-Filter", "W-Filter"};
  for (int i = 0; i < 4; ++i) {
    auto* b = h.controlAt<ModelButton>(kModelRects[i]);
    ASSERT_NE(b, nullptr);
    const auto faces = facesOf(*b, h.plug());
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].selected, i == 2) << i;
    EXPECT_EQ(faces[0].rect, kModelRects[i]);
    EXPECT_EQ(faces[0].label, labels[i]);
  }
}

TEST(ButtonFaces, SlopeSegmentsAndTheHalfwayValue)
{
  EditorHarness h;
  auto* slope = h.controlAt<SlopeControl>(kSlope);
  ASSERT_NE(slope, nullptr);
  struct Case { double v; bool leftSelected; };
  // The right half needs a value strictly above 0.5, so exactly 0.5 still selects the left one.
  for (const Case c : {Case{0.0, true}, Case{0.5, true}, Case{0.5000001, false}, Case{1.0, false}}) {
    slope->SetValue(c.v, 0);
    const auto faces = facesOf(*slope, h.plug());
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].rect, IRECT(460, 480, 510, 510));
    EXPECT_EQ(faces[1].rect, IRECT(510, 480, 560, 510));
    EXPECT_EQ(faces[0].label, "12dB");
    EXPECT_EQ(faces[1].label, "24dB");
    EXPECT_EQ(faces[0].selected, c.leftSelected) << c.v;
    EXPECT_EQ(faces[1].selected, !c.leftSelected) << c.v;
  }
}

TEST(ButtonFaces, SwitchAtHalfIsOffAndAPressTurnsItOn)
{
  EditorHarness h;
  auto* sw = h.controlAt<SwitchButton>(kBypassRect);
  ASSERT_NE(sw, nullptr);
  // A plain 1 - value would leave 0.5 where it is. The press must treat the half as off and go to
  // 1.0.
  sw->SetValue(0.5, 0);
  auto faces = facesOf(*sw, h.plug());
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_FALSE(faces[0].selected);
  EXPECT_EQ(faces[0].label, "BYPASS");
  h.click(670, 495);
  EXPECT_EQ(sw->GetValue(0), 1.0);
  EXPECT_TRUE(facesOf(*sw, h.plug())[0].selected);
}

TEST(ButtonFaces, NullLabelDrawsNoText)
{
  EditorHarness h;
  // The graphics object owns a control once it is attached, so the test does not delete it.
  auto* b = new ModelButton(IRECT(10, 10, 100, 30), kModel, 0, nullptr);
  h.ui().AttachControl(b);
  RecordingGraphics rec(h.plug());
  b->Draw(rec);
  EXPECT_TRUE(rec.of(Kind::DrawText).empty());
  EXPECT_EQ(rec.of(Kind::PathFill).size(), 1u);
  auto* s = new SwitchButton(IRECT(10, 40, 100, 60), kBypass, nullptr);
  h.ui().AttachControl(s);
  rec.clear();
  s->Draw(rec);
  EXPECT_TRUE(rec.of(Kind::DrawText).empty());
}

} // namespace
