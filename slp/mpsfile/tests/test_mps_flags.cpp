/* The flag letters of the writer: the hand-over to the other writers
 * (through stand-ins in the writer table), the augmentation and the rows
 * and columns left out, one entry a line, generic names, the number modes,
 * the column list after "C", the secondary problem, the name trace; file
 * names and the name mode afterwards. */
#include "mps_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::string> calls;
int stand_in(const char *what, const char *file, const char *flags) {
  calls.push_back(std::string(what) + "|" + file + "|" + (flags ? flags : ""));
  return 7;
}
int lp_stand_in(TSLPprob, const char *f, const char *fl) { return stand_in("lp", f, fl); }
int mod_stand_in(TSLPprob, const char *f, const char *fl) { return stand_in("mod", f, fl); }
int nl_stand_in(TSLPprob, const char *f, const char *fl) { return stand_in("nl", f, fl); }
TRNSprob second = nullptr;
TRNSprob secondary_stand_in(TSLPprob) { return second; }

bool has(const std::vector<std::string> &v, const std::string &l) {
  return std::find(v.begin(), v.end(), l) != v.end();
}
bool mentions(const std::string &text, const std::string &name) {
  return text.find(" " + name + " ") != std::string::npos ||
         text.find(" " + name + "\n") != std::string::npos;
}

class MpsFlags : public MpsTest {
 protected:
  void TearDown() override {
    slp_file_writers_defaults();
    calls.clear();
    if (second) TRNSdestroyprob(second);
    second = nullptr;
    MpsTest::TearDown();
  }
  /* x y tz d; r1 L, r2 G, aug E (an augmentation row), u L (a user row
   * marked 0x2); d is a penalty delta column of the augmentation */
  void base() {
    make("LGEL", {{"x", 1, 0, 10, 'C', 0}, {"y", 2, 0, 10, 'C', 0}, {"tz", 0, 0, 5, 'C', 0},
                  {"d", 0, -1e20, 1e20, 'C', 0}},
         {{0, 0, 1}, {0, 1, 2}, {1, 1, 3}, {1, 2, 1}, {2, 3, 1}, {2, 0, 1}, {3, 1, 1}},
         "r1,r2,aug,u");
    slp_sync_dimensions(p);
    slp_items<slp_row>(p, A_ROWS)[3].status |= 0x4;
    slp_items<slp_row>(p, A_ROWS)[4].status |= 0x2 | 0x40000;
    slp_items<slp_col>(p, A_COLS)[4].flags |= 0x200;
    formula(0, 1, "x * y");
  }
};

