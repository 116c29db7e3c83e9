// The layout: controls in order with their rectangles and parameters, the labels, the corner handle
// (drag, clamping, double click), reopening at the remembered scale, background image and font lookup.
#include "EditorHarness.h"
#include "editor/ModelButton.h"
#include "editor/QuillovarKnob.h"
#include "editor/SlopeControl.h"
#include "editor/SpectrumControl.h"
#include "editor/SwitchButton.h"
#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/ITextControl.h"
#include "platform/plug/IParam.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <typeinfo>
#include <vector>

using namespace iplug::igraphics;
namespace fs = std::filesystem;

namespace {

enum class T { Label, Knob, Model, Spectrum, Slope, Switch };
// A param of -1 means that the control is bound to no parameter. The text is compared for labels
// and model buttons.
struct Row { T type; IRECT rect; int param; const char* text; };
// The order is part of the check: row i must be control i + 1, because the panel takes index 0.
// Inserting a row before the model buttons also shifts the i - 8 used for their model index.
const Row kRows[] = {
  {T::Label, IRECT(710, 540, 810, 560), -1, "Ver1.2.1"},   {T::Label, IRECT(100, 140, 200, 172), -1, "RESONANCE"},
  {T::Knob, IRECT(100, 165, 200, 302), kResonance, ""},     {T::Label, IRECT(280, 60, 480, 75), -1, "CUTOFF"},
  {T::Knob, IRECT(280, 80, 480, 300), kCutoff, ""},         {T::Label, IRECT(500, 150, 570, 165), -1, "ANALOG"},
  {T::Knob, IRECT(500, 170, 570, 275), kAnalog, ""},        {T::Label, IRECT(600, 60, 740, 75), -1, "FILTER MODEL"},
  {T::Model, IRECT(600, 80, 740, 105), kModel, "M-Filter"}, {T::Model, IRECT(600, 115, 740, 140), kModel, "S-Filter"},
  {T::Model, IRECT(600, 150, 740, 175), kModel, "P-Filter"}, {T::Model, IRECT(600, 185, 740, 210), kModel, "W-Filter"},
  {T::Spectrum, IRECT(15, 310, 785, 430), -1, ""},          {T::Label, IRECT(40, 445, 110, 460), -1, "INPUT"},
  {T::Knob, IRECT(40, 465, 110, 560), kInput, ""},          {T::Label, IRECT(130, 445, 200, 460), -1, "DRIVE"},
  {T::Knob, IRECT(130, 465, 200, 560), kDrive, ""},         {T::Label, IRECT(220, 445, 290, 460), -1, "MIX"},
  {T::Knob, IRECT(220, 465, 290, 560), kMix, ""},           {T::Label, IRECT(310, 445, 380, 460), -1, "OUTPUT"},
  {T::Knob, IRECT(310, 465, 380, 560), kOutput, ""},        {T::Label, IRECT(460, 445, 560, 475), -1, "SLOPE"},
  {T::Slope, IRECT(460, 480, 560, 510), kPoles, ""},        {T::Switch, IRECT(620, 480, 720, 510), kBypass, "BYPASS"},
};

// The casts accept derived classes as well as the named one. The final return covers a value
// outside the enumeration.
bool isType(IControl* c, T t)
{
  switch (t) {
    case T::Label: return dynamic_cast<ITextControl*>(c) != nullptr;
    case T::Knob: return dynamic_cast<QuillovarKnob*>(c) != nullptr;
    case T::Model: return dynamic_cast<ModelButton*>(c) != nullptr;
    case T::Spectrum: return dynamic_cast<SpectrumControl*>(c) != nullptr;
    case T::Slope: return dynamic_cast<SlopeControl*>(c) != nullptr;
    case T::Switch: return dynamic_cast<SwitchButton*>(c) != nullptr;
  }
  return false;
}

TEST(Layout, ControlsInOrderWithTheirRectanglesParametersAndTexts)
{
  EditorHarness h;
  IGraphics& g = h.ui();
  // This has to stop the test on a mismatch, since the loop below fetches controls 1 to 24 by
  // index.
  ASSERT_EQ(g.NControls(), 25); // panel + 24 rows; no image without back.png
  EXPECT_NE(dynamic_cast<IPanelControl*>(g.GetControl(0)), nullptr);
  EXPECT_EQ(g.GetControl(0)->GetRECT(), IRECT(0, 0, 800, 580));
  for (int i = 0; i < 24; ++i) {
    const Row& row = kRows[i];
    IControl* c = g.GetControl(i + 1);
    EXPECT_TRUE(isType(c, row.type)) << "row " << i + 2 << ": " << typeid(*c).name();
    EXPECT_EQ(c->GetRECT(), row.rect) << "row " << i + 2;
    EXPECT_EQ(c->GetParamIdx(0), row.param) << "row " << i + 2;
    if (auto* label = dynamic_cast<ITextControl*>(c)) {
      EXPECT_STREQ(label->GetStr(), row.text);
      const IText& t = label->GetText();
      EXPECT_EQ(t.mFont, "Roboto-Regular");
      EXPECT_EQ(t.mSize, 16.f);
      // Row 0, the version text, differs from the other labels: it is lighter and aligned to the
      // near edge instead of centred.
      const bool version = i == 0;
      EXPECT_EQ(t.mFGColor, version ? IColor(255, 238, 238, 238) : IColor(255, 170, 170, 170));
      EXPECT_EQ(t.mAlign, version ? EAlign::Near : EAlign::Center);
      EXPECT_EQ(t.mVAlign, EVAlign::Middle);
    }
    if (auto* b = dynamic_cast<ModelButton*>(c)) {
      EXPECT_EQ(b->label(), row.text);
      // The model buttons are rows 8 to 11, which gives models 0 to 3.
      EXPECT_EQ(b->modelIndex(), i - 8);
      // This setting turns the second press of a quick pair into an ordinary press. Knobs must
      // leave it off, as checked below, so that they can tell a double click apart.
      EXPECT_TRUE(b->GetMouseDblAsSingleClick());
    }
    if (auto* k = dynamic_cast<QuillovarKnob*>(c)) {
      EXPECT_FALSE(k->GetPromptDisabled());
      EXPECT_FALSE(k->GetMouseDblAsSingleClick());
    }
    // Right after opening, the spectrum must have an animation function and no other row may have
    // one.
    EXPECT_EQ(static_cast<bool>(c->GetAnimationFunction()), row.type == T::Spectrum);
  }
  EXPECT_FLOAT_EQ(g.GetMinScale(), 0.75f);
  EXPECT_FLOAT_EQ(g.GetMaxScale(), 2.f);
  ASSERT_NE(g.GetCornerResizer(), nullptr);
  // At scale 1 the handle is 18 units square in the bottom right corner: 800 - 18 = 782 and 580 -
  // 18 = 562.
  EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(782, 562, 800, 580));
  EXPECT_TRUE(g.HasFont("Roboto-Regular"));
}

