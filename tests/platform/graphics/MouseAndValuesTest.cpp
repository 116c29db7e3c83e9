/*
 * Feeds pointer, key, timer and host-value calls to a graphics context and checks what reaches the
 * controls, the delegate and the view. Each test calls Open() before it uses g, and a layout
 * function has to be set before that, since opening runs it. Pointer positions go in as window
 * pixels and are recorded by the controls in layout units, that is, divided by the draw scale. The
 * numbers in the gesture log are parameter indices: 0 is kGain, 1 kFreq, 2 kChoice.
 */
#include "GraphicsTestSupport.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/ITextControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {
namespace {

// Holds the delegate and view that the context works with. The pointer g is borrowed from the
// delegate, so after CloseWindow it has to be fetched again from OpenWindow.
struct ToolkitEvents : ::testing::Test {
  TestDelegate dlg;
  TestView view;
  IGraphics* g = nullptr;
  void Open(float scale = 1.f)
  {
    // The scale is captured by value because the delegate keeps this function and calls it again
    // on a later OpenWindow, after Open has returned.
    dlg.mMakeGraphicsFunc = [this, scale] { return MakeGraphics(dlg, 800, 580, 60, scale); };
    g = static_cast<IGraphics*>(dlg.OpenWindow(&view));
    ASSERT_NE(g, nullptr);
  }
  RecordingControl* Add(const IRECT& r, int param = kNoParameter)
  {
    // The downcast relies on AttachControl returning the very control it was given.
    return static_cast<RecordingControl*>(g->AttachControl(new RecordingControl(r, param)));
  }
};

TEST_F(ToolkitEvents, PressGoesToLastAttachedControlUnderPointerInsideAGesture)
{
  Open();
  RecordingControl* under = Add(IRECT(0, 0, 100, 100), kGain);
  RecordingControl* over = Add(IRECT(50, 50, 150, 150), kFreq);
  g->AttachControl(new ITextControl(IRECT(0, 0, 200, 200), "label")); // labels take no mouse
  // The point (60, 60) lies in all three rectangles. The label was attached last but is passed
  // over, so the press goes to the next one down, which holds kFreq.
  g->OnMouseDown(60, 60, IMouseMod(true));
  EXPECT_TRUE(under->events.empty());
  ASSERT_EQ(over->events.size(), 1u);
  EXPECT_EQ(g->GetCapturedControl(), over);
  g->OnMouseUp(70, 70, IMouseMod(true));
  EXPECT_EQ(over->events.back().what, "up");
  EXPECT_EQ(dlg.log, (std::vector<std::string> {"begin 1", "end 1"}));
  EXPECT_EQ(g->GetCapturedControl(), nullptr);
  // This point is outside the second control, so the first one gets the press now that the capture
  // has ended.
  g->OnMouseDown(10, 10, IMouseMod(true));
  EXPECT_EQ(under->events.size(), 1u);
}

TEST_F(ToolkitEvents, WindowPixelsAreDividedByTheDrawScale)
{
  Open(2.f);
  RecordingControl* c = Add(IRECT(100, 100, 200, 200), kGain);
  g->OnMouseDown(300, 240, IMouseMod(true));
  g->OnMouseDrag(310, 220, 10, -20, IMouseMod(true));
  g->OnMouseDrag(310, 220, 0, 0, IMouseMod(true)); // no movement: not delivered
  g->OnMouseWheel(300, 240, IMouseMod(), 1.5f);
  ASSERT_EQ(c->events.size(), 3u);
  // At scale 2 the press at (300, 240) arrives as (150, 120) and the movement (10, -20) as (5,
  // -10). The wheel amount is not a distance and stays 1.5.
  EXPECT_FLOAT_EQ(c->events[0].a, 150.f);
  EXPECT_FLOAT_EQ(c->events[0].b, 120.f);
  EXPECT_EQ(c->events[1].what, "drag");
  EXPECT_FLOAT_EQ(c->events[1].c, 5.f);
  EXPECT_FLOAT_EQ(c->events[1].d, -10.f);
  EXPECT_EQ(c->events[2].what, "wheel");
  EXPECT_FLOAT_EQ(c->events[2].c, 1.5f);
}

TEST_F(ToolkitEvents, RightOrControlClickOpensHostMenuInsteadOfControl)
{
  Open();
  RecordingControl* c = Add(IRECT(0, 0, 100, 100), kFreq);
  // First the right button alone, then the left button with Control held. Both must ask the view
  // for the menu of kFreq without starting a gesture.
  g->OnMouseDown(10, 10, IMouseMod(false, true));
  g->OnMouseDown(10, 10, IMouseMod(true, false, false, true));
  EXPECT_TRUE(c->events.empty());
  EXPECT_EQ(view.menus, (std::vector<int> {kFreq, kFreq}));
  EXPECT_TRUE(dlg.log.empty());
}

TEST_F(ToolkitEvents, DoubleClickReachesHandlerOrRepeatsPressWhenFlagged)
{
  Open();
  RecordingControl* knob = Add(IRECT(0, 0, 100, 100), kGain);
  RecordingControl* button = Add(IRECT(200, 0, 300, 100), kChoice);
  // With this flag a double click is treated as a plain press, so the button gets a down and an up
  // inside a gesture, while the knob gets its double-click call alone.
  button->SetDblAsSingleClick(true);
  knob->hideOnDbl = true;

  g->OnMouseDblClick(10, 10, IMouseMod(true));
  g->OnMouseUp(10, 10, IMouseMod(true));
  ASSERT_EQ(knob->events.size(), 1u) << "the release after a handled double click reaches nobody";
  EXPECT_EQ(knob->events[0].what, "dbl");
  EXPECT_EQ(view.calls, (std::vector<std::string> {"hide lock", "show lock"})) << "pointer shown again after the handler";
  EXPECT_TRUE(dlg.log.empty()) << "no host gesture around a double click";

  g->OnMouseDblClick(210, 10, IMouseMod(true));
  g->OnMouseUp(210, 10, IMouseMod(true));
  ASSERT_EQ(button->events.size(), 2u);
  EXPECT_EQ(button->events[0].what, "down");
  EXPECT_EQ(dlg.log, (std::vector<std::string> {"begin 2", "end 2"}));
}

TEST_F(ToolkitEvents, SetDirtyClampsSendsAndUpdatesPeers)
{
  Open();
  RecordingControl* a = Add(IRECT(0, 0, 10, 10), kGain);
  RecordingControl* b = Add(IRECT(20, 0, 30, 10), kGain);
  RecordingControl* other = Add(IRECT(40, 0, 50, 10), kFreq);
  int actions = 0;
  a->SetActionFunction([&](IControl*) { ++actions; });
  a->SetValue(1.7, 0);
  EXPECT_DOUBLE_EQ(a->GetValue(), 1.7) << "SetValue stores unchanged";
  // Clears the flags left by attaching and SetValue, so the dirt checked below comes from
  // SetDirty.
  g->SetAllControlsClean();
  a->SetDirty(true, -1);
  EXPECT_DOUBLE_EQ(a->GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(b->GetValue(), 1.0);
  EXPECT_TRUE(a->IsDirty());
  EXPECT_TRUE(b->IsDirty());
  EXPECT_FALSE(other->IsDirty());
  ASSERT_EQ(dlg.sent.size(), 1u);
  EXPECT_EQ(dlg.sent[0], std::make_pair(int(kGain), 1.0));
  // The value sent is normalised: 1.0 on the range -24..24 is 24 dB.
  EXPECT_DOUBLE_EQ(dlg.GetParam(kGain)->Value(), 24.0);
  EXPECT_EQ(actions, 1);

  a->SetValue(-3.0, 0);
  // Clamping also happens when the action is off: -3 becomes 0, but the count of sent values stays
  // at one.
  a->SetDirty(false, -1);
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.0);
  EXPECT_EQ(dlg.sent.size(), 1u) << "without the action nothing is sent";
}

TEST_F(ToolkitEvents, HostValuesReachControlsExceptTheOneHeldByTheMouse)
{
  Open();
  RecordingControl* held = Add(IRECT(0, 0, 10, 10), kGain);
  RecordingControl* peer = Add(IRECT(20, 0, 30, 10), kGain);
  held->SetValue(0.5, 0);
  g->OnMouseDown(5, 5, IMouseMod(true));
  // With false the value is in the parameter's own units: (12 + 24) / 48 = 0.75.
  dlg.SendParameterValueFromDelegate(kGain, 12.0, false);
  EXPECT_DOUBLE_EQ(peer->GetValue(), 0.75);
  EXPECT_DOUBLE_EQ(held->GetValue(), 0.5) << "keeps the value it had at the press";
  g->OnMouseUp(5, 5, IMouseMod(true));
  // With true the value is already normalised and arrives unchanged. The release above is what
  // lets the control take host values again.
  dlg.SendParameterValueFromDelegate(kGain, 0.25, true);
  EXPECT_DOUBLE_EQ(held->GetValue(), 0.25);
}

TEST_F(ToolkitEvents, OpenGivesControlsCurrentValuesAndAsksForWindowSize)
{
  // The top of the range normalises to 1.0, which differs from the default of 1000 Hz, so the
  // control must have read the current value on opening.
  dlg.GetParam(kFreq)->Set(20000.0);
  dlg.mLayoutFunc = [](IGraphics* g) { g->AttachControl(new RecordingControl(IRECT(0, 0, 10, 10), kFreq)); };
  Open();
  ASSERT_EQ(g->NControls(), 1);
  EXPECT_DOUBLE_EQ(g->GetControl(0)->GetValue(), 1.0);
  EXPECT_EQ(dlg.resizes, (std::vector<std::pair<int, int>> {{800, 580}}));
}

TEST_F(ToolkitEvents, CornerResizerScalesBetweenLimitsAndResetsOnDoubleClick)
{
  Open();
  g->SetScaleConstraints(0.75f, 2.0f);
  g->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(180, 130, 140, 150), IColor(255, 255, 160, 0),
                         IColor(255, 255, 160, 0), 18.f);
  ICornerResizerControl* r = g->GetCornerResizer();
  EXPECT_EQ(r->GetRECT(), IRECT(782, 562, 800, 580));
  // Attached after the resizer and lying under its corner, so attachment order alone would give
  // this control the press.
  RecordingControl* under = Add(IRECT(700, 500, 800, 580), kGain);

