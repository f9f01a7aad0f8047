/* test_revise_file.cpp: revise files line by line: each record kind, the
 * lines that are ignored, the bad lines reported with their messages and
 * skipped, a failing change that stops the reading, and a file that
 * cannot be opened (nothing changed). */
#include "guards_test_util.h"

#include <fstream>
#include <functional>
#include <sstream>

// SetUp leaves a small synchronized problem, revise() feeds it text through a real file, and the
// helpers below read the result back from the optimizer. The members are public because the checks
// in the case table are lambdas that reach them through a ReviseFile reference.
class ReviseFile : public GuardsTest {
 public:
  /* x1..x3, rows r1, r2 (L, right-hand side 10), entries 1 + column */
  void SetUp() override {
    GuardsTest::SetUp();
    make(3, 2);
    ASSERT_EQ(slp_sync_dimensions(p), 0);
  }
  // The text is written in binary mode so that CR LF in a case reaches the reader unchanged on
  // every platform. The stream is a temporary: it is flushed and closed at the end of its
  // statement, before TSLPrevise opens the file.
  int revise(const std::string &text) {
    std::string f = guards_temp_path("revise.txt");
    std::ofstream(f, std::ios::binary) << text;
    int rc = TSLPrevise(p, f.c_str());
    remove(f.c_str());
    return rc;
  }
  // The optimizer problem written out as text. Two dumps compared as strings show whether anything
  // in the written model changed, without a getter for each item.
  std::string dump() {
    std::string f = guards_temp_path("dump.mps");
    EXPECT_EQ(TRNSwriteprob(o, f.c_str(), "m"), 0);
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    remove(f.c_str());
    return s.str();
  }
  char rowtype(int r) {
    char t = 0;
    TRNSgetrowtype(o, &t, r, r);
    return t;
  }
  // Row and column are 0-based. An entry that is not stored reads as 0, so a coefficient set to
  // zero and one removed from the matrix look the same here. The buffers hold 8 entries, ample for
  // columns of a two-row problem; a larger problem needs larger ones.
  double entry(int row, int col) {
    int start[2], idx[8], nz = 0;
    double val[8];
    EXPECT_EQ(TRNSgetcols(o, start, idx, val, 8, &nz, col, col), 0);
    for (int k = 0; k < nz; ++k)
      if (idx[k] == row) return val[k];
    return 0;
  }
  // Works for the getters that fill an array for an index range; passing i as both ends makes the
  // range one element long, so a single double is enough.
  double get(int (*f)(TRNSprob, double *, int, int), int i) {
    double v = 0;
    f(o, &v, i, i);
    return v;
  }
};

// One revise file and its expected outcome. An empty message together with rc 0 also demands that
// nothing at all was reported; with a nonzero rc the messages are left unchecked.
struct Case {
  const char *what;
  const char *text;
  int rc;
  const char *message;                     /* a message that must appear, or "" */
  std::function<void(ReviseFile &)> check; /* null: the problem is unchanged */
};

