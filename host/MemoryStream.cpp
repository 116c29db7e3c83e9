/*
 * Keeps bytes in a vector with one position shared by read, write, seek and tell, so a test must
 * rewind before reading back what was written. The test switches make reads come back short or
 * uncounted and writes stop at a limit.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace qvhost {

tresult PLUGIN_API MemoryStream::queryInterface(const TUID _iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IBStream::iid)) {
    // The receiver gets its own reference and must release it.
    addRef();
    *obj = static_cast<IBStream*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  // With 10 bytes and the position at 8, a request for 4 gives 2. At or past the end it gives 0,
  // still with kResultOk, so only the count shows the end.
  int64_t n = std::max<int64_t>(0, std::min<int64_t>(numBytes, static_cast<int64_t>(mData.size()) - mPos));
  if (mMaxReadChunk > 0)
    n = std::min<int64_t>(n, mMaxReadChunk);
  if (n > 0 && buffer)
    std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
  mPos += n;
  if (numBytesRead && !mReportNoCount)
    *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kInvalidArgument;
  int64_t n = numBytes;
  // The limit is held against the position: limit 10 at position 8 takes 2 of 4 bytes and returns
  // kResultFalse.
  if (mWriteLimit >= 0)
    n = std::max<int64_t>(0, std::min<int64_t>(n, mWriteLimit - mPos));
  if (mPos + n > static_cast<int64_t>(mData.size()))
    mData.resize(static_cast<size_t>(mPos + n));
  if (n > 0)
    std::memcpy(mData.data() + mPos, buffer, static_cast<size_t>(n));
  mPos += n;
  if (numBytesWritten)
    *numBytesWritten = static_cast<int32>(n);
  return n == numBytes ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64_t base = 0;
  if (mode == kIBSeekCur)
    base = mPos;
  else if (mode == kIBSeekEnd)
    base = static_cast<int64_t>(mData.size());
  const int64_t target = base + pos;
  if (target < 0)
    return kInvalidArgument;
  // The position may pass the end; a later write fills the gap with zeros.
  mPos = target;
  if (result)
    *result = mPos;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (!pos)
    return kInvalidArgument;
  *pos = mPos;
  return kResultOk;
}

} // namespace qvhost
