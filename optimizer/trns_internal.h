/* trns_internal.h: the problem record and the helpers shared by the
 * library's files. The problem keeps its own copy of the matrix (the
 * loaded form, with names, entities and the quadratic objective) beside
 * the ClpSimplex that solves it and holds its basis; MIP searches build a
 * CBC model from that copy for each search. Every public entry validates
 * its handle against the live set and runs its body inside trns_guard so
 * that no exception ever leaves the library. */
#ifndef TRNS_INTERNAL_H
#define TRNS_INTERNAL_H

#include "trns.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <functional>
#include <vector>

class ClpSimplex;
class CbcModel;
class CoinMessageHandler;
struct TrnsIis;
struct TrnsRanges;
struct TrnsCutPool;
struct TrnsSearchThreads;

#define TRNS_INF 1e20
#define TRNS_MAGIC 0x54524e53u

/* The loaded problem, in the library's own terms. */
struct TrnsMatrix {
  int ncols = 0, nrows = 0;
  std::vector<char> rowtype;           /* N L G E R */
  std::vector<double> rhs, range;      /* range only for R rows */
  std::vector<double> obj, lb, ub;
  std::vector<int> start, index;       /* column-major, start[ncols+1] */
  std::vector<double> value;
  double objrhs = 0;                   /* objective constant is -objrhs */
  std::vector<int> qcol1, qcol2;       /* quadratic terms, qcol1 <= qcol2 */
  std::vector<double> qval;
  /* quadratic constraints (trns_qcqp.cpp): row qcrow[k] adds x'Q_k x of
   * the terms qcstart[k]..qcstart[k+1]-1, qccol1 <= qccol2 */
  std::vector<int> qcrow, qcstart, qccol1, qccol2;
  std::vector<double> qcval;
  std::vector<char> coltype;           /* C I B S R P per column */
  std::vector<double> collimit;        /* limit of S R P columns */
  std::vector<char> settype;           /* '1' or '2' */
  std::vector<int> setstart, setcol;   /* setstart[nsets+1] */
  std::vector<double> setref;
  std::vector<std::string> rownames, colnames, setnames;
  int nents() const;
  int nsets() const { return (int)settype.size(); }
};

/* The matrix by rows, for row reads (trns_rowcopy.cpp): built on the
 * first read after a change, dropped by every change of the matrix's
 * shape or coefficients. */
struct TrnsRowCopy {
  bool valid = false;
  std::vector<int> start, index;       /* start[nrows+1], columns ascending */
  std::vector<double> value;
  std::mutex build;                    /* two readers build it once */
};

/* One registered callback. */
struct TrnsCallback {
  void *fn;
  void *data;
  int priority;
};

enum TrnsCbKind {
  TRNS_CBK_MESSAGE, TRNS_CBK_LPLOG, TRNS_CBK_GLOBALLOG, TRNS_CBK_CUTLOG,
  TRNS_CBK_BARLOG,
  /* Called once per optimisation call (trns_cbkinds.cpp); outside the range
   * of the search callbacks, so it makes no search a watched one. */
  TRNS_CBK_PRESOLVE,
  /* Search callbacks (trns_cbkinds.cpp, called from trns_search.cpp). */
  TRNS_CBK_MIPTHREAD, TRNS_CBK_DESTROYMT, TRNS_CBK_CHGNODE, TRNS_CBK_PRENODE,
  TRNS_CBK_OPTNODE, TRNS_CBK_INFNODE, TRNS_CBK_INTSOL, TRNS_CBK_NODECUTOFF,
  TRNS_CBK_NEWNODE, TRNS_CBK_BARITERATION, TRNS_CBK_CUTMGR, TRNS_CBK_CHGBRANCH,
  TRNS_CBK_PREINTSOL, TRNS_CBK_GAPNOTIFY, TRNS_CBK_USERSOLNOTIFY, TRNS_CBK_NODELPSOLVED,
  /* The cut manager's frame around a search: initcutmgr and freecutmgr
   * do not make a search watched (trns_mippre.cpp), topcutmgr does. */
  TRNS_CBK_INITCUTMGR, TRNS_CBK_FREECUTMGR, TRNS_CBK_TOPCUTMGR,
  /* Tree callbacks: either one makes the MIP search the library's own
   * branch and bound (trns_tree.cpp). */
  TRNS_CBK_SOLVENODE, TRNS_CBK_RESOLVENODE,
  TRNS_CBK_COUNT
};

