/* cascade.h: cascading of the SLP variables that have a determining row:
 * the cascade order (a depth-first topological order over the determining
 * rows), the determining columns (held or released by their size), the
 * recomputation of one variable from its row and the pass over all of
 * them after an iteration. Records are 1-based like every managed array;
 * callbacks and the API count rows and columns from 0. */
#ifndef SLP_CASCADE_H
#define SLP_CASCADE_H

#include "../coef/coef.h"
#include "../validate/validate.h"

#include <cstdint>
#include <vector>

/* Codes of the controls and attributes read here. */
enum {
  SLP_K_CASCADE = 12304, SLP_K_FILTER = 12387, SLP_K_LOG = 12316, SLP_K_DEBUG = 12310,
  SLP_K_CASCADEREPORT = 12470, SLP_K_STATE = 12062, SLP_K_DRCOLTOL = 12196,
  SLP_K_DRCOLDJTOL = 12208, SLP_K_DRFIXRANGE = 12195, SLP_K_ERRORTOL_A = 12116,
  SLP_K_UNCONVERGED = 12003, SLP_K_EQUALSCOLUMN = 12013, SLP_K_CASCADENLIMIT = 12306,
  SLP_K_ZERO = 12123, SLP_K_ALGORITHM = 12301, SLP_K_AUGMENTATION = 12302,
  SLP_K_CASCADETOL_PA = 12142, SLP_K_CASCADETOL_PR = 12143, SLP_K_ATOL_A = 12125,
  SLP_K_ATOL_R = 12126, SLP_K_MERITLAMBDA = 12197, SLP_K_OBJSENSE = 12146
};

/* Bits of TSLP_STATE and of the records used here. */
#define SLP_ST_AUGMENTED 0x1u
#define SLP_ST_ORDERED 0x2u
#define SLP_ST_DIMSYNC 0x4u
#define SLP_ST_DRCOLS 0x8000000u
#define SLP_VAR_HELD 0x80000000u
#define SLP_VAR_BOUNDS_COPIED 0x4000000u
#define SLP_COL_CASCADE_MARK 0x20000000u
#define SLP_ROW_NONLINEAR 0x1000
#define SLP_ROW_BOTH_ERRORS 0x300

/* Callback slots. */
enum { SLP_CB_CASCSTART = 5, SLP_CB_CASCVAR = 6, SLP_CB_CASCEND = 7, SLP_CB_DRCOL = 21,
       SLP_CB_CASCVARFAIL = 22 };

/* Places of the variable record that the core's layout keeps as spare
 * words (the save-file layout is unchanged): the cascade position in iw4,
 * the determining column in iw5; the variable's own bounds in work1 and
 * work2, valid once construction has copied them (flag 0x4000000). */
inline unsigned slp_var_cascade_position(const slp_var &v) { return (unsigned)v.iw4; }
inline void slp_var_set_cascade_position(slp_var &v, unsigned pos) { v.iw4 = (int32_t)pos; }
inline int slp_var_dr_column(const slp_var &v) { return v.iw5; }
inline void slp_var_set_dr_column(slp_var &v, int col) { v.iw5 = col; }
inline double slp_var_lower(const slp_var &v) {
  return (v.flags & SLP_VAR_BOUNDS_COPIED) ? v.work1 : -1e20;
}
inline double slp_var_upper(const slp_var &v) {
  return (v.flags & SLP_VAR_BOUNDS_COPIED) ? v.work2 : 1e20;
}
/* The value a column had after the last solution read-back (coef/). */
inline double slp_col_solution(const slp_col &c) { return c.spare[0]; }

inline slp_var *slp_cascade_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
inline slp_col *slp_cascade_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
inline slp_row *slp_cascade_rows(TSLPprob p) { return slp_items<slp_row>(p, A_ROWS); }
inline int slp_cascade_nvars(TSLPprob p) { return (int)p->dims[D_VARS].used; }

/* The work record of one cascading pass, sized once for the columns. */
struct slp_cascade_work {
  int32_t *cols = nullptr;      /* the row's entries as read (0-based columns) */
  double *vals = nullptr;
  int32_t *tcoef = nullptr;     /* per term: coefficient depending on the variable */
  int32_t *tcol = nullptr;      /* per term: its column (1-based) */
  double *tval = nullptr;       /* per term: its coefficient value */
  int room = 0;                 /* items of each array (columns + 1) */
  slp_coef_row_index index;     /* the coefficients of every row */
  int header_pending = 0;       /* the cascading log's header is still to come */
};
int slp_cascade_work_alloc(TSLPprob p, slp_cascade_work *w);
void slp_cascade_work_free(slp_cascade_work *w);

/* slp_cascade_order.cpp */
int slp_cascadeorder(TSLPprob p);

/* slp_cascade_drcols.cpp */
void slp_cascade_identify_dr_columns(TSLPprob p);
int slp_cascade_fix_dr_columns(TSLPprob p, int *count);

/* slp_cascade_variable.cpp */
int slp_cascade_variable(TSLPprob p, int var, slp_cascade_work *w, int *answer);
double slp_fabs(double x);

/* slp_cascade_pass.cpp */
int slp_cascade(TSLPprob p);

/* slp_cascade_util.cpp: what the cascading files share: a coefficient's
 * columns (1-based, ascending), the columns of a row's coefficients,
 * the sum of |value| of a row's penalty error columns, a callback's
 * stop answer reported. */
int slp_cascade_coef_columns(TSLPprob p, int k, std::vector<int> &cols);
int slp_cascade_row_columns(TSLPprob p, int row, std::vector<int> &cols);
double slp_cascade_row_error_sum(TSLPprob p, int row, const double *values);
int slp_cascade_callback_col(TSLPprob p, int slot, int col1);
void slp_cascade_stop_report(TSLPprob p, int answer);

/* a tolerance of a variable's tolerance set (set, then set 0, then the
 * problem's effective tolerance; converge/) */
double slp_tolset_lookup(TSLPprob p, int set, int code);
/* a tolerance of a variable's tolerance set (set, then set 0, then the
 * problem's double control) */
double slp_tolset_lookup(TSLPprob p, int set, int code);
/* snaps an integer-delta variable to its grid */
int slp_grid_snap_variable(TSLPprob p, int var, int fixbounds);

/* The function instances as the secondary cascade order sees them (their
 * records are owned by the instance builder): how many there are, whether
 * one qualifies (dependency-matrix flag, a non-zero dependency-matrix
 * position or at least two return values), and a visitor over the
 * instances that the formulas of a row's coefficients use
 * (slp_cascade_instances.cpp, over the instance records; tests put their
 * own view in). */
struct slp_cascade_instance_view {
  int (*count)(TSLPprob p);
  int (*qualifies)(TSLPprob p, int instance);
  /* calls mark(instance) for every instance used by row's coefficients */
  void (*row_instances)(TSLPprob p, int row, void (*mark)(void *ctx, int instance),
                        void *ctx);
};
extern slp_cascade_instance_view slp_cascade_instances;

#endif
