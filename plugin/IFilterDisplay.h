#pragma once
// What the editor's display reads from the plug-in object: the spectrum, the filter settings and the
// response. Implemented by Quillovar; the editor calls it on the main thread, never the audio thread.

class IFilterDisplay {
public:
  // The editor's snapshot of the filter settings; each field is loaded on its own.
  struct FilterDisplayState {
    float cutoffHz;    // Hz
    float resonance;   // percent, 0..100
    int model;         // EFilterModel
    bool fourPole;
    double sampleRate; // Hz
    bool operator==(const FilterDisplayState&) const = default; // a NaN field is never the same
  };

  // Editor thread: the newest spectrum frame, kFFTSize floats, valid for the object's lifetime.
  virtual const float* getFFTData() const = 0;
  // Any thread.
  virtual FilterDisplayState getFilterDisplayState() const = 0;
  // Any thread: linear magnitude (1 = 0 dB, never below 1e-5) of the displayed response at freqHz;
  // a function of its two arguments alone, so a caller may keep what it returned for a snapshot.
  virtual float getFilterMagnitudeAtFreq(float freqHz, const FilterDisplayState& state) const = 0;

protected:
  ~IFilterDisplay() = default; // never deleted through this interface
};
