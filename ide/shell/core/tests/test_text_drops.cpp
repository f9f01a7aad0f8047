// Dropped texts, the watch list's free row, list extents.
#include <gtest/gtest.h>

#include "text_drops.h"

using namespace qen;

TEST(TextDrops, FirstLineIntoTheFirstEmptyRow) {
  EXPECT_EQ(firstLineOf("alpha\nbeta"), "alpha");
  EXPECT_EQ(firstLineOf("one"), "one");
  EXPECT_EQ(firstLineOf("\nx"), "");
  /* rows below the empty one may have names */
  EXPECT_EQ(firstEmptyRow({"a", "", "c", ""}), 1);
  EXPECT_EQ(firstEmptyRow({"a", "b"}), -1);
  EXPECT_EQ(firstEmptyRow({}), -1);
}

TEST(TextDrops, WidestExtentGrowsOnce) {
  WidestExtent w;
  EXPECT_TRUE(w.add(2400));  /* a 300-character path */
  EXPECT_FALSE(w.add(80));   /* a shorter text leaves it */
  EXPECT_EQ(w.widest(), 2400);
  w.reset();
  EXPECT_EQ(w.widest(), 0);
}

TEST(TextDrops, WatchDropPutsTheFirstLineIntoTheFirstRowWithoutAName) {
  struct Case {
    std::vector<std::string> names;
    std::string text;
    int row;
    std::string name;
  } cases[] = {
      {{"a", "", "c", ""}, "COST\nDEMAND", 1, "COST"}, /* rows below the free one have names */
      {{"", ""}, "x(1)", 0, "x(1)"},
      {{"a", "b"}, "y", -1, "y"},                     /* every row has a name: nothing changes */
      {{"", ""}, "\nafter", -1, ""},                  /* nothing before the line feed */
  };
  for (const Case &c : cases) {
    WatchDrop d = watchDrop(c.names, c.text);
    EXPECT_EQ(d.row, c.row) << c.text;
    if (d.row >= 0) { EXPECT_EQ(d.name, c.name) << c.text; }
  }
}

TEST(TextDrops, TheTargetsAnswersAndWhatTheToolkitCarries) {
  struct Case {
    DropEffect answer, carried;
  } cases[] = {
      {watchListAnswer(false), DropEffect::Copy},   /* dragged over the watch list */
      {watchListAnswer(true), DropEffect::Copy},    /* dropped: a link, carried as a copy */
      {ownerListAnswer(true), DropEffect::None},    /* a list over its own entry */
      {ownerListAnswer(false), DropEffect::Move},
  };
  for (const Case &c : cases) EXPECT_EQ(carriedEffect(c.answer), c.carried);
  EXPECT_EQ(watchListAnswer(true), DropEffect::Link);
}

TEST(TextDrops, AnyMovementAfterThePressStartsOneDrag) {
  struct Step {
    char what;  /* p: press, r: release, m: move with the button, f: move without it */
    int x, y;
    bool starts;
  } steps[] = {
      {'m', 5, 5, false},   /* no press yet */
      {'p', 10, 10, false},
      {'m', 10, 10, false}, /* the same point */
      {'m', 11, 10, true},  /* a single pixel starts it */
      {'m', 30, 30, false}, /* once per press */
      {'p', 10, 10, false},
      {'f', 12, 10, false}, /* the button no longer down */
      {'p', 10, 10, false},
      {'r', 10, 10, false},
      {'m', 10, 11, false}, /* released before moving */
      {'p', 10, 10, false},
      {'m', 10, 9, true},
  };
  ListDragStart d;
  int k = 0;
  for (const Step &s : steps) {
    bool started = false;
    if (s.what == 'p') d.press(s.x, s.y);
    else if (s.what == 'r') d.release();
    else started = d.move(s.x, s.y, s.what == 'm');
    EXPECT_EQ(started, s.starts) << "step " << k;
    ++k;
  }
}
