/* The linear sections beyond plain LPs: zero entries for columns that
 * occur only in a quadratic term, a quadratic row or a set, the SETS and
 * QCMATRIX sections, the objective's name, RANGES only for ranged rows. */
#include "mps_fixture.h"

#include <algorithm>

namespace {

class MpsSections : public MpsTest {};

bool has(const std::vector<std::string> &v, const std::string &l) {
  return std::find(v.begin(), v.end(), l) != v.end();
}

TEST_F(MpsSections, ZeroEntriesAndQuadraticRows) {
  /* a b c d e; r1 L with a; r2 L gets a*b + c^2 as quadratic terms;
   * d only in the quadratic objective; e in nothing at all */
  make("LL", {{"a", 1, 0, 5, 'C', 0}, {"b", 0, 0, 5, 'C', 0}, {"c", 0, 0, 5, 'C', 0},
              {"d", 0, 0, 5, 'C', 0}, {"e", 0, 0, 5, 'C', 0}},
       {{0, 0, 1}});
  TRNSdestroyprob(o);
  TSLPdestroyprob(p);
  p = nullptr;
  ASSERT_EQ(TRNScreateprob(&o), 0);
  int start[6] = {0, 1, 1, 1, 1, 1}, rows[1] = {0};
  double vals[1] = {1}, rhs[2] = {1, 2}, obj[5] = {1, 0, 0, 0, 0}, lb[5] = {0, 0, 0, 0, 0},
         ub[5] = {5, 5, 5, 5, 5};
  int qo1[1] = {3}, qo2[1] = {3};
  double qov[1] = {2};
  int qr[1] = {1}, qn[1] = {2}, qa[2] = {0, 2}, qb[2] = {1, 2};
  double qc[2] = {1, 1};
  ASSERT_EQ(TRNSloadqcqp(o, "qc", 5, 2, "LL", rhs, nullptr, obj, start, nullptr, rows, vals, lb,
                         ub, 1, qo1, qo2, qov, 1, qr, qn, qa, qb, qc),
            0);
  ASSERT_EQ(TRNSaddnames(o, 2, std::string("a\0b\0c\0d\0e\0", 10).data(), 0, 4), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, std::string("r1\0r2\0", 6).data(), 0, 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  std::string text = write("");
  auto c = section(text, "COLUMNS");
  /* each column without an entry gets its zero entry in its own place,
   * so the columns read back in their order */
  EXPECT_EQ(c, (std::vector<std::string>{"    a         __OBJ___           1.0   r1                 1.0 ",
                                         "    b         __OBJ___  0", "    c         __OBJ___  0",
                                         "    d         __OBJ___  0", "    e         __OBJ___  0"}));
  EXPECT_EQ(section(text, "QCMATRIX"),
            (std::vector<std::string>{" a         b          1.0", " c         c          1.0"}));
  EXPECT_NE(text.find("QCMATRIX      r2\n"), std::string::npos);
  EXPECT_EQ(section(text, "QUADOBJ"), (std::vector<std::string>{"    d         d                  2.0"}));
}

TEST_F(MpsSections, SetsAndTheirMembers) {
  make("L", {{"a", 1, 0, 5, 'C', 0}, {"b", 0, 0, 5, 'C', 0}, {"c", 0, 0, 5, 'C', 0}},
       {{0, 0, 1}});
  TRNSdestroyprob(o);
  TSLPdestroyprob(p);
  p = nullptr;
  ASSERT_EQ(TRNScreateprob(&o), 0);
  int start[4] = {0, 1, 1, 1}, rows[1] = {0};
  double vals[1] = {1}, rhs[1] = {1}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 5};
  char st[2] = {'1', '2'};
  int ss[3] = {0, 2, 3}, sc[3] = {1, 2, 0};
  double sr[3] = {1, 2, 3};
  ASSERT_EQ(TRNSloadglobal(o, "sets", 3, 1, "L", rhs, nullptr, nullptr, start, nullptr, rows,
                           vals, lb, ub, 0, 2, nullptr, nullptr, nullptr, st, ss, sc, sr),
            0);
  ASSERT_EQ(TRNSaddnames(o, 2, std::string("a\0b\0c\0", 6).data(), 0, 2), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, std::string("r1\0", 3).data(), 0, 0), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  std::string text = write("");
  EXPECT_EQ(section(text, "SETS"),
            (std::vector<std::string>{" S1 SET1", "    SET1      b                  1.0   c                  2.0 ",
                                      " S2 SET2", "    SET2      a                  3.0 "}));
  auto c = section(text, "COLUMNS");
  EXPECT_TRUE(has(c, "    b         __OBJ___  0"));
  EXPECT_TRUE(has(c, "    c         __OBJ___  0"));
  EXPECT_TRUE(slp_items<slp_col>(p, A_COLS)[2].flags & MPS_COL_ENTITY);
  /* cbc reads the sets back */
  std::string cmd = "cbc '" + dir + "/out.mps' solve > /dev/null 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST_F(MpsSections, RangesOnlyForRangedRows) {
  make("LRGE", {{"x", 1, 0, 5, 'C', 0}}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}});
  std::string text = write("");
  EXPECT_EQ(section(text, "RANGES"), (std::vector<std::string>{"    RANGE001  r2                 2.0 "}));
  EXPECT_EQ(section(text, "ROWS"),
            (std::vector<std::string>{" N  __OBJ___", " L  r1", " L  r2", " G  r3", " E  r4"}));
  /* a row written as E by its flag gets no range */
  slp_items<slp_row>(p, A_ROWS)[2].status |= 0x100000;
  text = write("");
  EXPECT_EQ(text.find("RANGES"), std::string::npos);
  EXPECT_TRUE(has(section(text, "ROWS"), " E  r2"));
}

}  // namespace
