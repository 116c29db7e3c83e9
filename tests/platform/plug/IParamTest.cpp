/*
 * Checks a parameter's conversions between plain values, the 0 to 1 normalized range and display
 * text. Most tests build a fresh Params set, whose five parameters cover a curved range, linear
 * ranges, an enum and a bool, then compare what the conversion calls return with numbers that can
 * be worked out by hand from the declared ranges. Parsing and setting are also given bad input,
 * which must leave the old value untouched. The tests share no parameter objects; the process
 * locale is the one global setting touched, and the test that changes it sets "C" again at its
 * end.
 */
#include "platform/plug/IParam.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using iplug::IParam;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The flag says which scale v is on: plain by default, 0 to 1 when true. The final true asks for
// display texts, so an enum gives its name and not its number.
std::string Display(const IParam& p, double v, bool normalized = false)
{
  std::string s;
  p.GetDisplay(v, normalized, s, true);
  return s;
}

struct Params {
  IParam cutoff, resonance, model, input, poles;
  Params()
  {
    // The cubic shape maps a normalized x to 20 + 19980 * x^3, which gives the low frequencies
    // most of the travel.
    cutoff.InitDouble("Cutoff", 1840.0, 20.0, 20000.0, 1.0, " Hz", 0, "", IParam::ShapePowCurve(3.0));
    resonance.InitDouble("Resonance", 50.0, 0.0, 100.0, 0.1, " %");
    model.InitEnum("Model", 0, 4, "", 0, "", "M-Filter", "S-Filter", "P-Filter", "W-Filter");
    input.InitDouble("Input", 0.0, -24.0, 24.0, 0.1, " dB");
    poles.InitBool("Poles", false, "Slope", 0, "", "2-Pole", "4-Pole");
  }
};

} // namespace

TEST(IParamDeclaration, EnumAndBoolAreSteppedLinearWithTextsAndCustomUnit)
{
  Params p;
  EXPECT_TRUE(p.model.GetStepped());
  EXPECT_EQ(p.model.GetMin(), 0.0);
  EXPECT_EQ(p.model.GetMax(), 3.0);
  EXPECT_EQ(p.model.GetStep(), 1.0);
  EXPECT_EQ(p.model.Unit(), IParam::kUnitCustom);
  EXPECT_EQ(p.model.NDisplayTexts(), 4);
  EXPECT_STREQ(p.model.GetDisplayText(2.0), "P-Filter");
  EXPECT_TRUE(p.poles.GetStepped());
  EXPECT_STREQ(p.poles.GetDisplayText(1.0), "4-Pole");
  EXPECT_FALSE(p.cutoff.GetStepped());
  EXPECT_STREQ(p.cutoff.GetLabel(), " Hz");
}

TEST(IParamDeclaration, DisplayPrecisionFollowsTheStep)
{
  // A step of 0.25 needs two decimals, a step of 5.0 none, and 1e-7 shows that the precision stops
  // at six.
  const struct { double step; int precision; } cases[] = {
    {1.0, 0}, {0.1, 1}, {0.01, 2}, {0.25, 2}, {0.001, 3}, {0.00001, 5}, {1e-7, 6}, {5.0, 0}};
  for (const auto& c : cases) {
    IParam p;
    p.InitDouble("x", 0.0, 0.0, 10.0, c.step);
    EXPECT_EQ(p.GetDisplayPrecision(), c.precision) << c.step;
  }
}

TEST(IParamDeclaration, NamesAreCutToThirtyOneCharacters)
{
  IParam p;
  p.InitDouble("A name that is much longer than thirty-one characters", 0, 0, 1, 0.1);
  EXPECT_EQ(std::string(p.GetName()).size(), 31u);
}

