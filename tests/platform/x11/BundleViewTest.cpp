// Smoke test of the built bundle's editor as a Linux host embeds it: a real X11 parent window on a
// private Xvfb, the host's run loop and frame, createView("editor") through the test host.
#include "tests/host/Module.h"
#include "tests/host/Plugin.h"

#include "TestHostWindow.h"
#include "TestPlugFrame.h"
#include "TestRunLoop.h"
#include "XvfbServer.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace {

constexpr Vst::ParamID kCutoffId = 0;

class BundleViewTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sServer = new qvtest::XvfbServer(); }
  static void TearDownTestSuite() { delete sServer; sServer = nullptr; }

  void SetUp() override
  {
    ASSERT_TRUE(sServer->Running()) << "Xvfb did not start";
    mModule = std::make_unique<qvtest::Module>();
    ASSERT_TRUE(mModule->ok()) << mModule->error();
    mPlugin = std::make_unique<qvtest::Plugin>(*mModule);
    ASSERT_TRUE(mPlugin->ok()) << mPlugin->error();
    mHost = std::make_unique<qvtest::TestHostWindow>(800, 630);
    ASSERT_TRUE(mHost->Ok());
    mFrame.onResize = [this](int w, int h) { mHost->Resize(w, h); };
    mView = mPlugin->controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(mView, nullptr);
    mView->setFrame(&mFrame);
  }
  void TearDown() override
  {
    if (mView) {
      mView->removed();
      mView->setFrame(nullptr);
      mView->release();
    }
    mPlugin.reset();
    mHost.reset();
    mModule.reset();
  }

  bool Attach() { return mView->attached(reinterpret_cast<void*>(mHost->Id()), kPlatformTypeX11EmbedWindowID) == kResultOk; }
  unsigned long Child()
  {
    const auto children = mHost->Children();
    return children.size() == 1 ? children[0] : 0;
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
  ViewRect Size()
  {
    ViewRect r;
    mView->getSize(&r);
    return r;
  }

  static qvtest::XvfbServer* sServer;
  std::unique_ptr<qvtest::Module> mModule;
  std::unique_ptr<qvtest::Plugin> mPlugin;
  std::unique_ptr<qvtest::TestHostWindow> mHost;
  qvtest::TestRunLoop mLoop;
  qvtest::TestPlugFrame mFrame{&mLoop};
  IPlugView* mView = nullptr;
};
qvtest::XvfbServer* BundleViewTest::sServer = nullptr;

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

  // Drag the corner handle (782, 562, 800, 580) from (790, 570) to 1.5 times that point.
  const unsigned long c = Child();
  mHost->SendButton(c, true, 1, 790, 570, 1000);
  mHost->SendMotion(c, 1185, 855, 1020, qvtest::TestHostWindow::kButton1);
  mHost->SendButton(c, false, 1, 1185, 855, 1040, qvtest::TestHostWindow::kButton1);
  mLoop.Pump(200ms);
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
  const unsigned long c2 = Child();
  mHost->SendButton(c2, true, 1, 1190, 860, 5000);
  mHost->SendButton(c2, false, 1, 1190, 860, 5010);
  mHost->SendButton(c2, true, 1, 1190, 860, 5100);
  mHost->SendButton(c2, false, 1, 1190, 860, 5110);
  mLoop.Pump(150ms);
  EXPECT_EQ(Size().getWidth(), 800);
  EXPECT_EQ(Size().getHeight(), 580);
}

TEST_F(BundleViewTest, KnobDragThroughTheWindowReachesTheParameter)
{
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  const double before = mPlugin->controller()->getParamNormalized(kCutoffId);
  const unsigned long c = Child();
  // The Cutoff knob's body (280, 80, 480, 270); each 10 px up adds 0.05.
  mHost->WarpPointer(c, 380, 180);
  mHost->SendButton(c, true, 1, 380, 180, 1000);
  mLoop.Pump(30ms);
  mHost->SendMotion(c, 380, 170, 1010, qvtest::TestHostWindow::kButton1);
  mLoop.Pump(30ms);
  mHost->SendMotion(c, 380, 170, 1020, qvtest::TestHostWindow::kButton1);
  mLoop.Pump(30ms);
  mHost->SendButton(c, false, 1, 380, 170, 1030, qvtest::TestHostWindow::kButton1);
  mLoop.Pump(50ms);
  EXPECT_NEAR(mPlugin->controller()->getParamNormalized(kCutoffId), before + 0.10, 1e-9);
  int x = 0, y = 0;
  ASSERT_TRUE(mHost->Pointer(c, x, y));
  EXPECT_EQ(y, 180); // the pointer was held where the drag began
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

} // namespace
