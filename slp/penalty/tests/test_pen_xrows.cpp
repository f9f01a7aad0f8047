/* The extended row records that hold a row's penalty weight and error
 * statistics: made on demand for every row of a problem larger than the
 * records' first allocation, whatever room the caller asks for, each
 * record tied to its row and read back through the row queries; and a
 * saved augmented problem whose last column is a row's only penalty error
 * column, restored with that column. */
#include "pen_fixture.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

class Xrows : public PenTest {};

TEST_F(Xrows, EveryRowGetsItsOwnRecordWhateverRoomIsAsked) {
  /* more rows than the first allocation of records holds, so the array
   * fills up exactly and must grow before the next record is written */
  const int m = 2500;
  PenEntries e;
  for (int r = 0; r < m; ++r) e.emplace_back(r, 0, 1.0);
  for (int extra : {0, 1, 2}) {
    SCOPED_TRACE(extra);
    if (p) TearDown(), p = nullptr, o = nullptr, SetUp();
    make("a", std::string((size_t)m, 'L').c_str(), e, {1});
    for (int r = 0; r < m; ++r) {
      int x = slp_xrow_of(p, r, true, extra);
      ASSERT_GT(x, 0) << "row " << r;
      ASSERT_LT((unsigned)x, p->dims[D_XROWS].capacity) << "row " << r;
      slp_items<slp_xrow>(p, A_XROWS)[x].weight = r + 0.5;
    }
    for (int r = 0; r < m; ++r) {
      double w = -1;
      ASSERT_EQ(TSLPgetrowwt(p, r, &w), 0);
      ASSERT_EQ(w, r + 0.5) << "row " << r;
      ASSERT_EQ(slp_items<slp_xrow>(p, A_XROWS)[slp_xrow_of(p, r, false, 0)].row, r + 1);
    }
  }
}

/* Rows of each type whose only penalty error column is the last column of
 * the augmented problem: the construction appends the error columns after
 * every other column, so the last nonlinear inequality row owns it. */
TEST_F(Xrows, ARowWhoseErrorColumnIsTheLastColumnIsSavedAndRestored) {
  struct Case { const char *types; int row; } cases[] = {{"EL", 1}, {"EG", 1}, {"LG", 1}};
  std::string base = "/tmp/tslp_xrows_" + std::to_string(getpid());
  for (const Case &k : cases) {
    SCOPED_TRACE(k.types);
    if (p) TearDown(), p = nullptr, o = nullptr, SetUp();
    make("x1 x2", k.types, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}});
    vars({0, 1});
    coef(k.row, 1, "c0 c1 *");
    ASSERT_EQ(construct(0x4 | 0x8), 0);
    int x = slp_xrow_of(p, k.row, false, 0);
    ASSERT_GT(x, 0);
    int last = ncols(), pencol = slp_items<slp_xrow>(p, A_XROWS)[x].pencol;
    ASSERT_EQ(pencol, last);
    ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
    ASSERT_EQ(TSLPrestore(p, base.c_str()), 0);
    x = slp_xrow_of(p, k.row, false, 0);
    ASSERT_GT(x, 0);
    EXPECT_EQ(slp_items<slp_xrow>(p, A_XROWS)[x].pencol, last);
    int first = -2;
    ASSERT_EQ(TSLProwinfo(p, k.row, 208, &first), 0);   /* 0-based first error column */
    EXPECT_EQ(first, last - 1);
  }
  remove((base + ".svx").c_str());
  remove((base + ".svf").c_str());
}

}  // namespace
