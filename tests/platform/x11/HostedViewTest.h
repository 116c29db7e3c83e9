#pragma once
// Fixture for a plug-in view embedded as a Linux host does it: a private Xvfb per test process,
// the host's parent window, run loop and frame; the derived fixture makes the view and hands it over.
#include "TestHostWindow.h"
#include "TestPlugFrame.h"
#include "TestRunLoop.h"
#include "XvfbServer.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <memory>

namespace Steinberg { class IPlugViewContentScaleSupport; }

namespace qvtest {

class HostedViewTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // An 800x630 host window that follows every granted resize.
  void SetUp() override;
  // Detaches and lets go of the view, if any.
  void TearDown() override;

  // Takes the view's reference and gives it the frame.
  void AdoptView(Steinberg::IPlugView* view);
  bool Attach();
  // The one embedded child window, 0 when there is none or more.
  unsigned long Child();
  // The view's content scale interface; the view outlives every use in a test.
  Steinberg::IPlugViewContentScaleSupport* ContentScale();

  static XvfbServer* sServer;
  std::unique_ptr<TestHostWindow> mHost;
  TestRunLoop mLoop;
  TestPlugFrame mFrame{&mLoop};
  Steinberg::IPlugView* mView = nullptr;
};

} // namespace qvtest
