/*
 * Appends to, copies from and resizes a byte vector, checking each read against the current size.
 */
#include "platform/plug/IByteChunk.h"

namespace iplug {

int IByteChunk::PutBytes(const void* data, int size)
{
  if (size > 0 && data) {
    const auto* p = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), p, p + size);
  }
  return Size();
}

int IByteChunk::GetBytes(void* data, int size, int startPos) const
{
  // Summed in 64 bits, so a large startPos plus size cannot overflow int and pass the check.
  if (startPos < 0 || size < 0 || !data || static_cast<long long>(startPos) + size > Size())
    return -1;
  if (size > 0)
    std::memcpy(data, mBytes.data() + startPos, static_cast<size_t>(size));
  return startPos + size;
}

int IByteChunk::Resize(int newSize)
{
  mBytes.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0u, 0);
  return Size();
}

} // namespace iplug
