/*
 * vltrns: the language module that binds the LP/MIP optimizer library trns
 * to models. This header holds what the module's files share: the module
 * globals (native-interface table, message domain, matrix interface,
 * optimizer version, restriction words, the optimizer's own parameter
 * list), the per-model context `trnsctx`, the per-problem record
 * `trnsprob`, and the functions each file offers the others.
 *
 * Files: vltrns_frame.cpp (init, descriptor, services), vltrns_partab.cpp
 * (the parameter table), vltrns_params.cpp (lookup, getter, setter),
 * vltrns_prob.cpp (problem records, problem reset), vltrns_optim.cpp
 * (optimisation and loading entry points, the driver), vltrns_matrix.cpp
 * (matrix loading and solution values), vltrns_msg.cpp (messages),
 * vltrns_files.cpp (basis and problem files), vltrns_basis.cpp (the
 * type `basis`), vltrns_bounds.cpp (bounds, names, integrality),
 * vltrns_maps.cpp (column and row maps), vltrns_iis.cpp (infeasibility
 * analysis), vltrns_sens.cpp (ranges, rays, marginal estimates),
 * vltrns_repair.cpp (infeasibility repair, status refresh), vltrns_cb.cpp
 * (optimizer callbacks).
 */
#ifndef VORLA_VLTRNS_H
#define VORLA_VLTRNS_H

#include <pthread.h>
#include <stdint.h>

#include "trnm_ni.h"
#include "trns.h"
#include "vlmatrix.h"
#include "vltrns_msgs.h"

struct msgdom;

/* Module version 2.10.1 and the interface version it is built for. */
#define VLTRNS_VERSION 2010001
#define VLTRNS_NIVERSION 5015
#define VLTRNS_LIBMAJOR 31

/* Optimisation flags (values of the module constants). */
#define OPT_MAXIM 1
#define OPT_DUAL 2
#define OPT_BAR 4
#define OPT_LPSTOP 8
#define OPT_LIN 16
#define OPT_PRI 32
#define OPT_TUNE 64
#define OPT_CONT 128
#define OPT_NET 256
#define OPT_ENUM 512
#define OPT_LOCAL 1024
#define OPT_COREPB 2048
#define OPT_NOMINAL 4096
#define OPT_TOP 16384
#define OPT_GLB 32768
#define OPT_NIG 65536

/* Problem statuses stored in the runtime. */
#define PST_OPT 2
#define PST_UNF 4
#define PST_INF 6
#define PST_UNB 8
#define PST_OTH 10

/* Bits of trnsprob.solstatus. */
#define SOL_COLVALS 1
#define SOL_DJS 2
#define SOL_DUALS 4
#define SOL_SLACKS 8
#define SOL_MIP 16
/* the ranging cache is of the last solve (every solve clears the bit, so
 * a cache made before it is made again) */
#define SOL_RANGES 32

/* Bits of trnsprob.flags. */
#define PF_VERBOSE 1
#define PF_LOADNAMES 2

/* Bits of trnsctx.flags. */
#define CF_NOTDEBUG 0x10

/* Optimizer controls and attributes used by number. */
#define CTL_OUTPUTLOG 8035
#define CTL_KEEPSOL 8210
#define CTL_EXTRAROWS 8004
#define CTL_EXTRACOLS 8005
#define CTL_EXTRAELEMS 8006
#define CTL_NAMESLOADED 8228
#define CTL_TUNER 8359
#define CTL_TUNERMETHOD 6017
#define CTL_TUNEROUTPUT 6018
#define ATT_LPSTATUS 1010
#define ATT_MIPSTATUS 1011
#define ATT_PRESOLVESTATE 1026
#define ATT_ORIGROWS 1124
#define ATT_ORIGCOLS 1214
#define ATT_LPOBJVAL 2001
#define ATT_MIPOBJVAL 2003

/* Host hook events. */
#define HOOK_LOG 0
#define HOOK_LOADSTART 1
#define HOOK_LOADDONE 2
#define HOOK_LPBEFORE 3
#define HOOK_LPAFTER 4
#define HOOK_MIPBEFORE 5
#define HOOK_MIPAFTER 6
#define HOOK_CREATED 7
#define HOOK_DELETED 8
#define HOOK_COPIED 9

typedef int (*trns_hookfct)(TRNMcontext *ctx, TRNSprob prob, void *hook, int event);

struct trnsctx;

/* A queued optimizer message: the text follows the node. */
typedef struct trnsmsg {
    struct trnsmsg *next;
    int32_t len;
    int32_t iserror;
    char text[1];
} trnsmsg;

/* Number of optimizer callbacks a model can bind (vltrns_cb.cpp). */
#define VLTRNS_NBCB 22

/* A four-word cell of the logical-constraint pool (vltrns_logctr.cpp):
 * an object (state word, root, row entries, next stated), a node (kind in
 * the top four bits, auxiliary variable, left, right) or a generated row
 * (sense, variable, constraint, next). */
