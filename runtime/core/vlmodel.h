/*
 * Loaded models and their runs. A loaded model is one record, TRNMmodel,
 * living inside its own memory manager; the records form the process-wide
 * model list, numbered from 1 and linked in decreasing order of number. A
 * run executes the model's main procedure on a run context, TRNMcontext,
 * built on the running thread's stack: the evaluation stack of 8-byte cells,
 * the debugger of the run, the 17 runtime control parameters and the run's
 * memory. Native code calls back into a running model through vlcallproc,
 * vlcallbuiltin and callsc_pp, and asks for stops with vlchkinterrupt and
 * vlstoprun.
 *
 * The layouts are fixed for the 32-bit target (4-byte addresses): modules
 * and the debugger read these records directly.
 *
 * Implemented in vlmodel.cpp (records, list, reset, unload, properties) and
 * vlrun.cpp (runs, run parameters, control parameters, calls from native
 * code). The interpreter, the module manager and the data types are reached
 * through the small seam tables at the end of this header, which their
 * files install.
 */
#ifndef VORLA_VLMODEL_H
#define VORLA_VLMODEL_H

#include <stddef.h>
#include <stdint.h>

#include "rt_export.h"
#include "vldico.h"
#include "vlhash.h"
#include "vlmem.h"

typedef struct TRNMmodel TRNMmodel;
typedef struct TRNMcontext TRNMcontext;
typedef struct vlstreamstate vlstreamstate;
typedef struct msgdom msgdom;
typedef struct vldso vldso;

/* ---- Interpreter cells ------------------------------------------------------ */
/* One cell of the evaluation stack: an integer or a boolean (0 or 1) in
 * the first 4 bytes, a reference's whole pointer or a real in all 8. The
 * interpreter writes every cell whole (a 32-bit value with the upper half
 * 0), so that no part of an earlier reference stays behind. */
typedef union vlcell {
    int32_t i;
    uint32_t u;
    void *p;
    const char *s;
    double r;
    unsigned char bytes[8];
} vlcell;

/* ---- Callbacks of hosts ------------------------------------------------------ */
/* Monitor: (data, event, argument, size) -> answer; events VLMON_*. */
typedef int (*TRNMmonitorfct)(void *data, int event, void *arg, int size);
/* Debugger: (data, event, line index) -> answer (events are statuses). */
typedef int (*TRNMdbgfct)(void *data, int event, int lndx);

#define VLMON_LOADED 1   /* a running model loaded the model in arg */
#define VLMON_UNLOAD 2   /* a running model is about to unload arg */
#define VLMON_BEFORE 3   /* arg: the TRNMmonrec of a run about to start */
#define VLMON_AFTER 4    /* arg: the TRNMmonrec of the run that ended */

/* Record handed to the monitor around a run (16 bytes). */
typedef struct TRNMmonrec {
    TRNMmodel *model;
    TRNMdbgfct dbgfct;
    void *dbgdata;
    int32_t result; /* 0 before the run, the run's status after it */
} TRNMmonrec;

/* Module services as the model calls them: reset (context, per-model
 * context, required version) -> per-model context; end of run (context,
 * per-model context, 0). */
typedef void *(*vldsoresetfct)(TRNMcontext *ctx, void *modctx, int version);
typedef void (*vldsoendfct)(TRNMcontext *ctx, void *modctx, int zero);

/* A run parameter: {name, value, next}, both texts interned at level 1. */
typedef struct vlrunpar {
    const char *name;
    const char *value;
    struct vlrunpar *next;
} vlrunpar;

/* ---- The model record ------------------------------------------------------- */
#define VLSTOP_REQUEST 128

/* Security flags (set by the loader). */
#define VLSEC_ENCRYPTED 0x1
#define VLSEC_SIGBLOCK 0x2
#define VLSEC_VERIFIED 0x4
#define VLSEC_UNVERIFIED 0x8

/* Debugger flags. */
#define VLDBG_ENDNOTIFY 0x1

