// The editor's VST3 view against a directly linked editor delegate, under a private Xvfb: a test
// host window, run loop and frame stand in for the host.
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGEditorDelegate.h"
#include "platform/graphics/IGraphics.h"
#include "platform/x11/EditorView.h"

#include "HostGLContext.h"
#include "HostedViewTest.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace iplug::igraphics;
using namespace std::chrono_literals;

namespace {

constexpr int kEditorW = 800, kEditorH = 580;
const IRECT kPadBounds(100.f, 100.f, 300.f, 250.f);

// Records what the toolkit hands it, in editor pixels; hides and holds the pointer while
// pressed, as the knobs do; a double click opens the value entry.
class RecordingControl : public IControl {
public:
  RecordingControl(const IRECT& bounds, std::vector<std::string>& log) : IControl(bounds), mLog(log) {}
  void Draw(IGraphics& g) override { g.FillRect(IColor(255, 255, 160, 0), GetRECT()); }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    Log("down", x, y, mod.S ? " shift" : "");
    GetUI()->HideMouseCursor(true, true);
  }
  void OnMouseUp(float x, float y, const IMouseMod&) override
  {
    Log("up", x, y);
    GetUI()->HideMouseCursor(false, true);
  }
  void OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) override { Log("drag", dX, dY); }
  void OnMouseDblClick(float x, float y, const IMouseMod&) override
  {
    Log("dbl", x, y);
    GetUI()->CreateTextEntry(*this, GetText(), GetRECT(), "", 0, "0123456789.-+");
  }
  void OnMouseWheel(float, float, const IMouseMod&, float d) override { Log("wheel", d, 0.f); }
  void OnTextEntryCompletion(const char* str, int) override { mLog.push_back(std::string("text ") + str); }

private:
  void Log(const char* what, float a, float b, const char* extra = "")
  {
    mLog.push_back(std::string(what) + " " + std::to_string(std::lround(a)) + " " + std::to_string(std::lround(b)) + extra);
  }
  std::vector<std::string>& mLog;
};

// A striped block whose stripes follow a step number that the test sets.
class StripedControl : public IControl {
public:
  using IControl::IControl;
  void Draw(IGraphics& g) override
  {
    const IRECT b = GetRECT();
    g.FillRect(IColor(255, 0, 130, 180), b);
    for (float x = b.L + static_cast<float>(step % 7); x < b.R; x += 7.f)
      g.FillRect(IColor(255, 255, 255, 255), IRECT(x, b.T, std::min(x + 2.f, b.R), b.B));
  }
  int step = 0;
};

// The plug-in's stand-in: a graphics factory and a layout with a panel and one recording control.
class TestDelegate : public IGEditorDelegate {
public:
  TestDelegate() : IGEditorDelegate(0)
  {
    SetEditorSize(800, 630);
    SetSizeConstraints(266, 2400, 210, 1890);
    mMakeGraphicsFunc = [this] { return MakeGraphics(*this, kEditorW, kEditorH, 60, 1.f); };
    mLayoutFunc = [this](IGraphics* g) {
      g->AttachPanelBackground(IPattern(IColor(255, 28, 29, 33)));
      g->AttachControl(new RecordingControl(kPadBounds, log));
      g->SetScaleConstraints(0.75f, 2.f);
      if (withStripes) {
        moving = new StripedControl(IRECT(400.f, 300.f, 440.f, 360.f));
        still = new StripedControl(IRECT(20.f, 400.f, 120.f, 560.f));
        g->AttachControl(moving);
        g->AttachControl(still);
      }
      if (withResizer) g->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(180, 130, 140, 150),
                                              IColor(255, 255, 160, 0), IColor(255, 255, 160, 0), 18.f);
      ++layouts;
    };
  }
  std::vector<std::string> log;
  int layouts = 0;
  bool withResizer = false;
  bool withStripes = false;
  StripedControl* moving = nullptr; // moves along a row
  StripedControl* still = nullptr;  // changes its stripes in place
};

// Counts the references that the view takes on its owner.
class Owner : public FUnknown {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override { return --refs; }
  uint32 refs = 1;
};

class EditorViewTest : public qvtest::HostedViewTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(HostedViewTest::SetUp());
    AdoptView(iplug::MakeEditorView(mDelegate, &mOwner));
  }

  void ExpectHostAndWindowSize(int w, int h)
  {
    ASSERT_FALSE(mFrame.Requests().empty());
    EXPECT_EQ(mFrame.Requests().back().width, w);
    EXPECT_EQ(mFrame.Requests().back().height, h);
    ViewRect r;
    ASSERT_EQ(mView->getSize(&r), kResultTrue);
    EXPECT_EQ(r.getWidth(), w);
    EXPECT_EQ(r.getHeight(), h);
    EXPECT_EQ(mDelegate.GetEditorWidth(), w);
    EXPECT_EQ(mDelegate.GetEditorHeight(), h);
    Pump(60ms);
    int cw = 0, ch = 0;
    ASSERT_TRUE(mHost->Size(Child(), cw, ch));
    EXPECT_EQ(cw, w);
    EXPECT_EQ(ch, h);
  }
  void Pump(std::chrono::milliseconds d = 120ms) { mLoop.Pump(d); }

  TestDelegate mDelegate;
  Owner mOwner;
};

