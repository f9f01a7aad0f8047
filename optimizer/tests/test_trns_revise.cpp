/* Change callbacks, structural edits, settable attributes, names by
 * pointer and index, name lists, copies of controls and callbacks,
 * profiler sections (trns_revise.h). */
#include "trns_revise.h"
#include "trns_test_util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

/* The objective the clp command line reports for a written MPS file
 * (1e30 when it reports none). */
double clp_optimal_objective(const std::string &file) {
  // The 2>&1 merges both output streams, so the result line is found whichever stream clp prints
  // it on.
  std::string cmd = "clp " + file + " -solve 2>&1";
  FILE *pipe = popen(cmd.c_str(), "r");
  if (!pipe) return 1e30;
  char line[512];
  double theirs = 1e30;
  // Reading goes on to the end of the output, so if several lines match, the last one gives the
  // result.
  while (fgets(line, sizeof line, pipe))
    if (const char *s = strstr(line, "Optimal objective")) sscanf(s, "Optimal objective %lf", &theirs);
  pclose(pipe);
  return theirs;
}

// Record shared by the callbacks below: each receives its address as the void pointer and writes
// into it, and the tests read it afterwards. The row and column counters add up the number of
// items reported, not the number of calls. Nothing resets them within a test, so the expected
// values include what load() caused.
struct Counts {
  int ifallow = 0, addrows = 0, addcols = 0, delrows = 0, delcols = 0, reset = 0, names = 0;
  int lastchange = 0;
  // Codes in the order they were asked; a test clears it to look at one call alone.
  std::vector<int> changes;
  bool refuse = false;
  // Indices of the latest row deletion, followed by the row count seen at that moment. Deleting
  // row 1 of 4 gives {1, 4}.
  std::vector<int> deleted;
};

// Records the ask before answering, so a refused change is counted too. A non-zero return refuses;
// the message buffer is left untouched.
int cb_allow(TRNSprob, void *d, int change, char *) {
  Counts *c = (Counts *)d;
  c->ifallow++;
  c->lastchange = change;
  c->changes.push_back(change);
  return c->refuse ? 1 : 0;
}
int cb_addrows(TRNSprob, void *d, int n, const char *) {
  ((Counts *)d)->addrows += n;
  return 0;
}
int cb_addcols(TRNSprob, void *d, int n, const char *) {
  ((Counts *)d)->addcols += n;
  return 0;
}
// Besides counting, it queries the problem from inside the callback, which shows whether the
// deletion has already happened.
int cb_delrows(TRNSprob p, void *d, int n, const int *r, char *) {
  int rows = 0;
  TRNSgetintattrib(p, TRNS_ROWS, &rows);
  ((Counts *)d)->delrows += n;
  ((Counts *)d)->deleted.assign(r, r + n);
  ((Counts *)d)->deleted.push_back(rows);   /* asked before: the rows are still there */
  return 0;
}
int cb_delcols(TRNSprob, void *d, int n, const int *, char *) {
  ((Counts *)d)->delcols += n;
  return 0;
}
// The comma operator discards the count and returns 0, the success answer.
int cb_reset(TRNSprob, void *d) { return ((Counts *)d)->reset++, 0; }
int cb_names(TRNSprob, void *d) { return ((Counts *)d)->names++, 0; }

