/*
 * Times the filter models, the oversampler and two cheap baselines on the same 110 Hz sawtooth, so
 * their costs can be set against each other. Setup such as building the input and creating filters
 * happens before the timed loop, and filter state carries on from one iteration to the next. The
 * model benchmarks reach the filters through small adapters that hide the SEM model's different
 * parameters. Results go to a sink or a memory barrier so the work is not optimised away, and
 * counters turn the elapsed time into a cost per step.
 */
#include "dsp/MoogFilter.h"
#include "dsp/Oversampler4x.h"
#include "dsp/ProphetFilter.h"
#include "dsp/SEMFilter.h"
#include "dsp/WaspFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double kOsRate = 192000.0;
// With a chunk of 1024 frames this is 4096 samples, about 2.3 periods of the sawtooth (one period
// is 192000 / 110, about 1745 samples).
constexpr int kBlock = 4 * kMaxChunkSize; // oversampled samples per iteration

// Sawtooth at -12 dBFS, 110 Hz, at the four-times rate.
const std::vector<double>& sawInput()
{
  // Built once at the first call and shared from then on; the benchmarks call this before their
  // timed loop, so the pow and fmod cost stays out of the results.
  static const std::vector<double> saw = [] {
    std::vector<double> v(kBlock);
    const double amp = std::pow(10.0, -12.0 / 20.0);
    // fmod gives the phase in [0, 1), mapped to [-1, 1) and scaled by amp, about 0.251. The block
    // does not end on a whole period, so replaying it adds a jump at the seam.
    for (int i = 0; i < kBlock; ++i)
      v[static_cast<size_t>(i)] = amp * (2.0 * std::fmod(i * 110.0 / kOsRate, 1.0) - 1.0);
    return v;
  }();
  return saw;
}

// The prewarped integrator gain tan(pi * fc / fs), about 0.01636 here. It belongs to the
// oversampled rate, so it must change together with kOsRate.
const double kG = std::tan(M_PI * 1000.0 / kOsRate); // 1 kHz cutoff
constexpr double kRes = 0.5;

struct OnePole
{
  double z = 0.0;
  double process(double x, double g) noexcept
  {
    // Moves z towards x by g / (1 + g), about 0.0161 at kG. Each step needs the previous z, so the
    // calls form a dependent chain as in a real recursive filter.
    z += g / (1.0 + g) * (x - z);
    return z;
  }
};

template <class F>
double call(F& f, double x, int poles, double analog, double drift)
{
  // SEMFilter takes a Q and a two-stage flag where the others take the resonance and the pole
  // count. Q = 1 / (2 * (1 - kRes)) is 1.0 at kRes 0.5, and kRes must stay below 1 or the division
  // breaks down.
  if constexpr (std::is_same_v<F, SEMFilter>)
    return f.process(x, kG, 1.0 / (2.0 * (1.0 - kRes)), poles > 2, analog, drift);
  else
    return f.process(x, kG, kRes, poles, analog, drift);
}

