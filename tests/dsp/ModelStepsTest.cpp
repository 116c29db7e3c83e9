/*
 * Recomputes every model's output sample by sample in plain scalar code and compares it, and at
 * the end of each run the stored fields, with the real filter. ladderProcess covers both ladders,
 * while semProcess and waspProcess share solveStage; all three start with openingSteps, which
 * advances the noise and drift that the stage gains then read. The rewritten state must see
 * exactly the same calls as the filter, because iteration counts, early exits and noise redraws
 * depend on what came before. Two further tests check the CMOS curve and the oversampler taps on
 * their own.
 */
#include "ModelHarness.h"
#include "dsp/Oversampler4x.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Each model against a plain, step-by-step rewrite of its defining computation with every
// constant written out in place: catches a slipped constant, sign or order that the
// behavioural tests cannot see. Only the table lookups are shared with the code under test.
namespace
{
// An absolute limit, leaving room for rounding where the two computations order their operations
// differently.
constexpr double kTol = 1e-9;

double T(double v) { return getLUT().tanhLookup(v); }
double Sd(double v) { return getLUT().sech2Lookup(v); }
double E(double v) { return getLUT().expLookup(v); }
// A NaN in v gives m, here and in maxN, because a plain comparison would let it through.
double minN(double v, double m) { return std::isnan(v) ? m : (v < m ? v : m); }
double maxN(double v, double m) { return std::isnan(v) ? m : (v > m ? v : m); }
// Unlike minN and maxN this passes a NaN on, since both comparisons fail.
double clampN(double v, double lo, double hi) { return v > hi ? hi : (v < lo ? lo : v); }

// Constants of the noise and drift steps, one row per model. A redraw happens when the counter
// exceeds limit; the first lanes draws become stage noise and the fifth, where there is one,
// becomes the gain jitter. Other draws just advance the seed, as the third one does for the
// W-Filter.
struct DriftRow
{
  std::uint32_t seed;
  int limit;
  int draws;
  int lanes;
  double KA;
  double RATE;
  double J;
};
const DriftRow kMoogRow{2834298220u, 510, 5, 4, 1.1, 0.00014, 0.0046};
const DriftRow kProphetRow{71843515u, 510, 5, 4, 1.12, 0.00012, 0.0044};
const DriftRow kSemRow{2113828416u, 382, 2, 2, 0.5, 5e-05, 0.0};
const DriftRow kWaspRow{1632898422u, 510, 3, 2, 0.6, 5e-05, 0.0};

// With zero noise at the start, only the drift input can move the walk until the first redraw.
struct Drift
{
  std::uint32_t seed;
  std::int32_t counter = 16;
  double noise[4] = {0, 0, 0, 0};
  double walk[4] = {0, 0, 0, 0};
  double jitter = 1.0;
};

// Bends the control into the amount A and caps it at 1: 0.35 gives about 0.292, 0.6 gives about
// 0.608, and from about 0.84 upwards the result is 1.
double analogA(double analog)
{
  const double a = analog < 0 ? 0 : (analog > 1 ? 1 : analog);
  const double A = 1.3 * a * (0.45 + 0.55 * a);
  return A < 1 ? A : 1;
}

// Noise refresh and drift walk.
void openingSteps(Drift& n, const DriftRow& row, double A, double drift)
{
  // The value before the increment is tested. Starting at 16 with limit 510, the test first
  // succeeds on call 496, and resetting to 0 makes the next redraw come 512 calls later.
  const std::int32_t c = n.counter;
  n.counter = c + 1;
  if (c > row.limit)
  {
    std::uint32_t s = n.seed;
    for (int d = 0; d < row.draws; ++d)
    {
      // Relies on unsigned 32-bit wraparound; the scaling below maps the seed to a value from -1
      // up to, but not including, 1.
      s = s * 1664525u + 1013904223u;
      const double v = 2.0 * (static_cast<double>(s) / 4294967296.0) - 1.0;
      if (d < row.lanes)
        n.noise[d] = v;
      else if (d == 4)
        n.jitter = 1 + row.J * v * A;
    }
    n.seed = s;
    n.counter = 0;
  }
  // Zero at A = 0, so noise then has no effect on the walk. For the M-Filter at A = 1 it is 6e-6 x
  // 9.8 = 5.88e-5.
  const double AMP = (6e-6 * A) * (1 + 8 * (row.KA * A));
  // A slow one-pole follower: the walk heads for 0.15 x drift plus noise x AMP / RATE. The noise
  // is held between redraws, so the target moves in steps but the walk does not.
  for (int i = 0; i < row.lanes; ++i)
    n.walk[i] = n.walk[i] + (n.noise[i] * AMP + row.RATE * (0.15 * drift - n.walk[i]));
}

// ----- the ladders -----

struct Ladder
{
  // Chooses the P-Filter's constants and formulas in ladderProcess; false means the M-Filter's.
  bool prophet;
  double state[4] = {0, 0, 0, 0};
  double out[4] = {0, 0, 0, 0};
  // Stage outputs of the previous call. They stay fixed during the iteration, whereas out is
  // overwritten by each evaluation.
  double prev[4] = {0, 0, 0, 0};
  double mmExp[4];
  double mmGain[4];
  double lastRes = 0;
  Drift n;
};

// The initialisers follow the order of the fields, so reordering Ladder would shift the values.
// The seed is set afterwards because Drift has no default for it.
Ladder newMoog()
{
  Ladder f{false, {}, {}, {}, {0.044636165406554934, 0.013375940416008234, 0.025575033407658338, 0.04359973208978772},
           {-0.013530367305502295, -0.0030321596190333367, 0.008414285173639655, 0.00959468873217702}, 0, {}};
  f.n.seed = kMoogRow.seed;
  return f;
}

Ladder newProphet()
{
  Ladder f{true, {}, {}, {}, {-0.0783556754142046, -0.08725178483873607, -0.011414225399494174, -0.03274879839271307},
           {0.010772993671707809, -0.01663190749939531, -0.021412704424001276, -0.02899635768961161}, 0, {}};
  f.n.seed = kProphetRow.seed;
  return f;
}

double ladderProcess(Ladder& f, double x, double g, double res, int poles, double analog, double drift)
{
  const bool P5 = f.prophet;
  const double xin = x + 1e-30;
  // Returns before anything is advanced: a call with negligible tuning leaves even the noise
  // counter as it was.
  if (g < 1e-10)
    return xin;
  const double A = analogA(analog);
  // Has to come before the stage gains and the feedback, which use this call's walk and jitter.
  openingSteps(f.n, P5 ? kProphetRow : kMoogRow, A, drift);
  const double y0 = f.prev[0], y1 = f.prev[1], y2 = f.prev[2];
  const double P = poles < 3 ? T(1.8 * std::fabs(y1)) : T(1.8 * std::fabs(y2));
  const double Qd = E(0.3 * drift * A);
  const double S = P5 ? 2.2 * A : 2 * A;
  double X[4];
  for (int i = 0; i < 4; ++i)
  {
    const double Ti = P5 ? T(2 * f.prev[i]) : T(3.2 * f.prev[i]);
    // S is 0 at A = 0, which leaves just the walk in the exponent.
    X[i] = E((f.mmExp[i] + (P5 ? 0.048 : 0.052) * S * Ti) * S + f.n.walk[i]);
  }
  f.lastRes = res;
  // Maps the tuning into the range 0 to 1: g = 1.4 gives about 0.583, g = 0.3 about 0.231.
  const double G = g / (g + 1);
  const double U = xin * (1 + 0.18 * res) * (1 + (P5 ? 0.09 : 0.06) * A * (1 - G)) / (1 + 0.22 * res);
  // Offsets added to the stage arguments. They come from the input and the previous call's
  // outputs, so they are constant during the iteration and have no part in its slope, and they
  // vanish at A = 0.
  double O[4];
  if (P5)
  {
    const double A1 = 1.18 * A;
    O[0] = 0.11 * A * T(1.35 * U);
    O[1] = 0.058 * A1 * T(U * (1 + 1.1 * std::fabs(y0)));
    O[2] = 0.047 * A1 * T(y0 * (1 + 0.9 * std::fabs(y1)));
    O[3] = 0.036 * A1 * T(y1 * (1 + 0.8 * std::fabs(y2)));
  }
  else
  {
    const double A1 = 1.05 * A;
    O[0] = 0.092 * A * T(1.5 * U);
    O[1] = 0.068 * A1 * T(U * (1 + 1.5 * std::fabs(y0))) * (1 + 0.5 * std::fabs(y0));
    O[2] = 0.055 * A1 * T(y0 * (1 + 1.2 * std::fabs(y1))) * (1 + 0.5 * std::fabs(y1));
    O[3] = 0.042 * A1 * T(y1 * (1 + std::fabs(y2))) * (1 + 0.5 * std::fabs(y2));
  }
  const double B = P5 ? G * (1 + A * 0.4 * 0.06 * P) * Qd : G * (1 + A * 0.4025 * 0.08 * P) * Qd;
  double K[4];
  for (int i = 0; i < 4; ++i)
    K[i] = (1 + S * f.mmGain[i]) * B * X[i];
  const double k = P5 ? 4 * res * f.n.jitter : 4 * res * (1 - 0.15 * G) * f.n.jitter;
  // Leak applied to the states, slightly below 1: res = 0.85 at A = 1 gives about 0.99997.
  const double Lk = (1 - 1.5e-7 * (1 + 2 * res)) - 3e-5 * A;
  // Share of the previous output mixed into each stage's new one; 0.05 remains even at A = 0.
  const double c = P5 ? 0.05 + 0.155 * A : 0.05 + 0.115 * A;
  const double A2 = P5 ? 0.45 * A : 0.5175 * A;
  const double DK = P5 ? 0.85 + 0.06 * A2 : 0.85 + 0.04 * A2;
  const double q = P5 ? 0.04 * A2 : 0.02 * A2;
  // Upper limit on evaluations, from 2 to 5. Four poles with res = 0.85 and g = 0.3 give 2 + 1 + 1
  // + 0 = 4.
  const int N = 2 + (poles > 2 ? 1 : 0) + (res > 0.75 ? 1 : 0) + (G > 0.45 ? 1 : 0);

  double t[4], d[4];
  // One Newton evaluation for the loop around the ladder. From a guess e of the last stage's
  // output it forms the feedback, runs the four stages, and returns the limited step to subtract
  // from e. It also leaves t, d and f.out filled in, and the commit after the loop uses those.
  auto evaluate = [&](double e) {
    // The M-Filter reads out[2] before the stages below overwrite it, so the first evaluation sees
    // the previous call's value and later ones that of the evaluation before.
    const double v = P5 ? DK * e : DK * e * (1 - 0.08 * std::fabs(f.out[2]));
    const double fv = T(v), fd = Sd(v);
    const double F = fv + q * fv * fv;
    const double Fd = (1 + 2 * q * fv) * DK * fd;
    const double D = 1 + 0.35 * f.lastRes * std::fabs(e);
    const double u = U - k * F / D;
    // Slope of D with respect to e, with its sign turned: D grows with |e|, so the sign depends on
    // the side of zero.
    const double sigma = e >= 0 ? -0.35 * f.lastRes : 0.35 * f.lastRes;
    const double dU = minN(-k * (Fd / D + F * sigma / (D * D)), 0.0); // min(0, .), NaN gives 0
    double p = u;
    for (int i = 0; i < 4; ++i)
    {
      const double arg = p - f.state[i] + O[i];
      t[i] = T(arg);
      d[i] = Sd(arg);
      f.out[i] = (1 - c) * (f.state[i] + K[i] * t[i]) + c * f.prev[i];
      p = f.out[i];
    }
    const double r = f.out[3] - e;
    double Pi = (K[0] * d[0]) * (K[1] * d[1]);
    if (poles >= 3)
      Pi = Pi * (K[2] * d[2]) * (K[3] * d[3]);
    // As dU is never above 0, J stays at or below -1 while the stage product is not negative. The
    // floor that follows keeps the division away from zero.
    double J = dU * Pi - 1;
    if (std::fabs(J) < 1e-6)
      J = J < 0 ? -1e-6 : 1e-6;
    // Large residuals are damped before the clamp: r = 0.2 with J = -1 gives -0.2 / 1.1, about
    // -0.18, and subtracting it raises e.
    return clampN((r / J) / (1 + 0.5 * std::fabs(r)), -10, 10);
  };
  // Starts from the previous call's last stage, which is close to the answer for a slowly changing
  // signal.
  double e = f.out[3];
  e = e - evaluate(e);
  for (int n = 1; n < N; ++n)
  {
    const double s = evaluate(e);
    // A step this small ends the loop without being applied. The stage outputs are those of the
    // latest evaluation in either case, so the final change to e never reaches them.
    if (std::fabs(s) < 1e-5)
      break;
    e = e - s;
  }
  // Trapezoidal commit: a stage's output used the state plus K t, and the state itself moves on by
  // twice that. t must come from the last evaluation.
  for (int i = 0; i < 4; ++i)
    f.state[i] = (f.state[i] + 2 * K[i] * t[i]) * Lk;
  for (int i = 0; i < 4; ++i)
    f.prev[i] = f.out[i];
  // Both settings run all four stages; the 2-pole one takes its output after the second.
  const double y = poles < 3 ? f.out[1] : f.out[3];
  const double drive = P5 ? 1 + 0.09 * (0.5 * A) : 1 + 0.092 * A2;
  return T(drive * y) / (1 + 0.15 * A);
}

// ----- the state-variable models -----

struct Svf
{
  double low[2] = {0, 0};
  double band[2] = {0, 0};
  // Highpass value solved on the previous call, where the next Newton iteration starts.
  double guess[2] = {0, 0};
  double prev[2] = {0, 0};
  double mmExp[2];
  double mmGain[2];
  Drift n;
};

Svf newSem()
{
  Svf f{{}, {}, {}, {}, {-0.025450001601129774, -0.036458321865648034}, {0.017746064784005283, -0.0004701581597328186}, {}};
  f.n.seed = kSemRow.seed;
  return f;
}

Svf newWasp()
{
  Svf f{{}, {}, {}, {}, {-0.08416606729850173, -0.03864647882059216}, {-0.016947066877037287, -0.007188672563061118}, {}};
  f.n.seed = kWaspRow.seed;
  return f;
}

struct StageOut
{
  double out;
  // Bandpass value from the last evaluation, before the integrators commit; the S-Filter adds a
  // share of it to its output.
  double band;
};

// One stage: Newton on the highpass h, then the integrators commit; sat(x, deriv) is the
// stage saturator, fed h + beta and bp + beta.
template <class Sat>
StageOut solveStage(Svf& f, int s, double v, double gS, double beta, double k, int N,
                    double bandShare, double A, double c, Sat sat)
{
  double h = f.guess[s];
  double w1 = 0, w2 = 0, bp = 0, lp = 0, delta = 0;
  // Evaluates both integrators at the current h, then corrects h. The order matters: w1, bp, w2
  // and lp belong to the h before the correction, and these are what gets committed.
  auto evaluate = [&] {
    double d1, d2;
    w1 = sat(h + beta, d1);
    bp = f.band[s] + gS * w1;
    w2 = sat(bp + beta, d2);
    lp = f.low[s] + gS * w2;
    const double r = h - (v - k * bp - lp);
    // Derivative of the residual with respect to h. With gS = 0.2, k = 1 and both slopes 1 it is 1
    // + 0.2 + 0.04 = 1.24.
    double J = 1 + k * (gS * d1) + (gS * d1) * (gS * d2);
    if (std::fabs(J) < 1e-6)
      J = J < 0 ? -1e-6 : 1e-6;
    delta = clampN((r / J) / (1 + 0.5 * std::fabs(r)), -5, 5);
    h = h - delta;
  };
  evaluate();
  for (int i = 1; i < N; ++i)
  {
    evaluate();
    // Tested after the step has been applied to h, unlike in the ladders, and no earlier than the
    // second evaluation.
    if (std::fabs(delta) < 1e-5)
      break;
  }
  f.band[s] = (f.band[s] + 2 * gS * w1) * 0.999999;
  f.low[s] = (f.low[s] + 2 * gS * w2) * 0.999999;
  double o = lp + bandShare * bp * A;
  o = o * (1 - c) + c * f.prev[s];
  // Replaced before it is stored, so that a non-finite output is neither returned nor blended into
  // the next call.
  if (!std::isfinite(o))
    o = 0;
  if (!std::isfinite(h))
    h = 0;
  f.guess[s] = h;
  f.prev[s] = o;
  return {o, bp};
}

double semProcess(Svf& f, double x, double g, double Q, bool fourPole, double analog, double drift)
{
  const double xin = x + 1e-30;
  if (g < 1e-10)
    return xin;
  const double A = analogA(analog);
  openingSteps(f.n, kSemRow, A, drift);
  // Must be read before the first stage is solved, because solveStage overwrites prev[0].
  const double P = T(1.8 * std::fabs(f.prev[0]));
  const double G = g / (g + 1);
  const double Gc = minN(G, 0.95);
  // The clamped quality sets the damping, but the evaluation count below compares the unclamped Q.
  // Q = 0.3 becomes 0.5 here and so k = 2.
  const double Qc = clampN(Q, 0.5, 50);
  const double k = 1 / maxN(Qc, 0.1);
  const int N = 2 + (fourPole ? 1 : 0) + (Q > 0.75 ? 1 : 0) + (Gc > 0.45 ? 1 : 0);
  const double q = Qc * 0.003;
  const double U = xin * (1 + 0.18 * q) * (1 + 0.09 * A * (1 - Gc)) / (1 + 0.25 * q);
  const double beta = 0.075 * A * T(1.2 * U);
  const double c = 0.12 * A;
  const double B = 1 + A * 0.4025 * 0.08 * P;
  auto stageGain = [&](int s) {
    // Limits the exponent to 1.5 either way, and the finished gain is capped at 0.985.
    const double e = clampN(f.n.walk[s] + 0.2 * drift * A + f.mmExp[s] * 1.61 * A, -1.5, 1.5);
    return minN(Gc * B * (1 + f.mmGain[s] * 1.61 * A) * E(e), 0.985);
  };
  auto sat = [](double x, double& deriv) {
    deriv = Sd(x);
    return T(x);
  };
  StageOut y = solveStage(f, 0, U, stageGain(0), beta, k, N, 0.028, A, c, sat);
  if (fourPole)
  {
    const double g1 = stageGain(1);
    // The second stage gets the first one's output plus a saturated share of the input, which
    // vanishes at A = 0.
    const double V = y.out + (1 + 0.35 * std::fabs(y.out)) * (A * 0.7475 * 0.055) * T(U * (1 + 1.2 * std::fabs(y.out)));
    y = solveStage(f, 1, V, g1, beta, k, N, 0.028, A, c, sat);
  }
  return T((1 + A * 0.483 * 0.1265) * (y.out + 0.08 * y.band)) / (1 + 0.135 * A);
}

double cmos(double x, double a, double b, double& deriv)
{
  const double u = x * a;
  // The slope of the value below, with 0.333333 x 3 taken as 1. The squared term is even in x, so
  // the curve is lopsided: with b = 0.07 it levels off near 0.403 above and -0.263 below.
  deriv = a * (Sd(3 * u) + 2 * b * u * Sd(u * u));
  return 0.333333 * T(3 * u) + b * T(u * u);
}

double waspProcess(Svf& f, double x, double g, double res, int poles, double analog, double drift)
{
  const double xin = x + 1e-30;
  if (g < 1e-10)
    return xin;
  const double A = analogA(analog);
  openingSteps(f.n, kWaspRow, A, drift);
  const double P = T(1.8 * std::fabs(f.prev[0]));
  const double G = g / (g + 1);
  const double Gc = minN(G, 0.95);
  // Damping falls as res rises: 0.95 gives 0.1, and from 0.99 on it stays at 0.02.
  const double k = 2 * (1 - minN(res, 0.99));
  const int N = 2 + (poles > 2 ? 1 : 0) + (res > 0.75 ? 1 : 0) + (Gc > 0.45 ? 1 : 0);
  const double U = xin * (1 + 0.18 * res) * (1 + 0.075 * A * (1 - Gc)) / (1 + 0.6 * res) / (1 + 0.25 * res);
  const double beta = 0.12 * A * T(1.8 * U);
  const double a = 1 + 0.3 * A;
  const double b = 0.07 + 0.08 * A;
  const double c = 0.065 * A;
  const double B = 1 + A * 0.35 * 0.12 * P;
  auto stageGain = [&](int s) {
    const double e = clampN(f.n.walk[s] + 0.3 * drift * A + f.mmExp[s] * 0.9 * A, -1.5, 1.5);
    return minN(Gc * B * (1 + f.mmGain[s] * 0.9 * A) * E(e), 0.985);
  };
  auto solve = [&](int s, double v, double gS) {
    // Uses the previous output of this same stage, so it has to be taken before solveStage
    // replaces it. At A = 1 an output of 0.5 gives 0.925.
    const double sag = clampN(1 - 0.15 * A * std::fabs(f.prev[s]), 0.35, 1);
    auto sat = [&](double x, double& deriv) {
      double cd;
      const double cv = cmos(x, a, b, cd);
      const double fc = sag / (1 + 0.8 * A * std::fabs(cv));
      // The slope treats fc as constant although it depends on cv. With so few iterations the
      // steps affect the result, so this must match the filter's own slope.
      deriv = cd * fc;
      return cv * fc;
    };
    return solveStage(f, s, v, gS, beta, k, N, 0.022, A, c, sat).out;
  };
  double y = solve(0, U, stageGain(0));
  if (poles >= 3)
  {
    const double g1 = stageGain(1);
    const double V = y + (1 + 0.5 * std::fabs(y)) * (A * 0.65 * 0.08) * T(U * (1 + 1.5 * std::fabs(y)));
    y = 0.7 * solve(1, V, g1);
  }
  return T((1 + 0.7 * A * 0.14) * y) / (1 + 0.145 * A);
}

// ----- the runs -----

struct Setting
{
  double g;
  double res; // ladders and W-Filter: res; S-Filter: Q
  double analog;
  double drift;
};

// A sine with a few hard steps, 2 and 4 poles alternating: covers the noise refreshes,
// poles switching, iteration exits and the saturators' far range.
double input(int i) { return 0.6 * std::sin(0.011 * i) + ((i / 300) % 3 == 1 ? 0.9 : 0.0); }
// Switches every 700 calls without a reset, beginning with four poles.
int polesAt(int i) { return (i / 700) % 2 ? 2 : 4; }
// Long enough for five noise redraws in the models with limit 510 and seven in the S-Filter.
constexpr int kCalls = 3000;

// Chosen values fall on both sides of the thresholds for extra iterations: res above and below
// 0.75, and G above 0.45 only for g = 1.4.
const Setting kSettings[] = {
    {0.08, 0.3, 0.35, 0.02}, {0.3, 0.85, 1.0, -0.05}, {1.4, 0.6, 0.6, 0.1}, {0.2, 0.95, 1.0, 0.0}, {0.5, 0.0, 0.8, 0.03},
};
// Paired with kSettings by index, so both arrays need the same length. The last value lies below
// the clamp at 0.5.
const double kSemQ[] = {0.6, 2.5, 0.71, 45.0, 0.3};

std::string describe(const Setting& s)
{
  return "g " + std::to_string(s.g) + " res " + std::to_string(s.res) + " analog " +
         std::to_string(s.analog) + " drift " + std::to_string(s.drift);
}

template <class F>
void expectLadderFieldsNear(const F& f, const Ladder& r)
{
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_NEAR(f.mState[i], r.state[i], kTol);
    EXPECT_NEAR(f.mStageOut[i], r.out[i], kTol);
    EXPECT_NEAR(f.mPrevStageOut[i], r.prev[i], kTol);
    // Tighter than kTol because the walk moves in tiny steps: at drift 0.02 the M-Filter's first
    // one is 0.00014 x 0.003 = 4.2e-7.
    EXPECT_NEAR(f.mDriftWalk[i], r.n.walk[i], 1e-12);
    // Compared exactly, as the generator works on integers and the scaling is the same.
    EXPECT_EQ(f.mNoise[i], r.n.noise[i]);
  }
  EXPECT_EQ(f.mLastRes, r.lastRes);
  EXPECT_EQ(f.mNoiseSeed, r.n.seed);
  EXPECT_EQ(f.mNoiseCounter, r.n.counter);
  EXPECT_NEAR(f.mGainJitter, r.n.jitter, 1e-15);
}

