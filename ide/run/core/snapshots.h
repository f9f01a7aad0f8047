/*
** Problem snapshots: what the result views read of the current optimizer
** problem without asking the optimizer while they paint. The rows and
** columns with names, types, bounds and the values of the current solution,
** the stored solutions of a MIP search (from its solution enumerator and
** pool), the block summary by groups of similarly named rows and columns,
** and the statistics of the problem's numbers by decade.
**
** Everything is read through `OptimizerAccess`, so that the callbacks and
** the tests can put a scripted problem in place of the optimizer;
** `trnsAccess()` is the optimizer library's own.
**
** One writer at a time: the fetches run on the thread of the problem's
** callback (holding the callbacks' lock) or of the run; the views read
** after a synchronous message.
*/
#ifndef QEN_RUN_SNAPSHOTS_H
#define QEN_RUN_SNAPSHOTS_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TRNMmodel;

namespace qen {

/* 1e30 stands for a value that is not available: the views print nothing. */
constexpr double kNoValue = 1e30;

/* What the IDE reads of an optimizer problem, its enumerator and its pool.
   Results: 0 success, anything else a failure. */
class OptimizerAccess {
public:
  virtual ~OptimizerAccess() = default;
  virtual int intAttr(void *p, int id, int *v) = 0;
  virtual int dblAttr(void *p, int id, double *v) = 0;
  virtual int intControl(void *p, int id, int *v) = 0;
  /* the master of a problem (a worker copy's original), else null */
  virtual void *master(void *p) = 0;
  /* name of row (type 1) or column (type 2) i in the runtime's encoding;
     empty when it has none */
  virtual std::string name(void *p, int type, int i) = 0;
  virtual int column(void *p, int j, double *lb, double *ub, int *nonzeros, char *type) = 0;
  virtual int row(void *p, int i, double *rhs, double *range, int *nonzeros, char *type) = 0;
  virtual int rowEntries(void *p, int i, std::vector<int> *cols, std::vector<double> *vals) = 0;
  virtual int columnEntries(void *p, int j, std::vector<double> *vals) = 0;
  virtual int objective(void *p, int ncols, std::vector<double> *obj) = 0;
  virtual int lpSolution(void *p, double *x, double *slack, double *dual, double *dj) = 0;
  virtual int mipSolution(void *p, double *x, double *slack) = 0;
  /* the enumerator: stored solutions, the identifier of the k-th (from 1)
     by objective, its objective */
  virtual int poolCount(void *mse, int *n) = 0;
  virtual int poolSolutionId(void *mse, int k, int *id) = 0;
  virtual int poolObjective(void *mse, int id, double *v) = 0;
  /* the pool: a stored solution's column values; its row slacks for the
     problem (0 only with status 0 and one value per row) */
  virtual int poolSolution(void *msp, int id, double *x, int ncols) = 0;
  virtual int poolSlack(void *msp, void *p, int id, double *slack, int nrows) = 0;
  /* copies src into dest (null: a new problem) under name; the copy, or
     null on failure (a new problem is then destroyed again) */
  virtual void *copyProblem(void *dest, void *src, const char *name) = 0;
  virtual void destroyProblem(void *p) = 0;
};

/* The optimizer library's access (problem handles are its problems). */
OptimizerAccess &trnsAccess();

struct ColumnInfo {
  int nonzeros = 0;
  double lower = kNoValue, upper = kNoValue;
  std::string name;
  int index = 0;
  double value = kNoValue, reducedCost = kNoValue;
  char type = 0;
  std::string groupText;
};

struct RowInfoRecord {
  int nonzeros = 0;
  double rhs = kNoValue, range = kNoValue;
  std::string name;
  int index = 0;
  double activity = kNoValue, slack = kNoValue, dual = kNoValue;
  char type = 0;
  std::string groupText;
};

struct ProblemSnapshot {
  std::vector<std::vector<double>> solutions;
  std::vector<double> objectiveValues;
  std::vector<int> columnOrder2;
  std::vector<ColumnInfo> columns;
  std::vector<int> columnOrder;
  RowInfoRecord objective;
  std::vector<RowInfoRecord> rows;
  std::vector<int> rowOrder;
  /* the problem's rows are a model's constraints, the newest first (as the
     model loads them); the row list shows them in the order they were made */
  bool rowsNewestFirst = false;
};

/* The row list's order before any sort: the order the rows were made in,
   which for a model's problem is the reverse of the problem's own. */
std::vector<int> rowsInMadeOrder(size_t rows, bool newestFirst);

/* The places of a problem's rows in a picture of its matrix, top to bottom
   ("positions"): the rows in the order they were made (rowsInMadeOrder),
   the row list's own order before any sort; as the problem holds them
   unless they come newest first. */
class RowPlacement {
public:
  RowPlacement() = default;
  RowPlacement(size_t rows, bool newestFirst);
  size_t size() const { return rows_.size(); }
  /* whether each row is placed at its own number */
  bool asHeld() const { return !newestFirst_; }
  /* the problem's row at a position, -1 outside */
  int rowAt(int position) const;
  /* the position of a problem's row, -1 outside */
  int positionOf(int row) const;

private:
  bool newestFirst_ = false;
  std::vector<int> rows_, positions_;
};

struct GroupEntry {
  std::string text;
  char type = 0;         /* of the group's last member */
  int count = 0;
};

struct MatrixBlockSummary {
  std::vector<GroupEntry> rowGroups, columnGroups;
  std::map<std::pair<std::string, std::string>, int> blocks;
};

/* The group name of a row or column name: blanks trimmed, cut before the
   first "{", "[" or "(", trailing digits removed; when nothing is left, the
   trimmed name without any digit. */
std::string groupName(const std::string &name);
/* group name, a blank and the type letter */
std::string groupText(const std::string &name, char type);

/* Statistics of a problem's numbers by decade (entry k: decade k - 20). */
struct MatrixStatistics {
  double minCoef = 1e300, minRhs = 1e300, minObj = 1e300, minBound = 1e300;
  double maxCoef = -1e300, maxRhs = -1e300, maxObj = -1e300, maxBound = -1e300;
  int coefDecades[41] = {}, rhsDecades[41] = {}, objDecades[41] = {}, boundDecades[41] = {};
  int computed = 0;
};
/* decade of a magnitude above 1e-16, -1000 for none */
int decadeOf(double v);
void computeMatrixStatistics(OptimizerAccess &opt, void *problem, MatrixStatistics *s);

/* The snapshot and the block summary of the run, with the operations that
   fill them. `output` takes the failure lines (one line each). */
class SnapshotStore {
public:
  explicit SnapshotStore(OptimizerAccess &opt) : opt_(opt) {}
  std::function<void(const std::string &)> output;
  bool sketchMatrix = false;         /* also rebuild the block summary */
  bool isSlpProblem = false;         /* the snapshot's problem may grow */