TEST(Layout, GraphicsCarryTheConfiguredBundleAndGroupIdentifiers)
{
  EditorHarness h;
  const iplug::Config config = Quillovar::MakeConfig();
  // The expected identifiers are read from the configuration, so changing them there needs no
  // change here. The resource subfolder is compared with a fixed name.
  EXPECT_EQ(h.ui().GetBundleID(), config.bundleID);
  EXPECT_EQ(h.ui().GetAppGroupID(), config.appGroupID);
  EXPECT_EQ(h.ui().GetSharedResourcesSubPath(), "quillovar");
}

TEST(Layout, ControlsShowTheParameterValuesWhenOpened)
{
  EditorHarness h;
  // The parameters change while no editor exists, so the new controls can get these values only
  // from the parameters when they are opened.
  h.close();
  h.plug().GetParam(kCutoff)->Set(500.0);
  h.plug().GetParam(kModel)->Set(3.0);
  h.open();
  auto* knob = h.controlAt<QuillovarKnob>(IRECT(280, 80, 480, 300));
  ASSERT_NE(knob, nullptr);
  EXPECT_DOUBLE_EQ(knob->GetValue(0), h.plug().GetParam(kCutoff)->ToNormalized(500.0));
  // The button for model 0 also holds the shared value: model 3 is the top of the range and
  // normalises to 1.0.
  EXPECT_DOUBLE_EQ(h.controlAt<ModelButton>(IRECT(600, 80, 740, 105))->GetValue(0), 1.0);
}

// The corner handle, starting from draw scale 1 or 2. Window coordinates: the toolkit's own units.
class CornerHandle : public ::testing::TestWithParam<float> {
protected:
  void SetUp() override { h.ui().Resize(800, 580, GetParam(), true); }
  EditorHarness h;
};

