#pragma once
// A hostile IBStream for state loading: hands the payload out whole, in random pieces, with
// counts that lie (more than delivered, more than asked, negative), or with no count at all.
// It never writes more than it was asked for: that would be the host's own fault.
#include "pluginterfaces/base/ibstream.h"

#include <cstddef>
#include <cstdint>

namespace qvtest {

class ScriptedStream : public Steinberg::IBStream {
public:
  enum class Policy : std::uint8_t { kWhole = 0, kPieces = 1, kLying = 2, kNoCount = 3 };

  ScriptedStream(const std::uint8_t* data, std::size_t size, Policy policy, std::uint32_t seed)
    : mData(data), mSize(size), mPolicy(policy), mSeed(seed | 1u) {}
  virtual ~ScriptedStream() = default;

  // True when every read so far reported exactly what it delivered.
  bool Honest() const { return mHonest; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; } // lives on the caller's stack
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

private:
  std::uint32_t Next();

  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPos = 0;
  Policy mPolicy;
  std::uint32_t mSeed;
  bool mHonest = true;
};

} // namespace qvtest
