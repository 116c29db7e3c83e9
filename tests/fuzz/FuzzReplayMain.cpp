// Runs a fuzz target without libFuzzer, for the ordinary test suite: every file of the corpus
// folders given, then a fixed number of inputs from a seeded generator (QV_FUZZ_REPLAY_RANDOM).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
constexpr int kDefaultRandomInputs = 3000;
constexpr std::size_t kMaxRandomSize = 200; // bytes: past the 84-byte state and a 127-unit text
} // namespace

int main(int argc, char** argv) {
  int files = 0;
  for (int a = 1; a < argc; ++a) {
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(argv[a])) {
      for (const auto& e : std::filesystem::directory_iterator(argv[a]))
        if (e.is_regular_file()) paths.push_back(e.path());
    } else {
      paths.emplace_back(argv[a]);
    }
    for (const auto& p : paths) {
      std::ifstream f(p, std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++files;
    }
  }
  const char* env = std::getenv("QV_FUZZ_REPLAY_RANDOM");
  const int randomInputs = env ? std::atoi(env) : kDefaultRandomInputs;
  std::mt19937 rng(20240611u);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < randomInputs; ++i) {
    bytes.resize(rng() % kMaxRandomSize);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    // Half of them near a real state: 85 bytes (policy + 84), a few bytes disturbed.
    if (i % 2 == 0) {
      bytes.assign(85, 0);
      bytes[0] = static_cast<std::uint8_t>(rng());
      const double values[10] = {1840, 50, 0, 0, 0, 100, 0, 0, 0, 0};
      std::copy_n(reinterpret_cast<const std::uint8_t*>(values), 80, bytes.begin() + 1);
      for (int k = 0; k < 3; ++k) bytes[1 + rng() % 84] = static_cast<std::uint8_t>(rng());
      if (rng() % 4 == 0) bytes.resize(rng() % 100);
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("replayed %d corpus files and %d generated inputs\n", files, randomInputs);
  return 0;
}
