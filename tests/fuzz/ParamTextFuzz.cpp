// Fuzz target: the host's text and value conversions on every parameter id, known or not.
// Input: byte 0 picks the id (the eleven ids, ids just past them, or four bytes taken as any id),
// the next 8 bytes are a normalised value's bit pattern, the rest UTF-16 code units of a text.
// Properties: unknown ids are refused; answers for known ids are terminated texts and finite
// normalised values in 0..1; a shown text read back is a fixed point of show-and-read.
#include "FuzzInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr ParamID kHostBypassId = 65536;
constexpr TChar kUnwritten = 0xFFFF; // a code unit no answer should leave behind unterminated

bool Known(ParamID id) { return id < 10 || id == kHostBypassId; }

bool Terminated(const String128 s) {
  for (int i = 0; i < 128; ++i)
    if (s[i] == 0) return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  IEditController* ctl = qvtest::FuzzInstance().controller();
  ParamID id = 0;
  const unsigned pick = data[0] % 16;
  if (pick < 10) id = pick;
  else if (pick == 10) id = kHostBypassId;
  else if (pick == 11) id = kHostBypassId + 1;
  else if (pick == 12) id = 10;
  else if (pick == 13) id = 0xFFFFFFFFu;
  else std::memcpy(&id, data + 1, 4);
  double value;
  std::memcpy(&value, data + 1, 8);

  String128 text;
  for (TChar& c : text) c = kUnwritten;
  const tresult shown = ctl->getParamStringByValue(id, value, text);
  if (!Known(id)) QV_FUZZ_CHECK(shown != kResultOk, "id %u is not a parameter but got a text", id);
  if (shown == kResultOk) QV_FUZZ_CHECK(Terminated(text), "the text of id %u is not terminated", id);

  String128 entered{};
  const std::size_t units = std::min<std::size_t>((size - 9) / 2, 127);
  for (std::size_t i = 0; i < units; ++i) entered[i] = static_cast<TChar>(data[9 + 2 * i] | data[10 + 2 * i] << 8);
  entered[units] = 0;
  ParamValue parsed = -7.0;
  const tresult read = ctl->getParamValueByString(id, entered, parsed);
  if (!Known(id)) QV_FUZZ_CHECK(read != kResultOk, "id %u is not a parameter but parsed a text", id);
  if (read == kResultOk)
    QV_FUZZ_CHECK(std::isfinite(parsed) && parsed >= 0.0 && parsed <= 1.0, "id %u parsed to %.17g", id, parsed);

  if (std::isfinite(value)) {
    const ParamValue plain = ctl->normalizedParamToPlain(id, value);
    QV_FUZZ_CHECK(std::isfinite(plain), "id %u: normalised %.17g gave plain %.17g", id, value, plain);
    const ParamValue back = ctl->plainParamToNormalized(id, value);
    QV_FUZZ_CHECK(std::isfinite(back) && back >= 0.0 && back <= 1.0, "id %u: plain %.17g gave %.17g", id, value, back);
  }

  // What the host shows, typed back in, is a fixed point: showing and reading it again gives the
  // same value. (Texts may differ in the sign of a zero: -2.7e-15 dB shows as "-0.0".)
  if (Known(id) && shown == kResultOk) {
    ParamValue once = -1.0, twice = -2.0;
    QV_FUZZ_CHECK(ctl->getParamValueByString(id, text, once) == kResultOk, "id %u refused its own text", id);
    String128 text2;
    for (TChar& c : text2) c = kUnwritten;
    QV_FUZZ_CHECK(ctl->getParamStringByValue(id, once, text2) == kResultOk, "id %u", id);
    QV_FUZZ_CHECK(ctl->getParamValueByString(id, text2, twice) == kResultOk, "id %u refused its own text", id);
    QV_FUZZ_CHECK(once == twice, "id %u: value %.17g shows a text that reads back as %.17g, then as %.17g", id, value,
                  once, twice);
  }
  return 0;
}
