/* Problem files (MPS and LP readers and writers, round trips through the
 * cbc command line's verdict), basis files, and malformed input that must
 * give an error code and a message, never a crash. */
#include "trns_revise.h"
#include "trns_test_util.h"

#include <cmath>
#include <cstdio>
#include <fstream>

// Binary mode writes the bytes exactly, including the NUL in one of the malformed texts. The
// temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a reader opens it.
static void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Solves p as a MIP or as an LP and returns the matching objective attribute. The checks are
// EXPECT_ because gtest's ASSERT_ returns without a value and would not compile in a function
// returning double; after a failed solve the caller still gets a number to compare.
static double solve(TRNSprob p, bool mip) {
  double v = 0;
  if (mip) {
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0);
    TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &v);
  } else {
    EXPECT_EQ(TRNSlpoptimize(p, ""), 0);
    TRNSgetdblattrib(p, TRNS_LPOBJVAL, &v);
  }
  return v;
}

TEST_F(TrnsTest, LpFileGivesTheSameProblemAsMps) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "exmip1.mps", ""), 0) << lasterror();
  double viaMps = solve(p, true);
  // The next read replaces the problem in p, so the row count and the optimum must be taken before
  // it.
  int rows = intattr(TRNS_ROWS);
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "exmip1.lp", ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPENTS), 2);
  EXPECT_NEAR(solve(p, true), viaMps, 1e-7);
  EXPECT_EQ(intattr(TRNS_ROWS), rows);
}

// One round trip: the sample to read, whether it is solved as a MIP, and the flags passed to both
// the writer and the second reader. An 'l' in the flags also picks the .lp extension for the
// written file.
struct RoundTrip {
  const char *file;
  bool mip;
  const char *flags;
};

class TrnsRoundTrip : public TrnsTest, public ::testing::WithParamInterface<RoundTrip> {};

