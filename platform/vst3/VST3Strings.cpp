/*
 * Converts text one code point at a time: each loop decodes a code point, puts U+FFFD in place of
 * a lone surrogate, and encodes the result. One direction fills a fixed array and stops when it is
 * full, the other grows a string.
 */
#include "platform/vst3/VST3Strings.h"

namespace iplug {

void UTF8ToUTF16(const char* src, Steinberg::char16* dst, int capacity)
{
  if (!dst || capacity <= 0)
    return;
  int n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(src ? src : "");
  while (*p && n < capacity - 1) {
    char32_t cp = 0xFFFD;
    int extra = 0;
    if (*p < 0x80) { cp = *p; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
    else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
    ++p;
    for (int i = 0; i < extra; ++i) {
      // The byte that breaks a sequence is not consumed and starts the next character: C3 41 gives
      // U+FFFD, then 'A'. The terminator fails this test too, so a cut-off sequence does not read
      // past the end.
      if ((*p & 0xC0) != 0x80) { cp = 0xFFFD; break; }
      cp = (cp << 6) | (*p++ & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      cp = 0xFFFD;
    if (cp >= 0x10000) {
      // A surrogate pair is written whole or not at all: with capacity 3 and one unit written, 1 +
      // 2 exceeds 2 and the text ends there.
      if (n + 2 > capacity - 1)
        break;
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      cp -= 0x10000;
      dst[n++] = static_cast<Steinberg::char16>(0xD800 + (cp >> 10));
      dst[n++] = static_cast<Steinberg::char16>(0xDC00 + (cp & 0x3FF));
    } else {
      dst[n++] = static_cast<Steinberg::char16>(cp);
    }
  }
  dst[n] = 0;
}

std::string UTF16ToUTF8(const Steinberg::char16* src, int capacity)
{
  std::string out;
  if (!src)
    return out;
  for (int i = 0; (capacity < 0 || i < capacity) && src[i]; ++i) {
    char32_t cp = static_cast<char16_t>(src[i]);
    // Without a capacity, src[i + 1] is at worst the terminator, because src[i] is not zero.
    if (cp >= 0xD800 && cp <= 0xDBFF && (capacity < 0 || i + 1 < capacity) && src[i + 1] >= 0xDC00 &&
        src[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(src[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

} // namespace iplug
