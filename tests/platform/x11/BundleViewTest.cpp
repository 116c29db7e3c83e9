// Smoke test of the built bundle's editor as a Linux host embeds it: a real X11 parent window on a
// private Xvfb, the host's run loop and frame, createView("editor") through the test host.
#include "host/Module.h"
#include "host/Plugin.h"

#include "HostedViewTest.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace {

constexpr Vst::ParamID kCutoffId = 0;

// The host's parameter menu: records where it was shown and how the plug-in holds it.
class RecordingMenu : public Vst::IContextMenu {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IContextMenu::iid)) {
      addRef();
      *obj = static_cast<Vst::IContextMenu*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override { return --refs; } // owned by the handler
  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
  tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API popup(UCoord x, UCoord y) override
  {
    popups.push_back({x, y});
    if (onPopup) onPopup();
    return kResultOk;
  }

  struct Point { UCoord x, y; };
  std::vector<Point> popups;
  std::function<void()> onPopup; // runs while the menu is up, as a modal host menu would
  uint32 refs = 1;               // the creator's reference, handed to the plug-in
};

// A host that offers parameter menus: a new recording menu per request.
class MenuHandler : public qvhost::ComponentHandler, public Vst::IComponentHandler3 {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler3::iid)) {
      addRef();
      *obj = static_cast<Vst::IComponentHandler3*>(this);
      return kResultOk;
    }
    const tresult r = qvhost::ComponentHandler::queryInterface(iid, obj);
    if (r == kResultOk) addRef();
    return r;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override { return --refs; } // lives in the test
  Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView* plugView, const Vst::ParamID* paramID) override
  {
    requests.push_back({plugView, paramID != nullptr, paramID ? *paramID : 0});
    menus.push_back(std::make_unique<RecordingMenu>());
    menus.back()->onPopup = onPopup;
    return menus.back().get();
  }

  struct Request { IPlugView* view; bool hasId; Vst::ParamID id; };
  std::vector<Request> requests;
  std::vector<std::unique_ptr<RecordingMenu>> menus;
  std::function<void()> onPopup;
  uint32 refs = 1;
};

class BundleViewTest : public qvtest::HostedViewTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(HostedViewTest::SetUp());
    mModule = std::make_unique<qvhost::Module>();
    ASSERT_TRUE(mModule->ok()) << mModule->error();
    mPlugin = std::make_unique<qvhost::Plugin>(*mModule);
    ASSERT_TRUE(mPlugin->ok()) << mPlugin->error();
    AdoptView(mPlugin->controller()->createView(Vst::ViewType::kEditor));
  }
  void TearDown() override
  {
    HostedViewTest::TearDown();
    mPlugin.reset();
    mHost.reset();
    mModule.reset();
  }

  // Of a grid of points over the window, how many are not black.
  int LitPoints(int width, int height, int& total)
  {
    int lit = 0;
    total = 0;
    const unsigned long child = Child();
    for (int y = 5; y < height; y += height / 10)
      for (int x = 5; x < width; x += width / 10) {
        ++total;
        const int64_t p = mHost->Pixel(child, x, y);
        if (p > 0) ++lit;
      }
    return lit;
  }
  // A grid of pixels over the editor at scale 1, leaving out the spectrum display (15, 310, 785, 430).
  std::vector<int64_t> StillPixels()
  {
    std::vector<int64_t> out;
    const unsigned long child = Child();
    for (int y = 5; y < 580; y += 23)
      for (int x = 5; x < 800; x += 31)
        if (y < 305 || y > 435) out.push_back(mHost->Pixel(child, x, y));
    return out;
  }
  ViewRect Size()
  {
    ViewRect r;
    mView->getSize(&r);
    return r;
  }
  // One press (and release, unless the host's menu takes it) in the child window, then the events run.
  void Click(int button, int x, int y, uint32_t timeMs, unsigned state = 0, bool release = true)
  {
    const unsigned long c = Child();
    mHost->WarpPointer(c, x, y);
    mHost->SendButton(c, true, button, x, y, timeMs, state);
    mLoop.Pump(30ms);
    if (release && !mHost->Children().empty()) mHost->SendButton(c, false, button, x, y, timeMs + 10, state | (button == 1 ? 1u << 8 : 1u << 10));
    mLoop.Pump(30ms);
  }
  // Drags a knob up from (x, y) in two moves, 10 px then secondPx, with the button held; the
  // pointer stays locked at the press, so without a second step it turns the Cutoff knob +0.10.
  void DragUp(int x, int y, uint32_t timeMs, int secondPx = 0)
  {
    const unsigned long c = Child();
    const unsigned held = qvtest::TestHostWindow::kButton1;
    mHost->WarpPointer(c, x, y);
    mHost->SendButton(c, true, 1, x, y, timeMs);
    mLoop.Pump(30ms);
    mHost->SendMotion(c, x, y - 10, timeMs + 10, held);
    mLoop.Pump(30ms);
    mHost->SendMotion(c, x, y - 10 - secondPx, timeMs + 20, held);
    mLoop.Pump(30ms);
    mHost->SendButton(c, false, 1, x, y - 10 - secondPx, timeMs + 30, held);
    mLoop.Pump(50ms);
  }
  // Drags the corner handle (782, 562, 800, 580) from (790, 570) to 1.5 times that point.
  void DragCornerToOneAndAHalf(uint32_t timeMs)
  {
    const unsigned long c = Child();
    mHost->SendButton(c, true, 1, 790, 570, timeMs);
    mHost->SendMotion(c, 1185, 855, timeMs + 20, qvtest::TestHostWindow::kButton1);
    mHost->SendButton(c, false, 1, 1185, 855, timeMs + 40, qvtest::TestHostWindow::kButton1);
    mLoop.Pump(200ms);
  }
  void ExpectOneMenuForCutoffAt(int x, int y)
  {
    ASSERT_EQ(mMenuHandler.requests.size(), 1u);
    EXPECT_EQ(mMenuHandler.requests[0].view, mView);
    EXPECT_TRUE(mMenuHandler.requests[0].hasId);
    EXPECT_EQ(mMenuHandler.requests[0].id, kCutoffId);
    ASSERT_EQ(mMenuHandler.menus.size(), 1u);
    const RecordingMenu& menu = *mMenuHandler.menus[0];
    ASSERT_EQ(menu.popups.size(), 1u);
    EXPECT_EQ(menu.popups[0].x, x);
    EXPECT_EQ(menu.popups[0].y, y);
    EXPECT_EQ(menu.refs, 0u) << "the menu was not released exactly once";
  }

  std::unique_ptr<qvhost::Module> mModule;
  std::unique_ptr<qvhost::Plugin> mPlugin;
  MenuHandler mMenuHandler; // outlives the plug-in, which holds it once set
};

