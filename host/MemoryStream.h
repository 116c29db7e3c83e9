#pragma once
// An in-memory IBStream for state tests: can hand out reads in small pieces or report no count.
#include "pluginterfaces/base/ibstream.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace qvhost {

class MemoryStream : public Steinberg::IBStream {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : mData(std::move(bytes)) {}
  virtual ~MemoryStream() = default;

  // At most this many bytes per read (0: no limit).
  void setMaxReadChunk(int bytes) { mMaxReadChunk = bytes; }
  // Reads report no count (numBytesRead left untouched).
  void setReportNoCount(bool on) { mReportNoCount = on; }
  // Writes fail after this many bytes in total (-1: never).
  void setWriteLimit(int bytes) { mWriteLimit = bytes; }

  const std::vector<uint8_t>& data() const { return mData; }
  std::vector<uint8_t>& data() { return mData; }
  int64_t position() const { return mPos; }
  void rewind() { mPos = 0; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  Steinberg::uint32 PLUGIN_API release() override { return --mRefCount; }
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

private:
  std::vector<uint8_t> mData;
  int64_t mPos = 0;
  int mMaxReadChunk = 0;
  bool mReportNoCount = false;
  int mWriteLimit = -1;
  std::atomic<Steinberg::uint32> mRefCount{1}; // owned by the test, never deleted through release
};

} // namespace qvhost
