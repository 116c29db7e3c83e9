// Replaces the process allocator and pthread_mutex_lock to count calls made on armed threads.
// Linked into the real-time test executable only; exported (ENABLE_EXPORTS) so that the
// dlopen'ed bundle binds to these definitions. Sanitizers bring their own allocator, so in
// sanitizer builds this file defines only the counters and reports itself not installed.
#include "RealtimeHookState.h"

#include <cerrno>
#include <cstddef>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports its sanitizers through __has_feature, GCC through the __SANITIZE_ macros below. If
// both tests succeed, repeating an identical definition is legal.
#define QV_HOOKS_DISABLED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_HOOKS_DISABLED 1
#endif

namespace qvtest::rthooks {

namespace {
// With the initial-exec model the variable sits at a fixed offset from the thread pointer. The
// dynamic model may allocate a thread's storage on first access, which would re-enter malloc from
// inside the hook.
__attribute__((tls_model("initial-exec"))) thread_local State tState;
}

State& ThisThread() noexcept { return tState; }

#ifdef QV_HOOKS_DISABLED
bool Installed() noexcept { return false; }
#else
bool Installed() noexcept { return true; }
#endif

} // namespace qvtest::rthooks

#ifndef QV_HOOKS_DISABLED

#include <dlfcn.h>
#include <pthread.h>

extern "C" {
// glibc's own entry points: calling them avoids dlsym, which may itself allocate.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

using qvtest::rthooks::ThisThread;

// liveBlocks moves whether or not the thread is armed, so a block taken before arming and freed
// after it still balances. The balance is per thread: a block freed on another thread lowers that
// thread's count.
inline void CountAllocation() noexcept {
  auto& s = ThisThread();
  ++s.liveBlocks;
  if (s.armed > 0) ++s.allocations;
}

inline void CountFree(void* p) noexcept {
  // Freeing null releases nothing, so counting it would push liveBlocks below the true balance.
  if (p == nullptr) return;
  auto& s = ThisThread();
  --s.liveBlocks;
  if (s.armed > 0) ++s.frees;
}

// A power of two shares no bit with its predecessor: 8 & 7 is 0, while 12 & 11 is 8. Zero would
// pass that test and is excluded first.
inline bool ValidAlignment(std::size_t a) noexcept { return a != 0 && (a & (a - 1)) == 0; }

// Counts once per request, however often the loop retries. It calls glibc directly, because going
// through the malloc hook would count the same block twice.
void* AllocateOrThrow(std::size_t n) {
  CountAllocation();
  for (;;) {
    // operator new must return a non-null pointer even for size 0, so one byte is requested.
    if (void* p = __libc_malloc(n == 0 ? 1 : n)) return p;
    // The handler is read again on each pass because it may free memory, install a successor or
    // remove itself; with none installed the loop ends in bad_alloc.
    std::new_handler h = std::get_new_handler();
    if (h == nullptr) throw std::bad_alloc();
    h();
  }
}

void* AllocateAlignedOrThrow(std::size_t n, std::size_t align) {
  CountAllocation();
  if (void* p = __libc_memalign(align, n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

using LockFn = int (*)(pthread_mutex_t*);

LockFn RealMutexLock() noexcept {
  // RTLD_NEXT searches the objects after this one, so it finds the real function and not the hook
  // below, which would call itself forever. The static keeps the lookup to the first call.
  static LockFn real = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return real;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* malloc(std::size_t n) {
  CountAllocation();
  return __libc_malloc(n);
}

__attribute__((visibility("default"))) void* calloc(std::size_t count, std::size_t n) {
  CountAllocation();
  // Both factors are passed on unmultiplied, so glibc can detect an overflowing product and return
  // null.
  return __libc_calloc(count, n);
}

// The live balance depends on the outcome: null p with a result adds a block, size 0 with a null
// result removes one. A resize, a move or a failed growth leaves it unchanged, since one block
// still exists.
__attribute__((visibility("default"))) void* realloc(void* p, std::size_t n) {
  auto& s = ThisThread();
  if (s.armed > 0) ++s.allocations; // any realloc may reach the system allocator
  void* r = __libc_realloc(p, n);
  if (p == nullptr && r != nullptr) ++s.liveBlocks;
  if (p != nullptr && n == 0 && r == nullptr) --s.liveBlocks; // glibc frees on size 0
  return r;
}

__attribute__((visibility("default"))) void free(void* p) {
  CountFree(p);
  __libc_free(p);
}

__attribute__((visibility("default"))) void* memalign(std::size_t align, std::size_t n) {
  CountAllocation();
  return __libc_memalign(align, n);
}

__attribute__((visibility("default"))) void* aligned_alloc(std::size_t align, std::size_t n) {
  CountAllocation();
  return __libc_memalign(align, n);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, std::size_t align, std::size_t n) {
  // Rejected before anything is counted. On a 64-bit platform an alignment of 4 is a power of two
  // but not a multiple of 8, so it gives EINVAL.
  if (!ValidAlignment(align) || align % sizeof(void*) != 0) return EINVAL;
  CountAllocation();
  void* p = __libc_memalign(align, n);
  if (p == nullptr) {
    // Takes back the live block counted above, as none was handed out. The attempt stays in
    // allocations, and *out is left untouched.
    --ThisThread().liveBlocks;
    return ENOMEM;
  }
  *out = p;
  return 0;
}

__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m) {
  auto& s = ThisThread();
  // Counted before the lock is taken, so a call that has to wait is included. The counters belong
  // to the calling thread and need no lock themselves.
  if (s.armed > 0) ++s.mutexLocks;
  return RealMutexLock()(m);
}

} // extern "C"

__attribute__((visibility("default"))) void* operator new(std::size_t n) { return AllocateOrThrow(n); }
__attribute__((visibility("default"))) void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
// This form reports failure by returning null. AllocateOrThrow would not do here: an exception
// leaving a noexcept function terminates the process.
__attribute__((visibility("default"))) void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_malloc(n == 0 ? 1 : n);
}
__attribute__((visibility("default"))) void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_malloc(n == 0 ? 1 : n);
}
__attribute__((visibility("default"))) void* operator new(std::size_t n, std::align_val_t a) {
  return AllocateAlignedOrThrow(n, static_cast<std::size_t>(a));
}
__attribute__((visibility("default"))) void* operator new[](std::size_t n, std::align_val_t a) {
  return AllocateAlignedOrThrow(n, static_cast<std::size_t>(a));
}
__attribute__((visibility("default"))) void* operator new(std::size_t n, std::align_val_t a,
                                                          const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_memalign(static_cast<std::size_t>(a), n == 0 ? 1 : n);
}
__attribute__((visibility("default"))) void* operator new[](std::size_t n, std::align_val_t a,
                                                            const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_memalign(static_cast<std::size_t>(a), n == 0 ? 1 : n);
}

// Every delete form ends in the free hook above, which does the counting. glibc's free also
// accepts memalign blocks and needs neither size nor alignment, so those arguments are dropped.
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::size_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::size_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  free(p);
}
__attribute__((visibility("default"))) void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  free(p);
}

#endif // QV_HOOKS_DISABLED
