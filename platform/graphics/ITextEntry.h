#pragma once
// The editor's value-entry field: the text being typed over a control, its caret and selection.
// Drawn and fed keys by IGraphics. Main thread.
#include "platform/graphics/IGraphicsStructs.h"
#include <string>

namespace iplug::igraphics {

class IControl;

class ITextEntry {
public:
  ITextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx, const char* allowedChars);

  // Editing keys and typed characters; always true: the field takes every key while open.
  // Sets committed or cancelled on Enter or Escape.
  bool OnKey(const IKeyPress& key);
  bool IsCommitted() const { return mCommitted; }
  bool IsCancelled() const { return mCancelled; }

  IControl& GetControl() const { return mControl; }
  int GetValIdx() const { return mValIdx; }
  const IText& GetText() const { return mText; }
  const IRECT& GetBounds() const { return mBounds; }
  const std::string& GetString() const { return mStr; }
  size_t GetCaret() const { return mCaret; }
  bool AllSelected() const { return mAllSelected; }
  // Caret blink phase, advanced by the timer.
  void Tick() { ++mTicks; }
  bool CaretVisible() const { return (mTicks / 30) % 2 == 0; }

private:
  bool Accepts(const std::string& ch) const;
  void Insert(const std::string& ch);

  IControl& mControl;
  IText mText;
  IRECT mBounds;
  std::string mStr;
  std::string mAllowed;
  int mValIdx;
  size_t mCaret;
  bool mAllSelected = true;
  bool mCommitted = false;
  bool mCancelled = false;
  unsigned mTicks = 0;
};

} // namespace iplug::igraphics
