#pragma once
// Constructs the plug-in object directly (no bundle), as the factory would, for the tests and
// benchmarks that reach the analyser, the display state, the response or ProcessBlock itself.
#include "plugin/Quillovar.h"

#include <memory>

namespace qvhost
{
struct ReleasePlug
{
  void operator()(Quillovar* p) const { p->release(); }
};
using PlugPtr = std::unique_ptr<Quillovar, ReleasePlug>;

inline PlugPtr makePlug(double sampleRate = 48000.0, int nChannels = 2, bool reset = true)
{
  PlugPtr plug(static_cast<Quillovar*>(iplug::MakePlug(iplug::InstanceInfo{})));
  plug->SetSampleRate(sampleRate);
  plug->SetChannelConnections(iplug::kInput, nChannels);
  plug->SetChannelConnections(iplug::kOutput, nChannels);
  if (reset)
    plug->OnReset();
  return plug;
}
} // namespace qvhost
