// The run pane's auto-hide: the mode from the settings record, the state
// the editor and the strip report, the strip's edge and the pane's look.
#include <gtest/gtest.h>

#include "auto_hide.h"
#include "settings.h"

using namespace qen;

namespace {
RunPaneAutoHide started(int mode) {
  IDESettingsRecord r;
  r.setDefaults();
  r.set(IDESettingsRecord::OffAutoHide, mode);
  RunPaneAutoHide a;
  a.apply(r);
  return a;
}
}  // namespace

TEST(AutoHide, ModeOffNeverCollapses) {
  RunPaneAutoHide a = started(0);
  EXPECT_FALSE(a.mode());
  EXPECT_FALSE(a.setState(RunPaneAutoHide::EditorMouseMove));
  EXPECT_FALSE(a.setState(RunPaneAutoHide::PointerAtEdge));
  EXPECT_EQ(a.look(true), RunPaneLook::Full);
  EXPECT_EQ(a.look(false), RunPaneLook::Closed);
}

TEST(AutoHide, ModeOnStartsCollapsedAndFollowsThePointer) {
  RunPaneAutoHide a = started(1);
  EXPECT_TRUE(a.mode());
  EXPECT_EQ(a.look(true), RunPaneLook::Strip);
  // the editor's moves while collapsed change nothing; the edge shows the pane once
  EXPECT_FALSE(a.setState(RunPaneAutoHide::EditorMouseMove));
  EXPECT_TRUE(a.setState(RunPaneAutoHide::PointerAtEdge));
  EXPECT_EQ(a.look(true), RunPaneLook::Full);
  EXPECT_FALSE(a.setState(RunPaneAutoHide::PointerAtEdge));
  // back in the editor: collapsed again
  EXPECT_TRUE(a.setState(RunPaneAutoHide::EditorMouseMove));
  EXPECT_EQ(a.look(true), RunPaneLook::Strip);
  // a closed pane stays closed; opened again it shows in full
  EXPECT_EQ(a.look(false), RunPaneLook::Closed);
  a.opened();
  EXPECT_EQ(a.look(true), RunPaneLook::Full);
  EXPECT_TRUE(a.setState(RunPaneAutoHide::EditorMouseMove));
}

TEST(AutoHide, AnyNonZeroModeIsOnAndTheModeIsWrittenBack) {
  for (int mode : {0, 1, 7, -1}) {
    RunPaneAutoHide a = started(mode);
    IDESettingsRecord out;
    out.set(IDESettingsRecord::OffAutoHide, 5);
    a.capture(&out);
    EXPECT_EQ(out.get(IDESettingsRecord::OffAutoHide), mode ? 1 : 0) << mode;
  }
}

TEST(AutoHide, PointerAtTheScreensOrTheStripsRightEdge) {
  struct Case { int x, screenRight, stripRight; bool atEdge; };
  const Case cases[] = {
      {1919, 1920, 1920, true},   // the screen's last column
      {1910, 1920, 1920, true},   // 10 pixels in
      {1909, 1920, 1920, false},  // 11 pixels in
      {1200, 1920, 1210, true},   // the frame ends before the screen does: its strip's edge
      {1199, 1920, 1210, false},
      {1210, 1920, 1210, false},  // past the strip
  };
  for (const Case &c : cases)
    EXPECT_EQ(RunPaneAutoHide::pointerAtEdge(c.x, c.screenRight, c.stripRight), c.atEdge)
        << c.x << " " << c.screenRight << " " << c.stripRight;
}
