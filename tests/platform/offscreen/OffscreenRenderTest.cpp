/*
 * Renders controls into an offscreen surface and checks the colours of the pixels read back. Each
 * Offscreen test opens an editor through a delegate, attaches its controls, calls Render with the
 * scale under test and then samples the picture. At takes editor units, so the same coordinates
 * serve at every scale, while GetPixel takes device pixels. Later Render calls leave the scale out
 * and draw only what has changed since, which the redraw tests depend on. The surface is shared by
 * the whole suite, so each test must release its graphics object from it before closing the
 * window.
 */
#include "../graphics/GraphicsTestSupport.h"
#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/ITextControl.h"
#include "platform/offscreen/OffscreenSurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qvtest {
namespace {

// Draws whatever the test hands it.
class LambdaControl : public IControl {
public:
  // The function runs again on each Draw, so a lambda that captures a local by reference picks up
  // its current value. The redraw tests change colours that way.
  LambdaControl(const IRECT& r, std::function<void(IGraphics&, const IRECT&)> f) : IControl(r), mDraw(std::move(f)) {}
  void Draw(IGraphics& g) override { mDraw(g, mRECT); }

private:
  std::function<void(IGraphics&, const IRECT&)> mDraw;
};

constexpr IColor kPanel(255, 28, 29, 33);
constexpr IColor kAmber(255, 255, 160, 0);

::testing::AssertionResult Near(const IColor& got, const IColor& want, int tol = 2)
{
  // Alpha counts like the other channels. With the default tolerance a red of 30 passes for 28 and
  // 31 does not.
  const bool ok = std::abs(got.A - want.A) <= tol && std::abs(got.R - want.R) <= tol && std::abs(got.G - want.G) <= tol &&
                  std::abs(got.B - want.B) <= tol;
  if (ok)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.A << ", " << got.R << ", " << got.G << ", " << got.B << ") want ("
                                       << want.A << ", " << want.R << ", " << want.G << ", " << want.B << ")";
}

struct Offscreen : ::testing::TestWithParam<float> {
  static std::unique_ptr<OffscreenSurface> surface;
  static void SetUpTestSuite() { surface = std::make_unique<OffscreenSurface>(); }
  static void TearDownTestSuite() { surface.reset(); }
  TestDelegate dlg;
  TestView view;
  IGraphics* g = nullptr;
  void SetUp() override
  {
    ASSERT_TRUE(surface->IsValid()) << surface->GetError();
    // The factory has to be in place before OpenWindow, which gets its graphics object from it.
    dlg.mMakeGraphicsFunc = [this] { return MakeGraphics(dlg, 800, 580, 60, 1.f); };
    g = static_cast<IGraphics*>(dlg.OpenWindow(nullptr));
  }
  void TearDown() override
  {
    // TearDown also runs when an assertion stopped SetUp early, and g is still null then. Release
    // comes before CloseWindow because it needs the graphics object alive.
    if (g)
      surface->Release(*g);
    dlg.CloseWindow();
  }
  IColor At(float x, float y) const { return surface->GetEditorPixel(x, y); }
};
std::unique_ptr<OffscreenSurface> Offscreen::surface;

TEST_P(Offscreen, PanelRectsAndCirclesLandWhereTheEditorPutsThem)
{
  const float scale = GetParam();
  g->AttachPanelBackground(kPanel);
  g->AttachControl(new LambdaControl(IRECT(100, 100, 300, 200), [](IGraphics& gr, const IRECT& r) {
    gr.FillRect(IColor(255, 15, 20, 30), r);
    gr.FillCircle(kAmber, 250.f, 150.f, 20.f);
    // Drawn last so that it lies over the fill. The 2 unit line is centred on the edge and spans
    // 99 to 101, of which only the inner half is inside the bounds.
    gr.DrawRect(IColor(255, 30, 40, 60), r, nullptr, 2.f);
  }));
  ASSERT_TRUE(surface->Render(*g, scale));
  // At 0.75 this is 600 by 435, at 1.5 it is 1200 by 870.
  EXPECT_EQ(surface->Width(), static_cast<int>(800 * scale));
  EXPECT_EQ(surface->Height(), static_cast<int>(580 * scale));
  EXPECT_TRUE(Near(At(50, 50), kPanel));
  EXPECT_TRUE(Near(At(790, 570), kPanel));
  EXPECT_TRUE(Near(At(150, 150), IColor(255, 15, 20, 30)));
  EXPECT_TRUE(Near(At(250, 150), kAmber));
  // 15 units above the centre, inside the radius of 20; the next point is 25 above it.
  EXPECT_TRUE(Near(At(250, 135), kAmber));
  EXPECT_TRUE(Near(At(250, 125), IColor(255, 15, 20, 30))) << "outside the circle";
  if (scale >= 1.f) { // the inner half of a 2 px border is a whole device pixel only from scale 1 up
    EXPECT_TRUE(Near(At(100.4f, 150), IColor(255, 30, 40, 60))) << "border inside the bounds";
  }
  EXPECT_TRUE(Near(At(98, 150), kPanel)) << "drawing stays inside the control's bounds";
}

TEST_P(Offscreen, GradientPathFillRunsFromFirstToLastStop)
{
  const float scale = GetParam();
  g->AttachControl(new LambdaControl(IRECT(0, 0, 800, 580), [](IGraphics& gr, const IRECT&) {
    gr.PathClear();
    gr.PathRoundRect(IRECT(100, 100, 200, 300), 4.f);
    gr.PathFill(IPattern::CreateLinearGradient(100, 100, 100, 300, {IColorStop(IColor(255, 0, 0, 0), 0.f), IColorStop(IColor(255, 200, 100, 0), 1.f)}));
    gr.PathCircle(400, 300, 10); // the fill emptied the path: only the circle is stroked
    gr.PathStroke(IColor(255, 255, 255, 255), 2.f);
  }));
  ASSERT_TRUE(surface->Render(*g, scale));
  // The gradient runs from y 100 to 300, so 200 is half way and gives half of (200, 100, 0). The
  // next two points lie 1% from either end: 2 and 198 in red.
  EXPECT_TRUE(Near(At(150, 200), IColor(255, 100, 50, 0), 3));
  EXPECT_TRUE(Near(At(150, 102), IColor(255, 2, 1, 0), 4));
  EXPECT_TRUE(Near(At(150, 298), IColor(255, 198, 99, 0), 4));
  // The top of the circle's outline. The tolerance is wide because a line of 1.5 device pixels at
  // scale 0.75 may cover this pixel only in part.
  EXPECT_TRUE(Near(At(400, 290), IColor(255, 255, 255, 255), 40));
  // No panel is attached, so the untouched inside of the circle is black.
  EXPECT_TRUE(Near(At(400, 300), IColor(255, 0, 0, 0)));
}

TEST_P(Offscreen, TextIsDrawnInsideItsRectangleWithTheLoadedFont)
{
  const float scale = GetParam();
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", QV_TEST_ROBOTO_TTF));
  g->AttachPanelBackground(kPanel);
  g->AttachControl(new ITextControl(IRECT(100, 100, 300, 140), "HELLO",
                                    IText(30, IColor(255, 255, 255, 255), "Roboto-Regular", EAlign::Center, EVAlign::Middle)));
  g->AttachControl(new ITextControl(IRECT(100, 200, 300, 240), "HELLO", IText(30, IColor(255, 255, 255, 255), "NoSuchFont")));
  ASSERT_TRUE(surface->Render(*g, scale));
  int bright = 0;
  // Half unit steps reach each device pixel at scale 2. At smaller scales some pixels are sampled
  // more than once, so the count is of samples, not pixels.
  for (float y = 100; y < 140; y += 0.5f)
    for (float x = 100; x < 300; x += 0.5f)
      bright += At(x, y).R > 200;
  EXPECT_GT(bright, 200);
  // ASSERT leaves at the first bad sample, which keeps a failure from printing up to 8000
  // messages.
  for (float y = 200; y < 240; y += 1.f)
    for (float x = 100; x < 300; x += 1.f)
      ASSERT_TRUE(Near(At(x, y), kPanel)) << "an unknown font id draws nothing";
  EXPECT_TRUE(Near(At(110, 120), kPanel)) << "centred: nothing at the left end";
}

TEST_P(Offscreen, BitmapCoversItsEditorRectangleAtEveryScale)
{
  const float scale = GetParam();
  TempDir tmp;
  // Same size in editor units but different colours, so the colour on screen tells which file was
  // drawn.
  tmp.WritePng("Test.vst3/Contents/Resources/pic.png", 100, 50, 200, 10, 10);
  tmp.WritePng("Test.vst3/Contents/Resources/pic@2x.png", 200, 100, 10, 200, 10);
  g->SetBundleDir((tmp.Path() / "Test.vst3").c_str());
  g->AttachPanelBackground(kPanel);
  // The graphics object was made with a screen scale of 1 and has not been rendered yet, so the
  // wanted file is asked for explicitly: 0.75 and 1 take the red one, 1.5 and 2 the green one.
  const IBitmap bmp = g->LoadBitmap("pic.png", 1, false, scale > 1.f ? 2 : 1);
  ASSERT_TRUE(bmp.IsValid());
  auto* c = static_cast<IBitmapControl*>(g->AttachControl(new IBitmapControl(200, 300, bmp)));
  // The bounds come from the position and the bitmap's size in editor units: 200 + 100 and 300 +
  // 50.
  EXPECT_EQ(c->GetRECT(), IRECT(200, 300, 300, 350));
  ASSERT_TRUE(surface->Render(*g, scale));
  const IColor want = scale > 1.f ? IColor(255, 10, 200, 10) : IColor(255, 200, 10, 10);
  EXPECT_TRUE(Near(At(201, 301), want));
  EXPECT_TRUE(Near(At(299, 349), want));
  EXPECT_TRUE(Near(At(250, 325), want));
  EXPECT_TRUE(Near(At(302, 325), kPanel));
  EXPECT_TRUE(Near(At(250, 352), kPanel));
}

TEST_P(Offscreen, CornerResizerIsATriangleInTheCornerAndLightsUnderThePointer)
{
  const float scale = GetParam();
  g->AttachPanelBackground(kPanel);
  g->SetScaleConstraints(0.75f, 2.f);
  g->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(180, 130, 140, 150), kAmber, kAmber, 18.f);
  ASSERT_TRUE(surface->Render(*g, scale));
  const int w = surface->Width(), h = surface->Height();
  // Alpha 180 over the opaque panel: red is (23400 + 2100) / 255 = 100, and green and blue come to
  // 107 and 115. Integer division drops the fraction, so the check below allows 3.
  const IColor blended(255, (180 * 130 + 75 * 28) / 255, (180 * 140 + 75 * 29) / 255, (180 * 150 + 75 * 33) / 255);
  EXPECT_TRUE(Near(surface->GetPixel(w - 2, h - 2), blended, 3));
  // Inside the 18 pixel square, but 16 + 16 is more than 18, so the point lies on the far side of
  // the diagonal.
  EXPECT_TRUE(Near(surface->GetPixel(w - 16, h - 16), kPanel)) << "above the diagonal";
  EXPECT_TRUE(Near(surface->GetPixel(w - 20, h - 2), kPanel)) << "the square is 18 window pixels";
  // The pointer position is in window pixels like the resizer itself, hence no division by the
  // scale.
  g->OnMouseOver(static_cast<float>(w - 3), static_cast<float>(h - 3), IMouseMod());
  // The hover must have marked the resizer dirty, or the tick would report nothing to draw.
  EXPECT_TRUE(g->OnTimerTick());
  ASSERT_TRUE(surface->Render(*g));
  EXPECT_TRUE(Near(surface->GetPixel(w - 2, h - 2), kAmber));
}

