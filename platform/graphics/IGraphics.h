#pragma once
// The editor's graphics object: owns the controls, turns the window's mouse, key and timer events
// into control calls, and finds resources. It draws nothing itself: a drawing back end
// (IGraphicsNanoVG) implements the drawing operations and Draw. Main thread only.
//
// Coordinates: controls and all drawing operations use editor pixels (draw scale 1). The window's
// event entry points (OnMouse*, the "window" section below) take WINDOW pixels, i.e. editor pixels x
// draw scale, as the X11 view receives them; they divide by the draw scale before reaching controls.
#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IGraphicsStructs.h"
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IControl;
class IGEditorDelegate;
class IPlatformView;
class ICornerResizerControl;
class ITextEntry;

class IGraphics {
public:
  IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- window ----
  // pParent is an IPlatformView* (or nullptr for none); returns pParent.
  void* OpenWindow(void* pParent);
  void CloseWindow();
  IPlatformView* GetPlatformView() const { return mView; }
  bool WindowIsOpen() const { return mWindowOpen; }

  // ---- size and scale ----
  int Width() const { return mWidth; }         // editor pixels
  int Height() const { return mHeight; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  int WindowWidth() const { return static_cast<int>(static_cast<float>(mWidth) * mDrawScale); }   // truncated
  int WindowHeight() const { return static_cast<int>(static_cast<float>(mHeight) * mDrawScale); }
  int FPS() const { return mFPS; }
  IRECT GetBounds() const { return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)); }
  // Clamps scale to the scale constraints; when anything changed, stores it, moves the corner resizer,
  // marks everything dirty and, with needsPlatformResize, asks the host for WindowWidth x WindowHeight
  // through IEditorDelegate::EditorResizeFromUI.
  void Resize(int w, int h, float scale, bool needsPlatformResize = true);
  // Stores the screen scale and asks the host for the window size (WindowWidth x WindowHeight).
  void SetScreenScale(float scale);
  void SetScaleConstraints(float lo, float hi);
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }

  // ---- controls (the graphics object owns them) ----
  IControl* AttachControl(IControl* pControl, int ctrlTag = kNoTag, const char* group = "");
  // A panel over the whole editor at the head of the control list.
  void AttachPanelBackground(const IPattern& pattern);
  void AttachCornerResizer(EUIResizerMode mode = EUIResizerMode::Scale, bool layoutOnResize = false,
                           const IColor& color = IColor(255, 127, 127, 127), const IColor& mouseOverColor = COLOR_BLACK,
                           const IColor& dragColor = COLOR_BLACK, float size = 20.f);
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  // Gives (value) to every control bound to paramIdx except pCaller, through SetValueFromDelegate.
  void UpdatePeers(IControl* pCaller, int callerValIdx);
  void SetAllControlsDirty();
  void SetAllControlsClean();
  IGEditorDelegate* GetDelegate() const { return &mDelegate; }
  // The control that the mouse holds (pressed, not yet released), or null.
  IControl* GetCapturedControl() const { return mCapturedControl; }
  IControl* GetMouseOverControl() const { return mMouseOverControl; }

  // ---- resources ----
  // Candidate scales: targetScale (0 = the screen scale rounded up) first, then 3 down to 1 skipping it;
  // each candidate ("%s@%dx%s" unless 1) through iplug::LocateResource with the extension as type.
  // The extension must be png, jpg or jpeg. Empty bitmap when nothing usable was found. Cached per object.
  IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false, int targetScale = 0);
  // The font file through LocateResource type "ttf", registered under fontID; false when not found or unusable.
  bool LoadFont(const char* fontID, const char* fileNameOrResID);
  // A system font: family and style resolved through fontconfig (an unknown family such as "Helvetica"
  // maps to an installed face of the same kind), registered under fontID.
  bool LoadFont(const char* fontID, const char* fontName, ETextStyle style);
  bool HasFont(const char* fontID) const;
  // The file that a font id was loaded from ("" when none).
  std::string GetFontPath(const char* fontID) const;
  void SetBundleID(const char* id) { mBundleID = id ? id : ""; }
  void SetAppGroupID(const char* id) { mAppGroupID = id ? id : ""; }
  void SetSharedResourcesSubPath(const char* sub) { mSharedResourcesSubPath = sub ? sub : ""; }
  // Overrides the bundle folder (tests); empty = the bundle that holds our .so.
  void SetBundleDir(const char* dir) { mBundleDir = dir ? dir : ""; }
  const std::string& GetBundleID() const { return mBundleID; }
  const std::string& GetAppGroupID() const { return mAppGroupID; }
  const std::string& GetSharedResourcesSubPath() const { return mSharedResourcesSubPath; }
  std::string LocateResource(const char* name, const char* type) const;

  // ---- drawing (editor pixels; valid inside IControl::Draw) ----
  // Shapes are made of the path operations below; without a back end nothing is drawn.
  virtual void DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr, float thickness = 1.f);
  virtual void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr);
  virtual void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius = 5.f, const IBlend* pBlend = nullptr, float thickness = 1.f);
  virtual void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius = 5.f, const IBlend* pBlend = nullptr);
  virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend = nullptr, float thickness = 1.f);
  virtual void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend = nullptr);
  virtual void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3, const IBlend* pBlend = nullptr);
  // Aligned in bounds by the style; empty or null text draws nothing.
  virtual void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend = nullptr);
  // Width of str in editor pixels; bounds gets the text's box aligned as DrawText would place it.
  virtual float MeasureText(const IText& text, const char* str, IRECT& bounds);
  // The part of the bitmap from (srcX, srcY) (editor pixels) drawn into bounds.
  virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX = 0, int srcY = 0, const IBlend* pBlend = nullptr);
  // Frame 1..N of a multi-frame bitmap into bounds.
  void DrawBitmapFrame(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend = nullptr);

  // ---- backdrop (inside IControl::Draw, before anything else) ----
  // The part of a control's picture that changes only with its bounds and the draw scale:
  // drawFunc(g, bounds) draws it over what lies beneath the control. A back end may keep a copy of
  // the control's area as it stands then and put it back instead (IGraphicsNanoVG does); here
  // drawFunc simply draws.
  virtual void DrawBackdrop(IControl& control, void (*drawFunc)(IGraphics& g, const IRECT& bounds));

  // ---- paths ----
  virtual void PathClear() {}
  virtual void PathClose() {}
  virtual void PathMoveTo(float x, float y) { (void)x; (void)y; }
  virtual void PathLineTo(float x, float y) { (void)x; (void)y; }
  virtual void PathRect(const IRECT& bounds) { (void)bounds; }
  virtual void PathRoundRect(const IRECT& bounds, float cornerRadius = 0.f) { (void)bounds; (void)cornerRadius; }
  virtual void PathCircle(float cx, float cy, float r) { (void)cx; (void)cy; (void)r; }
  // Angles in degrees, 0 at twelve o'clock, clockwise.
  virtual void PathArc(float cx, float cy, float r, float a1, float a2) { (void)cx; (void)cy; (void)r; (void)a1; (void)a2; }
  // The path is emptied afterwards unless the options preserve it.
  virtual void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(), const IBlend* pBlend = nullptr);
  virtual void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = IStrokeOptions(), const IBlend* pBlend = nullptr);

  // ---- cursor and value entry ----
  virtual void HideMouseCursor(bool hide = true, bool lock = true);
  bool IsCursorHidden() const { return mCursorHidden; }
  // Opens the in-editor text field over bounds (editor pixels), filled with str, all selected.
  // allowedChars: characters accepted ("" = any printable). Enter commits through
  // pControl->OnTextEntryCompletion(text, valIdx) inside a host edit gesture; Escape cancels.
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx, const char* allowedChars = "");
  bool IsTextEntryActive() const;
  const char* GetTextEntryString() const;
  void CommitTextEntry();
  void CancelTextEntry();
  // Value entry for a control's parameter: its current display text, numeric characters for numbers.
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx);

  // ---- window events (x, y, dX, dY in WINDOW pixels) ----
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  // Pointer moved with a button held; dX, dY = movement since the previous event.
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // The second press of a double click, in place of OnMouseDown (an OnMouseUp follows as usual).
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // d = wheel steps, positive away from the user (up).
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // Pointer moved with no button held.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  // Pointer left the window.
  void OnMouseOut();
  // True when the key was used (the value entry takes every key while open).
  bool OnKeyDown(const IKeyPress& key);
  // The 1/FPS timer: hands the parameter changes that process() made to the controls, runs the
  // animation functions; true when something must be redrawn.
  bool OnTimerTick();
  // The control under (x, y) editor pixels that takes the mouse (resizer first, then the last attached).
  IControl* GetMouseControl(float x, float y) const;

  // ---- rendering (the back end's; here nothing is drawn) ----
  // Draws the editor scaled to the framebuffer of fbWidth x fbHeight pixels (normally
  // WindowWidth x WindowHeight) bound as GL_DRAW_FRAMEBUFFER. Leaves every control clean.
  virtual void Draw(int fbWidth, int fbHeight) { (void)fbWidth; (void)fbHeight; }
  // A framebuffer area in GL pixels from the bottom-left.
  struct DeviceArea { int x = 0, y = 0, w = 0, h = 0; };
  // The next Draw may copy to the bound framebuffer only the areas it draws again: that framebuffer
  // still holds the picture of this object's last Draw.
  virtual void SetTargetHoldsLastDraw() {}
  // The areas of the bound framebuffer that the last Draw changed (the whole of it when it copied all).
  const std::vector<DeviceArea>& GetLastDrawAreas() const { return mLastDrawAreas; }
  virtual void SetDrawCacheEnabled(bool enabled) { (void)enabled; }
  // Off: Draw leaves its picture in its draw cache and copies nothing to the bound framebuffer;
  // GetLastDrawAreas then tells what changed there, and ReadDrawnPixels reads it. On by default.
  virtual void SetCopyToTarget(bool copy) { (void)copy; }
  // The last picture's pixels in area, as 0xAARRGGBB words in rows from the top, written from
  // topLeft on, stride words apart. False when the picture is not in a draw cache.
  virtual bool ReadDrawnPixels(const DeviceArea& area, std::uint32_t* topLeft, int stride)
  {
    (void)area; (void)topLeft; (void)stride;
    return false;
  }
  // Frees the back end's GL objects; call with the same GL context current before destroying it.
  virtual void ReleaseDrawContext() {}
  virtual bool HasDrawContext() const { return false; }

