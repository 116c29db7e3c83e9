// The child window, its GLX context and its event translation under a private Xvfb.
#include "platform/x11/X11Window.h"

#include "TestHostWindow.h"
#include "XvfbServer.h"

#include <chrono>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) clash with its internals.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <thread>
#include <utility>
#include <vector>

using iplug::x11::WindowEvent;
using iplug::x11::X11Window;
using qvtest::TestHostWindow;

namespace {

class X11WindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sServer = new qvtest::XvfbServer(); }
  static void TearDownTestSuite() { delete sServer; sServer = nullptr; }
  void SetUp() override
  {
    ASSERT_TRUE(sServer->Running()) << "Xvfb did not start";
    mHost = std::make_unique<TestHostWindow>(640, 480);
    ASSERT_TRUE(mHost->Ok());
  }

  // Events that arrive within the time, in order.
  std::vector<WindowEvent> Collect(X11Window& w, int ms = 150)
  {
    std::vector<WindowEvent> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    WindowEvent e;
    while (std::chrono::steady_clock::now() < end) {
      while (w.NextEvent(e)) out.push_back(e);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out;
  }

  // After a blue frame shown only in the area (4, 30, 10, 8) from the bottom-left, over a green
  // one: window rows 10..17, columns 4..13 are blue, the rest green.
  void ExpectBluePartOnGreen(unsigned long id)
  {
    for (const auto& [x, y] : {std::pair{4, 10}, std::pair{13, 17}})
      EXPECT_EQ(mHost->Pixel(id, x, y), 0x0000FF) << x << "," << y;
    for (const auto& [x, y] : {std::pair{3, 10}, std::pair{4, 9}, std::pair{14, 17}, std::pair{13, 18}, std::pair{40, 40}})
      EXPECT_EQ(mHost->Pixel(id, x, y), 0x00FF00) << x << "," << y;
  }

  static qvtest::XvfbServer* sServer;
  std::unique_ptr<TestHostWindow> mHost;
};
qvtest::XvfbServer* X11WindowTest::sServer = nullptr;

TEST_F(X11WindowTest, IsAChildOfTheHostWindowWithAGl3Context)
{
  auto w = X11Window::Create(mHost->Id(), 320, 200);
  ASSERT_NE(w, nullptr);
  const auto children = mHost->Children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], w->WindowId());
  int width = 0, height = 0;
  ASSERT_TRUE(mHost->Size(w->WindowId(), width, height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_GE(w->GlMajor(), 3); // NanoVG's GL3 back end needs it; Mesa's llvmpipe gives 4.5 core
  EXPECT_TRUE(w->IsCoreProfile());
  w.reset();
  EXPECT_TRUE(mHost->Children().empty());
}

TEST_F(X11WindowTest, RefusesAMissingParentWithoutHurtingTheProcess)
{
  EXPECT_EQ(X11Window::Create(0, 100, 100), nullptr);
  EXPECT_EQ(X11Window::Create(0x7FFFFFF0ul, 100, 100), nullptr); // no such window: a trapped BadWindow
  EXPECT_EQ(X11Window::Create(mHost->Id(), 0, 100), nullptr);
  auto w = X11Window::Create(mHost->Id(), 100, 100); // the connection state is still fine
  EXPECT_NE(w, nullptr);
}

int gHostHandlerCalls = 0;
int HostHandler(Display*, XErrorEvent*)
{
  ++gHostHandlerCalls;
  return 0;
}

TEST_F(X11WindowTest, OurXErrorsNeverReachTheHostsHandlerWhichStaysInstalled)
{
  gHostHandlerCalls = 0;
  XSetErrorHandler(HostHandler);
  EXPECT_EQ(X11Window::Create(0x7FFFFFF0ul, 100, 100), nullptr);
  auto w = X11Window::Create(mHost->Id(), 100, 100);
  ASSERT_NE(w, nullptr);
  mHost.reset(); // our window dies with the host's: later calls on it fail on the server
  w->Resize(60, 60);
  w->SetCursorHidden(true);
  w->WarpPointer(3, 3);
  w.reset();
  EXPECT_EQ(gHostHandlerCalls, 0);
  EXPECT_EQ(XSetErrorHandler(nullptr), &HostHandler);
  mHost = std::make_unique<TestHostWindow>(10, 10);
}

// After frames that put an area and that put nothing (which skips the round trips), a frame whose
// window is gone by the time its image goes out still keeps the server's errors from the host.
TEST_F(X11WindowTest, AFrameWhoseWindowDiedKeepsItsErrorsFromTheHost)
{
  gHostHandlerCalls = 0;
  XSetErrorHandler(HostHandler);
  auto w = X11Window::Create(mHost->Id(), 64, 48);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->CanPutImage()) << "a software renderer on a local server";
  const X11Window::Area all{0, 0, 64, 48};
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(w->BeginDraw());
    w->EndDrawImage(&all, frame == 0 ? 1 : 0);
  }
  const int errorsBefore = w->ErrorCount();
  ASSERT_TRUE(w->BeginDraw());
  mHost.reset(); // takes our child window with it, on the server, between our two calls
  w->EndDrawImage(&all, 1);
  EXPECT_GT(w->ErrorCount(), errorsBefore) << "the put went to a window that no longer exists";
  if (w->BeginDraw()) w->EndDrawImage(&all, 1); // the window may not know yet
  w.reset();
  EXPECT_EQ(gHostHandlerCalls, 0);
  EXPECT_EQ(XSetErrorHandler(nullptr), &HostHandler);
  mHost = std::make_unique<TestHostWindow>(10, 10);
}