// The sample is solved in p, written out and read into a second problem q, which must reach the
// same optimum. The write comes after the solve, so it also has to work on a problem that already
// has a solution.
TEST_P(TrnsRoundTrip, WrittenFileSolvesTheSame) {
  const RoundTrip &c = GetParam();
  ASSERT_EQ(TRNSreadprob(p, (std::string(TRNS_SAMPLES) + c.file).c_str(), ""), 0);
  double before = solve(p, c.mip);
  std::string dir = trns_tempdir();
  std::string out = dir + "/out" + (strchr(c.flags, 'l') ? ".lp" : ".mps");
  ASSERT_EQ(TRNSwriteprob(p, out.c_str(), c.flags), 0) << lasterror();
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  ASSERT_EQ(TRNSreadprob(q, out.c_str(), c.flags), 0);
  // The tolerance is relative for large objectives and absolute for small ones: p0033's 3089
  // allows about 0.0031, an objective of size 1 or less allows 1e-6.
  EXPECT_NEAR(solve(q, c.mip), before, 1e-6 * std::max(1.0, std::fabs(before)));
  int n1 = intattr(TRNS_COLS), n2 = 0;
  TRNSgetintattrib(q, TRNS_COLS, &n2);
  EXPECT_EQ(n1, n2);
  TRNSdestroyprob(q);
  /* The written MPS is also read by the cbc command line to the same optimum. */
  if (!strchr(c.flags, 'l') && c.mip && system("command -v cbc >/dev/null 2>&1") == 0) {
    // Of the cases listed below, just p0033 with empty flags gets here: it is both a MIP and
    // written as MPS. Where cbc is not installed the comparison is skipped and the test can still
    // pass.
    std::string cmd = "cbc " + out + " -solve -quit 2>/dev/null | grep '^Objective value:'";
    FILE *f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The empty start value means that missing cbc output leaves no colon to find, so the test
    // fails there instead of parsing an unset buffer.
    char line[256] = "";
    fgets(line, sizeof line, f);
    pclose(f);
    const char *colon = strrchr(line, ':');
    ASSERT_NE(colon, nullptr) << line;
    EXPECT_NEAR(atof(colon + 1), before, 1e-6 * std::max(1.0, std::fabs(before)));
  }
  remove(out.c_str());
  rmdir(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, TrnsRoundTrip,
                         ::testing::Values(RoundTrip{"p0033.mps", true, ""},
                                           RoundTrip{"p0033.mps", true, "l"},
                                           RoundTrip{"exmip1.mps", true, "l"},
                                           RoundTrip{"afiro.mps", false, "l"},
                                           RoundTrip{"share2qp.mps", false, ""},
                                           RoundTrip{"share2qp.mps", false, "l"}));

// The optimal basis of p is handed to q twice, first through a file and then through arrays; both
// times q must finish without a simplex iteration.
TEST_F(TrnsTest, BasisFileRoundTripResolvesInZeroIterations) {
  std::string dir = trns_tempdir();
  std::string base = dir + "/brandy";
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "brandy.mps", ""), 0);
  // The name is a full path, so the calls on p below that pass a null file name write and read
  // <dir>/brandy.bss.
  ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  // Solving from scratch must take some iterations, otherwise the zero counts expected of q would
  // prove nothing.
  EXPECT_GT(intattr(TRNS_SIMPLEXITER), 0);
  double obj = dblattr(TRNS_LPOBJVAL);
  ASSERT_EQ(TRNSwritebasis(p, nullptr, ""), 0) << lasterror();  /* <name>.bss */

  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  ASSERT_EQ(TRNSreadprob(q, TRNS_SAMPLES "brandy.mps", ""), 0);
  ASSERT_EQ(TRNSreadbasis(q, (base + ".bss").c_str(), ""), 0);
  ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
  int it = -1, st = -1;
  double obj2;
  TRNSgetintattrib(q, TRNS_SIMPLEXITER, &it);
  TRNSgetintattrib(q, TRNS_LPSTATUS, &st);
  TRNSgetdblattrib(q, TRNS_LPOBJVAL, &obj2);
  EXPECT_EQ(it, 0);
  EXPECT_EQ(st, TRNS_LP_OPTIMAL);
  EXPECT_NEAR(obj2, obj, 1e-6);

  /* In memory too: the basis of p loaded into q. */
  int m = intattr(TRNS_ROWS), n = intattr(TRNS_COLS);
  std::vector<int> rs(m), cs(n);
  ASSERT_EQ(TRNSgetbasis(p, rs.data(), cs.data()), 0);
  // The problem is read again before the arrays are loaded, so this part starts from a fresh read
  // and not from the solve above.
  ASSERT_EQ(TRNSreadprob(q, TRNS_SAMPLES "brandy.mps", ""), 0);
  ASSERT_EQ(TRNSloadbasis(q, rs.data(), cs.data()), 0);
  ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
  TRNSgetintattrib(q, TRNS_SIMPLEXITER, &it);
  EXPECT_EQ(it, 0);
  // One row status outside the known codes is enough to have the basis refused.
  rs[0] = 7;
  EXPECT_EQ(TRNSloadbasis(q, rs.data(), cs.data()), TRNS_ERR_ARG);
  TRNSdestroyprob(q);

  /* A damaged basis file is refused with its line. */
  write_file(base + ".bss", "NAME x\n XU NOSUCHCOL R09\nENDATA\n");
  // p still carries the path name set above, so the null file name finds the damaged file. The
  // unknown column stands on its second line, hence the ":2:" in the message.
  EXPECT_EQ(TRNSreadbasis(p, nullptr, ""), TRNS_ERR_FORMAT);
  EXPECT_NE(lasterror().find(":2:"), std::string::npos) << lasterror();
  EXPECT_EQ(TRNSreadbasis(p, (dir + "/none.bss").c_str(), ""), TRNS_ERR_FILE);
  remove((base + ".bss").c_str());
  rmdir(dir.c_str());
}