// Fixture with every change callback installed on p and pointing at the one Counts member. A test
// that sets a callback again replaces just that one; the others keep writing to c.
class TrnsRevise : public TrnsTest {
 protected:
  Counts c;
  void SetUp() override {
    TrnsTest::SetUp();
    // The callbacks go in before any load, so load() itself is asked about and counted: one
    // ifallow and one reset.
    ASSERT_EQ(TRNSsetcbrevisemodule_ifallowchange(p, cb_allow, &c), 0);
    ASSERT_EQ(TRNSsetcbrevisemodule_addrows(p, cb_addrows, &c), 0);
    ASSERT_EQ(TRNSsetcbrevisemodule_addcols(p, cb_addcols, &c), 0);
    ASSERT_EQ(TRNSsetcbrevisemodule_delrows(p, cb_delrows, &c), 0);
    ASSERT_EQ(TRNSsetcbrevisemodule_delcols(p, cb_delcols, &c), 0);
    ASSERT_EQ(TRNSsetcbrevisemodule_resetprob(p, cb_reset, &c), 0);
    ASSERT_EQ(TRNSsetcbrevisemodule_nameschanged(p, cb_names, &c), 0);
  }
  /* max x + y s.t. x + y <= 4 (R1), x + 3y <= 6 (R2) */
  void load() {
    // The matrix is given by columns: start[j] to start[j+1] delimits column j. Column 0 holds 1
    // and 1, column 1 holds 1 and 3, in rows 0 and 1.
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 1, 1, 3}, rhs[2] = {4, 6}, obj[2] = {-1, -2};
    ASSERT_EQ(TRNSloadlp(p, "rv", 2, 2, "LL", rhs, nullptr, obj, start, nullptr, rows, vals,
                         nullptr, nullptr),
              0);
  }
  /* A fingerprint of the whole problem: its MPS text. */
  std::string dump() {
    // Every call overwrites the same file, so the text is returned as a string and two states can
    // be compared.
    std::string f = trns_tempdir() + "/dump.mps";
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void; solve()
    // follows the same rule.
    EXPECT_EQ(TRNSwriteprob(p, f.c_str(), "m"), 0);
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  double solve() {
    EXPECT_EQ(TRNSlpoptimize(p, ""), 0);
    return dblattr(TRNS_LPOBJVAL);
  }
};

// Runs a table of edits in order on one problem, so each step works on what the earlier ones left.
// The lambdas capture by reference and share the locals above the table; the indices must stay
// valid as rows and columns come and go.
TEST_F(TrnsRevise, EveryChangingEntryPointAsksFirstAndReportsAfter) {
  load();
  EXPECT_EQ(c.ifallow, 1);
  EXPECT_EQ(c.reset, 1);
  int col = 0;
  double v = 3;
  char L = 'U';
  int row = 1;
  char t = 'G';
  struct Step {
    const char *what;
    std::function<int()> run;
    int change;
  } steps[] = {
      {"chgobj", [&] { return TRNSchgobj(p, 1, &col, &v); }, TRNS_FN_CHGOBJ},
      {"chgobjsense", [&] { return TRNSchgobjsense(p, -1); }, TRNS_FN_CHGOBJSENSE},
      {"chgbounds", [&] { return TRNSchgbounds(p, 1, &col, &L, &v); }, TRNS_FN_CHGBOUNDS},
      {"addnames", [&] { return TRNSaddnames(p, 2, "x", 0, 0); }, TRNS_FN_ADDNAMES},
      {"chgrowtype", [&] { return TRNSchgrowtype(p, 1, &row, &t); }, TRNS_FN_CHGROWTYPE},
      {"addrows", [&] {
         // Appends x + y >= 1 as row 2, which leaves three rows for the later deletion of row 1.
         int st = 0, cl[2] = {0, 1};
         double vl[2] = {1, 1}, rhs = 1;
         return TRNSaddrows(p, 1, 2, "G", &rhs, nullptr, &st, cl, vl);
       }, TRNS_FN_ADDROWS},
      {"addcols", [&] {
         int st = 0, rw = 0;
         double vl = 1, ob = 1;
         return TRNSaddcols(p, 1, 1, &ob, &st, &rw, &vl, nullptr, nullptr);
       }, TRNS_FN_ADDCOLS},
      {"delrows", [&] { return TRNSdelrows(p, 1, &row); }, TRNS_FN_DELROWS},
      {"delcols", [&] { return TRNSdelcols(p, 1, &col); }, TRNS_FN_DELCOLS},
      {"readprob", [&] {
         // The write happens inside the step, so the file holds the problem with all the earlier
         // edits.
         std::string f = trns_tempdir() + "/rv.mps";
         EXPECT_EQ(TRNSwriteprob(p, f.c_str(), "m"), 0);
         return TRNSreadprob(p, f.c_str(), "");
       }, TRNS_FN_READPROB},
  };
  for (auto &s : steps) {
    // Cleared for each step so that changes[0] is the first ask of this step and not one left from
    // the step before.
    c.changes.clear();
    EXPECT_EQ(s.run(), 0) << s.what << ": " << lasterror();
    /* reading a problem also sets its sense: a second ask */
    ASSERT_FALSE(c.changes.empty()) << s.what;
    EXPECT_EQ(c.changes[0], s.change) << s.what;
  }
  EXPECT_EQ(c.addrows, 1);
  EXPECT_EQ(c.addcols, 1);
  EXPECT_EQ(c.delrows, 1);
  EXPECT_EQ(c.delcols, 1);
  EXPECT_EQ(c.names, 1);
  // One reset from load() and one from readprob. Reading replaces the whole problem and leaves the
  // row and column counters at 1.
  EXPECT_EQ(c.reset, 2);
}

