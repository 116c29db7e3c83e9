// Host automation that reaches the built bundle only through process(), as VST3 hosts play it back,
// shown on the open editor: the controls follow within one frame of the editor's timer, a knob the
// mouse holds stays where the mouse put it, and the audio thread allocates and locks nothing.
#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include "HostedViewTest.h"
#include "RealtimeGuard.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace {

constexpr Vst::ParamID kCutoffId = 0;
constexpr Vst::ParamID kModelId = 2;
constexpr Vst::ParamID kPolesId = 7;
constexpr int kBlockFrames = 256;

// A control's rectangle in editor pixels (scale 1: the same in the window).
struct Area { int l, t, r, b; };
constexpr Area kCutoffKnob{280, 80, 480, 300};     // knob body and value strip
constexpr Area kCutoffKnobBody{280, 80, 480, 270}; // the dot, without the value text
constexpr Area kModelButtons{600, 80, 740, 210};   // all four buttons
constexpr Area kSlope{460, 480, 560, 510};

class BundleAutomation : public qvtest::HostedViewTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(HostedViewTest::SetUp());
    mModule = std::make_unique<qvhost::Module>();
    ASSERT_TRUE(mModule->ok()) << mModule->error();
    mPlugin = std::make_unique<qvhost::Plugin>(*mModule);
    ASSERT_TRUE(mPlugin->ok()) << mPlugin->error();
    ASSERT_TRUE(mPlugin->setup(48000.0, kBlockFrames, 32, 2));
    AdoptView(mPlugin->controller()->createView(Vst::ViewType::kEditor));
  }
  void TearDown() override
  {
    HostedViewTest::TearDown();
    mPlugin.reset();
    mHost.reset();
    mModule.reset();
  }

  // One block whose only parameter change is this one, as a host plays automation; the audio
  // thread's allocator and lock calls inside process() are added up.
  void ProcessOnly(Vst::ParamID id, double normalized)
  {
    mChanges.clear();
    mChanges.add(id, normalized, 0);
    Vst::ProcessData& data = mBlock.Data(kBlockFrames, &mChanges);
    qvtest::RealtimeGuard guard;
    mPlugin->processRaw(data);
    const qvtest::RealtimeCounts k = guard.Counts();
    mAudioCalls += k.Total();
  }
  // Runs the host's loop until the editor's timer has fired exactly once more.
  void OneFrame()
  {
    const int start = mLoop.TimerFirings();
    for (int i = 0; i < 2000 && mLoop.TimerFirings() == start; ++i) mLoop.Pump(1ms);
    ASSERT_EQ(mLoop.TimerFirings(), start + 1);
  }
  // The window's pixels over an area, every third pixel.
  std::vector<int64_t> Capture(const Area& a)
  {
    std::vector<int64_t> pixels;
    const unsigned long child = Child();
    for (int y = a.t; y < a.b; y += 3)
      for (int x = a.l; x < a.r; x += 3) pixels.push_back(mHost->Pixel(child, x, y));
    return pixels;
  }

  std::unique_ptr<qvhost::Module> mModule;
  std::unique_ptr<qvhost::Plugin> mPlugin;
  qvhost::HostBlock mBlock{2, kBlockFrames, 32, false};
  qvhost::ParameterChanges mChanges;
  uint64_t mAudioCalls = 0; // allocations, frees and mutex locks on the audio thread
};

TEST_F(BundleAutomation, ControlsFollowChangesThatArriveOnlyThroughProcessWithinOneFrame)
{
  struct Case { const char* name; Vst::ParamID id; double value; Area area; };
  const Case cases[] = {
    {"Cutoff", kCutoffId, 0.8, kCutoffKnob},
    {"Model P-Filter", kModelId, 2.0 / 3.0, kModelButtons},
    {"Poles 4-Pole", kPolesId, 1.0, kSlope},
  };
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double start = mPlugin->getParamNormalized(c.id);
    // How the control draws the value when it comes from the controller, the path that worked before.
    ASSERT_EQ(mPlugin->setParamNormalized(c.id, c.value), kResultOk);
    ASSERT_NO_FATAL_FAILURE(OneFrame());
    const std::vector<int64_t> shown = Capture(c.area);
    ASSERT_EQ(mPlugin->setParamNormalized(c.id, start), kResultOk);
    ASSERT_NO_FATAL_FAILURE(OneFrame());
    const std::vector<int64_t> before = Capture(c.area);
    ASSERT_NE(before, shown) << "the value does not change the control's drawing";

    ProcessOnly(c.id, c.value);
    ASSERT_NO_FATAL_FAILURE(OneFrame());
    EXPECT_EQ(Capture(c.area), shown) << "the control did not follow the change within one frame";
  }

  // While the editor is closed the changes go nowhere; the reopened editor shows the newest value.
  ASSERT_EQ(mPlugin->setParamNormalized(kCutoffId, 0.8), kResultOk);
  ASSERT_NO_FATAL_FAILURE(OneFrame());
  const std::vector<int64_t> shown = Capture(kCutoffKnob);
  ASSERT_EQ(mView->removed(), kResultOk);
  for (int i = 0; i <= 100; ++i) ProcessOnly(kCutoffId, 0.2 + 0.006 * i);
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  EXPECT_EQ(Capture(kCutoffKnob), shown);

  if (qvtest::RealtimeGuard::Available()) {
    EXPECT_EQ(mAudioCalls, 0u) << "process() allocated, freed or locked";
  }
}

TEST_F(BundleAutomation, KnobHeldByTheMouseIsNotMovedByProcessChanges)
{
  ASSERT_TRUE(Attach());
  mLoop.Pump(100ms);
  const double start = mPlugin->getParamNormalized(kCutoffId);
  const unsigned long c = Child();
  const unsigned held = qvtest::TestHostWindow::kButton1;
  // Press on the Cutoff knob and drag 10 px up (+0.05); the pointer stays locked at the press.
  mHost->WarpPointer(c, 380, 180);
  mHost->SendButton(c, true, 1, 380, 180, 1000);
  mLoop.Pump(30ms);
  mHost->SendMotion(c, 380, 170, 1010, held);
  // A loaded machine may take longer than one pump for the drag: wait for its value, then for two
  // frames, so that the window shows the dragged knob before it is captured.
  for (int i = 0; i < 2000 && std::fabs(mPlugin->getParamNormalized(kCutoffId) - (start + 0.05)) > 1e-9; ++i)
    mLoop.Pump(1ms);
  ASSERT_NEAR(mPlugin->getParamNormalized(kCutoffId), start + 0.05, 1e-9);
  ASSERT_NO_FATAL_FAILURE(OneFrame());
  ASSERT_NO_FATAL_FAILURE(OneFrame());
  const std::vector<int64_t> dragged = Capture(kCutoffKnobBody);

  ProcessOnly(kCutoffId, 0.95);
  ASSERT_NO_FATAL_FAILURE(OneFrame());
  ASSERT_NO_FATAL_FAILURE(OneFrame());
  EXPECT_EQ(Capture(kCutoffKnobBody), dragged) << "the host's change moved the held knob";

  // The drag goes on from where the mouse left the knob, not from the host's value.
  mHost->SendMotion(c, 380, 170, 1020, held);
  mLoop.Pump(30ms);
  mHost->SendButton(c, false, 1, 380, 170, 1030, held);
  mLoop.Pump(50ms);
  EXPECT_NEAR(mPlugin->getParamNormalized(kCutoffId), start + 0.10, 1e-9);
  if (qvtest::RealtimeGuard::Available()) {
    EXPECT_EQ(mAudioCalls, 0u) << "process() allocated, freed or locked";
  }
}

} // namespace
