/* The shared run records and small computations. */
#include <gtest/gtest.h>

#include <stdexcept>

#include "run_records.h"

using namespace qen;

// Operands of one sign give a relative gap: 10 and 9 give 1/10, -4 and -2 give 2/4. With opposite
// signs, or a first value at or near zero, the plain distance is expected, so 1e-10 against 3
// stays just under 3 instead of becoming a huge quotient.
TEST(RunRecords, RelativeGap) {
  struct Case { double a, b, gap; } cases[] = {
    {0, 5, 5}, {-2, 2, 4}, {10, 9, 0.1}, {2, -2, 4}, {1e-10, 3, 3 - 1e-10}, {-4, -2, 0.5}, {5, 5, 0},
  };
  for (const Case &k : cases) EXPECT_NEAR(relativeGap(k.a, k.b), k.gap, 1e-12) << k.a << " " << k.b;
}

TEST(RunRecords, ScrollTrackFraction) {
  EXPECT_DOUBLE_EQ(scrollTrackFraction(100, 90), 1);
  EXPECT_DOUBLE_EQ(scrollTrackFraction(100, 100), 1);
  // The fraction is already 1 at 90 of 100, so 45 gives 45/90 = 0.5.
  EXPECT_NEAR(scrollTrackFraction(100, 45), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(scrollTrackFraction(0, 5), 0);
}

TEST(RunRecords, SplitStringLeavesOutEmptyPieces) {
  EXPECT_EQ(splitString("a\nb\n\nc\n", "\n"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(splitString("xx--yy--", "--"), (std::vector<std::string>{"xx", "yy"}));
  EXPECT_EQ(splitString("", "\n"), std::vector<std::string>{});
  EXPECT_EQ(splitString("one", ","), std::vector<std::string>{"one"});
}

TEST(RunRecords, NewRecordsAndScopes) {
  RowInfo r;
  EXPECT_EQ(r.rhs, 1e30);
  EXPECT_EQ(r.dual, 1e30);
  EXPECT_EQ(r.nonzeros, 0);
  EXPECT_TRUE(r.name.empty() && r.display.empty());
  BreakpointCondition c{"x > 3", '>'};
  BreakpointCondition d = c;
  EXPECT_EQ(d.text, "x > 3");
  EXPECT_EQ(d.kind, '>');
  int stops = 0;
  { OverheadScope s([&] { ++stops; }); }
  EXPECT_EQ(stops, 1);
  // The exception must stay inside the scope; the count of 2 below shows that the callback did
  // run.
  EXPECT_NO_THROW({ OverheadScope s([&] { ++stops; throw std::runtime_error("timer"); }); });
  EXPECT_EQ(stops, 2);
  { OverheadScope s(nullptr); }
}
