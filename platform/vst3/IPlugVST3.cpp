/*
 * Presents the plug-in to a VST3 host as one object that serves as both audio component and edit
 * controller. The nested Controller forwards to its owner and shares its reference count, so both
 * faces work on the same parameters. Host changes go through setParamNormalized to the IParam and
 * on to the editor; editor edits return through the begin, inform and end methods to the host's
 * component handler. The host calls initialize first, which creates the parameters that later
 * calls look up, and in process the parameter changes are applied before the audio runs.
 */
#include "platform/vst3/IPlugVST3.h"

#include "platform/plug/IParam.h"
#include "platform/vst3/VST3Strings.h"
#include "platform/x11/EditorView.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h> // _MM_DENORMALS_ZERO_ON
#include <xmmintrin.h>
// Without this macro ScopedDenormalGuard compiles to nothing but an unused save slot.
#define QV_HAVE_MXCSR 1
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

// No C++ exception may leave a call from the host.
template <class F> tresult Guard(F&& f) noexcept
{
  // The host's interface is binary and reports failure by result code, so a thrown exception
  // becomes kInternalError here.
  try {
    return f();
  } catch (...) {
    return kInternalError;
  }
}

// TUID is an array type that reaches a function as a pointer, so == would compare addresses and
// not the identifiers.
bool SameIID(const TUID a, const TUID b) { return FUnknownPrivate::iidEqual(a, b); }

// Flush-to-zero and denormals-are-zero for the duration of one process call.
class ScopedDenormalGuard {
public:
  ScopedDenormalGuard() noexcept
  {
#ifdef QV_HAVE_MXCSR
    // The processing thread belongs to the host, so its control register is saved here and put
    // back by the destructor. Denormal numbers, typical of decaying signals, can make arithmetic
    // much slower.
    mSaved = _mm_getcsr();
    _mm_setcsr(mSaved | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON);
#endif
  }
  ~ScopedDenormalGuard()
  {
#ifdef QV_HAVE_MXCSR
    _mm_setcsr(mSaved);
#endif
  }

private:
  unsigned mSaved = 0;
};

// Repeats the write until the stream has taken everything, since a stream may accept less than it
// is offered: if 60 of 100 bytes are taken, the next round offers the remaining 40.
tresult WriteAll(IBStream* stream, const void* data, int32 size)
{
  const auto* p = static_cast<const uint8*>(data);
  while (size > 0) {
    int32 written = 0;
    // A stream that reports success without progress would loop forever, and a count above the
    // request would push the pointer past the data.
    if (stream->write(const_cast<uint8*>(p), size, &written) != kResultOk || written <= 0 || written > size)
      return kResultFalse;
    p += written;
    size -= written;
  }
  return kResultOk;
}

} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config)
  : IPlugAPIBase(config.nParams, config), IPlugVST3ProcessorBase(config)
{
  (void)info;
}

IPlugVST3::~IPlugVST3()
{
  // Covers a host that drops its last reference without calling terminate; terminate clears both
  // pointers, so nothing is released twice.
  if (mComponentHandler)
    mComponentHandler->release();
  if (mHostContext)
    mHostContext->release();
}

