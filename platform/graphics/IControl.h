#pragma once
// Base of every control of the editor: bounds, normalised values linked to parameters, dirty marking,
// mouse virtuals and the value-entry prompt. Controls belong to their IGraphics. Main thread.
#include "platform/graphics/IGraphicsStructs.h"
#include <vector>

namespace iplug { class IParam; }

namespace iplug::igraphics {

class IGraphics;
class IGEditorDelegate;

class IControl {
public:
  // One value (value index 0), linked to paramIdx (kNoParameter = none).
  IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Mouse handlers: x, y in editor pixels (draw scale 1); the defaults do nothing.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // Reached only when the double-click-as-single-click flag is off (the default).
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // A committed value entry: the default parses str with the linked parameter, steps and clamps it,
  // and applies it with SetValueFromUserInput.
  virtual void OnTextEntryCompletion(const char* str, int valIdx);
  // After the graphics object took the control (delegate and graphics are known).
  virtual void OnAttached() {}
  // After the editor's draw scale or size changed.
  virtual void OnRescale() {}
  virtual void OnResize() {}

  virtual void Draw(IGraphics& g) = 0;
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }

  // Values: normalised 0..1 once SetDirty has run; SetValue stores unchanged.
  virtual void SetValue(double value, int valIdx = 0);
  double GetValue(int valIdx = 0) const;
  int NVals() const { return static_cast<int>(mVals.size()); }
  // From the host or a peer: ignored while this control is held by the mouse; otherwise a differing
  // value is stored and the control marked dirty (no action, nothing sent).
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  // From a committed value entry: stored, then SetDirty(true, valIdx).
  virtual void SetValueFromUserInput(double value, int valIdx = 0);

  // Marks for redraw. With triggerAction: clamps the value(s) to 0..1, sends each linked value to the
  // plug-in and the host (SendParameterValueFromUI), updates the peers on the same parameter
  // (IGraphics::UpdatePeers) and runs the action function. valIdx kNoValIdx = every value.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  virtual void SetClean() { mDirty = false; }
  bool IsDirty() const { return mDirty; }

  void SetParamIdx(int paramIdx, int valIdx = 0);
  int GetParamIdx(int valIdx = 0) const;
  // The linked parameter of the delegate, or null (no parameter or not attached yet).
  const IParam* GetParam(int valIdx = 0) const;
  // The value index linked to paramIdx, or kNoValIdx.
  int LinkedToParam(int paramIdx) const;

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; mDirty = true; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  void SetTargetAndDrawRECTs(const IRECT& bounds) { mRECT = mTargetRECT = bounds; mDirty = true; }

  void SetAnimation(IAnimationFunction func) { mAnimationFunc = std::move(func); }
  const IAnimationFunction& GetAnimationFunction() const { return mAnimationFunc; }
  void SetActionFunction(IActionFunction func) { mActionFunc = std::move(func); }
  const IActionFunction& GetActionFunction() const { return mActionFunc; }

  void SetText(const IText& text) { mText = text; }
  const IText& GetText() const { return mText; }

  // Opens the editor's value entry over bounds for the parameter of valIdx (unless prompts are disabled).
  void PromptUserInput(const IRECT& bounds, int valIdx = 0);
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  bool GetPromptDisabled() const { return mDisablePrompt; }

  void SetDblAsSingleClick(bool single) { mDblAsSingleClick = single; }
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void Hide(bool hide) { mHide = hide; mDirty = true; }
  bool IsHidden() const { return mHide; }
  void SetDisabled(bool disable) { mDisabled = disable; mDirty = true; }
  bool IsDisabled() const { return mDisabled; }
  bool GetMouseIsOver() const { return mMouseIsOver; }

  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }

  IGraphics* GetUI() const { return mGraphics; }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }

  // Called by IGraphics when it takes the control; not for controls' own use.
  void SetGraphics(IGraphics* g, IGEditorDelegate* d, int tag, const char* group);
  // Where the control was drawn last (so a moved control's old area is drawn again).
  const IRECT& GetLastDrawnRECT() const { return mLastDrawnRECT; }
  void SetLastDrawnRECT(const IRECT& r) { mLastDrawnRECT = r; }

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  IText mText;
  bool mDisablePrompt = true;
  bool mDblAsSingleClick = false;
  bool mIgnoreMouse = false;
  bool mHide = false;
  bool mDisabled = false;
  bool mMouseIsOver = false;
  bool mDirty = true;

private:
  struct Val { int paramIdx = kNoParameter; double value = 0.0; };
  std::vector<Val> mVals;
  IActionFunction mActionFunc;
  IAnimationFunction mAnimationFunc;
  IGraphics* mGraphics = nullptr;
  IGEditorDelegate* mDelegate = nullptr;
  IRECT mLastDrawnRECT;
  int mTag = kNoTag;
  std::string mGroup;
};

} // namespace iplug::igraphics
