/*
 * Serves a borrowed payload as a stream whose read sizes, counts and result codes come from a
 * seeded generator, so the same seed, policy and order of calls replay the same behaviour. Reads
 * advance a position that seek can move. A read that misreports its count clears the flag behind
 * Honest(), and nothing sets it again.
 */
#include "ScriptedStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace Steinberg;

namespace qvtest {

// Xorshift maps zero to zero, so the sequence depends on the constructor's seed | 1 to keep
// running.
std::uint32_t ScriptedStream::Next() {
  mSeed ^= mSeed << 13;
  mSeed ^= mSeed >> 17;
  mSeed ^= mSeed << 5;
  return mSeed;
}

tresult PLUGIN_API ScriptedStream::queryInterface(const TUID iid, void** obj) {
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IBStream::iid)) {
    *obj = static_cast<IBStream*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ScriptedStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  const std::size_t asked = numBytes > 0 ? static_cast<std::size_t>(numBytes) : 0;
  std::size_t piece = std::min(asked, mSize - mPos);
  // The new piece lies in 1..piece, so a shortened read still makes progress: with 10 bytes left
  // and a draw of 13 it is 1 + 13 % 10 = 4.
  if (mPolicy != Policy::kWhole && piece > 1 && Next() % 2 == 0) piece = 1 + Next() % piece;
  if (piece > 0 && buffer != nullptr) std::memcpy(buffer, mData + mPos, piece);
  // Moves by what was delivered, whatever count is reported below.
  mPos += piece;
  int32 reported = static_cast<int32>(piece);
  if (mPolicy == Policy::kLying && Next() % 3 == 0) {
    switch (Next() % 6) {
    case 0: reported = static_cast<int32>(piece) + 1; break;
    case 1: reported = numBytes + 1; break;
    case 2: reported = -1; break;
    case 3: reported = INT_MAX; break;
    case 4: reported = piece > 0 ? static_cast<int32>(piece) - 1 : 0; break;
    default: reported = 0; break;
    }
    // A drawn lie can match the truth, as case 4 does when piece is 0, and then the stream stays
    // honest.
    if (reported != static_cast<int32>(piece)) mHonest = false;
  }
  if (mPolicy == Policy::kNoCount) {
    mHonest = false; // the count stays whatever the caller put there
  } else if (numBytesRead != nullptr) {
    *numBytesRead = reported;
  }
  // The result code is noise: loaders go by the count.
  return Next() % 4 == 0 ? kResultFalse : kResultOk;
}

tresult PLUGIN_API ScriptedStream::write(void*, int32, int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  return kResultFalse;
}

tresult PLUGIN_API ScriptedStream::seek(int64 pos, int32 mode, int64* result) {
  int64 base = mode == kIBSeekCur ? static_cast<int64>(mPos) : mode == kIBSeekEnd ? static_cast<int64>(mSize) : 0;
  const int64 target = base + pos;
  // Keeping mPos at or below mSize stops the unsigned mSize - mPos in read from wrapping.
  if (target < 0 || target > static_cast<int64>(mSize)) return kInvalidArgument;
  mPos = static_cast<std::size_t>(target);
  if (result) *result = target;
  return kResultOk;
}

tresult PLUGIN_API ScriptedStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = static_cast<int64>(mPos);
  return kResultOk;
}

} // namespace qvtest