typedef struct lccell {
    uint32_t w0;
    void *a, *b, *c;
} lccell;

/* The module's record of one problem of a model. */
typedef struct trnsprob {
    struct trnsctx *owner;
    TRNMcontext *ctx;          /* null after the end of a run */
    const char *probname;      /* dictionary text */
    int32_t ndirs;
    uint32_t flags;            /* PF_* */
    int32_t colorder;
    TRNSprob optprob;
    TRNSprob activeprob;
    trnsmsg *msghead, *msgtail;
    int32_t enummaxsol, enumduplpol, enumstorslak;
    const char *problemtext;   /* cached value of trns_problem */
    int32_t ismip;
    int32_t threads;
    uint32_t solstatus;        /* SOL_* */
    int32_t lastsolve;
    int32_t ncols, nrows;      /* sizes of the cached arrays */
    double *colvals, *coldjs, *rowduals, *rowslacks;
    TRNMmpvar badvar;
    struct trnsprob *prev, *next;
    pthread_mutex_t lock;
    /* ranging cache (four row arrays, six column arrays in one block) and
     * the maps from optimizer columns and rows to the model's objects;
     * released with the cached solution arrays (vltrns_maps.cpp) */
    double *ranges;
    int32_t rangerows, rangecols;
    TRNMmpvar *colmap;
    TRNMlinctr *rowmap;
    int32_t ncolmap, nrowmap;
    /* model subroutines bound to the optimizer callbacks, and the output
     * values of a running CHGBRANCH, PREINTSOL or GAPNOTIFY subroutine
     * (vltrns_cb.cpp) */
    TRNMproc cbfuncs[VLTRNS_NBCB];
    void *cbdata;
    /* declarations handed to the optimizer at each load (vltrns_dirs.cpp):
     * MIP directives in call order (count in ndirs), model cuts newest
     * first, one reference each to the secure and delayed sets or null */
    struct trnsdir *dirs, *dirstail;
    struct trnsmodcut *modcuts;
    int32_t nmodcuts;
    void *securevars, *securectrs, *delayedrows;
    /* logical constraints (vltrns_logctr.cpp): stated objects newest
     * first, changed since the last expansion, the object under
     * expansion, the rows counted for the load (negative once hidden) */
    lccell *logctrs;
    int32_t logctrs_changed;
    lccell *postctr;
    int32_t nindrows;
    /* the last enumeration (vltrns_enum.cpp): enumerator, pool, the
     * selected solution (0 none) */
    struct trns_mse_s *mse;
    struct trns_msp_s *msp;
    int32_t selsol;
    /* vlnl's evaluation structure this problem is loaded from, or null
     * (vltrns_nl.cpp) */
    void *nlbinding;
} trnsprob;

/* A basis table: entry words (object reference | status), sorted. */
typedef struct basistab {
    int32_t cap, count;
    uintptr_t *words;
} basistab;

/* A value of the module type `basis`. */
typedef struct trnsbasis {
    int32_t refcount;
    basistab vars, ctrs;
    struct trnsbasis *next, *prev;
} trnsbasis;

/* The module's per-model context. */
typedef struct trnsctx {
    int32_t probslot;          /* extension slot of mpproblem.trns, -1 none */
    uint16_t flags;            /* CF_* */
    uint8_t compatmode;
    uint8_t tunermode;
    trnsprob mainprob;
    trnsprob *probs;           /* newest first; mainprob last */
    TRNSprob lastoptprob;
    void *cblog;               /* host hook record; first word a trns_hookfct */
    void *irefsln;             /* host solution reference */
    const char *tuneroutputpath;
    pthread_mutex_t lock;      /* guards the message queues */
    trnsbasis *bases;          /* live bases, newest first */
    struct trnssol *sols;      /* live solutions, newest first (vltrns_sol.cpp) */
    struct trnssolcache *solcache; /* dense copy of one solution, or null */
    struct lcblock *lcblocks;  /* the logical-constraint cell pool */
    lccell *lcfree;
} trnsctx;

/* ---- Module globals (vltrns_frame.cpp) ---------------------------------------- */
extern const TRNMnitable *vltrns_ni;
extern msgdom *vltrns_dom;
extern const vlmatrixif *vltrns_mx;
extern char vltrns_libversion[32];
extern int vltrns_libmajor, vltrns_libminor, vltrns_libpatch;
extern int vltrns_restrict4, vltrns_restrict40;
extern const int *vltrns_caids;
extern const char *const *vltrns_canames;
extern const int *vltrns_caflags;
extern int vltrns_cacount;
extern int *vltrns_casorted;
extern int vltrns_firstvisible;
extern TRNMdsointer vltrns_interf;

/* Parses "major[.minor[.patch]]"; a major other than 31 prints a warning. */
void vltrns_parseversion(const char *text);
/* The position of the first visible row in the name index. */
int vltrns_findfirstvisible(void);
/* Loads and sorts the optimizer's control/attribute list; 0 or 1. */
int vltrns_loadcalist(void);

