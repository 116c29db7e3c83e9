/*
 * Drives one plug-in instance as a host does: create, query interfaces, initialize, set up,
 * process, terminate. The constructor stops at the first failure with a message in mError, and the
 * destructor releases whatever was obtained. Queued parameter changes travel with the next block
 * through run, where all the process variants end up. State and parameter calls go straight to the
 * component and the controller.
 */
#include "Plugin.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace qvhost {

std::string toUtf8(const TChar* s, int capacity)
{
  std::string out;
  // Ends at the first zero or at capacity, whichever comes first; a null pointer gives an empty
  // string.
  for (int i = 0; s && i < capacity && s[i]; ++i) {
    const char16_t c = static_cast<char16_t>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes: U+00B0 becomes C2 B0.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes: U+221E becomes E2 88 9E.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string toUtf8(const char8* s, int capacity)
{
  // strnlen bounds the scan, since a completely filled field carries no terminator.
  return std::string(s, strnlen(s, static_cast<size_t>(capacity)));
}

Plugin::Plugin(Module& module, bool initialize)
{
  if (!module.factory()) {
    mError = "no factory";
    return;
  }
  const PClassInfo2 info = module.classInfo2(0);
  void* obj = nullptr;
  if (module.factory()->createInstance(info.cid, IComponent::iid, &obj) != kResultOk || !obj) {
    mError = "createInstance failed";
    return;
  }
  mComponent = static_cast<IComponent*>(obj);
  // Each successful query adds a reference of its own, which the destructor releases separately.
  // The unit interface is optional; the other two are required below.
  if (mComponent->queryInterface(IAudioProcessor::iid, &obj) == kResultOk)
    mProcessor = static_cast<IAudioProcessor*>(obj);
  if (mComponent->queryInterface(IEditController::iid, &obj) == kResultOk)
    mController = static_cast<IEditController*>(obj);
  if (mComponent->queryInterface(IUnitInfo::iid, &obj) == kResultOk)
    mUnitInfo = static_cast<IUnitInfo*>(obj);
  if (!mProcessor || !mController) {
    mError = "missing processor or controller interface";
    return;
  }
  if (initialize) {
    if (mComponent->initialize(&mHost) != kResultOk) {
      mError = "initialize failed";
      return;
    }
    mInitialized = true;
    mController->setComponentHandler(&mHandler);
  }
}

Plugin::~Plugin()
{
  stop();
  if (mInitialized) {
    // Detached first, so that the controller no longer holds the handler when it is terminated.
    mController->setComponentHandler(nullptr);
    mComponent->terminate();
  }
  if (mUnitInfo)
    mUnitInfo->release();
  if (mController)
    mController->release();
  if (mProcessor)
    mProcessor->release();
  if (mComponent)
    mComponent->release();
}

bool Plugin::setup(double sampleRate, int maxBlock, int bits, int channels)
{
  // Bus arrangements and the processing setup may only change while the component is inactive.
  stop();
  // Any count other than 1 asks for stereo.
  SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  SpeakerArrangement in = arr, out = arr;
  if (mProcessor->setBusArrangements(&in, 1, &out, 1) != kResultTrue)
    return false;
  ProcessSetup setup{kRealtime, bits == 64 ? kSample64 : kSample32, maxBlock, sampleRate};
  if (mProcessor->setupProcessing(setup) != kResultOk)
    return false;
  // Stored once the plug-in has accepted the setup; process takes its channel count and sample
  // type from here.
  mBits = bits;
  mChannels = channels;
  mMaxBlock = maxBlock;
  mSampleRate = sampleRate;
  if (mComponent->setActive(true) != kResultOk)
    return false;
  mActive = true;
  // The result is not checked, so a plug-in that does not implement this call still counts as
  // processing.
  mProcessor->setProcessing(true);
  mProcessing = true;
  return true;
}

void Plugin::stop()
{
  // Undoes setup in reverse: processing ends before deactivation. The flags turn a repeated call
  // into a no-op.
  if (mProcessing)
    mProcessor->setProcessing(false);
  mProcessing = false;
  if (mActive)
    mComponent->setActive(false);
  mActive = false;
}

// Nothing reaches the plug-in until the next run; sampleOffset counts from the start of that
// block.
void Plugin::setParam(ParamID id, double normalized, int sampleOffset) { mChanges.add(id, normalized, sampleOffset); }

tresult Plugin::run(ProcessData& data)
{
  // Replaces any changes already set in data; null tells the plug-in that there are none.
  data.inputParameterChanges = mChanges.empty() ? nullptr : &mChanges;
  const tresult r = mProcessor->process(data);
  // Cleared even when process fails, so a change is delivered once and never repeats in a later
  // block.
  mChanges.clear();
  return r;
}

template <class T> tresult Plugin::runBlock(T** in, T** out, int channels, int nFrames)
{
  // The size of T picks the bus pointers and the sample size flag at compile time, so the two
  // cannot disagree.
  constexpr bool k64 = sizeof(T) == sizeof(double);
  AudioBusBuffers inBus{}, outBus{};
  inBus.numChannels = channels;
  outBus.numChannels = channels;
  if constexpr (k64) {
    inBus.channelBuffers64 = in;
    outBus.channelBuffers64 = out;
  } else {
    inBus.channelBuffers32 = in;
    outBus.channelBuffers32 = out;
  }
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = k64 ? kSample64 : kSample32;
  data.numSamples = nFrames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  return run(data);
}

tresult Plugin::process32(float** in, float** out, int channels, int nFrames)
{
  return runBlock(in, out, channels, nFrames);
}

tresult Plugin::process64(double** in, double** out, int channels, int nFrames)
{
  return runBlock(in, out, channels, nFrames);
}

tresult Plugin::process(const Buffers& in, Buffers& out, int nFrames)
{
  // A negative count means the length of the first input channel, or 0 without input. The block is
  // not split to fit the maximum given to setup.
  if (nFrames < 0)
    nFrames = in.empty() ? 0 : static_cast<int>(in[0].size());
  const size_t nCh = static_cast<size_t>(mChannels);
  const size_t n = static_cast<size_t>(nFrames);
  // Refilled before in is read, so in and out must be different objects.
  out.assign(nCh, std::vector<double>(n, 0.0));
  // The block goes through buffers of the set-up sample size; missing input is silence.
  auto runAs = [&](auto zero) {
    using T = decltype(zero);
    std::vector<std::vector<T>> inT(nCh, std::vector<T>(n, zero)), outT(nCh, std::vector<T>(n, zero));
    std::vector<T*> ip, op;
    for (size_t c = 0; c < nCh; ++c) {
      if (c < in.size())
        for (size_t i = 0; i < n && i < in[c].size(); ++i)
          inT[c][i] = static_cast<T>(in[c][i]);
      ip.push_back(inT[c].data());
      op.push_back(outT[c].data());
    }
    const tresult r = runBlock(ip.data(), op.data(), mChannels, nFrames);
    // Output is copied back even when process reports failure, so check the result before using
    // it.
    for (size_t c = 0; c < nCh; ++c)
      std::copy(outT[c].begin(), outT[c].end(), out[c].begin());
    return r;
  };
  // The literal picks T: 0.0 gives double, 0.f gives float.
  return mBits == 64 ? runAs(0.0) : runAs(0.f);
}

std::vector<uint8_t> Plugin::getState()
{
  MemoryStream stream;
  // Failure gives an empty vector, which looks the same as a state of no bytes.
  if (mComponent->getState(&stream) != kResultOk)
    return {};
  return stream.data();
}

tresult Plugin::setState(const std::vector<uint8_t>& bytes, int maxReadChunk)
{
  MemoryStream stream(bytes);
  // A small chunk makes reads come back short, so the plug-in has to loop to get all its bytes.
  stream.setMaxReadChunk(maxReadChunk);
  return mComponent->setState(&stream);
}

int Plugin::paramCount() const { return mController->getParameterCount(); }

ParameterInfo Plugin::paramInfo(int index) const
{
  ParameterInfo info{};
  mController->getParameterInfo(index, info);
  return info;
}

std::string Plugin::paramText(ParamID id, double normalized) const
{
  String128 s{};
  if (mController->getParamStringByValue(id, normalized, s) != kResultOk)
    return {};
  return toUtf8(s);
}

tresult Plugin::paramFromText(ParamID id, const std::string& text, double& normalized) const
{
  String128 s{};
  size_t i = 0;
  // Going through unsigned char keeps bytes above 127 from widening to negative values; the last
  // unit stays free for the terminator.
  for (; i < text.size() && i < 127; ++i)
    s[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
  s[i] = 0;
  // Starts from the caller's value, so a failed call that leaves v alone also leaves normalized
  // unchanged.
  ParamValue v = normalized;
  const tresult r = mController->getParamValueByString(id, s, v);
  normalized = v;
  return r;
}

} // namespace qvhost