constexpr int64_t kPanel = 0x1C1D21, kAmber = 0xFFA000;

TEST_F(EditorViewTest, OffersOnlyTheX11EmbedPlatformType)
{
  EXPECT_EQ(mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  for (FIDString other : {kPlatformTypeHWND, kPlatformTypeNSView, kPlatformTypeHIView, "X11", ""})
    EXPECT_EQ(mView->isPlatformTypeSupported(other), kResultFalse) << other;
  EXPECT_EQ(mView->attached(reinterpret_cast<void*>(mHost->Id()), kPlatformTypeNSView), kResultFalse);
  EXPECT_TRUE(mHost->Children().empty());
  EXPECT_EQ(mDelegate.GetUI(), nullptr);
}

TEST_F(EditorViewTest, RefusesToAttachWithoutAFrameOrParent)
{
  mView->setFrame(nullptr);
  EXPECT_EQ(mView->attached(reinterpret_cast<void*>(mHost->Id()), kPlatformTypeX11EmbedWindowID), kResultFalse);
  mView->setFrame(&mFrame);
  EXPECT_EQ(mView->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(mView->attached(reinterpret_cast<void*>(0x7FFFFFF0ul), kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(mLoop.TimerCount(), 0u);
  EXPECT_EQ(mLoop.EventHandlerCount(), 0u);
  EXPECT_TRUE(Attach()); // and the failed attempts left nothing in the way
}

TEST_F(EditorViewTest, ReportsTheConfiguredSizeUntilOpenThenTheEditorsSize)
{
  ViewRect r;
  ASSERT_EQ(mView->getSize(&r), kResultTrue);
  EXPECT_EQ(r.getWidth(), 800);
  EXPECT_EQ(r.getHeight(), 630);
  ASSERT_TRUE(Attach());
  ASSERT_EQ(mView->getSize(&r), kResultTrue);
  EXPECT_EQ(r.getWidth(), kEditorW);
  EXPECT_EQ(r.getHeight(), kEditorH);
  ASSERT_FALSE(mFrame.Requests().empty());
  EXPECT_EQ(mFrame.Requests().back().width, kEditorW);
  EXPECT_EQ(mFrame.Requests().back().height, kEditorH);
  Pump();
  int w = 0, h = 0;
  ASSERT_TRUE(mHost->Size(Child(), w, h));
  EXPECT_EQ(w, kEditorW);
  EXPECT_EQ(h, kEditorH);
  EXPECT_EQ(mView->canResize(), kResultFalse);
}

TEST_F(EditorViewTest, ClampsSizesToTheEditorsLimits)
{
  struct Case { int w, h, expectW, expectH; };
  for (const Case& c : {Case{800, 580, 800, 580}, Case{100, 100, 266, 210}, Case{5000, 5000, 2400, 1890},
                        Case{266, 1890, 266, 1890}, Case{-10, 0, 266, 210}}) {
    ViewRect r(10, 20, 10 + c.w, 20 + c.h);
    ASSERT_EQ(mView->checkSizeConstraint(&r), kResultTrue);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.getWidth(), c.expectW) << c.w;
    EXPECT_EQ(r.getHeight(), c.expectH) << c.h;
  }
  EXPECT_EQ(mView->checkSizeConstraint(nullptr), kInvalidArgument);
  // The limits are in the host's pixels at content scale 1 and grow with it.
  ASSERT_EQ(ContentScale()->setContentScaleFactor(2.f), kResultTrue);
  for (const Case& c : {Case{1600, 1160, 1600, 1160}, Case{100, 100, 532, 420}, Case{5000, 5000, 4800, 3780}}) {
    ViewRect r(0, 0, c.w, c.h);
    ASSERT_EQ(mView->checkSizeConstraint(&r), kResultTrue);
    EXPECT_EQ(r.getWidth(), c.expectW) << c.w;
    EXPECT_EQ(r.getHeight(), c.expectH) << c.h;
  }
}

TEST_F(EditorViewTest, DrawsTheEditorThroughTheHostsRunLoopTimer)
{
  ASSERT_TRUE(Attach());
  EXPECT_EQ(mLoop.TimerCount(), 1u);
  EXPECT_EQ(mLoop.EventHandlerCount(), 1u);
  EXPECT_EQ(mLoop.LastTimerInterval(), 16u);
  ASSERT_NE(mDelegate.GetUI(), nullptr);
  EXPECT_EQ(mDelegate.layouts, 1);
  Pump();
  EXPECT_GT(mLoop.TimerFirings(), 0);
  const unsigned long child = Child();
  ASSERT_NE(child, 0u);
  EXPECT_EQ(mHost->Pixel(child, 50, 50), kPanel);
  EXPECT_EQ(mHost->Pixel(child, 200, 170), kAmber);
  EXPECT_EQ(mHost->Pixel(child, 799, 579), kPanel);
}

// Frames shown in parts (only what changed) leave the window as the same frame drawn and shown whole.
TEST_F(EditorViewTest, WindowShownInPartsMatchesTheSameFrameShownWhole)
{
  mDelegate.withStripes = true;
  for (const float scale : {1.f, 1.5f}) { // the window stays within Xvfb's screen
    ASSERT_TRUE(Attach());
    if (scale != 1.f) ContentScale()->setContentScaleFactor(scale);
    Pump();
    const unsigned long child = Child();
    ASSERT_NE(child, 0u);
    for (int step = 1; step <= 12; ++step) {
      mDelegate.moving->step = step;
      mDelegate.moving->SetTargetAndDrawRECTs(IRECT(400.f + 25.f * static_cast<float>(step), 300.f, 440.f + 25.f * static_cast<float>(step), 360.f));
      if (step % 3 == 0) {
        mDelegate.still->step = step;
        mDelegate.still->SetDirty(false);
      }
      Pump(40ms);
    }
    const std::vector<uint32_t> inParts = mHost->Image(child);
    ASSERT_FALSE(inParts.empty());
    const auto at = [scale](float v) { return static_cast<int>(v * scale); };
    EXPECT_EQ(mHost->Pixel(child, at(420.f), at(330.f)), kPanel) << "the block's first place was drawn over";
    EXPECT_NE(mHost->Pixel(child, at(720.f), at(330.f)), kPanel) << "the block is not at its last place";
    mDelegate.GetUI()->SetAllControlsDirty();
    Pump(40ms);
    EXPECT_EQ(mHost->Image(child), inParts) << "at scale " << scale << ", against every control drawn again";
    mHost->ForgetContent(child);
    Pump(40ms);
    EXPECT_EQ(mHost->Image(child), inParts) << "at scale " << scale << ", against the whole window shown again";
    mView->removed();
  }
}

TEST_F(EditorViewTest, RescaleFromTheEditorResizesHostAndWindow)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  mDelegate.GetUI()->Resize(kEditorW, kEditorH, 1.5f);
  EXPECT_EQ(mFrame.Requests().back().width, 1200);
  EXPECT_EQ(mFrame.Requests().back().height, 870);
  Pump();
  ViewRect r;
  mView->getSize(&r);
  EXPECT_EQ(r.getWidth(), 1200);
  EXPECT_EQ(r.getHeight(), 870);
  int w = 0, h = 0;
  ASSERT_TRUE(mHost->Size(Child(), w, h));
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 870);
  // The pad (100, 100, 300, 250) at 1.5 covers (150, 150, 450, 375) window pixels.
  EXPECT_EQ(mHost->Pixel(Child(), 440, 365), kAmber);
  EXPECT_EQ(mHost->Pixel(Child(), 460, 385), kPanel);
  EXPECT_EQ(mHost->Pixel(Child(), 1195, 865), kPanel);
}

// A host that sizes the embedded window itself, as some hosts do: its component takes the size
// that it makes of each request (its own rounding or limits), and it sets the editor's window to the
// component's size again whenever that window changes. The editor follows it instead of fighting:
// it draws at the largest scale that fits, within 0.75..2, and asks once more only below that.
TEST_F(EditorViewTest, FollowsAHostThatSizesTheWindowItselfWithoutAResizeFight)
{
  struct Case {
    const char* name;
    std::function<void(int&, int&)> adjust;
    float drawScale; // that the editor takes in the host's size
  };
  const Case cases[] = {
    {"one pixel wider", [](int& w, int&) { w += 1; }, 1.f},
    {"one pixel narrower", [](int& w, int&) { w -= 1; }, 1.f},
    {"clamped to 700 x 500", [](int& w, int& h) { w = std::min(w, 700); h = std::min(h, 500); }, 500.f / 580.f},
    {"clamped to 500 x 400, below the smallest scale", [](int& w, int& h) { w = std::min(w, 500); h = std::min(h, 400); },
     0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDelegate delegate;
    qvtest::TestHostWindow host(800, 630);
    ASSERT_TRUE(host.Ok());
    qvtest::TestRunLoop loop;
    qvtest::TestPlugFrame frame(&loop);
    int componentW = 800, componentH = 630;
    frame.adjust = c.adjust;
    frame.onResize = [&](int w, int h) {
      componentW = w;
      componentH = h;
      host.Resize(w, h);
    };
    IPlugView* view = iplug::MakeEditorView(delegate, &mOwner);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(host.Id()), kPlatformTypeX11EmbedWindowID), kResultOk);
    const auto children = host.Children();
    ASSERT_EQ(children.size(), 1u);
    const unsigned long child = children[0];
    host.WatchSize(child);
    host.ResizeWindow(child, componentW, componentH); // embedding: the client takes the component's size

    // The host's loop for half a second to settle, then for one second; the host's resizes of the
    // editor's window counted in each.
    int resizes[2] = {0, 0};
    const auto start = std::chrono::steady_clock::now();
    for (auto now = start; now - start < 1500ms; now = std::chrono::steady_clock::now()) {
      loop.Pump(4ms);
      unsigned long window = 0;
      int w = 0, h = 0;
      while (host.NextSizeChange(window, w, h)) {
        if (w == componentW && h == componentH) continue;
        host.ResizeWindow(child, componentW, componentH);
        ++resizes[now - start < 500ms ? 0 : 1];
      }
    }
    EXPECT_LE(resizes[0], 2) << "host resizes while settling";
    EXPECT_EQ(resizes[1], 0) << "host resizes in the second after";
    EXPECT_LE(frame.Requests().size(), 3u);

    int w = 0, h = 0;
    ASSERT_TRUE(host.Size(child, w, h));
    EXPECT_EQ(w, componentW);
    EXPECT_EQ(h, componentH);
    const IGraphics* ui = delegate.GetUI();
    EXPECT_NEAR(ui->GetDrawScale(), c.drawScale, 1e-6f);
    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultTrue);
    EXPECT_EQ(r.getWidth(), static_cast<int>(kEditorW * ui->GetDrawScale()));
    EXPECT_EQ(r.getHeight(), static_cast<int>(kEditorH * ui->GetDrawScale()));
    // Drawn at that scale from the window's top left; the window's rest shows the panel colour.
    const float s = ui->GetDrawScale();
    EXPECT_EQ(host.Pixel(child, static_cast<int>(110 * s), static_cast<int>(110 * s)), kAmber);
    EXPECT_EQ(host.Pixel(child, static_cast<int>(290 * s), static_cast<int>(240 * s)), kAmber);
    EXPECT_EQ(host.Pixel(child, static_cast<int>(310 * s), static_cast<int>(260 * s)), kPanel);
    EXPECT_EQ(host.Pixel(child, componentW - 1, componentH - 1), kPanel);
    if (c.drawScale == 0.75f) {
      // Below the smallest scale the host was asked once for it, and then left alone.
      int asked = 0;
      for (const auto& q : frame.Requests()) asked += q.width == 600 && q.height == 435;
      EXPECT_EQ(asked, 1);
    }
    view->removed();
    view->setFrame(nullptr);
    view->release();
  }
}