/* A control's value in a problem. */
struct TrnsValue {
  int i = 0;
  double d = 0;
  std::string s;
};

struct trns_prob_s {
  unsigned magic = TRNS_MAGIC;
  std::string name;
  TRNSfileopen fileopen = nullptr;     /* the caller's file access, or null */
  TRNSfilewrite filewrite = nullptr;
  void *filedata = nullptr;
  TrnsMatrix m;
  TrnsRowCopy rowcopy;                 /* m's matrix by rows, or not valid */
  /* While the presolve callback runs on a presolved form, m holds that
   * form and this the loaded matrix (trns_presolved.cpp); null otherwise. */
  const TrnsMatrix *original = nullptr;
  bool loaded = false;
  int sense = 1;                       /* 1 minimise, -1 maximise */
  ClpSimplex *lp = nullptr;            /* solver and basis of the LP */
  bool haveBasis = false;              /* lp holds a basis worth keeping */
  std::vector<TrnsValue> controls;     /* by registry position */
  std::vector<TrnsCallback> cbs[TRNS_CBK_COUNT];
  TRNScblog stopProbe = nullptr;       /* TRNSsetstopprobe */
  void *stopProbeData = nullptr;
  CoinMessageHandler *handler = nullptr;        /* the LP solvers' lines */
  /* the MIP search models' lines: a handler apart from the LP solvers',
   * since CBC lowers the level of its solvers' handler for quiet LPs */
  CoinMessageHandler *searchHandler = nullptr;
  /* the small searches CBC runs inside a search: errors only */
  CoinMessageHandler *quietHandler = nullptr;

  /* Results of the last optimisation. */
  int lpstatus = TRNS_LP_UNSTARTED;
  int mipstatus = TRNS_MIP_NOT_LOADED;
  double lpobj = 0, mipobj = 0, bestbound = 0;
  double pdIntegral = 0;               /* set by the caller (TRNSsetdblattrib 2079) */
  int iterations = 0, nodes = 0, mipsols = 0;
  int lpalg = 0;                       /* TRNS_LPALGORITHM: 0 primal, 1 dual, 2 barrier */
  double branchEstimate = 1e40;        /* TRNS_BRANCHESTIMATE */
  bool lpsolAvail = false;
  std::vector<double> lpx, lpslack, lpdual, lpdj;
  std::vector<double> mipx;
  bool mipsolAvail = false;
  /* The iterate the last barrier run ended with (TRNSgetlastbarsol). */
  bool barAvail = false;
  int bariter = 0;
  std::vector<double> barx, barslack, bardual, bardj;

  /* Solve state. */
  std::atomic<int> stopRequest{0};     /* TRNSinterrupt's reason + 1 */
  /* A search copy made for this problem's own search (trns_indic.cpp)
   * also stops on the problem's interrupt: the caller holds only it. */
  TRNSprob stopOwner = nullptr;
  int stopStatus = TRNS_STOP_NONE;
  bool busy = false;
  int lplogCounter = 0, miplogCounter = 0;
  CbcModel *cbc = nullptr;             /* the running MIP search */
  /* a log callback or the stop probe asked to stop; read by the LP
     handlers of a parallel search's threads */
  std::atomic<bool> cbStopped{false};
  /* While a search runs on CBC's threads: the lock that lets one thread
   * at a time into the problem's callbacks (trns_callbacks.cpp). */
  TrnsSearchThreads *searchThreads = nullptr;

