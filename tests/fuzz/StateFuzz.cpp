// Fuzz target: component-state loading through setState with hostile streams. Input byte 0 picks
// the stream's policy (low 2 bits) and its seed; the rest is the stream's payload.
// Properties: a refused state changes nothing (getState gives the same bytes before and after);
// an honest stream is accepted exactly when it carries 84 bytes of in-range values and a 0/1
// flag, and then getState gives those values back (stepped ones snapped); a stream that lies or
// reports no count is never taken for more than it delivered.
#include "FuzzInstance.h"
#include "ScriptedStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Steinberg;

namespace {

constexpr std::size_t kStateSize = 84;
struct Range {
  double min, max;
  bool stepped;
};
// Cutoff, Resonance, Model, Input, Drive, Mix, Output, Poles, Analog, Bypass.
constexpr Range kRanges[10] = {{20, 20000, false}, {0, 100, false}, {0, 3, true},   {-24, 24, false}, {0, 100, false},
                               {0, 100, false},    {-24, 24, false}, {0, 1, true},  {0, 100, false},  {0, 1, true}};

double ValueAt(const std::uint8_t* p, int i) {
  double v;
  std::memcpy(&v, p + 8 * i, 8);
  return v;
}

std::uint32_t FlagOf(const std::uint8_t* p) {
  return std::uint32_t(p[80]) | std::uint32_t(p[81]) << 8 | std::uint32_t(p[82]) << 16 | std::uint32_t(p[83]) << 24;
}

bool Valid(const std::uint8_t* p) {
  for (int i = 0; i < 10; ++i) {
    const double v = ValueAt(p, i);
    if (!std::isfinite(v) || v < kRanges[i].min || v > kRanges[i].max) return false;
  }
  return FlagOf(p) <= 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  qvhost::Plugin& plugin = qvtest::FuzzInstance();
  const auto policy = static_cast<qvtest::ScriptedStream::Policy>(data[0] & 3u);
  const std::uint8_t* payload = data + 1;
  const std::size_t length = size - 1;

  const std::vector<std::uint8_t> before = plugin.getState();
  QV_FUZZ_CHECK(before.size() == kStateSize && Valid(before.data()), "getState wrote %zu bytes", before.size());
  qvtest::ScriptedStream stream(payload, length, policy, 0x9E3779B9u * (data[0] | 1u));
  const tresult result = plugin.component()->setState(&stream);
  const std::vector<std::uint8_t> after = plugin.getState();
  QV_FUZZ_CHECK(after.size() == kStateSize, "getState wrote %zu bytes after setState", after.size());

  if (result != kResultOk) {
    QV_FUZZ_CHECK(after == before, "a refused state (result %d) changed the stored state", static_cast<int>(result));
    const bool honest = policy == qvtest::ScriptedStream::Policy::kWhole || policy == qvtest::ScriptedStream::Policy::kPieces;
    QV_FUZZ_CHECK(!(honest && length == kStateSize && Valid(payload)), "a valid 84-byte state was refused");
    return 0;
  }
  QV_FUZZ_CHECK(policy != qvtest::ScriptedStream::Policy::kNoCount, "a stream that reported no count was accepted");
  QV_FUZZ_CHECK(Valid(after.data()), "an accepted state left out-of-range values");
  for (int i = 0; i < 10; ++i) {
    const double v = ValueAt(after.data(), i);
    if (kRanges[i].stepped) QV_FUZZ_CHECK(v == std::round(v), "stepped parameter %d holds %g", i, v);
  }
  if (stream.Honest()) {
    QV_FUZZ_CHECK(length == kStateSize && Valid(payload), "accepted %zu bytes that are not a valid state", length);
    for (int i = 0; i < 10; ++i) {
      const double sent = ValueAt(payload, i);
      const double expected = kRanges[i].stepped ? std::round(sent) : sent; // halves away from zero
      QV_FUZZ_CHECK(ValueAt(after.data(), i) == expected, "parameter %d: sent %.17g, stored %.17g", i, sent,
                    ValueAt(after.data(), i));
    }
    QV_FUZZ_CHECK(FlagOf(after.data()) == FlagOf(payload), "host-bypass flag %u stored as %u", FlagOf(payload),
                  FlagOf(after.data()));
  }
  return 0;
}
