#pragma once
// The parameter ids, the model ids and the analysis size: what the plug-in and its editor both name.

enum EParams {
  kCutoff = 0,
  kResonance,
  kModel,
  kInput,
  kDrive,
  kMix,
  kOutput,
  kPoles,
  kAnalog,
  kBypass,
  kNumParams
};

enum EFilterModel { kModelMoog = 0, kModelSEM, kModelProphet, kModelWasp, kNumModels };

inline constexpr int kFFTOrder = 11;
inline constexpr int kFFTSize = 1 << kFFTOrder; // analysis length; bin spacing = sample rate / 2048
