/* Tests of the zero-placeholder pass: ages in the flag bytes, the reasons
 * by the basis rules, the determining row that is never zeroed, the age
 * that saturates instead of running into the zeroed bit, the attributes
 * and the printed table. The optimizer's basis comes from a test-only
 * stand-in of the basis fetch. */
#include "lin_fixture.h"

#include <vector>

namespace {
std::vector<int> g_rstat, g_cstat;   /* statuses from index 1; empty: no basis */
}

int slp_get_basis(TSLPprob, TRNSprob, int *rstat, int *cstat, int *have) {
  if (g_rstat.empty()) return 0;
  for (size_t i = 1; i < g_rstat.size(); ++i) rstat[i] = g_rstat[i];
  for (size_t i = 1; i < g_cstat.size(); ++i) cstat[i] = g_cstat[i];
  if (have) *have = 1;
  return 0;
}

class LinZero : public LinTest {
 protected:
  /* the fixture's placeholders with the given values and flag bytes */
  void setup(int criterion, int count, std::vector<double> v, std::vector<int> b) {
    build("c0 c1 *", 2, 3);
    ASSERT_EQ(slp_grow_to(p, D_ETYP, 8), 0);
    for (int i = 1; i <= 3; ++i) {
      lin_phval(p)[i] = v[(size_t)i - 1];
      lin_etyp(p)[i] = (unsigned char)b[(size_t)i - 1];
    }
    slp_ic(p, LIN_ZEROCRITERION) = criterion;
    slp_ic(p, LIN_ZEROCRITERIONCOUNT) = count;
    slp_ia(p, LIN_ITER) = 3;
    g_rstat.clear();
    g_cstat.clear();
  }
  int byte(int i) { return lin_etyp(p)[i]; }
  std::vector<int> attrs() {
    return {slp_ia(p, LIN_ZEROESRESET), slp_ia(p, LIN_ZEROESTOTAL), slp_ia(p, LIN_ZEROESRETAINED)};
  }
  bool printed(const std::string &s) {
    for (auto &m : msgs)
      if (m.text.find(s) != std::string::npos) return true;
    return false;
  }
  void TearDown() override {
    g_rstat.clear();
    LinTest::TearDown();
  }
};

TEST_F(LinZero, SwitchedOffOrTooEarlyChangesNothing) {
  for (int early = 0; early < 2; ++early) {
    setup(early ? 1 : 0, 0, {1e-3, 1e-3, 1e-3}, {0, 0, 0});
    slp_ia(p, LIN_ZEROESRESET) = -7;
    if (early) slp_ic(p, LIN_ZEROCRITERIONSTART) = 4;
    ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x04), 0);
    EXPECT_EQ(ph(1), 1e-3);
    EXPECT_EQ(byte(1), 0);
    EXPECT_EQ(slp_ia(p, LIN_ZEROESRESET), -7);
    TearDown();
    SetUp();
    p = nullptr;
    o = nullptr;
  }
}

TEST_F(LinZero, AgedPlaceholdersAreZeroedExceptInTheDeterminingRow) {
  setup(1, 2, {1e-3, 1e-3, 1e-3}, {0, 0, 0});
  var(1).drow = R1;                      /* r1 determines x1: (r1, d1) stays */
  ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x04), 0);
  EXPECT_EQ((std::vector<int>{byte(1), byte(2), byte(3)}), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(attrs(), (std::vector<int>{0, 3, 0}));
  ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x04), 0);
  EXPECT_EQ(ph(1), 0);                   /* no basis: reason 6 */
  EXPECT_EQ(ph(2), 1e-3);
  EXPECT_EQ(ph(3), 0);                   /* delta column without a basis: reason 7 */
  EXPECT_EQ((std::vector<int>{byte(1), byte(2), byte(3)}), (std::vector<int>{0x40, 2, 0x40}));
  EXPECT_EQ(attrs(), (std::vector<int>{2, 3, 1}));
  /* the next linearization writes a value again: zeroed as before (reason
   * 8); a zero value is flagged without being counted */
  lin_phval(p)[1] = 5e-4;
  ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x04), 0);
  EXPECT_EQ(ph(1), 0);
  EXPECT_EQ(ph(3), 0);
  EXPECT_EQ(byte(3), 0x40);
  EXPECT_EQ(attrs(), (std::vector<int>{1, 2, 1}));
}

