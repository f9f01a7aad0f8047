/* The extended row records that hold a row's penalty weight and error
 * statistics: made on demand for every row of a problem larger than the
 * records' first allocation, whatever room the caller asks for, each
 * record tied to its row and read back through the row queries. */
#include "pen_fixture.h"

#include <string>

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

}  // namespace
