/* Save files: save then restore gives back the same problem (compared by
 * a dump of every array and parameter block); damaged files are refused
 * and leave no unchecked index behind. */
#include "slp_test_util.h"
#include "../../runtime/tests/support/savefaults.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <cstddef>
#include <sstream>

// Saves a filled problem, restores the file into a second problem and compares the two, then
// patches bytes of good files to see how a restore refuses or adapts to them. A save file is a run
// of blocks, each a 16-byte header of four 32-bit words (item count, item size, section, id)
// followed by the items, closed by an all-zero header. find_block walks these headers to find the
// bytes a test changes, and slp_dump turns a problem into one string for comparison. Most tests
// set TSLP_CONTROL to 0x20 before saving and 0x40 before restoring, which leaves the optimizer's
// part out.
class SlpSave : public SlpTest {
 protected:
  std::string base;
  void SetUp() override {
    SlpTest::SetUp();
    // A base name without extension: the SLP data goes to .svx and the optimizer's part to .svf.
    base = slp_temp_path("save");
  }
  void TearDown() override {
    remove((base + ".svx").c_str());
    remove((base + ".svf").c_str());
    SlpTest::TearDown();
  }
  // Puts items of many kinds into one problem, so that a block lost or mixed up by the save shows
  // in the dump. Other tests rely on its details: three variables on columns 0, 1 and 3, with
  // column 2 left free, and TSLP_ATOL_R at 0.02.
  TSLPprob populated() {
    TRNSprob o = make_lp(4, 3, "LGE");
    // Names are packed one after another with a null between them; the string literal supplies the
    // last null.
    TRNSaddnames(o, 2, "x1\0x2\0x3\0x4", 0, 3);
    TSLPprob p = make_slp(o);
    int cols[3] = {0, 1, 3}, drows[3] = {1, -1, 2};
    double ivs[3] = {1.5, 2.5, -3}, sbs[3] = {0.1, 0, 4};
    EXPECT_EQ(TSLPaddvars(p, 3, cols, nullptr, drows, nullptr, nullptr, ivs, sbs), 0);
    EXPECT_EQ(TSLPaddcvars(p, 2, "first\0second"), 0);
    EXPECT_EQ(TSLPaddnames(p, 3, "cvA\0cvB", 1, 2), 0);
    double tol[9] = {0, 1e-3, 0, 0, 0, 0, 0, 0, 2e-4};
    EXPECT_EQ(TSLPaddtolsets(p, 1, tol), 0);
    // The token list ends with a token of type 0.
    int row = 2, delay = 4, start = 0, types[] = {2, 4, 31, 0};
    double values[] = {1, 2, 3, 0};
    EXPECT_EQ(TSLPadddcs(p, 1, &row, &delay, &start, 1, types, values), 0);
    int ivcol = 3, ivstart = 0, ivt[] = {1, 0};
    double ivv[] = {9, 0};
    EXPECT_EQ(TSLPaddivfs(p, 1, &ivcol, &ivstart, 1, ivt, ivv), 0);
    double w = 0.75;
    EXPECT_EQ(TSLPchgrowwt(p, 0, &w), 0);
    EXPECT_EQ(TSLPsetintcontrol(p, TSLP_LOG, 2), 0);
    EXPECT_EQ(TSLPsetdblcontrol(p, TSLP_ATOL_R, 0.02), 0);
    EXPECT_EQ(TSLPsetstrcontrol(p, 12452, "pD_%s"), 0);
    return p;
  }
  std::string readfile(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writefile(const std::string &f, const std::string &data) {
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    out << data;
  }
  /* Offset of the header of block (section, id), or npos. */
  size_t find_block(const std::string &f, uint32_t section, uint32_t id) {
    size_t at = 0;
    while (at + 16 <= f.size()) {
      uint32_t h[4];
      memcpy(h, f.data() + at, 16);
      // The last condition keeps the all-zero closing header from being taken for block (0, 0).
      if (h[2] == section && h[3] == id && (h[0] || h[1] || section)) return at;
      if (!h[0] && !h[1] && !h[2] && !h[3]) break;
      // The cast makes the product 64 bits wide on 64-bit platforms, so large counts do not wrap
      // around.
      at += 16 + (size_t)h[0] * h[1];
    }
    return std::string::npos;
  }
};

/* Everything a problem holds that a save file carries. */
static std::string slp_dump(TSLPprob p) {
  std::ostringstream s;
  for (int d = 1; d < SLP_NDIMS; ++d)
    s << "dim" << d << " " << p->dims[d].used << " " << p->dims[d].step << "\n";
  for (int a = 0; a < A_COUNT; ++a) {
    const slp_array_def &def = slp_array_defs[a];
    // Items count from 1 and entry 0 is spare, so used items take used + 1 entries. The clamp to
    // the capacity below keeps the read within the array.
    unsigned n = p->dims[def.dim].used + 1;
    if (!p->arr[a] || !p->dims[def.dim].used) continue;
    if (n > p->dims[def.dim].capacity) n = p->dims[def.dim].capacity;
    s << def.name << ":" << std::string((const char *)p->arr[a], (size_t)n * def.itemsize) << "\n";
  }
  int32_t ia[SLP_NIA];
  // A copy is masked, so dumping does not change the problem. The memory balance and bit 4 of the
  // state may differ between a saved and a restored problem and are taken out of the comparison.
  memcpy(ia, p->ia, sizeof ia);
  ia[TSLP_MEMORY_BALANCE - SLP_IA0] = 0;
  ia[TSLP_STATE - SLP_IA0] &= ~4;
  // Only the first 115 integer controls are compared; the other parameter blocks are taken whole.
  s << std::string((const char *)ia, sizeof ia) << std::string((const char *)p->ic, 115 * 4)
    << std::string((const char *)p->mc, sizeof p->mc) << std::string((const char *)p->dc, sizeof p->dc)
    << std::string((const char *)p->da, sizeof p->da) << std::string((const char *)p->sc, sizeof p->sc)
    << std::string((const char *)p->sa, sizeof p->sa) << std::string((const char *)p->wtol, sizeof p->wtol);
  return s.str();
}

TEST_F(SlpSave, RestoreGivesBackTheSameProblem) {
  TSLPprob p = populated();
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  char name[256];
  int len = 0;
  TRNSgetprobname((TRNSprob)p->trns, name, sizeof name, &len);
  EXPECT_STREQ(name, "lp");  /* the old name is given back */
  // The target starts as an empty optimizer problem, so the 4 columns found below can only come
  // from the file.
  TRNSprob o2 = nullptr;
  ASSERT_EQ(TRNScreateprob(&o2), 0);
  trns.push_back(o2);
  TSLPprob q = make_slp(o2);
  record(q);
  ASSERT_EQ(TSLPrestore(q, base.c_str()), 0);
  int created = 0;
  // A date follows this text, so only the start is compared; rfind with position 0 matches nowhere
  // else.
  for (auto &m : msgs) created += m.text.rfind("Tarnel-SLP save file created on ", 0) == 0;
  EXPECT_EQ(created, 1);
  int cols = 0;
  TRNSgetintattrib(o2, TRNS_COLS, &cols);
  EXPECT_EQ(cols, 4);  /* the optimizer restored its own part */
  EXPECT_EQ(slp_dump(q), slp_dump(p));
  char cv[32];
  EXPECT_EQ(TSLPgetcvar(q, 2, cv), 0);
  EXPECT_STREQ(cv, "second");
  /* and the restored problem works on */
  double iv = 0;
  // Variables count from 1: number 3 is the one on column 3, whose initial value was -3.
  EXPECT_EQ(TSLPgetvar(q, 3, nullptr, nullptr, nullptr, nullptr, nullptr, &iv, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(iv, -3.0);
}

TEST_F(SlpSave, ControlBitsSkipTheOptimizerPart) {
  TSLPprob p = populated();
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_CONTROL, 0x20), 0);
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  // With bit 0x20 the save writes no optimizer file at all.
  EXPECT_FALSE(std::ifstream(base + ".svf").good());
  // With bit 0x40 the restore leaves the optimizer problem alone, so it must already have the 4
  // columns the SLP data refers to.
  TSLPprob q = make_slp(make_lp(4, 3));
  ASSERT_EQ(TSLPsetintcontrol(q, TSLP_CONTROL, 0x40), 0);
  EXPECT_EQ(TSLPrestore(q, base.c_str()), 0);
  EXPECT_EQ(TSLPrestore(q, (base + "-missing").c_str()), 32);
}

TEST_F(SlpSave, DamagedFilesAreRefused) {
  TSLPprob p = populated();
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_CONTROL, 0x20), 0);
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  const std::string good = readfile(base + ".svx");
  // Copies bytes because an offset in the file need not be aligned for a 32-bit write.
  auto put32 = [](std::string &f, size_t at, uint32_t v) { memcpy(&f[at], &v, 4); };
  // Dimension blocks are numbered from 0 and the dimensions from 1, so block (2, 5) is dimension
  // 6. After its header come the used count at + 16 and the capacity at + 20.
  size_t vars = find_block(good, 3, 5), cols = find_block(good, 3, 10), dim6 = find_block(good, 2, 5);
  size_t ver = find_block(good, 1, 0), tag = find_block(good, 1, 1), tok = find_block(good, 3, 8);
  ASSERT_NE(vars, std::string::npos);
  ASSERT_NE(cols, std::string::npos);
  ASSERT_NE(tok, std::string::npos);
  // Each case pairs one change with the number of the library message that must accompany the
  // return code 32.
  struct Case {
    const char *what;
    std::function<void(std::string &)> damage;
    int message;
  } cases[] = {
      {"truncated header", [&](std::string &f) { f.resize(vars + 7); }, 12026},
      {"truncated data", [&](std::string &f) { f.resize(vars + 40); }, 12026},
      {"no end header", [&](std::string &f) { f.resize(f.size() - 16); }, 12026},
      {"wrong tag", [&](std::string &f) { put32(f, tag + 16, 0x12345678); }, 12026},
      {"old version", [&](std::string &f) { double v = 30.0; memcpy(&f[ver + 16 + 16], &v, 8); }, 12027},
      {"wrong item size", [&](std::string &f) { put32(f, vars + 4, 151); }, 12026},
      {"more items than the array holds", [&](std::string &f) { put32(f, vars, 1u << 30); }, 12026},
      {"used beyond capacity", [&](std::string &f) { put32(f, dim6 + 16, 1u << 28); }, 12026},
      {"huge capacity", [&](std::string &f) { put32(f, dim6 + 20, 0x7fffffff); put32(f, dim6 + 16, 3); }, 12026},
      {"unknown section", [&](std::string &f) { put32(f, vars + 8, 9); }, 12026},
      {"unknown slot", [&](std::string &f) { put32(f, vars + 12, 31); }, 12026},
      {"variable's column outside", [&](std::string &f) {
         // Skips the header (16) and the spare entry 0 (152 bytes) to reach variable 1; column 99
         // is outside the 4 columns.
         put32(f, vars + 16 + 152 + offsetof(slp_var, col), 99); }, 12026},
      {"column names a missing variable", [&](std::string &f) {
         // The same step with 48-byte column entries: item 1 now names variable 77, where only 3
         // exist.
         put32(f, cols + 16 + 48 + offsetof(slp_col, var), 77); }, 12026},
      {"token store without its end", [&](std::string &f) {
         uint32_t n;
         memcpy(&n, &f[tok], 4);
         // With n entries the last used one is n - 2. For n = 10 the write goes to byte 16 + 8 *
         // 16 + 8 = 152 of the block.
         put32(f, tok + 16 + (n - 2) * 16 + 8, 4); }, 12026},  /* item n - 1 is the spare one */
  };
  for (auto &c : cases) {
    // Every case starts from the good file, so the damages do not add up.
    std::string bad = good;
    c.damage(bad);
    writefile(base + ".svx", bad);
    TSLPprob q = make_slp(make_lp(4, 3));
    record(q);
    ASSERT_EQ(TSLPsetintcontrol(q, TSLP_CONTROL, 0x40), 0);
    // Differs from the 0.02 in the file, so a parameter taken over before the refusal would show.
    ASSERT_EQ(TSLPsetdblcontrol(q, TSLP_ATOL_R, 0.5), 0);
    // Drops earlier messages, which could otherwise satisfy the search below.
    msgs.clear();
    EXPECT_EQ(TSLPrestore(q, base.c_str()), 32) << c.what;
    double atol = 0;  /* the refused file's parameters are not taken either */
    TSLPgetdblcontrol(q, TSLP_ATOL_R, &atol);
    EXPECT_EQ(atol, 0.5) << c.what;
    char want[260];
    TSLPgetlibstring(c.message, want);
    bool seen = false;
    // The library string has one character in front that the message does not carry, hence the +
    // 1.
    for (auto &m : msgs) seen |= m.text == want + 1;
    EXPECT_TRUE(seen) << c.what;
    int v = -1;
    TSLPgetintattrib(q, TSLP_VARIABLES, &v);
    EXPECT_EQ(v, 0) << c.what;
    int flags = 0;  /* the problem is usable after the refusal */
    EXPECT_EQ(TSLPgetvar(q, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &flags, nullptr, nullptr, nullptr, nullptr), 0) << c.what;
  }
}

