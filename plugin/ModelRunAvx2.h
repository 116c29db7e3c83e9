#pragma once
// The engine's sample loop built for processors with AVX2; the same output bit for bit as the
// baseline build (modelrun::runModel with FastMathLUT).
#include "plugin/ModelRun.h"

// Audio thread: modelrun::runModel over the tables c.lut, in AVX2 code. Call it only where
// cpuRunsAvx2() (plugin/CpuFeatures.h) holds.
void runModelAvx2(const ModelBank& bank, int model, int nChannels, const double* const* in, double* const* out,
                  int outBase, int begin, int end, const ChunkControls& c) noexcept;
