#pragma once
// One diagnostic line for standard output, formatted without the process locale. Main thread.
#include <cstddef>

class DiagnosticLine {
public:
  explicit DiagnosticLine(const char* tag);
  // Appends a name such as " dX=" and the value in fixed notation with the given decimals.
  DiagnosticLine& field(const char* name, double value, int decimals);
  // Writes the line and a newline to standard output and flushes at once.
  void emit();

private:
  void append(const char* text, std::size_t length);

  static constexpr std::size_t kCapacity = 1024;
  char mBuffer[kCapacity];
  std::size_t mLength = 0;
};
