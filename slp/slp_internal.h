/* slp_internal.h: the SLP problem object and the records of its managed
 * arrays, shared by the library's files. Records that travel in save files
 * have explicit layouts (padding spelled out) and their sizes are checked
 * at compile time, so that the file format never depends on the
 * compiler's alignment rules. */
#ifndef SLP_INTERNAL_H
#define SLP_INTERNAL_H

#include "tslp.h"
#include "trns_revise.h"
#include "formula.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <atomic>
#include <mutex>

#define SLP_TAG 0xabadcafeu
#define SLP_ERR_CHECK 32
#define SLP_NDIMS 49
#define SLP_NSLOTS 28

/* Dimension numbers (records 1..48; 0 is the memory list). */
enum {
  D_MEMLIST = 0, D_STRING = 1, D_CVAR = 2, D_XV = 3, D_UF = 4, D_IF = 5, D_VARS = 6,
  D_COEF = 7, D_XVITEM = 8, D_TOKEN = 9, D_FORMULA = 10, D_COLS = 11, D_ROWS = 12,
  D_XROWS = 13, D_TOLS = 14, D_FORMVALUE = 15, D_FORMHASH = 34, D_CMPL = 42
};

typedef slpf::slp_token slp_token;   /* 16 bytes: the formula road's token */
struct slp_formula {          /* 64 bytes */
  int32_t start, count, flags, pad;
  double spare[6];
};
struct slp_cvar {             /* 12 bytes */
  int32_t name, value, flags;
};
struct slp_var {              /* 152 bytes */
  double sb, csb, damp, iv, prev, cfactor, work1, work2;
  int32_t tolset, col, deltacol, pdeltacol, updaterow, drow, iw1, iw2, nlimit, iw3, given,
      iw4, iw5, ivf, converged, flags, history, moves, deltatype, iw6;
  double stepvalue;
};
struct slp_col {              /* 48 bytes */
  double value, dj;
  int32_t var, flags;
  double spare[3];
};
struct slp_row {              /* 40 bytes */
  double slack, dual;
  int32_t xrow, status;
  double spare[2];
};
struct slp_xrow {             /* 72 bytes */
  double weight, second, work, third, total;
  int32_t count, row, pencol, delay, cond, iter;
  int8_t dctype;
  int8_t pad[7];
};
struct slp_xv {               /* 20 bytes */
  int32_t name, count, first, last, flags;
};
struct slp_xvitem {           /* 48 bytes */
  double value, value2;
  int32_t owner, type, index, param, formula, next, prev, flags;
};
struct slp_tolset {           /* 80 bytes */
  double tol[9];
  int32_t status, pad;
};
struct slp_cmpl {             /* 12 bytes */
  int32_t a, b, c;
};
struct slp_namedfunc {        /* 104 bytes: user and internal functions */
  int32_t words[8];
  int32_t name;               /* at byte 32 */
  int32_t more[17];
};
static_assert(sizeof(slp_token) == 16, "token record");
static_assert(sizeof(slp_formula) == 64, "formula record");
static_assert(sizeof(slp_cvar) == 12, "character variable record");
static_assert(sizeof(slp_var) == 152, "SLP variable record");
static_assert(sizeof(slp_col) == 48, "column record");
static_assert(sizeof(slp_row) == 40, "row record");
static_assert(sizeof(slp_xrow) == 72, "extended row record");
static_assert(sizeof(slp_xv) == 20, "extended variable array record");
static_assert(sizeof(slp_xvitem) == 48, "extended variable array item record");
static_assert(sizeof(slp_tolset) == 80, "tolerance set record");
static_assert(sizeof(slp_cmpl) == 12, "complementary pair record");
static_assert(sizeof(slp_namedfunc) == 104, "function record");
static_assert(offsetof(TSLPdim, sharelink) == 24 && sizeof(TSLPdim) == 32,
              "dimension record (x86-64): six words, the share link at byte 24");

/* One entry of the memory list. */
struct slp_array_entry {
  void **data;                /* address of the data pointer; null: free entry */
  TSLPdim *dim;
  unsigned itemsize;
  unsigned saved;             /* capacity at registration; new capacity while growing */
  int working;
  char name[32];
};

