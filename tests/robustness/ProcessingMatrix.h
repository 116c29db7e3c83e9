#pragma once
// The processing matrix every host arrangement is tested over: sample rates, block sizes
// (fixed and random per call), 32/64-bit, in-place or separate buffers, mono or stereo.
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qvtest {

inline constexpr double kMatrixRates[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000}; // Hz
inline constexpr int kMatrixBlockSizes[] = {1, 2, 63, 64, 511, 512, 1024, 1025, 4096};        // frames
inline constexpr int kRandomBlockSize = -1;  // a new size from 1 to kMatrixMaxBlock on every call
inline constexpr int kMatrixMaxBlock = 4096; // frames, the set-up's maximum block
// Frames per case: past the analyser's first 2049-frame hand-over and several 1024-frame chunks.
inline constexpr int kMatrixMinFrames = 4200;

struct MatrixCase {
  double sampleRate;
  int bits;
  int channels;
  bool inPlace;
  int blockSize; // or kRandomBlockSize

  std::string Name() const;
  unsigned Seed() const;
};

// Every case at one sample rate.
std::vector<MatrixCase> MatrixCasesAt(double sampleRate);

// Calls block(n) with the block sizes of the case until it has covered its frames.
void ForEachBlock(const MatrixCase& c, std::mt19937& rng, const std::function<void(int)>& block);

} // namespace qvtest
