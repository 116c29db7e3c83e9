#pragma once
// Counts allocator and mutex calls made by the calling thread while a guard is alive.
// The counting itself lives in AllocatorHooks.cpp, which replaces the allocator of the test
// executable (and so of every library it loads); in sanitizer builds it is absent.
#include <cstdint>

namespace qvtest {

struct RealtimeCounts {
  std::uint64_t allocations = 0; // malloc, calloc, realloc, the aligned forms, operator new
  std::uint64_t frees = 0;       // free, operator delete
  std::uint64_t mutexLocks = 0;  // pthread_mutex_lock
  std::int64_t liveBlocks = 0;   // blocks allocated minus blocks freed: a leak shows as > 0

  std::uint64_t Total() const { return allocations + frees + mutexLocks; }
};

class RealtimeGuard {
public:
  // False when the allocator could not be replaced (sanitizer builds): counts stay 0.
  static bool Available();

  RealtimeGuard();  // starts counting on this thread
  ~RealtimeGuard(); // stops counting

  RealtimeGuard(const RealtimeGuard&) = delete;
  RealtimeGuard& operator=(const RealtimeGuard&) = delete;

  // Calls made by this thread since construction.
  RealtimeCounts Counts() const;

private:
  RealtimeCounts mStart;
};

} // namespace qvtest