/* The arrays that StrTable registers, in registration order. */
enum {
  A_STRING, A_CVAR, A_XV, A_XVITEM, A_UF, A_IF, A_VARS, A_COEF, A_FORMULA, A_TOKEN,
  A_COLS, A_CSOL, A_CDJ, A_CSOLM, A_CDJM, A_DTEMP, A_FTEMP, A_GTEMP, A_MTEMP, A_ITEMP,
  A_JTEMP, A_KTEMP, A_ATEMP, A_BTEMP, A_LSBASE,
  A_ROWS, A_RSOL, A_RMV, A_RSOLM, A_RMVM, A_RTEMP, A_ROWQUAL,
  A_XROWS, A_TOLS, A_FORMVALUE, A_PHROW, A_PHCOL, A_PHVALUE, A_PHCACHE, A_ETYP,
  A_CALCSTAK, A_RHRW, A_RHEL, A_BDCL, A_LBND, A_UBND, A_ITERLOG, A_XF, A_XFVALUE,
  A_XFNAMES, A_XLDEF, A_XLDOUBLE, A_ROOTBNDS, A_RTAR, A_QDQE, A_QCOL1, A_QCOL2,
  A_SOSSTART, A_SOSTYPE, A_SOSMEMB, A_GEINDEX, A_GETYPE, A_GEVALUE, A_FORMHASH, A_LU,
  A_CD, A_ROOTSOL, A_BESTMIPSOL, A_HESS1, A_HESS2, A_SYMBUF, A_CMPL, A_EMBED,
  A_CALCCACHE, A_RECOURSE, A_MSSTACK, A_KKTROW, A_KKTCOL, A_COUNT
};
struct slp_array_def {
  const char *name;
  int dim;
  int itemsize;
  int memcontrol;
};
extern const slp_array_def slp_array_defs[A_COUNT];

/* Parameter blocks, indexed by code minus the first code. */
#define SLP_IA0 11990
#define SLP_NIA 109
#define SLP_DC0 12100
#define SLP_NDC 113
#define SLP_IC0 12300
#define SLP_NIC 153           /* 12300..12452: the block the save file carries */
#define SLP_SC0 12450
#define SLP_NSC 24
#define SLP_SA0 12500
#define SLP_NSA 4
#define SLP_DA0 12700
#define SLP_NDA 24
#define SLP_MC0 12800
#define SLP_NMC 38
#define SLP_PA0 12600
#define SLP_NPA 15
#define SLP_NWT 24
#define SLP_SETTINGS 2144
#define SLP_KNITRO_CONTROLS 588   /* 51 integer pairs of 8 bytes, 15 double pairs of 12 */

struct slp_callback { void *fn; void *data; };

struct tslp_prob_s {
  char release[8];
  double version[2];
  char lasterr[1024];
  TSLPtrnsprob trns;
  tslp_prob_s *self;
  void *ptrattr[SLP_NPA];     /* 12600..12614 */
  std::recursive_mutex *problock;   /* the problem lock, held around user-function calls */
  void *arr[A_COUNT];         /* managed-array data pointers */
  slp_array_entry *memlist;
  TRNSnamelist nml;
  TSLPdim dims[SLP_NDIMS];
  slp_callback cb[SLP_NSLOTS];
  double dc[SLP_NDC];
  double da[SLP_NDA];
  int32_t ia[SLP_NIA];
  int32_t ic[SLP_NIC];
  int32_t mc[SLP_NMC];
  double wtol[SLP_NWT];
  int32_t sc[SLP_NSC];
  int32_t sa[SLP_NSA];
  unsigned char settings[SLP_SETTINGS];
  FILE *console;
  FILE *logfile;
  struct slp_logref *logref;  /* shared log file (TSLPcopycallbacks) */
  char logname[260];
  unsigned tag;
  int lasterrno[2];
  int quiet;
  int dotnet;
  tslp_prob_s *parent;
  std::recursive_mutex *family;
  int guard;
  /* set while a save file is read and what it holds is rebuilt: arrays
   * grow to what they must hold, the file's growth reserves wait for the
   * restored problem's later growth */
  int restoring;
  unsigned pending_share;
  void *etrn;                 /* the expression graph (slp_bounds.cpp), or null */
  struct slp_formulas *fm;    /* the formula store and its host table */
  int32_t totals_mask;        /* tables the iteration totals print (0x2 error, 0x4 delta) */
  /* the mixed-integer search's incumbent and node result, which the
   * loop's node tests read and write, and the loop's fixed LP copy */
  double mip_incumbent;       /* objective of the best integer solution known */
  int32_t mip_incumbent_mark; /* negative while the search has none */
  int32_t mip_node_result;    /* 1 cut off (poor objective), 0 objective not changing */
  void *mip_fixed_copy;       /* optimizer problem of the mixed-integer return, or null */
  /* the rest of the mixed-integer search's block (slp/minlp/minlp.h) */
  struct slp_minlp_block *minlp;   /* null until a search needs it */
  void *node_timer_problem;   /* optimizer problem whose timer a node solve advances */
  /* the external nonlinear solver link (knitrolink/): not in save files */
  void *knitro_library;       /* handle of the bound solver library, or null */
  void *knitro_context;       /* the solver context of a solve in progress, or null */
  unsigned char knitro_controls[SLP_KNITRO_CONTROLS];  /* stored solver controls */
  /* the nonlinear presolve (presolve/): not in save files */
  tslp_prob_s *presolve_saved_slp;  /* the problem as it was before the presolve, or null */
  void *presolve_saved_trns;        /* that copy's own optimizer problem, or null */
  int32_t *elim_colmap;       /* eliminations: column before -> after (0 eliminated), 1-based, malloc'd */
  int32_t *elim_rowmap;       /* eliminations: row before -> after (0 eliminated), 1-based, malloc'd */
  /* an objective transfer row moved into the quadratic objective: its row
   * and transfer column (1-based, 0 none), the formula of its deleted
   * coefficient, the column's coefficient in the row and the row's
   * right-hand side, from which the column's value follows at a solution */
  int32_t moved_transfer_row, moved_transfer_col, moved_transfer_formula;
  double moved_transfer_coef, moved_transfer_rhs;
  /* a multistart worker: the work timer its task was given (multistart/) */
  void *work_timer;
  /* the addresses of the user-function, internal-function and instance
   * records, by record number (userfunc/uf_addresses.cpp), or null */
  struct slp_uf_addresses *ufaddr;
};