struct TRNMmodel {
    const char *name;        /* unique name in the list (property 15) */
    const char *declname;    /* declared name, "(none)" when none (property 0) */
    int32_t version;         /* major*1000000 + minor*1000 + patch */
    int32_t number;          /* number in the list, from 1 */
    int32_t comptime;        /* compile time, seconds since 1970 */
    const char *syscomment;
    const char *usrcomment;
    const char *workdir;     /* interned; set for the duration of a run */
    unsigned char sigid[16]; /* signature identity */
    uint32_t secflags;       /* VLSEC_* */
    TRNMmonitorfct monitor;
    void *monitordata;
    dico dict;               /* identifiers, interned strings, loader tables */
    void *randstate;         /* random generator, null until seeded */
    meman own;               /* recycling, 8-byte aligned: the record lives here */
    meman valmem1;           /* values a run creates; cleared at every reset */
    meman valmem2;
    int32_t nbdso;           /* size of the per-module arrays (module numbers) */
    int32_t nbreq;           /* number of required modules */
    vldso **reqdso;          /* nbreq module records, in requirement order */
    void **dsoctx;           /* per-model contexts, null when not created */
    int32_t *reqver;         /* required version of each module */
    vldsoresetfct *resetfcts;
    vldsoendfct *endfcts;
    int32_t *dsoorder;       /* module numbers in reset order; negative ends it */
    vlrunpar **dsopars;      /* per module: control-parameter settings of the run */
    int32_t nbtypes;         /* module types: type codes 10 .. 9 + nbtypes */
    int32_t nbpbtypes;
    uint32_t *typetable;     /* nbtypes entries (vltypeentry, vltypetab.h) */
    uint32_t *pbtypetable;   /* nbpbtypes entries (vlpbtypeentry) */
    void *attrdescs;         /* attribute descriptors, built on first use */
    int32_t nbdomains;
    int32_t capdomains;
    msgdom **domains;        /* message domains the run opened */
    vlstreamstate *streams;  /* the model's stream state */
    vlrunpar *modpars;       /* run parameters naming model parameters */
    void *data;              /* data area */
    uint32_t *code;          /* code area: instruction words */
    void *globals;           /* global data area, zeroed at every reset */
    int32_t globlen;
    htentry **entries;       /* entries referred to by the code, null-ended */
    const char **filenames;
    uint32_t *linewords;     /* line (low 24 bits) | file number << 24 */
    uint32_t *stmtoffsets;   /* word offsets of the line marks, ascending */
    int32_t *lndxblock;      /* block of each line index */
    void *blocks;            /* 12-byte block records */
    int32_t nblndx;          /* line indices + 1; 0 without a line table */
    int32_t nbfiles;
    int32_t nbblocks;
    int32_t haslinemarks;
    int32_t ispackage;       /* a compiled package: used by models, not run */
    void *locsymbs;          /* local-symbol pairs, built by the debugger */
    int32_t *locsymbidx;     /* and their index by key */
    uint32_t dbgflags;       /* VLDBG_* */
    vlhashmap *namemap;      /* problem copies and matrix naming */
    void *varstate;          /* decision-variable bookkeeping */
    void *varwords[2];
    void *varfree;
    void *extrefs;           /* extra references of external objects */
    int32_t nbentries;
    volatile int32_t stopreq; /* VLSTOP_REQUEST when a stop was asked */
    volatile int32_t termreq; /* VLSTOP_REQUEST: end without the debugger */
    TRNMcontext *running;    /* the run context (or a temporary one) */
    volatile uint32_t runstarts; /* runs begun: counted when a run's context holds its stop words */
    void **pbselection;      /* problem selection of the public API */
    void **curprobs;         /* nbpbtypes current problems */
    void *pbselword;         /* problem selection word cleared at reset */
    TRNMmodel *next;         /* next model in the list (lower number) */
    void *loadmark;          /* own memory's mark when loading finished */
    /* Kept by the data types though the list above does not name it. */
    void *mainprobs;         /* table of main problems */
    void *temps;             /* the run's temporary strings (vltemps.h) */
    char *imageend;          /* one past the loaded image (data area to text block) */
    /* The zero tolerance the last run ended with: the temporary contexts of
     * the idle model answer it, so that a host reading "zerotol" after the
     * run (the IDE's views) gets the model's own setting. Forgotten at a
     * reset. */
    double lastzerotol;
    int32_t haslastzerotol;
};

