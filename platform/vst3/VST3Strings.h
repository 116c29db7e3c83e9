#pragma once
// UTF-8 <-> UTF-16 conversion for the VST3 string fields (String128 and the fixed char16 arrays).
#include "pluginterfaces/base/ftypes.h"

#include <string>

namespace iplug {

// Writes at most capacity - 1 UTF-16 units and a terminator; invalid UTF-8 bytes become U+FFFD.
void UTF8ToUTF16(const char* src, Steinberg::char16* dst, int capacity);
// Reads up to the terminator (or capacity units when capacity > 0).
std::string UTF16ToUTF8(const Steinberg::char16* src, int capacity = -1);

} // namespace iplug
