/*
 * Runs file descriptor and timer callbacks on the calling thread, and only inside Pump. Each pass
 * polls until a descriptor is ready, a timer is due or the duration ends, then serves descriptors
 * before timers. Every registration holds a reference on its handler, given back by unregistering
 * or by the destructor. Callbacks may change the lists, so Pump walks copies and looks each entry
 * up in the live list before calling it.
 */
#include "TestRunLoop.h"

#include <algorithm>
#include <poll.h>

using namespace Steinberg;

namespace qvtest {

TestRunLoop::~TestRunLoop()
{
  for (auto& h : mHandlers) h.handler->release();
  for (auto& t : mTimers) t.handler->release();
}

tresult PLUGIN_API TestRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  if (!handler || fd < 0) return kInvalidArgument;
  // One handler may watch several descriptors; only an exact repeat of the pair is refused.
  for (auto& h : mHandlers)
    if (h.handler == handler && h.fd == fd) return kResultFalse;
  handler->addRef();
  mHandlers.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  bool found = false;
  for (auto it = mHandlers.begin(); it != mHandlers.end();) {
    if (it->handler == handler) {
      it->handler->release();
      // The search goes on after a match, so the handler loses all its descriptors in one call.
      it = mHandlers.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TestRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler || milliseconds == 0) return kInvalidArgument;
  handler->addRef();
  const auto interval = std::chrono::milliseconds(milliseconds);
  mTimers.push_back({handler, interval, Clock::now() + interval});
  mLastInterval = milliseconds;
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  bool found = false;
  for (auto it = mTimers.begin(); it != mTimers.end();) {
    if (it->handler == handler) {
      it->handler->release();
      it = mTimers.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TestRunLoop::queryInterface(const TUID iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
    addRef();
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void TestRunLoop::Pump(std::chrono::milliseconds duration)
{
  const auto end = Clock::now() + duration;
  for (;;) {
    const auto now = Clock::now();
    if (now >= end) break;
    auto wake = end;
    for (auto& t : mTimers) wake = std::min(wake, t.due);
    std::vector<pollfd> fds;
    for (auto& h : mHandlers) fds.push_back({h.fd, POLLIN, 0});
    // The cast truncates: 0.6 ms left gives a timeout of 0, and the loop goes round until the
    // timer is due.
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, timeout)));
    if (ready > 0) {
      // Handlers may unregister during a call: dispatch from a copy, skipping the gone ones.
      const auto handlers = mHandlers;
      for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i) {
        // poll reports hang-ups and errors unasked; passing them on lets the handler notice a
        // closed peer.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const bool still = std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& h) {
          return h.handler == handlers[i].handler && h.fd == handlers[i].fd;
        });
        if (still) handlers[i].handler->onFDIsSet(handlers[i].fd);
      }
    }
    const auto fired = Clock::now();
    const auto timers = mTimers;
    for (const auto& t : timers) {
      if (t.due > fired) continue;
      auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& x) { return x.handler == t.handler; });
      if (it == mTimers.end()) continue;
      // Counted from now, not from the old due time, so missed ticks do not pile up: a 10 ms timer
      // due at 100 and served at 137 runs once, then is due at 147. Set before onTimer, which may
      // unregister the timer and invalidate the iterator.
      it->due = fired + it->interval;
      ++mFirings;
      t.handler->onTimer();
    }
  }
}

} // namespace qvtest