/* ---- The run context ---------------------------------------------------------- */
/* Context flags (runtime control parameters and reader state). */
#define VLCTX_IOCTRL 0x01
#define VLCTX_READCNT 0x02
#define VLCTX_UTC 0x04
#define VLCTX_AUTOFINAL 0x08
#define VLCTX_RECLOC 0x10
#define VLCTX_COMMAWARN 0x20
#define VLCTX_MATHCTRL 0x40
/* Set while a built-in that the model's code called runs: the cells it is
 * handed come from the code, never from the C stack (vlrefcheck.h). */
#define VLCTX_CODECALL 0x80000000u
/* Set while a module function marked TRNM_TYP_KEEPSNOTEXT runs: the texts
 * it interns are temporaries of the run (vltemps.h). */
#define VLCTX_KEEPSNOTEXT 0x40000000u

#define VL_DEFZEROTOL 1e-13
#define VL_DEFREALFMT "%g"

struct TRNMcontext {
    vlcell *top;             /* the top cell; the stack is empty at base */
    vlcell *base;            /* never used itself */
    vlcell *limit;           /* a push is allowed while top is below it */
    TRNMmodel *model;
    void **curprobs;         /* the words after the record */
    void *dbgdata;
    TRNMdbgfct dbgfct;
    void *frame;             /* current frame pointer, null outside subroutines */
    void *pbstack[3];        /* problem stack; the third is saved in frames */
    int32_t lndx;            /* current line index, -1 when unknown */
    int32_t savedlndx;       /* line index while the debugger runs, else -1 */
    void *dbgframe;          /* frame of the last debugger stop */
    alignas(8) double zerotol;
    const char *realfmt;
    const char *localedir;   /* interned, null for the default */
    int32_t iostatus;
    int32_t nbread;
    uint32_t flags;          /* VLCTX_* */
    meman runmem;            /* alignment-only: frames and short-lived data */
    void *curprob;           /* the current problem; nbpbtypes words follow */
};

/* A temporary context: the record and 8 cells of stack of its own. */
#define VLTMPCTX_CELLS 8
typedef struct vltmpctx {
    TRNMcontext ctx;
    vlcell cells[VLTMPCTX_CELLS];
} vltmpctx;

#if defined(__i386__) && defined(__cplusplus)
static_assert(offsetof(TRNMcontext, zerotol) == 56, "TRNMcontext layout");
static_assert(offsetof(TRNMcontext, curprob) == 116, "TRNMcontext layout");
static_assert(sizeof(TRNMcontext) == 120, "TRNMcontext layout");
static_assert(sizeof(vlcell) == 8, "cell size");
static_assert(sizeof(TRNMmonrec) == 16, "monitor record");
static_assert(offsetof(TRNMmodel, sigid) == 32, "TRNMmodel layout");
#endif

/* The stop words and the running context are read and set by other
 * threads (a host or a parent model asking a run to stop) while the run
 * reads and clears them: every access is atomic. A stop word publishes
 * no other data, so the accesses need no ordering. */