// --- FUnknown ---

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID _iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  void* found = nullptr;
  // FUnknown is reached through several base classes, so one of them has to be picked. It must be
  // the same one on every query, because hosts compare FUnknown pointers to tell whether two
  // interfaces belong to one object.
  if (SameIID(_iid, FUnknown::iid) || SameIID(_iid, IAudioProcessor::iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (SameIID(_iid, Steinberg::IPluginBase::iid) || SameIID(_iid, IComponent::iid))
    found = static_cast<IComponent*>(this);
  else if (SameIID(_iid, IEditController::iid))
    found = static_cast<IEditController*>(&mController);
  else if (SameIID(_iid, IProcessContextRequirements::iid))
    found = static_cast<IProcessContextRequirements*>(this);
  else if (SameIID(_iid, IUnitInfo::iid))
    found = static_cast<IUnitInfo*>(this);
  if (!found)
    return kNoInterface;
  // The caller receives a reference of its own and must release it.
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef() { return ++mRefCount; }

uint32 PLUGIN_API IPlugVST3::release()
{
  // The count is kept in a local variable because the members no longer exist after the delete.
  const uint32 count = --mRefCount;
  if (count == 0)
    delete this;
  return count;
}

// --- IPluginBase ---

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  return Guard([&]() -> tresult {
    // A second call without terminate in between is refused, so the parameters are not set up
    // again and the context is not retained twice.
    if (mInitialized)
      return kResultFalse;
    InitializeParameters(this, GetPluginType() == kPlugTypeEffect);
    if (context) {
      context->addRef();
      mHostContext = context;
    }
    // Set last, so that an exception during parameter set-up leaves the object uninitialised and
    // the host may try again.
    mInitialized = true;
    return kResultOk;
  });
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  // Clearing the pointers makes a repeated call harmless, which matters because the component and
  // the Controller both end up here.
  if (mComponentHandler) {
    mComponentHandler->release();
    mComponentHandler = nullptr;
  }
  if (mHostContext) {
    mHostContext->release();
    mHostContext = nullptr;
  }
  mInitialized = false;
  return kResultOk;
}

// --- IComponent ---

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3::setIoMode(IoMode) { return kResultOk; }

// Offers at most one audio bus per direction, present when some configuration has channels there.
// Event buses are reported as absent, and the other bus methods use this count to reject bad
// requests.
int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
  if (type != kAudio || (dir != Steinberg::Vst::kInput && dir != Steinberg::Vst::kOutput))
    return 0;
  return MaxNChannels(dir == kInput ? ERoute::kInput : ERoute::kOutput) > 0 ? 1 : 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
  if (type != kAudio || index != 0 || getBusCount(type, dir) == 0)
    return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = kAudio;
  bus.direction = dir;
  // The arrangement in force is asked for without a direction, so input and output report the same
  // channel count.
  bus.channelCount = SpeakerArr::getChannelCount(GetBusArrangementInForce());
  UTF8ToUTF16(dir == kInput ? "Input" : "Output", bus.name, 128);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool)
{
  // Only the request is checked; no activation state is kept.
  if (type != kAudio || index != 0 || getBusCount(type, dir) == 0)
    return kInvalidArgument;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  return Guard([&]() -> tresult {
    OnActivate(state != 0);
    return kResultOk;
  });
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state)
{
  return Guard([&]() -> tresult {
    if (!state)
      return kResultFalse;
    // The state is gathered in memory first, so a failed serialisation writes nothing to the
    // host's stream.
    IByteChunk chunk;
    if (!SerializeState(chunk))
      return kResultFalse;
    const int32 flag = GetHostBypass() ? 1 : 0;
    // The bypass flag follows the plug-in state as a four-byte little-endian number, spelled out
    // by byte so that it does not depend on the machine: bypass on gives 1, 0, 0, 0. Code that
    // reads the state must keep this order and size.
    const uint8 flagBytes[4] = {static_cast<uint8>(flag), 0, 0, 0};
    if (WriteAll(state, chunk.GetData(), chunk.Size()) != kResultOk || WriteAll(state, flagBytes, 4) != kResultOk)
      return kResultFalse;
    return kResultOk;
  });
}

// --- IAudioProcessor ---

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                 int32 numOuts)
{
  return SetBusArrangements(inputs, numIns, outputs, numOuts) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  if (index != 0 || getBusCount(kAudio, dir) == 0)
    return kInvalidArgument;
  arr = GetBusArrangementInForce();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

// A negative latency would turn into a huge number when made unsigned: -1 would become 4294967295.
uint32 PLUGIN_API IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(0, GetLatency())); }

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  return Guard([&]() -> tresult {
    if (!SetupProcessing(setup))
      return kResultFalse;
    // The reset follows an accepted set-up only; a refused one returns before it.
    OnReset();
    return kResultOk;
  });
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  return Guard([&]() -> tresult {
    // Only stopping triggers a reset; starting leaves the plug-in as the set-up or the last stop
    // left it.
    if (!state)
      OnReset();
    return kResultOk;
  });
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  // Declared first so that it covers both the parameter changes and the audio, and restores the
  // host's mode on return.
  ScopedDenormalGuard denormals;
  // Changes are applied ahead of the audio so that this block already uses them.
  ProcessParameterChanges(data.inputParameterChanges, *this);
  ProcessAudio(data);
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::getTailSamples() { return static_cast<uint32>(GetTailSize()); }

