/*
 * Gives each test a host window on an X server shared by the suite, and routes the view's resize
 * requests through the frame to that window. A test calls AdoptView first, then Attach; TearDown
 * undoes both while the window, frame and run loop still exist.
 */
#include "HostedViewTest.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cstdlib>
#include <optional>
#include <string>

using namespace Steinberg;

namespace qvtest {

XvfbServer* HostedViewTest::sServer = nullptr;

namespace {
// The desktop scale of the user who runs the tests stays out of them.
std::optional<std::string> gSavedGdkScale;
}

void HostedViewTest::SetUpTestSuite()
{
  // Copied into a string because unsetenv may invalidate the pointer that getenv returned.
  if (const char* v = std::getenv("GDK_SCALE")) gSavedGdkScale = v;
  unsetenv("GDK_SCALE");
  sServer = new XvfbServer();
}

void HostedViewTest::TearDownTestSuite()
{
  delete sServer;
  sServer = nullptr;
  if (gSavedGdkScale) setenv("GDK_SCALE", gSavedGdkScale->c_str(), 1);
  gSavedGdkScale.reset();
}

void HostedViewTest::SetUp()
{
  ASSERT_TRUE(sServer->Running()) << "Xvfb did not start";
  mHost = std::make_unique<TestHostWindow>(800, 630);
  ASSERT_TRUE(mHost->Ok());
  mFrame.onResize = [this](int w, int h) { mHost->Resize(w, h); };
}

void HostedViewTest::TearDown()
{
  if (mView) {
    mView->removed();
    mView->setFrame(nullptr);
    mView->release();
  }
}

void HostedViewTest::AdoptView(IPlugView* view)
{
  mView = view;
  ASSERT_NE(mView, nullptr);
  mView->setFrame(&mFrame);
}

bool HostedViewTest::Attach()
{
  // The window ID itself travels in the pointer argument, not its address.
  return mView->attached(reinterpret_cast<void*>(mHost->Id()), kPlatformTypeX11EmbedWindowID) == kResultOk;
}

unsigned long HostedViewTest::Child()
{
  const auto children = mHost->Children();
  return children.size() == 1 ? children[0] : 0;
}

IPlugViewContentScaleSupport* HostedViewTest::ContentScale()
{
  void* obj = nullptr;
  if (mView->queryInterface(IPlugViewContentScaleSupport_iid, &obj) != kResultOk) return nullptr;
  auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
  // The reference from queryInterface is dropped at once, so callers must not release the result.
  scale->release();
  return scale;
}

} // namespace qvtest
