/* The extended MPS reader on bad and unusual input: refused words make
 * the whole read fail and leave the problem empty, dropped records only
 * cost a message, set names choose which records are taken. */
#include "mpsread_fixture.h"

#include <cmath>

namespace {

class MpsReadErrors : public MpsReadTest {
 protected:
  /* A small file: one row, x and y, then the given SLPDATA lines. */
  static std::string with(const std::string &columns, const std::string &slpdata) {
    return "NAME          t\nROWS\n N  obj\n L  r1\nCOLUMNS\n"
           "    x         r1        1.0\n"
           "    y         r1        = x ^ 2\n" + columns +
           "RHS\n    RHS00001  r1        10\n" +
           (slpdata.empty() ? "" : "SLPDATA\n" + slpdata) + "ENDATA";
  }
};

/* Words that fail to resolve: message, "no problem read", both problems
 * empty, and the call returns the unload's result 0. */
TEST_F(MpsReadErrors, RefusedWordsEmptyTheProblem) {
  struct Case { const char *name, *columns, *slpdata, *message; };
  const Case cases[] = {
      {"unknown function", "    z         r1        = nosuch ( y )\n", "",
       "unrecognised function nosuch"},
      {"argument type N/A", "", " UF f         ( N/A ) DLL\n", "invalid function argument type N/A"},
      {"argument type case", "", " UF f         ( double ) DLL\n",
       "invalid function argument type double"},
      {"linkage", "", " UF f         ( DOUBLE ) N/A\n", "invalid function linkage type N/A"},
      {"objective formula", "    z         obj       = y ^ 2\n", "", "in the objective"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read("bad.mps", with(c.columns, c.slpdata)), 0);
    EXPECT_TRUE(said(c.message));
    EXPECT_TRUE(said("no problem read"));
    EXPECT_EQ(ncols(), 0);
    EXPECT_EQ(nrows(), 0);
    EXPECT_EQ(slp_var_of(p, 0), nullptr);
    EXPECT_NE(intattr(12078), 2);
  }
}

/* Records that are only dropped: the read succeeds. */
TEST_F(MpsReadErrors, DroppedRecordsLeaveTheRestRead) {
  struct Case { const char *name, *slpdata, *message; };
  const Case cases[] = {
      {"unknown type", " ZZ x y\n", "unknown record type ZZ"},
      {"tolerance letter", " TX TOLSET1   x         0.1\n", "undefined tolerance type TX"},
      {"IV without value", " IV IVSET1    x\n", "invalid record"},
      {"IV on an unknown column", " IV IVSET1    nosuch    3\n", "SLP data of type IV"},
      {"DL on an unknown column", " DL           nosuch    3\n", "SLP data of type DL"},
      {"tolerance on no variable", " TC TOLSET1   u         0.1\n", "given a tolerance"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(read("drop.mps", with("    u         r1        1.0\n", c.slpdata)), 0);
    EXPECT_TRUE(said(c.message));
    EXPECT_FALSE(said("no problem read"));
    EXPECT_EQ(intattr(12078), 2);
    EXPECT_EQ(coef("r1", "y"), "x ^ 2");
  }
}

TEST_F(MpsReadErrors, FixedFormatIsRefused) {
  ASSERT_EQ(TRNSsetintcontrol(o, 8137, 2), 0);
  EXPECT_EQ(read("fixed.mps", with("", "")), 0);
  EXPECT_TRUE(said("does not support fixed format MPS files"));
  EXPECT_TRUE(said("no problem read"));
  EXPECT_EQ(ncols(), 0);
  int v = 0;
  TRNSgetintcontrol(o, 8137, &v);
  EXPECT_EQ(v, 2);   /* restored */
}

TEST_F(MpsReadErrors, ControlsAreRestoredAndTheFileIsReadAgain) {
  ASSERT_EQ(TRNSsetintcontrol(o, 8071, 3), 0);
  ASSERT_EQ(TRNSsetstrcontrol(o, 6001, "MYRHS"), 0);
  ASSERT_EQ(read("a.mps", with("", " WT r1        0x400c000000000000\n")), 0);
  int v = 0;
  TRNSgetintcontrol(o, 8071, &v);
  EXPECT_EQ(v, 3);
  char buf[64] = "";
  int len = 0;
  TRNSgetstrcontrol(o, 6001, buf, sizeof buf, &len);
  EXPECT_STREQ(buf, "MYRHS");
  double w = 0;
  TSLPgetrowwt(p, row("r1"), &w);
  EXPECT_EQ(w, 3.5);  /* exact bits */
  /* a second read replaces the first */
  ASSERT_EQ(read("b.mps", with("    z         r1        = x * q\n", "")), 0);
  EXPECT_EQ(ncols(), 4);
  TSLPgetrowwt(p, row("r1"), &w);
  EXPECT_EQ(w, 0);
  int n = 0;
  ASSERT_EQ(TSLPgetcoefs(p, &n, nullptr, nullptr), 0);
  EXPECT_EQ(n, 2);
}

TEST_F(MpsReadErrors, SetNamesChooseTheRecords) {
  ASSERT_EQ(TSLPsetstrcontrol(p, 12453, "B"), 0);
  ASSERT_EQ(TSLPsetstrcontrol(p, 12460, "B"), 0);
  ASSERT_EQ(read("sets.mps", with("", " IV A         y         1\n"
                                      " IV B         y         2\n"
                                      " SB A         y         5\n"
                                      " SB B         y         6\n")), 0);
  ASSERT_TRUE(var("y"));
  EXPECT_EQ(var("y")->iv, 2);
  EXPECT_EQ(var("y")->sb, 6);
}

TEST_F(MpsReadErrors, DeterminingRowKeepsTheSequenceNumberAndTheLimit) {
  ASSERT_EQ(read("dr.mps", with("", " DR y         r1        3 5\n")), 0);
  int drow = -1, lim = -1;
  ASSERT_EQ(TSLPgetvar(p, col("y"), &drow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(drow, row("r1"));
  EXPECT_EQ(var("y")->given, 3);
  ASSERT_EQ(TSLPgetcascadenlimit(p, col("y"), &lim), 0);
  EXPECT_EQ(lim, 5);
}

/* A delayed constraint with a delay and no condition formula. */
TEST_F(MpsReadErrors, DelayWithoutCondition) {
  ASSERT_EQ(read("dc.mps", with("", " DC r1        4\n")), 0);
  char type = 0;
  int delay = -1, count = -1, len = -1, ty[8] = {0};
  double va[8] = {0};
  ASSERT_EQ(TSLPgetdcformula(p, row("r1"), &type, &delay, &count, 0, 8, &len, ty, va), 0);
  EXPECT_EQ(delay, 4);
  EXPECT_LE(len, 1);   /* at most the end token */
  EXPECT_EQ(type, 'L');
}

/* Complementarity records need SLP variables of the file. */
TEST_F(MpsReadErrors, ComplementarityOnlyWithSlpVariables) {
  std::string linear = "NAME t\nROWS\n N obj\n L r1\nCOLUMNS\n    x r1 1\n    y r1 1\n"
                       "RHS\n    RHS r1 1\nSLPDATA\n CC x y\nENDATA\n";
  ASSERT_EQ(read("cc.mps", linear), 0);
  EXPECT_EQ(p->dims[D_CMPL].used, 0u);
  ASSERT_EQ(read("cc2.mps", with("", " CC x         y\n")), 0);
  EXPECT_EQ(p->dims[D_CMPL].used, 1u);
}

/* Names ending in .nl go to the .nl reader; ".nl" alone does not. */
int g_nl_calls = 0;
std::string g_nl_file;
int nl_standin(TSLPprob, const char *file) {
  ++g_nl_calls;
  g_nl_file = file;
  return 0;
}

TEST_F(MpsReadErrors, NlNamesGoToTheNlReader) {
  slp_mpsread_ops saved = slp_mpsread_api;
  slp_mpsread_api.read_nl = nl_standin;
  std::string f = file("prob.NL", "not read here");
  EXPECT_EQ(TSLPreadprob(p, f.c_str(), ""), 0);
  EXPECT_EQ(g_nl_calls, 1);
  EXPECT_EQ(g_nl_file, f);
  /* a three-character name ".nl" is an MPS file name */
  EXPECT_NE(TSLPreadprob(p, ".nl", ""), 0);
  EXPECT_EQ(g_nl_calls, 1);
  slp_mpsread_api = saved;
}

TEST_F(MpsReadErrors, MissingFileIsTheOptimizersError) {
  msgs.clear();
  EXPECT_NE(TSLPreadprob(p, "/nonexistent-dir/x.mps", ""), 0);
  EXPECT_NE(TSLPreadprob(p, nullptr, ""), 0);
}

/* The last line needs no line end; one after ENDATA reads the same. */
TEST_F(MpsReadErrors, EndataWithOrWithoutLineEnd) {
  for (const char *tail : {"", "\n"}) {
    ASSERT_EQ(read("end.mps", with("", " WT r1        2\n") + tail), 0);
    double w = 0;
    TSLPgetrowwt(p, row("r1"), &w);
    EXPECT_EQ(w, 2);
  }
}

/* The optimizer alone refuses SLP lines rather than losing them. */
TEST_F(MpsReadErrors, OptimizerWithoutCallbacksRefusesSlpLines) {
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  TRNSsetintcontrol(q, 8035, 4);
  EXPECT_NE(TRNSreadprob(q, file("f.mps", with("", "")).c_str(), ""), 0);
  std::string linear = "NAME t\nROWS\n N obj\n L r1\nCOLUMNS\n    x r1 1\n"
                       "RHS\n    RHS r1 1\nSLPDATA\n WT r1 2\nENDATA\n";
  EXPECT_NE(TRNSreadprob(q, file("g.mps", linear).c_str(), ""), 0);
  TRNSdestroyprob(q);
}

}  // namespace

namespace {

extern "C" int slptcl_readprob(TSLPprob, int, char **);

/* The console command reads through the same routine; a name without an
 * extension is read with ".mps" added. */
TEST_F(MpsReadErrors, ConsoleCommandReadsTheFile) {
  std::string f = file("console.mps", "NAME t\nROWS\n N obj\n L r1\nCOLUMNS\n    x r1 1\n"
                                      "    y r1 = x ^ 2\nRHS\n    RHS r1 10\nENDATA\n");
  std::string base = f.substr(0, f.size() - 4);
  char cmd[] = "readprob";
  std::vector<char> arg(base.begin(), base.end());
  arg.push_back(0);
  char *w[] = {cmd, arg.data()};
  msgs.clear();
  ASSERT_EQ(slptcl_readprob(p, 2, w), 0);
  EXPECT_EQ(intattr(12078), 2);
  EXPECT_EQ(coef("r1", "y"), "x ^ 2");
}

}  // namespace

namespace {

/* With TSLP_DEBUG 1 every formula coefficient is traced as it is read. */
TEST_F(MpsReadErrors, DebugTracesEachFormula) {
  ASSERT_EQ(TSLPsetintcontrol(p, 12310, 1), 0);
  std::string t = "NAME t\nROWS\n N obj\n L r1\nCOLUMNS\n    x r1 1\n"
                  "    y r1 = x ^ 2\nRHS\n    RHS r1 10\nENDATA\n";
  ASSERT_EQ(read("debug.mps", t), 0);
  bool traced = false;
  for (auto &m : msgs) traced = traced || m.find("Formula#1: Col#2 row#1 x ^ 2") != std::string::npos;
  EXPECT_TRUE(traced);
  /* the record stream, one pair a line: the coefficient's run comes first */
  bool stream = false;
  for (auto &m : msgs) stream = stream || m.find("[1] 82 0.000000") != std::string::npos;
  EXPECT_TRUE(stream);
}

}  // namespace

/* Numbers written as the bits of a double read back as those values: in a
 * linear entry, as a formula's factor and as an XV item's values, and none
 * of them becomes a column. */
TEST_F(MpsReadErrors, BitsNumbersReadAsTheirValues) {
  ASSERT_EQ(read("bits.mps", with("    z         r1        0x4004000000000000\n"
                                  "    w         r1        = ( x ) * 0x3fc2492492492492\n",
                                  " XV A         x        0x3ff8000000000000 , 0x4008000000000000\n")),
            0);
  EXPECT_EQ(ncols(), 4);
  EXPECT_EQ(col("0x4004000000000000"), -1);
  EXPECT_EQ(col("0x3fc2492492492492"), -1);
  EXPECT_EQ(coef("r1", "w"), "x * 0.142857143");
}
