/*
 * Tabulates the crossfade gains by stepping through advanceModelFade, so gainsAt's exact
 * comparison succeeds for a fade advanced the same way.
 */
#include "plugin/ModelFadeCurve.h"

#include <cmath>

void modelFadeGains(double fade, double& fadeOut, double& fadeIn) noexcept
{
  const double theta = fade * qvdsp::kPi * 0.5;
  fadeOut = std::cos(theta);
  fadeIn = std::sin(theta);
}

void ModelFadeCurve::build(double step)
{
  if (step == mStep && !mPoints.empty())
    return;
  mStep = step;
  mPoints.clear();
  // A step of 0.25 stores 0, 0.25, 0.5 and 0.75, never 1.
  for (double fade = 0.0; fade < 1.0 && mPoints.size() < static_cast<std::size_t>(kMaxSteps);
       fade = advanceModelFade(fade, step))
  {
    Point p{fade, 0.0, 0.0};
    modelFadeGains(fade, p.fadeOut, p.fadeIn);
    mPoints.push_back(p);
  }
}
