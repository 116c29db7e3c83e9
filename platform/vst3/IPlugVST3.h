#pragma once
#include <vector>
// The VST3 plug-in: one object that is the host's audio component, its processor (with its process
// context requirements), its unit info and (through a controller interface sharing the object's
// reference count) its edit controller.
#include "platform/plug/Config.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/vst3/IPlugVST3ControllerBase.h"
#include "platform/vst3/IPlugVST3ProcessorBase.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>

namespace iplug {

class IPlugVST3 : public IPlugAPIBase,
                  public IPlugVST3ProcessorBase,
                  public IPlugVST3ControllerBase,
                  public Steinberg::Vst::IComponent,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IProcessContextRequirements,
                  public Steinberg::Vst::IUnitInfo {
public:
  using tresult = Steinberg::tresult;
  using int32 = Steinberg::int32;
  using uint32 = Steinberg::uint32;

  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // --- FUnknown: the object starts with one reference ---
  tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // --- IPluginBase (also reached through the controller interface) ---
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // --- IComponent ---
  tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                Steinberg::Vst::BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override;
  tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                 Steinberg::TBool state) override;
  tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  // Component state: the parameters (SerializeState) followed by the host bypass as a 32-bit integer.
  // The plug-in loads it with its own setState, which checks what it reads.
  tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // --- IAudioProcessor ---
  tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                                       Steinberg::Vst::SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  // Audio thread: parameter changes, then pass-through (host bypass) or ProcessBlock; FTZ/DAZ while running.
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  uint32 PLUGIN_API getTailSamples() override;

  // --- IProcessContextRequirements: nothing is read from the process context, so no flags ---
  uint32 PLUGIN_API getProcessContextRequirements() override;

  // --- IUnitInfo: one unit "Root", no program lists ---
  int32 PLUGIN_API getUnitCount() override;
  tresult PLUGIN_API getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  int32 PLUGIN_API getProgramListCount() override;
  tresult PLUGIN_API getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
  tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                    Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                    Steinberg::Vst::CString attributeId, Steinberg::Vst::String128 attributeValue) override;
  tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, int32 programIndex) override;
  tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                         Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 busIndex,
                                  int32 channel, Steinberg::Vst::UnitID& unitId) override;
  tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, Steinberg::IBStream* data) override;

  // --- edit controller, reached through GetController() ---
  tresult setComponentState(Steinberg::IBStream* state);
  // The editor's size and scale are never stored: both do nothing.
  tresult setEditorState(Steinberg::IBStream* state);
  tresult getEditorState(Steinberg::IBStream* state);
  int32 getParameterCount();
  tresult getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info);
  tresult getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                Steinberg::Vst::String128 string);
  tresult getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                Steinberg::Vst::ParamValue& valueNormalized);
  Steinberg::Vst::ParamValue normalizedParamToPlain(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized);
  Steinberg::Vst::ParamValue plainParamToNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue);
  Steinberg::Vst::ParamValue getParamNormalized(Steinberg::Vst::ParamID id);
  tresult setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
  tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler);
  Steinberg::IPlugView* createView(Steinberg::FIDString name);

  Steinberg::Vst::IEditController* GetController() { return &mController; }
  Steinberg::Vst::IComponentHandler* GetComponentHandler() const { return mComponentHandler; }
  Steinberg::FUnknown* GetHostContext() const { return mHostContext; }

  // hostView is the IPlugView of the open editor; asks the handler's IComponentHandler3 for the
  // parameter's menu and shows it. False when the host offers none.
  bool PopupHostContextMenuForParam(void* hostView, int paramIdx, int x, int y) override;

protected:
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;

private:
  // The edit controller interface as a sub-object: its FUnknown is the plug-in's, so the host sees one
  // object, and its state calls are the editor-state ones.
  class Controller final : public Steinberg::Vst::IEditController {
  public:
    explicit Controller(IPlugVST3& owner) : mOwner(owner) {}
    tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                             Steinberg::Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                             Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  private:
    IPlugVST3& mOwner;
  };

  Controller mController{*this};
  std::atomic<uint32> mRefCount{1};
  Steinberg::FUnknown* mHostContext = nullptr;
  Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
  // Open host edit gestures per parameter index (main thread): a lone edit gets a gesture of its own.
  std::vector<int> mOpenEdits;
  bool mInitialized = false;
  bool mViewExists = false; // an editor view made by createView is alive (main thread)
};

// Defined by the plug-in: builds one instance (the entry point serialises calls).
IPlugVST3* MakePlug(const InstanceInfo& info);

} // namespace iplug
