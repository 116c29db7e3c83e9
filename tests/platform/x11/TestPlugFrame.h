#pragma once
// The host's IPlugFrame for tests: hands out the run loop and grants every resize request
// (resizes the parent window, then calls the view's onSize, as hosts do), at the size it makes of it.
#include "pluginterfaces/gui/iplugview.h"

#include <functional>
#include <vector>

namespace qvtest {

class TestRunLoop;

class TestPlugFrame : public Steinberg::IPlugFrame {
public:
  explicit TestPlugFrame(TestRunLoop* runLoop) : mRunLoop(runLoop) {}
  virtual ~TestPlugFrame() = default;

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override { return --mRefs; } // lives on the test's stack

  struct Request { int width, height; };
  const std::vector<Request>& Requests() const { return mRequests; }
  // The host's own idea of a requested size (its rounding or limits), applied before it grants it.
  std::function<void(int& width, int& height)> adjust;
  // Called with the granted size before the view hears of it (e.g. to resize the parent).
  std::function<void(int width, int height)> onResize;
  bool grant = true;

private:
  TestRunLoop* mRunLoop;
  std::vector<Request> mRequests;
  Steinberg::uint32 mRefs = 1;
};

} // namespace qvtest