// --- IProcessContextRequirements ---

uint32 PLUGIN_API IPlugVST3::getProcessContextRequirements() { return 0; }

// --- IUnitInfo ---

int32 PLUGIN_API IPlugVST3::getUnitCount() { return 1; }

// There is a single unit, the root, without a parent or program list.
tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex != 0)
    return kInvalidArgument;
  info = UnitInfo{};
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  UTF8ToUTF16("Root", info.name, 128);
  info.programListId = kNoProgramListId;
  return kResultOk;
}

// Preset slots are not published as VST3 programs: the list count is zero and the program queries
// below refuse whatever they are asked.
int32 PLUGIN_API IPlugVST3::getProgramListCount() { return 0; }
tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32, ProgramListInfo&) { return kInvalidArgument; }
tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID, int32, String128) { return kInvalidArgument; }
tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID, int32, Steinberg::Vst::CString, String128) { return kInvalidArgument; }
tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }
tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }
UnitID PLUGIN_API IPlugVST3::getSelectedUnit() { return kRootUnitId; }
tresult PLUGIN_API IPlugVST3::selectUnit(UnitID unitId) { return unitId == kRootUnitId ? kResultOk : kInvalidArgument; }

tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32, UnitID& unitId)
{
  // The bus must exist, so a direction without channels is refused even at index 0.
  if (type != kAudio || busIndex != 0 || getBusCount(type, dir) == 0)
    return kInvalidArgument;
  unitId = kRootUnitId;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

// --- edit controller ---

tresult IPlugVST3::setComponentState(IBStream*) { return kResultOk; }
// Nothing is read or written here: the component's getState carries the parameter values and the
// bypass flag.
tresult IPlugVST3::setEditorState(IBStream*) { return kResultOk; }
tresult IPlugVST3::getEditorState(IBStream*) { return kResultOk; }

int32 IPlugVST3::getParameterCount() { return mParameters.getParameterCount(); }

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  const VST3Parameter* p = mParameters.getParameterByIndex(paramIndex);
  if (!p)
    return kInvalidArgument;
  info = p->getInfo();
  return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  return Guard([&]() -> tresult {
    const VST3Parameter* p = getParameter(id);
    // NaN has to be refused before the clamp, which would let it through.
    if (!p || !string || !std::isfinite(valueNormalized))
      return kResultFalse;
    p->toString(std::clamp(valueNormalized, 0.0, 1.0), string);
    return kResultOk;
  });
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  return Guard([&]() -> tresult {
    const VST3Parameter* p = getParameter(id);
    if (!p || !string)
      return kResultFalse;
    // Parsing goes into a local variable, so the caller's value is untouched on failure.
    ParamValue value = 0.0;
    if (!p->fromString(string, value) || !std::isfinite(value))
      return kResultFalse;
    valueNormalized = std::clamp(value, 0.0, 1.0);
    return kResultOk;
  });
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  const VST3Parameter* p = getParameter(id);
  // An unknown id gives 0. A non-finite input is handed on unclamped, since clamping would turn an
  // infinity into an end of the range.
  return p ? p->toPlain(std::isfinite(valueNormalized) ? std::clamp(valueNormalized, 0.0, 1.0) : valueNormalized) : 0.0;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  const VST3Parameter* p = getParameter(id);
  return p ? std::clamp(p->toNormalized(plainValue), 0.0, 1.0) : 0.0;
}

ParamValue IPlugVST3::getParamNormalized(ParamID id)
{
  const VST3Parameter* p = getParameter(id);
  return p ? p->getNormalized() : 0.0;
}