// Some hosts never size their window from getSize alone: an editor that opens in a window of
// another size asks the host for its own.
TEST_F(EditorViewTest, AsksTheHostForItsSizeWhenTheHostsWindowDiffersAtOpening)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  ASSERT_EQ(mView->removed(), kResultOk);
  mHost->Resize(640, 480); // the host's window, as the host made it for the next opening
  const size_t before = mFrame.Requests().size();
  ASSERT_TRUE(Attach());
  ASSERT_EQ(mFrame.Requests().size(), before + 1);
  EXPECT_EQ(mFrame.Requests().back().width, kEditorW);
  EXPECT_EQ(mFrame.Requests().back().height, kEditorH);
  // A window of the editor's size is not asked again.
  ASSERT_EQ(mView->removed(), kResultOk);
  ASSERT_TRUE(Attach());
  EXPECT_EQ(mFrame.Requests().size(), before + 1);
}

TEST_F(EditorViewTest, PassesTheHostsContentScaleAsScreenScale)
{
  auto* scale = static_cast<IPlugViewContentScaleSupport*>(nullptr);
  ASSERT_EQ(mView->queryInterface(IPlugViewContentScaleSupport_iid, reinterpret_cast<void**>(&scale)), kResultOk);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->setContentScaleFactor(2.f), kResultTrue); // before opening: remembered
  ASSERT_TRUE(Attach());
  EXPECT_EQ(mDelegate.GetUI()->GetScreenScale(), 2.f);
  EXPECT_EQ(scale->setContentScaleFactor(1.25f), kResultTrue);
  EXPECT_EQ(mDelegate.GetUI()->GetScreenScale(), 1.25f);
  for (float bad : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(scale->setContentScaleFactor(bad), kResultFalse) << bad;
  EXPECT_EQ(mDelegate.GetUI()->GetScreenScale(), 1.25f);
  scale->release();
}

