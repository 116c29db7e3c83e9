/*
 * Measures by difference: the constructor copies this thread's running counters and Counts
 * subtracts that copy, so nothing has to be reset and an inner guard leaves the outer one
 * counting.
 */
#include "RealtimeGuard.h"

#include "RealtimeHookState.h"

namespace qvtest {

bool RealtimeGuard::Available() { return rthooks::Installed(); }

RealtimeGuard::RealtimeGuard() {
  rthooks::State& s = rthooks::ThisThread();
  ++s.armed;
  mStart = {s.allocations, s.frees, s.mutexLocks, s.liveBlocks};
}

RealtimeGuard::~RealtimeGuard() { --rthooks::ThisThread().armed; }

RealtimeCounts RealtimeGuard::Counts() const {
  const rthooks::State& s = rthooks::ThisThread();
  return {s.allocations - mStart.allocations, s.frees - mStart.frees, s.mutexLocks - mStart.mutexLocks,
          s.liveBlocks - mStart.liveBlocks};
}

} // namespace qvtest