/* The value of a double attribute of the 12700 block. */
inline double &slp_da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }

/* slp_problem.cpp: creation, destruction and the copy of a problem for
 * the library's own working copies (the bodies of the exports); mode bit
 * 1 keeps the destination's controls, bit 2 its callback slots */
int slp_createprob(TSLPprob *out, TSLPtrnsprob *trns);
int slp_destroyprob(TSLPprob p);
int slp_copyprob_ex(TSLPprob d, TSLPprob s, const char *name, int mode);
/* slp/minlp: the search's block and secondary problem, freed or dropped */
void slp_minlp_release(TSLPprob p);
int slp_minlp_drop_secondary(TSLPprob p);

/* slp_core.cpp */
bool slp_initialised();
void slp_lock_global();
void slp_unlock_global();
void slp_lock_messages();
void slp_unlock_messages();
void slp_lock_family(TSLPprob p);
void slp_unlock_family(TSLPprob p);
void slp_start_clock(TSLPprob p);
const char *slp_build_date();
double slp_now();
extern std::atomic<unsigned> slp_pending_errors;  /* allocation failures not yet folded */

/* slp_catalog.cpp */
const char *slp_msgtext(int n);           /* entry 12000 for invalid numbers */
int slp_msgcopy(int n, char *buf);        /* 260 characters; 1 when invalid */
const TSLPcatalogue *slp_library_catalogue();