// X11 pixels are physical: the host's content scale multiplies the window, the drawing and the
// size the host hears, while controls keep editor pixels at the user's draw scale.
TEST_F(EditorViewTest, HostContentScaleMultipliesWindowDrawingAndPointer)
{
  IPlugViewContentScaleSupport* scale = ContentScale();
  ASSERT_NE(scale, nullptr);
  ASSERT_EQ(scale->setContentScaleFactor(2.f), kResultTrue);
  ViewRect first;
  ASSERT_EQ(mView->getSize(&first), kResultTrue);
  EXPECT_EQ(first.getWidth(), 1600) << "the configured 800 x 630 in the host's pixels";
  EXPECT_EQ(first.getHeight(), 1260);
  ASSERT_TRUE(Attach());
  EXPECT_EQ(mDelegate.GetUI()->GetDrawScale(), 1.f);
  EXPECT_EQ(mDelegate.GetUI()->GetScreenScale(), 2.f);
  ExpectHostAndWindowSize(1600, 1160);
  // The pad (100, 100, 300, 250) covers (200, 200, 600, 500) physical pixels.
  const unsigned long c = Child();
  EXPECT_EQ(mHost->Pixel(c, 590, 490), kAmber);
  EXPECT_EQ(mHost->Pixel(c, 610, 510), kPanel);
  EXPECT_EQ(mHost->Pixel(c, 190, 190), kPanel);
  mHost->SendButton(c, true, 1, 500, 400, 1000);
  Pump(40ms);
  mHost->SendMotion(c, 500, 380, 1010, qvtest::TestHostWindow::kButton1); // 20 px up from the held point
  Pump(40ms);
  mHost->SendButton(c, false, 1, 500, 380, 1020, qvtest::TestHostWindow::kButton1);
  mHost->SendButton(c, true, 4, 520, 420, 2000);
  Pump();
  const std::vector<std::string> expected = {"down 250 200", "drag 0 -10", "up 250 200", "wheel 1 0"};
  EXPECT_EQ(mDelegate.log, expected);
}

