/* The SLPDATA section: one fixture with every record kind the writer
 * writes, built through the public API, and the lines expected from the
 * record layouts; the formula coefficients in COLUMNS; the order of the
 * record kinds. */
#include "mps_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

class MpsRecords : public MpsTest {
 protected:
  /* x y z w; r1 L, r2 G, r3 E */
  void base() {
    make("LGE", {{"x", 1, 0, 10, 'C', 0}, {"y", 0, 0, 10, 'C', 0}, {"z", 0, 0, 10, 'C', 0},
                 {"w", 0, 0, 10, 'C', 0}},
         {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {2, 3, 1}});
  }
  int handle(const char *text) {
    int h = 0;
    EXPECT_EQ(TSLPsetstring(p, &h, text), 0);
    return h;
  }
  slp_var &var(int col0) { return *slp_var_of(p, col0); }
  void every_record() {
    base();
    formula(0, 1, "x * y", 2.5);
    /* user function f = ext ( DOUBLE , DOUBLE ) DLLC = mylib */
    int argtype = 3 | (3 << 3), type = 1 | 0x100;
    ASSERT_EQ(TSLPchguserfunc(p, 0, "ext", &argtype, &type, "mylib", nullptr, nullptr), 0);
    ASSERT_EQ(TSLPaddnames(p, 5, "f", 1, 1), 0);
    int argtype2 = 0, type2 = 5 | 0x1000;
    ASSERT_EQ(TSLPchguserfunc(p, 0, "", &argtype2, &type2, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(TSLPaddnames(p, 5, "g", 2, 2), 0);
    /* character variable a = 10 */
    ASSERT_EQ(TSLPaddcvars(p, 1, "10"), 0);
    ASSERT_EQ(TSLPaddnames(p, 3, "a", 1, 1), 0);
    /* XV: x; x 1.5 , 3; = tag = = x * y; = = 2.5 */
    int name = handle("tag");
    std::vector<int> t = {71, 72, 0, 71, 72, 74, 75, 0, 73, 10, 10, 31, 0, 1, 0};
    std::vector<double> v = {4, 1, 0, 4, 1, 1.5, 3, 0, (double)name, 0, 1, 3, 0, 2.5, 0};
    int starts[2] = {0, (int)t.size()};
    ASSERT_EQ(TSLPaddxvs(p, 1, starts, 1, t.data(), v.data()), 0);
    ASSERT_EQ(TSLPaddnames(p, 4, "A", 1, 1), 0);
    /* delayed constraint r2, delay 2, condition x */
    int rows[1] = {1}, delays[1] = {2}, dst[2] = {0, 2}, dt[2] = {10, 0};
    double dv[2] = {0, 0};
    ASSERT_EQ(TSLPadddcs(p, 1, rows, delays, dst, 1, dt, dv), 0);
    /* enforced r3, weight of r1 */
    int st = 0;
    ASSERT_EQ(TSLPgetrow(p, 2, &st), 0);
    st |= 0x800;
    ASSERT_EQ(TSLPchgrow(p, 2, &st), 0);
    double wt = 4;
    ASSERT_EQ(TSLPchgrowwt(p, 0, &wt), 0);
    /* SLP variables x (initial value, step bound, determining row,
     * tolerances), y (initial-value formula, grid), z (step), w */
    double tols[9] = {0.5, 0, 0, 0, 0, 0, 0.25, 0, 0};
    ASSERT_EQ(TSLPaddtolsets(p, 1, tols), 0);
    int tstat = 1 | (1 << 6);
    ASSERT_EQ(TSLPchgtolset(p, 1, &tstat, tols), 0);
    int drow = 2, ts = 1;
    double sb = 0.5, iv = 3;
    ASSERT_EQ(TSLPchgvar(p, 0, &drow, &sb, nullptr, nullptr, nullptr, &iv, nullptr, &ts,
                         nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(TSLPchgcascadenlimit(p, 0, 7), 0);
    var(0).given = 4;
    int it[4] = {10, 1, 31, 0};
    double ivv[4] = {0, 2, 3, 0};
    ASSERT_EQ(TSLPchgvar(p, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(TSLPchgivf(p, 1, 1, it, ivv), 0);
    var(1).deltatype = 2;
    var(1).stepvalue = 2.5;
    ASSERT_EQ(TSLPchgvar(p, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr),
              0);
    var(2).deltatype = 1;
    var(2).stepvalue = 0.5;
    int a[1] = {2}, b[1] = {3};
    ASSERT_EQ(TSLPaddcomplementaryvars(p, 1, a, b), 0);
  }
};

TEST_F(MpsRecords, EveryRecordKind) {
  every_record();
  char before[256], after[256];
  double f0 = 0, f1 = 0;
  ASSERT_EQ(TSLPgetccoef(p, 0, 1, &f0, before, sizeof before), 0);
  std::string text = write("");
  const std::vector<std::string> want = {
      " UF f        = ext ( DOUBLE , DOUBLE ) DLLC = mylib",
      " UF g        ( ) VORLAV",
      " CV CVSET1    a         10",
      " XV A         x       ",
      " XV A         x         1.5 ,  3.0",
      " XV A          = tag = = x * y",
      " XV A          = = 2.5",
      " DC r2        2 = x",
      " EC r3      ",
      " WT r1         4.0",
      " IV IVSET1    x                  3.0",
      " IV IVSET1    y         = x * 2",
      " DR x         r3                 4 7",
      " SB SBSET1    x               5.0E-1",
      " TC TOLSET1   x               5.0E-1",
      " RI TOLSET1   x               2.5E-1",
      " GR           y                  2.5",
      " SW           z               5.0E-1",
      " CC z         w       "};
  EXPECT_EQ(section(text, "SLPDATA"), want);
  /* the coefficient with its trailing factor, and the formula unchanged */
  auto cols = section(text, "COLUMNS");
  EXPECT_NE(std::find(cols.begin(), cols.end(), "    y         r1        = ( x * y ) *  2.5"),
            cols.end());
  ASSERT_EQ(TSLPgetccoef(p, 0, 1, &f1, after, sizeof after), 0);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(text.substr(text.size() - 6), "ENDATA");
}

TEST_F(MpsRecords, SetNamesFromTheControls) {
  every_record();
  ASSERT_EQ(TSLPsetstrcontrol(p, 12451, "MYCV"), 0);
  ASSERT_EQ(TSLPsetstrcontrol(p, 12453, "MYIV"), 0);
  ASSERT_EQ(TSLPsetstrcontrol(p, 12460, "MYSB"), 0);
  ASSERT_EQ(TSLPsetstrcontrol(p, 12461, "MYTOL"), 0);
  auto data = section(write(""), "SLPDATA");
  for (const char *l : {" CV MYCV      a         10", " IV MYIV      x                  3.0",
                        " SB MYSB      x               5.0E-1",
                        " TC MYTOL     x               5.0E-1"})
    EXPECT_NE(std::find(data.begin(), data.end(), l), data.end()) << l;
}

/* DR numbers: sequence number and cascade limit in the four forms; a
 * formula without trailing factor has no brackets. */
TEST_F(MpsRecords, DeterminingRowNumbersAndPlainFormulas) {
  base();
  formula(1, 0, "x ^ 2");
  struct Case { int seq, lim; const char *field; };
  const Case cases[] = {{4, 0, "4"}, {0, 7, "0 7"}, {4, 7, "4 7"}, {0, 0, ""}};
  int drow = 1;
  ASSERT_EQ(TSLPchgvar(p, 0, &drow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr),
            0);
  for (const Case &c : cases) {
    var(0).given = c.seq;
    var(0).nlimit = c.lim;
    std::string text = write("");
    char line[128];
    snprintf(line, sizeof line, " DR %-8s  %-8s  %12s", "x", "r2", c.field);
    EXPECT_EQ(section(text, "SLPDATA"), std::vector<std::string>{line}) << c.field;
    auto cols = section(text, "COLUMNS");
    EXPECT_NE(std::find(cols.begin(), cols.end(), "    x         r2        = x ^ 2"), cols.end());
  }
}

/* An SLP variable without any record still gives the section header. */
TEST_F(MpsRecords, VariablesAloneGiveTheHeader) {
  base();
  ASSERT_EQ(TSLPchgvar(p, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr),
            0);
  std::string text = write("");
  EXPECT_NE(text.find("\nSLPDATA\nENDATA"), std::string::npos);
}

}  // namespace

static void mps_record_message(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || !text) return;
  ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
}

/* Written, read back into a fresh problem and written again, the file is
 * the same byte for byte, with numbers in the default form and as the
 * bits of the doubles. The optimizer names a problem it reads after the
 * file (path without the extension), so the fixture carries the name of
 * the file it is written to: then the NAME record round-trips too. */
TEST_F(MpsRecords, WriteReadWriteGivesTheSameFile) {
  every_record();
  formula(1, 2, "y ^ 2 / 3 + 0.1", 1.0 / 7.0);
  const std::string stem = dir + "/first";
  ASSERT_EQ(TRNSsetprobname(o, stem.c_str()), 0);
  for (const char *flags : {"", "X"}) {
    std::string first = write(flags, "first");
    TRNSprob o2 = nullptr;
    TSLPprob p2 = nullptr;
    ASSERT_EQ(TRNScreateprob(&o2), 0);
    ASSERT_EQ(TSLPcreateprob(&p2, &o2), 0);
    std::vector<std::string> msgs2;
    ASSERT_EQ(TSLPsetcbmessage(p2, mps_record_message, &msgs2), 0);
    EXPECT_EQ(TSLPreadprob(p2, (stem + ".mps").c_str(), ""), 0) << flags;
    std::string again = dir + "/again.mps";
    EXPECT_EQ(TSLPwriteprob(p2, again.c_str(), flags), 0) << flags;
    const std::string name = "NAME          " + stem + "\n";
    ASSERT_EQ(first.compare(0, name.size(), name), 0) << first.substr(0, 60);
    EXPECT_EQ(mps_read_file(again), first) << "flags \"" << flags << "\"";
    TSLPdestroyprob(p2);
    TRNSdestroyprob(o2);
  }
}