TEST_F(LinZero, SignificantPlaceholdersRestartTheirAge) {
  setup(1, 0, {1e-3, 1e-3, 1e-3}, {0x80 | 0x40 | 7, 0x80, 0x80});
  ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x04), 0);
  EXPECT_EQ(byte(1), 0x80);
  EXPECT_EQ(ph(1), 1e-3);
  EXPECT_EQ(attrs(), (std::vector<int>{0, 0, 0}));
}

TEST_F(LinZero, AgeOfAKeptPlaceholderSaturatesBelowTheZeroedBit) {
  setup(1, 2, {1e-3, 1e-3, 1e-3}, {0, 0, 0});
  var(1).drow = R1;
  for (int pass = 0; pass < 70; ++pass) ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x04), 0);
  EXPECT_EQ(byte(2), 0x3f);
  EXPECT_EQ(ph(2), 1e-3);
  EXPECT_EQ(slp_ia(p, LIN_ZEROESRETAINED), 1);
}

TEST_F(LinZero, ImmediateZeroingKeepsTheAge) {
  setup(1, 50, {1e-3, 1e-3, 1e-3}, {5, 5, 5});
  var(1).drow = R1;
  ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x10), 0);
  EXPECT_EQ(ph(1), 0);
  EXPECT_EQ(byte(1), 0x40);
  EXPECT_EQ(ph(2), 1e-3);
  EXPECT_EQ(byte(2), 5);
}

TEST_F(LinZero, BasisRulesDecideWhichPlaceholdersAreStructural) {
  const int B = TRNS_BS_BASIC, L = TRNS_BS_LOWER;
  struct Case {
    const char *name;
    int r1, x1, d2;                 /* statuses of r1, x1 and d2; the rest basic */
    std::vector<double> want;       /* values of (r1,x1), (r1,d1), (r1,d2) after */
    int reset, retained;
    const char *line;               /* a line of the printed table, or null */
  } cases[] = {
      {"all basic: deltas of a basic row go", B, B, B, {1e-3, 0, 0}, 2, 1,
       "  Basic row or basis not used"},
      {"nonbasic row: all kept", L, B, B, {1e-3, 1e-3, 1e-3}, 0, 3, "Structural placeholders retained:"},
      {"nonbasic variable", B, L, B, {0, 0, 0}, 3, 0, "  Nonbasic variable"},
      {"nonbasic delta alone in its column is kept on a nonbasic row", L, B, L,
       {1e-3, 1e-3, 1e-3}, 0, 3, nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    setup(0x1f | 0x20, 0, {1e-3, 1e-3, 1e-3}, {0, 0, 0});
    g_rstat = {0, k.r1, B, B};
    g_cstat = {0, k.x1, B, B, k.d2};
    ASSERT_EQ(slp_coef_delete_zero_placeholders(p, 0x08), 0);
    EXPECT_EQ((std::vector<double>{ph(1), ph(2), ph(3)}), k.want);
    EXPECT_EQ(slp_ia(p, LIN_ZEROESRESET), k.reset);
    EXPECT_EQ(slp_ia(p, LIN_ZEROESRETAINED), k.retained);
    if (k.reset) { EXPECT_TRUE(printed(std::to_string(k.reset) + " (of 3) zero placeholders deleted")); }
    if (k.line) { EXPECT_TRUE(printed(k.line)); }
    TearDown();
    SetUp();
    p = nullptr;
    o = nullptr;
  }
}
