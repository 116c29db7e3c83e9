/*
 * Lists the host arrangements for one sample rate and gives each a readable name, a seed and a run
 * of block sizes. The seed comes from the case's fields alone, so random sizes repeat from run to
 * run. Callers pass in the generator that ForEachBlock draws from.
 */
#include "ProcessingMatrix.h"

#include <algorithm>
#include <sstream>

namespace qvtest {

namespace {
constexpr int kRandomBlocks = 12;
}

std::string MatrixCase::Name() const {
  std::ostringstream s;
  s << sampleRate << " Hz, " << bits << "-bit, " << (channels == 1 ? "mono" : "stereo") << ", "
    << (inPlace ? "in place" : "separate buffers") << ", block ";
  if (blockSize == kRandomBlockSize)
    s << "random";
  else
    s << blockSize;
  return s.str();
}

unsigned MatrixCase::Seed() const {
  // Adding 2 turns the random marker -1 into 1, keeping the term positive.
  return static_cast<unsigned>(sampleRate) * 31u + static_cast<unsigned>(bits) * 7u +
         static_cast<unsigned>(channels) * 3u + (inPlace ? 1u : 0u) + static_cast<unsigned>(blockSize + 2) * 101u;
}

std::vector<MatrixCase> MatrixCasesAt(double rate) {
  std::vector<MatrixCase> cases;
  std::vector<int> sizes(std::begin(kMatrixBlockSizes), std::end(kMatrixBlockSizes));
  sizes.push_back(kRandomBlockSize);
  // 2 * 2 * 2 * 10 sizes give 80 cases.
  for (int bits : {32, 64})
    for (int channels : {1, 2})
      for (bool inPlace : {false, true})
        for (int size : sizes) cases.push_back({rate, bits, channels, inPlace, size});
  return cases;
}

void ForEachBlock(const MatrixCase& c, std::mt19937& rng, const std::function<void(int)>& block) {
  if (c.blockSize == kRandomBlockSize) {
    std::uniform_int_distribution<int> size(1, kMatrixMaxBlock);
    for (int b = 0; b < kRandomBlocks; ++b) block(size(rng));
    return;
  }
  // At least three blocks: size 4096 gives 12288 frames, size 1025 five whole blocks, 5125 frames.
  const int frames = std::max(kMatrixMinFrames, 3 * c.blockSize);
  for (int done = 0; done < frames; done += c.blockSize) block(c.blockSize);
}

} // namespace qvtest
