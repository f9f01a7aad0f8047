/* The console command handlers: words parsed and forwarded as the
 * commands specify, against recording routines in the forwarding table;
 * and TSLPboundtighten on a real optimizer problem. */
#include "slp_test_util.h"
#include "slp_tcl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unistd.h>

extern "C" {
// Declared by hand with C linkage, so the linker matches these by name alone and would not notice
// a changed parameter list. They share one shape: problem, word count, words, with the command's
// own name as word 0.
int slptcl_validatekkt(TSLPprob, int, char **);
int slptcl_setdeltatype(TSLPprob, int, char **);
int slptcl_ms_addpreset(TSLPprob, int, char **);
int slptcl_ms_addcontrol(TSLPprob, int, char **);
int slptcl_minim(TSLPprob, int, char **);
int slptcl_lpoptimize(TSLPprob, int, char **);
int slptcl_validate(TSLPprob, int, char **);
int slptcl_readprob(TSLPprob, int, char **);
int slptcl_writeprob(TSLPprob, int, char **);
int slptcl_writeamplsol(TSLPprob, int, char **);
int slptcl_setcurrentiv(TSLPprob, int, char **);
int slptcl_boundtighten(TSLPprob, int, char **);
int slptcl_ms_addiv(TSLPprob, int, char **);
int slptcl_construct(TSLPprob, int, char **);
int slptcl_presolve(TSLPprob, int, char **);
int slptcl_mipoptimize(TSLPprob, int, char **);
int slptcl_differentiate(TSLPprob, int, char **);
int slptcl_postsolve(TSLPprob, int, char **);
int slptcl_dumpcontrols(TSLPprob, int, char **);
int slptcl_dumpattributes(TSLPprob, int, char **);
int slptcl_global(TSLPprob, int, char **);
int slptcl_functioninstances(TSLPprob, int, char **);
int slptcl_readprobdb(TSLPprob, int, char **);
}