  int lasterr = 0;
  std::string lastmsg;

  TrnsIis *iis = nullptr;              /* state of the IIS search */
  TrnsRanges *ranges = nullptr;        /* results of TRNSrange */
  TrnsCutPool *cutpool = nullptr;      /* stored and node cuts (trns_cutpool.cpp) */
  struct TrnsDirs *dirs = nullptr;     /* directives and special rows (trns_dirs.cpp) */
  /* MIP starts for the next search (trns_mipstart.cpp) and the running
   * search's callback bridge (trns_search.cpp, null outside a search). */
  struct TrnsStarts *starts = nullptr;
  struct TrnsBridge *bridge = nullptr;
  struct TrnsIndic *indic = nullptr;   /* indicator rows (trns_indic.cpp) */
  struct TrnsQpSearch *qpsearch = nullptr; /* the running MIQP search (trns_miqp.cpp) */
  struct TrnsExt *ext = nullptr;       /* change callbacks, profiler (trns_ext.h) */
  struct TrnsTree *tree = nullptr;     /* tree state: context, named callbacks,
                                          the own search (trns_tree.h) */
  /* the SLP reader's callbacks of TRNSreadprob (trns_files.cpp) */
  TRNScbSLPparseformula slpFormula = nullptr;
  void *slpFormulaData = nullptr;
  TRNScbSLPparsedata slpData = nullptr;
  void *slpDataData = nullptr;
};

/* trns_barsol.cpp: the barrier iterate kept after a barrier run, the LP
 * status set by the caller (TRNSsetintattrib 1010) */
void trns_keep_barrier_iterate(TRNSprob p, int iterations);
int trns_set_lpstatus(TRNSprob p, int value);

/* trns_init.cpp */
bool trns_live(TRNSprob p);
bool trns_initialised();
/* The C library's heap settings for the searches, set once per process at
 * the first TRNSinit (trns_heap.cpp). */