  g->OnMouseDown(790, 570, IMouseMod(true));
  EXPECT_TRUE(under->events.empty()) << "the resizer is tested first";
  // 1185 / 790 and 855 / 570 are both 1.5, so the drag asks for scale 1.5 and a window of 1200 x
  // 870. The resizer then measures 18 / 1.5 = 12 layout units.
  g->OnMouseDrag(1185, 855, 395, 285, IMouseMod(true));
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(1200, 870));
  EXPECT_EQ(r->GetRECT(), IRECT(800 - 12, 580 - 12, 800, 580)) << "18 window pixels at every scale";
  // Far beyond the window, so the upper limit of 2.0 decides the size; the drag to (100, 100)
  // below meets the lower limit in the same way.
  g->OnMouseDrag(3000, 3000, 1815, 2145, IMouseMod(true));
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 2.0f);
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(1600, 1160));
  g->OnMouseDrag(100, 100, -2900, -2900, IMouseMod(true));
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 0.75f);
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(600, 435));
  g->OnMouseUp(100, 100, IMouseMod(true));

  // In layout units this is about (793, 573), inside the resizer, which is 18 / 0.75 = 24 units
  // wide here.
  g->OnMouseDblClick(595, 430, IMouseMod(true)); // corner at scale 0.75
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.0f);
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(800, 580));
  EXPECT_EQ(g->Width(), 800);
  EXPECT_EQ(g->Height(), 580);
}

