#pragma once
// A static label: optional background fill and one line of text; takes no mouse. Main thread.
#include "platform/graphics/IControl.h"
#include <string>

namespace iplug::igraphics {

class ITextControl : public IControl {
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = DEFAULT_TEXT,
               const IColor& bgColor = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);
  void Draw(IGraphics& g) override;
  void OnAttached() override;
  const char* GetStr() const { return mStr.c_str(); }
  void SetBoundsBasedOnStr();

private:
  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

} // namespace iplug::igraphics