void trns_tune_heap();
void trns_register(TRNSprob p);
void trns_unregister(TRNSprob p);
int trns_fail(TRNSprob p, int code, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
void trns_ok(TRNSprob p);

/* Runs body, turning every exception into an error code on p. */
template <class F> int trns_guard(TRNSprob p, F body);
int trns_guard_exception(TRNSprob p);

#define TRNS_CHECK(p)                                                      \
  do {                                                                     \
    if (!trns_live(p))                                                     \
      return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid problem handle"); \
  } while (0)

template <class F> int trns_guard(TRNSprob p, F body) {
  try {
    int rc = body();
    if (rc == 0) trns_ok(p);
    return rc;
  } catch (...) {
    return trns_guard_exception(p);
  }
}

/* trns_controls.cpp */
struct TrnsParam {
  int id;
  const char *name;
  int flags;     /* TRNS_PF_* */
  int idef;
  double ddef;
  const char *sdef;
};
int trns_param_count();
const TrnsParam *trns_param_at(int pos);
int trns_param_find(int id);           /* position or -1 */
void trns_controls_reset(TRNSprob p);
int trns_ictl(TRNSprob p, int id);     /* control value, for internal use */
double trns_dctl(TRNSprob p, int id);
/* The threads of a MIP search: MIPTHREADS (8079) when above 0, else
 * THREADS (8278) when above 0, else 1; at most 32. */
int trns_search_threads(TRNSprob p);

/* trns_attrib.cpp */
int trns_attr_int(TRNSprob p, int id, int *v);
int trns_attr_dbl(TRNSprob p, int id, double *v);
int trns_attr_str(TRNSprob p, int id, std::string *v);
/* The processors this process may run on (its affinity mask), at least
 * 1: the attribute CORESDETECTED (1260). */
int trns_cores_detected();

/* trns_load.cpp */
/* takes m's contents; fn names the entry point to the change callback
 * (TRNS_FN_... of trns_revise.h, 1 a load form) */
int trns_load_matrix(TRNSprob p, TrnsMatrix &m, int fn = 1);
void trns_clear_results(TRNSprob p);
void trns_row_bounds(const TrnsMatrix &m, int r, double *lo, double *up);
/* trns_mip.cpp: the allowed values of a semi-continuous (S, R) or
 * partial-integer (P) column with a positive limit, as spans [a, b]
 * (pairs, ascending; R's are integer spans), and whether a column is one */
std::vector<double> trns_lot_ranges(const TrnsMatrix &m, int j);
/* MIPABSCUTOFF as CBC's cutoff (in its minimised objective); false when
 * the control sets none (1e40 or more either way). */
bool trns_abs_cutoff(TRNSprob p, double *cbc);
bool trns_is_lot_column(const TrnsMatrix &m, int j);
/* trns_primalinf.cpp: the LP solution's rows and columns outside their
 * bounds by more than the feasibility tolerance, and the sum of all bound
 * violations (0 without a solution) */
int trns_primal_infeasibilities(TRNSprob p);
double trns_sum_primal_infeasibilities(TRNSprob p);
void trns_sync_lp(TRNSprob p);         /* rebuild p->lp from p->m */
/* A new ClpSimplex of m (linear and quadratic objective, no entities)
 * printing through handler, which it does not own. */
ClpSimplex *trns_new_clp(const TrnsMatrix &m, int sense, CoinMessageHandler *handler);

/* trns_rowcopy.cpp: the row copy of p->m, built when not valid; every
 * change of p->m's rows, columns or coefficients calls trns_rows_changed. */
const TrnsRowCopy &trns_rows_of(TRNSprob p);
void trns_rows_changed(TRNSprob p);

/* trns_entries.cpp: a batch of matrix entries (values past the matrix
 * tolerance, 0 removes) set as one at a time in the batch's order would,
 * with one rebuild. trns_entries_set changes p->m and tells whether an
 * entry new to the matrix came in; trns_entries_set_lp then changes
 * CLP's matrix of the same ncols columns. */
struct TrnsEntry {
  int row, col;
  double value;
};
bool trns_entries_set(TrnsMatrix &m, const std::vector<TrnsEntry> &e);
void trns_entries_set_lp(ClpSimplex *lp, int ncols, const std::vector<TrnsEntry> &e,
                         bool grown);

/* trns_callbacks.cpp */
CoinMessageHandler *trns_new_handler(TRNSprob p, bool quiet = false);
/* Gives model the search handler at the OUTPUTLOG level and its solver
 * the LP handler. */
void trns_pass_search_handler(TRNSprob p, CbcModel &model);
/* The problem's LP and search handlers no higher than the OUTPUTLOG level
 * (0 or 1), the quiet one at 0: CBC prints its node log with printf above
 * level 1. */
void trns_hold_log_levels(TRNSprob p);
void trns_message(TRNSprob p, int type, const char *text);
void trns_flush_messages(TRNSprob p);
int trns_call_log(TRNSprob p, int kind);  /* non-zero: stop */
bool trns_stop_requested(TRNSprob p);
/* The stop probe's answer (TRNSsetstopprobe): true when it stops, which
 * counts as a log callback's stop. */
bool trns_probe_stops(TRNSprob p);
/* TRNSinterrupt's reason + 1 for p or the problem whose search p runs; 0 for none. */
int trns_stop_reason(TRNSprob p);
/* quit, when given, ends the solves and the search as a stop does, for
 * that search alone (the search of a race that another search won). */
void trns_attach_lp_events(TRNSprob p, ClpSimplex *lp, const std::atomic<bool> *quit = nullptr);
void trns_attach_mip_events(TRNSprob p, CbcModel *model, const std::atomic<bool> *quit = nullptr);
/* For the scope of a search on CBC's threads: every handler of p that
 * runs one of p's callbacks (messages, the stop probe, the MIP event
 * handler) takes p's lock, so that the callbacks run one at a time. */
struct TrnsSearchThreads {
  explicit TrnsSearchThreads(TRNSprob p);
  ~TrnsSearchThreads();
  TrnsSearchThreads(const TrnsSearchThreads &) = delete;
  TrnsSearchThreads &operator=(const TrnsSearchThreads &) = delete;
  TRNSprob p;
  std::recursive_mutex lock;
  std::thread::id owner;            /* the thread that runs the search */
  /* the quiet handlers of the small searches on the other threads, one
     per thread: a message handler keeps the message it builds */
  std::map<std::thread::id, std::unique_ptr<CoinMessageHandler>> quiet;
};
/* The lines of a search whose log is shown only when it is taken (the
 * racer of a race, trns_mippre.cpp), in the order printed. */
struct TrnsKeptLines {
  std::mutex mu;
  std::vector<std::pair<int, std::string>> lines;  /* message type, text */
};
/* A handler at level that keeps p's lines in kept instead of printing
 * them; its copies keep theirs there too. */
CoinMessageHandler *trns_new_kept_handler(TRNSprob p, int level, TrnsKeptLines *kept);
/* The kept lines printed through p's message callbacks (all, or only the
 * errors), and forgotten. */
void trns_deliver_kept(TRNSprob p, TrnsKeptLines &kept, bool all);
/* The quiet handler for a small search inside p's search on the calling
 * thread: p's own on the thread that runs the search, one of the
 * thread's own on CBC's threads and a racer's. */
CoinMessageHandler *trns_quiet_handler(TRNSprob p);
/* Registration by kind (also used by trns_cbkinds.cpp). */
int trns_cb_add(TRNSprob p, int kind, void *fn, void *data, int prio);
int trns_cb_remove(TRNSprob p, int kind, void *fn, void *data);
/* Replaces every handler of a kind by fn (null: none). */
int trns_cb_set(TRNSprob p, int kind, void *fn, void *data);
/* Defines the pair TRNSaddcb<suffix> / TRNSremovecb<suffix> of one kind. */
#define TRNS_CB_FUNCS(suffix, kind, type)                                       \
  extern "C" TRNS_API int TRNSaddcb##suffix(TRNSprob p, type f, void *data,    \
                                            int priority) {                    \
    return trns_cb_add(p, kind, (void *)f, data, priority);                    \
  }                                                                            \
  extern "C" TRNS_API int TRNSremovecb##suffix(TRNSprob p, type f, void *data) { \
    return trns_cb_remove(p, kind, (void *)f, data);                           \
  }

