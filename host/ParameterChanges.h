/*
 * Holds the parameter automation that a test hands to a plug-in for a process call. The outer
 * object owns the queues and each queue owns its points, while the plug-in gets plain pointers to
 * the queues. Reference counting is inert here, so lifetime follows the C++ owner.
 */
#pragma once
// The host's parameter changes of one block: one queue per parameter id, several points per queue.
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <memory>
#include <vector>

namespace qvhost {

class ParameterChanges : public Steinberg::Vst::IParameterChanges {
public:
  class Queue : public Steinberg::Vst::IParamValueQueue {
  public:
    explicit Queue(Steinberg::Vst::ParamID id) : mId(id) {}
    virtual ~Queue() = default;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    // Releasing never deletes, because the unique_ptr in mQueues owns the queue.
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

  private:
    struct Point {
      // The sample frame, counted from the start of the block, at which the normalized value
      // applies.
      Steinberg::int32 offset;
      Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID mId;
    std::vector<Point> mPoints;
  };

  ParameterChanges() = default;
  virtual ~ParameterChanges() = default;

  // Appends a point to the queue of id (made on first use).
  void add(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 sampleOffset = 0);
  // Destroys the queues, so call it only after process has returned; pointers from
  // getParameterData or addParameterData are dead afterwards.
  void clear() { mQueues.clear(); }
  bool empty() const { return mQueues.empty(); }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                 Steinberg::int32& index) override;

private:
  // Held by pointer so that a queue keeps its address when the vector grows, and a queue pointer
  // handed out earlier survives further additions.
  std::vector<std::unique_ptr<Queue>> mQueues;
};

} // namespace qvhost
