#pragma once
// Helpers for tests that drive the built bundle through the test host as a Linux host does.
#include "host/Plugin.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace qvplugtest
{
using qvhost::Buffers;

enum ParamId { kCutoff = 0, kResonance, kModel, kInput, kDrive, kMix, kOutput, kPoles, kAnalog, kBypass };
constexpr Steinberg::Vst::ParamID kHostBypassId = 65536;

using Values = std::array<double, 10>;
inline Values defaults() { return {1840.0, 50.0, 0.0, 0.0, 0.0, 100.0, 0.0, 0.0, 0.0, 0.0}; }

// One module for the whole test program, loaded on first use.
inline qvhost::Module& bundle()
{
  static qvhost::Module module;
  return module;
}

// The 84-byte component state for these plain values and host-bypass flag.
inline std::vector<uint8_t> stateBytes(const Values& v, uint32_t flag = 0)
{
  std::vector<uint8_t> bytes;
  for (double d : v)
  {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    for (int b = 0; b < 8; ++b)
      bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  for (int b = 0; b < 4; ++b)
    bytes.push_back(static_cast<uint8_t>(flag >> (8 * b)));
  return bytes;
}

// An instance with these parameter values (exact, through the state), set up and processing.
inline std::unique_ptr<qvhost::Plugin> makeInstance(const Values& v, double rate = 48000.0, int channels = 2,
                                                    int bits = 64, int maxBlock = 1024)
{
  auto p = std::make_unique<qvhost::Plugin>(bundle());
  if (!p->ok() || p->setState(stateBytes(v)) != Steinberg::kResultOk || !p->setup(rate, maxBlock, bits, channels))
    return nullptr;
  return p;
}

// Saw, noise and a low sine at about -8 dBFS, different per channel; deterministic.
inline Buffers testSignal(int channels, int frames, unsigned seed = 1)
{
  Buffers in(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> noise(-0.1, 0.1);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
    {
      const double saw = 2.0 * std::fmod(i * (110.0 + 30.0 * c) / 48000.0, 1.0) - 1.0;
      in[c][i] = 0.25 * saw + 0.15 * std::sin(i * 0.013) + noise(rng);
    }
  return in;
}

// Runs the signal in consecutive blocks whose sizes come from nextSize(); returns the joined output.
inline Buffers runInBlocks(qvhost::Plugin& p, const Buffers& in, const std::function<int()>& nextSize)
{
  const int total = static_cast<int>(in[0].size());
  Buffers out(in.size(), std::vector<double>(static_cast<size_t>(total)));
  int pos = 0;
  while (pos < total)
  {
    const int n = std::min(nextSize(), total - pos);
    Buffers block(in.size()), blockOut;
    for (size_t c = 0; c < in.size(); ++c)
      block[c].assign(in[c].begin() + pos, in[c].begin() + pos + n);
    p.process(block, blockOut, n);
    for (size_t c = 0; c < in.size(); ++c)
      std::copy(blockOut[c].begin(), blockOut[c].end(), out[c].begin() + pos);
    pos += n;
  }
  return out;
}

inline Buffers runOnce(qvhost::Plugin& p, const Buffers& in)
{
  Buffers out;
  p.process(in, out, static_cast<int>(in[0].size()));
  return out;
}
} // namespace qvplugtest