/* Services, exported for the tests. */
void *vltrns_reset(TRNMcontext *ctx, void *libctx, int version);
int vltrns_chkver(int version);
void vltrns_minver(int kind, int code, int *version);
int vltrns_setrestr(int flags);
int vltrns_setmatif(TRNMmatrixgetter getter, void *user);
void vltrns_updstatus(TRNMcontext *ctx, void *libctx, int zero);
void vltrns_unload(void);

/* ---- Messages (vltrns_msg.cpp) ------------------------------------------------- */
/* A module message, translated, on the run context's error stream. */
void vltrns_error(TRNMcontext *ctx, const char *fmt, ...);
/* The same without translation. */
void vltrns_error_raw(TRNMcontext *ctx, const char *fmt, ...);
/* A module note, translated, on the model's output stream. */
void vltrns_note(TRNMcontext *ctx, const char *fmt, ...);
void vltrns_note_raw(TRNMcontext *ctx, const char *fmt, ...);
void vltrns_msgcb(TRNSprob p, void *data, const char *text, int len, int type);
void trnsprob_flushmsgs(trnsprob *rec);

/* ---- Parameters (vltrns_partab.cpp, vltrns_params.cpp) ------------------------- */
#define PT_INT 1
#define PT_REAL 2
#define PT_TEXT 3
#define PT_BOOL 4
#define PR_ATTRIB 1
#define PR_READONLY 2
#define PR_MODULE 4
#define PR_RESTRICTED 8
#define VLTRNS_NBPARAMS 250

typedef struct trnsparam {
    const char *name;
    int8_t type;
    int8_t flags;
    int16_t number;
} trnsparam;

extern const trnsparam vltrns_params[VLTRNS_NBPARAMS];
extern const int16_t vltrns_nameindex[VLTRNS_NBPARAMS];

int vltrns_findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx);
void *vltrns_nextparam(void *ref, const char **name, const char **desc, int *type);
int vltrns_getpar(TRNMcontext *ctx, void *libctx);
int vltrns_setpar(TRNMcontext *ctx, void *libctx);
/* The default problem name "<tmpdir>/trns_<hex handle>" as a dictionary text. */
const char *vltrns_defprobname(TRNMcontext *ctx, trnsprob *rec);

/* ---- Problem records (vltrns_prob.cpp) ----------------------------------------- */
/* The current problem's record: the extension slot, else mainprob. */
trnsprob *vltrns_current(TRNMcontext *ctx, trnsctx *tc);
/* Sets up a record's optimizer problem and handlers; 0 or 1. */
int trnsprob_init(trnsctx *tc, trnsprob *rec, TRNMcontext *ctx);
void trnsprob_fini(TRNMcontext *ctx, trnsprob *rec);
void *trnsprob_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void trnsprob_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int trnsprob_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int flags);
void vltrns_resetprob(TRNMcontext *ctx, trnsprob *rec);
void vltrns_callhook(trnsctx *tc, TRNMcontext *ctx, TRNSprob p, int event);
/* Loads an empty problem under the record's name, output log silenced. */
void vltrns_loadempty(TRNMcontext *ctx, trnsprob *rec);
extern void *vltrns_srvtab[6];

/* ---- Matrix and solution values (vltrns_matrix.cpp) ---------------------------- */
extern const vlsolverops vltrns_ops;       /* with row values */
extern const vlsolverops vltrns_ops_norow; /* without row values */
int vltrns_loadmatrix(TRNMcontext *ctx, void *handle, void *desc);
void vltrns_releasesol(TRNMcontext *ctx, void *handle);
double vltrns_colvalue(TRNMcontext *ctx, void *handle, int kind, int col);
double vltrns_rowvalue(TRNMcontext *ctx, void *handle, int kind, int row);
/* The four cached solution arrays, allocated at the optimizer's counts
 * when absent; 0, or 1 after a message. */
int vltrns_ensurearrays(TRNMcontext *ctx, trnsprob *rec);
/* Frees the cached solution state; keep_qobj is unused without vlquad. */
void vltrns_clearsol(TRNMcontext *ctx, trnsprob *rec);
/* Semi-continuous entities with a positive lower bound (in place). */
void vltrns_fixsemicont(vlmatrixdesc *d);
/* Column order by mode 1-4; fills order[ncols]. */
void vltrns_colorder(TRNMcontext *ctx, const vlmatrixdesc *d, int mode, int32_t *order);
/* Puts the columns of a generated matrix into the order of trns_colorder
 * mode 1-4 (nothing when the order array cannot be allocated). */
void vltrns_reordercols(TRNMcontext *ctx, vlmatrixdesc *d, int mode);

/* ---- Optimisation (vltrns_optim.cpp) ------------------------------------------- */
int vltrns_optimize(TRNMcontext *ctx, int flags, int kind, void *obj, trnsprob *rec);
int vltrns_optimise_kind(TRNMcontext *ctx, void *libctx, int flags, int kind, void *obj);