// Applies a value from the host to the controller's parameter object, then to the bypass flag or
// the IParam behind it. It does not call the component handler, so a host change is not echoed
// back as an edit.
tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  return Guard([&]() -> tresult {
    VST3Parameter* p = getParameter(id);
    if (!p || !std::isfinite(value))
      return kResultFalse;
    value = std::clamp(value, 0.0, 1.0);
    p->setNormalized(value);
    // The bypass switch is kept as a flag outside the IParam list, so its id must be caught before
    // ids are used as indices.
    if (id == kHostBypassParamID) {
      SetHostBypass(value > 0.5);
    } else if (IParam* param = GetParam(static_cast<int>(id))) {
      param->SetNormalized(value);
      OnParamChange(static_cast<int>(id), kHost, -1);
      // The editor is sent the value read back from the parameter, which may have been rounded: on
      // a linear stepped range of 0 to 2, 0.4 becomes plain 1 and is sent as 0.5.
      SendParameterValueFromDelegate(static_cast<int>(id), param->GetNormalized(), true);
    }
    return kResultOk;
  });
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
  if (handler == mComponentHandler)
    return kResultOk;
  // The new reference is taken before the old one is given up, so an object behind both pointers
  // cannot be destroyed in between.
  if (handler)
    handler->addRef();
  if (mComponentHandler)
    mComponentHandler->release();
  mComponentHandler = handler;
  return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name)
{
  // Guard yields a result code, but this call returns a pointer, so it catches exceptions itself
  // and answers null.
  try {
    // One editor (graphics object, resize hook) per plug-in: no second view while one exists.
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !HasUI() || mViewExists)
      return nullptr;
    // The callback handed to the view lowers the flag again, which lets a later call create a new
    // editor. It captures this, so the plug-in must still exist when it runs.
    IPlugView* view = MakeEditorView(*this, static_cast<IAudioProcessor*>(this), [this] { mViewExists = false; });
    mViewExists = view != nullptr;
    return view;
  } catch (...) {
    return nullptr;
  }
}

// Asks the host for its own menu for one parameter and returns true only when the host reports
// that it was shown. A host without IComponentHandler3 gives false.
bool IPlugVST3::PopupHostContextMenuForParam(void* hostView, int paramIdx, int x, int y)
{
  if (!mComponentHandler || !hostView || paramIdx < 0 || paramIdx >= NParams())
    return false;
  void* found = nullptr;
  if (mComponentHandler->queryInterface(IComponentHandler3::iid, &found) != kResultOk || !found)
    return false;
  // Held by us: the menu may run the host's event loop, in which the host may set another handler.
  auto* handler3 = static_cast<IComponentHandler3*>(found);
  const ParamID id = static_cast<ParamID>(paramIdx);
  bool shown = false;
  if (IContextMenu* menu = handler3->createContextMenu(static_cast<Steinberg::IPlugView*>(hostView), &id)) {
    shown = menu->popup(x, y) == kResultOk;
    // The menu and the queried interface arrive with a reference, and both are given back whether
    // or not the popup succeeded.
    menu->release();
  }
  handler3->release();
  return shown;
}

// Opens an edit gesture. Gestures are counted per parameter, so overlapping ones stay balanced:
// two begins need two ends before the count is back at zero.
void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= NParams())
    return;
  if (mOpenEdits.size() != static_cast<size_t>(NParams()))
    mOpenEdits.assign(static_cast<size_t>(NParams()), 0);
  // Counted even without a handler, so that the matching end still finds an open gesture.
  ++mOpenEdits[static_cast<size_t>(paramIdx)];
  if (mComponentHandler)
    mComponentHandler->beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // The controller's copy is updated first, so a host that asks for the value while handling
  // performEdit gets the new one.
  if (VST3Parameter* p = getParameter(static_cast<ParamID>(paramIdx)))
    p->setNormalized(normalizedValue);
  if (!mComponentHandler)
    return;
  // Hosts record automation only between beginEdit and endEdit: a wheel step or a reset by double
  // click, which come without a gesture, are wrapped in one of their own.
  const bool lone = paramIdx < 0 || static_cast<size_t>(paramIdx) >= mOpenEdits.size()
                    || mOpenEdits[static_cast<size_t>(paramIdx)] == 0;
  // With no gesture open the host receives beginEdit, performEdit and endEdit in a row; with one
  // open it receives performEdit alone.
  if (lone)
    mComponentHandler->beginEdit(static_cast<ParamID>(paramIdx));
  mComponentHandler->performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
  if (lone)
    mComponentHandler->endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  // An end without a matching begin is dropped, which keeps the count from going below zero and
  // the host from getting an unpaired endEdit.
  if (paramIdx < 0 || static_cast<size_t>(paramIdx) >= mOpenEdits.size() || mOpenEdits[static_cast<size_t>(paramIdx)] == 0)
    return;
  --mOpenEdits[static_cast<size_t>(paramIdx)];
  if (mComponentHandler)
    mComponentHandler->endEdit(static_cast<ParamID>(paramIdx));
}

