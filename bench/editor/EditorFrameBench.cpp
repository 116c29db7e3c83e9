// Cost of one editor frame as the view's 60 Hz timer runs it, on Mesa's software renderer without a
// display: the animation tick, the dirty areas drawn and presented to the window's framebuffer, and
// the renderer finished. A new spectrum frame arrives before every editor frame (kept out of the
// timing). Against the frame between two analysis frames (the display redrawn with the spectrum it
// already shows) and the frame with nothing dirty (presenting an unchanged picture).
#include "plugin/Quillovar.h"
#include "platform/graphics/IGraphics.h"
#include "platform/offscreen/OffscreenSurface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kRate = 48000.0;

class EditorRig {
public:
  explicit EditorRig(float scale)
  {
    auto make = mPlug->mMakeGraphicsFunc;
    mPlug->mMakeGraphicsFunc = [make] {
      iplug::igraphics::IGraphics* g = make();
      if (g)
        g->SetBundleDir(QV_BENCH_BUNDLE_DIR);
      return g;
    };
    mPlug->SetSampleRate(kRate);
    mPlug->OnReset();
    if (!mSurface.IsValid() || !mPlug->OpenWindow(nullptr) || !mPlug->GetUI())
      return;
    ui().Resize(ui().Width(), ui().Height(), scale, false);
    mOpen = true;
    NextSpectrum();
    ui().OnTimerTick();
    mSurface.Draw(ui()); // the first, complete picture
  }
  ~EditorRig()
  {
    if (mPlug->GetUI())
      mSurface.Release(ui());
    mPlug->CloseWindow();
  }
  bool Ok() const { return mOpen; }
  const std::string& Error() const { return mSurface.GetError(); }
  iplug::igraphics::IGraphics& ui() { return *mPlug->GetUI(); }

  // One analysis frame of a sawtooth whose pitch and level move from frame to frame.
  void NextSpectrum()
  {
    const double f = 55.0 * std::pow(2.0, static_cast<double>(mFrame % 48) / 12.0);
    const double level = 0.1 + 0.05 * static_cast<double>(mFrame % 5);
    for (int i = 0; i < kFFTSize; ++i) {
      mPhase += f / kRate;
      mPhase -= std::floor(mPhase);
      mPlug->pushNextSampleIntoFFT(static_cast<float>(level * (2.0 * mPhase - 1.0)));
    }
    ++mFrame;
  }

  bool Frame(bool tick)
  {
    if (tick)
      ui().OnTimerTick();
    return mSurface.Draw(ui());
  }

private:
  std::unique_ptr<Quillovar> mPlug = std::make_unique<Quillovar>(iplug::InstanceInfo{});
  iplug::igraphics::OffscreenSurface mSurface;
  bool mOpen = false;
  int mFrame = 0;
  double mPhase = 0.0;
};

enum class Spectrum { kMoving, kStill, kNotRedrawn };

void run(benchmark::State& state, Spectrum spectrum)
{
  EditorRig rig(static_cast<float>(state.range(0)));
  if (!rig.Ok()) {
    state.SkipWithError(("no offscreen editor: " + rig.Error()).c_str());
    return;
  }
  for (auto _ : state) {
    if (spectrum == Spectrum::kMoving) {
      state.PauseTiming();
      rig.NextSpectrum();
      state.ResumeTiming();
    }
    if (!rig.Frame(spectrum != Spectrum::kNotRedrawn)) {
      state.SkipWithError("drawing failed");
      return;
    }
  }
}

void BM_EditorFrameUnchanged(benchmark::State& state) { run(state, Spectrum::kNotRedrawn); }
void BM_EditorFrameSpectrumStill(benchmark::State& state) { run(state, Spectrum::kStill); }
void BM_EditorFrameSpectrumMoving(benchmark::State& state) { run(state, Spectrum::kMoving); }

} // namespace

// Arg: the draw scale. Time is wall-clock per frame; CPU is the whole process's (the renderer's
// threads included).
BENCHMARK(BM_EditorFrameUnchanged)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EditorFrameSpectrumStill)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EditorFrameSpectrumMoving)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_MAIN();