/* ---- Loading through the nonlinear module vlnl (vltrns_nl.cpp) ------------------- */
int vltrns_nlattached(TRNMcontext *ctx);
/* Entry `entry` of vlnl's table (vlnl_srv.h) with vlnl's context in
 * *nlctx, or null when the model does not use vlnl. */
void *vltrns_nlentry(TRNMcontext *ctx, int entry, void **nlctx);
/* 0, -1 after a message, or the positive status of the matrix generation. */
int vltrns_loadnlprob(TRNMcontext *ctx, trnsprob *rec, int reload, int kind, void *obj,
                      void **extra);
int vltrns_fmin_n(TRNMcontext *ctx, void *lc);
int vltrns_fmax_n(TRNMcontext *ctx, void *lc);
int vltrns_fmin_in(TRNMcontext *ctx, void *lc);
int vltrns_fmax_in(TRNMcontext *ctx, void *lc);

/* ---- Quadratic objectives of vlquad (vltrns_quad.cpp) --------------------------- */
/* Loads the problem with the quadratic objective obj; the variables of
 * the null-terminated list first (may be null) and the objective's become
 * columns. The load operation's result (negative on failure). */
int vltrns_quadloadmat(TRNMcontext *ctx, trnsprob *rec, void *obj, void **first);
/* The same for a problem that may hold logical constraints: they are
 * expanded for the load as for a linear objective. */
int vltrns_quadloadlogic(TRNMcontext *ctx, trnsprob *rec, void *obj, void **first);
int vltrns_quadactive(void);
int vltrns_quadloadfull(TRNMcontext *ctx, trnsprob *rec, vlmatrixdesc *d, const char *name,
                        const int32_t *starts, const int32_t *lens);
int vltrns_fmin_iq(TRNMcontext *ctx, void *lc);
int vltrns_fmax_iq(TRNMcontext *ctx, void *lc);
int vltrns_fmin_q(TRNMcontext *ctx, void *lc);
int vltrns_fmax_q(TRNMcontext *ctx, void *lc);
extern TRNMdsofct vltrns_fcts[];
extern const int vltrns_nbfcts;

/* ---- The optimizer's file access (vltrns_fileio.cpp) ---------------------------- */
/* Makes the record's optimizer problems open their files through the
 * runtime's path check and the run's restrictions; again whenever the
 * active problem may have changed. */
void vltrns_fileaccess(trnsprob *rec);

/* ---- Basis and problem files (vltrns_files.cpp) -------------------------------- */
int vltrns_writebasis(TRNMcontext *ctx, void *libctx);
int vltrns_readbasis(TRNMcontext *ctx, void *libctx);
int vltrns_writeprob(TRNMcontext *ctx, void *libctx);

/* ---- Bases (vltrns_basis.cpp) -------------------------------------------------- */
void *basis_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void basis_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int basis_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum);
int basis_compare(TRNMcontext *ctx, void *libctx, void *first, void *second, int type);
/* Frees every live basis of the context without touching runtime objects. */
void vltrns_freebases(trnsctx *tc);
int vltrns_basis_equal(const trnsbasis *a, const trnsbasis *b);
int vltrns_savebasis(TRNMcontext *ctx, void *libctx);
int vltrns_loadbasis(TRNMcontext *ctx, void *libctx);
int vltrns_resetbasis(TRNMcontext *ctx, void *libctx);
int vltrns_getbstat_v(TRNMcontext *ctx, void *libctx);
int vltrns_getbstat_c(TRNMcontext *ctx, void *libctx);
int vltrns_setbstat_v(TRNMcontext *ctx, void *libctx);
int vltrns_setbstat_c(TRNMcontext *ctx, void *libctx);
int vltrns_basis_dup(TRNMcontext *ctx, void *libctx);
int vltrns_basis_assign(TRNMcontext *ctx, void *libctx);
int vltrns_basis_eq(TRNMcontext *ctx, void *libctx);

/* ---- Bounds, names, integrality (vltrns_bounds.cpp) ---------------------------- */
int vltrns_getlb(TRNMcontext *ctx, void *libctx);
int vltrns_getub(TRNMcontext *ctx, void *libctx);
int vltrns_setlb(TRNMcontext *ctx, void *libctx);
int vltrns_setub(TRNMcontext *ctx, void *libctx);
int vltrns_getname_v(TRNMcontext *ctx, void *libctx);
/* The matrix name of a column (kind 0), row (1) or set (2) of the current
 * problem, the names generated from the model's identifiers once when
 * needed; "" when there is none. */
const char *vltrns_matrix_name(TRNMcontext *ctx, int kind, int index);
int vltrns_getname_c(TRNMcontext *ctx, void *libctx);
int vltrns_integral(double x, double tol);
int vltrns_isintegral_v(TRNMcontext *ctx, void *libctx);

