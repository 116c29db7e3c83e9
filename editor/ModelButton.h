#pragma once
// One of the four filter-model selectors, all bound to the Model parameter; selected when the
// parameter's plain value equals its model index. Prints one diagnostic line per press. Main thread.
#include "platform/graphics/IControl.h"

#include <cstdint>
#include <string>

class ModelButton : public iplug::igraphics::IControl {
public:
  ModelButton(const iplug::igraphics::IRECT& bounds, int paramIdx, int modelIndex, const char* label);
  ~ModelButton() override = default;

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  int modelIndex() const { return mModelIndex; }
  const std::string& label() const { return mLabel; }

private:
  int32_t mModelIndex;
  std::string mLabel;
};