/* A file whose user-function dimension is full to its saved capacity,
 * refused afterwards (here by a variable's column): the reset that
 * follows the refusal walks the restored records within their array
 * (items count from 1, so the array holds used + 1 entries). */
TEST_F(SlpSave, ARefusedFileWithAFullDimensionIsReleasedWithinItsArrays) {
  TSLPprob p = populated();
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_CONTROL, 0x20), 0);
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  std::string file = readfile(base + ".svx");
  // The D_ constants count from 1 and the file's dimension ids from 0, hence the - 1.
  size_t dim = find_block(file, 2, D_UF - 1), vars = find_block(file, 3, 5);
  ASSERT_NE(dim, std::string::npos);
  ASSERT_NE(vars, std::string::npos);
  uint32_t two = 2, outside = 99;
  memcpy(&file[dim + 16], &two, 4);      /* used */
  memcpy(&file[dim + 16 + 4], &two, 4);  /* capacity */
  // Variable 1 gets a column outside the problem. This makes the restore fail although the changed
  // dimension record is consistent in itself.
  memcpy(&file[vars + 16 + 152 + offsetof(slp_var, col)], &outside, 4);
  writefile(base + ".svx", file);
  TSLPprob q = make_slp(make_lp(4, 3));
  ASSERT_EQ(TSLPsetintcontrol(q, TSLP_CONTROL, 0x40), 0);
  EXPECT_EQ(TSLPrestore(q, base.c_str()), 32);
  int v = -1;
  TSLPgetintattrib(q, TSLP_VARIABLES, &v);
  EXPECT_EQ(v, 0);
}