TEST_F(ToolkitEvents, ReopenRestoresScaleWithFreshControls)
{
  int layouts = 0;
  dlg.mLayoutFunc = [&](IGraphics* gr) {
    ++layouts;
    gr->AttachControl(new RecordingControl(IRECT(0, 0, 10, 10), kGain));
  };
  Open();
  g->Resize(800, 580, 1.5f, true);
  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_FLOAT_EQ(dlg.GetLastScale(), 1.5f);
  // Changed while no window is open, so the 0.0 expected below can only come from the parameter
  // being read again on reopening.
  dlg.GetParam(kGain)->Set(-24.0);
  // The stored factory still passes scale 1, so the 1.5 has to come from the scale the delegate
  // remembered.
  g = static_cast<IGraphics*>(dlg.OpenWindow(&view));
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(1200, 870));
  EXPECT_EQ(layouts, 2);
  ASSERT_EQ(g->NControls(), 1);
  EXPECT_DOUBLE_EQ(g->GetControl(0)->GetValue(), 0.0);
  dlg.OpenWindow(&view); // open again while open: no second layout
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(g->NControls(), 1);
}

TEST_F(ToolkitEvents, ScaleConstraintsClampResize)
{
  Open();
  g->SetScaleConstraints(0.75f, 2.0f);
  g->Resize(800, 580, 5.f, true);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 2.f);
  g->Resize(800, 580, 0.1f, true);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 0.75f);
  // Counted after both real changes, so that a further request would show.
  const size_t n = dlg.resizes.size();
  g->Resize(800, 580, 0.5f, true); // clamps to the same scale: nothing to ask
  EXPECT_EQ(dlg.resizes.size(), n);
}