/* ---- Column and row maps of the loaded problem (vltrns_maps.cpp) ---------------- */
/* The stored map, built on first need; null (after a message on a failed
 * allocation) when there is none. */
TRNMmpvar *vltrns_colmap(TRNMcontext *ctx, trnsprob *rec);
TRNMlinctr *vltrns_rowmap(TRNMcontext *ctx, trnsprob *rec);
/* Rows placed before the model's rows by the nonlinear module (none here). */
int vltrns_rowoffset(const trnsprob *rec);
/* Releases the maps and, with ranges_too, the ranging cache. */
void vltrns_dropmaps(trnsprob *rec, int ranges_too);
/* Releases the ranging cache. */
void vltrns_dropranges(trnsprob *rec);
/* Set and array helpers shared by the analyses. */
int vltrns_setmodif(void *set);
void vltrns_emptyset(TRNMcontext *ctx, void *set);
void *vltrns_firstset(void *array);
/* Adds obj to set and stores a real, integer or boolean at its position in
 * the array over that set; 0, or 1 when the set refused the object. */
int vltrns_addreal(TRNMcontext *ctx, void *array, void *obj, double value);
int vltrns_addint(TRNMcontext *ctx, void *array, void *obj, int value);
int vltrns_addbool(TRNMcontext *ctx, void *array, void *obj, int value);

/* ---- Infeasibility analysis (vltrns_iis.cpp) ------------------------------------ */
/* The current problem record when a problem is loaded, otherwise null
 * (shared by the analyses in vltrns_iis.cpp, vltrns_sens.cpp, vltrns_repair.cpp). */
trnsprob *vltrns_loaded(TRNMcontext *ctx, void *libctx);
/* An integer attribute of the optimizer problem; 0 when it cannot be read. */
int vltrns_intattr(TRNSprob p, int id);
int vltrns_getiis(TRNMcontext *ctx, void *libctx);
int vltrns_getiis_n(TRNMcontext *ctx, void *libctx);
int vltrns_getiis_cdual(TRNMcontext *ctx, void *libctx);
int vltrns_getiis_ctype(TRNMcontext *ctx, void *libctx);
int vltrns_getiis_ciso(TRNMcontext *ctx, void *libctx);
int vltrns_getiis_vrdc(TRNMcontext *ctx, void *libctx);
int vltrns_getiis_vtype(TRNMcontext *ctx, void *libctx);
int vltrns_getiis_viso(TRNMcontext *ctx, void *libctx);
int vltrns_isiisvalid(TRNMcontext *ctx, void *libctx);
int vltrns_resetiis(TRNMcontext *ctx, void *libctx);
int vltrns_getiissense(TRNMcontext *ctx, void *libctx);
int vltrns_getiistype(TRNMcontext *ctx, void *libctx);
int vltrns_getinfeas(TRNMcontext *ctx, void *libctx);
int vltrns_getinfcause(TRNMcontext *ctx, void *libctx);
/* Merges bound letters of consecutive entries of one column (exported for tests):
 * codes[k] of cols[k]; returns the new count. */
int vltrns_mergecoltypes(int n, int *cols, int *codes);

/* ---- Sensitivity ranges, rays, marginal estimates (vltrns_sens.cpp) ------------- */
int vltrns_getrange_c(TRNMcontext *ctx, void *libctx);
int vltrns_getrange_v(TRNMcontext *ctx, void *libctx);
int vltrns_getloadedmpvars(TRNMcontext *ctx, void *libctx);
int vltrns_getloadedlinctrs(TRNMcontext *ctx, void *libctx);
int vltrns_getprimalray(TRNMcontext *ctx, void *libctx);
int vltrns_getdualray(TRNMcontext *ctx, void *libctx);
int vltrns_estmarg_v(TRNMcontext *ctx, void *libctx);
int vltrns_estmarg_vis(TRNMcontext *ctx, void *libctx);
int vltrns_estmarg_c(TRNMcontext *ctx, void *libctx);
int vltrns_estmarg_ci(TRNMcontext *ctx, void *libctx);

/* ---- Infeasibility repair and status refresh (vltrns_repair.cpp) ---------------- */
int vltrns_repair4(TRNMcontext *ctx, void *libctx);
int vltrns_repair4_d(TRNMcontext *ctx, void *libctx);
int vltrns_repair4t(TRNMcontext *ctx, void *libctx);
int vltrns_repair4t_d(TRNMcontext *ctx, void *libctx);
int vltrns_repair8(TRNMcontext *ctx, void *libctx);
int vltrns_repair8_d(TRNMcontext *ctx, void *libctx);
int vltrns_repairp(TRNMcontext *ctx, void *libctx);
int vltrns_repairp_d(TRNMcontext *ctx, void *libctx);
int vltrns_repair1(TRNMcontext *ctx, void *libctx);
int vltrns_repair1_d(TRNMcontext *ctx, void *libctx);
/* Service entry 1: reports the optimizer's status to the runtime; 0, or 2
 * when the status is outside the known range. */
