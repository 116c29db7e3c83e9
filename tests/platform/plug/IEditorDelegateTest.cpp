/*
 * Checks the editor delegate without a real editor: size requests, edits coming from the UI, and
 * parameter changes coming from the processor. A small delegate with two parameters records what
 * would reach the editor, and the tests compare those records. Processor changes travel in two
 * steps, a mark per parameter and a later send that delivers what was marked.
 */
#include "platform/plug/IEditorDelegate.h"
#include "platform/plug/IParam.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Delegate : iplug::IEditorDelegate {
  Delegate() : IEditorDelegate(2)
  {
    GetParam(0)->InitDouble("a", 0.0, 0.0, 10.0, 0.1);
    GetParam(1)->InitBool("b", false);
    SetEditorSize(800, 630);
    // The order is smallest and largest width, then smallest and largest height.
    SetSizeConstraints(266, 2400, 210, 1890);
  }
  void OnParamChangeUI(int idx, iplug::EParamSource source) override { uiChanges.emplace_back(idx, source); }
  std::vector<std::pair<int, iplug::EParamSource>> uiChanges;
};

} // namespace

TEST(EditorResize, AsksTheHostOnlyWhenTheClampedSizeDiffers)
{
  Delegate d;
  std::vector<std::pair<int, int>> asked;
  d.mResizeHostView = [&](int w, int h) { asked.emplace_back(w, h); return true; };
  // Differs from the 800 by 630 set at construction, so the host is asked. The repeat changes
  // nothing, and 5000 by 100 is clamped to 2400 by 210 before the second request.
  EXPECT_TRUE(d.EditorResizeFromUI(800, 580, true));
  EXPECT_TRUE(d.EditorResizeFromUI(800, 580, true));
  EXPECT_TRUE(d.EditorResizeFromUI(5000, 100, true));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(800, 580));
  EXPECT_EQ(asked[1], std::make_pair(2400, 210));
  EXPECT_EQ(d.GetEditorWidth(), 2400);
  EXPECT_EQ(d.GetEditorHeight(), 210);
}

TEST(EditorResize, WithoutAHostViewTheSizeIsStored)
{
  Delegate d;
  EXPECT_TRUE(d.EditorResizeFromUI(1000, 700, false));
  EXPECT_EQ(d.GetEditorWidth(), 1000);
  int w = 10, h = 5000;
  // Both arguments are changed in place; false says that the size did not fit as given.
  EXPECT_FALSE(d.ConstrainEditorSize(w, h));
  EXPECT_EQ(w, 266);
  EXPECT_EQ(h, 1890);
}

TEST(EditorDelegate, UIEditsStoreConstrainedValuesAndOpeningSendsEveryValue)
{
  Delegate d;
  d.SendParameterValueFromUI(0, 0.25);
  // UI values are normalized: 0.25 of the range 0 to 10 is 2.5, and 0.7 switches the bool on.
  EXPECT_DOUBLE_EQ(d.GetParam(0)->Value(), 2.5);
  d.SendParameterValueFromUI(1, 0.7);
  EXPECT_EQ(d.GetParam(1)->Value(), 1.0);
  d.SendParameterValueFromUI(7, 0.5); // no such parameter: nothing happens
  d.OnUIOpen();
  // Two entries, one per parameter, so the edits above were not echoed back to the UI.
  ASSERT_EQ(d.uiChanges.size(), 2u);
  EXPECT_EQ(d.uiChanges[0].second, iplug::kDelegate);
  EXPECT_EQ(d.GetParam(7), nullptr);
}

TEST(EditorDelegate, ProcessorChangesReachTheEditorOncePerFrameWithTheNewestValue)
{
  struct Recording : Delegate {
    void SendParameterValueFromDelegate(int idx, double value, bool normalized) override
    {
      EXPECT_TRUE(normalized);
      sent.emplace_back(idx, value);
    }
    std::vector<std::pair<int, double>> sent;
  } d;
  d.SendParamChangesFromProcessor();
  EXPECT_TRUE(d.sent.empty()) << "nothing was marked";

  // Three changes of one parameter before a frame arrive as one, with the last value.
  for (const double v : {1.0, 4.0, 7.5}) {
    d.GetParam(0)->Set(v);
    // The mark carries only the index. The value is read when sending, which is why 7.5 arrives,
    // as 7.5 / 10 = 0.75.
    d.MarkParamChangedByProcessor(0);
  }
  d.GetParam(1)->Set(1.0);
  d.MarkParamChangedByProcessor(1);
  d.MarkParamChangedByProcessor(2);  // no such parameter
  d.MarkParamChangedByProcessor(-1);
  d.SendParamChangesFromProcessor();
  ASSERT_EQ(d.sent.size(), 2u);
  EXPECT_EQ(d.sent[0], std::make_pair(0, 0.75));
  EXPECT_EQ(d.sent[1], std::make_pair(1, 1.0));
  d.sent.clear();
  d.SendParamChangesFromProcessor();
  EXPECT_TRUE(d.sent.empty()) << "a change was delivered twice";

  // Marks left from while the editor was closed are covered by the opening, which sends every value.
  d.MarkParamChangedByProcessor(0);
  d.OnUIOpen();
  EXPECT_EQ(d.sent.size(), 2u);
  d.sent.clear();
  // Opening also dropped the mark, otherwise parameter 0 would be sent a second time here.
  d.SendParamChangesFromProcessor();
  EXPECT_TRUE(d.sent.empty());
}
