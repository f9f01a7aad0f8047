/* The presolved form the presolve callback sees: sizes, names, matrix,
 * bounds, right-hand sides and objective of the problem and of a copy made
 * there, against what presolve must make of a small LP by hand (a
 * singleton row becomes a bound, a fixed column moves into the right-hand
 * side and the objective constant, an empty row goes), and the copy's LP
 * optimum against the loaded problem's. Outside the callback the loaded
 * problem is untouched. */
#include "trns_revise.h"
#include "trns_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Columns y1 y2 y3 f; rows ra rb rc (a 3x3 core presolve cannot shrink:
 * every column in every row, each helped and hurt by its rows), s: y1 <= 4
 * (singleton), e: an empty row; f fixed at 2 in ra. Minimised, the optimum
 * is y = (1, 1, 1), objective 3 + 3 * 2 = 9. */
TrnsDense small_lp(int sense) {
  TrnsDense d;
  d.ncol = 4;
  d.nrow = 5;
  d.type = {'G', 'G', 'G', 'L', 'L'};
  d.rhs = {3, 1, 1, 4, 5};
  d.obj = {1, 1, 1, 3};
  for (double &c : d.obj) c *= sense;
  d.lb = {0, 0, 0, 2};
  d.ub = {10, 10, 10, 2};
  d.a = {1,  1,  -1, 1,  /* ra */
         1,  -1, 1,  0,  /* rb */
         -1, 1,  1,  0,  /* rc */
         1,  0,  0,  0,  /* s */
         0,  0,  0,  0}; /* e */
  return d;
}

void name_all(TRNSprob p) {
  const char rows[] = "ra\0rb\0rc\0s\0e";
  const char cols[] = "y1\0y2\0y3\0f";
  ASSERT_EQ(TRNSaddnames(p, 1, rows, 0, 4), 0);
  ASSERT_EQ(TRNSaddnames(p, 2, cols, 0, 3), 0);
}

std::vector<std::string> names_of(TRNSprob p, int type, int n) {
  std::vector<std::string> out;
  if (n <= 0) return out;
  int len = 0;
  if (TRNSgetnamelist(p, type, nullptr, 0, &len, 0, n - 1) != 0) return out;
  std::string buf(len + 1, '\0');
  if (TRNSgetnamelist(p, type, &buf[0], len + 1, &len, 0, n - 1) != 0) return out;
  for (size_t at = 0; at < (size_t)len;) {
    out.emplace_back(buf.c_str() + at);
    at += out.back().size() + 1;
  }
  return out;
}

/* What the presolve callback saw. */
struct PresolveSeen {
  int calls = 0;
  int rows = -1, cols = -1, elems = -1, ents = -1, sets = -1, members = -1;
  int origRows = -1, origCols = -1;
  std::vector<std::string> rowNames, colNames;
  TRNSprob copy = nullptr;
  int copyRc = -1;
  /* the loaded problem's results, which are not the form's */
  int lpsolRc = -1, mipsolRc = -1, rangeRc = -1, state = -1;
  int rowElems = -1;  /* the problem's own row read of all rows */
};

void on_presolve(TRNSprob p, void *data) {
  PresolveSeen *s = static_cast<PresolveSeen *>(data);
  ++s->calls;
  TRNSgetintattrib(p, 1001, &s->rows);
  TRNSgetintattrib(p, 1018, &s->cols);
  TRNSgetintattrib(p, 1006, &s->elems);
  TRNSgetintattrib(p, 1032, &s->ents);
  TRNSgetintattrib(p, 1004, &s->sets);
  TRNSgetintattrib(p, 1005, &s->members);
  TRNSgetintattrib(p, 1124, &s->origRows);
  TRNSgetintattrib(p, 1214, &s->origCols);
  s->rowNames = names_of(p, 1, s->rows);
  s->colNames = names_of(p, 2, s->cols);
  if (s->copy) s->copyRc = TRNScopyprob(s->copy, p, "presolvedcopy");
  std::vector<double> room(64);
  s->lpsolRc = TRNSgetlpsol(p, room.data(), room.data(), room.data(), room.data());
  s->mipsolRc = TRNSgetmipsol(p, room.data(), room.data());
  s->rangeRc = TRNSgetrowrange(p, room.data(), room.data(), room.data(), room.data());
  TRNSgetintattrib(p, 1026, &s->state);
  if (s->rows > 0) TRNSgetrows(p, nullptr, nullptr, nullptr, 0, &s->rowElems, 0, s->rows - 1);
}