namespace {

// Shared log of the recording routines below. SetUp empties it; a test that runs several commands
// either clears it in between or counts on through the indices.
std::vector<std::string> calls;
// Formats into a fixed buffer of 512 bytes; vsnprintf cuts longer text short, so a very long
// argument would be logged incomplete.
std::string fmt(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}
int kkt(TSLPprob, int c, int q, int u, double t) {
  calls.push_back(fmt("kkt %d %d %d %g", c, q, u, t));
  return 0;
}
// Logs the count but just the first element of each array, which is enough because the command
// under test changes one column at a time.
int delta(TSLPprob, int n, const int *cols, const int *types, const double *v) {
  calls.push_back(fmt("delta %d %d %d %g", n, cols[0], types[0], v[0]));
  return 0;
}
// Stands in for the name lookup: a name starting with x is column 4, any other gives -1. It
// returns 0 in both cases, so an unknown name shows in *col and not in the return code.
int colindex(TSLPprob, const char *name, int *col) {
  *col = name[0] == 'x' ? 4 : -1;
  return 0;
}
int preset(TSLPprob, const char *, int number, int count, void *) {
  calls.push_back(fmt("preset %d %d", number, count));
  return 0;
}
// Integer settings are logged without the description and the others with it in brackets, so the
// closing call that names the job can be told apart from the settings before it.
int msctl(TSLPprob, const char *desc, int code, int isint, int iv, double dv) {
  calls.push_back(isint ? fmt("ctl %d %d", code, iv) : fmt("ctl [%s] %d %g", desc, code, dv));
  return 0;
}
// Leaves results behind as a solve would. 7 and 9 differ so that the test can see which of the two
// counts is copied on, and the odd return value 5 shows that the handler passes the code through.
int minim(TSLPprob p, const char *flags) {
  calls.push_back(fmt("minim %s", flags));
  p->ia[12001 - SLP_IA0] = 7;
  p->ia[12023 - SLP_IA0] = 9;
  p->ia[12022 - SLP_IA0] = 3;
  slp_dc(p, TSLP_OBJVAL) = 2.5;
  return 5;
}
int maxim(TSLPprob, const char *flags) {
  calls.push_back(fmt("maxim %s", flags));
  return 0;
}
int setint(TSLPprob, int id, int v) {
  calls.push_back(fmt("int %d %d", id, v));
  return 0;
}
int setdbl(TSLPprob, int id, double v) {
  calls.push_back(fmt("dbl %d %g", id, v));
  return 0;
}
int rowreport(TSLPprob, const char *row) {
  calls.push_back(fmt("row %s", row));
  return 0;
}
int fullvalidate(TSLPprob) {
  calls.push_back("validate");
  return 4;
}
// Also installed as the writeprob entry, so a logged "read" can come from either command.
int readprob(TSLPprob, const char *file, const char *flags) {
  calls.push_back(fmt("read %s [%s]", file, flags));
  return 0;
}
int writeampl(TSLPprob, const char *file, const char *flags) {
  calls.push_back(fmt("ampl %s [%s]", file, flags));
  return 0;
}
// Only control 6010 has a text; any other id yields an empty string, so a handler asking for the
// wrong control would not get "fromcontrol".
int strcontrol_set(TSLPprob, int id, char *buf, int size) {
  snprintf(buf, size, "%s", id == 6010 ? "fromcontrol" : "");
  return 0;
}
int setiv(TSLPprob, int all) {
  calls.push_back(fmt("setiv %d", all));
  return 0;
}
int presolved_yes(TSLPprob) { return 1; }

// Builds the writable char ** that the handlers take. The pointers refer to the strings held in s,
// so the object has to live until the handler returns. No null pointer ends the list; n() is its
// only bound.
struct args {
  std::vector<std::string> s;
  std::vector<char *> v;
  args(std::initializer_list<const char *> w) {
    // All strings are stored before the first pointer is taken: a later push_back could move the
    // strings and leave earlier pointers dangling.
    for (auto x : w) s.push_back(x);
    for (auto &x : s) v.push_back(&x[0]);
  }
  int n() { return (int)v.size(); }
  char **w() { return v.data(); }
};

class SlpTcl : public SlpTest {
 protected:
  TSLPprob p = nullptr;
  // Each test starts from a problem with 2 columns and 1 row, an empty call log and the default
  // forwarding table, and then replaces just the entries it wants to observe.
  void SetUp() override {
    SlpTest::SetUp();
    p = make_slp(make_lp(2, 1));
    record(p);
    calls.clear();
    slp_tcl_defaults();
  }
  // The forwarding table is global and outlives the fixture, so the recording routines are taken
  // out again before the next test runs.
  void TearDown() override {
    slp_tcl_defaults();
    SlpTest::TearDown();
  }
  // Looks for a part of the text in everything recorded so far, including messages of earlier
  // commands in the same test; clear msgs first where the message must come from the latest
  // command.
  bool said(const std::string &t) {
    for (auto &m : msgs)
      if (m.text.find(t) != std::string::npos) return true;
    return false;
  }
};

}  // namespace

TEST_F(SlpTcl, ValidatekktFlagsAndTolerance) {
  slp_tcl.validatekkt = kkt;
  // Flag letters may share one dash or come in separate words, and the word without a dash is the
  // tolerance. %g prints 1e-6 as 1e-06, hence the spelling expected below.
  args a{"validatekkt", "-mb", "-u", "1e-6"};
  EXPECT_EQ(0, slptcl_validatekkt(p, a.n(), a.w()));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("kkt 1 2 1 1e-06", calls[0]);
  // An unknown letter ends the command with 1 before anything is forwarded, so the log still holds
  // the single call from above.
  args b{"validatekkt", "-x"};
  EXPECT_EQ(1, slptcl_validatekkt(p, b.n(), b.w()));
  EXPECT_TRUE(said("Unrecognised flag 'x' to validatekkt"));
  EXPECT_EQ(1u, calls.size());
}