template <class F>
void expectSvfFieldsNear(const F& f, const Svf& r)
{
  for (int i = 0; i < 2; ++i)
  {
    EXPECT_NEAR(f.mLowState[i], r.low[i], kTol);
    EXPECT_NEAR(f.mBandState[i], r.band[i], kTol);
    EXPECT_NEAR(f.mHighGuess[i], r.guess[i], kTol);
    EXPECT_NEAR(f.mPrevStageOut[i], r.prev[i], kTol);
    EXPECT_NEAR(f.mDriftWalk[i], r.n.walk[i], 1e-12);
    EXPECT_EQ(f.mNoise[i], r.n.noise[i]);
  }
  EXPECT_EQ(f.mNoiseSeed, r.n.seed);
  EXPECT_EQ(f.mNoiseCounter, r.n.counter);
}

// make supplies a matching new reference state for every setting. Fields are compared after the
// last call only, and a failed output check leaves this function at once.
template <class F>
void runLadder(Ladder (*make)())
{
  for (const Setting& s : kSettings)
  {
    auto f = std::make_unique<F>();
    Ladder r = make();
    for (int i = 0; i < kCalls; ++i)
    {
      const double got = f->process(input(i), s.g, s.res, polesAt(i), s.analog, s.drift);
      const double want = ladderProcess(r, input(i), s.g, s.res, polesAt(i), s.analog, s.drift);
      ASSERT_NEAR(got, want, kTol) << describe(s) << " call " << i + 1;
    }
    expectLadderFieldsNear(*f, r);
  }
}
} // namespace