/* trns_cbkinds.cpp: the presolve handlers, once per optimisation call
 * when PRESOLVE is not 0, shown the presolved form. */
void trns_cb_presolve(TRNSprob p);
/* trns_presolved.cpp: CLP's presolve of p->m into *out (names, entities
 * and sets carried over by the kept rows and columns); false when the
 * problem has no presolved form here (quadratic parts, indicator rows,
 * presolve proving it infeasible) or it could not be made. */
bool trns_presolved_form(TRNSprob p, TrnsMatrix *out);
/* Puts the presolved form of p in p->m for its lifetime, when there is
 * one, and the loaded matrix back at its end. */
class TrnsPresolvedView {
 public:
  explicit TrnsPresolvedView(TRNSprob p);
  ~TrnsPresolvedView();
  TrnsPresolvedView(const TrnsPresolvedView &) = delete;
  TrnsPresolvedView &operator=(const TrnsPresolvedView &) = delete;

 private:
  void trns_swap_results(TRNSprob p);
  TRNSprob p_;
  bool shown_ = false;
  TrnsMatrix loaded_;
  /* the results of the loaded problem, in its numbering: set aside while
   * the form is shown, so that no read takes them for the form's */
  bool lpsol_ = false, mipsol_ = false, bar_ = false, basis_ = false;
  std::vector<double> lpx_, lpslack_, lpdual_, lpdj_, mipx_, barx_, barslack_, bardual_, bardj_;
  TrnsRanges *ranges_ = nullptr;
  bool rowsValid_ = false;
  std::vector<int> rowStart_, rowIndex_;
  std::vector<double> rowValue_;
};
/* trns_lp.cpp: the start of every optimisation call, before its first LP
 * (search: a continued search, whose LPs are node LPs): the LP algorithm
 * attribute, no iterations yet, the presolve handlers. */
