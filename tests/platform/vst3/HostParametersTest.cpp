/*
 * Drives the plug-in's edit controller the way a VST3 host would and pins what the host can see:
 * the parameter table, units, display texts, value conversions and text entry. Each test gets a
 * freshly loaded plug-in from the fixture, so expectations start from the defaults. Values travel
 * in three forms: normalized 0 to 1, plain units such as Hz or dB, and text. Finite values outside
 * the range are clamped, while NaN, infinities, unknown ids and unparsable text must leave the
 * current value alone. The last test follows a controller edit into the saved state bytes.
 */
#include "host/Module.h"
#include "host/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The module is declared before the plug-in because the plug-in is built from it, and members are
// destroyed in reverse order. A fatal failure in SetUp keeps the test body from running.
class HostParameters : public ::testing::Test {
protected:
  qvhost::Module module;
  qvhost::Plugin plugin{module};
  void SetUp() override { ASSERT_TRUE(plugin.ok()) << plugin.error(); }
};

} // namespace

TEST_F(HostParameters, TheHostSeesElevenParametersInTheDeclaredTable)
{
  struct Row { ParamID id; const char* title; const char* units; int32 steps; int32 flags; double def; };
  // Cutoff follows a cubic curve, plain = 20 + 19980 * n^3, so this default is 1840 Hz, or n of
  // about 0.45.
  const double cutoffDefault = std::pow(1820.0 / 19980.0, 1.0 / 3.0);
  // Rows stand in index order, which differs from the ids: index 0 has id 65536. Flag 1 means
  // automatable, 8 a list and 0x10000 the host's bypass, so of the two parameters titled "Bypass"
  // only the first is the one a host drives. A step count of 3 means four choices.
  const Row rows[] = {
    {65536, "Bypass", "", 1, 0x10009, 0.0},
    {0, "Cutoff", " Hz", 0, 1, cutoffDefault},
    {1, "Resonance", " %", 0, 1, 0.5},
    {2, "Model", "", 3, 9, 0.0},
    {3, "Input", " dB", 0, 1, 0.5},
    {4, "Drive", " %", 0, 1, 0.0},
    {5, "Mix", " %", 0, 1, 1.0},
    {6, "Output", " dB", 0, 1, 0.5},
    {7, "Poles", "Slope", 1, 1, 0.0},
    {8, "Analog", " %", 0, 1, 0.0},
    {9, "Bypass", "Bypass", 1, 1, 0.0},
  };
  ASSERT_EQ(plugin.paramCount(), 11);
  for (int i = 0; i < 11; ++i) {
    const ParameterInfo info = plugin.paramInfo(i);
    const Row& r = rows[i];
    EXPECT_EQ(info.id, r.id) << i;
    EXPECT_EQ(qvhost::toUtf8(info.title), r.title) << i;
    EXPECT_EQ(qvhost::toUtf8(info.shortTitle), "") << i;
    EXPECT_EQ(qvhost::toUtf8(info.units), r.units) << i;
    EXPECT_EQ(info.stepCount, r.steps) << i;
    EXPECT_EQ(info.flags, r.flags) << i;
    // Compared exactly, so the plug-in's default for Cutoff must come out bit for bit equal to the
    // pow() result above.
    EXPECT_EQ(info.defaultNormalizedValue, r.def) << i;
    EXPECT_EQ(info.unitId, kRootUnitId) << i;
    EXPECT_EQ(plugin.getParamNormalized(r.id), r.def) << i;
  }
  ParameterInfo info{};
  // Valid indices run from 0 to 10; the one past the end and a negative one must both be refused.
  EXPECT_NE(plugin.controller()->getParameterInfo(11, info), kResultOk);
  EXPECT_NE(plugin.controller()->getParameterInfo(-1, info), kResultOk);
}

TEST_F(HostParameters, OneRootUnitAndNoProgramLists)
{
  ASSERT_NE(plugin.unitInfo(), nullptr);
  EXPECT_EQ(plugin.unitInfo()->getUnitCount(), 1);
  UnitInfo u{};
  ASSERT_EQ(plugin.unitInfo()->getUnitInfo(0, u), kResultOk);
  EXPECT_EQ(u.id, kRootUnitId);
  EXPECT_EQ(u.parentUnitId, kNoParentUnitId);
  EXPECT_EQ(qvhost::toUtf8(u.name), "Root");
  EXPECT_EQ(u.programListId, kNoProgramListId);
  EXPECT_EQ(plugin.unitInfo()->getProgramListCount(), 0);
}

TEST_F(HostParameters, DisplayTextsForTheDeclaredCases)
{
  // Cutoff at 0.5 is 2517.5 Hz and shows as 2518. Model rounds n * 3 to the nearest entry: 0.16
  // gives 0.48 and entry 0, 0.17 gives 0.51 and entry 1, and 0.5 gives 1.5, which rounds up to
  // entry 2.
  const struct { ParamID id; double n; const char* text; } cases[] = {
    {0, 0.5, "2518"}, {0, 0.0, "20"}, {0, 1.0, "20000"},
    {1, 0.5, "50.0"}, {3, 0.5, "0.0"}, {6, 0.0, "-24.0"}, {5, 1.0, "100.0"},
    {2, 0.5, "P-Filter"}, {2, 0.16, "M-Filter"}, {2, 0.17, "S-Filter"}, {2, 1.0, "W-Filter"},
    {7, 0.0, "2-Pole"}, {7, 1.0, "4-Pole"}, {9, 0.0, "Off"}, {9, 1.0, "On"},
    {65536, 0.0, "off"}, {65536, 1.0, "on"},
    {1, -3.0, "0.0"}, {1, 4.0, "100.0"}, // clamped before conversion
  };
  for (const auto& c : cases)
    EXPECT_EQ(plugin.paramText(c.id, c.n), c.text) << c.id << " " << c.n;
  String128 s{};
  EXPECT_EQ(plugin.controller()->getParamStringByValue(1, kNaN, s), kResultFalse);
  EXPECT_EQ(plugin.controller()->getParamStringByValue(4711, 0.5, s), kResultFalse);
}

