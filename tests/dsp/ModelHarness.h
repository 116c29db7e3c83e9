/*
 * Gives the filter tests one way to call all four models, although their process functions take
 * resonance and poles differently. runModel picks the ModelHarness specialisation for the filter
 * type, which limits or converts the shared resonance and forwards the call with the common table.
 * The helpers below it compare or copy filter fields directly.
 */
#pragma once

#include "dsp/MoogFilter.h"
#include "dsp/ProphetFilter.h"
#include "dsp/SEMFilter.h"
#include "dsp/WaspFilter.h"

#include <cstring>
#include <memory>
#include <type_traits>

// Calls every model with the engine's shared control values (resonance r, poles 2 or 4).
template <class F>
struct ModelHarness;

// The ladders share their lanes, refresh timing and resonance clamp.
template <class F>
struct LadderHarness
{
  static constexpr int kLanes = 4;
  // Counted in calls from 1: the noise counter starts at 16 and a redraw happens when it reads
  // 511, so at call 496 and then every 512 calls.
  static constexpr int kFirstRefresh = 496;
  static constexpr int kRefreshPeriod = 512;
  template <class Lut>
  static double run(F& f, const Lut& lut, double x, double g, double r, int poles, double analog,
                    double drift)
  {
    // Written so that a NaN resonance fails the comparison and becomes 1.
    return f.process(lut, x, g, r < 1.0 ? r : 1.0, poles, analog, drift);
  }
};

template <>
struct ModelHarness<MoogFilter> : LadderHarness<MoogFilter>
{
};

template <>
struct ModelHarness<ProphetFilter> : LadderHarness<ProphetFilter>
{
};

template <>
struct ModelHarness<SEMFilter>
{
  static constexpr int kLanes = 2;
  static constexpr int kFirstRefresh = 368;
  static constexpr int kRefreshPeriod = 384;
  template <class Lut>
  static double run(SEMFilter& f, const Lut& lut, double x, double g, double r, int poles,
                    double analog, double drift)
  {
    // Turns resonance into a quality, Q = 1 / (2 (1 - r)): r = 0 gives 0.5, r = 0.5 gives 1, and r
    // of 0.99 or more, or NaN, gives about 50.
    const double damp = 2.0 * (1.0 - (r < 0.99 ? r : 0.99));
    return f.process(lut, x, g, 1.0 / (damp > 0.02 ? damp : 0.02), poles > 2, analog, drift);
  }
};

template <>
struct ModelHarness<WaspFilter>
{
  static constexpr int kLanes = 2;
  static constexpr int kFirstRefresh = 496;
  static constexpr int kRefreshPeriod = 512;
  template <class Lut>
  static double run(WaspFilter& f, const Lut& lut, double x, double g, double r, int poles,
                    double analog, double drift)
  {
    return f.process(lut, x, g, r < 0.99 ? r : 0.99, poles, analog, drift);
  }
};

template <class F>
double runModel(F& f, double x, double g, double r, int poles, double analog, double drift = 0.0)
{
  return ModelHarness<F>::run(f, getLUT(), x, g, r, poles, analog, drift);
}

// Lets copyKeptByReset compile for models without this field.
template <class F>
constexpr bool hasGainJitter = requires(F f) { f.mGainJitter; };

// Every field, bit for bit (the models are plain records without padding).
template <class F>
bool sameFields(const F& a, const F& b)
{
  // memcmp tells +0 from -0 and compares NaN payloads.
  static_assert(std::is_trivially_copyable_v<F>);
  return std::memcmp(&a, &b, sizeof(F)) == 0;
}

// The fields that reset keeps.
template <class F>
void copyKeptByReset(F& dst, const F& src)
{
  for (int i = 0; i < ModelHarness<F>::kLanes; ++i)
    dst.mNoise[i] = src.mNoise[i];
  if constexpr (hasGainJitter<F>)
    dst.mGainJitter = src.mGainJitter;
}