TEST(IParamShape, PowerCurveMapsBothWaysWithTheGeneralPowerFunction)
{
  Params p;
  // 0.5^3 is 1/8, so the result is 2517.5. The step of 1.0 does not round it, because only stepped
  // parameters snap to their step.
  EXPECT_DOUBLE_EQ(p.cutoff.FromNormalized(0.5), 20.0 + 19980.0 / 8.0);
  EXPECT_DOUBLE_EQ(p.cutoff.FromNormalized(0.25), 20.0 + 19980.0 / 64.0);
  EXPECT_EQ(p.cutoff.FromNormalized(0.0), 20.0);
  EXPECT_EQ(p.cutoff.FromNormalized(1.0), 20000.0);
  // Compared for exact equality, so the inverse must use pow with 1/3; another cube root routine
  // could differ in the last bit.
  EXPECT_EQ(p.cutoff.GetDefault(true), std::pow(1820.0 / 19980.0, 1.0 / 3.0));
  EXPECT_NEAR(p.cutoff.ToNormalized(p.cutoff.FromNormalized(0.3)), 0.3, 1e-12);
}

TEST(IParamShape, OutOfRangeNormalisedValuesAreClampedFirst)
{
  Params p;
  EXPECT_EQ(p.cutoff.FromNormalized(-0.5), 20.0); // (-0.5)^3 would be below the range, pow of a negative NaN-free
  EXPECT_EQ(p.cutoff.FromNormalized(7.0), 20000.0);
  // The reverse direction clamps as well: plain values far outside -24 to 24 end at exactly 1 and
  // 0.
  EXPECT_EQ(p.input.ToNormalized(1000.0), 1.0);
  EXPECT_EQ(p.input.ToNormalized(-1000.0), 0.0);
}

TEST(IParamConstrain, SteppedValuesRoundHalvesAwayFromZeroThenClamp)
{
  Params p;
  // Normalized values are scaled by the maximum 3 before rounding: 0.5 gives 1.5 and so 2, 0.16
  // gives 0.48 and so 0, 0.17 gives 0.51 and so 1.
  const struct { double normalized; double value; } cases[] = {{0.5, 2.0}, {0.16, 0.0}, {0.17, 1.0}, {1.0, 3.0}};
  for (const auto& c : cases)
    EXPECT_EQ(p.model.FromNormalized(c.normalized), c.value) << c.normalized;
  // A half goes up to 3 here; rounding halves to even would give 2.
  EXPECT_EQ(p.model.Constrain(2.5), 3.0);
  EXPECT_EQ(p.model.Constrain(2.49), 2.0);
  EXPECT_EQ(p.model.Constrain(9.0), 3.0);
  EXPECT_EQ(p.resonance.Constrain(12.34), 12.34); // continuous values keep their digits
}

TEST(IParamValue, NonFiniteValuesAreIgnoredOnEveryPath)
{
  Params p;
  p.resonance.Set(25.0);
  for (double bad : {kNaN, kInf, -kInf}) {
    p.resonance.Set(bad);
    p.resonance.SetNormalized(bad);
    EXPECT_EQ(p.resonance.Value(), 25.0);
  }
  double v = 1.0;
  // "1e999" looks like an ordinary number but overflows a double to infinity, so the check has to
  // look at the parsed result and not just at the spelling.
  for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
    EXPECT_FALSE(p.resonance.StringToValue(text, v)) << text;
    EXPECT_EQ(v, 1.0);
  }
}

TEST(IParamDisplay, NumbersUseTheDisplayPrecisionAndTextsTheirValue)
{
  Params p;
  EXPECT_EQ(Display(p.resonance, 50.0), "50.0");
  EXPECT_EQ(Display(p.input, 0.0), "0.0");
  EXPECT_EQ(Display(p.input, -24.0), "-24.0");
  EXPECT_EQ(Display(p.input, -0.0), "0.0");
  EXPECT_EQ(Display(p.input, -2.7e-15), "0.0"); // rounds to zero: no minus sign
  // This is the largest double below 0.5. On the -24 to 24 range it lands a hair under zero, which
  // must not print as "-0.0".
  EXPECT_EQ(Display(p.input, 0.49999999999999994, true), "0.0");
  EXPECT_EQ(Display(p.input, -0.04), "0.0");
  EXPECT_EQ(Display(p.input, -0.06), "-0.1");
  EXPECT_EQ(Display(p.cutoff, 1840.0), "1840");
  EXPECT_EQ(Display(p.cutoff, 0.5, true), "2518"); // 2517.5 rounds away from zero
  EXPECT_EQ(Display(p.model, 0.5, true), "P-Filter");
  EXPECT_EQ(Display(p.poles, 0.0), "2-Pole");
  std::string s;
  // With texts switched off the same enum value prints as its number.
  p.model.GetDisplay(1.0, false, s, false);
  EXPECT_EQ(s, "1");
}