int vltrns_refreshstatus(TRNMcontext *ctx, void *libctx);

/* ---- Cut manager (vltrns_cuts.cpp) ---------------------------------------------- */
/* Cuts in the optimizer's packed format: class, type letter, right-hand
 * side per cut; start[n+1] into the packed columns and coefficients. */
typedef struct vltrns_cutbatch {
    int n, ncap;   /* cuts held, cuts allocated */
    int room;      /* terms allocated */
    int *cls;
    char *type;
    double *rhs;
    int *start;
    int *cols;
    double *coef;
} vltrns_cutbatch;
/* Room for ncuts cuts and nterms terms, n = 0; 0, or 1 (nothing kept). */
int vltrns_cutbatch_alloc(vltrns_cutbatch *b, int ncuts, int nterms);
void vltrns_cutbatch_free(vltrns_cutbatch *b);
/* Replaces the terms and right-hand side of cut k, moving the cuts after
 * it (room grown as needed); 0, or 1 when out of memory. */
int vltrns_cutbatch_replace(vltrns_cutbatch *b, int k, int nnew, const int *cols,
                            const double *coef, double rhs);
int vltrns_addcut(TRNMcontext *ctx, void *libctx);
int vltrns_addcuts(TRNMcontext *ctx, void *libctx);
int vltrns_storecut(TRNMcontext *ctx, void *libctx);
int vltrns_storecuts_a(TRNMcontext *ctx, void *libctx);
int vltrns_storecuts_e(TRNMcontext *ctx, void *libctx);
int vltrns_loadcuts_e(TRNMcontext *ctx, void *libctx);
int vltrns_loadcuts(TRNMcontext *ctx, void *libctx);
int vltrns_delcuts_e(TRNMcontext *ctx, void *libctx);
int vltrns_delcuts(TRNMcontext *ctx, void *libctx);
int vltrns_dropcuts_e(TRNMcontext *ctx, void *libctx);
int vltrns_dropcuts(TRNMcontext *ctx, void *libctx);
int vltrns_getcnlist(TRNMcontext *ctx, void *libctx);
int vltrns_getcplist(TRNMcontext *ctx, void *libctx);

/* ---- MIP start solutions and the console (vltrns_mipsol.cpp) ------------------- */
int vltrns_loadmipsol_a(TRNMcontext *ctx, void *libctx);
int vltrns_loadmipsol_n(TRNMcontext *ctx, void *libctx);
int vltrns_addmipsol_a(TRNMcontext *ctx, void *libctx);
int vltrns_savemipsol_a(TRNMcontext *ctx, void *libctx);
/* Columns of the loaded problem for a start solution; 0 after a message
 * when no problem is loaded. */
int vltrns_startcols(TRNMcontext *ctx, trnsprob *rec);
/* Hands x (one real per column; freed here) to the search as a start
 * solution and pushes the optimizer's status for it. */
int vltrns_loadstart(TRNMcontext *ctx, trnsprob *rec, double *x);
int vltrns_command(TRNMcontext *ctx, void *libctx);
int vltrns_command_s(TRNMcontext *ctx, void *libctx);

/* ---- Optimizer callbacks (vltrns_cb.cpp) ---- */
/* Install or remove every handler of the record on its active problem. */
void vltrns_addcallbacks(trnsprob *rec);
void vltrns_removecallbacks(trnsprob *rec);
/* Entries 0 and 2 of the table offered to other modules. */
void vltrns_setcallbacks(TRNMcontext *ctx, void *libctx);
void vltrns_switchcallbacks(TRNMcontext *ctx, void *libctx, int flag);
int vltrns_setcallback(TRNMcontext *ctx, void *libctx);
int vltrns_setucbdata_i(TRNMcontext *ctx, void *libctx);
int vltrns_setucbdata_v(TRNMcontext *ctx, void *libctx);
int vltrns_setucbdata_c(TRNMcontext *ctx, void *libctx);
int vltrns_rejectintsol(TRNMcontext *ctx, void *libctx);
int vltrns_setcbcutoff(TRNMcontext *ctx, void *libctx);
int vltrns_setgndata(TRNMcontext *ctx, void *libctx);
int vltrns_flushmsgq(TRNMcontext *ctx, void *libctx);
int vltrns_stopoptimize(TRNMcontext *ctx, void *libctx);
int vltrns_msgcb2(void *obj, void *data, void *unused, const char *text, int type,
                  void *unused2);

/* ---- Solutions (vltrns_sol.cpp) ------------------------------------------------ */
/* A value of the module type `mpsol`: pairs (variable, value) sorted by
 * variable reference; values and vars share one block (capacity reals,
 * then capacity references). Serial bounds cover every entry's serial. */
typedef struct trnssol {
    int32_t refcount, capacity, count;
    int32_t lowserial, highserial;
    TRNMmpvar *vars;
    double *values;
    struct trnssol *next, *prev;
} trnssol;