TEST(ModelSteps, MoogFilterFollowsItsStepsAtEveryAnalogAmountSlopeAndDrift)
{
  runLadder<MoogFilter>(newMoog);
}

TEST(ModelSteps, ProphetFilterFollowsItsStepsAtEveryAnalogAmountSlopeAndDrift)
{
  runLadder<ProphetFilter>(newProphet);
}

TEST(ModelSteps, SEMFilterFollowsItsStepsAtEveryAnalogAmountSlopeAndDrift)
{
  for (size_t n = 0; n < std::size(kSettings); ++n)
  {
    const Setting& s = kSettings[n];
    const double Q = kSemQ[n];
    auto f = std::make_unique<SEMFilter>();
    Svf r = newSem();
    for (int i = 0; i < kCalls; ++i)
    {
      const bool four = polesAt(i) > 2;
      const double got = f->process(input(i), s.g, Q, four, s.analog, s.drift);
      const double want = semProcess(r, input(i), s.g, Q, four, s.analog, s.drift);
      ASSERT_NEAR(got, want, kTol) << describe(s) << " Q " << Q << " call " << i + 1;
    }
    expectSvfFieldsNear(*f, r);
  }
}

TEST(ModelSteps, WaspFilterFollowsItsStepsAtEveryAnalogAmountSlopeAndDrift)
{
  for (const Setting& s : kSettings)
  {
    auto f = std::make_unique<WaspFilter>();
    Svf r = newWasp();
    for (int i = 0; i < kCalls; ++i)
    {
      const double got = f->process(input(i), s.g, s.res, polesAt(i), s.analog, s.drift);
      const double want = waspProcess(r, input(i), s.g, s.res, polesAt(i), s.analog, s.drift);
      ASSERT_NEAR(got, want, kTol) << describe(s) << " call " << i + 1;
    }
    expectSvfFieldsNear(*f, r);
  }
}

