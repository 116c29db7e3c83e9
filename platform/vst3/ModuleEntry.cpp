/*
 * Counts module entries under one mutex, so that InitModule runs on the first entry and
 * DeinitModule on the matching last exit, whichever exported pair the host calls.
 */
#include "platform/vst3/ModuleEntry.h"

#include <mutex>

namespace {

std::mutex& EntryMutex()
{
  static std::mutex m;
  return m;
}
int gEntryCount = 0;          // guarded by EntryMutex
void* gFirstHandle = nullptr; // the first handle or bundle handed to an entry

bool Enter(void* handle)
{
  std::lock_guard<std::mutex> lock(EntryMutex());
  if (gEntryCount == 0) {
    // A failed InitModule leaves the count at 0, so the next entry tries again.
    if (!InitModule())
      return false;
    gFirstHandle = handle;
  }
  ++gEntryCount;
  return true;
}

bool Leave()
{
  std::lock_guard<std::mutex> lock(EntryMutex());
  // A surplus exit is refused here, which keeps the count from going negative.
  if (gEntryCount <= 0)
    return false;
  if (--gEntryCount == 0) {
    gFirstHandle = nullptr;
    return DeinitModule();
  }
  return true;
}

} // namespace

extern "C" {
QV_EXPORT bool ModuleEntry(void* sharedLibraryHandle) { return Enter(sharedLibraryHandle); }
QV_EXPORT bool ModuleExit() { return Leave(); }
QV_EXPORT bool bundleEntry(void* bundleRef) { return Enter(bundleRef); }
QV_EXPORT bool bundleExit() { return Leave(); }
}
