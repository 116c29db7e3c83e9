// The 84-byte component state: ten little-endian doubles (the parameter values in index order,
// natural units) and the host-bypass flag as a little-endian 32-bit integer. Main thread.
#include "plugin/Quillovar.h"

#include "pluginterfaces/base/ibstream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int kParamBlockBytes = kNumParams * 8;         // 80
constexpr int kStateBytes = kParamBlockBytes + 4;        // 84, with the host-bypass flag

double readLEDouble(const uint8_t* p)
{
  uint64_t bits = 0;
  for (int b = 7; b >= 0; --b)
    bits = (bits << 8) | p[b];
  return std::bit_cast<double>(bits);
}

uint32_t readLE32(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

double normalizedOf(const iplug::IParam& param)
{
  const double n = param.ToNormalized(param.Constrain(param.Value()));
  return std::clamp(n, 0.0, 1.0);
}
} // namespace

Steinberg::tresult PLUGIN_API Quillovar::getState(Steinberg::IBStream* state)
{
  // The platform's writer reports a stream that stops taking bytes as kResultFalse.
  if (!state)
    return Steinberg::kInvalidArgument;
  return IPlugVST3::getState(state);
}

Steinberg::tresult PLUGIN_API Quillovar::setState(Steinberg::IBStream* state)
{
  if (!state)
    return Steinberg::kInvalidArgument;
  try
  {
    uint8_t bytes[kStateBytes] = {};
    int got = 0;
    while (got < kStateBytes)
    {
      Steinberg::int32 count = 0;
      state->read(bytes + got, kStateBytes - got, &count);
      if (count < 1 || count > kStateBytes - got)
        return Steinberg::kResultFalse;
      got += count;
    }
    // A longer stream is not this state.
    uint8_t extra = 0;
    Steinberg::int32 count = 0;
    state->read(&extra, 1, &count);
    if (count != 0)
      return Steinberg::kResultFalse;

    const uint32_t flag = readLE32(bytes + kParamBlockBytes);
    if (flag > 1)
      return Steinberg::kResultFalse;

    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes, kParamBlockBytes);
    if (UnserializeState(chunk, 0) < 0)
      return Steinberg::kResultFalse;

    SetHostBypass(flag == 1);
    UpdateParams(this, static_cast<int>(flag));
    return Steinberg::kResultOk;
  }
  catch (...)
  {
    return Steinberg::kInternalError; // no exception leaves a host call
  }
}

int Quillovar::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  if (startPos < 0 || chunk.Size() - startPos != kParamBlockBytes)
    return -1;
  const uint8_t* p = chunk.GetData() + startPos;

  // Every value is checked as read, before any is stored: out of range is refused, not clamped.
  double values[kNumParams];
  for (int i = 0; i < kNumParams; ++i)
  {
    const double v = readLEDouble(p + 8 * i);
    const iplug::IParam& param = *GetParam(i);
    if (!std::isfinite(v) || v < param.GetMin() || v > param.GetMax())
      return -1;
    values[i] = v;
  }
  for (int i = 0; i < kNumParams; ++i)
    GetParam(i)->Set(GetParam(i)->Constrain(values[i]));
  for (int i = 0; i < kNumParams; ++i)
  {
    OnParamChange(i, iplug::kPresetRecall, -1);
    OnParamChangeUI(i, iplug::kPresetRecall);
  }
  OnRestoreState();
  return startPos + kParamBlockBytes;
}

void Quillovar::OnRestoreState()
{
  for (int i = 0; i < kNumParams; ++i)
  {
    const double n = normalizedOf(*GetParam(i));
    if (iplug::VST3Parameter* hostParam = getParameter(static_cast<Steinberg::Vst::ParamID>(i)))
      hostParam->setNormalized(n);
  }
  for (int i = 0; i < kNumParams; ++i)
    SendParameterValueFromDelegate(i, normalizedOf(*GetParam(i)), true);
}
