// The frame's one wait dialog and when a list shows one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wait_dialog.h"

using namespace qen;

namespace {
struct Windows : WaitWindowSink {
  std::vector<std::string> calls;
  void openWaitWindow(const std::string &text) override { calls.push_back("open " + text); }
  void closeWaitWindow() override { calls.push_back("close"); }
};
} // namespace

TEST(FrameWait, OneAtATimeAndClosingWithoutOne) {
  Windows w;
  FrameWait wait(w);
  wait.close();  /* none open: nothing */
  EXPECT_TRUE(w.calls.empty());
  wait.show("Writing solution to file...");
  /* a second request replaces the first: its window goes before the new one */
  wait.show("Writing solution summary to screen...");
  EXPECT_TRUE(wait.open());
  EXPECT_EQ(wait.text(), "Writing solution summary to screen...");
  wait.close();
  wait.close();
  EXPECT_FALSE(wait.open());
  EXPECT_EQ(w.calls, (std::vector<std::string>{"open Writing solution to file...", "close",
                                               "open Writing solution summary to screen...", "close"}));
}

TEST(FrameWait, OnlyAboveAThousandEntriesAndTheDefaultText) {
  EXPECT_FALSE(needsWaitDialog(0));
  EXPECT_FALSE(needsWaitDialog(1000));
  EXPECT_TRUE(needsWaitDialog(1001));
  EXPECT_STREQ(kDefaultWaitText, "Updating the tree highlighter contents...");
}
