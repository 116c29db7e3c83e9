#pragma once
// The model crossfade's two gains, the cosine and the sine of a quarter turn times the fade
// position, which runs from 0 to 1 in equal steps. The curve holds them for every step of one
// sample rate's fade, so the audio thread reads them instead of calling the math library.
#include "dsp/DspConstants.h"

#include <cstddef>
#include <vector>

inline constexpr double kFadeSeconds = 0.01; // model crossfade, bypass crossfade and fade-in

// The model fade's step per oversampled sample at a host rate (Hz).
inline double modelFadeStep(double sampleRate) noexcept
{
  return 1.0 / ((kOversampleFactor * sampleRate) * kFadeSeconds);
}

// The fade position one step on: 1 at most.
inline double advanceModelFade(double fade, double step) noexcept
{
  fade += step;
  return fade > 1.0 ? 1.0 : fade;
}

// The gains of the outgoing and the incoming model at a fade position, from the math library.
void modelFadeGains(double fade, double& fadeOut, double& fadeIn) noexcept;

class ModelFadeCurve
{
public:
  static constexpr int kMaxSteps = 8192; // a whole fade at host rates up to 204.8 kHz

  // Set-up thread: the gains at every step of a fade from 0 in steps of `step`. Allocates and calls
  // the math library only for a step it does not hold already: a host may stop processing, which
  // resets the engine, from its audio thread.
  void build(double step);

  // Audio thread: the gains at `fade`, reached after `steps` steps of a fade from 0. False where the
  // curve does not hold that position (a fade of another step size, or beyond the curve's end).
  bool gainsAt(int steps, double fade, double& fadeOut, double& fadeIn) const noexcept
  {
    if (steps < 0 || steps >= static_cast<int>(mPoints.size()))
      return false;
    const Point& p = mPoints[static_cast<std::size_t>(steps)];
    if (!(p.fade == fade))
      return false;
    fadeOut = p.fadeOut;
    fadeIn = p.fadeIn;
    return true;
  }

private:
  struct Point
  {
    double fade;
    double fadeOut;
    double fadeIn;
  };
  std::vector<Point> mPoints;
  double mStep = 0.0; // of the points held
};