void trns_optimisation_begins(TRNSprob p, const char *flags, bool search);
int trns_lp_algorithm_code(char alg);

/* trns_lp.cpp */
int trns_solve_lp(TRNSprob p, const char *flags);
int trns_run_lp(TRNSprob p, const char *flags);
/* The simplex method of an LP solve: 'd', 'p' or 'b' (flags, then DEFAULTALG). */
char trns_lp_algorithm(TRNSprob p, const char *flags);
void trns_read_lp_solution(TRNSprob p);
double trns_objective_of(const TRNSprob p, const double *x);
void trns_row_slacks(const TRNSprob p, const double *activity, double *slack);
void trns_note_stop(TRNSprob p, int fallback);

/* trns_analysis.cpp: the IIS search state and the ranging results, dropped
 * on load, copy and destroy. */
void trns_analysis_drop(TRNSprob p);
void trns_iis_drop(TRNSprob p);
void trns_ranges_drop(TRNSprob p);
int trns_iis_attr(TRNSprob p, int id, int *v);

/* trns_convex.cpp */
int trns_qp_convex(TRNSprob p);
/* trns_qcqp.cpp: 1 when objective and quadratic rows are convex, else 0 */
int trns_problem_convex(TRNSprob p);

/* trns_qp.cpp: a convex QP solved in place, by barrier, Ipopt and primal
 * simplex with the proven answer kept (node: a node of a search, whose
 * point must hold at the primal tolerance); trns_miqp.cpp: the branch and
 * bound over such QPs of a quadratic objective with integer columns. */
void trns_qp_solve(TRNSprob p, ClpSimplex *lp, bool node = false);
/* The least objective (sense times the library's) a convex QP can reach
 * over lp's rows and bounds, proven from any point x by the objective's
 * linearisation there; +inf when the rows have no point, -inf when no
 * bound is proven. */
double trns_qp_bound(TRNSprob p, const ClpSimplex &lp, const double *x);
/* trns_qpsettle.cpp: the gradient of the minimised objective (sense
 * times the library's) at x over n columns; and lp's optimum settled
 * exactly on the bounds and rows it rests on (true when its point moved). */
std::vector<double> trns_qp_gradient(TRNSprob p, const double *x, int n);
bool trns_qp_settle(TRNSprob p, ClpSimplex *lp);
/* The same from the point x (lp's columns) in place of lp's own. */
bool trns_qp_settle_from(TRNSprob p, ClpSimplex *lp, const double *x);
/* x, a point of a problem with quadratic rows, settled so over the
 * problem's linear rows and the bounds lb..ub, the quadratic rows left
 * out (the caller checks them at the point it gets): true when x moved. */
bool trns_qp_settle_linear(TRNSprob p, const double *lb, const double *ub,
                           std::vector<double> *x);
/* trns_qpwatch.cpp: solve run on lp in a child process, its answer taken
 * back into lp; false, lp unchanged, when the problem's interrupt,
 * TRNS_MAXTIME or deadline seconds came first (the child is ended) or the
 * child could not run. trns_watched_solves runs several so, one after
 * another in one child, each with its own deadline: taken says which
 * answers came back (after an interrupt or TRNS_MAXTIME none of the rest
 * runs; after a deadline the rest run in a new child). */
struct TrnsWatchedSolve {
  ClpSimplex *lp;
  double deadline;
  std::function<void(ClpSimplex *)> solve;
  bool taken = false;
};
void trns_watched_solves(TRNSprob p, std::vector<TrnsWatchedSolve> &jobs);
bool trns_watched_solve(TRNSprob p, ClpSimplex *lp, double deadline,
                        const std::function<void(ClpSimplex *)> &solve);