TEST_F(HostParameters, PlainAndNormalisedConversions)
{
  EXPECT_DOUBLE_EQ(plugin.toPlain(0, 0.5), 20.0 + 19980.0 / 8.0);
  EXPECT_EQ(plugin.toPlain(2, 0.5), 2.0);
  EXPECT_EQ(plugin.toPlain(0, -0.5), 20.0);
  EXPECT_EQ(plugin.toPlain(65536, -0.5), 0.0);
  EXPECT_EQ(plugin.toPlain(65536, 1.5), 1.0);
  EXPECT_NEAR(plugin.toNormalized(2, 1.0), 1.0 / 3.0, 1e-15);
  EXPECT_EQ(plugin.toNormalized(0, 1e9), 1.0);
  // Only finiteness is required here; which number comes back is left open.
  EXPECT_TRUE(std::isfinite(plugin.toPlain(1, kNaN)));
  EXPECT_TRUE(std::isfinite(plugin.toNormalized(1, kInf)));
}

TEST_F(HostParameters, TextEntryParsesDisplayTextsAndLeadingNumbers)
{
  // Units after the number are skipped and the plain value is inverted: 500 Hz gives the cube root
  // of (500 - 20) / 19980. Values beyond the range land on its end, so 30000 becomes 1.0 and -100
  // dB becomes 0.0.
  const struct { ParamID id; const char* text; double n; } cases[] = {
    {2, "S-Filter", 1.0 / 3.0}, {0, "500 Hz", std::pow(480.0 / 19980.0, 1.0 / 3.0)}, {0, "30000", 1.0},
    {1, "25.5", 0.255}, {7, "4-Pole", 1.0}, {9, "On", 1.0}, {65536, "on", 1.0}, {65536, "off", 0.0},
    {3, "-100 dB", 0.0},
  };
  for (const auto& c : cases) {
    // Starts outside 0 to 1, so a call that reports success without writing a result fails the
    // check.
    double n = -1.0;
    EXPECT_EQ(plugin.paramFromText(c.id, c.text, n), kResultOk) << c.text;
    EXPECT_NEAR(n, c.n, 1e-12) << c.text;
  }
}

TEST_F(HostParameters, TextWithoutAValueIsRefusedAndChangesNothing)
{
  // List texts match by exact case, and the host bypass takes only its own texts, not a number.
  // The words "nan" and "inf" must not pass as numbers.
  const struct { ParamID id; const char* text; } cases[] = {
    {2, "s-filter"}, {0, "Hz"}, {1, ""}, {1, "nan"}, {1, "inf"}, {7, "4-pole"}, {65536, "On"}, {65536, "1"},
    {4711, "1"},
  };
  for (const auto& c : cases) {
    double n = 0.625;
    EXPECT_EQ(plugin.paramFromText(c.id, c.text, n), kResultFalse) << c.text;
    EXPECT_EQ(n, 0.625) << c.text;
  }
  // Parsing only converts; even for Model the parameter itself keeps its default.
  EXPECT_EQ(plugin.getParamNormalized(2), 0.0);
}

TEST_F(HostParameters, SetParamNormalizedClampsAndIgnoresNonFiniteValues)
{
  EXPECT_EQ(plugin.setParamNormalized(1, 0.25), kResultOk);
  for (double bad : {kNaN, kInf, -kInf})
    EXPECT_EQ(plugin.setParamNormalized(1, bad), kResultFalse);
  EXPECT_EQ(plugin.getParamNormalized(1), 0.25);
  EXPECT_EQ(plugin.paramText(1, plugin.getParamNormalized(1)), "25.0");

  EXPECT_EQ(plugin.setParamNormalized(65536, -0.5), kResultOk);
  EXPECT_EQ(plugin.getParamNormalized(65536), 0.0);
  EXPECT_EQ(plugin.setParamNormalized(65536, 7.0), kResultOk);
  EXPECT_EQ(plugin.getParamNormalized(65536), 1.0);
  EXPECT_EQ(plugin.setParamNormalized(0, 3.0), kResultOk);
  EXPECT_EQ(plugin.getParamNormalized(0), 1.0);
  EXPECT_NE(plugin.setParamNormalized(4711, 0.5), kResultOk);
}

TEST_F(HostParameters, ControllerEditsReachTheStoredState)
{
  ASSERT_EQ(plugin.setParamNormalized(1, 0.25), kResultOk);
  ASSERT_EQ(plugin.setParamNormalized(1, kNaN), kResultFalse);
  const std::vector<uint8_t> state = plugin.getState();
  ASSERT_EQ(state.size(), 84u);
  double resonance = 0.0;
  // The state stores plain values as consecutive 8-byte doubles, so offset 8 is parameter 1 and
  // holds 25.0 rather than 0.25.
  std::memcpy(&resonance, state.data() + 8, 8);
  EXPECT_EQ(resonance, 25.0);
}