TEST_F(ReviseFile, EachLineKindAndEachBadLine) {
  // The files name rows and columns, the checks use 0-based indices: "x2 r1 2.5" is looked up as
  // entry(0, 1).
  const Case cases[] = {
      {"comments and empty lines", "* note\n\n*ROWS\n", 0, "", nullptr},
      {"row type", "ROWS\n g r1\n", 0, "",
       [](ReviseFile &t) { EXPECT_EQ(t.rowtype(0), 'G'); }},
      {"row type, CR LF", "ROWS\r\n  E\tr2\r\n", 0, "",
       [](ReviseFile &t) { EXPECT_EQ(t.rowtype(1), 'E'); }},
      {"matrix coefficient", "COLUMNS\n x2 r1 2.5\n", 0, "",
       [](ReviseFile &t) { EXPECT_EQ(t.entry(0, 1), 2.5); }},
      {"not a number reads 0", "COLUMNS\n x2 r1 abc\n", 0, "",
       [](ReviseFile &t) { EXPECT_EQ(t.entry(0, 1), 0.0); }},
      {"number prefix", "COLUMNS\n x3 r2 -1.5e1xyz\n", 0, "",
       [](ReviseFile &t) { EXPECT_EQ(t.entry(1, 2), -15.0); }},
      {"formula, the rest of the line", "COLUMNS\n x1  r2  =  x2 * x3 + 1\n", 0, "",
       [](ReviseFile &t) { EXPECT_EQ(t.coef_text(1, 0), "x2 * x3 + 1"); }},
      {"formula without text", "COLUMNS\n x1 r2 =\n", 0, "", nullptr},
      {"right-hand side", "RHS\n set r2 7.5\n", 0, "",
       [](ReviseFile &t) { EXPECT_EQ(t.get(TRNSgetrhs, 1), 7.5); }},
      {"range", "RANGES\n set r1 4\n", 0, "",
       [](ReviseFile &t) {
         // r1 starts as an L row with right-hand side 10. A range of 4 makes it a range row that
         // keeps 10 as its upper end and so reaches down to 6.
         EXPECT_EQ(t.rowtype(0), 'R');
         EXPECT_EQ(t.get(TRNSgetrhsrange, 0), 4.0);
         EXPECT_EQ(t.get(TRNSgetrhs, 0), 10.0);
       }},
      {"lower and upper bounds", "BOUNDS\n LO bnd x1 -3\n UP bnd x1 8\n", 0, "",
       [](ReviseFile &t) {
         // Both records name x1, so this also shows that setting the upper bound leaves the lower
         // bound just set in place.
         EXPECT_EQ(t.get(TRNSgetlb, 0), -3.0);
         EXPECT_EQ(t.get(TRNSgetub, 0), 8.0);
       }},
      {"fixed", "BOUNDS\n FX bnd x2 2\n", 0, "",
       [](ReviseFile &t) {
         EXPECT_EQ(t.get(TRNSgetlb, 1), 2.0);
         EXPECT_EQ(t.get(TRNSgetub, 1), 2.0);
       }},
      {"free", "BOUNDS\n FR bnd x3 0\n", 0, "",
       [](ReviseFile &t) {
         // Infinite bounds are tested as 1e20 or beyond in size, not against one exact value.
         EXPECT_LE(t.get(TRNSgetlb, 2), -1e20);
         EXPECT_GE(t.get(TRNSgetub, 2), 1e20);
       }},
      {"free without a value", "BOUNDS\n FR bnd x3\n", 0, "", nullptr},
      {"lower-case section", "rows\n g r1\n", 0,
       "Tarnel-SLP error: unidentified section in REVISE: rows", nullptr},
      {"word after the keyword", "ROWS  xy\n g r1\n", 0,
       "Tarnel-SLP error: unidentified section in REVISE: ROWS  xy", nullptr},
      {"name section", "NAME          revised\n g r1\n", 0, "", nullptr},
      {"data before any section", " g r1\nENDATA\n", 0, "", nullptr},
      {"row type unknown", "ROWS\n Q r1\n", 0,
       "Tarnel-SLP error: unidentified row type in REVISE:  Q r1", nullptr},
      {"row unknown", "ROWS\n g nope\n", 0, "Tarnel-SLP error: unidentified row in REVISE:  g nope",
       nullptr},
      {"column unknown", "COLUMNS\n nope r1 1\n", 0,
       "Tarnel-SLP error: unidentified column in REVISE:  nope r1 1", nullptr},
      {"bound type unknown", "BOUNDS\n MI bnd x1 0\n", 0,
       "Tarnel-SLP error: unidentified bound type in REVISE:  MI bnd x1 0", nullptr},
      {"bound type compared with case", "BOUNDS\n lo bnd x1 0\n", 0,
       "Tarnel-SLP error: unidentified bound type in REVISE:  lo bnd x1 0", nullptr},
      {"bad line skipped, reading goes on", "ROWS\n g nope\n g r2\n", 0, "unidentified row",
       [](ReviseFile &t) { EXPECT_EQ(t.rowtype(1), 'G'); }},
      {"a failing change stops the reading", "RHS\n s r1 5\n s r2 1e30\n s r1 6\n", TRNS_ERR_ARG,
       "",
       [](ReviseFile &t) {
         // There is no rollback: the first record stays in force. The second is refused, so r2
         // keeps 10, and the third is not reached, or r1 would read 6.
         EXPECT_EQ(t.get(TRNSgetrhs, 0), 5.0);
         EXPECT_EQ(t.get(TRNSgetrhs, 1), 10.0);
       }},
  };
  // Each case starts from a fresh problem. The first TearDown matches the SetUp the test framework
  // has already run, and the last SetUp is matched by the framework's own TearDown, so the calls
  // stay paired.
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    // Cleared after SetUp, so that only messages from the revise call are counted.
    msgs.clear();
    std::string before = dump();
    EXPECT_EQ(revise(c.text), c.rc) << c.what;
    // Exactly one report is expected, so a bad line that is reported twice fails too. In the other
    // branch msgs[0] is evaluated only when the comparison fails, which means there is a message
    // to show.
    if (c.message[0]) EXPECT_EQ(count(c.message), 1) << c.what;
    else if (c.rc == 0) { EXPECT_EQ(msgs.size(), 0u) << c.what << ": " << msgs[0]; }
    if (c.check) c.check(*this);
    else EXPECT_EQ(dump(), before) << c.what;
  }
}

// The path goes through a directory that is not expected to exist, so the open itself fails.
TEST_F(ReviseFile, AFileThatCannotBeOpenedChangesNothing) {
  std::string before = dump();
  std::string missing = guards_temp_path("missing/none.txt");
  EXPECT_EQ(TSLPrevise(p, missing.c_str()), 32);
  EXPECT_EQ(count("cannot open file " + missing), 1);
  // Checked before the two null calls below, so whatever those report does not enter the count.
  EXPECT_EQ(msgs.size(), 1u);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(TSLPrevise(p, nullptr), 32);
  EXPECT_EQ(TSLPrevise(nullptr, "x"), 32);
}

/* Changes go through the optimizer's change functions: on an augmented
 * problem they are all let through by the guards. */
TEST_F(ReviseFile, AnAugmentedProblemTakesEveryRecordKind) {
  // Only the state bit is set; no augmentation is run, so the rows and columns are still those
  // made by SetUp.
  slp_ia(p, TSLP_STATE) |= GUARD_STATE_AUGMENTED;
  EXPECT_EQ(revise("ROWS\n G r1\nCOLUMNS\n x1 r1 3\nRHS\n s r1 2\nRANGES\n s r2 1\n"
                   "BOUNDS\n UP b x2 4\n"),
            0);
  // The sections build on each other within one file: r1 becomes G first, and its later
  // coefficient and right-hand side must not undo that.
  EXPECT_EQ(rowtype(0), 'G');
  EXPECT_EQ(entry(0, 0), 3.0);
  EXPECT_EQ(get(TRNSgetrhs, 0), 2.0);
  EXPECT_EQ(get(TRNSgetub, 1), 4.0);
}