TEST_F(SlpTcl, SetdeltatypeTypesAndUsage) {
  slp_tcl.chgdeltatype = delta;
  slp_tcl.colindex = colindex;
  // Type names are case sensitive and both the variable and the step are required; otherwise the
  // answer is -3 with the usage line and nothing is forwarded. The 4 in each expected call is the
  // column that the lookup stub gives for x.
  struct { std::vector<const char *> w; int rc; const char *call; } cases[] = {
      {{"setdeltatype", "INTEGER", "x", "1"}, 0, "delta 1 4 2 1"},
      {{"setdeltatype", "SEMICONT", "x", "0.5"}, 0, "delta 1 4 1 0.5"},
      {{"setdeltatype", "EXPLORE", "x", "2"}, 0, "delta 1 4 3 2"},
      {{"setdeltatype", "integer", "x", "1"}, -3, nullptr},
      {{"setdeltatype", "INTEGER", "x"}, -3, nullptr},
  };
  for (auto &c : cases) {
    calls.clear();
    std::vector<std::string> s(c.w.begin(), c.w.end());
    std::vector<char *> v;
    for (auto &x : s) v.push_back(&x[0]);
    EXPECT_EQ(c.rc, slptcl_setdeltatype(p, (int)v.size(), v.data()));
    if (c.call) {
      ASSERT_EQ(1u, calls.size());
      EXPECT_EQ(c.call, calls[0]);
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_TRUE(said("Usage: setdeltatype [INTEGER|SEMICONT|EXPLORE] variable stepvalue"));
    }
  }
}

TEST_F(SlpTcl, MsAddpresetPresetsAndCounts) {
  slp_tcl.msaddpreset = preset;
  // Without a count, solvers forwards 2147483647, the largest int, and initialvalues forwards 100;
  // a count given as the third word replaces the default, as the 7 does. Bad or missing presets
  // return 1 and forward nothing.
  struct { std::vector<const char *> w; int rc; const char *call; const char *msg; } cases[] = {
      {{"ms_addpreset", "solvers"}, 0, "preset 1 2147483647",
       "Added solver variations to the multistart pool"},
      {{"ms_addpreset", "initialvalues"}, 0, "preset 0 100",
       "Added 100 initial points to the multistart pool"},
      {{"ms_addpreset", "initialfiltered", "7"}, 0, "preset 6 7",
       "Added 7 initial points to the multistart pool"},
      {{"ms_addpreset", "bogus"}, 1, nullptr, "Unrecognised preset: bogus"},
      {{"ms_addpreset"}, 1, nullptr, "Missing preset"},
  };
  for (auto &c : cases) {
    calls.clear();
    std::vector<std::string> s(c.w.begin(), c.w.end());
    std::vector<char *> v;
    for (auto &x : s) v.push_back(&x[0]);
    EXPECT_EQ(c.rc, slptcl_ms_addpreset(p, (int)v.size(), v.data()));
    if (c.call) {
      ASSERT_EQ(1u, calls.size());
      EXPECT_EQ(c.call, calls[0]);
    } else {
      EXPECT_TRUE(calls.empty());
    }
    EXPECT_TRUE(said(c.msg)) << c.msg;
  }
  slp_tcl.presolved = presolved_yes;
  // In a presolved problem the refusal does not show in the return value, which stays 0. It shows
  // in the message and in the error trap attribute, which rises by one, so the old value is kept
  // for comparison.
  int before = slp_ia(p, TSLP_ERRORTRAP);
  args a{"ms_addpreset", "solvers"};
  EXPECT_EQ(0, slptcl_ms_addpreset(p, a.n(), a.w()));
  EXPECT_TRUE(said("Cannot initiate multistart in a presolved problem"));
  EXPECT_EQ(before + 1, slp_ia(p, TSLP_ERRORTRAP));
}

