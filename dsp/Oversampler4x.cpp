#include "dsp/Oversampler4x.h"

#include <algorithm>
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

// Two doubles side by side in one SSE2 register: two independent sums, each lane rounding exactly
// as scalar code would.
using Lanes2 = double __attribute__((vector_size(16)));

inline Lanes2 loadLanes(const double* p) noexcept
{
  Lanes2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr int kDownGroup = 16;  // outputs summed side by side, two per register
constexpr int kDownBlock = 128; // outputs per phase split
constexpr int kPhaseLength = Oversampler4x::kUpSpan + kDownBlock;

// Where tap k reads for the block's first output in the phase split: in[4 i - k] lies in phase
// (-k) mod 4, (k + r) / 4 places before output i's own sample.
constexpr int downTapOffset(int k) noexcept
{
  const int r = (kOversampleFactor - k % kOversampleFactor) % kOversampleFactor;
  return r * kPhaseLength + Oversampler4x::kUpSpan - (k + r) / kOversampleFactor;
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

// Output i sums h[k] in[4 i - k] over the taps in tap order. Split into its four phases, the
// samples one tap reads for consecutive outputs lie side by side, so a group of outputs is summed
// in registers holding two outputs each: every output's sum keeps its own order, bit for bit.
void Oversampler4x::down4x(const double* in, double* out, int n, int channel) noexcept
{
  if (!validCall(n, channel))
    return;
  double* hist = mHistory[channel];
  const int len = kOversampleFactor * n;
  const double* h = mCoeffs;
  for (int b = 0; b < n; b += kDownBlock)
  {
    const int count = std::min(kDownBlock, n - b);
    const int padded = (count + kDownGroup - 1) / kDownGroup * kDownGroup;
    // phase[r kPhaseLength + j] is sample 4 (b + j - kUpSpan) + r of the input, the history before
    // it, zeros after.
    double phase[kOversampleFactor * kPhaseLength];
    const int fromInput = std::max(kUpSpan - b, 0);
    const int toInput = std::min(kUpSpan + padded, kUpSpan + n - b);
    for (int j = 0; j < fromInput; ++j)
      for (int r = 0; r < kOversampleFactor; ++r)
        phase[r * kPhaseLength + j] = hist[kOversampleFactor * j + r]; // b is 0 here
    for (int j = fromInput; j < toInput; ++j)
      for (int r = 0; r < kOversampleFactor; ++r)
        phase[r * kPhaseLength + j] = in[kOversampleFactor * (b + j - kUpSpan) + r];
    for (int j = toInput; j < kUpSpan + padded; ++j)
      for (int r = 0; r < kOversampleFactor; ++r)
        phase[r * kPhaseLength + j] = 0.0;
    for (int t = 0; t < padded; t += kDownGroup)
    {
      Lanes2 acc[kDownGroup / 2] = {};
      for (int k = 0; k < kTaps; ++k)
      {
        const double* x = phase + downTapOffset(k) + t;
        const Lanes2 hk = {h[k], h[k]};
        for (int q = 0; q < kDownGroup / 2; ++q)
          acc[q] += hk * loadLanes(x + 2 * q);
      }
      const int m = std::min(kDownGroup, count - t);
      for (int q = 0; q < m; ++q)
        out[b + t + q] = acc[q / 2][q % 2];
    }
  }
  if (len >= kHistory)
    std::memcpy(hist, in + len - kHistory, sizeof(double) * kHistory);
  else
  {
    std::memmove(hist, hist + len, sizeof(double) * static_cast<size_t>(kHistory - len));
    std::memcpy(hist + kHistory - len, in, sizeof(double) * static_cast<size_t>(len));
  }
}
