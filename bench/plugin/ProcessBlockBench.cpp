// Cost of the whole ProcessBlock per stereo frame at 48 kHz: each model at its defaults, with
// 4-pole and Analog 100 %, and while a model crossfade runs; against a plain copy of the block.
#include "host/InProcessPlug.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct Rig
{
  qvhost::PlugPtr plug = qvhost::makePlug(kRate);
  std::vector<double> in[2];
  std::vector<double> out[2];
  double* inPtr[2];
  double* outPtr[2];

  explicit Rig(int frames)
  {
    for (int c = 0; c < 2; ++c)
    {
      in[c].resize(static_cast<size_t>(frames));
      out[c].resize(static_cast<size_t>(frames));
      for (int i = 0; i < frames; ++i) // a sawtooth at about -12 dBFS, a fifth apart per channel
        in[c][static_cast<size_t>(i)] = 0.25 * (2.0 * std::fmod(i * (110.0 * (1.0 + 0.5 * c)) / kRate, 1.0) - 1.0);
      inPtr[c] = in[c].data();
      outPtr[c] = out[c].data();
    }
  }
  void run(int frames) { plug->ProcessBlock(inPtr, outPtr, frames); }
};

void perFrame(benchmark::State& state, int64_t frames)
{
  state.SetItemsProcessed(frames);
  // Shown as time per stereo frame.
  state.counters["per_frame"] =
    benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CopyBaseline(benchmark::State& state)
{
  Rig rig(kBlock);
  for (auto _ : state)
  {
    for (int c = 0; c < 2; ++c)
      std::memcpy(rig.outPtr[c], rig.inPtr[c], sizeof(double) * kBlock);
    benchmark::DoNotOptimize(rig.out[0].data());
    benchmark::ClobberMemory();
  }
  perFrame(state, state.iterations() * kBlock);
}
BENCHMARK(BM_CopyBaseline);

// range(0): model; range(1): 1 for 4-pole with Analog 100 %, 0 for the defaults.
void BM_ProcessBlock(benchmark::State& state)
{
  Rig rig(kBlock);
  rig.plug->GetParam(kModel)->Set(static_cast<double>(state.range(0)));
  if (state.range(1))
  {
    rig.plug->GetParam(kPoles)->Set(1.0);
    rig.plug->GetParam(kAnalog)->Set(100.0);
  }
  for (int i = 0; i < 4; ++i) // past the crossfade from the reset's model
    rig.run(kBlock);
  for (auto _ : state)
    rig.run(kBlock);
  perFrame(state, state.iterations() * kBlock);
}
BENCHMARK(BM_ProcessBlock)->ArgNames({"model", "4pole_analog100"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// A new model every 481 frames: the 10 ms crossfade (480.25 frames) runs through almost every frame.
void BM_ProcessBlockCrossfade(benchmark::State& state)
{
  constexpr int kFadeBlock = 481;
  Rig rig(kFadeBlock);
  int model = 0;
  for (auto _ : state)
  {
    model = (model + 1) % kNumModels;
    rig.plug->GetParam(kModel)->Set(static_cast<double>(model));
    rig.run(kFadeBlock);
  }
  perFrame(state, state.iterations() * kFadeBlock);
}
BENCHMARK(BM_ProcessBlockCrossfade);
} // namespace

BENCHMARK_MAIN();
