/* Coefficients travel in save files: a restored problem evaluates them as
 * the saved one did, and a file whose coefficient names a formula, row or
 * column the problem does not have is refused. */
#include "coef_test_util.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

// Each test gets save files under its own base path. The tests read the .svx file back as raw
// bytes, find a block in it and change single fields before restoring.
class CoefSave : public CoefTest {
 protected:
  std::string base;
  void SetUp() override {
    CoefTest::SetUp();
    const char *dir = getenv("TMPDIR");
    // The process id keeps test processes running at the same time from overwriting each other's
    // files; an unset or empty TMPDIR falls back to /tmp.
    base = std::string(dir && *dir ? dir : "/tmp") + "/tslpcoef_" + std::to_string(getpid());
  }
  void TearDown() override {
    remove((base + ".svx").c_str());
    remove((base + ".svf").c_str());
    CoefTest::TearDown();
  }
  std::string readfile() {
    std::ifstream in(base + ".svx", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /* the data of block (section 3, array slot id): offset after its header */
  size_t block(const std::string &f, uint32_t id) {
    for (size_t at = 0; at + 16 <= f.size();) {
      uint32_t h[4];
      memcpy(h, f.data() + at, 16);
      if (h[2] == 3 && h[3] == id) return at + 16;
      if (!h[0] && !h[1] && !h[2] && !h[3]) break;
      // The cast makes the product size_t, so a large block cannot wrap in 32 bits.
      at += 16 + (size_t)h[0] * h[1];
    }
    return std::string::npos;
  }
};

TEST_F(CoefSave, RestoredCoefficientsEvaluateAlikeAndBadIndicesAreRefused) {
  make(3, 2, "LL", {{0, 0, 1.5}});
  set_x(1, 2);
  set_x(2, 3);
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x1 * x2 + LN ( x2 )"), 0);
  ASSERT_EQ(add(1, 2, "c0 c1 *"), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_CONTROL, 0x20), 0);
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  const std::string good = readfile();
  // Field 0 marks the unmodified case. Rows and columns are stored 1-based, so 3 is just past the
  // 2 rows and 4 just past the 3 columns.
  struct { const char *what; size_t field; uint32_t value; int rc; } cases[] = {
      {"as saved", 0, 0, 0},
      {"formula outside", offsetof(slp_coef, formula), 99, 32},
      {"row outside", offsetof(slp_coef, row), 3, 32},
      {"column outside", offsetof(slp_coef, col), 4, 32},
  };
  size_t at = block(good, 6);   /* the Coef array */
  ASSERT_NE(at, std::string::npos);
  for (auto &c : cases) {
    std::string f = good;
    // Record 0 holds no coefficient, so the one added first, at row 0 and column 0, lies one
    // record further on.
    if (c.field) memcpy(&f[at + sizeof(slp_coef) + c.field], &c.value, 4);  /* record 1 */
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // restore reads them.
    std::ofstream(base + ".svx", std::ios::binary | std::ios::trunc) << f;
    TSLPprob q = nullptr;
    TRNSprob o2 = nullptr;
    ASSERT_EQ(TRNScreateprob(&o2), 0);
    // The new matrix is empty, so the 1.5 expected below can only come from the save file.
    int start[4] = {0, 0, 0, 0};
    double rhs[2] = {1, 1}, obj[3] = {0, 0, 0};
    ASSERT_EQ(TRNSloadlp(o2, "q", 3, 2, "LL", rhs, nullptr, obj, start, nullptr, nullptr,
                         nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(TSLPcreateprob(&q, &o2), 0);
    ASSERT_EQ(TSLPsetintcontrol(q, TSLP_CONTROL, 0x40), 0);
    EXPECT_EQ(TSLPrestore(q, base.c_str()), c.rc) << c.what;
    if (!c.rc) {
      slp_sync_dimensions(q);
      slp_items<slp_col>(q, A_COLS)[1].value = 2;
      slp_items<slp_col>(q, A_COLS)[2].value = 3;
      double v = 0;
      EXPECT_EQ(TSLPevaluatecoef(q, 0, 0, &v), 0);
      EXPECT_DOUBLE_EQ(v, 6 + std::log(3.0) + 1.5);  /* the matrix constant joined it */
      EXPECT_EQ(TSLPevaluatecoef(q, 1, 2, &v), 0);
      EXPECT_EQ(v, 6.0);
    } else {
      int n = -1;
      EXPECT_EQ(TSLPgetcoefs(q, &n, nullptr, nullptr), 0);
      EXPECT_EQ(n, 0) << c.what;
    }
    TSLPdestroyprob(q);
    TRNSdestroyprob(o2);
  }
}

TEST_F(CoefSave, FormulaWithAColumnOutsideIsRefused) {
  make(2, 2, "LL", {});
  int types[] = {4, 4, 31, 0};
  // Internal columns count from 1, so 7 is reported as column 6.
  double values[] = {1, 7, 3, 0};   /* internal column 7 of 2 */
  msgs.clear();
  EXPECT_EQ(TSLPchgcoef(p, 0, 0, nullptr, 1, types, values), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP error: chgcoef: Column 6 out of range");
  Postfix f("c0 c5 +");
  int r = 0, c = 0, s = 0;
  EXPECT_EQ(TSLPaddcoefs(p, 1, &r, &c, nullptr, &s, 1, f.types.data(), f.values.data()), 32);
  int n = -1;
  EXPECT_EQ(TSLPgetcoefs(p, &n, nullptr, nullptr), 0);
  EXPECT_EQ(n, 0);
}
