#pragma once
// The display strip: grid, the live output spectrum as a filled area, the filter's response as an
// amber curve, frequency labels. Bound to no parameter; redrawn every frame. Main thread.
#include "platform/graphics/IControl.h"
#include "plugin/IFilterDisplay.h"

class SpectrumControl : public iplug::igraphics::IControl {
public:
  using IControl::IControl;

  struct CurvePoint { float x, y; }; // editor px

  static constexpr int kFirstBin = 1;
  static constexpr int kLastBin = 1023;
  static constexpr int kMaxSpectrumPoints = kLastBin - kFirstBin + 1;
  // 695 frequencies from 20 Hz in steps of 1 %, plus the cutoff.
  static constexpr int kMaxResponsePoints = 696;

  void Draw(iplug::igraphics::IGraphics& g) override;

  // x of a frequency in Hz on the logarithmic 20 Hz..20 kHz axis.
  float freqToX(float f) const { return freqToX(f, mRECT); }
  static float freqToX(float f, const iplug::igraphics::IRECT& bounds);
  // y of a raw FFT magnitude at frequency f (4.5 dB/octave tilt, -60..0 dB).
  static float spectrumLevelToY(float magnitude, float f, const iplug::igraphics::IRECT& bounds);
  // y of a linear response magnitude (-48..+48 dB, soft limit above +24 dB).
  static float responseLevelToY(float magnitude, const iplug::igraphics::IRECT& bounds);

  // The upper edge of the spectrum area, one point per drawn bin; returns the count.
  static int spectrumPoints(const float* fft, float sampleRate, const iplug::igraphics::IRECT& bounds,
                            CurvePoint (&out)[kMaxSpectrumPoints]);
  // The response curve for one snapshot; returns the count.
  static int responsePoints(const IFilterDisplay& plug, const IFilterDisplay::FilterDisplayState& state,
                            const iplug::igraphics::IRECT& bounds, CurvePoint (&out)[kMaxResponsePoints]);

private:
  // The response curve drawn last, kept while the snapshot, the bounds and the plug-in stay the same:
  // the settings move far less often than the spectrum, which is redrawn every frame.
  struct Response {
    const IFilterDisplay* plug = nullptr;
    IFilterDisplay::FilterDisplayState state{};
    iplug::igraphics::IRECT bounds;
    int count = 0;
    CurvePoint points[kMaxResponsePoints];
  };
  const Response& response(const IFilterDisplay& plug, const IFilterDisplay::FilterDisplayState& state);

  Response mResponse;
};