// Compares the MPS text before and after a series of refused edits, then solves to show that the
// problem still works.
TEST_F(TrnsRevise, ARefusalLeavesTheProblemAsItWas) {
  load();
  std::string before = dump();
  // Set after load() and dump(), since the load asks the same callback and would be refused as
  // well.
  c.refuse = true;
  int col = 0, row = 0;
  double v = 7, rhs = 1, vl[2] = {1, 1};
  int cl[2] = {0, 1}, st = 0;
  char b = 'B', t = 'E';
  EXPECT_EQ(TRNSchgobj(p, 1, &col, &v), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSchgbounds(p, 1, &col, &b, &v), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSchgobjsense(p, -1), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSaddnames(p, 1, "renamed", 0, 0), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSchgrowtype(p, 1, &row, &t), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSaddrows(p, 1, 2, "G", &rhs, nullptr, &st, cl, vl), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSaddcols(p, 1, 0, nullptr, &st, nullptr, nullptr, nullptr, nullptr), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSdelrows(p, 1, &row), TRNS_ERR_REFUSED);
  EXPECT_EQ(TRNSdelcols(p, 1, &col), TRNS_ERR_REFUSED);
  int start[3] = {0, 1, 2}, rows[2] = {0, 0};
  double vals[2] = {1, 1}, r1 = 1;
  EXPECT_EQ(TRNSloadlp(p, "other", 2, 1, "E", &r1, nullptr, nullptr, start, nullptr, rows, vals,
                       nullptr, nullptr),
            TRNS_ERR_REFUSED);
  // The callbacks that report a change stay silent when the allow callback refuses; the single
  // reset is from the first load.
  EXPECT_EQ(c.addrows + c.addcols + c.delrows + c.delcols + c.names, 0);
  EXPECT_EQ(c.reset, 1);
  EXPECT_EQ(dump(), before);
  c.refuse = false;
  EXPECT_NEAR(solve(), -4.0 - 1.0, 1e-9);  /* x = 3, y = 1 */
}

/* The clp command line solves the edited problem to the same optimum. */
TEST_F(TrnsRevise, StructuralEditsSolveLikeTheClpCommandLine) {
  load();
  // Two rows given by rows: x - y <= 1 and 2x + y <= 7. They become rows 2 and 3.
  int st[2] = {0, 2}, cl[4] = {0, 1, 0, 1};
  double vl[4] = {1, -1, 2, 1}, rhs[2] = {1, 7};
  ASSERT_EQ(TRNSaddrows(p, 2, 4, "LL", rhs, nullptr, st, cl, vl), 0);
  // A third column z with cost -3 and upper bound 1.5, entering rows 0, 2 and 3 but not row 1, the
  // one deleted next.
  int cst = 0, crw[3] = {0, 2, 3};
  double cvl[3] = {1, 1, 1}, cob = -3, cub = 1.5;
  ASSERT_EQ(TRNSaddcols(p, 1, 3, &cob, &cst, crw, cvl, nullptr, &cub), 0);
  int gone = 1;
  ASSERT_EQ(TRNSdelrows(p, 1, &gone), 0);
  // Row 1 was deleted while four rows were still present.
  EXPECT_EQ(c.deleted, (std::vector<int>{1, 4}));
  EXPECT_EQ(intattr(TRNS_ROWS), 3);
  EXPECT_EQ(intattr(TRNS_COLS), 3);
  double ours = solve();
  std::string f = trns_tempdir() + "/edited.mps";
  ASSERT_EQ(TRNSwriteprob(p, f.c_str(), "m"), 0);
  // By hand the optimum is x = 0, y = 2.5, z = 1.5, objective -9.5. A run of clp that reports
  // nothing yields 1e30, so it fails here.
  EXPECT_NEAR(ours, clp_optimal_objective(f), 1e-7);
}

