// qvrender: renders the QUILLOVAR editor offscreen (no display) and writes it as a PNG.
//   qvrender [--scale S] [--out FILE] [--resources DIR] [--signal]
// --resources: a bundle folder (holding Contents/Resources) to take back.png and the font from;
// --signal: runs a few seconds of a sawtooth chord through the plug-in so the display shows a spectrum.
#include "plugin/Quillovar.h"
#include "platform/graphics/IGraphics.h"
#include "platform/offscreen/OffscreenSurface.h"
#include "platform/plug/IParam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage()
{
  std::fprintf(stderr, "usage: qvrender [--scale 0.75..2] [--out editor.png] [--resources BUNDLE_DIR] [--signal]\n");
}

// A sawtooth chord (55, 82.5, 110 Hz) through the plug-in at 48 kHz, long enough to fill the analyser.
void feedSignal(Quillovar& plug)
{
  constexpr double kSampleRate = 48000.0;
  constexpr int kBlock = 512;
  constexpr int kBlocks = 200; // about 2 s
  plug.SetSampleRate(kSampleRate);
  plug.SetBlockSize(kBlock);
  plug.SetChannelConnections(iplug::kInput, 2);
  plug.SetChannelConnections(iplug::kOutput, 2);
  plug.OnReset();
  std::vector<double> in[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  double* ins[2] = {in[0].data(), in[1].data()};
  double* outs[2] = {out[0].data(), out[1].data()};
  const double freqs[] = {55.0, 82.5, 110.0};
  double phase[3] = {0.0, 0.3, 0.6};
  for (int b = 0; b < kBlocks; ++b) {
    for (int i = 0; i < kBlock; ++i) {
      double x = 0.0;
      for (int k = 0; k < 3; ++k) {
        x += 0.2 * (2.0 * phase[k] - 1.0);
        phase[k] += freqs[k] / kSampleRate;
        if (phase[k] >= 1.0)
          phase[k] -= 1.0;
      }
      in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] = x;
    }
    plug.ProcessBlock(ins, outs, kBlock);
    if (b % 8 == 7)
      plug.getFFTData(); // keep the hand-over ring moving as a drawing editor would
  }
}

} // namespace

int main(int argc, char** argv)
{
  float scale = 1.f;
  std::string out = "editor.png";
  std::string resources;
  bool signal = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scale" && i + 1 < argc)
      scale = std::strtof(argv[++i], nullptr);
    else if (arg == "--out" && i + 1 < argc)
      out = argv[++i];
    else if (arg == "--resources" && i + 1 < argc)
      resources = argv[++i];
    else if (arg == "--signal")
      signal = true;
    else {
      usage();
      return 2;
    }
  }
  if (!(scale >= 0.75f && scale <= 2.f)) {
    std::fprintf(stderr, "qvrender: the scale must lie between 0.75 and 2\n");
    return 2;
  }

  iplug::igraphics::OffscreenSurface surface;
  if (!surface.IsValid()) {
    std::fprintf(stderr, "qvrender: no offscreen OpenGL context: %s\n", surface.GetError().c_str());
    return 1;
  }

  Quillovar plug{iplug::InstanceInfo{}};
  if (!resources.empty()) {
    auto make = plug.mMakeGraphicsFunc;
    plug.mMakeGraphicsFunc = [make, resources]() {
      iplug::igraphics::IGraphics* g = make();
      if (g)
        g->SetBundleDir(resources.c_str());
      return g;
    };
  }
  if (signal)
    feedSignal(plug);
  if (!plug.OpenWindow(nullptr) || !plug.GetUI()) {
    std::fprintf(stderr, "qvrender: the plug-in made no editor\n");
    return 1;
  }
  iplug::igraphics::IGraphics& g = *plug.GetUI();
  g.OnTimerTick();
  const bool rendered = surface.Render(g, scale);
  const bool written = rendered && surface.WritePNG(out);
  surface.Release(g);
  plug.CloseWindow();
  if (!rendered) {
    std::fprintf(stderr, "qvrender: drawing failed: %s\n", surface.GetError().c_str());
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "qvrender: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %d x %d at scale %.2f\n", out.c_str(), surface.Width(), surface.Height(), static_cast<double>(scale));
  return 0;
}