TEST_F(X11WindowTest, DrawsIntoTheWholeWindow)
{
  auto w = X11Window::Create(mHost->Id(), 64, 48);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->BeginDraw());
  w->Clear(255, 160, 0);
  w->EndDraw(true);
  mHost->Sync();
  EXPECT_EQ(mHost->Pixel(w->WindowId(), 10, 10), 0xFFA000);
  EXPECT_EQ(mHost->Pixel(w->WindowId(), 63, 47), 0xFFA000);
}

TEST_F(X11WindowTest, ShowsOnlyTheAreasAskedForFromTheBackBufferThatItKeeps)
{
  auto w = X11Window::Create(mHost->Id(), 64, 48);
  ASSERT_NE(w, nullptr);
  if (!w->CanPresentAreas()) GTEST_SKIP() << "the server cannot show parts of a GL window";
  const unsigned long id = w->WindowId();
  ASSERT_TRUE(w->BeginDraw());
  w->Clear(255, 160, 0);
  w->EndDraw(true);
  EXPECT_FALSE(w->BackBufferKept()) << "a swapped back buffer holds nothing known";
  const X11Window::Area all{0, 0, 64, 48};
  ASSERT_TRUE(w->BeginDraw());
  w->Clear(0, 255, 0);
  w->EndDrawAreas(&all, 1);
  EXPECT_TRUE(w->BackBufferKept());
  // 10 x 8 pixels from (4, 30) counted from the bottom-left: window rows 10..17, columns 4..13.
  const X11Window::Area part{4, 30, 10, 8};
  ASSERT_TRUE(w->BeginDraw());
  w->Clear(0, 0, 255);
  w->EndDrawAreas(&part, 1);
  mHost->Sync();
  ExpectBluePartOnGreen(id);
  // The back buffer kept the whole blue picture: showing all of it, drawing nothing, shows it.
  ASSERT_TRUE(w->BeginDraw());
  w->EndDrawAreas(&all, 1);
  mHost->Sync();
  EXPECT_EQ(mHost->Pixel(id, 40, 40), 0x0000FF);
  w->Resize(80, 60);
  EXPECT_FALSE(w->BackBufferKept()) << "a resized back buffer holds nothing known";
}

// Xvfb has no GPU and shares memory with us: frames go through the shared image there.
TEST_F(X11WindowTest, PutsOnlyTheAreasAskedForFromItsImageWhichKeepsWhatWasWritten)
{
  auto w = X11Window::Create(mHost->Id(), 64, 48);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->CanPutImage()) << "a software renderer on a local server";
  const unsigned long id = w->WindowId();
  int stride = 0;
  uint32_t* image = w->Image(stride);
  ASSERT_NE(image, nullptr);
  ASSERT_GE(stride, 64);
  const auto fill = [&](int x0, int y0, int x1, int y1, uint32_t pixel) { // from the top-left, ends excluded
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        image[y * stride + x] = pixel;
  };
  fill(0, 0, 64, 48, 0xff00ff00u);
  image[5 * stride + 7] = 0xffa01020u; // one pixel tells the channels' order
  EXPECT_FALSE(w->ImageKept()) << "nothing was put yet";
  const X11Window::Area all{0, 0, 64, 48};
  ASSERT_TRUE(w->BeginDraw());
  w->EndDrawImage(&all, 1);
  EXPECT_TRUE(w->ImageKept());
  mHost->Sync();
  EXPECT_EQ(mHost->Pixel(id, 7, 5), 0xA01020);
  EXPECT_EQ(mHost->Pixel(id, 63, 47), 0x00FF00);
  fill(0, 0, 64, 48, 0xff0000ffu);
  const X11Window::Area part{4, 30, 10, 8};
  ASSERT_TRUE(w->BeginDraw());
  w->EndDrawImage(&part, 1);
  mHost->Sync();
  ExpectBluePartOnGreen(id);
  // The image kept the whole blue picture: putting all of it, writing nothing, shows it.
  ASSERT_TRUE(w->BeginDraw());
  w->EndDrawImage(&all, 1);
  mHost->Sync();
  EXPECT_EQ(mHost->Pixel(id, 40, 40), 0x0000FF);
  // A frame through the back buffer, or a new size, leaves the image behind what the window shows.
  ASSERT_TRUE(w->BeginDraw());
  w->Clear(255, 160, 0);
  w->EndDraw(true);
  EXPECT_FALSE(w->ImageKept());
  ASSERT_TRUE(w->BeginDraw());
  w->EndDrawImage(&all, 1);
  EXPECT_TRUE(w->ImageKept());
  w->Resize(80, 60);
  EXPECT_FALSE(w->ImageKept()) << "a resized window shows nothing known";
  ASSERT_TRUE(w->CanPutImage());
  image = w->Image(stride);
  ASSERT_NE(image, nullptr);
  ASSERT_GE(stride, 80);
  fill(0, 0, 80, 60, 0xff00ff00u);
  const X11Window::Area grown{0, 0, 80, 60};
  ASSERT_TRUE(w->BeginDraw());
  w->EndDrawImage(&grown, 1);
  mHost->Sync();
  EXPECT_EQ(mHost->Pixel(id, 79, 59), 0x00FF00);
}

