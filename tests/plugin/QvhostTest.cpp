// The command-line host: a WAV file through the bundle with parameters set by name and text.
#include "BundleFixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace qvplugtest;

namespace
{
// Not a multiple of the 256-frame block: 11 full blocks leave 184 frames, so the end of the file
// is covered too.
constexpr int kFrames = 3000;
constexpr int kRate = 44100;

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "qvhost_" + name; }

// Interleaves the channels, which must number at least one and have equal lengths, since in[0]
// sets the frame count. A failed ASSERT leaves only this helper; the calling test runs on.
void writeWav(const std::string& path, const Buffers& in)
{
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = static_cast<int>(in.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> inter;
  for (size_t i = 0; i < in[0].size(); ++i)
    for (const auto& ch : in)
      inter.push_back(static_cast<float>(ch[i]));
  sf_writef_float(f, inter.data(), static_cast<sf_count_t>(in[0].size()));
  sf_close(f);
}

// An unopenable file gives no channels, which the caller's check of the channel count catches.
Buffers readWav(const std::string& path)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f)
    return {};
  std::vector<float> inter(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, inter.data(), info.frames);
  sf_close(f);
  Buffers out(static_cast<size_t>(info.channels), std::vector<double>(static_cast<size_t>(info.frames)));
  // Frame i of channel c lies at i * channels + c: in stereo, frame 10 of the right channel is
  // item 21.
  for (sf_count_t i = 0; i < info.frames; ++i)
    for (int c = 0; c < info.channels; ++c)
      out[c][i] = inter[static_cast<size_t>(i * info.channels + c)];
  return out;
}

// Returns 0 only when the command succeeded. The shell splits args at spaces, so paths and values
// must not contain any.
int runQvhost(const std::string& args) { return std::system((std::string(QVHOST_EXE) + " " + args + " > /dev/null 2>&1").c_str()); }
} // namespace

// Renders one signal twice, through the command-line program and through a plugin loaded here, and
// expects equal samples and equal state bytes.
TEST(Qvhost, RendersWhatTheBundleGivesForTheNamedSettingsAndSavesTheState)
{
  Buffers in = testSignal(2, kFrames);
  const std::string inPath = tempPath("in.wav"), outPath = tempPath("out.wav"), statePath = tempPath("state.bin");
  writeWav(inPath, in);
  ASSERT_EQ(runQvhost("--block 256 --save-state " + statePath + " " + inPath + " " + outPath +
                      " Cutoff=800 Model=S-Filter Poles=4-Pole Resonance=65"),
            0);
  const Buffers rendered = readWav(outPath);
  ASSERT_EQ(rendered.size(), 2u);

  qvhost::Plugin direct(bundle());
  const std::pair<int, std::string> settings[] = {
    {kCutoff, "800"}, {kModel, "S-Filter"}, {kPoles, "4-Pole"}, {kResonance, "65"}};
  // The text goes through the plugin's own parser, so both sides start from the same normalized
  // values.
  for (const auto& [id, text] : settings)
  {
    double n = 0.0;
    ASSERT_EQ(direct.paramFromText(static_cast<Steinberg::Vst::ParamID>(id), text, n), Steinberg::kResultOk);
    direct.setParamNormalized(static_cast<Steinberg::Vst::ParamID>(id), n);
  }
  ASSERT_TRUE(direct.setup(kRate, 256, 32, 2));
  // The WAV file holds 32-bit floats, so the direct input is rounded likewise; otherwise the two
  // renders would start from different samples.
  for (auto& ch : in)
    for (double& x : ch)
      x = static_cast<float>(x);
  const Buffers expected = runInBlocks(direct, in, [] { return 256; });
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kFrames; ++i)
      ASSERT_EQ(static_cast<float>(rendered[c][i]), static_cast<float>(expected[c][i])) << c << " " << i;

  // Read after the direct run, so both states are taken once the audio has been processed.
  std::ifstream state(statePath, std::ios::binary);
  const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, direct.getState());
}

TEST(Qvhost, RefusesUnknownParametersAndUnparsableValues)
{
  const std::string inPath = tempPath("in2.wav"), outPath = tempPath("out2.wav");
  writeWav(inPath, testSignal(1, 100));
  EXPECT_NE(runQvhost(inPath + " " + outPath + " Colour=7"), 0);
  EXPECT_NE(runQvhost(inPath + " " + outPath + " Model=Z-Filter"), 0);
  EXPECT_NE(runQvhost("--load-state " + inPath + " " + inPath + " " + outPath), 0); // not a state
  // The same command form with a valid value must succeed, which shows that the refusals above
  // come from the arguments and not from the paths.
  EXPECT_EQ(runQvhost(inPath + " " + outPath + " Model=W-Filter"), 0);
}