/* GCC, inlining this load deep into the interpreter's dispatch, takes the
 * model's stop word for an object of size 0 and warns of an overflow that
 * cannot happen (a load writes nothing): silenced here alone. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
static inline int32_t vlstopword(const volatile int32_t *w)
{
    return __atomic_load_n(w, __ATOMIC_RELAXED);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
static inline void vlsetstopword(volatile int32_t *w, int32_t v)
{
    __atomic_store_n(w, v, __ATOMIC_RELAXED);
}
static inline TRNMcontext *vlrunningctx(const TRNMmodel *m)
{
    return __atomic_load_n(&m->running, __ATOMIC_ACQUIRE);
}
static inline void vlsetrunningctx(TRNMmodel *m, TRNMcontext *ctx)
{
    __atomic_store_n(&m->running, ctx, __ATOMIC_RELEASE);
}
/* The number of runs of the model begun so far. The temporary context of
 * a reset (which also clears the stop words) does not count: once the
 * number has grown, a stop request reaches the run begun last, where
 * before it could be cleared by that run's start. */
static inline uint32_t vlrunstarts(const TRNMmodel *m)
{
    return __atomic_load_n(&m->runstarts, __ATOMIC_ACQUIRE);
}

/* ---- Runtime control parameters ----------------------------------------------- */
enum vlctrlpar {
    VLP_ZEROTOL = 0, VLP_REALFMT, VLP_IOCTRL, VLP_IOSTATUS, VLP_NBREAD,
    VLP_READCNT, VLP_UTC, VLP_AUTOFINAL, VLP_TMPDIR, VLP_WORKDIR,
    VLP_RESTRICT, VLP_MODELNAME, VLP_MODELNUMBER, VLP_RECLOC, VLP_LOCALEDIR,
    VLP_LANG, VLP_MATHCTRL, VLP_COUNT
};

/* ---- Model records and the list (vlmodel.cpp) --------------------------------- */
TRNM_API void TRNMsetmonitor(TRNMmodel *model, TRNMmonitorfct fct, void *data);
TRNM_API TRNMmodel *TRNMfindmod(const char *name, int number);
TRNM_API TRNMmodel *TRNMgetnextmod(TRNMmodel *model);
TRNM_API void TRNMresetmod(TRNMmodel *model);
TRNM_API int TRNMisrunmod(TRNMmodel *model);
TRNM_API void TRNMstoprunmod(TRNMmodel *model);
TRNM_API void TRNMtermrunmod(TRNMmodel *model);
TRNM_API int TRNMgetmodprop(TRNMmodel *model, int code, void *value);
TRNM_API int TRNMunloadmod(TRNMmodel *model);
int vlgetmodprop(TRNMcontext *ctx, int code, void *value);
VL_API int vlunloadmod(TRNMcontext *ctx, TRNMmodel *model);
void setloadmark(TRNMmodel *model);

/* For the loader: a new record in a fresh own memory (recycling, 8-byte
 * aligned), its dictionary, value memories and stream state set up and the
 * seams of this layer installed; not yet in the list. Null when the stream
 * state cannot be set up. */
TRNMmodel *vlnewmodelrec(void);
/* Insert a record into the list with the smallest unused number. The
 * caller holds dblock. */
void vllinkmodel(TRNMmodel *model);
/* The same with a given number, which no listed model may have (a model
 * that replaces another takes over its number). */
void vllinkmodelas(TRNMmodel *model, int number);
/* Take a record out of the list (nothing when it is not in it). The caller
 * holds dblock. */
void vlunlinkmodel(TRNMmodel *model);
/* Free a record that is not running: problem table, streams, dictionary,
 * memories, the record itself (it must be unlinked). */
void vlfreemodelrec(TRNMmodel *model);
/* Install the stream-host and life-cycle seams (done by vlnewmodelrec; may
 * be called again). */
void vlmodel_install(void);

/* ---- Runs (vlrun.cpp) ----------------------------------------------------------- */
TRNM_API int TRNMrunmod(TRNMmodel *model, int *exitcode, const char *params);
TRNM_API int TRNMdbg_runmod(TRNMmodel *model, int *exitcode, const char *params,
                            TRNMdbgfct dbgfct, void *dbgdata);
const char *parserunpars(TRNMmodel *model, const char *params);
int start_model_run(TRNMmodel *model, int *exitcode, TRNMdbgfct dbgfct,
                    void *dbgdata);
