// The 84-byte component state through the loaded bundle: what getState writes, what setState
// accepts (also in pieces) and everything it refuses without changing anything.
#include "BundleFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

using namespace qvplugtest;
using qvhost::MemoryStream;
using qvhost::Plugin;

namespace
{
// Inverse of stateBytes for one value: starts at the highest of its eight bytes and shifts down to
// the lowest, so index 2 reads bytes 23 to 16.
double valueAt(const std::vector<uint8_t>& s, int index)
{
  uint64_t bits = 0;
  for (int b = 7; b >= 0; --b)
    bits = (bits << 8) | s[static_cast<size_t>(8 * index + b)];
  return std::bit_cast<double>(bits);
}

// Reads hand out fewer bytes than they report.
class OverReportingStream : public MemoryStream
{
public:
  using MemoryStream::MemoryStream;
  // A request for 8 bytes asks the base for 4, and a count of 4 is then reported as 8. The end of
  // the caller's buffer stays unwritten, so a reader that trusts the count would use bytes it did
  // not receive.
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
  {
    const Steinberg::tresult r = MemoryStream::read(buffer, numBytes > 4 ? numBytes - 4 : numBytes, numBytesRead);
    if (numBytesRead && *numBytesRead > 0)
      *numBytesRead += 4;
    return r;
  }
};

// Every value except bypass differs from the defaults, so a value that was not loaded shows up in
// a comparison.
Values odd()
{
  return {523.25, 12.34, 2.0, -3.7, 61.2, 33.3, 4.4, 1.0, 77.7, 0.0};
}
} // namespace

TEST(ComponentState, AFreshInstanceWritesTheDefaults)
{
  Plugin p(bundle());
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.getState(), stateBytes(defaults(), 0));
}

TEST(ComponentState, WrittenStateLoadsBackBitIdenticalAlsoByteByByte)
{
  // Pieces of 5 bytes do not line up with the 8-byte values, and 83 is one short of the whole
  // state.
  for (int chunk : {0, 1, 5, 83})
  {
    Plugin a(bundle());
    Plugin b(bundle());
    ASSERT_EQ(a.setState(stateBytes(odd(), 1)), Steinberg::kResultOk);
    const std::vector<uint8_t> saved = a.getState();
    ASSERT_EQ(saved, stateBytes(odd(), 1));
    ASSERT_EQ(b.setState(saved, chunk), Steinberg::kResultOk) << chunk;
    EXPECT_EQ(b.getState(), saved) << chunk;
    EXPECT_EQ(b.getParamNormalized(kHostBypassId), 1.0);
    // Model 2 on the range 0 to 3 is two thirds. The comparison allows for rounding in that
    // division, while the saved bytes above must match exactly.
    EXPECT_DOUBLE_EQ(b.getParamNormalized(kModel), 2.0 / 3.0);
  }
}

TEST(ComponentState, AcceptedValuesAreSnappedOnlyWhereStepped)
{
  struct Case
  {
    int index;
    double loaded;
    double stored;
  };
  // Stepped values go to the nearest step with halves upward, so 2.5 is stored as 3 and 2.49 as 2.
  // Continuous values must come back exactly, and both ends of a range are accepted.
  const Case cases[] = {{kCutoff, 20.0, 20.0},       {kCutoff, 20000.0, 20000.0}, {kModel, 2.5, 3.0},
                        {kModel, 2.49, 2.0},         {kModel, -0.0, 0.0},         {kPoles, 0.5, 1.0},
                        {kBypass, 0.4, 0.0},         {kResonance, 12.34, 12.34},  {kCutoff, 1234.5678, 1234.5678},
                        {kInput, -24.0, -24.0},      {kOutput, 24.0, 24.0}};
  for (const Case& c : cases)
  {
    Plugin p(bundle());
    Values v = defaults();
    v[c.index] = c.loaded;
    ASSERT_EQ(p.setState(stateBytes(v)), Steinberg::kResultOk) << c.index << " " << c.loaded;
    EXPECT_EQ(valueAt(p.getState(), c.index), c.stored) << c.index << " " << c.loaded;
  }
}

