#include "dsp/Oversampler4x.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
using qvdsp::kPi;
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

// Two outputs' full sums side by side (two independent chains), each exactly as firAt.
inline void firPairAt(const double* h, const double* w0, const double* w1, double& out0, double& out1) noexcept
{
  double acc0 = 0.0;
  double acc1 = 0.0;
  for (int k = 0; k < Oversampler4x::kTaps; ++k)
  {
    acc0 += h[k] * w0[-k];
    acc1 += h[k] * w1[-k];
  }
  out0 = acc0;
  out1 = acc1;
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
}

void Oversampler4x::reset() noexcept
{
  std::memset(mHistory, 0, sizeof(mHistory));
}

// Only every fourth sample of the zero-stuffed signal is non-zero, so output phase p sums the taps
// p, p + 4, ... in tap order. The skipped products are signed zeros and the running sum is never -0,
// so adding them would change nothing: the result equals the full 33-tap sum bit for bit.
void Oversampler4x::up4x(const double* in, double* out, int n, int channel) noexcept
{
  if (!validCall(n, channel))
    return;
  double* hist = mHistory[channel]; // hist[4 m] holds input m - 8, the other slots stay zero
  const double* h = mCoeffs;
  // ext[kUpSpan + i] is input i; the first kUpSpan entries are the newest history inputs.
  double ext[2 * kUpSpan];
  for (int m = 0; m < kUpSpan; ++m)
    ext[m] = hist[kOversampleFactor * m];
  const int head = n < kUpSpan ? n : kUpSpan;
  for (int i = 0; i < head; ++i)
    ext[kUpSpan + i] = in[i];
  for (int i = 0; i < n; ++i)
  {
    const double* x = i < kUpSpan ? ext + kUpSpan + i : in + i; // x[-m] is input i - m
    double* o = out + kOversampleFactor * i;
    double acc0 = 0.0, acc1 = 0.0, acc2 = 0.0, acc3 = 0.0;
    for (int m = 0; m < kUpSpan; ++m)
    {
      acc0 += h[kOversampleFactor * m] * x[-m];
      acc1 += h[kOversampleFactor * m + 1] * x[-m];
      acc2 += h[kOversampleFactor * m + 2] * x[-m];
      acc3 += h[kOversampleFactor * m + 3] * x[-m];
    }
    acc0 += h[kTaps - 1] * x[-kUpSpan];
    o[0] = 4.0 * acc0;
    o[1] = 4.0 * acc1;
    o[2] = 4.0 * acc2;
    o[3] = 4.0 * acc3;
  }
  const double* last = n >= kUpSpan ? in + n - kUpSpan : ext + n;
  for (int m = 0; m < kUpSpan; ++m)
    hist[kOversampleFactor * m] = last[m];
}

// The first outputs read the history joined to the first inputs; the rest read the input in place.
void Oversampler4x::down4x(const double* in, double* out, int n, int channel) noexcept
{
  if (!validCall(n, channel))
    return;
  double* hist = mHistory[channel];
  const int len = kOversampleFactor * n;
  const double* h = mCoeffs;
  double ext[2 * kHistory];
  std::memcpy(ext, hist, sizeof(double) * kHistory);
  const int head = len < kHistory ? len : kHistory;
  std::memcpy(ext + kHistory, in, sizeof(double) * static_cast<size_t>(head));
  const int joined = n < kUpSpan ? n : kUpSpan;
  for (int i = 0; i < joined; ++i)
    out[i] = firAt(h, ext + kHistory + kOversampleFactor * i);
  int i = joined;
  for (; i + 1 < n; i += 2)
    firPairAt(h, in + kOversampleFactor * i, in + kOversampleFactor * (i + 1), out[i], out[i + 1]);
  if (i < n)
    out[i] = firAt(h, in + kOversampleFactor * i);
  const double* last = len >= kHistory ? in + len - kHistory : ext + len;
  std::memmove(hist, last, sizeof(double) * kHistory);
}