TEST_F(EditorViewTest, ContentScaleChangeWhileOpenAsksTheHostOnce)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  mDelegate.GetUI()->Resize(kEditorW, kEditorH, 1.5f);
  ExpectHostAndWindowSize(1200, 870);
  const size_t before = mFrame.Requests().size();
  ASSERT_EQ(ContentScale()->setContentScaleFactor(2.f), kResultTrue);
  EXPECT_EQ(mFrame.Requests().size(), before + 1);
  ExpectHostAndWindowSize(2400, 1740);
  EXPECT_EQ(mDelegate.GetUI()->GetDrawScale(), 1.5f);
  // The pad at 1.5 x 2 covers (300, 300, 900, 750).
  EXPECT_EQ(mHost->Pixel(Child(), 890, 740), kAmber);
  EXPECT_EQ(mHost->Pixel(Child(), 910, 760), kPanel);
  // Draw scale 2 at content scale 1.5 is the same window size: the host is asked all the same.
  ASSERT_EQ(ContentScale()->setContentScaleFactor(1.5f), kResultTrue);
  ExpectHostAndWindowSize(1800, 1305);
  mDelegate.GetUI()->Resize(kEditorW, kEditorH, 2.f);
  ExpectHostAndWindowSize(2400, 1740);
  // Closed, the host learns the size the editor will reopen at, in its pixels.
  ASSERT_EQ(mView->removed(), kResultOk);
  ASSERT_EQ(ContentScale()->setContentScaleFactor(1.f), kResultTrue);
  ViewRect r;
  ASSERT_EQ(mView->getSize(&r), kResultTrue);
  EXPECT_EQ(r.getWidth(), 1600);
  EXPECT_EQ(r.getHeight(), 1160);
  ASSERT_TRUE(Attach());
  Pump(60ms);
  int w = 0, h = 0;
  ASSERT_TRUE(mHost->Size(Child(), w, h));
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1160);
}