TEST_F(TrnsTest, MalformedFilesGiveAnErrorAndAMessage) {
  // These are std::string and not char pointers because one text holds a NUL: its explicit length
  // of 26 keeps the bytes after the NUL, where a plain C string would end. Other cases name
  // undeclared rows or columns, leave out ENDATA, overflow a double with 1e400, or return to
  // column x after y has begun.
  const std::string mps[] = {
      "",
      "NAME x\nROWS\n N obj\n L c1\nCOLUMNS\n x c2 1\nENDATA\n",
      "NAME x\nROWS\n Q c1\nENDATA\n",
      "NAME x\nROWS\n N obj\nCOLUMNS\n x obj abc\nENDATA\n",
      "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n UP BND y 1\nENDATA\n",
      "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n XX BND x 1\nENDATA\n",
      "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\n",
      "NAME x\nRHS\n RHS c 1\nENDATA\n",
      "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\n y obj 1\n x obj 2\nENDATA\n",
      "NAME x\nWHATEVER\nENDATA\n",
      "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1e400\nENDATA\n",
      "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\nQUADOBJ\n x z 1\nENDATA\n",
      std::string("NAME x\nROWS\n N o\0bj\nENDATA\n", 26),
      /* an objective sense that is neither MAX nor MIN */
      "NAME x\nOBJSENSE\n    MAXX\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n",
      "NAME x\nOBJSENSE\n    UP\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n",
      "NAME x\nOBJSENSE SIDEWAYS\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n",
      "NAME x\nOBJSENSE\n    MAX MIN\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n",
  };
  const char *lp[] = {
      "",
      "x + y\nEnd\n",
      "Minimize\n obj: x + y\nSubject To\n c1: x + y >=\nEnd\n",
      "Minimize\n obj: x + y\nSubject To\n c1: x + y ? 2\nEnd\n",
      "Minimize\n obj: x + y\nSubject To\n c1: x y >= 2\nEnd\n",
      "Minimize\n obj: x + [ x ^ 3 ] / 2\nEnd\n",
      "Minimize\n obj: x\nBounds\n x <= \nEnd\n",
      "Minimize\n obj: x\nSOS\n s1: S3 :: x : 1\nEnd\n",
      "Minimize\n obj: x\nSubject To\n c: 3 <= x >= 2\nEnd\n",
      "Minimize\n obj: x\n",
      "Minimize\n obj: x\nMaximize\n y\nEnd\n",
  };
  std::string dir = trns_tempdir();
  // The counter runs on through both loops, so the MPS and LP files get distinct names.
  int n = 0;
  for (const std::string &text : mps) {
    std::string f = dir + "/bad" + std::to_string(n++) + ".mps";
    write_file(f, text);
    EXPECT_EQ(TRNSreadprob(p, f.c_str(), ""), TRNS_ERR_FORMAT) << text;
    EXPECT_FALSE(lasterror().empty());
    remove(f.c_str());
  }
  for (const char *text : lp) {
    std::string f = dir + "/bad" + std::to_string(n++) + ".lp";
    write_file(f, text);
    EXPECT_EQ(TRNSreadprob(p, f.c_str(), ""), TRNS_ERR_FORMAT) << text;
    EXPECT_NE(lasterror().find(f), std::string::npos);
    remove(f.c_str());
  }
  EXPECT_EQ(TRNSreadprob(p, (dir + "/missing.mps").c_str(), ""), TRNS_ERR_FILE);
  // After the failed reads p must hold no problem at all: writing it is refused and the loaded bit
  // is clear, so a half-read file cannot be solved or written by mistake.
  EXPECT_EQ(TRNSwriteprob(p, (dir + "/x.mps").c_str(), ""), TRNS_ERR_NOPROB);
  EXPECT_EQ(intattr(TRNS_PRESOLVESTATE) & TRNS_PS_LOADED, 0);
  rmdir(dir.c_str());
}

