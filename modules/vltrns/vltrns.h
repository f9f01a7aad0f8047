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
 * type `basis`), vltrns_bounds.cpp (bounds, names, integrality).
 */
#ifndef VORLA_VLTRNS_H
#define VORLA_VLTRNS_H

#include <pthread.h>
#include <stdint.h>

#include "trnm_ni.h"
#include "trns.h"
#include "vlmatrix.h"

struct msgdom;

/* Module version 2.10.1 and the interface version it is built for. */
#define VLTRNS_VERSION 2010001
#define VLTRNS_NIVERSION 5013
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
/* Frees the cached solution state; keep_qobj is unused without vlquad. */
void vltrns_clearsol(TRNMcontext *ctx, trnsprob *rec);
/* Semi-continuous entities with a positive lower bound (in place). */
void vltrns_fixsemicont(vlmatrixdesc *d);
/* Column order by mode 1-4; fills order[ncols]. */
void vltrns_colorder(TRNMcontext *ctx, const vlmatrixdesc *d, int mode, int32_t *order);

/* ---- Optimisation (vltrns_optim.cpp) ------------------------------------------- */
int vltrns_optimize(TRNMcontext *ctx, int flags, int kind, void *obj, trnsprob *rec);
extern TRNMdsofct vltrns_fcts[];
extern const int vltrns_nbfcts;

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
int vltrns_getname_c(TRNMcontext *ctx, void *libctx);
int vltrns_integral(double x, double tol);
int vltrns_isintegral_v(TRNMcontext *ctx, void *libctx);

#endif