// Without a scale from the host, the desktop's: GDK_SCALE, else Xft.dpi / 96 from the X resources,
// to the nearest quarter within 0.75..2. Once the host gives one, the host's wins.
TEST_F(EditorViewTest, TakesTheDesktopScaleUntilTheHostGivesOne)
{
  struct Case { const char* gdkScale; const char* resources; float scale; };
  const Case cases[] = {
    {nullptr, nullptr, 1.f},                          {nullptr, "Xcursor.size:\t48\n", 1.f},
    {nullptr, "Xft.dpi:\t144\n", 1.5f},               {nullptr, "Xft.antialias: 1\nXft.dpi: 120\n", 1.25f},
    {nullptr, "Xft.dpi: 110\n", 1.25f},               {nullptr, "Xft.dpi: 100.5\n", 1.f},
    {nullptr, "Xft.dpi: 48\n", 0.75f},                {nullptr, "Xft.dpi: 384\n", 2.f},
    {"2", nullptr, 2.f},                              {"2", "Xft.dpi: 96\n", 2.f},
    {"1", "Xft.dpi: 192\n", 1.f},                     {"3", nullptr, 2.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("GDK_SCALE ") + (c.gdkScale ? c.gdkScale : "unset") + ", resources " +
                 (c.resources ? c.resources : "none"));
    if (c.gdkScale)
      setenv("GDK_SCALE", c.gdkScale, 1);
    else
      unsetenv("GDK_SCALE");
    mHost->SetResources(c.resources);
    TestDelegate delegate; // a new plug-in: no size or scale remembered
    IPlugView* view = iplug::MakeEditorView(delegate, &mOwner);
    view->setFrame(&mFrame);
    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultTrue);
    EXPECT_EQ(r.getWidth(), static_cast<int>(800 * c.scale)) << "the configured 800 x 630 at the desktop's scale";
    EXPECT_EQ(r.getHeight(), static_cast<int>(630 * c.scale));
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(mHost->Id()), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(delegate.GetUI()->GetScreenScale(), c.scale);
    EXPECT_EQ(mFrame.Requests().back().width, static_cast<int>(kEditorW * c.scale));
    EXPECT_EQ(mFrame.Requests().back().height, static_cast<int>(kEditorH * c.scale));
    // The host's scale wins, also over a desktop scale that changed meanwhile, after a reopening.
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport_iid, &obj), kResultOk);
    auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
    ASSERT_EQ(scale->setContentScaleFactor(1.25f), kResultTrue);
    EXPECT_EQ(delegate.GetUI()->GetScreenScale(), 1.25f);
    setenv("GDK_SCALE", "2", 1);
    ASSERT_EQ(view->removed(), kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(mHost->Id()), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(delegate.GetUI()->GetScreenScale(), 1.25f);
    scale->release();
    view->removed();
    view->setFrame(nullptr);
    view->release();
  }
  unsetenv("GDK_SCALE");
  mHost->SetResources(nullptr);
}

TEST_F(EditorViewTest, CornerHandleAtContentScaleTwoClampsTheDrawScale)
{
  mDelegate.withResizer = true;
  ASSERT_EQ(ContentScale()->setContentScaleFactor(2.f), kResultTrue);
  ASSERT_TRUE(Attach());
  Pump(50ms);
  const unsigned long c = Child();
  // The handle is the last 18 window pixels, 36 physical ones: press at (1590, 1150), editor (795, 575).
  mHost->SendButton(c, true, 1, 1590, 1150, 1000);
  Pump(30ms);
  mHost->SendMotion(c, 1590 * 3, 1150 * 3, 1010, qvtest::TestHostWindow::kButton1);
  Pump(30ms);
  EXPECT_EQ(mDelegate.GetUI()->GetDrawScale(), 2.f);
  EXPECT_EQ(mFrame.Requests().back().width, 3200);
  EXPECT_EQ(mFrame.Requests().back().height, 2320);
  mHost->SendMotion(c, 40, 40, 1020, qvtest::TestHostWindow::kButton1);
  Pump(30ms);
  mHost->SendButton(c, false, 1, 40, 40, 1030, qvtest::TestHostWindow::kButton1);
  Pump(30ms);
  EXPECT_EQ(mDelegate.GetUI()->GetDrawScale(), 0.75f);
  ExpectHostAndWindowSize(1200, 870);
  // A double click on the handle, now at physical (1164..1200, 834..870), returns to draw scale 1.
  mHost->SendButton(c, true, 1, 1190, 860, 2000);
  mHost->SendButton(c, false, 1, 1190, 860, 2010);
  mHost->SendButton(c, true, 1, 1190, 860, 2100);
  mHost->SendButton(c, false, 1, 1190, 860, 2110);
  Pump();
  EXPECT_EQ(mDelegate.GetUI()->GetDrawScale(), 1.f);
  ExpectHostAndWindowSize(1600, 1160);
}

TEST_F(EditorViewTest, MiddleAndHorizontalWheelButtonsDoNotPress)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  const unsigned long c = Child();
  for (int button : {2, 6, 7, 8, 9}) {
    mHost->SendButton(c, true, button, 150, 120, 1000 + static_cast<uint32_t>(button) * 100);
    mHost->SendButton(c, false, button, 150, 120, 1010 + static_cast<uint32_t>(button) * 100);
  }
  // A middle click just before does not make this left press the second of a double click.
  mHost->SendButton(c, true, 2, 150, 120, 3000);
  mHost->SendButton(c, false, 2, 150, 120, 3010);
  mHost->SendButton(c, true, 1, 150, 120, 3100);
  mHost->SendButton(c, false, 1, 150, 120, 3110);
  Pump();
  const std::vector<std::string> expected = {"down 150 120", "up 150 120"};
  EXPECT_EQ(mDelegate.log, expected) << "only button 1 reached the control, as a single press";
}

