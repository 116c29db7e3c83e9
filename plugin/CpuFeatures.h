#pragma once
// What the processor the plug-in runs on offers, for the choice between builds of the audio code.

// Whether this processor and its operating system run AVX2 code. Any thread; the first call
// queries the processor.
bool cpuRunsAvx2() noexcept;