TEST(IParamDisplay, SignFlagAddsAPlusAndNegateFlipsTheValue)
{
  IParam signedParam, negated;
  signedParam.InitDouble("s", 0.0, -10.0, 10.0, 0.1, "", IParam::kFlagSignDisplay);
  negated.InitDouble("n", 0.0, -10.0, 10.0, 0.1, "", IParam::kFlagNegateDisplay);
  EXPECT_EQ(Display(signedParam, 3.0), "+3.0");
  EXPECT_EQ(Display(signedParam, -3.0), "-3.0");
  EXPECT_EQ(Display(negated, 3.0), "-3.0");
}

TEST(IParamDisplay, TextsDoNotDependOnTheProcessLocale)
{
  // Systems spell the locale differently. A failed setlocale returns null and changes nothing, and
  // the loop makes no more calls after the first success.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
  bool set = false;
  for (const char* n : names)
    set = set || std::setlocale(LC_ALL, n) != nullptr;
  if (!set) {
    // Build a German locale in a scratch folder when the system has none installed.
    const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qv_locale";
    const std::string cmd = "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) {
      // LOCPATH has to be set before the next setlocale call, which looks there for the locale
      // just built.
      setenv("LOCPATH", dir.c_str(), 1);
      set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
  }
  if (!set)
    GTEST_SKIP() << "no German locale available";
  char probe[16];
  // Without a comma from snprintf the checks below would pass even for code that follows the
  // locale.
  std::snprintf(probe, sizeof probe, "%.1f", 50.0);
  EXPECT_STREQ(probe, "50,0"); // the locale really is in force
  Params p;
  EXPECT_EQ(Display(p.resonance, 50.0), "50.0");
  double v = 0.0;
  EXPECT_TRUE(p.resonance.StringToValue("12.5 %", v));
  EXPECT_EQ(v, 12.5);
  // The locale belongs to the whole process, so later tests would otherwise run with the German
  // one.
  std::setlocale(LC_ALL, "C");
}

TEST(IParamParse, ExactTextsLeadingNumbersAndRefusals)
{
  Params p;
  // -1.0 is no valid enum value, so it shows whether a call wrote to v; a refused text must leave
  // it alone.
  double v = -1.0;
  EXPECT_TRUE(p.model.StringToValue("S-Filter", v));
  EXPECT_EQ(v, 1.0);
  v = -1.0;
  EXPECT_FALSE(p.model.StringToValue("s-filter", v)); // texts are case-sensitive
  EXPECT_EQ(v, -1.0);
  EXPECT_EQ(p.model.StringToValue("s-filter"), 0.0);
  EXPECT_TRUE(p.cutoff.StringToValue("500 Hz", v));
  EXPECT_EQ(v, 500.0);
  // An out-of-range number is accepted and clamped to the maximum, not refused.
  EXPECT_TRUE(p.cutoff.StringToValue("30000", v));
  EXPECT_EQ(v, 20000.0);
  EXPECT_TRUE(p.cutoff.StringToValue(" +750.5", v));
  EXPECT_EQ(v, 750.5);
  EXPECT_FALSE(p.cutoff.StringToValue("Hz", v));
  EXPECT_FALSE(p.cutoff.StringToValue("", v));
  EXPECT_FALSE(p.cutoff.StringToValue(nullptr, v));
  EXPECT_EQ(p.cutoff.StringToValue("abc"), 20.0); // no number: 0, constrained
}