TEST_F(EditorViewTest, RemovedClosesTheEditorAndLetsGoOfTheRunLoop)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  ASSERT_TRUE(static_cast<bool>(mDelegate.mResizeHostView));
  EXPECT_EQ(mView->removed(), kResultOk);
  EXPECT_EQ(mLoop.TimerCount(), 0u);
  EXPECT_EQ(mLoop.EventHandlerCount(), 0u);
  EXPECT_EQ(mDelegate.GetUI(), nullptr);
  EXPECT_FALSE(static_cast<bool>(mDelegate.mResizeHostView));
  mHost->Sync();
  EXPECT_TRUE(mHost->Children().empty());
  EXPECT_EQ(mView->removed(), kResultFalse); // not attached any more
}

// A host that draws with GL holds objects 1..16 of its own in its context, current while it closes
// the editor after destroying its window: whether or not the editor saw the window go first, the
// host keeps every object and its context stays current.
TEST_F(EditorViewTest, ClosingAfterTheHostDestroyedItsWindowLeavesTheHostsGLObjects)
{
  constexpr unsigned kObjects = 16;
  for (const bool sawDestroy : {true, false}) {
    SCOPED_TRACE(sawDestroy ? "events ran after the window went" : "closed at once");
    if (!sawDestroy) {
      mHost = std::make_unique<qvtest::TestHostWindow>(800, 630);
      ASSERT_TRUE(mHost->Ok());
    }
    ASSERT_TRUE(Attach());
    Pump(60ms);
    ASSERT_TRUE(mDelegate.GetUI()->HasDrawContext());
    qvtest::HostGLContext hostGL;
    ASSERT_TRUE(hostGL.Ok());
    ASSERT_TRUE(hostGL.MakeCurrent());
    hostGL.CreateObjects(kObjects);
    ASSERT_EQ(hostGL.Textures(kObjects), kObjects);
    mHost->Destroy();
    if (sawDestroy) Pump(60ms);
    EXPECT_TRUE(hostGL.IsCurrent());
    ASSERT_EQ(mView->removed(), kResultOk);
    EXPECT_TRUE(hostGL.IsCurrent());
    EXPECT_EQ(hostGL.Textures(kObjects), kObjects);
    EXPECT_EQ(hostGL.Framebuffers(kObjects), kObjects);
    EXPECT_EQ(hostGL.Renderbuffers(kObjects), kObjects);
    EXPECT_EQ(mDelegate.GetUI(), nullptr);
    EXPECT_EQ(mLoop.TimerCount(), 0u);
  }
}

TEST_F(EditorViewTest, OpensAndClosesTwentyTimesAndKeepsTheScale)
{
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Attach()) << i;
    if (i == 0) mDelegate.GetUI()->Resize(kEditorW, kEditorH, 1.5f);
    Pump(40ms);
    ASSERT_EQ(mHost->Children().size(), 1u) << i;
    int w = 0, h = 0;
    ASSERT_TRUE(mHost->Size(Child(), w, h));
    EXPECT_EQ(w, 1200) << i;
    EXPECT_EQ(mHost->Pixel(Child(), 440, 365), kAmber) << i;
    ASSERT_EQ(mView->removed(), kResultOk) << i;
  }
  EXPECT_EQ(mDelegate.layouts, 20);
  EXPECT_EQ(mLoop.TimerCount(), 0u);
}

TEST_F(EditorViewTest, KeepsItsOwnerAliveUntilReleased)
{
  EXPECT_EQ(mOwner.refs, 2u);
  ASSERT_TRUE(Attach());
  mView->removed();
  EXPECT_EQ(mOwner.refs, 2u);
  mView->release();
  mView = nullptr;
  EXPECT_EQ(mOwner.refs, 1u);
}

TEST_F(EditorViewTest, DeliversPressDragReleaseWheelAndDoubleClick)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  const unsigned long c = Child();
  mHost->SendButton(c, true, 1, 150, 120, 1000, qvtest::TestHostWindow::kShift);
  mHost->SendButton(c, false, 1, 150, 120, 1050);
  mHost->SendButton(c, true, 4, 150, 120, 2000);
  mHost->SendButton(c, true, 5, 150, 120, 2100);
  mHost->SendButton(c, true, 1, 150, 120, 3000);
  mHost->SendButton(c, false, 1, 150, 120, 3050);
  mHost->SendButton(c, true, 1, 152, 118, 3300); // 300 ms and 2 px away: the second click
  mHost->SendButton(c, false, 1, 152, 118, 3350);
  Pump();
  const std::vector<std::string> expected = {"down 150 120 shift", "up 150 120", "wheel 1 0", "wheel -1 0",
                                             "down 150 120", "up 150 120", "dbl 152 118"};
  ASSERT_GE(mDelegate.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(mDelegate.log.begin(), mDelegate.log.begin() + 7), expected);
}