  ProblemSnapshot snapshot;
  MatrixBlockSummary summary;

  /* columns and rows of the problem; the objective row's activity is
     lpObjective; rowsNewestFirst: a model's problem, whose rows come newest
     first */
  void captureProblem(void *p, double lpObjective, bool rowsNewestFirst = false);
  void fetchColumns(void *p);
  void fetchRows(void *p, double lpObjective, bool rowsNewestFirst = false);
  void buildColumnGroups();
  void buildRowGroupsAndBlocks(void *p);
  void resizeSolutions(int n);
  void storeSolution(const double *x, const double *slack, const double *dual,
                     const double *reducedCost);
  /* brings the solution up to date: MIP when mip or the MIP status is above
     2; enumerator and pool from the problem's solution handles */
  void fetchSolution(void *p, bool mip, void *enumerator, void *pool);
  void fetchLpSolution(void *p);
  void fetchMipSolution(void *p, void *enumerator, void *pool);
  bool checkProblemSize(void *p);
  /* the n-th stored solution of the enumerator becomes the displayed one */
  bool selectPoolSolution(void *p, int n, void *enumerator, void *pool);
  void clear();

private:
  OptimizerAccess &opt_;
  void say(const char *text);
  bool storePoolSolution(void *p, int k, void *enumerator, void *pool, int ncols, int nrows,
                         bool keep);
};

/* The solution enumerator and pool of the problem the runtime has selected
   in the loaded model, from the optimizer module's "trns_problem" value
   (parseSolutionHandles); both null without a model, without the module
   loaded, or when the module names none. */
void readSolutionHandles(TRNMmodel *model, void **enumerator, void **pool);

} // namespace qen

#endif