struct EntryControl : RecordingControl {
  using RecordingControl::RecordingControl;
  // Takes precedence over the inherited constructor with the same parameters, so a control built
  // this way accepts prompts, which are off by default.
  EntryControl(const IRECT& r, int p) : RecordingControl(r, p) { DisablePrompt(false); }
};

TEST_F(ToolkitEvents, ValueEntryCommitsParsedValueInsideAGesture)
{
  Open();
  auto* c = static_cast<EntryControl*>(g->AttachControl(new EntryControl(IRECT(0, 0, 100, 30), kGain)));
  c->SetValue(dlg.GetParam(kGain)->GetNormalized(), 0);
  c->PromptUserInput(c->GetRECT(), 0);
  ASSERT_TRUE(g->IsTextEntryActive());
  EXPECT_TRUE(view.focus);
  EXPECT_STREQ(g->GetTextEntryString(), "0.0");
  for (const char* ch : {"1", "x", "2", ".", "5"}) // x is not a number character
    g->OnKeyDown(IKeyPress(ch, kVK_NONE));
  EXPECT_STREQ(g->GetTextEntryString(), "12.5") << "typing replaces the selected text";
  // From "12.5", Backspace leaves "12." and Left puts the caret before the point. The minus sign
  // is accepted there because characters are filtered one by one, not by whether the text forms a
  // number.
  g->OnKeyDown(IKeyPress("", kVK_BACK));
  g->OnKeyDown(IKeyPress("", kVK_LEFT));
  g->OnKeyDown(IKeyPress("-", kVK_NONE));
  EXPECT_STREQ(g->GetTextEntryString(), "12-.");
  // Home and Delete remove the 1, giving "2-."; End and two Backspaces then leave "2".
  g->OnKeyDown(IKeyPress("", kVK_HOME));
  g->OnKeyDown(IKeyPress("", kVK_DELETE));
  g->OnKeyDown(IKeyPress("", kVK_END));
  g->OnKeyDown(IKeyPress("", kVK_BACK));
  g->OnKeyDown(IKeyPress("", kVK_BACK));
  EXPECT_STREQ(g->GetTextEntryString(), "2");
  g->OnKeyDown(IKeyPress("", kVK_RETURN));
  EXPECT_FALSE(g->IsTextEntryActive());
  EXPECT_FALSE(view.focus);
  EXPECT_DOUBLE_EQ(dlg.GetParam(kGain)->Value(), 2.0);
  // The control holds the normalised value: (2 + 24) / 48.
  EXPECT_NEAR(c->GetValue(), 26.0 / 48.0, 1e-12);
  EXPECT_EQ(dlg.log, (std::vector<std::string> {"begin 0", "end 0"}));
}

