#pragma once
// The engine's sample loop: drive and the selected filter model over a run of oversampled samples,
// the channels side by side. Built for the baseline processor (QuillovarProcess.cpp) and for AVX2
// (ModelRunAvx2.cpp). Audio thread; no allocation, lock or system call.
#include "dsp/DspConstants.h"
#include "dsp/Lanes.h"
#include "dsp/MoogFilter.h"
#include "dsp/ProphetFilter.h"
#include "dsp/SEMFilter.h"
#include "dsp/WaspFilter.h"
#include "plugin/DriveStage.h"
#include "plugin/QuillovarDefs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// What every model run of one chunk reads; the tuning and drift arrays hold one value per frame.
struct ChunkControls {
  const FastMathLUT* lut;
  double inputGain;
  double r;        // resonance, 0..1
  float d;         // Drive, 0..1
  int poles;
  bool fourPole;
  double A;        // Analog, 0..1
  const double* tuning[kMaxChannels];
  const double* drift;
};

// Each model's instances, kMaxChannels of each.
struct ModelBank {
  MoogFilter* moog;
  SEMFilter* sem;
  ProphetFilter* prophet;
  WaspFilter* wasp;
};

namespace modelrun
{
inline constexpr double kResonanceDrive = 0.2; // resonance raised with the level of the driven input

// How the engine calls each model on N channels side by side: its resonance mapping and, through
// kModel, its drive curve. Lut: FastMathLUT, or a type that reads its tables.
template <class Filter>
struct ModelCall;

// The two ladders take the resonance term clamped to 1.
template <class Ladder, int Model>
struct LadderCall
{
  static constexpr int kModel = Model;
  template <int N, class Lut>
  static void step(Ladder* const* f, const Lut& lut, const double* x, const double* g, const double* resMod,
                   int poles, bool, double A, double drift, double* y) noexcept
  {
    double res[qvdsp::kLanes<N>];
    for (int c = 0; c < N; ++c)
      res[c] = std::min(resMod[c], 1.0);
    Ladder::template processLanes<N>(f, lut, x, g, res, poles, A, drift, y);
  }
};

template <>
struct ModelCall<MoogFilter> : LadderCall<MoogFilter, kModelMoog>
{
};

inline constexpr int kRunLength = 64; // oversampled samples a model with a run form takes at once

// The S-Filter takes a quality; its two stages take a run of samples at once.
template <>
struct ModelCall<SEMFilter>
{
  static constexpr int kModel = kModelSEM;
  static double quality(double resMod) noexcept { return 1.0 / std::max(2.0 * (1.0 - std::min(resMod, 0.99)), 0.02); }
  template <int N, class Lut>
  static void step(SEMFilter* const* f, const Lut& lut, const double* x, const double* g, const double* resMod, int,
                   bool fourPole, double A, double drift, double* y) noexcept
  {
    double Q[qvdsp::kLanes<N>];
    for (int c = 0; c < N; ++c)
      Q[c] = quality(resMod[c]);
    SEMFilter::processLanes<N>(f, lut, x, g, Q, fourPole, A, drift, y);
  }
  static bool takesRuns(const ChunkControls& c) noexcept { return c.fourPole; }
  // n samples, interleaved by sample (x[i N + c]), drift one value per sample.
  template <int N, class Lut>
  static void run(SEMFilter* const* f, const Lut& lut, const double* x, const double* g, const double* resMod, int n,
                  double A, const double* drift, double* y) noexcept
  {
    double Q[qvdsp::kLanes<kRunLength * N>];
    for (int i = 0; i < n * N; ++i)
      Q[i] = quality(resMod[i]);
    SEMFilter::processTwoStageRun<N>(f, lut, x, g, Q, n, A, drift, y);
  }
};

template <>
struct ModelCall<ProphetFilter> : LadderCall<ProphetFilter, kModelProphet>
{
};

// The W-Filter's two stages take a run of samples at once.
template <>
struct ModelCall<WaspFilter>
{
  static constexpr int kModel = kModelWasp;
  static double resonance(double resMod) noexcept { return std::min(resMod, 0.99); }
  template <int N, class Lut>
  static void step(WaspFilter* const* f, const Lut& lut, const double* x, const double* g, const double* resMod,
                   int poles, bool, double A, double drift, double* y) noexcept
  {
    double res[qvdsp::kLanes<N>];
    for (int c = 0; c < N; ++c)
      res[c] = resonance(resMod[c]);
    WaspFilter::processLanes<N>(f, lut, x, g, res, poles, A, drift, y);
  }
  static bool takesRuns(const ChunkControls& c) noexcept { return c.poles >= 3; }
  // n samples, interleaved by sample (x[i N + c]), drift one value per sample.
  template <int N, class Lut>
  static void run(WaspFilter* const* f, const Lut& lut, const double* x, const double* g, const double* resMod,
                  int n, double A, const double* drift, double* y) noexcept
  {
    double res[qvdsp::kLanes<kRunLength * N>];
    for (int i = 0; i < n * N; ++i)
      res[i] = resonance(resMod[i]);
    WaspFilter::processTwoStageRun<N>(f, lut, x, g, res, n, A, drift, y);
  }
};

// The drive stage's output x, the resonance term and the tuning g of channel ch at oversampled
// sample i. NoDrive: Drive is +0, where the drive stage is the identity.
template <int Model, bool NoDrive, class Lut>
[[gnu::always_inline]] inline void modelInputs(const Lut& lut, const double* const* in, int ch, int i,
                                               const ChunkControls& c, double& x, double& resMod, double& g) noexcept
{
  const double xd = in[ch][i] * c.inputGain;
  resMod = c.r * (1.0 + kResonanceDrive * lut.tanhLookup(std::fabs(xd)));
  x = NoDrive && driveIsIdentity(Model, xd) ? xd : applyDrive(lut, Model, xd, c.d);
  g = c.tuning[ch][i / kOversampleFactor];
}

// A model whose output left the finite range starts again from silence.
template <class Filter>
[[gnu::always_inline]] inline void storeOutput(Filter& f, double y, double& out) noexcept
{
  if (std::isfinite(y))
    out = y;
  else
  {
    f.reset();
    out = 0.0;
  }
}

// runFilter for a model that takes runs of samples: the inputs of up to kRunLength samples gathered,
// then the model over them at once. Such a model's output is a table read over a divisor of at
// least 1, always finite, so no reset falls inside a run.
template <class Filter, bool NoDrive, int N, class Lut>
void runFilterInRuns(const Lut& lut, Filter* filters, const double* const* in, double* const* out, int outBase,
                     int begin, int end, const ChunkControls& c) noexcept
{
  using Call = ModelCall<Filter>;
  Filter* lanes[qvdsp::kLanes<N>];
  for (int ch = 0; ch < N; ++ch)
    lanes[ch] = &filters[ch];
  for (int start = begin; start < end; start += kRunLength)
  {
    const int n = std::min(kRunLength, end - start);
    constexpr std::size_t kValues = qvdsp::kLanes<kRunLength * N>;
    double x[kValues], g[kValues], resMod[kValues], drift[kRunLength], y[kValues];
    for (int j = 0; j < n; ++j)
    {
      for (int ch = 0; ch < N; ++ch)
        modelInputs<Call::kModel, NoDrive>(lut, in, ch, start + j, c, x[j * N + ch], resMod[j * N + ch],
                                           g[j * N + ch]);
      drift[j] = c.drift[(start + j) / kOversampleFactor];
    }
    Call::template run<N>(lanes, lut, x, g, resMod, n, c.A, drift, y);
    for (int j = 0; j < n; ++j)
      for (int ch = 0; ch < N; ++ch)
        storeOutput(filters[ch], y[j * N + ch], out[ch][start + j - outBase]);
  }
}

// Drive and one model over the oversampled samples [begin, end) of N channels side by side into
// out[ch][i - outBase]; in and out may be the same buffers. NoDrive: Drive is +0, where the drive
// stage is the identity.
template <class Filter, bool NoDrive, int N, class Lut>
void runFilter(const Lut& lut, Filter* filters, const double* const* in, double* const* out, int outBase, int begin,
               int end, const ChunkControls& c) noexcept
{
  using Call = ModelCall<Filter>;
  if constexpr (requires { Call::takesRuns(c); })
    if (Call::takesRuns(c))
      return runFilterInRuns<Filter, NoDrive, N>(lut, filters, in, out, outBase, begin, end, c);
  Filter* lanes[qvdsp::kLanes<N>];
  for (int ch = 0; ch < N; ++ch)
    lanes[ch] = &filters[ch];
  for (int i = begin; i < end; ++i)
  {
    const int frame = i / kOversampleFactor;
    double x[qvdsp::kLanes<N>], g[qvdsp::kLanes<N>], resMod[qvdsp::kLanes<N>], y[qvdsp::kLanes<N>];
    for (int ch = 0; ch < N; ++ch)
      modelInputs<Call::kModel, NoDrive>(lut, in, ch, i, c, x[ch], resMod[ch], g[ch]);
    Call::template step<N>(lanes, lut, x, g, resMod, c.poles, c.fourPole, c.A, c.drift[frame], y);
    for (int ch = 0; ch < N; ++ch)
      storeOutput(filters[ch], y[ch], out[ch][i - outBase]);
  }
}

template <class Filter, class Lut>
void runFilter(const Lut& lut, Filter* filters, int nChannels, const double* const* in, double* const* out,
               int outBase, int begin, int end, const ChunkControls& c) noexcept
{
  const bool noDrive = std::bit_cast<std::uint32_t>(c.d) == 0u;
  if (nChannels == 2)
    noDrive ? runFilter<Filter, true, 2>(lut, filters, in, out, outBase, begin, end, c)
            : runFilter<Filter, false, 2>(lut, filters, in, out, outBase, begin, end, c);
  else
    noDrive ? runFilter<Filter, true, 1>(lut, filters, in, out, outBase, begin, end, c)
            : runFilter<Filter, false, 1>(lut, filters, in, out, outBase, begin, end, c);
}

// The model numbered `model` (an EFilterModel) of the bank over [begin, end) of 1 or 2 channels;
// any other number writes silence.
template <class Lut>
void runModel(const Lut& lut, const ModelBank& bank, int model, int nChannels, const double* const* in,
              double* const* out, int outBase, int begin, int end, const ChunkControls& c) noexcept
{
  switch (model)
  {
  case kModelMoog:
    return runFilter(lut, bank.moog, nChannels, in, out, outBase, begin, end, c);
  case kModelSEM:
    return runFilter(lut, bank.sem, nChannels, in, out, outBase, begin, end, c);
  case kModelProphet:
    return runFilter(lut, bank.prophet, nChannels, in, out, outBase, begin, end, c);
  case kModelWasp:
    return runFilter(lut, bank.wasp, nChannels, in, out, outBase, begin, end, c);
  default:
    for (int ch = 0; ch < nChannels; ++ch)
      for (int i = begin; i < end; ++i)
        out[ch][i - outBase] = 0.0;
  }
}
} // namespace modelrun