/* The matrix of a problem, dense, row-major. */
std::vector<double> dense_of(TRNSprob p, int nr, int nc) {
  std::vector<double> a(nr * nc, 0.0);
  int nz = 0;
  if (nc == 0 || TRNSgetcols(p, nullptr, nullptr, nullptr, 0, &nz, 0, nc - 1) != 0) return a;
  std::vector<int> start(nc + 1), idx(nz > 0 ? nz : 1);
  std::vector<double> val(nz > 0 ? nz : 1);
  int got = 0;
  EXPECT_EQ(TRNSgetcols(p, start.data(), idx.data(), val.data(), nz, &got, 0, nc - 1), 0);
  for (int j = 0; j < nc; ++j)
    for (int k = start[j]; k < start[j + 1]; ++k) a[idx[k] * nc + j] = val[k];
  return a;
}

class TrnsPresolvedTest : public TrnsTest {
 protected:
  TRNSprob copy = nullptr;
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNScreateprob(&copy), 0);
    TRNSsetintcontrol(copy, TRNS_OUTPUTLOG, 0);
  }
  void TearDown() override {
    if (copy) {
      EXPECT_EQ(TRNSdestroyprob(copy), 0);
    }
    TrnsTest::TearDown();
  }
  double lp_objective(TRNSprob q) {
    EXPECT_EQ(TRNSlpoptimize(q, ""), 0);
    int st = 0;
    EXPECT_EQ(TRNSgetintattrib(q, TRNS_LPSTATUS, &st), 0);
    EXPECT_EQ(st, TRNS_LP_OPTIMAL);
    double v = 0;
    EXPECT_EQ(TRNSgetdblattrib(q, 2001, &v), 0);
    return v;
  }
};

} // namespace