/* A file's capacities and steps are reservations for growth: a restore
 * makes the arrays as large as the items the file holds, keeps the steps,
 * and the restored problem grows as the saved one would. */
TEST_F(SlpSave, ReservationsAreNotAllocatedByTheRestore) {
  TSLPprob p = populated();
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_CONTROL, 0x20), 0);
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  std::string file = readfile(base + ".svx");
  size_t dim = find_block(file, 2, D_VARS - 1);
  ASSERT_NE(dim, std::string::npos);
  // At 152 bytes a variable, 2^24 entries would take about 2.5 GB if the restore allocated them.
  uint32_t capacity = 1u << 24, step = 50000;
  memcpy(&file[dim + 16 + 4], &capacity, 4);
  memcpy(&file[dim + 16 + 8], &step, 4);
  writefile(base + ".svx", file);
  TSLPprob q = make_slp(make_lp(4, 3));
  ASSERT_EQ(TSLPsetintcontrol(q, TSLP_CONTROL, 0x40), 0);
  ASSERT_EQ(TSLPrestore(q, base.c_str()), 0);
  // The file holds three variables. The bound is also far below the step of 50000, so an array
  // grown by one step would fail here.
  EXPECT_LT(q->dims[D_VARS].capacity, 1000u);
  EXPECT_EQ(q->dims[D_VARS].step, step);
  // Cuts everything up to the end of the last dimension line, because the patched step makes those
  // lines differ between the two problems.
  auto items = [](TSLPprob r) {  /* the dump without its lines of dimensions */
    std::string d = slp_dump(r);
    return d.substr(d.find("\n", d.rfind("dim")));
  };
  EXPECT_EQ(items(q), items(p));
  // Column 2 is the one populated() left without a variable. The same addition goes to both
  // problems, so their items must stay equal after growing.
  int col = 2, drow = 1;
  double iv = 4, sb = 0.5;
  EXPECT_EQ(TSLPaddvars(q, 1, &col, nullptr, &drow, nullptr, nullptr, &iv, &sb), 0);
  EXPECT_EQ(TSLPaddvars(p, 1, &col, nullptr, &drow, nullptr, nullptr, &iv, &sb), 0);
  int v = 0, w = 0;
  TSLPgetintattrib(q, TSLP_VARIABLES, &v);
  TSLPgetintattrib(p, TSLP_VARIABLES, &w);
  EXPECT_EQ(v, w);
  EXPECT_EQ(items(q), items(p));
}

/* A save that cannot be written whole (a full disk) fails and keeps the
 * file saved before, whole. */
TEST_F(SlpSave, AFailedSaveKeepsTheOldFile) {
  TSLPprob p = populated();
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_CONTROL, 0x20), 0);
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  const std::string before = readfile(base + ".svx");
  // The file must be larger than the 4096 bytes the limited disk takes, or the second save would
  // not run out of room.
  ASSERT_GT(before.size(), 4096u);
  int rc = 0;
  savefaults::with_full_disk(4096, [&] { rc = TSLPsaveas(p, base.c_str()); });
  EXPECT_NE(rc, 0);
  EXPECT_EQ(readfile(base + ".svx"), before);
  std::string dir = base.substr(0, base.rfind('/'));
  // No hidden file carrying this save's name may be left in the directory after the failure.
  EXPECT_EQ(savefaults::hidden(dir).find(base.substr(base.rfind('/') + 1)), std::string::npos);
  TSLPprob q = make_slp(make_lp(4, 3));
  ASSERT_EQ(TSLPsetintcontrol(q, TSLP_CONTROL, 0x40), 0);
  EXPECT_EQ(TSLPrestore(q, base.c_str()), 0);
}
