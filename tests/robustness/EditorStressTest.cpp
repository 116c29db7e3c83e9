// The editor's view against a live audio thread, as hosts open and close it: a hundred
// open/close rounds while audio runs on another thread, and the plug-in released by the host
// while its view is still open. Under AddressSanitizer nothing may be used after it is freed;
// under ThreadSanitizer the audio thread and the editor may not race.
#include "RandomAutomation.h"

#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include "TestHostWindow.h"
#include "TestPlugFrame.h"
#include "TestRunLoop.h"
#include "XvfbServer.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace {

constexpr int kOpenCloseRounds = 100;

// Processes blocks of noise with automation until stopped.
class AudioThread {
public:
  explicit AudioThread(qvhost::Plugin& plugin) : mThread([this, &plugin] { Run(plugin); }) {}
  ~AudioThread() { Stop(); }
  void Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  int Blocks() const { return mBlocks.load(); }
  bool Finite() const { return mFinite.load(); }

private:
  void Run(qvhost::Plugin& plugin) {
    qvhost::HostBlock block(2, 512, 32, false);
    qvhost::ParameterChanges changes;
    qvtest::RandomAutomation automation(77);
    automation.SetHostBypassRate(0.0);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> noise(-0.8, 0.8);
    while (!mStop.load()) {
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i) block.SetInput(c, i, noise(rng));
      automation.Next(changes, 512);
      plugin.processRaw(block.Data(512, &changes));
      for (int i = 0; i < 512; ++i)
        if (!std::isfinite(block.Output(0, i))) mFinite = false;
      ++mBlocks;
    }
  }
  std::atomic<bool> mStop{false};
  std::atomic<int> mBlocks{0};
  std::atomic<bool> mFinite{true};
  std::thread mThread;
};

class EditorStress : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sServer = new qvtest::XvfbServer(); }
  static void TearDownTestSuite() {
    delete sServer;
    sServer = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sServer->Running()) << "Xvfb did not start";
    mModule = std::make_unique<qvhost::Module>();
    ASSERT_TRUE(mModule->ok()) << mModule->error();
    mPlugin = std::make_unique<qvhost::Plugin>(*mModule);
    ASSERT_TRUE(mPlugin->ok()) << mPlugin->error();
    ASSERT_TRUE(mPlugin->setup(48000, 512, 32, 2));
    mHost = std::make_unique<qvtest::TestHostWindow>(800, 630);
    ASSERT_TRUE(mHost->Ok());
    mFrame.onResize = [this](int w, int h) { mHost->Resize(w, h); };
  }
  void TearDown() override {
    mPlugin.reset();
    mHost.reset();
    mModule.reset();
  }
  IPlugView* Open() {
    IPlugView* view = mPlugin->controller()->createView(Vst::ViewType::kEditor);
    if (!view) return nullptr;
    view->setFrame(&mFrame);
    if (view->attached(reinterpret_cast<void*>(mHost->Id()), kPlatformTypeX11EmbedWindowID) != kResultOk) {
      view->setFrame(nullptr);
      view->release();
      return nullptr;
    }
    return view;
  }
  static void Close(IPlugView* view) {
    view->removed();
    view->setFrame(nullptr);
    view->release();
  }

  static qvtest::XvfbServer* sServer;
  std::unique_ptr<qvhost::Module> mModule;
  std::unique_ptr<qvhost::Plugin> mPlugin;
  std::unique_ptr<qvtest::TestHostWindow> mHost;
  qvtest::TestRunLoop mLoop;
  qvtest::TestPlugFrame mFrame{&mLoop};
};
qvtest::XvfbServer* EditorStress::sServer = nullptr;

TEST_F(EditorStress, TheViewOpensAndClosesAHundredTimesWhileAudioRuns) {
  AudioThread audio(*mPlugin);
  for (int round = 0; round < kOpenCloseRounds; ++round) {
    IPlugView* view = Open();
    ASSERT_NE(view, nullptr) << "round " << round;
    // Some rounds draw several frames (spectrum hand-over and all), some close at once.
    mLoop.Pump(std::chrono::milliseconds(round % 4 == 0 ? 40 : round % 4));
    Close(view);
    EXPECT_EQ(mLoop.TimerCount(), 0u) << "round " << round << ": the closed view left a timer";
    EXPECT_EQ(mLoop.EventHandlerCount(), 0u) << "round " << round;
    EXPECT_TRUE(mHost->Children().empty()) << "round " << round << ": the closed view left its window";
  }
  const int blocks = audio.Blocks();
  audio.Stop();
  EXPECT_GT(blocks, kOpenCloseRounds) << "the audio thread hardly ran";
  EXPECT_TRUE(audio.Finite());
}

TEST_F(EditorStress, TheHostReleasesThePluginWhileItsViewIsOpen) {
  IPlugView* view = nullptr;
  {
    AudioThread audio(*mPlugin);
    view = Open();
    ASSERT_NE(view, nullptr);
    mLoop.Pump(150ms); // frames drawn from live spectrum data
    audio.Stop();
  }
  mPlugin.reset(); // the host lets go of every interface: the view alone holds the plug-in
  mLoop.Pump(100ms); // the view keeps drawing
  EXPECT_FALSE(mHost->Children().empty());
  Close(view);
  EXPECT_EQ(mLoop.TimerCount(), 0u);
  mLoop.Pump(20ms);
}

} // namespace