TEST_F(BundleViewTest, EditorOpensDrawsRescalesAndReopensTwentyTimes)
{
  EXPECT_EQ(mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(Size().getWidth(), 800);
  EXPECT_EQ(Size().getHeight(), 630);
  EXPECT_EQ(mView->canResize(), kResultFalse);
  ViewRect tooSmall(0, 0, 100, 100), tooLarge(0, 0, 9000, 9000);
  mView->checkSizeConstraint(&tooSmall);
  mView->checkSizeConstraint(&tooLarge);
  EXPECT_EQ(tooSmall.getWidth(), 266);
  EXPECT_EQ(tooSmall.getHeight(), 210);
  EXPECT_EQ(tooLarge.getWidth(), 2400);
  EXPECT_EQ(tooLarge.getHeight(), 1890);

  ASSERT_TRUE(Attach());
  mLoop.Pump(200ms);
  EXPECT_EQ(Size().getWidth(), 800);
  EXPECT_EQ(Size().getHeight(), 580);
  int total = 0;
  EXPECT_EQ(LitPoints(800, 580, total), total) << "parts of the editor stayed black";

  DragCornerToOneAndAHalf(1000);
  EXPECT_EQ(Size().getWidth(), 1200);
  EXPECT_EQ(Size().getHeight(), 870);
  ASSERT_FALSE(mFrame.Requests().empty());
  EXPECT_EQ(mFrame.Requests().back().width, 1200);
  int w = 0, h = 0;
  ASSERT_TRUE(mHost->Size(Child(), w, h));
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 870);
  EXPECT_EQ(LitPoints(1200, 870, total), total);

  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(mView->removed(), kResultOk) << i;
    EXPECT_EQ(mLoop.TimerCount(), 0u);
    EXPECT_EQ(mLoop.EventHandlerCount(), 0u);
    EXPECT_TRUE(mHost->Children().empty());
    ASSERT_TRUE(Attach()) << i;
    mLoop.Pump(30ms);
    EXPECT_EQ(Size().getWidth(), 1200) << i; // the scale outlives a close
  }
  mLoop.Pump(100ms);
  EXPECT_EQ(LitPoints(1200, 870, total), total);

  // A double click on the handle, now at (1182, 852, 1200, 870), brings back scale 1.
  const unsigned long c = Child();
  mHost->SendButton(c, true, 1, 1190, 860, 5000);
  mHost->SendButton(c, false, 1, 1190, 860, 5010);
  mHost->SendButton(c, true, 1, 1190, 860, 5100);
  mHost->SendButton(c, false, 1, 1190, 860, 5110);
  mLoop.Pump(150ms);
  EXPECT_EQ(Size().getWidth(), 800);
  EXPECT_EQ(Size().getHeight(), 580);
}