TEST(ModelSteps, CmosHybridValueAndSlopeOverItsRange)
{
  // These are the ends and middle of the ranges waspProcess uses: a runs from 1 to 1.3 and b from
  // 0.07 to 0.15 as A goes from 0 to 1.
  for (double a : {1.0, 1.15, 1.3})
    for (double b : {0.07, 0.11, 0.15})
      for (double x = -6.0; x <= 6.0; x += 0.0173)
      {
        double d = 0.0, want = 0.0;
        const double v = WaspFilter::cmosHybrid(x, a, b, d);
        EXPECT_NEAR(v, cmos(x, a, b, want), 1e-12) << "x " << x << " a " << a << " b " << b;
        EXPECT_NEAR(d, want, 1e-12) << "x " << x << " a " << a << " b " << b;
      }
}

TEST(ModelSteps, OversamplerTapsAreTheWindowedQuarterBandLowpass)
{
  // The Kaiser window from the library's Bessel function, independent of the series.
  double h[33];
  double sum = 0.0;
  for (int n = 0; n <= 32; ++n)
  {
    const double m = n - 16.0;
    // The centre tap is the limit of sin(m pi / 4) / (m pi) at m = 0, written out to avoid
    // dividing zero by zero.
    const double ideal = n == 16 ? 0.25 : std::sin(m * M_PI / 4) / (m * M_PI);
    const double x = m / 16.0;
    // The window is 0 at both ends, where |x| = 1, so taps 0 and 32 vanish.
    const double w = std::fabs(x) < 1 ? std::cyl_bessel_i(0.0, 8.0 * std::sqrt(1 - x * x)) / std::cyl_bessel_i(0.0, 8.0) : 0.0;
    h[n] = ideal * w;
    sum += h[n];
  }
  // Shows that dividing by the sum really changes the taps; after it they add up to 1, which is
  // unity gain at DC.
  EXPECT_GT(sum, 1.0);
  auto os = std::make_unique<Oversampler4x>();
  for (int n = 0; n <= 32; ++n)
    EXPECT_NEAR(os->mCoeffs[n], h[n] / sum, 1e-13) << "tap " << n;
}
