// Frames drawn into the draw cache, where only what changed is drawn again and the display's panel,
// border and grid come back from a kept copy, against the same frames drawn whole with the cache off.
#include "EditorHarness.h"

#include "platform/plug/IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace iplug::igraphics;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// One plug-in with its editor, fed through ProcessBlock so that the spectrum and the response move.
struct Rig {
  EditorHarness h{QV_TEST_BUNDLE_DIR};
  double phase = 0.0;

  explicit Rig(bool cached)
  {
    h.ui().SetDrawCacheEnabled(cached);
    h.plug().SetSampleRate(kRate);
    h.plug().SetBlockSize(kBlock);
    h.plug().SetChannelConnections(iplug::kInput, 2);
    h.plug().SetChannelConnections(iplug::kOutput, 2);
    h.plug().OnReset();
  }

  // One analysis frame of a sawtooth whose pitch and level change with frame.
  void feed(int frame)
  {
    const double f = 55.0 * std::pow(2.0, static_cast<double>(frame % 24) / 12.0);
    const double level = 0.1 + 0.05 * static_cast<double>(frame % 5);
    std::vector<double> in(kBlock), out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
    double* ins[2] = {in.data(), in.data()};
    double* outs[2] = {out[0].data(), out[1].data()};
    for (int done = 0; done < kFFTSize; done += kBlock) {
      for (double& x : in) {
        x = level * (2.0 * phase - 1.0);
        phase += f / kRate;
        phase -= std::floor(phase);
      }
      h.plug().ProcessBlock(ins, outs, kBlock);
    }
  }

  // A host edit: the knob is drawn again, and the response once the audio has seen it.
  void setParam(int paramIdx, double value)
  {
    h.plug().GetParam(paramIdx)->Set(value);
    h.plug().SendParameterValueFromDelegate(paramIdx, value, false);
  }
};

class EditorFrames : public ::testing::TestWithParam<float> {};

TEST_P(EditorFrames, OnlyTheChangedAreasDrawnAgainGiveTheSamePixelsAsWholeFrames)
{
  if (!EditorHarness::surface().IsValid())
    GTEST_SKIP() << "no offscreen OpenGL: " << EditorHarness::surface().GetError();
  Rig incremental(true), whole(false);
  for (int frame = 0; frame < 12; ++frame) {
    for (Rig* rig : {&incremental, &whole}) {
      if (frame == 4)
        rig->setParam(kCutoff, 3000.0);
      if (frame == 7)
        rig->setParam(kModel, 2.0);
      if (frame == 9)
        rig->setParam(kResonance, 90.0);
      rig->feed(frame);
      rig->h.ui().OnTimerTick();
    }
    ASSERT_TRUE(incremental.h.render(GetParam()));
    const std::vector<uint8_t> got = EditorHarness::surface().Pixels();
    ASSERT_TRUE(whole.h.render(GetParam()));
    const std::vector<uint8_t>& want = EditorHarness::surface().Pixels();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const int w = EditorHarness::surface().Width();
      const int px = static_cast<int>(i / 4);
      ASSERT_EQ(got[i], want[i]) << "frame " << frame << ", pixel (" << px % w << ", " << px / w << "), channel " << i % 4;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorFrames, ::testing::Values(0.75f, 1.f, 1.5f, 2.f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           return "x" + std::to_string(static_cast<int>(std::lround(info.param * 100.f)));
                         });

} // namespace