TEST_F(BundleViewTest, KnobDragThroughTheWindowReachesTheParameter)
{
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  const double before = mPlugin->controller()->getParamNormalized(kCutoffId);
  // The Cutoff knob's body (280, 80, 480, 270); each 10 px up adds 0.05.
  DragUp(380, 180, 1000);
  EXPECT_NEAR(mPlugin->controller()->getParamNormalized(kCutoffId), before + 0.10, 1e-9);
  int x = 0, y = 0;
  ASSERT_TRUE(mHost->Pointer(Child(), x, y));
  EXPECT_EQ(y, 180); // the pointer was held where the drag began
}

TEST_F(BundleViewTest, EveryEditReachesTheHostInsideAGesture)
{
  using Kind = qvhost::ComponentHandler::Kind;
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  auto& edits = mPlugin->handler().edits;
  edits.clear();
  // A wheel step comes without a gesture from the knob; the host still gets begin, perform, end.
  Click(4, 380, 180, 1000);
  // A loaded machine may deliver the events late: wait for them rather than for a fixed time.
  const auto pumpUntil = [&](auto done) {
    for (int i = 0; i < 80 && !done(); ++i) mLoop.Pump(25ms);
  };
  pumpUntil([&] { return edits.size() >= 3; });
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0].kind, Kind::Begin);
  EXPECT_EQ(edits[1].kind, Kind::Perform);
  EXPECT_EQ(edits[2].kind, Kind::End);
  for (const auto& e : edits) EXPECT_EQ(e.id, kCutoffId);
  // A drag is one gesture around all of its edits.
  edits.clear();
  DragUp(380, 180, 3000, 10);
  pumpUntil([&] { return !edits.empty() && edits.back().kind == Kind::End; });
  ASSERT_GE(edits.size(), 3u);
  EXPECT_EQ(edits.front().kind, Kind::Begin);
  EXPECT_EQ(edits.back().kind, Kind::End);
  int begins = 0, ends = 0;
  for (const auto& e : edits) {
    begins += e.kind == Kind::Begin;
    ends += e.kind == Kind::End;
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(BundleViewTest, OpenViewKeepsThePluginAliveAfterTheHostLetsGo)
{
  ASSERT_TRUE(Attach());
  mLoop.Pump(60ms);
  mPlugin.reset(); // terminate and release every interface the host held
  mLoop.Pump(100ms); // still drawing: the view holds the plug-in
  int total = 0;
  EXPECT_EQ(LitPoints(800, 580, total), total);
  EXPECT_EQ(mView->removed(), kResultOk);
  mView->setFrame(nullptr);
  EXPECT_EQ(mView->release(), 0u); // the last reference: the plug-in goes with it
  mView = nullptr;
}

// All views of one plug-in would share its one editor: while a view exists, the host gets no second.
TEST_F(BundleViewTest, SecondViewIsRefusedWhileOneExistsAndTheFirstKeepsDrawing)
{
  const auto createView = [this] { return mPlugin->controller()->createView(Vst::ViewType::kEditor); };
  IPlugView* early = createView(); // the first exists, not yet attached
  EXPECT_EQ(early, nullptr);
  if (early) early->release();
  ASSERT_TRUE(Attach());
  mLoop.Pump(150ms);
  const std::vector<int64_t> editor = StillPixels();
  int total = 0;
  ASSERT_EQ(LitPoints(800, 580, total), total);

  IPlugView* second = createView();
  EXPECT_EQ(second, nullptr);
  if (second) { // a host that shows it anyway, in a window of its own, then closes it
    qvtest::TestHostWindow otherHost(800, 630);
    qvtest::TestPlugFrame otherFrame(&mLoop);
    second->setFrame(&otherFrame);
    second->attached(reinterpret_cast<void*>(otherHost.Id()), kPlatformTypeX11EmbedWindowID);
    mLoop.Pump(100ms);
    second->removed();
    second->setFrame(nullptr);
    second->release();
  }
  mLoop.Pump(100ms);
  EXPECT_EQ(StillPixels(), editor) << "the first view no longer shows the editor";

  // Once the first view is gone, the next one opens and draws.
  ASSERT_EQ(mView->removed(), kResultOk);
  mView->setFrame(nullptr);
  mView->release();
  mView = nullptr;
  AdoptView(createView());
  ASSERT_TRUE(Attach());
  mLoop.Pump(150ms);
  EXPECT_EQ(StillPixels(), editor);
}

TEST_F(BundleViewTest, RightOrCommandClickOnAKnobShowsTheHostsParameterMenuInstead)
{
  struct Case { const char* name; int button; unsigned state; };
  const Case cases[] = {{"right button", 3, 0}, {"Control + left button", 1, qvtest::TestHostWindow::kControl}};
  uint32_t t = 1000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mMenuHandler = MenuHandler();
    mPlugin->controller()->setComponentHandler(&mMenuHandler);
    ASSERT_TRUE(Attach());
    mLoop.Pump(100ms);
    const double before = mPlugin->controller()->getParamNormalized(kCutoffId);
    // The Cutoff knob's body (280, 80, 480, 270); the press goes nowhere else.
    Click(k.button, 380, 180, t += 2000, k.state);
    ExpectOneMenuForCutoffAt(380, 180);
    EXPECT_EQ(mPlugin->controller()->getParamNormalized(kCutoffId), before);
    EXPECT_TRUE(mMenuHandler.edits.empty()) << "a press that opens the menu begins no edit";
    EXPECT_EQ(mView->removed(), kResultOk);
    mPlugin->controller()->setComponentHandler(nullptr);
    EXPECT_EQ(mMenuHandler.refs, 1u) << "the handler's references are not balanced";
  }
}

