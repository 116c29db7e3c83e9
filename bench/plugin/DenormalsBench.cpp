// Long silence after loud input must cost no more than loud input itself: filter states decay
// towards the denormal range, which x86 handles up to ~100x slower unless process() flushes
// denormals to zero. Baseline: noise blocks at -6 dBFS. Compared: silent blocks following a
// loud, resonant burst (the state decays through every magnitude), and a plain resonant IIR
// run with and without flush-to-zero to show what the plug-in guards against.
#include "host/HostBlock.h"
#include "host/Module.h"
#include "host/Plugin.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <pmmintrin.h> // _MM_DENORMALS_ZERO_ON
#include <xmmintrin.h>

using namespace Steinberg;

namespace {

constexpr int kBlock = 512;

struct Session {
  qvhost::Module module;
  qvhost::Plugin plugin{module};
  qvhost::HostBlock block{2, kBlock, 64, false};
  qvhost::ParameterChanges changes;

  explicit Session(int model) {
    plugin.setup(48000, kBlock, 64, 2);
    changes.add(0, 0.3, 0);                 // cutoff low: long ringing
    changes.add(1, 0.97, 0);                // resonance near self-oscillation
    changes.add(2, model / 3.0, 0);
    changes.add(5, 1.0, 0);                 // fully wet
  }
  // Fills every channel of the block with noise of this amplitude (0: silence).
  void Fill(double amplitude, std::mt19937& rng) {
    std::uniform_real_distribution<double> noise(-amplitude, amplitude);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kBlock; ++i) block.SetInput(c, i, amplitude == 0.0 ? 0.0 : noise(rng));
  }
  void Loud() {
    std::mt19937 rng(1);
    for (int b = 0; b < 40; ++b) {
      Fill(1.0, rng);
      plugin.processRaw(block.Data(kBlock, b == 0 ? &changes : nullptr));
    }
  }
};

// After the loud burst, each iteration processes the same block of noise at this amplitude.
void ProcessAfterLoudInput(benchmark::State& state, double amplitude) {
  Session s(static_cast<int>(state.range(0)));
  s.Loud();
  std::mt19937 rng(2);
  s.Fill(amplitude, rng);
  for (auto _ : state) s.plugin.processRaw(s.block.Data(kBlock, nullptr));
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_NoiseBaseline(benchmark::State& state) { ProcessAfterLoudInput(state, 0.5); }

// Every iteration is one more block of the same long silence.
void BM_SilenceAfterLoudInput(benchmark::State& state) { ProcessAfterLoudInput(state, 0.0); }

// The tail of a two-pole resonator ringing out in silence, once its state has decayed into the
// denormal range (the last stretch of every long silence without flushing).
double RingOut(int samples) {
  double y1 = 1e-310, y2 = 0.0, sum = 0.0;
  constexpr double kPole = 0.99999999; // decays so slowly that the state stays denormal
  const double a1 = 2.0 * kPole * std::cos(0.01), a2 = -kPole * kPole;
  for (int i = 0; i < samples; ++i) {
    const double y = a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    sum += y;
  }
  return sum;
}

void BM_ResonatorRingOut(benchmark::State& state) {
  constexpr unsigned kFlushBits = _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(state.range(0) ? (saved | kFlushBits) : (saved & ~kFlushBits));
  for (auto _ : state) benchmark::DoNotOptimize(RingOut(1500000));
  _mm_setcsr(saved);
  state.SetItemsProcessed(state.iterations() * 1500000);
}

BENCHMARK(BM_NoiseBaseline)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SilenceAfterLoudInput)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResonatorRingOut)->ArgName("ftz")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