TEST(ComponentState, RefusedStreamsChangeNothing)
{
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> refused;
  // Each refused stream is this valid one with a single thing wrong, so no other cause can explain
  // the refusal.
  const std::vector<uint8_t> good = stateBytes(odd(), 0);
  refused.push_back({"83 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  refused.push_back({"85 bytes", longer});
  refused.push_back({"empty", {}});
  refused.push_back({"flag 2", stateBytes(odd(), 2)});
  refused.push_back({"flag all ones", stateBytes(odd(), 0xFFFFFFFFu)});
  // The range applies to the loaded value before snapping: 3.2 would round to model 3 and -0.01 to
  // bypass off, yet both are refused.
  const std::pair<int, double> badValues[] = {{kCutoff, 19.99},  {kCutoff, 20000.01}, {kResonance, 100.5},
                                              {kModel, 3.2},     {kModel, -0.5},      {kInput, -24.1},
                                              {kDrive, -1.0},    {kMix, 101.0},       {kOutput, 30.0},
                                              {kPoles, 1.5},     {kAnalog, 1e9},      {kBypass, -0.01}};
  for (const auto& [index, value] : badValues)
  {
    Values v = odd();
    v[index] = value;
    refused.push_back({"param " + std::to_string(index) + " = " + std::to_string(value), stateBytes(v)});
  }
  // NaN needs its own case, because it compares false against both range limits and could slip
  // past a plain check.
  for (int index = 0; index < 10; ++index)
    for (double value : {kNaN, kInf, -kInf})
    {
      Values v = odd();
      v[index] = value;
      refused.push_back({"param " + std::to_string(index) + " non-finite", stateBytes(v)});
    }

  for (const auto& [what, bytes] : refused)
  {
    Plugin p(bundle());
    // The starting state uses the defaults with flag 1, while the refused streams are based on
    // other values, mostly with flag 0. A partly applied stream would therefore change the saved
    // bytes.
    ASSERT_EQ(p.setState(stateBytes(defaults(), 1)), Steinberg::kResultOk);
    const std::vector<uint8_t> before = p.getState();
    const double hostBypass = p.getParamNormalized(kHostBypassId);
    const double cutoff = p.getParamNormalized(kCutoff);
    EXPECT_EQ(p.setState(bytes), Steinberg::kResultFalse) << what;
    // Both refusals run before the checks below, so neither attempt may leave a trace in the saved
    // state or in the normalized parameters.
    EXPECT_EQ(p.setState(bytes, 1), Steinberg::kResultFalse) << what << " in pieces";
    EXPECT_EQ(p.getState(), before) << what;
    EXPECT_EQ(p.getParamNormalized(kHostBypassId), hostBypass) << what;
    EXPECT_EQ(p.getParamNormalized(kCutoff), cutoff) << what;
  }
}

TEST(ComponentState, StreamsThatMisreportTheirReadsAreRefused)
{
  Plugin p(bundle());
  const std::vector<uint8_t> before = p.getState();
  {
    // Both streams hold acceptable bytes, so the refusal has to come from the reported counts
    // alone.
    OverReportingStream stream(stateBytes(odd(), 0));
    EXPECT_EQ(p.component()->setState(&stream), Steinberg::kResultFalse);
  }
  {
    MemoryStream stream(stateBytes(odd(), 0));
    stream.setReportNoCount(true);
    EXPECT_EQ(p.component()->setState(&stream), Steinberg::kResultFalse);
  }
  EXPECT_EQ(p.getState(), before);
}

// A missing stream gets a different result code from a stream with bad content.
TEST(ComponentState, NullStreamsAreInvalidArguments)
{
  Plugin p(bundle());
  EXPECT_EQ(p.component()->setState(nullptr), Steinberg::kInvalidArgument);
  EXPECT_EQ(p.component()->getState(nullptr), Steinberg::kInvalidArgument);
}

TEST(ComponentState, AStreamThatStopsTakingBytesFailsTheWrite)
{
  Plugin p(bundle());
  // The limits stop the write at the start, after five values, after all ten values but before the
  // flag, and one byte short of the end. Exactly 84 bytes must succeed.
  for (int limit : {0, 40, 80, 83})
  {
    MemoryStream stream;
    stream.setWriteLimit(limit);
    EXPECT_EQ(p.component()->getState(&stream), Steinberg::kResultFalse) << limit;
  }
  MemoryStream exact;
  exact.setWriteLimit(84);
  EXPECT_EQ(p.component()->getState(&exact), Steinberg::kResultOk);
}

TEST(ComponentState, ALoadedHostBypassPassesAudioThroughUntilTheHostClearsIt)
{
  auto p = makeInstance(odd(), 48000.0, 2, 64);
  ASSERT_TRUE(p);
  // Running audio first leaves history in the instance, so the exact pass-through below shows that
  // the loaded flag acts from the first frame, with no remainder of the earlier sound.
  runOnce(*p, testSignal(2, 500));
  ASSERT_EQ(p->setState(stateBytes(odd(), 1)), Steinberg::kResultOk);
  const Buffers in = testSignal(2, 700, 4);
  EXPECT_EQ(runOnce(*p, in), in);
  p->setParam(kHostBypassId, 0.0);
  const Buffers after = runOnce(*p, in);
  EXPECT_NE(after, in);
  EXPECT_LT(std::fabs(after[0][0]), 1e-4); // cleared history, faded in from silence
}

TEST(ComponentState, AModelLoadedWhileAudioRunsCrossfadesLikeAnAutomatedChange)
{
  Values v = odd();
  v[kModel] = 0.0;
  // Both instances get the same start values and the same first signal, so their histories match
  // when the model changes and any later difference comes from how the change arrived.
  auto loaded = makeInstance(v, 48000.0, 2, 64);
  auto automated = makeInstance(v, 48000.0, 2, 64);
  ASSERT_TRUE(loaded && automated);
  runOnce(*loaded, testSignal(2, 2000));
  runOnce(*automated, testSignal(2, 2000));
  Values next = v;
  next[kModel] = 3.0;
  ASSERT_EQ(loaded->setState(stateBytes(next)), Steinberg::kResultOk);
  // Parameters are set in normalized form here: 1.0 is the top of the range 0 to 3, the same model
  // 3 that the state carries as a plain value.
  automated->setParam(kModel, 1.0);
  const Buffers in = testSignal(2, 2000, 6);
  EXPECT_EQ(runOnce(*loaded, in), runOnce(*automated, in));
}