TEST_F(BundleViewTest, HostMenuPointIsInPhysicalPixelsAtEachScale)
{
  mPlugin->controller()->setComponentHandler(&mMenuHandler);
  // Content scale 2: the editor point (380, 180) on Cutoff is (760, 360) in the host's window.
  IPlugViewContentScaleSupport* scale = ContentScale();
  ASSERT_NE(scale, nullptr);
  ASSERT_EQ(scale->setContentScaleFactor(2.f), kResultTrue);
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  ASSERT_EQ(Size().getWidth(), 1600);
  Click(3, 760, 360, 1000);
  ExpectOneMenuForCutoffAt(760, 360);
  ASSERT_EQ(mView->removed(), kResultOk);

  // Content scale 1, draw scale 1.5 (the corner handle dragged): the same editor point is (570, 270).
  mMenuHandler.requests.clear();
  mMenuHandler.menus.clear();
  scale = ContentScale();
  ASSERT_NE(scale, nullptr);
  ASSERT_EQ(scale->setContentScaleFactor(1.f), kResultTrue);
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  DragCornerToOneAndAHalf(3000);
  ASSERT_EQ(Size().getWidth(), 1200);
  Click(3, 570, 270, 5000);
  ExpectOneMenuForCutoffAt(570, 270);
}

TEST_F(BundleViewTest, KnobTurnsAgainAfterTheHostsMenuTookTheRelease)
{
  mPlugin->controller()->setComponentHandler(&mMenuHandler);
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  const double before = mPlugin->controller()->getParamNormalized(kCutoffId);
  Click(3, 380, 180, 1000, 0, false); // a grabbing menu: the release never reaches the editor
  ASSERT_EQ(mMenuHandler.requests.size(), 1u);
  DragUp(380, 180, 3000);
  EXPECT_EQ(mMenuHandler.requests.size(), 1u) << "the left press opened the menu again";
  EXPECT_NEAR(mPlugin->controller()->getParamNormalized(kCutoffId), before + 0.10, 1e-9);
}

TEST_F(BundleViewTest, HostClosingTheEditorFromItsMenuLeavesNothingBehind)
{
  mMenuHandler.onPopup = [this] { EXPECT_EQ(mView->removed(), kResultOk); };
  mPlugin->controller()->setComponentHandler(&mMenuHandler);
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  Click(3, 380, 180, 1000);
  ASSERT_EQ(mMenuHandler.requests.size(), 1u);
  EXPECT_EQ(mMenuHandler.menus[0]->refs, 0u);
  EXPECT_TRUE(mHost->Children().empty());
  EXPECT_EQ(mLoop.TimerCount(), 0u);
  EXPECT_EQ(mLoop.EventHandlerCount(), 0u);
  mMenuHandler.onPopup = nullptr;
  ASSERT_TRUE(Attach()); // and it opens again as before
  mLoop.Pump(100ms);
  int total = 0;
  EXPECT_EQ(LitPoints(800, 580, total), total);
}

TEST_F(BundleViewTest, HostWithoutParameterMenusGetsNoneAndTheKnobStaysPut)
{
  // The test host's own handler has no IComponentHandler3; then no handler at all.
  for (const bool withHandler : {true, false}) {
    SCOPED_TRACE(withHandler ? "handler without menus" : "no handler");
    if (!withHandler) mPlugin->controller()->setComponentHandler(nullptr);
    mPlugin->handler().edits.clear();
    ASSERT_TRUE(Attach());
    mLoop.Pump(100ms);
    const double before = mPlugin->controller()->getParamNormalized(kCutoffId);
    Click(3, 380, 180, withHandler ? 1000 : 3000);
    Click(1, 380, 180, withHandler ? 5000 : 7000, qvtest::TestHostWindow::kControl);
    EXPECT_EQ(mPlugin->controller()->getParamNormalized(kCutoffId), before);
    EXPECT_TRUE(mPlugin->handler().edits.empty());
    EXPECT_EQ(mView->removed(), kResultOk);
  }
}

} // namespace
