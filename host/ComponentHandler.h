/*
 * Stores what a plug-in reports to its host in public vectors that a test reads directly. addRef
 * and release do nothing, so the object must outlive its registration with the controller.
 */
#pragma once
// Records the plug-in's edit gestures and restart requests for tests.
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <vector>

namespace qvhost {

class ComponentHandler : public Steinberg::Vst::IComponentHandler {
public:
  enum class Kind { Begin, Perform, End };
  struct Edit {
    Kind kind;
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value; // Perform only
  };

  virtual ~ComponentHandler() = default;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  std::vector<Edit> edits;
  // One flag word per call, as passed; the order relative to edits is not kept.
  std::vector<Steinberg::int32> restarts;
};

} // namespace qvhost