TEST_P(CornerHandle, DragRescalesWithinTheLimitsAndDoubleClickReturnsToOne)
{
  IGraphics& g = h.ui();
  const float s0 = GetParam();
  const IRECT handle = g.GetCornerResizer()->GetRECT();
  // The handle keeps its size in window pixels, so its editor rectangle shrinks as the scale
  // grows: 18 units at scale 1, 9 at scale 2.
  EXPECT_FLOAT_EQ(handle.W() * s0, 18.f);
  // Press near the handle's corner, in window pixels.
  const float px = 795.f * s0, py = 575.f * s0;
  g.OnMouseDown(px, py, IMouseMod(true));
  // The press was 5 units inside the corner, and the drag target is the same editor point at scale
  // 1.5. The result must be exactly 1.5; dividing 1192.5 by the full width of 800 would give about
  // 1.49.
  g.OnMouseDrag(795.f * 1.5f, 575.f * 1.5f, 795.f * 1.5f - px, 575.f * 1.5f - py, IMouseMod(true));
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
  EXPECT_EQ(h.plug().GetEditorWidth(), 1200);
  EXPECT_EQ(h.plug().GetEditorHeight(), 870);
  // 18 window pixels at scale 1.5 are 12 editor units.
  EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(800 - 12, 580 - 12, 800, 580));
  // This position asks for a scale of about 6 and is held at 2. The next drag asks for about 0.13
  // and is held at 0.75. Both belong to the same press, and their small deltas do not match the
  // jumps, so the scale has to follow the pointer's position.
  g.OnMouseDrag(5000.f, 5000.f, 10.f, 10.f, IMouseMod(true));
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 2.f);
  EXPECT_EQ(h.plug().GetEditorWidth(), 1600);
  EXPECT_EQ(h.plug().GetEditorHeight(), 1160);
  g.OnMouseDrag(100.f, 100.f, -10.f, -10.f, IMouseMod(true));
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 0.75f);
  EXPECT_EQ(h.plug().GetEditorWidth(), 600);
  EXPECT_EQ(h.plug().GetEditorHeight(), 435);
  g.OnMouseUp(100.f, 100.f, IMouseMod(true));
  // The smaller of the two ratios wins.
  g.OnMouseDown(799.f * 0.75f, 579.f * 0.75f, IMouseMod(true));
  // Across, the pointer asks for 2.0, and down, for 1.25. Taking the lower one keeps the 800 to
  // 580 proportion.
  g.OnMouseDrag(799.f * 2.f, 579.f * 1.25f, 1.f, 1.f, IMouseMod(true));
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.25f);
  g.OnMouseUp(799.f * 2.f, 579.f * 1.25f, IMouseMod(true));
  // Width and height stay in editor units. A handle drag changes the draw scale and the window
  // size, not the layout.
  EXPECT_EQ(g.Width(), 800);
  EXPECT_EQ(g.Height(), 580);
  // Double click on the handle.
  const float s = g.GetDrawScale();
  // Follows the event order of a real double click: press, release, the double click in place of
  // the second press, then its release.
  g.OnMouseDown(798.f * s, 578.f * s, IMouseMod(true));
  g.OnMouseUp(798.f * s, 578.f * s, IMouseMod(true));
  g.OnMouseDblClick(798.f * s, 578.f * s, IMouseMod(true));
  g.OnMouseUp(798.f * s, 578.f * s, IMouseMod(true));
  // The double click goes to 1, not back to the scale the test started from, which matters in the
  // run that begins at 2.
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.f);
  EXPECT_EQ(h.plug().GetEditorWidth(), 800);
  EXPECT_EQ(h.plug().GetEditorHeight(), 580);
  // Controls keep their editor coordinates at every scale.
  EXPECT_NE(h.controlAt<QuillovarKnob>(IRECT(280, 80, 480, 300)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scales, CornerHandle, ::testing::Values(1.f, 2.f),
                         [](const auto& info) { return "x" + std::to_string(static_cast<int>(info.param * 100)); });

TEST(Layout, ReopensAtTheRememberedScaleWithNewControls)
{
  EditorHarness h;
  // Closing discards the graphics object, so the plug-in has to carry the scale over to the next
  // one.
  h.ui().Resize(800, 580, 1.5f, true);
  h.close();
  h.plug().GetParam(kMix)->Set(25.0);
  h.open();
  EXPECT_FLOAT_EQ(h.ui().GetDrawScale(), 1.5f);
  EXPECT_EQ(h.plug().GetEditorWidth(), 1200);
  EXPECT_EQ(h.plug().GetEditorHeight(), 870);
  EXPECT_EQ(h.ui().NControls(), 25);
  // The handle must already fit the restored scale: 18 / 1.5 = 12, so it starts at 788 and 568.
  EXPECT_EQ(h.ui().GetCornerResizer()->GetRECT(), IRECT(788, 568, 800, 580));
  EXPECT_DOUBLE_EQ(h.controlAt<QuillovarKnob>(IRECT(220, 465, 290, 560))->GetValue(0), 0.25);
  // A second plug-in starts at scale 1, which shows that the remembered scale belongs to one
  // plug-in object and is not shared.
  EditorHarness fresh;
  EXPECT_FLOAT_EQ(fresh.ui().GetDrawScale(), 1.f);
}

// A bundle folder of our own with Contents/Resources holding the given images (solid colours).
struct Bundle {
  fs::path dir;
  Bundle()
  {
    // mkdtemp writes the chosen name over the Xs, so this has to be a writable array.
    char tmpl[] = "/tmp/qv-editor-bundle-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "Contents" / "Resources");
  }
  ~Bundle() { fs::remove_all(dir); }
  // Writes opaque RGBA pixels, four bytes each, with rows of w * 4 bytes. A failed ASSERT_TRUE
  // returns from this function only, and the calling test runs on.
  void image(const char* name, int w, int hgt, unsigned char r, unsigned char g, unsigned char b)
  {
    std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(hgt) * 4u);
    for (size_t i = 0; i < px.size(); i += 4) { px[i] = r; px[i + 1] = g; px[i + 2] = b; px[i + 3] = 255; }
    const std::string path = (dir / "Contents" / "Resources" / name).string();
    ASSERT_TRUE(stbi_write_png(path.c_str(), w, hgt, 4, px.data(), w * 4));
  }
};

