#pragma once
// Per-thread counters shared by the interposed allocator and RealtimeGuard.
#include <cstdint>

namespace qvtest::rthooks {

struct State {
  int armed = 0; // > 0 while a RealtimeGuard lives on this thread
  std::uint64_t allocations = 0;
  std::uint64_t frees = 0;
  std::uint64_t mutexLocks = 0;
  std::int64_t liveBlocks = 0; // blocks allocated minus blocks freed, counted armed or not
};

// Initial-exec TLS: reaching it never allocates, so the allocator itself may use it.
State& ThisThread() noexcept;
bool Installed() noexcept;

} // namespace qvtest::rthooks
