/*
 * Collects text in a fixed buffer, cutting what does not fit; emit writes the buffer but does not
 * empty it, so one object serves one line.
 */
#include "DiagnosticLine.h"

#include <charconv>
#include <cstdio>
#include <cstring>

DiagnosticLine::DiagnosticLine(const char* tag) { append(tag, std::strlen(tag)); }

DiagnosticLine& DiagnosticLine::field(const char* name, double value, int decimals)
{
  append(name, std::strlen(name));
  // The largest double has 309 digits before the point; with sign and point that leaves 89
  // decimals.
  char number[400]; // room for any double in fixed notation
  // to_chars follows the "C" locale's printf("%.*f") rounding whatever LC_NUMERIC says.
  const auto result = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, decimals);
  if (result.ec == std::errc())
    append(number, static_cast<std::size_t>(result.ptr - number));
  else
    append("nan", 3);
  return *this;
}

void DiagnosticLine::emit()
{
  append("\n", 1);
  std::fwrite(mBuffer, 1, mLength, stdout);
  std::fflush(stdout);
}

void DiagnosticLine::append(const char* text, std::size_t length)
{
  // Cannot wrap below zero, as mLength stays at 1023 or less.
  const std::size_t room = kCapacity - 1 - mLength;
  if (length > room)
    length = room;
  std::memcpy(mBuffer + mLength, text, length);
  mLength += length;
}