void *mpsol_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void mpsol_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int mpsol_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum);
int mpsol_compare(TRNMcontext *ctx, void *libctx, void *first, void *second, int type);
/* Frees every live solution and the dense copy without touching runtime
 * objects (the run has released them). */
void vltrns_freesols(trnsctx *tc);
/* Service-5 entry 5: entry index of sol; the number of entries after it,
 * or -1 for a null solution or an index out of range. */
int vltrns_getsolentry(TRNMcontext *ctx, void *sol, int index, void **var, double *value);
int vltrns_resetsol(TRNMcontext *ctx, void *libctx);
int vltrns_savesol(TRNMcontext *ctx, void *libctx);
int vltrns_savemipsol(TRNMcontext *ctx, void *libctx);
int vltrns_loadmipsol(TRNMcontext *ctx, void *libctx);
int vltrns_addmipsol(TRNMcontext *ctx, void *libctx);
int vltrns_setsol(TRNMcontext *ctx, void *libctx);
int vltrns_getsol_v(TRNMcontext *ctx, void *libctx);
int vltrns_getsol_c(TRNMcontext *ctx, void *libctx);
int vltrns_copysoltoinit(TRNMcontext *ctx, void *libctx);
int vltrns_getsol_n(TRNMcontext *ctx, void *libctx);
int vltrns_writesol_obj(TRNMcontext *ctx, void *libctx);
int vltrns_getsize_sol(TRNMcontext *ctx, void *libctx);
int vltrns_getvars_sol(TRNMcontext *ctx, void *libctx);
int vltrns_calcsolinfo(TRNMcontext *ctx, void *libctx);
int vltrns_refinemipsol(TRNMcontext *ctx, void *libctx);
int vltrns_refinemipsol_i(TRNMcontext *ctx, void *libctx);
int vltrns_sol_dup(TRNMcontext *ctx, void *libctx);
int vltrns_sol_assign(TRNMcontext *ctx, void *libctx);
int vltrns_sol_eq(TRNMcontext *ctx, void *libctx);

/* ---- Directives, model cuts, secure and delayed rows (vltrns_dirs.cpp) --------- */
/* A MIP directive: kind 0-8, plus DIR_SOS when ref is a constraint. */
#define DIR_SOS 0x10
typedef struct trnsdir {
    int32_t type;
    void *ref;
    double value;
    struct trnsdir *next;
} trnsdir;
typedef struct trnsmodcut {
    void *ctr;
    struct trnsmodcut *next;
} trnsmodcut;

/* Empty the directive and model-cut lists; with a run context the
 * references are released, without one the nodes are only freed. */
void vltrns_cleardirs(TRNMcontext *ctx, trnsprob *rec);
void vltrns_clearmodcuts(TRNMcontext *ctx, trnsprob *rec);
/* Problem reset: both lists and the three sets. */
void vltrns_cleardecls(TRNMcontext *ctx, trnsprob *rec);
/* Context release: the same for every record, nodes freed only. */
void vltrns_dropdecls(trnsctx *tc);
/* The load's extras in order (directives, model cuts, secure vectors,
 * delayed rows); 0, or non-zero at the first refusal. */
int vltrns_loadextras(TRNMcontext *ctx, trnsprob *rec);
int vltrns_defsecurevecs(TRNMcontext *ctx, void *libctx);
int vltrns_defdelayedrows(TRNMcontext *ctx, void *libctx);
int vltrns_setmodcut(TRNMcontext *ctx, void *libctx);
int vltrns_clearmodcut(TRNMcontext *ctx, void *libctx);
int vltrns_setmipdir_cir(TRNMcontext *ctx, void *libctx);
int vltrns_setmipdir_vir(TRNMcontext *ctx, void *libctx);
int vltrns_setmipdir_ci(TRNMcontext *ctx, void *libctx);
int vltrns_setmipdir_vi(TRNMcontext *ctx, void *libctx);
int vltrns_clearmipdir(TRNMcontext *ctx, void *libctx);
int vltrns_fixglobal(TRNMcontext *ctx, void *libctx);
int vltrns_fixglobal_b(TRNMcontext *ctx, void *libctx);
int vltrns_basisstability(TRNMcontext *ctx, void *libctx);
int vltrns_setarchconsistency(TRNMcontext *ctx, void *libctx);
/* writedirs: the directive records as text on the runtime's streams. */
int vltrns_writedirs(TRNMcontext *ctx, void *libctx);

/* ---- More bounds and files (vltrns_bounds.cpp, vltrns_files.cpp) -------------- */
int vltrns_isintegral_set(TRNMcontext *ctx, void *libctx);
int vltrns_getsensrng_v(TRNMcontext *ctx, void *libctx);
int vltrns_getsensrng_c(TRNMcontext *ctx, void *libctx);
int vltrns_writesol(TRNMcontext *ctx, void *libctx);
int vltrns_readsol(TRNMcontext *ctx, void *libctx);
int vltrns_writeprob_dirs(TRNMcontext *ctx, void *libctx);
int vltrns_readdirs(TRNMcontext *ctx, void *libctx);
int vltrns_savestate(TRNMcontext *ctx, void *libctx);
int vltrns_savestate2(TRNMcontext *ctx, void *libctx);