TEST(Background, ScaleTwoVariantCoversTheEditorAndIsDrawnUnderTheControls)
{
  Bundle bundle;
  bundle.image("back@2x.png", 1600, 1160, 60, 90, 120);
  // The bundle is declared before the harness, so it is destroyed after it, and the folder
  // outlives the editor that uses it.
  EditorHarness h(bundle.dir.string());
  // One more than without an image: it sits at index 1, above the panel and below the 24 rows.
  ASSERT_EQ(h.ui().NControls(), 26);
  auto* image = dynamic_cast<IBitmapControl*>(h.ui().GetControl(1));
  ASSERT_NE(image, nullptr);
  // The @2x file has 1600 x 1160 pixels at bitmap scale 2, which makes 800 x 580 editor units. It
  // is used because no plain back.png exists in this bundle.
  EXPECT_EQ(image->GetRECT(), IRECT(0, 0, 800, 580));
  EXPECT_EQ(image->GetBitmap().GetScale(), 2);
  EXPECT_EQ(image->GetParamIdx(0), -1);
  if (!EditorHarness::surface().IsValid())
    GTEST_SKIP() << "no offscreen OpenGL";
  ASSERT_TRUE(h.render(1.f));
  // The point (50, 50) lies outside every row's rectangle, so the image's own colour shows there.
  // The tolerance of 2 allows for rounding in the rendering.
  const IColor c = h.pixel(50, 50);
  EXPECT_NEAR(c.R, 60, 2);
  EXPECT_NEAR(c.G, 90, 2);
  EXPECT_NEAR(c.B, 120, 2);
  // The last column shows that the image reaches the right edge. At y = 549 the point is above the
  // corner handle, which starts at 562.
  EXPECT_NEAR(h.pixel(799, 579 - 30).B, 120, 2);
}

TEST(Background, StandardDisplayPrefersThePlainImage)
{
  Bundle bundle;
  bundle.image("back@2x.png", 1600, 1160, 60, 90, 120);
  bundle.image("back.png", 800, 580, 10, 200, 10);
  EditorHarness h(bundle.dir.string());
  auto* image = dynamic_cast<IBitmapControl*>(h.ui().GetControl(1));
  ASSERT_NE(image, nullptr);
  // With both files present, the plain one must win. Their different colours and sizes do not
  // matter here, as the bitmap scale tells them apart.
  EXPECT_EQ(image->GetBitmap().GetScale(), 1);
  EXPECT_EQ(image->GetRECT(), IRECT(0, 0, 800, 580));
}

TEST(Fonts, BundleFontIsUsedAndASystemFaceOtherwise)
{
  {
    EditorHarness h;
    EXPECT_TRUE(h.ui().HasFont("Roboto-Regular"));
    // Without a bundle folder the font keeps its registered name, while its path must point to
    // some installed face.
    EXPECT_FALSE(h.ui().GetFontPath("Roboto-Regular").empty()); // fontconfig's face for "Helvetica"
  }
  const char* roboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
  if (!fs::exists(roboto))
    GTEST_SKIP() << "no Roboto";
  Bundle bundle;
  // The file is named after the font, and the path check below proves that this copy is chosen
  // over a system face.
  fs::copy_file(roboto, bundle.dir / "Contents" / "Resources" / "Roboto-Regular.ttf");
  EditorHarness h(bundle.dir.string());
  EXPECT_EQ(fs::path(h.ui().GetFontPath("Roboto-Regular")), bundle.dir / "Contents" / "Resources" / "Roboto-Regular.ttf");
}

} // namespace