void vlinitctx(TRNMcontext *ctx, TRNMmodel *model);
/* The same on a temporary context record with its own 8 cells of stack. */
void vlinittmpctx(vltmpctx *tmp, TRNMmodel *model);
/* The end of a temporary context: the model is idle again. */
void vldonetmpctx(vltmpctx *tmp);
int vlgetctrlpar(TRNMcontext *ctx, int number, void *value);
VL_API int vlfindvimapar(const char *name, int *type);
int nextctrlpar(int index, const char **name, const char **descr, int *type);
/* Run a subroutine of the running model (sub: its dictionary entry, whose
 * value's first word is the code); cells hold the arguments, first first,
 * and receive the result in cells[0]. */
int vlcallproc(TRNMcontext *ctx, htentry *sub, vlcell *cells);
/* Run built-in code on a stack of its own holding the count cells (the
 * last one on top) with room for the built-in's pushes; the cell on top at
 * the end (the result) is stored in cells[0], which must exist even when
 * count is 0. Nothing is written outside cells[0 .. count-1]. */
int vlcallbuiltin(TRNMcontext *ctx, int code, int count, vlcell *cells);
/* Run built-in code (dso null) or a module function from the public API:
 * format letters "i" int, "p" address, "r" real, the first argument on
 * top; result (if given) receives the 8 bytes of the top cell. */
int callsc_pp(TRNMmodel *model, vldso *dso, int code, void *result,
              const char *format, ...);
int vlchkinterrupt(TRNMcontext *ctx);
int vlstoprun(TRNMcontext *ctx);
/* Release the frames of the chain from the current frame up to (not
 * including) stop: each frame's problem-stack word restored and the run
 * memory released to its mark, innermost first. */
void vlreleaseframes(TRNMcontext *ctx, void *stop);
/* The working directory of a run context's model, or null. */
const char *run_workdir(TRNMcontext *ctx);

/* ---- Seams to the other layers ---------------------------------------------- */
/* The interpreter (vlinterp.cpp installs it with vlsetinterp). */
typedef struct vlinterpops {
    /* Run a subroutine to its end: code is the subroutine's first word,
     * cells hold its arguments (first argument first) and receive the top
     * cell at the end in cells[0]; the status with 2 reported as 0. */
    int (*run_bytecode)(TRNMcontext *ctx, uint32_t *code, vlcell *cells,
                        int toplevel);
    /* Call built-in number code on the context's stack: its status (the
     * interpreter's status for an unknown number). */
    int (*builtin)(TRNMcontext *ctx, int code);
} vlinterpops;
void vlsetinterp(const vlinterpops *ops);
/* The runtime's own interpreter; runs use it while no other is installed,
 * which also links it into static hosts. */
const vlinterpops *vlinterp_default(void);
const vlinterpops *vlgetinterp(void);

/* The module manager and the binding (installed by their files). */
typedef struct vlmodelmodops {
    /* Number of the loaded module of that name (len bytes), -1 when none. */
    int (*dsonumber)(const char *name, int len);
    /* Drop one use of the loaded module of that name (caller holds dblock). */
    void (*closedso)(const char *name);
    /* Call a module function as the model would (vlcallfct). */
    int (*callfct)(TRNMcontext *ctx, vldso *dso, int code);
} vlmodelmodops;
void vlsetmodelmodops(const vlmodelmodops *ops);
const vlmodelmodops *vlgetmodelmodops(void);

/* The data types' part of resets and API calls (installed by the data
 * types; without them a model has no problems: nothing to release, no
 * problem selection beyond the model's own words). */
typedef struct vlmodeltypeops {
    void (*delprobtable)(TRNMmodel *model);
    int (*savepbselection)(TRNMcontext *ctx, TRNMmodel *model);
} vlmodeltypeops;
void vlsetmodeltypeops(const vlmodeltypeops *ops);
void delprobtable(TRNMmodel *model);
int savepbselection(TRNMcontext *ctx, TRNMmodel *model);

#endif