TEST_F(MpsFlags, FormatLettersGoToTheirWriters) {
  base();
  slp_file_writer.lp_text = lp_stand_in;
  slp_file_writer.ampl_mod = mod_stand_in;
  slp_file_writer.nl_file = nl_stand_in;
  struct Case { const char *flags, *writer; };
  const Case cases[] = {{"T", "lp"}, {"l", "lp"}, {"R", "lp"}, {"LG", "lp"}, {"=G", "mod"},
                        {"g", "nl"}, {"G=T", "lp"}, {"OG", "nl"}};
  for (const Case &c : cases) {
    calls.clear();
    EXPECT_EQ(TSLPwriteprob(p, "model", c.flags), 7) << c.flags;
    ASSERT_EQ(calls.size(), 1u) << c.flags;
    EXPECT_EQ(calls[0], std::string(c.writer) + "|model|" + c.flags);
  }
  /* delta types 1 and 2 are not carried by the model and .nl files */
  ASSERT_EQ(TSLPchgvar(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr),
            0);
  slp_var_of(p, 0)->deltatype = 2;
  msgs.clear();
  EXPECT_EQ(TSLPwriteprob(p, "model", "="), 7);
  EXPECT_TRUE(said("Grid and step variables are not supported in .mod format"));
  EXPECT_EQ(TSLPwriteprob(p, "model", "G"), 7);
  EXPECT_TRUE(said("Grid and step variables are not supported in .nl format"));
  int v = -1;
  ASSERT_EQ(TSLPgetintcontrol(p, 12331, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(MpsFlags, DefaultsPutTheLinkedLpTextWriterBack) {
  base();
  slp_file_writer.lp_text = nullptr;
  slp_file_writers_defaults();
  ASSERT_EQ(slp_file_writer.lp_text, &slp_write_lp_text);
  EXPECT_EQ(TSLPwriteprob(p, (dir + "/m").c_str(), "T"), 0);
  EXPECT_FALSE(said("not available"));
}

TEST_F(MpsFlags, AugmentationAndLeftOutRowsAndColumns) {
  base();
  std::string plain = write("");
  EXPECT_FALSE(mentions(plain, "aug"));
  EXPECT_FALSE(mentions(plain, "d"));
  EXPECT_TRUE(mentions(plain, "u"));
  EXPECT_NE(plain.find("= x * y"), std::string::npos);
  /* A: everything as the optimizer holds it, the entry of the formula's
   * position too, and no formula */
  std::string all = write("A");
  EXPECT_TRUE(mentions(all, "aug"));
  EXPECT_TRUE(has(section(all, "COLUMNS"), "    d         aug                1.0 "));
  EXPECT_TRUE(has(section(all, "COLUMNS"), "    y         __OBJ___           2.0   r1                 2.0 "));
  EXPECT_EQ(all.find("= x * y"), std::string::npos);
  EXPECT_EQ(all.find("SLPDATA"), std::string::npos);
  /* U: the 0x2 row leaves ROWS, COLUMNS and RHS */
  std::string u = write("U");
  EXPECT_FALSE(mentions(u, "u"));
  /* E: the penalty column leaves COLUMNS and BOUNDS even with A */
  std::string ae = write("AE");
  EXPECT_TRUE(mentions(ae, "aug"));
  EXPECT_FALSE(mentions(ae, "d"));
}

TEST_F(MpsFlags, OneEntryALine) {
  base();
  auto c = section(write("O"), "COLUMNS");
  EXPECT_TRUE(has(c, "    x         __OBJ___           1.0 "));
  EXPECT_TRUE(has(c, "    x         r1                 1.0 "));
  auto r = section(write("o"), "RHS");
  EXPECT_TRUE(has(r, "    RHS00001  r1                 1.0 "));
  EXPECT_TRUE(has(r, "    RHS00001  r2                 2.0 "));
}

TEST_F(MpsFlags, GenericNames) {
  base();
  ASSERT_EQ(TSLPsetintcontrol(p, 12331, 2), 0);
  std::string text = write("S");
  char pre[64] = "";
  ASSERT_EQ(TSLPgetstrattrib(p, 12501, pre), 0);
  std::string P = pre;
  EXPECT_EQ(lines(text)[0], "NAME          TRNS_SLP");
  EXPECT_TRUE(has(section(text, "ROWS"), " L  " + P + "ROW1"));
  char line[256];
  snprintf(line, sizeof line, "    %-8s  %-8s  = %s * %s", (P + "COL2").c_str(),
           (P + "ROW1").c_str(), (P + "COL1").c_str(), (P + "COL2").c_str());
  EXPECT_TRUE(has(section(text, "COLUMNS"), line)) << text;
  EXPECT_FALSE(mentions(text, "x"));
  int v = -1;
  ASSERT_EQ(TSLPgetintcontrol(p, 12331, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(MpsFlags, NumberModes) {
  base();
  auto b = section(write(""), "BOUNDS");
  EXPECT_TRUE(has(b, " UP BOUND001  tz                 5.0"));
  b = section(write("h"), "BOUNDS");
  EXPECT_TRUE(has(b, " UP BOUND001  tz            5.000000"));
  EXPECT_EQ(section(write("H"), "BOUNDS"), section(write(""), "BOUNDS"));
  b = section(write("x"), "BOUNDS");
  EXPECT_TRUE(has(b, " UP BOUND001  tz        0x4014000000000000"));
  /* a later letter overrides */
  EXPECT_EQ(section(write("Xh"), "BOUNDS"), section(write("h"), "BOUNDS"));
  EXPECT_EQ(section(write("hX"), "BOUNDS"), section(write("X"), "BOUNDS"));
}

TEST_F(MpsFlags, ColumnListAfterC) {
  base();
  std::string text = write("Ctz");
  auto c = section(text, "COLUMNS");
  for (auto &l : c) EXPECT_NE(l.substr(0, 6), "    tz") << l;
  EXPECT_TRUE(has(c, "    x         __OBJ___           1.0   r1                 1.0 "));
  /* the left-out column keeps its bound */
  EXPECT_TRUE(has(section(text, "BOUNDS"), " UP BOUND001  tz                 5.0"));
  /* "C" ends the letters: "S" after it is a column letter */
  std::string cs = write("CS");
  EXPECT_EQ(lines(cs)[0], "NAME          fixture");
}

TEST_F(MpsFlags, SecondaryProblemGivesTheLinearData) {
  base();
  EXPECT_EQ(TSLPwriteprob(p, (dir + "/m").c_str(), "M"), 32);
  EXPECT_TRUE(said("no secondary problem"));
  ASSERT_EQ(TRNScreateprob(&second), 0);
  ASSERT_EQ(TRNScopyprob(second, o, "second"), 0);
  double ub = 9;
  int col = 2;
  char bt = 'U';
  ASSERT_EQ(TRNSchgbounds(second, 1, &col, &bt, &ub), 0);
  slp_file_writer.secondary = secondary_stand_in;
  auto b = section(write("M"), "BOUNDS");
  EXPECT_TRUE(has(b, " UP BOUND001  tz                 9.0"));
}

TEST_F(MpsFlags, TraceOfNames) {
  base();
  ASSERT_EQ(TSLPsetintcontrol(p, 12331, 0), 0);
  msgs.clear();
  write("D");
  std::string all;
  for (auto &m : msgs) all += m;
  EXPECT_NE(all.find("\nr1        r1"), std::string::npos) << all;
  EXPECT_NE(all.find("\ntz        tz"), std::string::npos);
}

TEST_F(MpsFlags, FileNames) {
  base();
  struct Case { const char *given, *made; };
  const Case cases[] = {{"model", "model.mps"}, {"model.dat", "model.dat"},
                        {"data.d/model", "data.d/model.mps"}, {"model   ", "model.mps"}};
  ASSERT_EQ(system(("mkdir -p '" + dir + "/data.d'").c_str()), 0);
  for (const Case &c : cases) {
    std::string path = dir + "/" + c.given;
    ASSERT_EQ(TSLPwriteprob(p, path.c_str(), ""), 0) << c.given;
    std::string text = mps_read_file(dir + "/" + c.made);
    EXPECT_EQ(text.substr(0, 4), "NAME") << c.made;
  }
}

TEST_F(MpsFlags, ObjectiveRowAndNamesWithBlanks) {
  make("NLE", {{"x", 1, 0, 10, 'C', 0}, {"y", 0, 0, 10, 'C', 0}},
       {{0, 0, 5}, {1, 0, 1}, {2, 1, 1}}, "__OBJ___,r2,my row");
  std::string text = write("");
  auto l = lines(text);
  EXPECT_EQ(l[0], "* Tarnel wrapping names due to whitespaces in names");
  auto rows = section(text, "ROWS");
  EXPECT_EQ(rows, (std::vector<std::string>{" N  __OBJ___", " L  r2", " E  ROW3_my_row"}));
  /* the objective row's entries give way to the objective coefficients */
  EXPECT_TRUE(has(section(text, "COLUMNS"),
                  "    x         __OBJ___           1.0   r2                 1.0 "));
  int v = -1;
  ASSERT_EQ(TSLPgetintcontrol(p, 12331, &v), 0);
  EXPECT_EQ(v, 0);
}

}  // namespace
