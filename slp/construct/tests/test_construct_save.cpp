/* The formula column lists of an analysed problem travel in save files,
 * and a file whose list lies outside FormValue is refused. */
#include "construct_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Saves an analysed problem, patches the stored column list of one formula in the file's bytes and
// restores the result into a fresh problem. The analysis has to run before the save, since it
// creates the list. Saving, patching and restoring share one base path, which holds the process id
// so that parallel runs do not overwrite each other's files.
class ConstructSave : public ConstructTest {
 protected:
  std::string base;
  void SetUp() override {
    ConstructTest::SetUp();
    const char *dir = getenv("TMPDIR");
    base = std::string(dir && *dir ? dir : "/tmp") + "/tslpconstruct_" + std::to_string(getpid());
  }
  void TearDown() override {
    remove((base + ".svx").c_str());
    remove((base + ".svf").c_str());
    ConstructTest::TearDown();
  }
  std::string readfile() {
    std::ifstream in(base + ".svx", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /* the data of block (section 3, array slot id): offset after its header */
  size_t block(const std::string &f, uint32_t id) {
    // Walks the blocks, each a 16-byte header of four integers followed by h[0] * h[1] bytes of
    // data. With h[0] = 8 and h[1] = 10 the next header is 16 + 80 = 96 bytes further on. An
    // all-zero header ends the walk.
    for (size_t at = 0; at + 16 <= f.size();) {
      uint32_t h[4];
      memcpy(h, f.data() + at, 16);
      if (h[2] == 3 && h[3] == id) return at + 16;
      if (!h[0] && !h[1] && !h[2] && !h[3]) break;
      at += 16 + (size_t)h[0] * h[1];
    }
    return std::string::npos;
  }
  /* restores the file into a fresh problem over three columns */
  int restore(TSLPprob *q, TRNSprob *o2) {
    EXPECT_EQ(TRNScreateprob(o2), 0);
    int start[4] = {0, 0, 0, 0};
    double rhs[1] = {1}, obj[3] = {0, 0, 0};
    EXPECT_EQ(TRNSloadlp(*o2, "q", 3, 1, "L", rhs, nullptr, obj, start, nullptr, nullptr,
                         nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(TSLPcreateprob(q, o2), 0);
    EXPECT_EQ(TSLPsetintcontrol(*q, TSLP_CONTROL, 0x40), 0);
    return TSLPrestore(*q, base.c_str());
  }
};

TEST_F(ConstructSave, ColumnListsAreRestoredAndCheckedAgainstFormValue) {
  make_plain(3, "L");
  ASSERT_EQ(coef(0, 0, "x2 * x3"), 0);
  ASSERT_EQ(slp_construct_analyse(p, 1), 0);
  int number = formula_of(0, 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_CONTROL, 0x20), 0);
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  const std::string good = readfile();
  size_t at = block(good, 9);   /* the Formula array's save slot */
  ASSERT_NE(at, std::string::npos);
  // The formula number indexes the saved array directly, as slot 0 is stored too. Spare doubles 2
  // and 3 hold the list's column count and start.
  size_t spare2 = at + sizeof(slp_formula) * (size_t)number + offsetof(slp_formula, spare) +
                  2 * sizeof(double);
  // A list's columns follow its start entry: count 2 from start 1 uses entries 2 and 3, whereas
  // start 2 would need entry 4. Both numbers are stored as doubles, so fractional and huge values
  // can occur.
  struct { const char *what; double ncols, start; int rc; } cases[] = {
      {"as saved", 2, 1, 0}, {"past FormValue", 2, 2, 32}, {"negative", -1, 1, 32},
      {"not whole", 1.5, 1, 32}, {"huge", 1e300, 1, 32}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = good;
    double v[2] = {c.ncols, c.start};
    memcpy(&f[spare2], v, sizeof v);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // restore reads it.
    std::ofstream(base + ".svx", std::ios::binary | std::ios::trunc) << f;
    TSLPprob q = nullptr;
    TRNSprob o2 = nullptr;
    EXPECT_EQ(restore(&q, &o2), c.rc);
    if (!c.rc) {
      slpf::slp_formula &r = slp_formula_store_of(q).formulas[(size_t)number];
      EXPECT_EQ(slp_formula_ncols(r), 2);
      EXPECT_EQ(slp_formula_colstart(r), 1);
      EXPECT_EQ(slp_items<slp_formvalue>(q, A_FORMVALUE)[3].column, 3);
    }
    TSLPdestroyprob(q);
    TRNSdestroyprob(o2);
  }
}

}  // namespace