TEST_F(ToolkitEvents, ValueEntryCancelsOnEscapeAndIgnoresEmptyText)
{
  Open();
  auto* c = static_cast<EntryControl*>(g->AttachControl(new EntryControl(IRECT(0, 0, 100, 30), kGain)));
  c->PromptUserInput(c->GetRECT(), 0);
  g->OnKeyDown(IKeyPress("9", kVK_NONE));
  g->OnKeyDown(IKeyPress("", kVK_ESCAPE));
  EXPECT_FALSE(g->IsTextEntryActive());
  EXPECT_DOUBLE_EQ(dlg.GetParam(kGain)->Value(), 0.0);

  c->PromptUserInput(c->GetRECT(), 0);
  // The prompt opens with its text selected, so one Backspace empties it.
  g->OnKeyDown(IKeyPress("", kVK_BACK));
  g->OnKeyDown(IKeyPress("", kVK_RETURN));
  EXPECT_DOUBLE_EQ(dlg.GetParam(kGain)->Value(), 0.0) << "an empty entry is not a value of 0";
  // The parameter was 0 from the start, so its value alone could not show that an entry was
  // ignored; an empty list of sent values does.
  EXPECT_TRUE(dlg.sent.empty());
  EXPECT_FALSE(g->OnKeyDown(IKeyPress("1", kVK_NONE))) << "keys without an entry are not used";
}

TEST_F(ToolkitEvents, PromptIsIgnoredWhenDisabledAndClickElsewhereCommits)
{
  Open();
  RecordingControl* plain = Add(IRECT(0, 0, 100, 30), kGain);
  plain->PromptUserInput(plain->GetRECT(), 0);
  EXPECT_FALSE(g->IsTextEntryActive()) << "prompts are disabled by default";

  auto* c = static_cast<EntryControl*>(g->AttachControl(new EntryControl(IRECT(0, 100, 100, 130), kGain)));
  c->PromptUserInput(c->GetRECT(), 0);
  g->OnKeyDown(IKeyPress("6", kVK_NONE));
  // Lands on the plain control and outside the entry, so it could have reached that control had it
  // not been spent on committing the 6.
  g->OnMouseDown(10, 10, IMouseMod(true));
  EXPECT_FALSE(g->IsTextEntryActive());
  EXPECT_DOUBLE_EQ(dlg.GetParam(kGain)->Value(), 6.0);
  EXPECT_TRUE(plain->events.empty()) << "the committing click is used up";
}

TEST_F(ToolkitEvents, TimerRunsAnimationsAndReportsDirt)
{
  Open();
  RecordingControl* c = Add(IRECT(0, 0, 10, 10));
  // Starts from a clean state, so the first tick has nothing to report and the second returns true
  // because the animation marks its control dirty.
  g->SetAllControlsClean();
  EXPECT_FALSE(g->OnTimerTick());
  int runs = 0;
  c->SetAnimation([&](IControl* caller) { ++runs; caller->SetDirty(false, -1); });
  EXPECT_TRUE(g->OnTimerTick());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(dlg.sent.empty());
}

TEST_F(ToolkitEvents, HideCursorReachesViewOncePerChange)
{
  Open();
  g->HideMouseCursor(true, true);
  // The pointer is already hidden, so this repeat must not reach the view: three calls give two
  // entries.
  g->HideMouseCursor(true, true);
  g->HideMouseCursor(false, true);
  EXPECT_EQ(view.calls, (std::vector<std::string> {"hide lock", "show lock"}));
}

} // namespace
} // namespace qvtest
