#pragma once
// One flag per parameter, raised on the audio thread when process() changed the parameter and taken
// on the main thread by the open editor's frame. Sized once: nothing grows while no editor takes them.
#include <atomic>
#include <cstddef>
#include <memory>

namespace iplug {

class ParamChangeFlags {
public:
  explicit ParamChangeFlags(int nParams);

  int Size() const noexcept { return mSize; }
  // Audio thread: no lock, no allocation; out-of-range indices are ignored.
  void Raise(int paramIdx) noexcept
  {
    if (paramIdx >= 0 && paramIdx < mSize)
      mFlags[static_cast<std::size_t>(paramIdx)].store(true, std::memory_order_release);
  }
  // Main thread: true when the flag was raised since it was last taken (or cleared).
  bool Take(int paramIdx) noexcept
  {
    return paramIdx >= 0 && paramIdx < mSize && mFlags[static_cast<std::size_t>(paramIdx)].exchange(false, std::memory_order_acquire);
  }
  // Main thread: lowers every flag.
  void Clear() noexcept;

private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::unique_ptr<std::atomic<bool>[]> mFlags;
  int mSize;
};

} // namespace iplug