// Args: poles, analog percent. Reports ns per process call.
template <class F>
void BM_Model(benchmark::State& state)
{
  const int poles = static_cast<int>(state.range(0));
  const double analog = static_cast<double>(state.range(1)) * 0.01;
  const std::vector<double>& in = sawInput();
  auto f = std::make_unique<F>();
  double drift = 0.0;
  for (auto _ : state)
  {
    double acc = 0.0;
    for (int i = 0; i < kBlock; ++i)
      acc += call(*f, in[static_cast<size_t>(i)], poles, analog, drift);
    // The next iteration's drift depends on this one's output, which ties the iterations together.
    // The sine keeps it within 0.0002 * analog however large acc grows, and at analog 0 it stays
    // zero.
    drift = analog * 0.0002 * std::sin(acc);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  // An inverted rate is elapsed seconds divided by calls: 4096 calls in 20.48 us give 5e-9, which
  // the console shows as 5n.
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class F>
void callPair(F* const* f, const double* x, const double* g, int poles, double analog, double drift, double* y)
{
  if constexpr (std::is_same_v<F, SEMFilter>)
  {
    // One value per lane, as processLanes<2> reads them; poles, analog and drift are shared by
    // both lanes.
    const double Q[2] = {1.0 / (2.0 * (1.0 - kRes)), 1.0 / (2.0 * (1.0 - kRes))};
    F::template processLanes<2>(f, getLUT(), x, g, Q, poles > 2, analog, drift, y);
  }
  else
  {
    const double res[2] = {kRes, kRes};
    F::template processLanes<2>(f, getLUT(), x, g, res, poles, analog, drift, y);
  }
}

// Two instances side by side (the engine's stereo form), the left and right tuning a little
// apart; reports ns per channel step, to set against BM_Model's ns per call.
template <class F>
void BM_ModelPair(benchmark::State& state)
{
  const int poles = static_cast<int>(state.range(0));
  const double analog = static_cast<double>(state.range(1)) * 0.01;
  const std::vector<double>& in = sawInput();
  auto left = std::make_unique<F>();
  auto right = std::make_unique<F>();
  // Borrowed pointers only: left and right own the filters and must outlive the loop.
  F* const lanes[2] = {left.get(), right.get()};
  const double g[2] = {kG * 0.999, kG * 1.001};
  double drift = 0.0;
  for (auto _ : state)
  {
    double acc = 0.0;
    for (int i = 0; i < kBlock; ++i)
    {
      // The right lane reads the block backwards (samples 0 and 4095 first), so the two lanes
      // carry different signals at nearly every step.
      const double x[2] = {in[static_cast<size_t>(i)], in[static_cast<size_t>(kBlock - 1 - i)]};
      double y[2];
      callPair(lanes, x, g, poles, analog, drift, y);
      acc += y[0] + y[1];
    }
    drift = analog * 0.0002 * std::sin(acc);
    benchmark::DoNotOptimize(acc);
  }
  // Each pass of the inner loop advances two channels, hence the factor 2 here and in the counter.
  state.SetItemsProcessed(state.iterations() * 2 * kBlock);
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A two-stage model (poles 4) over runs of 64 samples, as the engine runs it, on one channel or
// two side by side; reports ns per channel step, to set against BM_Model and BM_ModelPair at
// poles 4. Args: channels, analog percent.
template <class F>
void BM_TwoStageRun(benchmark::State& state)
{
  // kBlock must be a multiple of this: 4096 / 64 gives 64 full runs, while a remainder would make
  // the last run reach past the block.
  constexpr int kRun = 64;
  const int channels = static_cast<int>(state.range(0));
  const double analog = static_cast<double>(state.range(1)) * 0.01;
  const double r = std::is_same_v<F, SEMFilter> ? 1.0 / (2.0 * (1.0 - kRes)) : kRes;
  const std::vector<double>& in = sawInput();
  auto models = std::make_unique<F[]>(2);
  F* const lanes[2] = {&models[0], &models[1]};
  // Sized for two channels; with one channel only the first half of x, g, res and y is used. drift
  // has one entry per frame, shared by the channels, and stays zero.
  std::vector<double> x(2 * kBlock), g(2 * kBlock), res(2 * kBlock, r), drift(kBlock), y(2 * kBlock);
  for (int i = 0; i < kBlock; ++i)
    for (int c = 0; c < channels; ++c)
    {
      // Channels are interleaved by frame: with two of them, frame 64 starts at index 128. The
      // second channel gets the block reversed.
      x[static_cast<size_t>(i * channels + c)] = in[static_cast<size_t>(c ? kBlock - 1 - i : i)];
      g[static_cast<size_t>(i * channels + c)] = kG * (c ? 1.001 : 0.999);
    }
  for (auto _ : state)
  {
    for (int i = 0; i < kBlock; i += kRun)
    {
      const size_t at = static_cast<size_t>(i * channels);
      // The lane count is a template argument, so the runtime channel count has to choose between
      // two instantiations. The test runs once per 64-frame run, not per sample.
      if (channels == 2)
        F::template processTwoStageRun<2>(lanes, getLUT(), &x[at], &g[at], &res[at], kRun, analog, &drift[i], &y[at]);
      else
        F::template processTwoStageRun<1>(lanes, getLUT(), &x[at], &g[at], &res[at], kRun, analog, &drift[i], &y[at]);
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * channels * kBlock);
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * channels * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void twoStageRunArgs(benchmark::internal::Benchmark* b)
{
  // The order must match range(0) and range(1) in BM_TwoStageRun; analog is a percentage there, so
  // 100 becomes 1.0.
  b->ArgNames({"channels", "analog"});
  for (int channels : {1, 2})
    for (int analog : {0, 100})
      b->Args({channels, analog});
}

void BM_BaselineOnePole(benchmark::State& state)
{
  // Same input, loop and sink as BM_Model, so the difference between the two is what a model costs
  // beyond a minimal recursive filter.
  const std::vector<double>& in = sawInput();
  OnePole f;
  for (auto _ : state)
  {
    double acc = 0.0;
    for (int i = 0; i < kBlock; ++i)
      acc += f.process(in[static_cast<size_t>(i)], kG);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Up then down for one channel, a full chunk; reports ns per host sample.
void BM_OversamplerUpDown(benchmark::State& state)
{
  // Separate instances for the two directions, kept across iterations so that their state carries
  // on from chunk to chunk.
  auto up = std::make_unique<Oversampler4x>();
  auto down = std::make_unique<Oversampler4x>();
  std::vector<double> in(kMaxChunkSize), os(kBlock), out(kMaxChunkSize);
  // Taking every fourth sample leaves the same 110 Hz sawtooth at 48 kHz; the last index read is 4
  // * 1023 = 4092, inside the block.
  for (int i = 0; i < kMaxChunkSize; ++i)
    in[static_cast<size_t>(i)] = sawInput()[static_cast<size_t>(4 * i)];
  for (auto _ : state)
  {
    up->up4x(in.data(), os.data(), kMaxChunkSize, 0);
    down->down4x(os.data(), out.data(), kMaxChunkSize, 0);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_host_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kMaxChunkSize,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Baseline: sample-and-hold up, pick-every-fourth down.
void BM_BaselineCopyUpDown(benchmark::State& state)
{
  std::vector<double> in(kMaxChunkSize), os(kBlock), out(kMaxChunkSize);
  for (int i = 0; i < kMaxChunkSize; ++i)
    in[static_cast<size_t>(i)] = sawInput()[static_cast<size_t>(4 * i)];
  for (auto _ : state)
  {
    // Host sample i fills slots 4i to 4i + 3, so reading slot 4i below returns the input
    // unchanged.
    for (int i = 0; i < kMaxChunkSize; ++i)
      for (int k = 0; k < 4; ++k)
        os[static_cast<size_t>(4 * i + k)] = in[static_cast<size_t>(i)];
    benchmark::ClobberMemory();
    for (int i = 0; i < kMaxChunkSize; ++i)
      out[static_cast<size_t>(i)] = os[static_cast<size_t>(4 * i)];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_host_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kMaxChunkSize,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void modelArgs(benchmark::internal::Benchmark* b)
{
  // The order must match range(0) and range(1) in the model benchmarks. For SEMFilter, poles 2 and
  // 4 become false and true through poles > 2.
  b->ArgNames({"poles", "analog"});
  for (int poles : {2, 4})
    for (int analog : {0, 100})
      b->Args({poles, analog});
}
} // namespace

// Registered without arguments, since this benchmark reads no range; the model benchmarks need
// Apply to supply theirs.
BENCHMARK(BM_BaselineOnePole);
BENCHMARK(BM_Model<MoogFilter>)->Apply(modelArgs);
BENCHMARK(BM_Model<ProphetFilter>)->Apply(modelArgs);
BENCHMARK(BM_ModelPair<MoogFilter>)->Apply(modelArgs);
BENCHMARK(BM_ModelPair<ProphetFilter>)->Apply(modelArgs);
BENCHMARK(BM_ModelPair<SEMFilter>)->Apply(modelArgs);
BENCHMARK(BM_ModelPair<WaspFilter>)->Apply(modelArgs);
BENCHMARK(BM_Model<SEMFilter>)->Apply(modelArgs);
BENCHMARK(BM_Model<WaspFilter>)->Apply(modelArgs);
BENCHMARK(BM_TwoStageRun<SEMFilter>)->Apply(twoStageRunArgs);
BENCHMARK(BM_TwoStageRun<WaspFilter>)->Apply(twoStageRunArgs);
BENCHMARK(BM_BaselineCopyUpDown);
BENCHMARK(BM_OversamplerUpDown);

BENCHMARK_MAIN();
