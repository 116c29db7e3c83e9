#include "dsp/Oversampler4x.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kKaiserBeta = 8.0;

// Modified Bessel function of the first kind, order 0, from z^2 by its power series.
double besselI0FromSquare(double z2) noexcept
{
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= 31; ++k)
  {
    term = term * (z2 / (4.0 * k * k));
    sum = sum + term;
    if (term < sum * 1e-12)
      break;
  }
  return sum;
}

// The engine never breaks these limits; out-of-range calls write nothing.
bool validCall(int n, int channel) noexcept
{
  assert(n >= 0 && n <= kMaxChunkSize);
  assert(channel >= 0 && channel < kMaxChannels);
  return n > 0 && n <= kMaxChunkSize && channel >= 0 && channel < kMaxChannels;
}

// One full 33-tap sum, products added in tap order; w points at the newest sample.
inline double firAt(const double* h, const double* w) noexcept
{
  double acc = 0.0;
  for (int k = 0; k < Oversampler4x::kTaps; ++k)
    acc += h[k] * w[-k];
  return acc;
}
} // namespace

Oversampler4x::Oversampler4x() noexcept
{
  const double i0Beta = besselI0FromSquare(kKaiserBeta * kKaiserBeta);
  double sum = 0.0;
  for (int n = 0; n < kTaps; ++n)
  {
    const double m = static_cast<double>(n - 16);
    const double ideal = std::fabs(m) < 1e-12 ? 0.25 : std::sin(m * kPi / 4.0) / (m * kPi);
    const double x = m * 0.0625;
    double w = 0.0;
    if (std::fabs(x) < 1.0)
    {
      const double z = kKaiserBeta * std::sqrt(1.0 - x * x);
      w = besselI0FromSquare(z * z) / i0Beta;
    }
    mCoeffs[n] = ideal * w;
    sum += mCoeffs[n];
  }
  for (double& c : mCoeffs)
    c /= sum;
  reset();
  std::memset(mWork, 0, sizeof(mWork));
}

void Oversampler4x::reset() noexcept
{
  std::memset(mHistory, 0, sizeof(mHistory));
}

void Oversampler4x::up4x(const double* in, double* out, int n, int channel) noexcept
{
  if (!validCall(n, channel))
    return;
  double* w = mWork[channel];
  double* hist = mHistory[channel];
  const int len = kOversampleFactor * n;
  std::memset(w, 0, sizeof(double) * static_cast<size_t>(len + kHistory));
  std::memcpy(w, hist, sizeof(double) * kHistory);
  for (int i = 0; i < n; ++i)
    w[kHistory + kOversampleFactor * i] = in[i];
  const double* h = mCoeffs;
  for (int j = 0; j < len; ++j)
    out[j] = 4.0 * firAt(h, w + kHistory + j);
  std::memcpy(hist, w + len, sizeof(double) * kHistory);
}

void Oversampler4x::down4x(const double* in, double* out, int n, int channel) noexcept
{
  if (!validCall(n, channel))
    return;
  double* w = mWork[channel];
  double* hist = mHistory[channel];
  const int len = kOversampleFactor * n;
  std::memcpy(w, hist, sizeof(double) * kHistory);
  std::memcpy(w + kHistory, in, sizeof(double) * static_cast<size_t>(len));
  const double* h = mCoeffs;
  for (int i = 0; i < n; ++i)
    out[i] = firAt(h, w + kHistory + kOversampleFactor * i);
  std::memcpy(hist, w + len, sizeof(double) * kHistory);
}
