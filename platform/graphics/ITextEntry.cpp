/*
 * Turns key presses into edits of a UTF-8 string whose caret is a byte offset. OnKey tries the
 * named keys first, then Control+A, and passes the rest through Accepts to Insert. While all is
 * selected, typing or deleting replaces the whole string. Enter and Escape only set a flag for the
 * owner to read.
 */
#include "platform/graphics/ITextEntry.h"

namespace iplug::igraphics {

namespace {
// Start of the UTF-8 character before pos.
size_t PrevChar(const std::string& s, size_t pos)
{
  if (pos == 0)
    return 0;
  --pos;
  // Continuation bytes look like 10xxxxxx; stepping over them finds the lead byte, so from 2 in
  // the two-byte "é" the result is 0.
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
    --pos;
  return pos;
}
size_t NextChar(const std::string& s, size_t pos)
{
  if (pos >= s.size())
    return s.size();
  ++pos;
  while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
    ++pos;
  return pos;
}
} // namespace

ITextEntry::ITextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx,
                       const char* allowedChars)
  : mControl(control), mText(text), mBounds(bounds), mStr(str ? str : ""), mAllowed(allowedChars ? allowedChars : ""),
    mValIdx(valIdx), mCaret(mStr.size())
{
}

bool ITextEntry::Accepts(const std::string& ch) const
{
  if (ch.empty() || static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F)
    return false;
  // A non-empty allowed list admits single-byte characters only.
  return mAllowed.empty() || (ch.size() == 1 && mAllowed.find(ch[0]) != std::string::npos);
}

void ITextEntry::Insert(const std::string& ch)
{
  if (mAllSelected) {
    mStr.clear();
    mCaret = 0;
    mAllSelected = false;
  }
  mStr.insert(mCaret, ch);
  mCaret += ch.size();
}

bool ITextEntry::OnKey(const IKeyPress& key)
{
  // Restarts the blink phase, so the caret shows right after a key.
  mTicks = 0;
  switch (key.VK) {
  case kVK_RETURN: mCommitted = true; return true;
  case kVK_ESCAPE: mCancelled = true; return true;
  case kVK_BACK:
    if (mAllSelected) { mStr.clear(); mCaret = 0; mAllSelected = false; }
    else if (mCaret > 0) { const size_t p = PrevChar(mStr, mCaret); mStr.erase(p, mCaret - p); mCaret = p; }
    return true;
  case kVK_DELETE:
    if (mAllSelected) { mStr.clear(); mCaret = 0; mAllSelected = false; }
    else if (mCaret < mStr.size()) mStr.erase(mCaret, NextChar(mStr, mCaret) - mCaret);
    return true;
  case kVK_LEFT:
    // With all selected, the arrows collapse the selection to its start or end instead of moving
    // one character.
    mCaret = mAllSelected ? 0 : PrevChar(mStr, mCaret); mAllSelected = false; return true;
  case kVK_RIGHT:
    mCaret = mAllSelected ? mStr.size() : NextChar(mStr, mCaret); mAllSelected = false; return true;
  case kVK_HOME: mCaret = 0; mAllSelected = false; return true;
  case kVK_END: mCaret = mStr.size(); mAllSelected = false; return true;
  default: break;
  }
  if (key.C && (key.utf8[0] == 'a' || key.utf8[0] == 'A')) {
    mAllSelected = true;
    mCaret = mStr.size();
    return true;
  }
  const std::string ch(key.utf8);
  if (Accepts(ch))
    Insert(ch);
  return true; // the field owns the keyboard while open
}

} // namespace iplug::igraphics