int trns_run_qpsearch(TRNSprob p);
/* whether integer column j takes part in nothing (trns_miqp.cpp): the
 * searches over interior-point relaxations hold it at one value */
bool trns_idle_integer(const TrnsMatrix &m, int j);
/* trns_qcqp.cpp: problems with quadratic constraints, solved instead of
 * the LP/QP and the MIP search. */
bool trns_qcqp_loaded(const TRNSprob p);
int trns_qcqp_run_lp(TRNSprob p);
int trns_qcqp_run_mip(TRNSprob p);
/* A QP of p's rows with the column bounds lb, ub solved by Ipopt (no
 * quadratic rows), its bounds and rows relaxed by tol (the tolerance the
 * point is checked at, scaled by 1 + |limit|): its point and multipliers;
 * false without an optimum. */
bool trns_ipopt_qp(TRNSprob p, const double *lb, const double *ub, double tol,
                   std::vector<double> *x, std::vector<double> *dual, std::vector<double> *dj);

/* trns_names.cpp */
std::string trns_name(const TRNSprob p, int type, int index);

/* The SLP reader's two callbacks while an MPS text is parsed (null when
 * none is registered): formula coefficients of COLUMNS ("=" in the value
 * field) and the records of an SLPDATA section. */
struct TrnsMpsHooks {
  TRNSprob prob = nullptr;
  TRNScbSLPparseformula formula = nullptr;
  void *formulaData = nullptr;
  TRNScbSLPparsedata data = nullptr;
  void *dataData = nullptr;
};

/* trns_mpsread.cpp, trns_lpread.cpp: parse a whole file text. The MPS
 * reader takes the format as control MPSFORMAT (8137) gives it: 1 free
 * format, 0 free format and, when that fails, fixed format, any other value
 * fixed format; *used (when given) says which format read the text. */
enum { TRNS_MPS_FREE = 1, TRNS_MPS_FIXED = 2 };
int trns_parse_mps(const char *text, size_t len, TrnsMatrix *m,
                   std::string *name, int *sense, std::string *err,
                   const TrnsMpsHooks *hooks = nullptr, int format = 0,
                   int *used = nullptr);
/* trns_mpsfixed.cpp: the six fields of a fixed-format data line (null),
 * or why the line is not fixed format; the name of a NAME line; whether a
 * COLUMNS line is a marker (the words after the column name's field are
 * 'MARKER' and one more, given in *kind). */
const char *trns_mps_fixed_fields(const char *b, const char *e, std::string field[6]);
std::string trns_mps_fixed_name(const char *b, const char *e);
bool trns_mps_fixed_marker(const char *b, const char *e, std::string *kind);
int trns_parse_lp(const char *text, size_t len, TrnsMatrix *m,
                  std::string *name, int *sense, std::string *err);

/* Shared by both readers: the non-zero quadratic terms, keyed by column
 * pair, and the special ordered sets with their types, into the matrix. */
void trns_matrix_setquad(TrnsMatrix &m, const std::map<std::pair<int, int>, double> &q);
void trns_matrix_setsets(TrnsMatrix &m,
                         const std::vector<std::vector<std::pair<int, double>>> &sets,
                         const std::vector<char> &types);

/* trns_files.cpp */
std::string trns_default_file(TRNSprob p, const char *file, const char *ext);
int trns_check_matrix(const TrnsMatrix &m, std::string *err);

/* trns_dirs.cpp, trns_dirapply.cpp (trns_dirs.h): directives and special
 * rows, dropped on load and destroy, copied with the problem, handed to
 * the CBC model before its search. */
void trns_dirs_drop(TRNSprob p);
void trns_dirs_copy(TRNSprob dest, TRNSprob src);
void trns_dirs_apply(TRNSprob p, CbcModel &model);

#endif