TEST_P(Offscreen, ValueEntryIsDrawnOverTheControl)
{
  const float scale = GetParam();
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", QV_TEST_ROBOTO_TTF));
  g->AttachPanelBackground(kPanel);
  // Draw is empty, so whatever appears in these bounds comes from the text entry.
  struct Entry : IControl {
    Entry() : IControl(IRECT(100, 100, 200, 130), kGain) { DisablePrompt(false); mText = IText(18, COLOR_WHITE, "Roboto-Regular"); }
    void Draw(IGraphics&) override {}
  };
  auto* c = g->AttachControl(new Entry);
  c->PromptUserInput(c->GetRECT(), 0);
  ASSERT_TRUE(surface->Render(*g, scale));
  EXPECT_TRUE(Near(At(102, 102), COLOR_WHITE)) << "entry background";
  int dark = 0;
  // Dark samples can be taken for text because the white entry background hides the panel, whose
  // red of 28 would count as well.
  for (float y = 100; y < 130; y += 0.5f)
    for (float x = 100; x < 200; x += 0.5f)
      dark += At(x, y).R < 60;
  EXPECT_GT(dark, 10) << "the text in the entry colour";
}

TEST_P(Offscreen, RedrawingDirtyAreasGivesTheSamePictureAsDrawingEverything)
{
  const float scale = GetParam();
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", QV_TEST_ROBOTO_TTF));
  // A gradient makes a background repainted with the wrong offset visible, which a flat colour
  // would hide.
  g->AttachPanelBackground(IPattern::CreateLinearGradient(0, 0, 0, 580, {IColorStop(kPanel, 0.f), IColorStop(IColor(255, 60, 60, 70), 1.f)}));
  IColor dot = kAmber;
  // The bounds are fractional on purpose: the redrawn area then does not start or end on whole
  // units, where seams would show.
  auto* knob = g->AttachControl(new LambdaControl(IRECT(100.3f, 100.6f, 200.2f, 200.7f), [&dot](IGraphics& gr, const IRECT& r) {
    gr.FillCircle(IColor(255, 90, 90, 90), r.MW(), r.MH(), 45.f);
    gr.FillCircle(dot, r.MW() + 20.f, r.MH() - 10.f, 8.f);
    gr.DrawText(IText(18, COLOR_WHITE, "Roboto-Regular"), "50.0 %", r.GetFromBottom(30));
  }));
  // Overlaps the knob between 150 and 200, so redrawing the knob's area has to bring back part of
  // this line too.
  auto* neighbour = g->AttachControl(new LambdaControl(IRECT(150, 150, 400, 260), [](IGraphics& gr, const IRECT& r) {
    gr.DrawLine(IColor(255, 0, 200, 255), r.L, r.T, r.R, r.B, nullptr, 2.5f);
  }));
  auto* mover = g->AttachControl(new LambdaControl(IRECT(500, 100, 560, 160), [](IGraphics& gr, const IRECT& r) {
    gr.FillRoundRect(IColor(255, 200, 200, 200), r, 4.f);
  }));
  (void)neighbour;
  ASSERT_TRUE(surface->Render(*g, scale));
  dot = IColor(255, 255, 0, 0);
  knob->SetDirty(false);
  // Both the old and the new place need painting: the panel where the control was, the control
  // where it is now.
  mover->SetTargetAndDrawRECTs(IRECT(520, 300, 580, 360));
  ASSERT_TRUE(surface->Render(*g));
  const std::vector<uint8_t> partial = surface->Pixels();
  // At y 110 the panel gradient is 110 / 580, about 19%, of the way down: red is 28 + 0.19 * 32 =
  // 34.
  EXPECT_TRUE(Near(At(530, 110), IColor(255, 34, 35, 40), 2)) << "the old place of a moved control is drawn again";

  // With the cache off the next Render draws everything, which gives the reference picture.
  g->SetDrawCacheEnabled(false);
  ASSERT_TRUE(surface->Render(*g));
  ASSERT_EQ(partial.size(), surface->Pixels().size());
  size_t differing = 0;
  // Within one level: the edge pixels of a redrawn area may round the other way.
  for (size_t i = 0; i < partial.size(); ++i)
    if (std::abs(int(partial[i]) - int(surface->Pixels()[i])) > 1) {
      ++differing;
      ADD_FAILURE() << "pixel " << (i / 4) % static_cast<size_t>(surface->Width()) << ", " << (i / 4) / static_cast<size_t>(surface->Width())
                    << " channel " << i % 4 << ": " << int(partial[i]) << " vs " << int(surface->Pixels()[i]);
    }
  EXPECT_EQ(differing, 0u);
  // The dot's centre: the middle of the bounds is (150.25, 150.65), moved by 20 and -10. It rules
  // out that both pictures agree on the old colour.
  EXPECT_TRUE(Near(At(170, 140.6f), IColor(255, 255, 0, 0)));
}

