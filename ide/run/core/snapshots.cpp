#include "snapshots.h"

#include <cctype>
#include <cmath>

#include "trns.h"
#include "trns_pool.h"
#include "trns_revise.h"
#include "run_params.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlmodel.h"

namespace qen {

namespace {

class TrnsAccess final : public OptimizerAccess {
  static TRNSprob P(void *p) { return static_cast<TRNSprob>(p); }

public:
  int intAttr(void *p, int id, int *v) override { return TRNSgetintattrib(P(p), id, v); }
  int dblAttr(void *p, int id, double *v) override { return TRNSgetdblattrib(P(p), id, v); }
  int intControl(void *p, int id, int *v) override { return TRNSgetintcontrol(P(p), id, v); }
  void *master(void *p) override {
    TRNSprob m = nullptr;
    if (TRNSgetprobmaster(P(p), &m) != 0) return nullptr;
    return m;
  }
  std::string name(void *p, int type, int i) override {
    /* the name as given: one that was never given reads as empty */
    int len = 0;
    if (TRNSgetnamelist(P(p), type, nullptr, 0, &len, i, i) != 0 || len < 1) return std::string();
    std::string buf(static_cast<size_t>(len) + 1, '\0');
    if (TRNSgetnamelist(P(p), type, &buf[0], len + 1, nullptr, i, i) != 0) return std::string();
    buf.resize(static_cast<size_t>(len));
    return buf;
  }
  int column(void *p, int j, double *lb, double *ub, int *nz, char *type) override {
    int rc = TRNSgetlb(P(p), lb, j, j) | TRNSgetub(P(p), ub, j, j) |
             TRNSgetcoltype(P(p), type, j, j);
    return rc | TRNSgetcols(P(p), nullptr, nullptr, nullptr, 0, nz, j, j);
  }
  int row(void *p, int i, double *rhs, double *range, int *nz, char *type) override {
    int rc = TRNSgetrhs(P(p), rhs, i, i) | TRNSgetrhsrange(P(p), range, i, i) |
             TRNSgetrowtype(P(p), type, i, i);
    return rc | TRNSgetrows(P(p), nullptr, nullptr, nullptr, 0, nz, i, i);
  }
  int rowEntries(void *p, int i, std::vector<int> *cols, std::vector<double> *vals) override {
    int nz = 0;
    if (TRNSgetrows(P(p), nullptr, nullptr, nullptr, 0, &nz, i, i) != 0) return 1;
    cols->assign(static_cast<size_t>(nz) + 1, 0);
    vals->assign(static_cast<size_t>(nz) + 1, 0.0);
    int start[2] = {0, 0}, got = 0;
    if (TRNSgetrows(P(p), start, cols->data(), vals->data(), nz, &got, i, i) != 0) return 1;
    if (got > nz) return 1;
    cols->resize(static_cast<size_t>(got));
    vals->resize(static_cast<size_t>(got));
    return 0;
  }
  int columnEntries(void *p, int j, std::vector<double> *vals) override {
    int nz = 0;
    if (TRNSgetcols(P(p), nullptr, nullptr, nullptr, 0, &nz, j, j) != 0) return 1;
    std::vector<int> idx(static_cast<size_t>(nz) + 1, 0);
    vals->assign(static_cast<size_t>(nz) + 1, 0.0);
    int start[2] = {0, 0}, got = 0;
    if (TRNSgetcols(P(p), start, idx.data(), vals->data(), nz, &got, j, j) != 0) return 1;
    if (got > nz) return 1;
    vals->resize(static_cast<size_t>(got));
    return 0;
  }
  int objective(void *p, int ncols, std::vector<double> *obj) override {
    obj->assign(static_cast<size_t>(ncols), 0.0);
    if (ncols <= 0) return 0;
    return TRNSgetobj(P(p), obj->data(), 0, ncols - 1);
  }
  int lpSolution(void *p, double *x, double *slack, double *dual, double *dj) override {
    return TRNSgetlpsol(P(p), x, slack, dual, dj);
  }
  int mipSolution(void *p, double *x, double *slack) override {
    return TRNSgetmipsol(P(p), x, slack);
  }
  int poolCount(void *mse, int *n) override {
    return TRNS_mse_getintattrib(static_cast<TRNSmse>(mse), TRNS_MSE_SOLUTIONS, n);
  }
  int poolSolutionId(void *mse, int k, int *id) override {
    int n = 0, total = 0;
    int rc = TRNS_mse_getsollist(static_cast<TRNSmse>(mse), TRNS_MSE_METRIC_MIPOBJECT, k, k, id,
                                 &n, &total);
    return rc != 0 || n != 1;
  }
  int poolObjective(void *mse, int id, double *v) override {
    int status = 0;
    int rc = TRNS_mse_getsolmetric(static_cast<TRNSmse>(mse), id, &status,
                                   TRNS_MSE_METRIC_MIPOBJECT, v);
    return rc != 0 || status != 0;
  }
  int poolSolution(void *msp, int id, double *x, int ncols) override {
    int status = 0, n = 0;
    if (ncols <= 0) return 0;
    int rc = TRNS_msp_getsol(static_cast<TRNSmsp>(msp), id, &status, x, nullptr, 0, ncols - 1, &n);
    return rc != 0 || status != 0;
  }
  void *copyProblem(void *dest, void *src, const char *name) override {
    TRNSprob d = P(dest);
    bool made = false;
    if (!d) {
      if (TRNScreateprob(&d) != 0) return nullptr;
      made = true;
    }
    if (TRNScopyprob(d, P(src), name) != 0) {
      if (made) TRNSdestroyprob(d);
      return nullptr;
    }
    return d;
  }
  void destroyProblem(void *p) override {
    if (p) TRNSdestroyprob(P(p));
  }
  int poolSlack(void *msp, void *p, int id, double *slack, int nrows) override {
    /* the slacks of the pool solution for the problem's rows */
    int status = 0, n = 0;
    if (nrows <= 0) return 1;
    int rc = TRNS_msp_getslack(static_cast<TRNSmsp>(msp), P(p), id, &status, slack, 0, nrows - 1, &n);
    return rc != 0 || status != 0 || n != nrows;
  }
};

std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

OptimizerAccess &trnsAccess() {
  static TrnsAccess access;
  return access;
}

std::string groupName(const std::string &name) {
  std::string t = trim(name);
  std::string g = t.substr(0, t.find_first_of("{[("));
  while (!g.empty() && isDigit(g.back())) g.pop_back();
  if (!g.empty()) return g;
  std::string r;
  for (char c : t)
    if (!isDigit(c)) r += c;
  return r;
}

std::string groupText(const std::string &name, char type) {
  std::string g = groupName(name);
  g += ' ';
  g += type;
  return g;
}

int decadeOf(double v) {
  v = std::fabs(v);
  if (!(v > 1e-16) || !std::isfinite(v)) return -1000;
  return static_cast<int>(std::floor(std::log10(v)));
}

namespace {
void count(double v, double *mn, double *mx, int *decades) {
  double a = std::fabs(v);
  if (!(a > 1e-16)) return;
  if (a < *mn) *mn = a;
  if (a > *mx) *mx = a;
  int d = decadeOf(a);
  if (d >= -20 && d <= 20) ++decades[d + 20];
}
} // namespace

void computeMatrixStatistics(OptimizerAccess &opt, void *p, MatrixStatistics *s) {
  *s = MatrixStatistics();
  int rows = 0, cols = 0;
  if (opt.intAttr(p, 1001, &rows) != 0) rows = 0;
  if (opt.intAttr(p, 1018, &cols) != 0) cols = 0;
  for (int j = 0; j < cols; ++j) {
    double lb = 0, ub = 0;
    int nz = 0;
    char type = 0;
    if (opt.column(p, j, &lb, &ub, &nz, &type) != 0) continue;
    count(lb, &s->minBound, &s->maxBound, s->boundDecades);
    count(ub, &s->minBound, &s->maxBound, s->boundDecades);
  }
  for (int i = 0; i < rows; ++i) {
    double rhs = 0, range = 0;
    int nz = 0;
    char type = 0;
    if (opt.row(p, i, &rhs, &range, &nz, &type) != 0) continue;
    count(rhs, &s->minRhs, &s->maxRhs, s->rhsDecades);
  }
  if (cols > 0) {
    std::vector<double> obj;
    if (opt.objective(p, cols, &obj) == 0)
      for (double c : obj) count(c, &s->minObj, &s->maxObj, s->objDecades);
  }
  if (rows > 0) {
    std::vector<double> vals;
    for (int j = 0; j < cols; ++j) {
      if (opt.columnEntries(p, j, &vals) != 0) continue;
      for (double v : vals) count(v, &s->minCoef, &s->maxCoef, s->coefDecades);
    }
  }
  s->computed = 1;
}

void SnapshotStore::say(const char *text) {
  if (output) output(text);
}

void SnapshotStore::clear() {
  snapshot = ProblemSnapshot();
  summary = MatrixBlockSummary();
}

void SnapshotStore::captureProblem(void *p, double lpObjective, bool rowsNewestFirst) {
  fetchColumns(p);
  fetchRows(p, lpObjective, rowsNewestFirst);
  if (sketchMatrix) {
    summary = MatrixBlockSummary();
    buildColumnGroups();
    buildRowGroupsAndBlocks(p);
  }
}

void SnapshotStore::fetchColumns(void *p) {
  int n = 0;
  if (opt_.intAttr(p, 1214, &n) != 0 || n < 0) n = 0;
  snapshot.solutions.clear();
  snapshot.objectiveValues.clear();
  snapshot.columns.assign(static_cast<size_t>(n), ColumnInfo());
  snapshot.columnOrder.assign(static_cast<size_t>(n), 0);
  snapshot.columnOrder2.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    ColumnInfo &c = snapshot.columns[static_cast<size_t>(i)];
    c.index = i;
    c.name = opt_.name(p, 2, i);
    double lb = kNoValue, ub = kNoValue;
    int nz = 0;
    char type = 0;
    opt_.column(p, i, &lb, &ub, &nz, &type);
    c.lower = lb;
    c.upper = ub;
    c.nonzeros = nz;
    c.type = type;
    c.groupText = groupText(c.name, type);
    snapshot.columnOrder[static_cast<size_t>(i)] = i;
    snapshot.columnOrder2[static_cast<size_t>(i)] = i;
  }
}

std::vector<int> rowsInMadeOrder(size_t rows, bool newestFirst) {
  std::vector<int> order(rows);
  for (size_t i = 0; i < rows; ++i) order[i] = static_cast<int>(newestFirst ? rows - 1 - i : i);
  return order;
}

RowPlacement::RowPlacement(size_t rows, bool newestFirst)
    : newestFirst_(newestFirst), rows_(rowsInMadeOrder(rows, newestFirst)), positions_(rows) {
  for (size_t at = 0; at < rows_.size(); ++at) positions_[static_cast<size_t>(rows_[at])] = static_cast<int>(at);
}

int RowPlacement::rowAt(int position) const {
  return position >= 0 && static_cast<size_t>(position) < rows_.size() ? rows_[static_cast<size_t>(position)] : -1;
}

int RowPlacement::positionOf(int row) const {
  return row >= 0 && static_cast<size_t>(row) < positions_.size() ? positions_[static_cast<size_t>(row)] : -1;
}

void SnapshotStore::fetchRows(void *p, double lpObjective, bool rowsNewestFirst) {
  int n = 0;
  if (opt_.intAttr(p, 1124, &n) != 0 || n < 0) n = 0;
  snapshot.rows.assign(static_cast<size_t>(n), RowInfoRecord());
  snapshot.rowsNewestFirst = rowsNewestFirst;
  snapshot.rowOrder = rowsInMadeOrder(static_cast<size_t>(n), rowsNewestFirst);
  for (int i = 0; i < n; ++i) {
    RowInfoRecord &r = snapshot.rows[static_cast<size_t>(i)];
    r.index = i;
    r.name = opt_.name(p, 1, i);
    double rhs = kNoValue, range = kNoValue;
    int nz = 0;
    char type = 0;
    opt_.row(p, i, &rhs, &range, &nz, &type);
    r.rhs = rhs;
    r.range = range;
    r.nonzeros = nz;
    r.type = type;
    r.groupText = groupText(r.name, type);
  }
  snapshot.objective = RowInfoRecord();
  snapshot.objective.activity = lpObjective;
  std::vector<double> obj;
  int nz = 0;
  if (opt_.objective(p, static_cast<int>(snapshot.columns.size()), &obj) == 0)
    for (double c : obj)
      if (std::fabs(c) > 1e-12) ++nz;
  snapshot.objective.nonzeros = nz;
}

void SnapshotStore::buildColumnGroups() {
  std::map<std::string, GroupEntry> groups;
  for (const ColumnInfo &c : snapshot.columns) {
    GroupEntry &g = groups[c.groupText];
    g.text = c.groupText;
    g.type = c.type;
    ++g.count;
  }
  summary.columnGroups.clear();
  for (auto &e : groups) summary.columnGroups.push_back(e.second);
}

void SnapshotStore::buildRowGroupsAndBlocks(void *p) {
  summary.rowGroups.clear();
  summary.blocks.clear();
  std::map<std::string, GroupEntry> groups;
  for (const RowInfoRecord &r : snapshot.rows) {
    GroupEntry &g = groups[r.groupText];
    g.text = r.groupText;
    g.type = r.type;
    ++g.count;
  }
  for (auto &e : groups) summary.rowGroups.push_back(e.second);
  const size_t ncols = snapshot.columns.size();
  std::vector<int> cols;
  std::vector<double> vals;
  for (const RowInfoRecord &r : snapshot.rows) {
    if (opt_.rowEntries(p, r.index, &cols, &vals) != 0) continue;
    for (int j : cols)
      if (j >= 0 && static_cast<size_t>(j) < ncols)
        ++summary.blocks[{r.groupText, snapshot.columns[static_cast<size_t>(j)].groupText}];
  }
  std::vector<double> obj;
  if (opt_.objective(p, static_cast<int>(ncols), &obj) == 0)
    for (size_t j = 0; j < obj.size() && j < ncols; ++j)
      if (std::fabs(obj[j]) > 1e-12) ++summary.blocks[{"*OBJECTIVE*", snapshot.columns[j].groupText}];
}

void SnapshotStore::resizeSolutions(int n) {
  snapshot.solutions.clear();
  snapshot.objectiveValues.clear();
  if (n <= 0) return;
  snapshot.solutions.assign(static_cast<size_t>(n),
                            std::vector<double>(snapshot.columns.size(), 0.0));
  snapshot.objectiveValues.assign(static_cast<size_t>(n), 0.0);
}

void SnapshotStore::storeSolution(const double *x, const double *slack, const double *dual,
                                  const double *reducedCost) {
  for (size_t j = 0; j < snapshot.columns.size(); ++j) {
    snapshot.columns[j].value = x ? x[j] : kNoValue;
    snapshot.columns[j].reducedCost = reducedCost ? reducedCost[j] : kNoValue;
  }
  for (size_t i = 0; i < snapshot.rows.size(); ++i) {
    RowInfoRecord &r = snapshot.rows[i];
    r.slack = slack ? slack[i] : kNoValue;
    r.dual = dual ? dual[i] : kNoValue;
    r.activity = slack ? r.rhs - slack[i] : kNoValue;
  }
}

bool SnapshotStore::checkProblemSize(void *p) {
  /* presolve state 0: no problem loaded, its size counts as 0 */
  int state = 0, cols = 0, rows = 0;
  if (opt_.intAttr(p, 1026, &state) == 0 && state != 0) {
    if (opt_.intAttr(p, 1214, &cols) != 0) cols = 0;
    if (opt_.intAttr(p, 1124, &rows) != 0) rows = 0;
  }
  const size_t nc = snapshot.columns.size(), nr = snapshot.rows.size();
  bool ok = isSlpProblem ? (static_cast<size_t>(cols) >= nc && static_cast<size_t>(rows) >= nr)
                         : (static_cast<size_t>(cols) == nc && static_cast<size_t>(rows) == nr);
  if (ok) return true;
  say("Size of problem matrix has changed");
  clear();
  return false;
}

void SnapshotStore::fetchSolution(void *p, bool mip, void *enumerator, void *pool) {
  if (!p) return;
  if (!checkProblemSize(p)) return;
  if (!mip) {
    int status = 0;
    if (opt_.intAttr(p, 1011, &status) == 0 && status > 2) mip = true;
  }
  if (mip)
    fetchMipSolution(p, enumerator, pool);
  else
    fetchLpSolution(p);
}

void SnapshotStore::fetchLpSolution(void *p) {
  int status = 0;
  if (opt_.intAttr(p, 1010, &status) != 0 || status != 1) {
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  const size_t nc = snapshot.columns.size(), nr = snapshot.rows.size();
  std::vector<double> x(nc + 1), dj(nc + 1), slack(nr + 1), dual(nr + 1);
  if (opt_.lpSolution(p, x.data(), slack.data(), dual.data(), dj.data()) != 0) {
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  storeSolution(x.data(), slack.data(), dual.data(), dj.data());
  /* the objective row's activity: the LP's objective value */
  double obj = 0;
  if (opt_.dblAttr(p, 2001, &obj) == 0) snapshot.objective.activity = obj;
}

bool SnapshotStore::storePoolSolution(void *p, int k, void *enumerator, void *pool, int ncols,
                                      int nrows, bool keep) {
  int id = 0;
  if (opt_.poolSolutionId(enumerator, k, &id) != 0) {
    say("Unexpected failure in TRNS_mse_getsollist");
    return false;
  }
  double obj = 0;
  if (keep) {
    if (opt_.poolObjective(enumerator, id, &obj) != 0) {
      say("Unexpected failure in TRNS_mse_getsolmetric");
      return false;
    }
    snapshot.objectiveValues[static_cast<size_t>(k - 1)] = obj;
  }
  std::vector<double> x(static_cast<size_t>(ncols) + 1, 0.0);
  if (opt_.poolSolution(pool, id, x.data(), ncols) != 0) {
    say("Unexpected failure in TRNS_msp_getsol");
    return false;
  }
  if (keep) {
    std::vector<double> &sol = snapshot.solutions[static_cast<size_t>(k - 1)];
    for (size_t j = 0; j < sol.size() && j < static_cast<size_t>(ncols); ++j) sol[j] = x[j];
  }
  if (!keep || k == 1) {
    std::vector<double> slack(static_cast<size_t>(nrows) + 1, 0.0);
    bool haveSlack = opt_.poolSlack(pool, p, id, slack.data(), nrows) == 0;
    storeSolution(x.data(), haveSlack ? slack.data() : nullptr, nullptr, nullptr);
  }
  return true;
}

void SnapshotStore::fetchMipSolution(void *p, void *enumerator, void *pool) {
  if (!checkProblemSize(p)) return;
  int ncols = 0, nrows = 0;
  if (opt_.intAttr(p, 1214, &ncols) != 0 || opt_.intAttr(p, 1124, &nrows) != 0) {
    say("Unexpected failure in TRNSgetintattrib");
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  if (enumerator) {
    int n = 0;
    if (opt_.poolCount(enumerator, &n) != 0) {
      say("Unexpected failure in TRNS_mse_getintattrib");
      storeSolution(nullptr, nullptr, nullptr, nullptr);
      return;
    }
    resizeSolutions(n);
    for (int k = 1; k <= n; ++k) {
      if (!storePoolSolution(p, k, enumerator, pool, ncols, nrows, true)) {
        storeSolution(nullptr, nullptr, nullptr, nullptr);
        return;
      }
    }
    return;
  }
  int found = 0, status = 0;
  if (opt_.intAttr(p, 1017, &found) != 0 || opt_.intAttr(p, 1011, &status) != 0) {
    say("Unexpected failure in TRNSgetintattrib");
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  if (found <= 0) {
    resizeSolutions(0);
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  resizeSolutions(1);
  double obj = 0;
  if (opt_.dblAttr(p, 2003, &obj) != 0) {
    say("Unexpected failure in TRNSgetdblattrib");
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  snapshot.objectiveValues[0] = obj;
  std::vector<double> x(static_cast<size_t>(ncols) + 1, 0.0), slack(static_cast<size_t>(nrows) + 1, 0.0);
  if (opt_.mipSolution(p, x.data(), slack.data()) != 0) {
    say("Unexpected failure in TRNSgetmipsol");
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  if (opt_.dblAttr(p, 2003, &obj) != 0) {
    say("Unexpected failure in TRNSgetdblattrib");
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  std::vector<double> &sol = snapshot.solutions[0];
  for (size_t j = 0; j < sol.size() && j < static_cast<size_t>(ncols); ++j) sol[j] = x[j];
  storeSolution(x.data(), slack.data(), nullptr, nullptr);
  snapshot.objectiveValues[0] = obj;
}

bool SnapshotStore::selectPoolSolution(void *p, int n, void *enumerator, void *pool) {
  if (!enumerator) return false;
  int count = 0;
  if (opt_.poolCount(enumerator, &count) != 0) {
    say("Unexpected failure in TRNS_mse_getintattrib");
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  if (n < 1 || n > count) {
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  int ncols = static_cast<int>(snapshot.columns.size());
  int nrows = static_cast<int>(snapshot.rows.size());
  if (!storePoolSolution(p, n, enumerator, pool, ncols, nrows, false)) {
    storeSolution(nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

void readSolutionHandles(TRNMmodel *model, void **enumerator, void **pool) {
  *enumerator = *pool = nullptr;
  vldso *dso = model ? TRNMfinddso("vltrns") : nullptr;
  if (!dso) return;
  int type = 0;
  vlcell c;
  c.r = 0;
  if (TRNMgetdsoparam(model, dso, "trns_problem", &type, &c) != 0) return;
  if ((type & 0xFFF) != TRNM_TYP_STRING || !c.s) return;
  uintptr_t e = 0, p = 0;
  if (!parseSolutionHandles(c.s, &e, &p)) return;
  *enumerator = reinterpret_cast<void *>(e);
  *pool = reinterpret_cast<void *>(p);
}

} // namespace qen