/* ---- Logical constraints (vltrns_logctr.cpp) ---------------------------------- */
void *logctr_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void logctr_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int logctr_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum);
void vltrns_dellogexpr(TRNMcontext *ctx, trnsctx *tc, lccell *node);
/* Frees the cell pool (context release). */
void vltrns_freecells(trnsctx *tc);
/* Expansion before a load: 0, or 1 package missing, 2 merge failure, 11
 * out of memory, or the result of trns_post. *list is the zero-terminated
 * extra-column list, *owned whether it may be released (it becomes 1 when
 * a merged list replaces it). */
int vltrns_postlogctrs(TRNMcontext *ctx, trnsctx *tc, trnsprob *rec, TRNMmpvar **list, int *owned);
void vltrns_hidelogrows(TRNMcontext *ctx, trnsprob *rec);
int vltrns_loadindicators(TRNMcontext *ctx, trnsprob *rec);
void vltrns_detachlogctrs(TRNMcontext *ctx, trnsprob *rec);
int vltrns_copylogctrs(TRNMcontext *ctx, trnsprob *d, const trnsprob *s);
/* exportprob's part of the module: the rows of the stated objects. */
extern const TRNMexportext vltrns_exportext;
int vltrns_lc_dup(TRNMcontext *ctx, void *libctx);
int vltrns_lc_fromctr(TRNMcontext *ctx, void *libctx);
int vltrns_lc_statement(TRNMcontext *ctx, void *libctx);
int vltrns_lc_assign(TRNMcontext *ctx, void *libctx);
int vltrns_lc_assignctr(TRNMcontext *ctx, void *libctx);
int vltrns_lc_and_ll(TRNMcontext *ctx, void *libctx);
int vltrns_lc_and_cl(TRNMcontext *ctx, void *libctx);
int vltrns_lc_and_cc(TRNMcontext *ctx, void *libctx);
int vltrns_lc_or_ll(TRNMcontext *ctx, void *libctx);
int vltrns_lc_or_cl(TRNMcontext *ctx, void *libctx);
int vltrns_lc_or_cc(TRNMcontext *ctx, void *libctx);
int vltrns_lc_not_l(TRNMcontext *ctx, void *libctx);
int vltrns_lc_not_c(TRNMcontext *ctx, void *libctx);
int vltrns_lc_impl_ll(TRNMcontext *ctx, void *libctx);
int vltrns_lc_impl_cl(TRNMcontext *ctx, void *libctx);
int vltrns_lc_impl_lc(TRNMcontext *ctx, void *libctx);
int vltrns_lc_impl_cc(TRNMcontext *ctx, void *libctx);
int vltrns_lc_indicator(TRNMcontext *ctx, void *libctx);
int vltrns_lc_xor_ll(TRNMcontext *ctx, void *libctx);
int vltrns_lc_xor_cl(TRNMcontext *ctx, void *libctx);
int vltrns_lc_xor_lc(TRNMcontext *ctx, void *libctx);
int vltrns_lc_xor_cc(TRNMcontext *ctx, void *libctx);
int vltrns_lc_sethidden(TRNMcontext *ctx, void *libctx);
int vltrns_lc_ishidden(TRNMcontext *ctx, void *libctx);
int vltrns_lc_gettype(TRNMcontext *ctx, void *libctx);
int vltrns_lc_gety(TRNMcontext *ctx, void *libctx);
int vltrns_lc_getlct(TRNMcontext *ctx, void *libctx);
int vltrns_lc_getleft(TRNMcontext *ctx, void *libctx);
int vltrns_lc_getright(TRNMcontext *ctx, void *libctx);
int vltrns_lc_addctr(TRNMcontext *ctx, void *libctx);
int vltrns_lc_addindic(TRNMcontext *ctx, void *libctx);

/* ---- Enumerated solutions (vltrns_enum.cpp) ------------------------------------- */
/* The enumeration of the driver: 0, 1 when enumerator or pool cannot be
 * made, or the optimizer's refusal. */
int vltrns_enumerate(TRNMcontext *ctx, trnsprob *rec);
/* Destroys pool and enumerator, forgets the selected solution. */
void vltrns_dropenum(trnsprob *rec);
/* Makes solution n of the last enumeration current; 0, or 1 after a message. */
int vltrns_selectsol(TRNMcontext *ctx, trnsprob *rec, int n);
int vltrns_selectsol_f(TRNMcontext *ctx, void *libctx);
int vltrns_cullsols(struct trns_mse_s *e, TRNSprob p, struct trns_msp_s *s, void *data,
                    int *maxsol, double A, double B, int word, int *flag, int *result);
/* Solutions held by the last enumeration, -1 without one. */
int vltrns_enumsols(trnsprob *rec);

#endif