TEST_F(TrnsPresolvedTest, CallbackSeesThePresolvedFormAndItsCopy) {
  for (int sense : {1, -1}) {
    SCOPED_TRACE(testing::Message() << "sense " << sense);
    TrnsDense d = small_lp(sense);
    ASSERT_EQ(d.load(p), 0);
    ASSERT_EQ(TRNSchgobjsense(p, sense), 0);
    name_all(p);
    /* a solution and ranging of the loaded problem before the solve */
    lp_objective(p);
    ASSERT_EQ(TRNSrange(p), 0);
    PresolveSeen seen;
    seen.copy = copy;
    ASSERT_EQ(TRNSaddcbpresolve(p, on_presolve, &seen, 0), 0);
    double optimum = lp_objective(p);
    EXPECT_NEAR(optimum, 9.0 * sense, 1e-9);
    ASSERT_EQ(seen.calls, 1);
    /* the form: rows ra rb rc, columns y1 y2 y3 */
    EXPECT_EQ(seen.rows, 3);
    EXPECT_EQ(seen.cols, 3);
    EXPECT_EQ(seen.elems, 9);
    EXPECT_EQ(seen.ents, 0);
    EXPECT_EQ(seen.origRows, 5);
    EXPECT_EQ(seen.origCols, 4);
    EXPECT_EQ(seen.rowNames, (std::vector<std::string>{"ra", "rb", "rc"}));
    EXPECT_EQ(seen.colNames, (std::vector<std::string>{"y1", "y2", "y3"}));
    ASSERT_EQ(seen.copyRc, 0);
    EXPECT_EQ(seen.lpsolRc, TRNS_ERR_NOSOL);
    EXPECT_EQ(seen.mipsolRc, TRNS_ERR_NOSOL);
    EXPECT_EQ(seen.rangeRc, TRNS_ERR_NOSOL);
    EXPECT_EQ(seen.state, 1);  /* loaded, no solution */
    EXPECT_EQ(seen.rowElems, 9);

    /* the copy holds it: the core untouched, f's 2 * 1 out of ra's right-hand
       side and 3 * 2 in the objective constant, s as y1's upper bound */
    int nr = 0, nc = 0;
    ASSERT_EQ(TRNSgetintattrib(copy, 1001, &nr), 0);
    ASSERT_EQ(TRNSgetintattrib(copy, 1018, &nc), 0);
    ASSERT_EQ(nr, 3);
    ASSERT_EQ(nc, 3);
    EXPECT_EQ(names_of(copy, 1, 3), seen.rowNames);
    EXPECT_EQ(names_of(copy, 2, 3), seen.colNames);
    EXPECT_EQ(dense_of(copy, 3, 3), (std::vector<double>{1, 1, -1, 1, -1, 1, -1, 1, 1}));
    double rhs[3], lb[3], ub[3], obj[3];
    char type[4] = {};
    ASSERT_EQ(TRNSgetrhs(copy, rhs, 0, 2), 0);
    ASSERT_EQ(TRNSgetrowtype(copy, type, 0, 2), 0);
    ASSERT_EQ(TRNSgetlb(copy, lb, 0, 2), 0);
    ASSERT_EQ(TRNSgetub(copy, ub, 0, 2), 0);
    ASSERT_EQ(TRNSgetobj(copy, obj, 0, 2), 0);
    EXPECT_EQ(std::string(type, 3), "GGG");
    EXPECT_NEAR(rhs[0], 1, 1e-12);
    EXPECT_NEAR(rhs[1], 1, 1e-12);
    EXPECT_NEAR(rhs[2], 1, 1e-12);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(lb[j], 0, 1e-12);
      EXPECT_NEAR(obj[j], sense, 1e-12);
    }
    EXPECT_NEAR(ub[0], 4, 1e-12);
    EXPECT_NEAR(ub[1], 10, 1e-12);
    EXPECT_NEAR(ub[2], 10, 1e-12);
    double objrhs = 0;
    ASSERT_EQ(TRNSgetdblattrib(copy, 2005, &objrhs), 0);
    EXPECT_NEAR(objrhs, -6.0 * sense, 1e-12);
    double csense = 0;
    ASSERT_EQ(TRNSgetdblattrib(copy, 2008, &csense), 0);
    EXPECT_EQ(csense, sense);
    /* the copy solves to the loaded problem's optimum */
    TRNSremovecbpresolve(copy, nullptr, nullptr);
    EXPECT_NEAR(lp_objective(copy), optimum, 1e-9);

    /* after the callback the problem is the loaded one again */
    EXPECT_EQ(intattr(1001), 5);
    EXPECT_EQ(intattr(1018), 4);
    EXPECT_EQ(intattr(1006), 11);
    std::vector<double> x(4);
    ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(x[3], 2, 1e-9);
    EXPECT_EQ(names_of(p, 1, 5), (std::vector<std::string>{"ra", "rb", "rc", "s", "e"}));
    EXPECT_EQ(intattr(1026), 1 | 128);
    int allRows = 0;
    ASSERT_EQ(TRNSgetrows(p, nullptr, nullptr, nullptr, 0, &allRows, 0, 4), 0);
    EXPECT_EQ(allRows, 11);
    ASSERT_EQ(TRNSrange(p), 0);
    std::vector<double> up(5);
    EXPECT_EQ(TRNSgetrowrange(p, up.data(), nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(TRNSremovecbpresolve(p, nullptr, nullptr), 0);
  }
}

/* Entities and sets carry over; problems without a presolved form here,
   and PRESOLVE 0, show the loaded sizes. */
TEST_F(TrnsPresolvedTest, EntitiesSetsAndLoadedForms) {
  struct Case {
    const char *what;
    int presolve;
    bool quadratic, withSet, infeasible;
    int rows, cols, ents, sets, members;
  } cases[] = {
      {"integer y1, set {y2, y3}", 1, false, true, false, 3, 3, 1, 1, 2},
      {"integer y1", 1, false, false, false, 3, 3, 1, 0, 0},
      {"quadratic objective", 1, true, false, false, 5, 4, 0, 0, 0},
      /* s: y1 <= -1 against y1 >= 0 */
      {"infeasible by presolve", 1, false, false, true, 5, 4, 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TrnsDense d = small_lp(1);
    if (c.infeasible) d.rhs[3] = -1;
    std::vector<int> start, idx;
    std::vector<double> val;
    d.columns(start, idx, val);
    if (c.quadratic) {
      int q1[] = {0}, q2[] = {0};
      double qv[] = {2};
      ASSERT_EQ(TRNSloadqp(p, "q", d.ncol, d.nrow, d.type.data(), d.rhs.data(), nullptr,
                           d.obj.data(), start.data(), nullptr, idx.data(), val.data(),
                           d.lb.data(), d.ub.data(), 1, q1, q2, qv),
                0);
    } else {
      char et[] = "I";
      int ec[] = {0};
      char st[] = "1";
      int ss[] = {0, 2}, sc[] = {1, 2};
      double ref[] = {1, 2};
      ASSERT_EQ(TRNSloadglobal(p, "g", d.ncol, d.nrow, d.type.data(), d.rhs.data(), nullptr,
                               d.obj.data(), start.data(), nullptr, idx.data(), val.data(),
                               d.lb.data(), d.ub.data(), 1, c.withSet ? 1 : 0, et, ec,
                               nullptr, st, ss, sc, ref),
                0);
    }
    name_all(p);
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_PRESOLVE, c.presolve), 0);
    PresolveSeen seen;
    seen.copy = copy;
    ASSERT_EQ(TRNSaddcbpresolve(p, on_presolve, &seen, 0), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    EXPECT_EQ(intattr(TRNS_LPSTATUS), c.infeasible ? TRNS_LP_INFEAS : TRNS_LP_OPTIMAL);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.rows, c.rows);
    EXPECT_EQ(seen.cols, c.cols);
    EXPECT_EQ(seen.ents, c.ents);
    EXPECT_EQ(seen.sets, c.sets);
    EXPECT_EQ(seen.members, c.members);
    EXPECT_EQ(seen.origRows, 5);
    EXPECT_EQ(seen.origCols, 4);
    ASSERT_EQ(seen.copyRc, 0);
    if (c.withSet) {
      char ct[3] = {};
      ASSERT_EQ(TRNSgetcoltype(copy, ct, 0, 2), 0);
      EXPECT_EQ(std::string(ct, 3), "ICC");
      /* the set's members are y2 and y3 of the copy */
      int nsets = 0, nmem = 0;
      ASSERT_EQ(TRNSgetintattrib(copy, 1004, &nsets), 0);
      ASSERT_EQ(TRNSgetintattrib(copy, 1005, &nmem), 0);
      EXPECT_EQ(nsets, 1);
      EXPECT_EQ(nmem, 2);
      EXPECT_EQ(names_of(copy, 2, 3), (std::vector<std::string>{"y1", "y2", "y3"}));
    }
    EXPECT_EQ(intattr(1001), 5);
    EXPECT_EQ(intattr(1018), 4);
    ASSERT_EQ(TRNSremovecbpresolve(p, nullptr, nullptr), 0);
  }
}