TEST_F(TrnsRevise, EditsCheckTheirArgumentsWhole) {
  load();
  // With two rows and two columns, 5 and 9 are out of range, while twice names index 0 two times.
  int bad = 5, twice[2] = {0, 0}, st = 0, cl = 9;
  double v = 1;
  char t = 'X';
  EXPECT_EQ(TRNSdelrows(p, 1, &bad), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSchgrowtype(p, 1, twice, &t), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSaddrows(p, 1, 1, "L", &v, nullptr, &st, &cl, &v), TRNS_ERR_INDEX);
  EXPECT_EQ(c.ifallow, 1);  /* only the load: a refused argument asks nothing */
  // Column 0 is listed twice but removed once, so one of the two columns is left.
  EXPECT_EQ(TRNSdelcols(p, 2, twice), 0);  /* repeats count once */
  EXPECT_EQ(intattr(TRNS_COLS), 1);
}

// Kind 1 means rows and kind 2 columns, both for adding names and for looking them up; indices
// start at 0 within each kind.
TEST_F(TrnsRevise, NamePointersAndIndicesUseOneKindNumbering) {
  load();
  // Names are packed into one string with a zero byte between them: row 0 becomes cap, row 1 mix.
  ASSERT_EQ(TRNSaddnames(p, 1, "cap\0mix", 0, 1), 0);
  ASSERT_EQ(TRNSaddnames(p, 2, "x", 0, 0), 0);
  const char *s = nullptr;
  EXPECT_EQ(TRNSgetnamepointer(p, 1, &s, 1), 0);
  EXPECT_STREQ(s, "mix");
  EXPECT_EQ(TRNSgetnamepointer(p, 2, &s, 0), 0);
  EXPECT_STREQ(s, "x");
  EXPECT_EQ(TRNSgetnamepointer(p, 2, &s, 1), 0);
  // Column 1 was never named, so it answers with a default name that counts from 1.
  EXPECT_STREQ(s, "C2");
  EXPECT_EQ(TRNSgetnamepointer(p, 1, &s, 2), TRNS_ERR_INDEX);
  // s still pointed at the previous name, so null here shows that a failed lookup clears the
  // pointer.
  EXPECT_EQ(s, nullptr);
  int k = 0;
  EXPECT_EQ(TRNSgetindex(p, 1, "cap", &k), 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(TRNSgetindex(p, 2, "C2", &k), 0);
  EXPECT_EQ(k, 1);
  // An unknown name is no error: the call succeeds and the index is -1.
  EXPECT_EQ(TRNSgetindex(p, 2, "nope", &k), 0);
  EXPECT_EQ(k, -1);
}

TEST_F(TrnsRevise, OnlyTheChangeMarkCanBeSet) {
  load();
  EXPECT_EQ(intattr(TRNS_SLPCHANGED), 0);
  EXPECT_EQ(TRNSsetintattrib(p, TRNS_SLPCHANGED, -1), 0);
  EXPECT_EQ(intattr(TRNS_SLPCHANGED), -1);
  EXPECT_EQ(TRNSsetintattrib(p, TRNS_ROWS, 5), TRNS_ERR_TYPE);
  EXPECT_EQ(intattr(TRNS_ROWS), 2);
  void *owner = &c;
  EXPECT_EQ(TRNSsetTSLPproblem(p, owner), 0);
  // Cleared first, so that the check below sees what the getter wrote and not the old value.
  owner = nullptr;
  EXPECT_EQ(TRNSgetTSLPproblem(p, &owner), 0);
  EXPECT_EQ(owner, (void *)&c);
}

TEST_F(TrnsRevise, CopiesTakeControlsOrCallbacksButNeverTheChangeCallbacks) {
  load();
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXNODE, 77), 0);
  ASSERT_EQ(TRNScopycontrols(q, p), 0);
  int v = 0;
  EXPECT_EQ(TRNSgetintcontrol(q, TRNS_MAXNODE, &v), 0);
  EXPECT_EQ(v, 77);
  auto msg = [](TRNSprob, void *, const char *, int, int) {};
  ASSERT_EQ(TRNSsetcbmessage(p, msg, &c), 0);
  // Done before q is loaded by the copy below; had this also carried over the reset callback, that
  // load would raise c.reset to 2.
  ASSERT_EQ(TRNScopycallbacks(q, p), 0);
  TRNScbmessage f = nullptr;
  void *data = nullptr;
  EXPECT_EQ(TRNSgetcbmessage(q, &f, &data), 0);
  EXPECT_EQ(f, (TRNScbmessage)msg);
  EXPECT_EQ(data, (void *)&c);
  ASSERT_EQ(TRNScopyprob(q, p, "q"), 0);
  EXPECT_EQ(c.reset, 1);  /* q's load fired nothing of p's */
  EXPECT_EQ(TRNSdestroyprob(q), 0);
}

