#include "platform/x11/EditorView.h"

#include "platform/graphics/IGEditorDelegate.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IPlatformView.h"
#include "platform/x11/ClickCounter.h"
#include "platform/x11/DesktopScale.h"
#include "platform/x11/X11Window.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Steinberg;

namespace iplug {

namespace {

constexpr Linux::TimerInterval kTimerMs = 16; // ~60 Hz redraw and event sweep
// Size reported when the delegate knows none yet, host pixels.
constexpr int kFallbackWidth = 800, kFallbackHeight = 630;
// Content scales accepted from the host.
constexpr float kMinContentScale = 0.25f, kMaxContentScale = 8.f;
// A host's size this close to the editor's (physical pixels) is its rounding: the scale stays.
constexpr int kHostRounding = 1;
// The panel colour (R, G, B), shown where the window has no editor.
constexpr int kPanelRed = 28, kPanelGreen = 29, kPanelBlue = 33;

// The VST3 virtual key codes that the value entry understands (onKeyDown from the host).
enum HostKey : int16 { kHostBack = 1, kHostTab = 2, kHostReturn = 4, kHostEscape = 6, kHostEnd = 9, kHostHome = 10,
                       kHostLeft = 11, kHostRight = 13, kHostEnter = 19, kHostDelete = 22 };
// The VST3 modifier bits of onKeyDown.
enum HostModifier : int16 { kHostShift = 1 << 0, kHostAlt = 1 << 1, kHostCommand = 1 << 2, kHostControl = 1 << 3 };

// Code point to UTF-8; false for control characters and invalid code points.
bool ToUtf8(uint32_t c, char out[5])
{
  std::memset(out, 0, 5);
  if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
  } else if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

// The editor's VST3 view on Linux: a child X11 window with a GLX context inside the host's
// window; timer and X events come through the host's run loop. Main thread.
class EditorView final : public IPlugView,
                         public IPlugViewContentScaleSupport,
                         public Linux::IEventHandler,
                         public Linux::ITimerHandler,
                         public igraphics::IPlatformView {
public:
  EditorView(igraphics::IGEditorDelegate& delegate, FUnknown* owner, std::function<void()> onDestroyed)
    : mDelegate(delegate), mOwner(owner), mOnDestroyed(std::move(onDestroyed)), mContentScale(x11::DesktopScale())
  {
    if (mOwner) mOwner->addRef();
  }

  ~EditorView() override
  {
    Detach();
    if (mOnDestroyed) mOnDestroyed();
    // Last: the owner may be the delegate itself and go away here.
    if (mOwner) mOwner->release();
  }

  // ---- FUnknown ----
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj) return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IPlugView_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid))
      *obj = static_cast<IPlugView*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport_iid))
      *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler_iid))
      *obj = static_cast<Linux::IEventHandler*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler_iid))
      *obj = static_cast<Linux::ITimerHandler*>(this);
    else {
      *obj = nullptr;
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  uint32 PLUGIN_API release() override
  {
    const uint32 n = --mRefCount;
    if (n == 0) delete this;
    return n;
  }

  // ---- IPlugView ----
  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
  {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
  }

  tresult PLUGIN_API attached(void* parent, FIDString type) override
  {
    if (mWindow || !parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    if (!mFrame) return kResultFalse;
    void* loop = nullptr;
    if (mFrame->queryInterface(Linux::IRunLoop_iid, &loop) != kResultOk || !loop) return kResultFalse;
    mRunLoop = static_cast<Linux::IRunLoop*>(loop);

    int width = 0, height = 0;
    CurrentSize(width, height);
    mWindow = x11::X11Window::Create(reinterpret_cast<unsigned long>(parent), width, height);
    if (!mWindow) {
      ReleaseRunLoop();
      return kResultFalse;
    }
    if (mRunLoop->registerEventHandler(static_cast<Linux::IEventHandler*>(this), mWindow->ConnectionFd()) != kResultOk) {
      mWindow.reset();
      ReleaseRunLoop();
      return kResultFalse;
    }
    if (mRunLoop->registerTimer(static_cast<Linux::ITimerHandler*>(this), kTimerMs) != kResultOk) {
      mRunLoop->unregisterEventHandler(static_cast<Linux::IEventHandler*>(this));
      mWindow.reset();
      ReleaseRunLoop();
      return kResultFalse;
    }

    // The host knows the size of its window: it is asked for ours when that differs (SyncHostSize).
    mAgreedWidth = mWindow->ParentWidth();
    mAgreedHeight = mWindow->ParentHeight();
    mTargetWidth = width;
    mTargetHeight = height;
    mCorrectedWidth = mCorrectedHeight = 0;
    // The toolkit asks in window pixels; the host hears physical ones (SyncHostSize).
    mDelegate.mResizeHostView = [this](int, int) { return SyncHostSize(); };
    // The toolkit makes its drawing context while opening: ours must be current.
    const bool current = mWindow->BeginDraw();
    mOpening = true;
    mDelegate.OpenWindow(static_cast<igraphics::IPlatformView*>(this));
    mOpening = false;
    if (current) mWindow->EndDraw(false);
    SyncHostSize();
    // A size that the host answered with while the layout (and so the scale limits) did not exist yet.
    FollowHostSize(mTargetWidth, mTargetHeight);
    mNeedsDraw = true;
    return kResultOk;
  }

  tresult PLUGIN_API removed() override
  {
    if (!mWindow) return kResultFalse;
    Detach();
    return kResultOk;
  }

  tresult PLUGIN_API onWheel(float) override { return kResultFalse; }

  // Keys the host passes on instead of our window receiving them: only the value entry wants them.
  tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override
  {
    igraphics::IGraphics* ui = UI();
    if (!ui || !ui->IsTextEntryActive()) return kResultFalse;
    igraphics::IKeyPress press;
    switch (keyCode) {
      case kHostBack: press.VK = igraphics::kVK_BACK; break;
      case kHostTab: press.VK = igraphics::kVK_TAB; break;
      case kHostReturn: case kHostEnter: press.VK = igraphics::kVK_RETURN; break;
      case kHostEscape: press.VK = igraphics::kVK_ESCAPE; break;
      case kHostEnd: press.VK = igraphics::kVK_END; break;
      case kHostHome: press.VK = igraphics::kVK_HOME; break;
      case kHostLeft: press.VK = igraphics::kVK_LEFT; break;
      case kHostRight: press.VK = igraphics::kVK_RIGHT; break;
      case kHostDelete: press.VK = igraphics::kVK_DELETE; break;
      default:
        if (!ToUtf8(static_cast<uint32_t>(key), press.utf8)) return kResultFalse;
    }
    press.S = modifiers & kHostShift;
    press.C = modifiers & (kHostCommand | kHostControl);
    press.A = modifiers & kHostAlt;
    const bool used = ui->OnKeyDown(press);
    mNeedsDraw |= used;
    return used ? kResultTrue : kResultFalse;
  }
  tresult PLUGIN_API onKeyUp(char16, int16, int16) override
  {
    igraphics::IGraphics* ui = UI();
    return ui && ui->IsTextEntryActive() ? kResultTrue : kResultFalse;
  }

  tresult PLUGIN_API getSize(ViewRect* size) override
  {
    if (!size) return kInvalidArgument;
    int width = 0, height = 0;
    CurrentSize(width, height);
    *size = ViewRect(0, 0, width, height);
    return kResultTrue;
  }

  tresult PLUGIN_API onSize(ViewRect* newSize) override
  {
    if (!newSize) return kInvalidArgument;
    const int width = newSize->getWidth(), height = newSize->getHeight();
    if (width <= 0 || height <= 0) return kInvalidArgument;
    mHostWidth = width;
    mHostHeight = height;
    if (mWindow) {
      Hold hold(*this);
      mTargetWidth = width;
      mTargetHeight = height;
      FollowHostSize(width, height);
      if (mWindow) FitWindow();
      mNeedsDraw = true;
    }
    return kResultTrue;
  }

  tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }

  tresult PLUGIN_API setFrame(IPlugFrame* frame) override
  {
    mFrame = frame; // the host keeps it alive while the view is attached
    return kResultTrue;
  }

  tresult PLUGIN_API canResize() override { return mDelegate.GetHostResizeEnabled() ? kResultTrue : kResultFalse; }

  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override
  {
    if (!rect) return kInvalidArgument;
    // The configuration's limits, held by the delegate.
    int width = rect->getWidth(), height = rect->getHeight();
    ConstrainPhysical(width, height);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return kResultTrue;
  }

  // ---- IPlugViewContentScaleSupport ----
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override
  {
    if (!std::isfinite(factor) || factor <= 0.f) return kResultFalse;
    mContentScale = std::clamp(factor, kMinContentScale, kMaxContentScale);
    if (igraphics::IGraphics* ui = UI(); ui && ui->GetScreenScale() != mContentScale) {
      const bool current = mWindow && mWindow->BeginDraw();
      ui->SetScreenScale(mContentScale);
      if (current) mWindow->EndDraw(false);
      SyncHostSize();
      mNeedsDraw = true;
    }
    return kResultTrue;
  }

  // ---- Linux::IEventHandler / ITimerHandler ----
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
  {
    Hold hold(*this);
    ProcessEvents();
  }

  void PLUGIN_API onTimer() override
  {
    Hold hold(*this);
    ProcessEvents();
    Render();
  }

  // ---- igraphics::IPlatformView ----
  void HideMouseCursor(bool hide, bool lock) override
  {
    if (!mWindow) return;
    if (hide) {
      mCursorHidden = true;
      mCursorLocked = lock;
      mLockX = mLastX;
      mLockY = mLastY;
      mWindow->SetCursorHidden(true);
    } else {
      if (mCursorLocked) mWindow->WarpPointer(mLockX, mLockY);
      mCursorHidden = mCursorLocked = false;
      mWindow->SetCursorHidden(false);
    }
  }

  void MoveMouseCursor(float x, float y) override
  {
    if (!mWindow) return;
    mLastX = PhysicalPoint(x);
    mLastY = PhysicalPoint(y);
    if (mCursorLocked) {
      mLockX = mLastX;
      mLockY = mLastY;
    }
    mWindow->WarpPointer(mLastX, mLastY);
  }

  void SetKeyboardFocus(bool wanted) override
  {
    if (mWindow) mWindow->SetKeyboardFocus(wanted);
  }

  float GetScreenScale() const override { return mContentScale; }

  // x, y in window pixels; the host hears the view's physical pixels.
  bool PopupHostContextMenu(int paramIdx, float x, float y) override
  {
    if (!mWindow) return false;
    Hold hold(*this); // the host's menu may run its event loop and let go of the view
    const bool shown = mDelegate.PopupHostContextMenuForParam(static_cast<IPlugView*>(this), paramIdx,
                                                              PhysicalPoint(x), PhysicalPoint(y));
    mMenuShown |= shown;
    return shown;
  }

  // The toolkit calls this after every rescale, also when it did not ask the host (same window size).
  void RequestRedraw() override
  {
    mNeedsDraw = true;
    SyncHostSize();
  }

private:
  // Keeps the view alive through a callback that may make the host release it.
  struct Hold {
    explicit Hold(EditorView& v) : view(v) { view.addRef(); }
    ~Hold() { view.release(); }
    EditorView& view;
  };

  igraphics::IGraphics* UI() { return mWindow ? mDelegate.GetUI() : nullptr; }

  // A length of the editor (at a draw scale) in the host's physical pixels, truncated.
  int Physical(int length, float drawScale = 1.f) const
  {
    return static_cast<int>(static_cast<float>(length) * drawScale * mContentScale);
  }
  // A point in window pixels to physical X11 pixels, rounded, and back.
  int PhysicalPoint(float windowPixels) const { return static_cast<int>(std::lround(windowPixels * mContentScale)); }
  float Win(int physical) const { return static_cast<float>(physical) / mContentScale; }

  // Physical pixels of the editor at the host's content scale.
  void PhysicalSize(const igraphics::IGraphics& ui, int& width, int& height) const
  {
    width = Physical(ui.Width(), ui.GetDrawScale());
    height = Physical(ui.Height(), ui.GetDrawScale());
  }

  // The configuration's size limits hold at content scale 1 and grow with it.
  void ConstrainPhysical(int& width, int& height) const
  {
    const auto clamp = [this](int n, int lo, int hi) {
      const int scaledLo = Physical(lo), scaledHi = Physical(hi);
      return std::clamp(n, scaledLo, std::max(scaledLo, scaledHi));
    };
    width = clamp(width, mDelegate.GetMinWidth(), mDelegate.GetMaxWidth());
    height = clamp(height, mDelegate.GetMinHeight(), mDelegate.GetMaxHeight());
  }

  // Physical pixels as the host sees them: while open, the delegate's editor size (kept physical by
  // SyncHostSize); before, the size the editor will open at (the remembered size and draw scale, or
  // the configured size) times the content scale.
  void CurrentSize(int& width, int& height)
  {
    if (UI()) {
      width = mDelegate.GetEditorWidth();
      height = mDelegate.GetEditorHeight();
      return;
    }
    const float lastScale = mDelegate.GetLastScale();
    if (mDelegate.GetLastWidth() > 0 && mDelegate.GetLastHeight() > 0 && lastScale > 0.f) {
      width = Physical(mDelegate.GetLastWidth(), lastScale);
      height = Physical(mDelegate.GetLastHeight(), lastScale);
      ConstrainPhysical(width, height);
      return;
    }
    width = mDelegate.GetEditorWidth();
    height = mDelegate.GetEditorHeight();
    if (width <= 0 || height <= 0) {
      width = mHostWidth > 0 ? mHostWidth : kFallbackWidth;
      height = mHostHeight > 0 ? mHostHeight : kFallbackHeight;
    } else {
      width = Physical(width);
      height = Physical(height);
    }
  }

  // Keeps the delegate's editor size at the editor's physical size and asks the host only when that
  // differs from what the host last learned from us. Returns whether the host has that size.
  bool SyncHostSize()
  {
    igraphics::IGraphics* ui = UI();
    if (!ui) return false;
    int width = 0, height = 0;
    PhysicalSize(*ui, width, height);
    ConstrainPhysical(width, height);
    mDelegate.SetEditorSize(width, height);
    if (width == mAgreedWidth && height == mAgreedHeight) return true;
    mAgreedWidth = width;
    mAgreedHeight = height;
    if (mFollowing) return true; // the host has just set its size: it is not asked back
    return AskHostForSize(width, height);
  }

  // The window takes the size asked for, unless the host answers with a size of its own (onSize).
  bool AskHostForSize(int width, int height)
  {
    if (!mFrame) return false;
    ViewRect rect(0, 0, width, height);
    Hold hold(*this);
    mTargetWidth = width;
    mTargetHeight = height;
    const bool granted = mFrame->resizeView(static_cast<IPlugView*>(this), &rect) == kResultTrue;
    if (mWindow) FitWindow();
    mNeedsDraw = true;
    return granted;
  }

  // The host set the window to width x height physical pixels: the editor takes the largest draw
  // scale that fits, within its limits, and the host is not asked back, so that a host that sizes
  // the window its own way meets no resize fight. Only a size outside the limits is asked for, once.
  void FollowHostSize(int width, int height)
  {
    igraphics::IGraphics* ui = UI();
    if (!ui || mOpening || ui->Width() <= 0 || ui->Height() <= 0) return;
    int current = 0, currentHeight = 0;
    PhysicalSize(*ui, current, currentHeight);
    if (std::abs(width - current) <= kHostRounding && std::abs(height - currentHeight) <= kHostRounding) return;
    const float fit = std::min(static_cast<float>(width) / (static_cast<float>(ui->Width()) * mContentScale),
                               static_cast<float>(height) / (static_cast<float>(ui->Height()) * mContentScale));
    const float scale = std::clamp(fit, ui->GetMinScale(), ui->GetMaxScale());
    mFollowing = true;
    ui->Resize(ui->Width(), ui->Height(), scale, false);
    SyncHostSize();
    mFollowing = false;
    if (scale == fit || !UI()) return;
    int w = 0, h = 0;
    PhysicalSize(*ui, w, h);
    ConstrainPhysical(w, h);
    if (w == mCorrectedWidth && h == mCorrectedHeight) return;
    mCorrectedWidth = w;
    mCorrectedHeight = h;
    AskHostForSize(w, h);
  }

  // The window gets its size only from a request to the host or the host's answer, never per frame.
  void FitWindow()
  {
    const int width = std::max(mTargetWidth, 1), height = std::max(mTargetHeight, 1);
    if (width != mWindow->Width() || height != mWindow->Height()) {
      mWindow->Resize(width, height);
      mNeedsDraw = true;
    }
  }

  void Render()
  {
    if (!mWindow) return;
    igraphics::IGraphics* ui = UI();
    if (ui && ui->OnTimerTick()) mNeedsDraw = true;
    if (!mWindow) return; // a timer callback closed us
    if (!mNeedsDraw) return;
    if (!mWindow->BeginDraw()) return;
    if (ui && !mPutFailed && mWindow->CanPutImage()) {
      if (PutFrame(*ui)) {
        mPresentAll = false;
        mNeedsDraw = false;
        return;
      }
      mPutFailed = true; // the picture is not in a cache: through the back buffer from now on
    }
    // The window shows the back buffer as it stands where nothing was redrawn: only what changed is shown.
    const bool kept = ui && mWindow->BackBufferKept();
    if (ui) {
      // From the window's top left, in a window that the host may have sized otherwise: GL counts
      // rows from the bottom, so the drawing gets the window's height.
      int width = 0, height = 0;
      PhysicalSize(*ui, width, height);
      if (kept) ui->SetTargetHoldsLastDraw();
      ui->Draw(std::max(width, 1), mWindow->Height());
      mWindow->ClearOutside(width, height, kPanelRed, kPanelGreen, kPanelBlue);
    } else {
      mWindow->Clear(kPanelRed, kPanelGreen, kPanelBlue); // no toolkit: the panel colour rather than garbage
    }
    if (ui && mWindow->CanPresentAreas() && !mPresentAll) {
      mAreas.clear();
      for (const igraphics::IGraphics::DeviceArea& a : ui->GetLastDrawAreas())
        mAreas.push_back(x11::X11Window::Area{a.x, a.y, a.w, a.h});
      if (!kept) mAreas.assign(1, x11::X11Window::Area{0, 0, mWindow->Width(), mWindow->Height()}); // the outside too
      mWindow->EndDrawAreas(mAreas.data(), mAreas.size());
    } else {
      mWindow->EndDraw(true);
    }
    mPresentAll = false;
    mNeedsDraw = false;
  }

  // The frame from the draw cache into the window's shared image, and from there what changed into
  // the window. False when the picture is not in a draw cache: nothing is shown then, and drawing
  // the frame again copies the whole picture into the back buffer.
  bool PutFrame(igraphics::IGraphics& ui)
  {
    int width = 0, height = 0;
    PhysicalSize(ui, width, height);
    const int windowWidth = mWindow->Width(), windowHeight = mWindow->Height();
    const bool kept = mWindow->ImageKept();
    ui.SetCopyToTarget(false);
    if (kept) ui.SetTargetHoldsLastDraw();
    ui.Draw(std::max(width, 1), windowHeight);
    ui.SetCopyToTarget(true);
    int stride = 0;
    std::uint32_t* image = mWindow->Image(stride);
    if (!image) return false;
    mAreas.clear();
    for (const igraphics::IGraphics::DeviceArea& a : ui.GetLastDrawAreas()) {
      x11::X11Window::Area inside;
      if (!x11::X11Window::Area{a.x, a.y, a.w, a.h}.ClippedTo(windowWidth, windowHeight, inside)) continue;
      // GL rows count from the bottom, the image's from the top.
      std::uint32_t* topLeft = image + static_cast<size_t>(windowHeight - inside.y - inside.height) * static_cast<size_t>(stride) +
                               static_cast<size_t>(inside.x);
      if (!ui.ReadDrawnPixels({inside.x, inside.y, inside.width, inside.height}, topLeft, stride)) return false;
      mAreas.push_back(inside);
    }
    if (!kept) mWindow->ClearImageOutside(width, height, kPanelRed, kPanelGreen, kPanelBlue);
    if (!kept || mPresentAll) mAreas.assign(1, x11::X11Window::Area{0, 0, windowWidth, windowHeight});
    mWindow->EndDrawImage(mAreas.data(), mAreas.size());
    return true;
  }

  igraphics::IMouseMod Mods(const x11::WindowEvent& e, int extraButton = 0) const
  {
    const unsigned held = mButtonsDown | (extraButton > 0 ? 1u << extraButton : 0u);
    return igraphics::IMouseMod(held & (1u << 1), held & (1u << 3), e.shift, e.ctrl, e.alt);
  }

  void ProcessEvents()
  {
    x11::WindowEvent e;
    while (mWindow && mWindow->NextEvent(e)) {
      igraphics::IGraphics* ui = UI();
      switch (e.type) {
        case x11::WindowEvent::Type::kExpose:
          mNeedsDraw = true;
          mPresentAll = true; // the server lost what the window showed
          break;
        case x11::WindowEvent::Type::kResized: // by the host, on its own
          mTargetWidth = e.width;
          mTargetHeight = e.height;
          FollowHostSize(e.width, e.height);
          mNeedsDraw = true;
          break;
        case x11::WindowEvent::Type::kButtonDown:
          OnButtonDown(ui, e);
          break;
        case x11::WindowEvent::Type::kButtonUp:
          if (!IsPressButton(e.button) || !(mButtonsDown & (1u << e.button))) break;
          mButtonsDown &= ~(1u << e.button);
          mLastX = e.x;
          mLastY = e.y;
          if (ui) ui->OnMouseUp(PointerX(e), PointerY(e), Mods(e, e.button));
          break;
        case x11::WindowEvent::Type::kMotion:
          OnMotion(ui, e);
          break;
        case x11::WindowEvent::Type::kEnter:
          mLastX = e.x;
          mLastY = e.y;
          if (ui && !mButtonsDown) ui->OnMouseOver(Win(e.x), Win(e.y), Mods(e));
          break;
        case x11::WindowEvent::Type::kLeave:
          if (ui && !mButtonsDown) ui->OnMouseOut();
          break;
        case x11::WindowEvent::Type::kKey:
          OnKey(ui, e);
          break;
        default:
          break;
      }
    }
  }

  // While the pointer is held, controls see it where it was locked.
  float PointerX(const x11::WindowEvent& e) const { return Win(mCursorLocked ? mLockX : e.x); }
  float PointerY(const x11::WindowEvent& e) const { return Win(mCursorLocked ? mLockY : e.y); }

  // X buttons that press controls: 1 left, 3 right (2 middle, 4/5 wheel, 6/7 horizontal wheel do not).
  static bool IsPressButton(int button) { return button == 1 || button == 3; }

  void OnButtonDown(igraphics::IGraphics* ui, const x11::WindowEvent& e)
  {
    if (e.button == 4 || e.button == 5) {
      mLastX = e.x;
      mLastY = e.y;
      if (ui) ui->OnMouseWheel(Win(e.x), Win(e.y), Mods(e), e.button == 4 ? 1.f : -1.f);
      return;
    }
    if (!IsPressButton(e.button)) return; // middle, horizontal wheel and extra buttons change nothing
    const int clicks = mClicks.Press(e.button, e.x, e.y, e.timeMs);
    mButtonsDown |= 1u << e.button;
    mLastX = e.x;
    mLastY = e.y;
    if (!ui) return;
    const igraphics::IMouseMod mod = Mods(e);
    mMenuShown = false;
    if (clicks == 2)
      ui->OnMouseDblClick(Win(e.x), Win(e.y), mod);
    else
      ui->OnMouseDown(Win(e.x), Win(e.y), mod);
    // A host menu usually grabs the pointer and takes the release: do not wait for it.
    if (mMenuShown) mButtonsDown &= ~(1u << e.button);
    mMenuShown = false;
  }

  void OnMotion(igraphics::IGraphics* ui, const x11::WindowEvent& e)
  {
    if (mCursorLocked) {
      // Movement is measured from the lock point and the pointer put back there, so a drag
      // never runs into the screen edge; the warp's own motion event measures zero.
      const int dX = e.x - mLockX, dY = e.y - mLockY;
      if (dX == 0 && dY == 0) return;
      mWindow->WarpPointer(mLockX, mLockY);
      mLastX = mLockX;
      mLastY = mLockY;
      if (ui && mButtonsDown)
        ui->OnMouseDrag(Win(mLockX), Win(mLockY), Win(dX), Win(dY), Mods(e));
      return;
    }
    const int dX = e.x - mLastX, dY = e.y - mLastY;
    mLastX = e.x;
    mLastY = e.y;
    if (!ui) return;
    if (mButtonsDown) {
      if (dX != 0 || dY != 0)
        ui->OnMouseDrag(Win(e.x), Win(e.y), Win(dX), Win(dY), Mods(e));
    } else {
      ui->OnMouseOver(Win(e.x), Win(e.y), Mods(e));
    }
  }

  void OnKey(igraphics::IGraphics* ui, const x11::WindowEvent& e)
  {
    if (!ui) return;
    igraphics::IKeyPress press;
    switch (e.key) {
      case x11::WindowEvent::Key::kCharacter: std::memcpy(press.utf8, e.utf8, 4); break;
      case x11::WindowEvent::Key::kReturn: press.VK = igraphics::kVK_RETURN; break;
      case x11::WindowEvent::Key::kEscape: press.VK = igraphics::kVK_ESCAPE; break;
      case x11::WindowEvent::Key::kBackspace: press.VK = igraphics::kVK_BACK; break;
      case x11::WindowEvent::Key::kDelete: press.VK = igraphics::kVK_DELETE; break;
      case x11::WindowEvent::Key::kLeft: press.VK = igraphics::kVK_LEFT; break;
      case x11::WindowEvent::Key::kRight: press.VK = igraphics::kVK_RIGHT; break;
      case x11::WindowEvent::Key::kHome: press.VK = igraphics::kVK_HOME; break;
      case x11::WindowEvent::Key::kEnd: press.VK = igraphics::kVK_END; break;
      case x11::WindowEvent::Key::kTab: press.VK = igraphics::kVK_TAB; break;
      default: return;
    }
    press.S = e.shift;
    press.C = e.ctrl;
    press.A = e.alt;
    if (ui->OnKeyDown(press)) mNeedsDraw = true;
  }

  // Closes the editor and lets go of the window, the run loop and the host's resize hook.
  void Detach()
  {
    if (!mWindow) return;
    if (mRunLoop) {
      mRunLoop->unregisterTimer(static_cast<Linux::ITimerHandler*>(this));
      mRunLoop->unregisterEventHandler(static_cast<Linux::IEventHandler*>(this));
    }
    if (mCursorHidden) HideMouseCursor(false, false);
    mWindow->SetKeyboardFocus(false);
    // The toolkit frees its GL objects only while our context is current (else destroying the
    // context frees them), never in the host's; then the delegate closes it.
    const bool current = mWindow->BeginRelease();
    if (igraphics::IGraphics* ui = mDelegate.GetUI(); ui && current) ui->ReleaseDrawContext();
    mDelegate.CloseWindow();
    if (current) mWindow->EndDraw(false);
    mDelegate.mResizeHostView = nullptr;
    mWindow.reset();
    ReleaseRunLoop();
    mButtonsDown = 0;
    mClicks.Reset();
    mCursorHidden = mCursorLocked = false;
  }

  void ReleaseRunLoop()
  {
    if (mRunLoop) mRunLoop->release();
    mRunLoop = nullptr;
  }

  igraphics::IGEditorDelegate& mDelegate;
  FUnknown* mOwner;
  std::function<void()> mOnDestroyed;
  std::atomic<uint32> mRefCount{1};
  IPlugFrame* mFrame = nullptr;
  Linux::IRunLoop* mRunLoop = nullptr;
  std::unique_ptr<x11::X11Window> mWindow;
  x11::ClickCounter mClicks;
  // Physical pixels per window pixel: the desktop's until the host sets one.
  float mContentScale;
  int mHostWidth = 0, mHostHeight = 0;
  int mAgreedWidth = 0, mAgreedHeight = 0; // physical size the host last learned from us while open
  int mTargetWidth = 0, mTargetHeight = 0; // the window's: as last asked of the host, or as it set it
  int mCorrectedWidth = 0, mCorrectedHeight = 0; // asked of the host once, after it set a size out of limits
  bool mFollowing = false; // taking the host's size: it is not asked back
  bool mOpening = false;   // inside the delegate's OpenWindow
  bool mNeedsDraw = false;
  bool mPresentAll = false; // the next frame shows the whole back buffer
  std::vector<x11::X11Window::Area> mAreas; // the areas shown this frame, reused
  bool mPutFailed = false; // a frame could not be put from the draw cache
  unsigned mButtonsDown = 0; // bit n = button n held
  bool mMenuShown = false;   // a press opened the host's menu
  int mLastX = 0, mLastY = 0;
  bool mCursorHidden = false, mCursorLocked = false;
  int mLockX = 0, mLockY = 0;
};

} // namespace

Steinberg::IPlugView* MakeEditorView(igraphics::IGEditorDelegate& delegate, Steinberg::FUnknown* owner,
                                     std::function<void()> onDestroyed)
{
  return static_cast<IPlugView*>(new EditorView(delegate, owner, std::move(onDestroyed)));
}

} // namespace iplug
