/*
 * Allocates one atomic flag per parameter, initially lowered, treating a negative count as zero,
 * and lowers the whole set again on request.
 */
#include "platform/plug/ParamChangeFlags.h"

#include <algorithm>

namespace iplug {

ParamChangeFlags::ParamChangeFlags(int nParams)
  : mFlags(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(std::max(0, nParams)))),
    mSize(std::max(0, nParams))
{
}

void ParamChangeFlags::Clear() noexcept
{
  for (std::size_t i = 0; i < static_cast<std::size_t>(mSize); ++i)
    mFlags[i].store(false, std::memory_order_relaxed);
}

} // namespace iplug