// Covers a comment, a quadratic bracket, an objective constant, a range row, an unnamed row and an
// infinite bound in one file. Columns are numbered in order of first appearance: x, y, z.
TEST_F(TrnsTest, LpReaderForms) {
  std::string dir = trns_tempdir(), f = dir + "/forms.lp";
  write_file(f,
             "\\ comment\nMaximize\n obj: 2 x + 3 y - z + [ -2 x ^ 2 ] / 2 + 4\n"
             "Subject To\n c1: x + y + z <= 10\n r: -1 <= x - y <= 1\n 2 x + y >= 1\n"
             "Bounds\n 0 <= x <= 4\n y <= 3\n -inf <= z <= 5\nGenerals\n y\nEnd\n");
  ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_ROWS), 3);
  EXPECT_EQ(intattr(TRNS_COLS), 3);
  EXPECT_EQ(intattr(TRNS_QELEMS), 1);
  char rt[3];
  ASSERT_EQ(TRNSgetrowtype(p, rt, 0, 2), 0);
  EXPECT_EQ(std::string(rt, 3), "LRG");
  double lb[3], ub[3];
  ASSERT_EQ(TRNSgetlb(p, lb, 0, 2), 0);
  ASSERT_EQ(TRNSgetub(p, ub, 0, 2), 0);
  EXPECT_EQ(ub[0], 4);
  EXPECT_EQ(ub[1], 3);
  EXPECT_LE(lb[2], -1e20);
  EXPECT_EQ(dblattr(TRNS_OBJSENSE), -1);
  // The objective constant is kept with its sign turned, so the + 4 in the file reads back as -4.
  EXPECT_EQ(dblattr(TRNS_OBJRHS), -4);
  remove(f.c_str());
  rmdir(dir.c_str());
}

// A binary column gets the overlap of its stated bounds with 0..1: a = 1 stays fixed at 1, 0.5 <=
// b becomes 0.5..1, c <= 0 becomes 0..0, and -3 <= d <= 7 shrinks to 0..1.
TEST_F(TrnsTest, LpBinariesKeepTheirStatedBounds) {
  std::string dir = trns_tempdir(), f = dir + "/bin.lp";
  write_file(f, "Minimize\n obj: a + b + c + d\nSubject To\n c1: a + b + c + d >= 0\n"
                "Bounds\n a = 1\n 0.5 <= b\n c <= 0\n -3 <= d <= 7\nBinaries\n a b c d\nEnd\n");
  ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << lasterror();
  double lb[4], ub[4];
  ASSERT_EQ(TRNSgetlb(p, lb, 0, 3), 0);
  ASSERT_EQ(TRNSgetub(p, ub, 0, 3), 0);
  const double wantlb[] = {1, 0.5, 0, 0}, wantub[] = {1, 1, 0, 1};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(lb[j], wantlb[j]) << j;
    EXPECT_EQ(ub[j], wantub[j]) << j;
  }
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  // a is fixed at 1, b must be an integer in 0.5..1 and so is 1, and c and d go to 0, which gives
  // 2.
  EXPECT_EQ(dblattr(TRNS_MIPOBJVAL), 2);
  remove(f.c_str());
  rmdir(dir.c_str());
}

/* The extension forms of the runtime's exportprob: LP sections of
 * semi-continuous, semi-integer and partial-integer columns whose names
 * carry their limit ("x > 4"), SOS written among the constraints
 * ("s: 2 x + 5 y = S1"), and the MPS bound types SI and PI. */