namespace {
/* The presolve line of the clp command line on an MPS file: rows, columns
   and elements after CLP's presolve in its initial solve; false when it
   reports none (presolve proved the problem infeasible). */
bool clp_presolved_sizes(const std::string &mps, int *rows, int *cols, int *elems) {
  std::string cmd = "clp " + mps + " -dualsimplex 2>&1";
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return false;
  char line[512];
  bool found = false;
  while (fgets(line, sizeof line, f))
    if (!found && std::sscanf(line, "Presolve %d (%*d) rows, %d (%*d) columns and %d", rows, cols,
                              elems) == 3)
      found = true;
  pclose(f);
  return found;
}
} // namespace

/* The sizes of the form against the clp command line's own presolve on the
   sample problems, and a copy of the form solving to the loaded problem's
   optimum; a problem presolve proves infeasible shows its loaded sizes. */
TEST_F(TrnsPresolvedTest, SampleSizesAreThoseOfClpsOwnPresolve) {
  for (const char *name : {"afiro", "brandy", "e226", "p0033", "lseu", "exmip1", "galenet"}) {
    SCOPED_TRACE(name);
    std::string mps = std::string(TRNS_SAMPLES) + name + ".mps";
    int rows = -1, cols = -1, elems = -1;
    bool presolved = clp_presolved_sizes(mps, &rows, &cols, &elems);
    ASSERT_EQ(TRNSreadprob(p, mps.c_str(), ""), 0);
    if (!presolved) {
      rows = intattr(1001);
      cols = intattr(1018);
      elems = intattr(1006);
    }
    PresolveSeen seen;
    seen.copy = copy;
    ASSERT_EQ(TRNSaddcbpresolve(p, on_presolve, &seen, 0), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.rows, rows);
    EXPECT_EQ(seen.cols, cols);
    EXPECT_EQ(seen.elems, elems);
    ASSERT_EQ(seen.copyRc, 0);
    if (presolved && intattr(TRNS_LPSTATUS) == TRNS_LP_OPTIMAL) {
      double optimum = dblattr(2001);
      TRNSremovecbpresolve(copy, nullptr, nullptr);
      EXPECT_NEAR(lp_objective(copy), optimum, 1e-7 * (1 + std::fabs(optimum)));
    }
    ASSERT_EQ(TRNSremovecbpresolve(p, nullptr, nullptr), 0);
  }
}