TEST(TrnsNameList, AddFindCopyRemove) {
  TRNSnamelist a = nullptr, b = nullptr;
  ASSERT_EQ(TRNS_nml_create(&a), 0);
  ASSERT_EQ(TRNS_nml_create(&b), 0);
  // Duplicates are kept: the list has three entries, and finding alpha gives the first, index 0.
  EXPECT_EQ(TRNS_nml_addnames(a, "alpha\0beta\0alpha", 0, 2), 0);
  int n = 0, k = 0;
  EXPECT_EQ(TRNS_nml_getnamecount(a, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(TRNS_nml_findname(a, "alpha", &k), 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(TRNS_nml_findname(a, "gamma", &k), 0);
  EXPECT_EQ(k, -1);
  // The list holds three names, so adding at index 5 would leave a gap and is refused.
  EXPECT_EQ(TRNS_nml_addnames(a, "x", 5, 5), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNS_nml_copynames(b, a), 0);
  // Removing entry 0 moves the rest down: beta becomes 0 and the second alpha becomes 1.
  EXPECT_EQ(TRNS_nml_removenames(b, 0, 0), 0);
  EXPECT_EQ(TRNS_nml_findname(b, "alpha", &k), 0);
  EXPECT_EQ(k, 1);
  char buf[32];
  int len = 0;
  EXPECT_EQ(TRNS_nml_getnames(b, 0, buf, sizeof buf, &len, 0, 1), 0);
  // The length is passed explicitly because the text contains zero bytes: 5 for beta and 6 for
  // alpha, terminators included.
  EXPECT_EQ(std::string(buf, len), std::string("beta\0alpha\0", 11));
  EXPECT_EQ(TRNS_nml_getnames(b, 0, buf, 3, &len, 0, 1), TRNS_ERR_ARG);
  EXPECT_EQ(TRNS_nml_destroy(a), 0);
  EXPECT_EQ(TRNS_nml_destroy(b), 0);
}

// A nested start of the same section only deepens it: two starts and two stops count as one, and a
// third stop has nothing to close.
TEST_F(TrnsRevise, ProfilerSectionsCountOutermostPairs) {
  EXPECT_EQ(TRNSprofiler_start(p, 102, 4), 0);
  EXPECT_EQ(TRNSprofiler_start(p, 102, 4), 0);
  EXPECT_EQ(TRNSprofiler_stop(p, 102, 4), 0);
  EXPECT_EQ(TRNSprofiler_stop(p, 102, 4), 0);
  EXPECT_EQ(TRNSprofiler_stop(p, 102, 4), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSprofilein(p, 1, 7), 0);
  EXPECT_EQ(TRNSprofileout(p, 1, 7), 0);
  int n = 0;
  double s = -1;
  EXPECT_EQ(TRNSprofiler_get(p, 102, &n, &s), 0);
  EXPECT_EQ(n, 1);
  EXPECT_GE(s, 0.0);
  // Section 7 of profilein is read back under 0x40000000 + 7, apart from the profiler_start
  // numbers. The seconds pointer may be null.
  EXPECT_EQ(TRNSprofiler_get(p, 0x40000000 + 7, &n, nullptr), 0);
  EXPECT_EQ(n, 1);
}

TEST_F(TrnsRevise, NamedProfilerSectionsAreKeptApartByName) {
  EXPECT_EQ(TRNSprofiler_startnamed(p, "FuncInstance_1", 2), 0);
  EXPECT_EQ(TRNSprofiler_startnamed(p, "FuncInstance_2", 2), 0);
  EXPECT_EQ(TRNSprofiler_stopnamed(p, "FuncInstance_2", 2), 0);
  EXPECT_EQ(TRNSprofiler_stopnamed(p, "FuncInstance_1", 2), 0);
  EXPECT_EQ(TRNSprofiler_startnamed(p, "FuncInstance_1", 2), 0);
  EXPECT_EQ(TRNSprofiler_stopnamed(p, "FuncInstance_1", 2), 0);
  EXPECT_EQ(TRNSprofiler_stopnamed(p, "FuncInstance_3", 2), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSprofiler_startnamed(p, nullptr, 2), TRNS_ERR_ARG);
  int n = -1;
  EXPECT_EQ(TRNSprofiler_getnamed(p, "FuncInstance_1", &n, nullptr), 0);
  // Two separate start and stop pairs, so the count is 2; the section nested inside the first pair
  // has its own count of 1.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(TRNSprofiler_getnamed(p, "FuncInstance_2", &n, nullptr), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(TRNSprofiler_getnamed(p, "unknown", &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(TRNSprofiler_get(p, 1, &n, nullptr), 0);   /* numbered sections untouched */
  EXPECT_EQ(n, 0);
}

}  // namespace

namespace {

/* Refuses with a message of its own: the allow callback for bounds, the
 * deletion callbacks always. */
int allow_names(TRNSprob, void *d, int fn, char *msg) {
  const char *name = "";
  TRNScf_getfunctionname(fn, &name);
  ((std::vector<std::string> *)d)->push_back(name);
  if (fn != TRNS_FN_CHGBOUNDS) return 0;
  snprintf(msg, 256, "no bounds today (%s)", name);
  return 1;
}
int refuse_delete(TRNSprob, void *, int, const int *, char *msg) {
  snprintf(msg, 256, "column is in use");
  return 1;
}
// Fails only when the reason is null, so the test using it also relies on TRNSaddcols passing no
// reason.
int fail_add(TRNSprob, void *, int, const char *reason) { return reason ? 0 : -1; }

// Same fixture under another suite name; its tests swap single callbacks for the ones above.
class TrnsReviseContract : public TrnsRevise {};

TEST_F(TrnsReviseContract, TheAllowCallbackGetsEachEntryPointsName) {
  load();
  std::vector<std::string> seen;
  ASSERT_EQ(TRNSsetcbrevisemodule_ifallowchange(p, allow_names, &seen), 0);
  int row = 0, col = 1;
  double v = 2;
  char u = 'U';
  EXPECT_EQ(TRNSchgcoef(p, row, col, 4.0), 0);
  EXPECT_EQ(TRNSchgrhsrange(p, 1, &row, &v), 0);
  EXPECT_EQ(TRNSchgbounds(p, 1, &col, &u, &v), TRNS_ERR_REFUSED);
  EXPECT_EQ(lasterror(), "no bounds today (TRNSchgbounds)");
  std::string f = trns_tempdir() + "/names.mps";
  ASSERT_EQ(TRNSwriteprob(p, f.c_str(), "m"), 0);
  EXPECT_EQ(TRNSreadprob(p, f.c_str(), ""), 0);
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNScopyprob(q, p, "copy"), 0);
  ASSERT_EQ(TRNScopyprob(p, q, "back"), 0);   /* p is replaced: it is asked */
  EXPECT_EQ(TRNSdestroyprob(q), 0);
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[0], "TRNSchgcoef");
  EXPECT_EQ(seen[1], "TRNSchgrhsrange");
  EXPECT_EQ(seen[2], "TRNSchgbounds");
  EXPECT_EQ(seen[3], "TRNSreadprob");
  // The search starts at entry 4 without fixing a position, because reading a problem can ask more
  // than once.
  EXPECT_NE(std::find(seen.begin() + 4, seen.end(), "TRNScopyprob"), seen.end());
  const char *name = "x";
  EXPECT_EQ(TRNScf_getfunctionname(0, &name), TRNS_ERR_ARG);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(TRNScf_getfunctionname(TRNS_FN_RESTORE, &name), 0);
  EXPECT_STREQ(name, "TRNSrestore");
}

TEST_F(TrnsReviseContract, ARefusedDeletionDeletesNothing) {
  load();
  std::string before = dump();
  ASSERT_EQ(TRNSsetcbrevisemodule_delcols(p, refuse_delete, nullptr), 0);
  int col = 0;
  EXPECT_EQ(TRNSdelcols(p, 1, &col), TRNS_ERR_REFUSED);
  EXPECT_EQ(lasterror(), "column is in use");
  EXPECT_EQ(intattr(TRNS_COLS), 2);
  EXPECT_EQ(dump(), before);
  /* the row callback is asked before the rows go (it saw two rows) */
  int row = 0;
  ASSERT_EQ(TRNSdelrows(p, 1, &row), 0);
  EXPECT_EQ(c.deleted, (std::vector<int>{0, 2}));
}

// Unlike a deletion callback, this one runs after the change: the call returns an error, yet the
// count has gone from 2 to 3.
TEST_F(TrnsReviseContract, AFailingAddCallbackIsReportedAndTheColumnStays) {
  load();
  ASSERT_EQ(TRNSsetcbrevisemodule_addcols(p, fail_add, nullptr), 0);
  int st = 0;
  EXPECT_EQ(TRNSaddcols(p, 1, 0, nullptr, &st, nullptr, nullptr, nullptr, nullptr),
            TRNS_ERR_REFUSED);
  EXPECT_EQ(intattr(TRNS_COLS), 3);
}

/* Ranges and single entries, solved here and by the clp command line. */
TEST_F(TrnsReviseContract, RangesAndSingleEntriesSolveLikeTheClpCommandLine) {
  load();
  int r0 = 0, r1 = 1;
  double w = 1.5, big = -2;
  ASSERT_EQ(TRNSchgrhsrange(p, 1, &r0, &w), 0);   /* 2.5 <= x + y <= 4 */
  ASSERT_EQ(TRNSchgcoef(p, 1, 0, 2.0), 0);        /* 2x + 3y <= 6 */
  char g = 'G';
  ASSERT_EQ(TRNSchgrowtype(p, 1, &r1, &g), 0);    /* 2x + 3y >= 6 */
  ASSERT_EQ(TRNSchgrhsrange(p, 1, &r1, &big), 0); /* 6 <= 2x + 3y <= 8 */
  char t[2];
  double rhs[2], rng[2];
  ASSERT_EQ(TRNSgetrowtype(p, t, 0, 1), 0);
  ASSERT_EQ(TRNSgetrhs(p, rhs, 0, 1), 0);
  ASSERT_EQ(TRNSgetrhsrange(p, rng, 0, 1), 0);
  // A row with a range reports type R, with its upper end as right-hand side and a positive width.
  // Row 1 was G with 6 and range -2, so it spans 6 to 8 and reads back as 8 and 2.
  EXPECT_EQ(std::string(t, 2), "RR");
  EXPECT_EQ(rhs[0], 4);
  EXPECT_EQ(rng[0], 1.5);
  EXPECT_EQ(rhs[1], 8);
  EXPECT_EQ(rng[1], 2);
  double ours = solve();
  std::string f = trns_tempdir() + "/ranged.mps";
  ASSERT_EQ(TRNSwriteprob(p, f.c_str(), "m"), 0);
  EXPECT_NEAR(ours, clp_optimal_objective(f), 1e-7);
  EXPECT_NEAR(ours, -16.0 / 3.0, 1e-7);  /* x = 0, y = 8/3 */
}

}  // namespace