TEST_P(Offscreen, DrawWithNothingDirtyRepeatsThePicture)
{
  g->AttachPanelBackground(kPanel);
  g->AttachControl(new LambdaControl(IRECT(10, 10, 50, 50), [](IGraphics& gr, const IRECT& r) { gr.FillRect(kAmber, r); }));
  ASSERT_TRUE(surface->Render(*g, GetParam()));
  // Nothing is dirty after a full render, so the tick asks for no frame; rendering anyway must
  // still give the whole picture.
  EXPECT_FALSE(g->OnTimerTick());
  ASSERT_TRUE(surface->Render(*g));
  EXPECT_TRUE(Near(At(30, 30), kAmber));
  EXPECT_TRUE(Near(At(60, 60), kPanel));
}

// A control drawn on every frame, as the analyser is: while it queues the same drawing as the frame
// before, the picture stays and nothing is shown; a change is drawn and shown at once.
TEST_P(Offscreen, RedrawOfTheSameDrawingShowsNothingNewUntilTheDrawingChanges)
{
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", QV_TEST_ROBOTO_TTF));
  g->AttachPanelBackground(kPanel);
  IColor fill = kAmber;
  auto* strip = g->AttachControl(new LambdaControl(IRECT(100, 100, 400, 200), [&fill](IGraphics& gr, const IRECT& r) {
    gr.PathClear();
    gr.PathMoveTo(r.L, r.B);
    gr.PathLineTo(r.MW(), r.T);
    gr.PathLineTo(r.MW() + 10.f, r.B - 20.f);
    gr.PathLineTo(r.R, r.T + 10.f);
    gr.PathLineTo(r.R, r.B);
    gr.PathClose();
    gr.PathFill(fill, IFillOptions(EFillRule::Winding, true), nullptr);
    gr.PathStroke(COLOR_WHITE, 1.5f, IStrokeOptions(), nullptr);
    gr.DrawText(IText(14, COLOR_WHITE, "Roboto-Regular"), "1k", r.GetFromBottom(20));
  }));
  // Marks the control dirty on each tick, so every frame has a redraw to consider even when
  // nothing changed.
  strip->SetAnimation([](IControl* c) { c->SetDirty(false); });
  ASSERT_TRUE(surface->Render(*g, GetParam()));
  // One frame as the window would run it: tick, render, then the number of areas really drawn.
  // Zero means the queued drawing matched the last one.
  auto frame = [&] {
    EXPECT_TRUE(g->OnTimerTick());
    EXPECT_TRUE(surface->Render(*g));
    return g->GetLastDrawAreas().size();
  };
  EXPECT_EQ(frame(), 1u) << "the first redraw of the area is drawn";
  const std::vector<uint8_t> drawn = surface->Pixels();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame(), 0u) << "the same drawing again";
    EXPECT_EQ(surface->Pixels(), drawn);
  }
  fill = IColor(255, 40, 200, 90);
  EXPECT_EQ(frame(), 1u) << "a changed drawing";
  // Inside the filled shape: at x 380 its upper edge is at y 120.
  EXPECT_TRUE(Near(At(380, 190), fill));
  EXPECT_EQ(frame(), 0u);
  EXPECT_TRUE(Near(At(380, 190), fill));
}

