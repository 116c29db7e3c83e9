#include "Quillovar.h"

#include "QuillovarVersion.h"
#include "dsp/FastMathLUT.h"
#include "platform/graphics/IGraphics.h"
#include "platform/plug/IParam.h"
#include "editor/QuillovarLayout.h"

using iplug::IParam;

iplug::Config Quillovar::MakeConfig()
{
  return iplug::Config{
    kNumParams,                  // parameters
    1,                           // presets
    "1-1 2-2",                   // channel configurations
    "QUILLOVAR",                 // plug-in name
    "QUILLOVAR",                 // product name
    QUILLOVAR_VENDOR,            // maker name
    QUILLOVAR_VERSION_CODE,      // version
    iplug::FourCC("Qvor"),       // unique id
    iplug::FourCC("Zerk"),       // maker id
    0,                           // latency, samples
    false,                       // MIDI in
    false,                       // MIDI out
    false,                       // MPE
    false,                       // state chunks
    iplug::kPlugTypeEffect,      // plug-in type
    true,                        // has editor
    800,                         // editor width
    630,                         // editor height
    266,                         // minimum editor width
    2400,                        // maximum editor width
    210,                         // minimum editor height
    1890,                        // maximum editor height
    false,                       // host may resize the editor
    "com.varnobel.quillovar",    // bundle identifier
    "group.com.varnobel.shared", // application-group identifier
  };
}

Quillovar::Quillovar(const iplug::InstanceInfo& info) : iplug::IPlugVST3(info, MakeConfig())
{
  GetParam(kCutoff)->InitDouble("Cutoff", 1840.0, 20.0, 20000.0, 1.0, " Hz", IParam::kFlagsNone, "",
                                IParam::ShapePowCurve(3.0), IParam::kUnitCustom, nullptr);
  GetParam(kResonance)->InitDouble("Resonance", 50.0, 0.0, 100.0, 0.1, " %", IParam::kFlagsNone, "",
                                   IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kModel)->InitEnum("Model", 0, kNumModels, "", IParam::kFlagsNone, "", "M-Filter", "S-Filter",
                             "P-Filter", "W-Filter");
  GetParam(kInput)->InitDouble("Input", 0.0, -24.0, 24.0, 0.1, " dB", IParam::kFlagsNone, "",
                               IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kDrive)->InitDouble("Drive", 0.0, 0.0, 100.0, 0.1, " %", IParam::kFlagsNone, "",
                               IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kMix)->InitDouble("Mix", 100.0, 0.0, 100.0, 0.1, " %", IParam::kFlagsNone, "",
                             IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kOutput)->InitDouble("Output", 0.0, -24.0, 24.0, 0.1, " dB", IParam::kFlagsNone, "",
                                IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kPoles)->InitBool("Poles", false, "Slope", IParam::kFlagsNone, "", "2-Pole", "4-Pole");
  GetParam(kAnalog)->InitDouble("Analog", 0.0, 0.0, 100.0, 0.1, " %", IParam::kFlagsNone, "",
                                IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kBypass)->InitBool("Bypass", false, "Bypass", IParam::kFlagsNone, "", "Off", "On");

  buildAnalysisTables();
  mFFTWork.assign(2 * kFFTSize, 0.0f);
  mSmoothedSpectrum.assign(kFFTSize, 0.0f);
  // The first instance in the process builds the shared tables here, under the creation lock.
  (void)getLUT();
  mFifo.assign(kFFTSize, 0.0f);
  mWindow.assign(kFFTSize, 0.0f); // built by the first OnReset

  mMakeGraphicsFunc = [this]() { return iplug::igraphics::MakeGraphics(*this, 800, 580, 60, 1.0f); };
  mLayoutFunc = [](iplug::igraphics::IGraphics* pGraphics) { layoutFunc(pGraphics); };
}

Quillovar::~Quillovar() = default;