protected:
  std::vector<DeviceArea> mLastDrawAreas;
  struct FontData {
    std::string path;
    std::vector<unsigned char> bytes;
    int drawHandle = -1;                 // the back end's font, valid with drawContext
    const void* drawContext = nullptr;
  };
  // A font file was read and checked: the back end takes it in; false refuses it.
  virtual bool AddFontToDrawContext(const std::string& id, FontData& font) { (void)id; (void)font; return true; }
  // The font id that a text style draws with ("" = none): its own, or the first font loaded.
  const std::string& FontOf(const IText& text) const { return text.mFont.empty() ? mFirstFont : text.mFont; }
  // The box of a w x h text aligned in bounds as the style says.
  static IRECT AlignTextBox(const IText& text, const IRECT& bounds, float w, float h);
  ITextEntry* GetTextEntry() const { return mTextEntry.get(); }

  std::map<std::string, IBitmap> mBitmapCache;   // key: name + "@" + scale
  std::map<std::string, std::shared_ptr<FontData>> mFonts;

private:
  friend class ITextEntry;
  bool RegisterFont(const std::string& id, const std::string& path);
  void StartPress(IControl* pControl, float x, float y, const IMouseMod& mod);
  void ReleaseCapture();

  IGEditorDelegate& mDelegate;
  IPlatformView* mView = nullptr;
  bool mWindowOpen = false;
  int mWidth, mHeight, mFPS;
  float mDrawScale, mScreenScale = 1.f;
  float mMinScale = 0.1f, mMaxScale = 10.f;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  IControl* mCapturedControl = nullptr;
  IControl* mMouseOverControl = nullptr;
  bool mCapturedGesture = false;   // a host edit gesture was begun for the captured control
  bool mCursorHidden = false;

  std::string mBundleID, mAppGroupID, mSharedResourcesSubPath, mBundleDir;
  std::string mFirstFont;

  std::unique_ptr<ITextEntry> mTextEntry;
};

// Creates the editor's graphics object and stores the delegate's bundle identifier and
// application-group identifier and the shared-resources sub-folder "quillovar" in it. The caller
// owns the result.
// Made with the NanoVG back end (IGraphicsNanoVG.cpp).
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int width, int height, int fps = 60, float scale = 1.f);

} // namespace iplug::igraphics