// 0.75 and 1.5 put many editor coordinates between device pixels, which whole scales would not
// test.
INSTANTIATE_TEST_SUITE_P(Scales, Offscreen, ::testing::Values(0.75f, 1.f, 1.5f, 2.f));

TEST(OffscreenPicture, WritesAPngOfTheLastRender)
{
  OffscreenSurface surface;
  ASSERT_TRUE(surface.IsValid()) << surface.GetError();
  TestDelegate dlg;
  std::unique_ptr<IGraphics> g(MakeGraphics(dlg, 80, 60, 60, 1.f));
  g->AttachPanelBackground(IColor(255, 10, 20, 30));
  EXPECT_FALSE(surface.WritePNG("/nonexistent-dir/x.png"));
  ASSERT_TRUE(surface.Render(*g, 1.f));
  TempDir tmp;
  const auto path = tmp.Path() / "pic.png";
  ASSERT_TRUE(surface.WritePNG(path.string()));
  // A PNG with only its signature, header and end chunk takes 45 bytes, so more than 50 means that
  // image data was written.
  EXPECT_GT(std::filesystem::file_size(path), 50u);
  // Locals are destroyed in reverse order, g before surface, so the surface has to let go of it
  // here.
  surface.Release(*g);
}

} // namespace
} // namespace qvtest
