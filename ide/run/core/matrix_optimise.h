/*
** Optimising a matrix file directly: the settings of the "Optimize a
** matrix from a file" dialog (the five strategies and their stored form,
** the sense read from an LP file, the N of the N best solutions), and the
** run of one strategy on a problem of its own: read the file (LP, MPS,
** gzip compressed), apply the strategy's controls, optimise, and by the
** outcome analyse the infeasibility (IIS), repair it, run the global search
** or enumerate the N best solutions, then summarise the solution.
**
** The run reaches the windows only through `MatrixRunSink`, so that it runs
** on a worker thread and in the tests alike.
*/
#ifndef QEN_RUN_MATRIX_OPTIMISE_H
#define QEN_RUN_MATRIX_OPTIMISE_H

#include <functional>
#include <string>
#include <vector>

#include "control_text.h"
#include "settings.h"
#include "snapshots.h"
#include "trns.h"

namespace qen {

constexpr int kStrategies = 5;
extern const char *const kInitialStrategyTexts[kStrategies];

/* ---- strategies in their stored form: per strategy 0x01, then 0x07 (runs)
   or 0x05 (skipped), then its text */
struct Strategy {
  std::string text;
  bool run = false;
};
std::string storeStrategies(const Strategy s[kStrategies]);
/* the stored parts replace the first strategies' texts and run flags; a
   stored text with fewer parts leaves the others as they are. Returns the
   number of parts read. */
int loadStrategies(const std::string &stored, Strategy s[kStrategies]);
/* the run flags a confirmed dialog gives: with more options the checked
   boxes, else strategy 1 alone */
void confirmStrategies(Strategy s[kStrategies], const bool checked[kStrategies], bool moreOptions);
/* the settings record keeps at most this many characters of the stored form */
constexpr size_t kStoredStrategiesMax = 4095;

/* ---- sense detection on an LP file: 0 minimise, 1 maximise, -1 unknown
   (not an LP name, unreadable, empty or binary, or no sense keyword). Only
   the objective sense keywords count: a section keyword at the start of a
   line (MINIMIZE, MINIMISE, MINIMUM, MIN, and the MAX forms), not a name
   that holds "min" or "max". The earlier keyword wins. */
int detectLpSense(const std::string &path);
int detectLpSenseText(const std::string &text);

/* the N edit: its leading digits; valid from 2 to 50 */
int bestCountValue(const std::string &text);
bool bestCountValid(const std::string &text);
extern const char *const kBestCountMessage;

/* reading options by the file name: "z" for .gz, "l" for .lp, else empty */
std::string matrixReadOptions(const std::string &path);
/* the optimise flags by algorithm 0..3 */
const char *algorithmFlags(int algorithm);
/* the text reported for a repair status */
std::string repairStatusText(int status);

/* ---- the IIS record the infeasibility view lists */
struct IisSubset {
  std::vector<int> rows, cols;
  std::vector<std::string> rowNames, colNames;
  std::vector<double> rowBounds, colBounds, rowDuals, colDuals;
  std::vector<char> rowSides, colBoundTypes, rowIsolations, colIsolations;
};
struct IisData {
  std::vector<IisSubset> subsets;
  int lines = 0;  /* 2 per subset plus 1 per row and per column */
  bool failed = false;
  int count() const { return (int)subsets.size(); }
  void clear() { subsets.clear(); lines = 0; }
};
/* Finds every IIS of an infeasible problem and fills the record. Returns
   the text to report. */
std::string analyseIis(TRNSprob p, IisData *d);

/* ---- the run */
struct MatrixRunSettings {
  std::string matrixFile;
  int algorithm = 1;  /* 0 primal, 1 dual, 2 barrier, 3 network */
  int sense = 0;      /* 0 minimise, 1 maximise */
  int kind = 1;       /* 0 relaxed, 1 global search, 2 only load */
  bool writeSolutionFile = false, writeSummary = true;
  bool loadDirectives = false, loadSolution = false;
  bool findNBest = false;
  int bestCount = 5;
  bool repair = false, analyze = false;
  Strategy strategies[kStrategies];
};

class MatrixRunSink : public ControlReportSink {
public:
  /* the status line and build list: statusMessage; the output: outputText */
  virtual void runStarted(int strategy) { (void)strategy; }
  virtual void runEnded();
  virtual void addRecentFile(const std::string &path) { (void)path; }
  virtual void solutionsChanged();
  virtual void writeOutEnabled(bool on);
  /* the wait dialog while the run writes its solution (text), closed again */
  virtual void showWait(const std::string &text);
  virtual void closeWait();
  /* an error box (the solution print's failures) */
  virtual void errorBox(const std::string &text);
  /* the problem of the running strategy, for the stop command */
  virtual void currentProblem(TRNSprob p) { (void)p; }
};

/* What one strategy leaves: its status, the IIS record, the snapshot with
   the N best solutions, the summary lines counter. */
struct MatrixRunResult {
  int lpStatus = 0;
  bool loaded = false;
  std::string overallStatus;
  std::string solutionFile;
};

class MatrixOptimiser {
public:
  MatrixOptimiser(MatrixRunSink &sink, SnapshotStore &store, IisData &iis)
      : sink_(sink), store_(store), iis_(iis) {}
  /* runs every strategy marked to run, one after the other: what the last
     one left (an empty result when none is marked) */
  MatrixRunResult runAll(const MatrixRunSettings &s);
  MatrixRunResult runStrategy(const MatrixRunSettings &s, int i);
  /* runAll inside an exception trap: an exception that escapes a strategy
     ends the run (no further strategy runs) and sets *failed. With
     trapExceptions off (the IDE's debug mode) the exception goes on to the
     caller, so that a debugger sees where it was thrown. */
  MatrixRunResult runAllTrapped(const MatrixRunSettings &s, bool *failed);
  bool trapExceptions = true;
  /* the summary's line counter: never reset, so colours alternate across runs */
  int summaryLines = 0;
  /* offered the strategy's problem (once it was read) at its end, with its
     callbacks removed and the pool detached: true takes it over (the views
     keep it, with its IIS, for the matrix view and the IIS files) */
  std::function<bool(TRNSprob)> keepProblem;
  /* the optimizer's progress for the run pane's charts: the log events of
     each strategy's problem (7 created, 1 and 2 around the reading, 3 and 4
     around each optimisation, 5 and 6 around the global or N-best search,
     8 before the problem goes), and, once the problem's run is over, the
     removal of what those events hung on it */
  std::function<int(TRNSprob, int)> notify;
  std::function<void(TRNSprob)> detachProgress;
  /* around the infeasibility repair: true while a global search's problem
     with global entities is repaired, false again after it */
  std::function<void(bool)> repairIsMip;

private:
  MatrixRunSink &sink_;
  SnapshotStore &store_;
  IisData &iis_;
  void report(const std::string &t) { sink_.statusMessage(t); }
  void tell(TRNSprob p, int event) {
    if (notify) notify(p, event);
  }
  void nBest(const MatrixRunSettings &s, TRNSprob p, void *mse, void *msp);
  void summary(TRNSprob p);
};

/* The dialog's choices in the IDE settings record: algorithm, sense, kind,
   summary, solution file and analysis at offsets 304 to 324, the stored
   strategies (at most 4095 characters) at offset 400. apply gives the
   stored strategies back and loads them into the settings. */
void captureMatrixChoices(const MatrixRunSettings &s, IDESettingsRecord *r);
std::string applyMatrixChoices(const IDESettingsRecord &r, MatrixRunSettings *s);

/* the cull handler of the N-best search */
int matrixSolutionCull(void *mse, TRNSprob p, void *msp, void *data, int *maxsol, double A,
                       double B, int word, int *flag, int *result);

} // namespace qen

#endif