TEST_F(TrnsTest, ExportFormsOfLimitedColumnsAndSets) {
  // Both shared texts stop inside their bounds section, with no End or ENDATA, so that a case can
  // append its own bounds or sections and the closing word.
  const std::string lp3 =
      "Maximize\n x + 2 y + 1.5 z\nSubject To\n c1: x + y + z <= 6.5\n"
      "Bounds\n x <= 10\n y <= 10\n z <= 10\n";
  const std::string mps3 =
      "NAME e\nOBJSENSE\n MAXIMIZE\nROWS\n N obj\n L c1\nCOLUMNS\n x c1 1\n x obj 1\n"
      " y c1 1\n y obj 2\n z c1 1\n z obj 1.5\nRHS\n rhs c1 6.5\nBOUNDS\n";
  // The optima show whether the limits were read. In the first case y = 6 gives 12, and the 0.5
  // left in the row is of no use: x must be 0 or at least 4, and z must be an integer up to 2.
  // Plain continuous columns would give 13. In the set case x3 = 3 alone gives 6; without the set
  // x1 could add 1 more. The positive lower bound case rules out 0, so the column is plain
  // continuous from 4.
  const struct {
    const char *what, *ext;
    std::string text;
    const char *types;
    int sets;
    double optimum;
  } cases[] = {
      {"LP limits", ".lp",
       lp3 + "\nPartial Integers\nz > 2\n\nSemi Continuous\nx > 4\n\nSemi Integers\ny > 3\n"
             "\nEnd\n", "SRP", 0, 12},
      {"LP limit 1", ".lp",
       "Minimize\n x\nSubject To\n c1: x >= 0.5\nBounds\n x <= 10\nSemi Continuous\nx > 1\n"
       "End\n", "S", 0, 1},
      {"LP positive lower bound", ".lp",
       "Minimize\n x\nSubject To\n c1: x >= 0\nBounds\n 2 <= x <= 10\n"
       "Semi Continuous\nx > 4\nEnd\n", "C", 0, 4},
      {"MPS SC SI PI", ".mps",
       mps3 + " SC BND x 10\n LO BND x 4\n SI BND y 10\n LO BND y 3\n PI BND z 2\n"
              " UP BND z 10\nENDATA\n", "SRP", 0, 12},
      {"LP sets among the rows", ".lp",
       "Maximize\n x1 + x2 + 2 x3\nSubject To\n c1: x1 + x2 + x3 <= 4\n\n\\Special Ordered Sets\n"
       "_S1: 2 x1 + 5 x2 + 7 x3 = S1\n\nBounds\n x1 <= 3\n x2 <= 3\n x3 <= 3\nEnd\n",
       "CCC", 1, 6},
  };
  std::string dir = trns_tempdir();
  for (const auto &c : cases) {
    std::string f = dir + "/ext" + c.ext;
    write_file(f, c.text);
    ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << c.what << ": " << lasterror();
    int n = intattr(TRNS_COLS);
    // The string is sized to n beforehand because the type letters are written straight into its
    // storage, one for each column.
    std::string types((size_t)n, ' ');
    ASSERT_EQ(TRNSgetcoltype(p, &types[0], 0, n - 1), 0);
    EXPECT_EQ(types, c.types) << c.what;
    EXPECT_EQ(intattr(TRNS_SETS), c.sets) << c.what;
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << c.what;
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), c.optimum, 1e-6) << c.what;
    remove(f.c_str());
  }
  rmdir(dir.c_str());
}

// The sense word may stand on the OBJSENSE line or on the next one, in upper or lower case and in
// either spelling. Without the section the problem is minimised.
TEST_F(TrnsTest, ObjectiveSenseWordsOfMps) {
  const struct {
    const char *head;
    double sense;
  } cases[] = {
      {"OBJSENSE\n    MAX\n", -1},     {"OBJSENSE\n    MAXIMIZE\n", -1},
      {"OBJSENSE\n    maximise\n", -1}, {"OBJSENSE MAX\n", -1},
      {"OBJSENSE\n    MIN\n", 1},      {"OBJSENSE\n    Minimize\n", 1},
      {"", 1},
  };
  std::string dir = trns_tempdir(), f = dir + "/sense.mps";
  for (const auto &c : cases) {
    write_file(f, std::string("NAME s\n") + c.head +
                      "ROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n");
    ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << c.head << lasterror();
    EXPECT_EQ(dblattr(TRNS_OBJSENSE), c.sense) << c.head;
  }
  write_file(f, "NAME s\nOBJSENSE\n    MAXX\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n");
  EXPECT_EQ(TRNSreadprob(p, f.c_str(), ""), TRNS_ERR_FORMAT);
  // MAXX is the third line of the file, after NAME and OBJSENSE, and the message must give that
  // line and the word itself.
  EXPECT_NE(lasterror().find("line 3: unknown objective sense 'MAXX'"), std::string::npos)
      << lasterror();
  remove(f.c_str());
  rmdir(dir.c_str());
}

