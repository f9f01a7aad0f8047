/*
 * The life cycle of the runtime inside a host: the counted start-up and
 * shut-down (TRNMinit, TRNMfinish), the process-wide settings a host may
 * change in between, and the seam through which start-up and shut-down reach
 * the model list and the module manager.
 *
 * The model and module layers install their services with vlsetlifehooks.
 * Until they do, no model and no module is ever loaded: shut-down has
 * nothing to unload and the restriction setter sees nothing in the way.
 */
#ifndef VORLA_VLINIT_H
#define VORLA_VLINIT_H

#include "rt_export.h"
#include "trnm_rt.h"

typedef struct TRNMmodel TRNMmodel;
typedef struct msgdom msgdom;

/* Services of the model list and the module manager used by start-up,
 * shut-down and the settings. Every entry may be null. Callers hold
 * dblock. */
typedef struct vllifehooks {
    /* The first loaded model (TRNMgetnextmod of null), or null. */
    TRNMmodel *(*firstmodel)(void);
    /* Unload a model without caller context (vlunloadmod): 0 done, 1
     * refused because the model runs. */
    int (*unloadmodel)(TRNMmodel *model);
    /* Non-zero while at least one module is loaded. */
    int (*anydso)(void);
    /* Unload every module (shut-down); the driver registry is emptied by
     * shut-down right after. */
    void (*unloadalldso)(void);
} vllifehooks;

void vlsetlifehooks(const vllifehooks *hooks);
const vllifehooks *vlgetlifehooks(void);

/* Process-wide state of the life cycle, all zero while not started. */
extern int vlautounload;      /* unused modules are unloaded; on after start-up */
extern char *vllocaledir;     /* catalogue directory (heap text) or null */
extern msgdom *vlrtdomain;    /* the runtime's message domain "vorla_rt" */
extern msgdom *vlmcdomain;    /* the compiler's message domain "vorla_mc" */

/* 1 while the runtime is started (start-up count above 0), else 0. */
int vlisstarted(void);

/* The length of the part of a library directory that its sibling
 * directories hang from: a last component bin32 or bin (a program's and a
 * library's home) or lib (the home of a shared library on Linux) is cut. */
int vllibbaselen(const char *libdir);
/* libbase/sub for the library directory libdir (heap text), or null when
 * libdir is null or empty or memory runs out. */
char *deflocaledir_in(const char *libdir, const char *sub);
/* The same for the directory of the runtime library (TRNMgetlibpath). */
char *deflocaledir(const char *sub);

#endif
