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
