#pragma once
// The host side of Steinberg::Linux::IRunLoop for tests: a poll() loop over the registered
// descriptors and timers, pumped by the test on its own (main) thread.
#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace qvtest {

class TestRunLoop : public Steinberg::Linux::IRunLoop {
public:
  TestRunLoop() = default;
  virtual ~TestRunLoop();

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override { return --mRefs; } // lives on the test's stack

  // Runs handlers and timers for the given time.
  void Pump(std::chrono::milliseconds duration);
  size_t EventHandlerCount() const { return mHandlers.size(); }
  size_t TimerCount() const { return mTimers.size(); }
  Steinberg::Linux::TimerInterval LastTimerInterval() const { return mLastInterval; }
  int TimerFirings() const { return mFirings; }

private:
  using Clock = std::chrono::steady_clock;
  struct Handler { Steinberg::Linux::IEventHandler* handler; int fd; };
  struct Timer { Steinberg::Linux::ITimerHandler* handler; std::chrono::milliseconds interval; Clock::time_point due; };
  std::vector<Handler> mHandlers;
  std::vector<Timer> mTimers;
  std::atomic<Steinberg::uint32> mRefs{1};
  Steinberg::Linux::TimerInterval mLastInterval = 0;
  int mFirings = 0;
};

} // namespace qvtest