TEST_F(SlpTcl, MsAddcontrolSettings) {
  slp_tcl.ms_addcontrol = msctl;
  // One word carries both settings, and blanks around the equals sign are optional. Each setting
  // is forwarded by its code, and a last call with code 0 and the quoted description closes the
  // job: 2 settings make 3 calls.
  args a{"ms_addcontrol", "TSLP_LOG=2 TSLP_ITERLIMIT = 50"};
  EXPECT_EQ(0, slptcl_ms_addcontrol(p, a.n(), a.w()));
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("ctl 12316 2", calls[0]);
  EXPECT_EQ("ctl " + std::to_string(slp_param_code("TSLP_ITERLIMIT")) + " 50", calls[1]);
  EXPECT_EQ("ctl ['custom run'] 0 0", calls[2]);
  EXPECT_TRUE(said("+integer control TSLP_LOG = 2"));
  EXPECT_TRUE(said("Added multistart job with 2 controls"));
  calls.clear();
  args b{"ms_addcontrol", "TSLP_LOG 2"};
  EXPECT_EQ(1, slptcl_ms_addcontrol(p, b.n(), b.w()));
  EXPECT_TRUE(said("Expected an = sign after TSLP_LOG"));
  // An unknown name is reported twice, first as unrecognised and then as having no usable type.
  // The log was cleared before the two faulty commands, so its being empty shows that neither
  // forwarded anything.
  args c{"ms_addcontrol", "NOSUCH=1"};
  EXPECT_EQ(1, slptcl_ms_addcontrol(p, c.n(), c.w()));
  EXPECT_TRUE(said("Unrecognised control: 'NOSUCH'"));
  EXPECT_TRUE(said("Unsupported control type for 'NOSUCH'"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(SlpTcl, SolveCommandsCopyResultsIntoTheOptimizerProblem) {
  slp_tcl.minim = minim;
  slp_tcl.maxim = maxim;
  slp_tcl.setintattrib = setint;
  slp_tcl.setdblattrib = setdbl;
  // The letters of all flag words are joined, "-ab" and "-c" giving "abc"; the lone dash adds no
  // letter and "name" is not passed on.
  args a{"minim", "-ab", "-c", "-", "name"};
  EXPECT_EQ(5, slptcl_minim(p, a.n(), a.w()));
  // Optimizer attribute 1009 receives the larger of SLP attributes 12001 and 12023, here max(7, 9)
  // = 9; 1013 takes the 3 from 12022, and 2003 takes the objective 2.5.
  std::vector<std::string> want = {"minim abc", "int 1009 9", "int 1013 3", "dbl 2003 2.5"};
  EXPECT_EQ(want, calls);
  calls.clear();
  // A sense of -1 sends the command to maxim instead of minim. lpoptimize puts its own letter l
  // after the user's letters, so "-d" arrives as "dl".
  slp_dc(p, TSLP_OBJSENSE) = -1;
  args b{"lpoptimize", "-d"};
  slptcl_lpoptimize(p, b.n(), b.w());
  EXPECT_EQ("maxim dl", calls[0]);
}

TEST_F(SlpTcl, ValidateFileNamesAndFlags) {
  slp_tcl.validate_console = rowreport;
  slp_tcl.validate = fullvalidate;
  // With row names the command reports row by row in the order given; without them it runs the
  // full validation and hands back its return value, 4 here.
  args a{"validate", "R1", "R2"};
  EXPECT_EQ(0, slptcl_validate(p, a.n(), a.w()));
  EXPECT_EQ((std::vector<std::string>{"row R1", "row R2"}), calls);
  calls.clear();
  args b{"validate"};
  EXPECT_EQ(4, slptcl_validate(p, b.n(), b.w()));
  EXPECT_EQ((std::vector<std::string>{"validate"}), calls);

  slp_tcl.readprob = readprob;
  slp_tcl.writeprob = readprob;
  calls.clear();
  args r{"readprob", "-x"};
  slptcl_readprob(p, r.n(), r.w());               /* named like the optimizer problem */
  // The fixture's problem has a name of its own, so the expected text is built from what the
  // optimizer reports.
  char name[256] = "";
  int len;
  TRNSgetprobname((TRNSprob)p->trns, name, sizeof name, &len);
  EXPECT_EQ(std::string("read ") + name + " [x]", calls[0]);
  // Installed halfway through so that the same words can be run with and without a name in the
  // control: once 6010 has a text, it takes precedence over the optimizer problem's name.
  slp_tcl.strcontrol = strcontrol_set;
  slptcl_readprob(p, r.n(), r.w());               /* string control 6010 first */
  EXPECT_EQ("read fromcontrol [x]", calls[1]);
  args wr{"writeprob", "-p", "out.mps", "other"};
  slptcl_writeprob(p, wr.n(), wr.w());            /* the first name, not 6010 */
  EXPECT_EQ("read out.mps [p]", calls[2]);

  slp_tcl.writeamplsol = writeampl;
  // Each flag word contributes just its first letter, so "-abc" and "-d" make "ad"; of several
  // file names the last one counts, unlike writeprob above.
  args am{"writeamplsol", "-abc", "-d", "first", "last"};
  slptcl_writeamplsol(p, am.n(), am.w());         /* the last name, first letters */
  EXPECT_EQ("ampl last [ad]", calls[3]);

  slp_tcl.setcurrentiv_console = setiv;
  // The log has not been cleared since the readprob commands, so these two calls land at positions
  // 4 and 5.
  args f{"setcurrentiv", "-f"}, g{"setcurrentiv"};
  slptcl_setcurrentiv(p, f.n(), f.w());
  slptcl_setcurrentiv(p, g.n(), g.w());
  EXPECT_EQ("setiv 1", calls[4]);
  EXPECT_EQ("setiv 0", calls[5]);
}

TEST_F(SlpTcl, Forwarders) {
  // No recording routine is installed here, so the commands run through the default entries of the
  // table.
  args a{"ms_addiv"};
  EXPECT_EQ(0, slptcl_ms_addiv(p, a.n(), a.w()));
  args c{"construct"};
  slptcl_construct(p, c.n(), c.w());
  EXPECT_FALSE(said("is not available in this build"));
  args d{"differentiate"};
  EXPECT_EQ(-3, slptcl_differentiate(p, d.n(), d.w()));
  args b{"boundtighten"};
  EXPECT_EQ(0, slptcl_boundtighten(p, b.n(), b.w()));
  // A null problem is answered with 8. The words passed along are those of another command and
  // play no part in that.
  EXPECT_EQ(8, slptcl_mipoptimize(nullptr, c.n(), c.w()));
}

TEST_F(SlpTcl, PresolveAndPostsolveSetAndClearThePresolvedState) {
  args s{"presolve"}, t{"postsolve"};
  EXPECT_EQ(0, slptcl_presolve(p, s.n(), s.w()));
  // Bit 0x20000000 of the state marks a presolved problem. The mask leaves the other state bits
  // out of the check, and postsolve has to come second because it clears what presolve set.
  EXPECT_NE(0, slp_ia(p, TSLP_STATE) & 0x20000000);
  EXPECT_EQ(0, slptcl_postsolve(p, t.n(), t.w()));
  EXPECT_EQ(0, slp_ia(p, TSLP_STATE) & 0x20000000);
}

TEST_F(SlpTcl, DumpsListWhatDiffersFromTheDefaults) {
  ASSERT_EQ(0, TSLPsetintcontrol(p, TSLP_LOG, 3));
  args c{"dumpcontrols"}, a{"dumpattributes"};
  EXPECT_EQ(0, slptcl_dumpcontrols(p, c.n(), c.w()));
  EXPECT_TRUE(said("TSLP_LOG = 3"));
  // Emptied so that the next search sees the attribute listing alone, not the control listing
  // before it.
  msgs.clear();
  EXPECT_EQ(0, slptcl_dumpattributes(p, a.n(), a.w()));
  EXPECT_TRUE(said("TSLP_ORIGINALCOLS = 2"));
}

TEST_F(SlpTcl, GlobalSolvesAndShowsItsResultInTheOptimizerProblem) {
  /* max C1 + C2 s.t. C1 + 2 C2 <= 10, C >= 0: 10 at C1 = 10 */
  TRNSprob o = (TRNSprob)p->trns;
  // -1 turns the solve into a maximization. A unit of C1 uses 1 of the row's 10 and a unit of C2
  // uses 2 for the same gain, so C1 = 10 yields 10 where C2 = 5 would yield 5.
  ASSERT_EQ(0, TSLPsetdblcontrol(p, TSLP_OBJSENSE, -1.0));
  args g{"global"};
  EXPECT_EQ(0, slptcl_global(p, g.n(), g.w()));
  double obj = 0;
  EXPECT_EQ(0, TRNSgetdblattrib(o, 2003, &obj));
  EXPECT_NEAR(10.0, obj, 1e-9);
  // Compared exactly, unlike the line above: the optimizer's attribute is a copy of the SLP
  // objective, so no rounding can come between them.
  EXPECT_EQ(slp_dc(p, TSLP_OBJVAL), obj);
  int iter = -1;
  EXPECT_EQ(0, TRNSgetintattrib(o, 1009, &iter));
  EXPECT_EQ(std::max(slp_ia(p, 12001), slp_ia(p, 12023)), iter);
  EXPECT_FALSE(said("is not available in this build"));
}

TEST_F(SlpTcl, FunctionInstancesOfAProblemWithoutThem) {
  // Without instances not even the heading is printed, and the command still succeeds.
  args f{"functioninstances"};
  EXPECT_EQ(0, slptcl_functioninstances(p, f.n(), f.w()));
  EXPECT_FALSE(said("Function instances:"));
}

TEST_F(SlpTcl, ReadprobdbFindsTheFileThroughTheDatabaseDirectories) {
  std::string dir = slp_temp_path("probdb");
  ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
  FILE *f = fopen((dir + "/small.mps").c_str(), "w");
  ASSERT_TRUE(f);
  fputs("NAME small\nROWS\n N obj\n L c1\nCOLUMNS\n    x obj 1 c1 1\n    y obj 2 c1 1\n"
        "    z obj 3 c1 1\nRHS\n    rhs c1 4\nENDATA\n", f);
  fclose(f);
  // The first directory does not exist, so the file is found only if the search carries on past it
  // to the second entry after the colon.
  setenv("TRNS_PROBDB", ("/nonexistent:" + dir).c_str(), 1);
  args r{"readprobdb", "-x", "small"};
  EXPECT_EQ(0, slptcl_readprobdb(p, r.n(), r.w()));
  int cols = 0;
  EXPECT_EQ(0, TRNSgetintattrib((TRNSprob)p->trns, 1018, &cols));
  // The fixture's problem has 2 columns, so 3 proves that the file's problem has taken its place.
  EXPECT_EQ(3, cols);
  char name[64] = "";
  int len = 0;
  TRNSgetprobname((TRNSprob)p->trns, name, sizeof name, &len);
  EXPECT_STREQ("small", name);
  args u{"readprobdb", "nosuchproblem"};
  EXPECT_EQ(TRNS_ERR_FILE, slptcl_readprobdb(p, u.n(), u.w()));
  // The bare file name small.mps already needs 10 bytes with its terminator, so 8 cannot hold the
  // path; the call reports an argument error, not a missing file.
  char path[8];
  EXPECT_EQ(TRNS_ERR_ARG, TRNSfindprobdb("small", path, sizeof path, 0));  /* no room */
  EXPECT_EQ(TRNS_ERR_ARG, TRNSfindprobdb("", path, sizeof path, 0));
  unsetenv("TRNS_PROBDB");
  EXPECT_EQ(TRNS_ERR_FILE, TRNSfindprobdb("small", path, sizeof path, 0));
  // The file goes first because rmdir removes only an empty directory.
  remove((dir + "/small.mps").c_str());
  rmdir(dir.c_str());
}

TEST_F(SlpTcl, BoundtightenOnAnOptimizerProblem) {
  // Starts at a value the call should not return, so the 2 below must have been written by it.
  int count = 7;
  EXPECT_EQ(0, TSLPboundtighten(p, &count));
  EXPECT_EQ(2, count);          /* C1 + 2 C2 <= 10 over [0, inf): C1 <= 10, C2 <= 5 */
  double ub = 0;
  // Reads the range from index 1 to 1, the second column alone: with C1 at its lower bound 0, C2
  // can reach 10 / 2 = 5.
  EXPECT_EQ(0, TRNSgetub((TRNSprob)p->trns, &ub, 1, 1));
  EXPECT_EQ(5.0, ub);
  EXPECT_EQ(0, TSLPboundtighten(p, nullptr));
  EXPECT_NE(0, TSLPboundtighten(nullptr, &count));
}

extern "C" int slptcl_allslpvars(TSLPprob, int, char **);

TEST_F(SlpTcl, AllslpvarsMakesEveryUserColumnAnSlpVariable) {
  args a{"allslpvars"};
  // Run on a problem with two columns, indices 0 and 1; both must have a variable record
  // afterwards. The second run shows that the command may be repeated.
  EXPECT_EQ(0, slptcl_allslpvars(p, a.n(), a.w()));
  EXPECT_NE(nullptr, slp_var_of(p, 0));
  EXPECT_NE(nullptr, slp_var_of(p, 1));
  EXPECT_EQ(0, slptcl_allslpvars(p, a.n(), a.w()));   /* already variables: unchanged */
}