/* slp_output.cpp */
int ts_printf(TSLPprob p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int ts_printfbit(TSLPprob p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* a debug trace piece (type 0), formatted into at most 1200 bytes */
int slp_ts_dprintf(TSLPprob p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int slp_report(TSLPprob p, int n, ...);
int slp_report_info(TSLPprob p, int n, ...);
void slp_forward_optimizer_message(TRNSprob op, void *data, const char *text, int len, int type);
void slp_close_log(TSLPprob p);
void slp_share_log(TSLPprob dest, TSLPprob src);

/* slp_memory.cpp */
int slp_grow(TSLPprob p, TSLPdim *d);
int slp_grow_with(TSLPprob p, TSLPdim *d, bool use_controls);
int slp_grow_to(TSLPprob p, int dim, unsigned need);   /* capacity at least need */
int slp_register_array(TSLPprob p, const char *name, void **data, TSLPdim *dim, int size,
                       int flags);
int slp_free_arrays(TSLPprob p, TSLPdim *dim);
int slp_drop_arrays(TSLPprob p, TSLPdim *dim);
int slp_clear_arrays(TSLPprob p, TSLPdim *dim);
int slp_init_memory_list(TSLPprob p);
int slp_strtable(TSLPprob p);
void slp_fold_errors(TSLPprob p);
void slp_count_alloc(TSLPprob p);
void slp_count_free(TSLPprob p);
void *slp_malloc(size_t n);
void *slp_calloc(size_t n, size_t size);
template <class T> T *slp_items(TSLPprob p, int a) { return (T *)p->arr[a]; }

/* slp_problem.cpp */
int slp_check_problem(TSLPprob p);
bool slp_handle_ok(TSLPprob p);   /* a problem that exists (not read otherwise) */
int slp_sync_dimensions(TSLPprob p);
void slp_begin_change(TSLPprob p);
void slp_end_change(TSLPprob p);
void slp_guard_remove(TSLPprob p);
void slp_profile_start(TSLPprob p, int section, int level);
void slp_profile_stop(TSLPprob p, int section, int level);
/* the same for a section named by a text */
void slp_profile_in(TSLPprob p, int level, const char *name);
void slp_profile_out(TSLPprob p, int level, const char *name);
void slp_trns_failed(TSLPprob p);
int slp_trns(TSLPprob p, int rc);         /* counts a failure and returns rc */
const char *slp_colname(TSLPprob p, int n);
const char *slp_rowname(TSLPprob p, int n);
int slp_ncols(TSLPprob p);
int slp_nrows(TSLPprob p);
void slp_register_change_callbacks(TSLPprob p, bool on);

/* slp_params.cpp */
int &slp_ia(TSLPprob p, int code);
int &slp_ic(TSLPprob p, int code);
double &slp_dc(TSLPprob p, int code);
int slp_setintcontrol(TSLPprob p, int code, int v);
int slp_setdefaults_core(TSLPprob p);
int slp_setstring(TSLPprob p, int *handle, const char *text);
const char *slp_string(TSLPprob p, int handle);  /* null when invalid */
int slp_copy_controls_raw(TSLPprob d, TSLPprob s);
int slp_param_code(const char *name);
/* kinds: 0 int attr, 1 dbl attr, 2 str attr, 3 ptr attr, 4 memory control,
 * 5 int control, 6 dbl control, 7 str control */
bool slp_param_at(int k, int *code, const char **name, int *kind);
/* The registry's rows (slp_registry.inc), in code order. */
enum { SLP_K_INTATTR, SLP_K_DBLATTR, SLP_K_STRATTR, SLP_K_PTRATTR, SLP_K_MEMCTL,
       SLP_K_INTCTL, SLP_K_DBLCTL, SLP_K_STRCTL, SLP_K_MARKER };
enum { SLP_C_DOC = 0, SLP_C_INTERNAL = 1, SLP_C_NONE = 2, SLP_C_ALIAS = 4, SLP_C_SECOND = 8 };
struct slp_param { int code; const char *name; int kind; int idef; double ddef; int cls; };
const slp_param *slp_param_rows(int *count);
/* The row that holds the value of a code (no marker, no second name), or null. */
const slp_param *slp_param_row_of(int code);

/* slp_registry.cpp: the parameter table with type words, the external
 * solver's table, the name indexes; lookups by name and by code */
void slp_registry_build();

/* slp_names.cpp */
struct slp_namelist {
  char label[9];
  TSLPdim *dim;
  void **data;
  TSLPdim *hashdim;
  void **hash;
  int offset;
  int itemsize;
};
void slp_namelist_init(TSLPprob p, const char *label, slp_namelist *d, int arr, int offset,
                       int hasharr);
int slp_find_name(TSLPprob p, const char *name, int mode, slp_namelist *d);
int slp_intern_string(TSLPprob p, const char *text, int mode);
int slp_strcmp(const char *a, const char *b, int mode);
unsigned slp_next_odd_prime(unsigned n);

/* coef/slp_coef_formula.cpp: ORs flag into the SLP variable of every
 * column that a coefficient's formula refers to. */
void slp_coef_mark_vars(TSLPprob p, int flag);
/* false when a restored coefficient names a row, column or formula that
 * the problem does not have */
bool slp_coef_restored_consistent(TSLPprob p);

/* slp_formulas.cpp: the problem's formula store (the formula road's) */
int slp_formulas_create(TSLPprob p);
void slp_formulas_destroy(TSLPprob p);
int slp_formulas_copy(TSLPprob d, TSLPprob s);
void slp_formulas_clear(TSLPprob p, bool tokens, bool formulas, bool hash);
slpf::slpf_host *slp_formula_host(TSLPprob p);
const slpf::slpf_host *slp_problem_host(TSLPprob p);
void slp_host_names(TSLPprob p, slpf::slpf_host *h);
slpf::slp_formula_store &slp_formula_store_of(TSLPprob p);
int slp_user_to_tokens(TSLPprob p, int parsed, const int *types, const double *values,
                       int *start);
const double *slp_values_or_zeros(const int *types, const double *values,
                                  std::vector<double> &zeros);
int slp_store_formula(TSLPprob p, int start);       /* formula number, 0 on failure */
int slp_tokens_out(TSLPprob p, int start, int size, int *len, int *types, double *values);
int slp_formula_length(TSLPprob p, int start);
int slp_evaluate_formula(TSLPprob p, int start, double *value);
void slp_mark_usage(TSLPprob p, int kind, int start, int flag);
void slp_renumber_tokens(TSLPprob p, int type, const int *map, int n);
int slp_formula_start(TSLPprob p, int formula);
int slp_formulas_to_image(TSLPprob p);
bool slp_formulas_from_image(TSLPprob p);

/* slp_cvars.cpp */
int slp_update_delayed_rows(TSLPprob p, int *change);

/* userfunc/: the internal functions and the user functions' links over a
 * problem's life */
int LoadIF(TSLPprob p);
void slp_userfunc_release(TSLPprob p);
void slp_userfunc_destroyed(TSLPprob p);
void slp_userfunc_restored(TSLPprob p);
void slp_userfunc_copied(TSLPprob p, TSLPprob from);
void slp_uf_free_addresses(TSLPprob p);

/* slp_vars.cpp */
int slp_make_var(TSLPprob p, int col);              /* 1-based record, 0 on failure */
slp_var *slp_var_of(TSLPprob p, int col);           /* null when not an SLP variable */

/* slp_defaults.cpp: defaults, attribute resets, working tolerances, the
 * solve-state snapshot (6 integer and 11 double attributes) */
struct slp_settings_snapshot { int32_t ints[6]; double dbls[11]; };
void slp_update_working_tolerance(TSLPprob p, int code);
void slp_save_settings(TSLPprob p, slp_settings_snapshot *s);
void slp_restore_settings(TSLPprob p, const slp_settings_snapshot *s);
struct slp_saved_control { int32_t id; int32_t ivalue; double dvalue; int32_t atdefault; };
int slp_save_optintcontrol(TSLPprob p, TRNSprob o, int id, slp_saved_control *s);
int slp_save_optdblcontrol(TSLPprob p, TRNSprob o, int id, slp_saved_control *s);
int slp_restore_optintcontrol(TSLPprob p, TRNSprob o, const slp_saved_control *s);
int slp_restore_optdblcontrol(TSLPprob p, TRNSprob o, const slp_saved_control *s);

/* slp_xvs.cpp: item values of an XV for the evaluator (count, or -1) */
int slp_xv_values(TSLPprob p, int n, double *values, int room);

/* slp_equals.cpp: the column "=" fixed at 1, made when first asked for */
int slp_ensure_equals_column(TSLPprob p);

/* slp_rows.cpp */
int slp_xrow_of(TSLPprob p, int row, bool create, int extra);  /* record, 0, or -rc */

/* slp_bounds.cpp: the expression graph and bound reduction */
void slp_free_graph(TSLPprob p);
bool slp_has_graph_trees(TSLPprob p);
int slp_build_graph_trees(TSLPprob p);
int slp_graph_full_reduction(TSLPprob p, bool verbose);
int slp_graph_quiet_reduction(TSLPprob p, int *count);   /* count -1: infeasible */
int slp_boundtighten(TSLPprob p, int *count);
int slp_reduce_domains(TSLPprob p);
int slp_graph_presolve_reduction(TSLPprob p, int *count, bool *trees);
int slp_graph_presolve_probing(TSLPprob p, int *count);
int slp_graph_free_trees(TSLPprob p);
/* slp_problem.cpp: the problem copy with its mode bits (1 keep D's
 * controls, 2 keep D's callbacks) */
int slp_copyprob_ex(TSLPprob d, TSLPprob s, const char *name, int mode);
/* presolve/presolve_postsolve.cpp: destroys the presolve's saved copy,
 * frees the eliminations' maps and forgets a transfer row moved into the
 * objective (a problem being destroyed or reset) */
void slp_presolve_drop_saved(TSLPprob p);
/* presolve/presolve_transfer.cpp: the transfer column of an objective
 * transfer row moved into the objective takes the value for which the row
 * holds at the current column values; nothing when no row was moved */
int slp_presolve_transfer_value(TSLPprob p);
/* coef/slp_coef_formula.cpp: 1 while the problem may still be changed, 0
 * once the presolve has substituted eliminated columns */
int slp_presolve_allows_change(TSLPprob p, int *allowed);

/* The exported wrapper: handle check, the operation, folded errors. */
int slp_wrap_check(TSLPprob p);
#define SLP_WRAP(expr)                           \
  do {                                           \
    if (int wrc_ = slp_wrap_check(p)) return wrc_; \
    int rc_ = (expr);                            \
    slp_fold_errors(p);                          \
    return rc_;                                  \
  } while (0)

#endif
