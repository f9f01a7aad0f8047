/* A scripted optimizer problem behind OptimizerAccess, for driving the
   progress callbacks and the snapshots without the optimizer library. */
#ifndef QEN_RUN_TESTS_FAKE_OPTIMIZER_H
#define QEN_RUN_TESTS_FAKE_OPTIMIZER_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "snapshots.h"

namespace qen_test {

// Test data sits in plain containers that a test fills directly, and FakeAccess answers the
// OptimizerAccess queries from them by casting the opaque pointers back. Problem calls expect a
// FakeProblem and pool calls a FakePool. Results are 0 for success and 1 for failure, and failures
// are scripted through missing map entries, sets of ids or a flag. The size attributes are stored
// apart from the vectors, so sizes() has to run again after columns or rows are added or removed.
struct FakeColumn {
  std::string name;
  double lb = 0, ub = 1e20;
  char type = 'C';
  std::vector<std::pair<int, double>> entries; /* (row, value) */
};
struct FakeRow {
  std::string name;
  double rhs = 0, range = 0;
  char type = 'L';
};

// The solution vectors are indexed without a length check: x and dj need one value per column,
// slack and dual one per row, before a solution is read.
struct FakeProblem {
  std::map<int, int> ints;
  std::map<int, double> dbls;
  std::map<int, int> controls;
  std::vector<FakeColumn> cols;
  std::vector<FakeRow> rows;
  std::vector<double> obj;
  std::vector<double> x, slack, dual, dj;  /* the LP and MIP solution */
  FakeProblem *master = nullptr;
  // Looked up by both intAttr and dblAttr, so an id listed here fails in either even when a value
  // is stored for it; intControl ignores the set.
  std::set<int> failingAttrs;
  bool failMipSol = false;
  void sizes() {
    ints[1214] = ints[1018] = static_cast<int>(cols.size());
    ints[1124] = ints[1001] = static_cast<int>(rows.size());
    // A value the test has already stored under this id survives repeated calls, while the counts
    // above are overwritten.
    if (!ints.count(1026)) ints[1026] = 1;
  }
};

struct FakePool {
  struct Sol { int id; double obj; std::vector<double> x, slack; };
  std::vector<Sol> sols;                  /* best first */
  std::set<int> failGetSol;               /* ids whose values cannot be read */
};

class FakeAccess : public qen::OptimizerAccess {
  static FakeProblem *F(void *p) { return static_cast<FakeProblem *>(p); }
  static FakePool *Pl(void *p) { return static_cast<FakePool *>(p); }

public:
  int copies = 0;
  int intAttr(void *p, int id, int *v) override {
    auto *f = F(p);
    // The count test comes first because operator[] would insert a zero for a missing id and make
    // it look present. On failure *v stays as it was.
    if (f->failingAttrs.count(id) || !f->ints.count(id)) return 1;
    *v = f->ints[id];
    return 0;
  }
  int dblAttr(void *p, int id, double *v) override {
    auto *f = F(p);
    if (f->failingAttrs.count(id) || !f->dbls.count(id)) return 1;
    *v = f->dbls[id];
    return 0;
  }
  int intControl(void *p, int id, int *v) override {
    auto *f = F(p);
    if (!f->controls.count(id)) return 1;
    *v = f->controls[id];
    return 0;
  }
  void *master(void *p) override { return F(p)->master; }
  std::string name(void *p, int type, int i) override {
    auto *f = F(p);
    return type == 1 ? f->rows.at(static_cast<size_t>(i)).name : f->cols.at(static_cast<size_t>(i)).name;
  }
  int column(void *p, int j, double *lb, double *ub, int *nz, char *type) override {
    const FakeColumn &c = F(p)->cols.at(static_cast<size_t>(j));
    *lb = c.lb; *ub = c.ub; *nz = static_cast<int>(c.entries.size()); *type = c.type;
    return 0;
  }
  int row(void *p, int i, double *rhs, double *range, int *nz, char *type) override {
    auto *f = F(p);
    const FakeRow &r = f->rows.at(static_cast<size_t>(i));
    *rhs = r.rhs; *range = r.range; *type = r.type;
    int n = 0;
    // Entries are stored by column, so a row's count needs a scan of them all. In smallProblem,
    // row 1 is found in x(1) and y, giving 2.
    for (auto &c : f->cols)
      for (auto &e : c.entries) n += e.first == i;
    *nz = n;
    return 0;
  }
  int rowEntries(void *p, int i, std::vector<int> *cols, std::vector<double> *vals) override {
    cols->clear(); vals->clear();
    auto *f = F(p);
    for (size_t j = 0; j < f->cols.size(); ++j)
      for (auto &e : f->cols[j].entries)
        if (e.first == i) { cols->push_back(static_cast<int>(j)); vals->push_back(e.second); }
    return 0;
  }
  int columnEntries(void *p, int j, std::vector<double> *vals) override {
    vals->clear();
    for (auto &e : F(p)->cols.at(static_cast<size_t>(j)).entries) vals->push_back(e.second);
    return 0;
  }
  int objective(void *p, int n, std::vector<double> *obj) override {
    *obj = F(p)->obj;
    // Pads a short objective with zeros and cuts a long one, so the caller gets exactly n
    // coefficients.
    obj->resize(static_cast<size_t>(n), 0.0);
    return 0;
  }
  int lpSolution(void *p, double *x, double *slack, double *dual, double *dj) override {
    auto *f = F(p);
    for (size_t j = 0; j < f->cols.size(); ++j) { x[j] = f->x[j]; dj[j] = f->dj[j]; }
    for (size_t i = 0; i < f->rows.size(); ++i) { slack[i] = f->slack[i]; dual[i] = f->dual[i]; }
    return 0;
  }
  int mipSolution(void *p, double *x, double *slack) override {
    auto *f = F(p);
    if (f->failMipSol) return 1;
    for (size_t j = 0; j < f->cols.size(); ++j) x[j] = f->x[j];
    for (size_t i = 0; i < f->rows.size(); ++i) slack[i] = f->slack[i];
    return 0;
  }
  int poolCount(void *mse, int *n) override {
    *n = static_cast<int>(Pl(mse)->sols.size());
    return 0;
  }
  int poolSolutionId(void *mse, int k, int *id) override {
    auto *pl = Pl(mse);
    if (k < 1 || static_cast<size_t>(k) > pl->sols.size()) return 1;
    *id = pl->sols[static_cast<size_t>(k - 1)].id;
    return 0;
  }
  int poolObjective(void *mse, int id, double *v) override {
    for (auto &s : Pl(mse)->sols) if (s.id == id) { *v = s.obj; return 0; }
    return 1;
  }
  int poolSolution(void *msp, int id, double *x, int n) override {
    auto *pl = Pl(msp);
    // Affects the values alone: poolObjective and poolSlack still answer for such an id.
    if (pl->failGetSol.count(id)) return 1;
    for (auto &s : pl->sols)
      if (s.id == id) { for (int j = 0; j < n; ++j) x[j] = s.x[static_cast<size_t>(j)]; return 0; }
    return 1;
  }
  int poolSlack(void *msp, void *, int id, double *slack, int n) override {
    for (auto &s : Pl(msp)->sols)
      if (s.id == id) {
        // Slacks of another length count as unreadable, which lets a test leave them empty to make
        // this call fail for any nonzero n.
        if (s.slack.size() != static_cast<size_t>(n)) return 1;
        for (int i = 0; i < n; ++i) slack[i] = s.slack[static_cast<size_t>(i)];
        return 0;
      }
    return 1;
  }
  void *copyProblem(void *dest, void *src, const char *) override {
    ++copies;
    // A null dest gets a new heap problem, which the caller gives back through destroyProblem. An
    // existing dest is overwritten, failure settings included, and also counts in copies.
    if (!dest) dest = new FakeProblem;
    *F(dest) = *F(src);
    // The assignment copied the source's master pointer as well; clearing it makes the copy report
    // no master.
    F(dest)->master = nullptr;
    return dest;
  }
  void destroyProblem(void *p) override { delete F(p); }
};

/* A small problem: three columns x(1), x(2), y, two rows cap1, cap2. */
inline FakeProblem smallProblem() {
  FakeProblem f;
  f.cols = {{"x(1)", 0, 10, 'I', {{0, 1.0}, {1, 2.0}}},
            {"x(2)", 0, 10, 'I', {{0, 1.0}}},
            {"y", 0, 1e20, 'C', {{1, 0.05}}}};
  f.rows = {{"cap1", 4, 0, 'L'}, {"cap2", 7, 0, 'G'}};
  f.obj = {1.0, 1e-13, 3.0};
  f.x = {1, 2, 3};
  f.dj = {0.1, 0.2, 0.3};
  f.slack = {0.5, 1.5};
  f.dual = {-1, -2};
  // Has to follow the filling of cols and rows: it stores 3 columns and 2 rows for intAttr.
  f.sizes();
  return f;
}

} // namespace qen_test

#endif