TEST_F(EditorViewTest, DoubleClickNeedsTimeAndDistanceWithinLimits)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  const unsigned long c = Child();
  mHost->SendButton(c, true, 1, 150, 120, 1000);
  mHost->SendButton(c, false, 1, 150, 120, 1010);
  mHost->SendButton(c, true, 1, 150, 120, 1500); // too late
  mHost->SendButton(c, false, 1, 150, 120, 1510);
  mHost->SendButton(c, true, 1, 160, 120, 1600); // too far
  mHost->SendButton(c, false, 1, 160, 120, 1610);
  Pump();
  for (const auto& line : mDelegate.log) EXPECT_EQ(line.rfind("dbl", 0), std::string::npos) << line;
}

TEST_F(EditorViewTest, HeldPointerDragsWithoutLimitAndIsPutBack)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  const unsigned long c = Child();
  mHost->WarpPointer(c, 200, 200);
  mHost->SendButton(c, true, 1, 200, 200, 1000);
  Pump(40ms);
  // Ten moves of 10 px up: each measured from the held point, so the total is 100 px
  // although the pointer never leaves (200, 200).
  for (int i = 0; i < 10; ++i) {
    mHost->SendMotion(c, 200, 190, 1010 + static_cast<uint32_t>(i), qvtest::TestHostWindow::kButton1);
    Pump(20ms);
    int x = 0, y = 0;
    ASSERT_TRUE(mHost->Pointer(c, x, y));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 200);
  }
  mHost->SendButton(c, false, 1, 200, 190, 1100, qvtest::TestHostWindow::kButton1);
  Pump(40ms);
  int drags = 0;
  float total = 0.f;
  for (const auto& line : mDelegate.log)
    if (line.rfind("drag", 0) == 0) {
      ++drags;
      total += std::stof(line.substr(line.rfind(' ')));
    }
  EXPECT_EQ(drags, 10);
  EXPECT_EQ(total, -100.f);
  EXPECT_EQ(mDelegate.log.back(), "up 200 200");
}

TEST_F(EditorViewTest, ValueEntryTakesKeyboardFocusAndTypedKeys)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  const unsigned long c = Child();
  mHost->SendButton(c, true, 1, 150, 120, 1000);
  mHost->SendButton(c, false, 1, 150, 120, 1010);
  mHost->SendButton(c, true, 1, 150, 120, 1100);
  mHost->SendButton(c, false, 1, 150, 120, 1110);
  Pump();
  ASSERT_TRUE(mDelegate.GetUI()->IsTextEntryActive());
  EXPECT_EQ(mHost->FocusWindow(), c);
  for (unsigned key : {XK_1, XK_2, XK_period, XK_5, XK_a})
    mHost->SendKey(c, key);
  Pump(60ms);
  EXPECT_STREQ(mDelegate.GetUI()->GetTextEntryString(), "12.5");
  mHost->SendKey(c, XK_Return);
  Pump(60ms);
  EXPECT_FALSE(mDelegate.GetUI()->IsTextEntryActive());
  EXPECT_EQ(mDelegate.log.back(), "text 12.5");
  EXPECT_NE(mHost->FocusWindow(), c);
}

TEST_F(EditorViewTest, HostForwardedKeysReachAnOpenValueEntryOnly)
{
  ASSERT_TRUE(Attach());
  Pump(50ms);
  EXPECT_EQ(mView->onKeyDown('1', 0, 0), kResultFalse); // no entry open: the host keeps its keys
  IControl* pad = mDelegate.GetUI()->GetControl(1);
  ASSERT_NE(pad, nullptr);
  mDelegate.GetUI()->CreateTextEntry(*pad, pad->GetText(), pad->GetRECT(), "", 0, "0123456789.-+");
  EXPECT_EQ(mView->onKeyDown('4', 0, 0), kResultTrue);
  EXPECT_EQ(mView->onKeyDown('2', 0, 0), kResultTrue);
  EXPECT_STREQ(mDelegate.GetUI()->GetTextEntryString(), "42");
  EXPECT_EQ(mView->onKeyDown(0, 4 /* KEY_RETURN */, 0), kResultTrue);
  EXPECT_EQ(mDelegate.log.back(), "text 42");
}

} // namespace