TEST_F(X11WindowTest, ResizesAndReportsTheNewSize)
{
  auto w = X11Window::Create(mHost->Id(), 100, 80);
  ASSERT_NE(w, nullptr);
  w->Resize(300, 200);
  int width = 0, height = 0;
  ASSERT_TRUE(mHost->Size(w->WindowId(), width, height));
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(w->Width(), 300);
  for (int i = 0; i < 3; ++i) {
  ASSERT_TRUE(w->BeginDraw());
  w->Clear(0, 255, 0);
  w->EndDraw(true);
  mHost->Sync();
  EXPECT_EQ(mHost->Pixel(w->WindowId(), 290, 190), 0x00FF00) << i;
  EXPECT_EQ(mHost->Pixel(w->WindowId(), 90, 70), 0x00FF00) << i;
  }
}

TEST_F(X11WindowTest, TranslatesButtonsMotionAndKeys)
{
  auto w = X11Window::Create(mHost->Id(), 200, 200);
  ASSERT_NE(w, nullptr);
  Collect(*w, 50); // expose and friends
  const unsigned long id = w->WindowId();
  mHost->SendButton(id, true, 1, 20, 30, 5000, TestHostWindow::kShift);
  mHost->SendMotion(id, 25, 28, 5010, TestHostWindow::kButton1);
  mHost->SendButton(id, false, 1, 25, 28, 5020, TestHostWindow::kButton1);
  mHost->SendButton(id, true, 5, 40, 41, 5030);
  mHost->SendKey(id, XK_7);
  mHost->SendKey(id, XK_Return);
  const auto events = Collect(*w);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].type, WindowEvent::Type::kButtonDown);
  EXPECT_EQ(events[0].button, 1);
  EXPECT_EQ(events[0].x, 20);
  EXPECT_EQ(events[0].y, 30);
  EXPECT_EQ(events[0].timeMs, 5000u);
  EXPECT_TRUE(events[0].shift);
  EXPECT_EQ(events[1].type, WindowEvent::Type::kMotion);
  EXPECT_EQ(events[1].x, 25);
  EXPECT_TRUE(events[1].leftHeld);
  EXPECT_EQ(events[2].type, WindowEvent::Type::kButtonUp);
  EXPECT_EQ(events[3].type, WindowEvent::Type::kButtonDown);
  EXPECT_EQ(events[3].button, 5);
  EXPECT_EQ(events[4].type, WindowEvent::Type::kKey);
  EXPECT_EQ(events[4].key, WindowEvent::Key::kCharacter);
  EXPECT_STREQ(events[4].utf8, "7");
  EXPECT_EQ(events[5].key, WindowEvent::Key::kReturn);
  EXPECT_STREQ(events[5].utf8, "");
}

TEST_F(X11WindowTest, WarpsThePointerAndTakesAndReturnsKeyboardFocus)
{
  auto w = X11Window::Create(mHost->Id(), 200, 200);
  ASSERT_NE(w, nullptr);
  w->WarpPointer(50, 60);
  int x = 0, y = 0;
  ASSERT_TRUE(mHost->Pointer(w->WindowId(), x, y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);

  const unsigned long before = mHost->FocusWindow();
  w->SetKeyboardFocus(true);
  EXPECT_TRUE(w->HasKeyboardFocus());
  EXPECT_EQ(mHost->FocusWindow(), w->WindowId());
  w->SetKeyboardFocus(false);
  EXPECT_FALSE(w->HasKeyboardFocus());
  EXPECT_NE(mHost->FocusWindow(), w->WindowId());
  (void)before;
  w->SetCursorHidden(true); // a blank cursor: no error, nothing else to see
  w->SetCursorHidden(false);
}

TEST_F(X11WindowTest, SurvivesTheHostDestroyingItsWindowFirst)
{
  auto w = X11Window::Create(mHost->Id(), 100, 100);
  ASSERT_NE(w, nullptr);
  const int errorsBefore = w->ErrorCount();
  mHost.reset(); // takes our child window with it
  Collect(*w, 50);
  w->Resize(50, 50);
  w->WarpPointer(1, 1);
  EXPECT_FALSE(w->BeginDraw());
  w.reset(); // destroying an already gone window must not reach the default (fatal) handler
  SUCCEED() << errorsBefore;
  mHost = std::make_unique<TestHostWindow>(10, 10);
}

} // namespace