TEST_F(TrnsTest, ReadProblemTakesTheFileNameAsItsName) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  char buf[256];
  int len;
  ASSERT_EQ(TRNSgetprobname(p, buf, sizeof buf, &len), 0);
  // The name keeps the directory and loses just the extension, so a later write without a file
  // name would land beside the file that was read.
  EXPECT_STREQ(buf, TRNS_SAMPLES "afiro");
  // The reported length counts the terminating NUL, so it is the buffer size a caller needs.
  EXPECT_EQ(len, (int)strlen(buf) + 1);
  std::string dir = trns_tempdir();
  ASSERT_EQ(TRNSsetprobname(p, (dir + "/named").c_str()), 0);
  ASSERT_EQ(TRNSwriteprob(p, nullptr, "l"), 0);  /* <name>.lp */
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  EXPECT_EQ(TRNSreadprob(q, (dir + "/named.lp").c_str(), ""), 0);
  TRNSdestroyprob(q);
  remove((dir + "/named.lp").c_str());
  rmdir(dir.c_str());
}

/* A column's entries may name its rows in any order and a row more than
 * once (the values add up, the objective's too); bounds may name the
 * columns in any order, and a later bound of a column replaces an
 * earlier one. */
TEST_F(TrnsTest, MpsEntriesAndBoundsInAnyOrder) {
  std::string dir = trns_tempdir(), f = dir + "/order.mps";
  write_file(f,
             "NAME order\nROWS\n N obj\n L r0\n L r1\n L r2\nCOLUMNS\n"
             "    x  r2  1.5  r0  2\n    x  obj  1  r2  0.25\n    x  obj  2\n"
             "    y  r1  3\n    z  r2  -1  r0  1\n    z  r1  0.5\n"
             "RHS\n    rhs  r0  10  r1  10\n    rhs  r2  10\n"
             "BOUNDS\n UP bnd z 4\n UP bnd x 5\n LO bnd y 1\n UP bnd y 7\n UP bnd x 6\n"
             " LO bnd z -2\nENDATA\n");
  ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << lasterror();
  int start[4], index[16], nz = 0;
  double value[16];
  ASSERT_EQ(TRNSgetcols(p, start, index, value, 16, &nz, 0, 2), 0);
  // The file has 7 matrix entries, but the two of x in r2 (1.5 and 0.25) merge into 1.75, which
  // leaves 6.
  ASSERT_EQ(nz, 6);
  struct Entry {
    int row;
    double value;
  } want[3][3] = {{{0, 2}, {2, 1.75}}, {{1, 3}}, {{0, 1}, {1, 0.5}, {2, -1}}};
  // The rows of want are padded with zeros up to three entries, so the real counts are given
  // separately. Entries are expected in ascending row order, whatever their order in the file.
  int counts[3] = {2, 1, 3};
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    ASSERT_EQ(start[j + 1] - start[j], counts[j]);
    for (int k = 0; k < counts[j]; ++k) {
      EXPECT_EQ(index[start[j] + k], want[j][k].row);
      // Exact comparison works here because 1.5, 0.25 and their sum have exact binary forms.
      EXPECT_EQ(value[start[j] + k], want[j][k].value);
    }
  }
  double obj[3], lb[3], ub[3];
  TRNSgetobj(p, obj, 0, 2);
  TRNSgetlb(p, lb, 0, 2);
  TRNSgetub(p, ub, 0, 2);
  // x names the objective twice, 1 and then 2, which adds up to 3; y does not name it and gets 0.
  EXPECT_EQ(obj[0], 3);
  EXPECT_EQ(obj[1], 0);
  EXPECT_EQ(lb[0], 0);
  // The second upper bound of x, 6, replaces the 5, and the bounds given for z and y in between do
  // not disturb it.
  EXPECT_EQ(ub[0], 6);
  EXPECT_EQ(lb[1], 1);
  EXPECT_EQ(ub[1], 7);
  EXPECT_EQ(lb[2], -2);
  EXPECT_EQ(ub[2], 4);
}
