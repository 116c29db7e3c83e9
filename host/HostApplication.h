#pragma once
// The host context handed to initialize: a name and nothing else (no message or attribute objects).
#include "pluginterfaces/vst/ivsthostapplication.h"

namespace qvhost {

class HostApplication : public Steinberg::Vst::IHostApplication {
public:
  virtual ~HostApplication() = default;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID _iid, void** obj) override;
};

} // namespace qvhost