// --- the controller interface: forwards to the plug-in ---

tresult PLUGIN_API IPlugVST3::Controller::queryInterface(const TUID _iid, void** obj)
{
  // The owner answers for both faces, so a host can get from the controller to the component and
  // back.
  return mOwner.queryInterface(_iid, obj);
}
// The Controller is a member of the plug-in, so a reference to it has to keep the whole plug-in
// alive.
uint32 PLUGIN_API IPlugVST3::Controller::addRef() { return mOwner.addRef(); }
uint32 PLUGIN_API IPlugVST3::Controller::release() { return mOwner.release(); }

// A host may initialise the controller of a single-component plug-in as well: once is enough.
tresult PLUGIN_API IPlugVST3::Controller::initialize(FUnknown* context)
{
  // The owner would answer a second call with kResultFalse, which a host could take for a failure.
  return mOwner.mInitialized ? kResultOk : mOwner.initialize(context);
}
// Ends the component side too, as both share one initialised state.
tresult PLUGIN_API IPlugVST3::Controller::terminate() { return mOwner.terminate(); }
tresult PLUGIN_API IPlugVST3::Controller::setComponentState(IBStream* state) { return mOwner.setComponentState(state); }
// IComponent and IEditController declare setState and getState with the same signatures but
// different meanings. The separate Controller class keeps them apart and sends the controller's
// pair to the editor state methods.
tresult PLUGIN_API IPlugVST3::Controller::setState(IBStream* state) { return mOwner.setEditorState(state); }
tresult PLUGIN_API IPlugVST3::Controller::getState(IBStream* state) { return mOwner.getEditorState(state); }
int32 PLUGIN_API IPlugVST3::Controller::getParameterCount() { return mOwner.getParameterCount(); }
tresult PLUGIN_API IPlugVST3::Controller::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  return mOwner.getParameterInfo(paramIndex, info);
}
tresult PLUGIN_API IPlugVST3::Controller::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  return mOwner.getParamStringByValue(id, valueNormalized, string);
}
tresult PLUGIN_API IPlugVST3::Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  return mOwner.getParamValueByString(id, string, valueNormalized);
}
ParamValue PLUGIN_API IPlugVST3::Controller::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  return mOwner.normalizedParamToPlain(id, valueNormalized);
}
ParamValue PLUGIN_API IPlugVST3::Controller::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  return mOwner.plainParamToNormalized(id, plainValue);
}
ParamValue PLUGIN_API IPlugVST3::Controller::getParamNormalized(ParamID id) { return mOwner.getParamNormalized(id); }
tresult PLUGIN_API IPlugVST3::Controller::setParamNormalized(ParamID id, ParamValue value)
{
  // Exceptions are caught inside the owner's method, so this forwarder needs no handling of its
  // own.
  return mOwner.setParamNormalized(id, value);
}
tresult PLUGIN_API IPlugVST3::Controller::setComponentHandler(IComponentHandler* handler)
{
  return mOwner.setComponentHandler(handler);
}
// The limit of one editor is kept in the owner, so it holds for views requested here as well.
IPlugView* PLUGIN_API IPlugVST3::Controller::createView(FIDString name) { return mOwner.createView(name); }

} // namespace iplug
