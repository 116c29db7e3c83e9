#pragma once
// One plug-in instance driven as a host drives it: create, initialize with a host context, reach the
// controller through the same object, set up and process real ProcessData, state through IBStream.
#include "ComponentHandler.h"
#include "HostApplication.h"
#include "MemoryStream.h"
#include "Module.h"
#include "ParameterChanges.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

using Buffers = std::vector<std::vector<double>>; // [channel][frame]

class Plugin {
public:
  // Creates the module's first class through IComponent; initialize false leaves it uninitialised.
  explicit Plugin(Module& module, bool initialize = true);
  ~Plugin(); // stops processing, terminates, releases every interface
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  bool ok() const { return mError.empty(); }
  const std::string& error() const { return mError; }

  Steinberg::Vst::IComponent* component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* controller() const { return mController; }
  Steinberg::Vst::IUnitInfo* unitInfo() const { return mUnitInfo; }
  HostApplication& host() { return mHost; }
  ComponentHandler& handler() { return mHandler; }

  // Bus arrangement (1 = mono, 2 = stereo), setupProcessing, setActive(true), setProcessing(true).
  bool setup(double sampleRate = 48000.0, int maxBlock = 512, int bits = 32, int channels = 2);
  // setProcessing(false), setActive(false).
  void stop();
  int channels() const { return mChannels; }
  int bits() const { return mBits; }

  // Queues a point for the next process call; several points per id make one queue.
  void setParam(Steinberg::Vst::ParamID id, double normalized, int sampleOffset = 0);
  ParameterChanges& pendingChanges() { return mChanges; }

  // Runs one block in the set-up sample size; in may be empty (silence). out is resized to channels x nFrames.
  Steinberg::tresult process(const Buffers& in, Buffers& out, int nFrames = -1);
  // Raw blocks in the host's own buffers (null pointers allowed); the pending changes go with them.
  Steinberg::tresult process32(float** in, float** out, int channels, int nFrames);
  Steinberg::tresult process64(double** in, double** out, int channels, int nFrames);
  // Any hand-made ProcessData (the pending changes are not added).
  Steinberg::tresult processRaw(Steinberg::Vst::ProcessData& data) { return mProcessor->process(data); }

  // Component state through an in-memory stream.
  std::vector<uint8_t> getState();
  // maxReadChunk > 0 delivers at most that many bytes per read.
  Steinberg::tresult setState(const std::vector<uint8_t>& bytes, int maxReadChunk = 0);

  // Controller helpers.
  int paramCount() const;
  Steinberg::Vst::ParameterInfo paramInfo(int index) const;
  std::string paramText(Steinberg::Vst::ParamID id, double normalized) const;
  // The host's text entry: result of getParamValueByString, the value in normalized.
  Steinberg::tresult paramFromText(Steinberg::Vst::ParamID id, const std::string& text, double& normalized) const;
  double getParamNormalized(Steinberg::Vst::ParamID id) const { return mController->getParamNormalized(id); }
  Steinberg::tresult setParamNormalized(Steinberg::Vst::ParamID id, double v) { return mController->setParamNormalized(id, v); }
  double toPlain(Steinberg::Vst::ParamID id, double normalized) const { return mController->normalizedParamToPlain(id, normalized); }
  double toNormalized(Steinberg::Vst::ParamID id, double plain) const { return mController->plainParamToNormalized(id, plain); }

private:
  Steinberg::tresult run(Steinberg::Vst::ProcessData& data);
  // One input and one output bus over the host's channel pointers; T selects the sample size.
  template <class T> Steinberg::tresult runBlock(T** in, T** out, int channels, int nFrames);

  HostApplication mHost;
  ComponentHandler mHandler;
  ParameterChanges mChanges;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
  bool mInitialized = false;
  bool mActive = false;
  bool mProcessing = false;
  int mBits = 32;
  int mChannels = 2;
  int mMaxBlock = 0;
  double mSampleRate = 48000.0;
  std::string mError;
};

// UTF-16 <-> UTF-8 for the VST3 string fields.
std::string toUtf8(const Steinberg::Vst::TChar* s, int capacity = 128);
std::string toUtf8(const Steinberg::char8* s, int capacity);

} // namespace qvhost
