/*
 * The module manager: one record per loaded language module, kept in a list
 * (newest first) in the runtime's own memory manager vlintdefs and guarded by
 * dblock. Modules are found by name on the module search path (vldsopath.h),
 * loaded as shared objects, initialised through their name_init entry with
 * the native-interface table and checked (interface version, restrictions,
 * required version). Each record counts its users; unused modules age on
 * every search that passes over them and are unloaded on the fifth pass when
 * automatic unloading is on, or by TRNMflushdso and at shut-down. Modules a
 * host links into itself are registered statically and stay pinned.
 */
#ifndef VORLA_VLDSO_H
#define VORLA_VLDSO_H

#include <stdint.h>

#include "plat_dl.h"
#include "rt_export.h"
#include "trnm_ni.h"
#include "trnm_rt.h"

/* The record of a loaded module (natural layout). */
struct vldso {
    char *name;            /* own copy */
    char *dir;             /* directory of the file (own copy); null when static */
    int32_t number;        /* unique among loaded modules */
    int32_t version;       /* TRNM_MKVER form, 30 bits */
    plat_dl *handle;       /* null for a static module */
    int32_t users;         /* may go below 0 while an unused module ages */
    int32_t pinned;        /* 1: one permanent use (static registration) */
    TRNMsrvparam paramsvc; /* service 0, or null */
    TRNMdsotyp *types;     /* word 6 of the interface record */
    TRNMdsointer *interf;  /* what the init entry returned */
    struct vldso *next;
};

#if defined(__i386__) && defined(__cplusplus)
static_assert(sizeof(vldso) == 44, "vldso layout");
#endif

/* Results of loading a module from the search path. */
#define VLDSO_LOADED 0
#define VLDSO_NOTFOUND 1
#define VLDSO_NOTDSO 2
#define VLDSO_RESTRICTED 3
#define VLDSO_INTERFACE 4
#define VLDSO_INITFAILED 5

/* Ageing: a module passed over while unused is unloaded when its count
 * falls below this. */
#define VLDSO_AGE_LIMIT (-4)

/* The head of the module list (callers hold dblock). */
extern vldso *vldsolist;

/* ---- Internal entries (callers hold dblock) ---------------------------- */
/* Find a loaded module or load it, count one use and check the required
 * version (*reqver 0: any, and the module's version is stored there; a
 * null reqver counts as 0). Null with the messages printed in ctx. */
VL_API vldso *vlopendso(TRNMcontext *ctx, const char *name, int *reqver);
/* Drop one use of the loaded module of that name; nothing when unknown. */
VL_API void vlclosedso(const char *name);
/* The module's interface record, and its types through types when given. */
VL_API TRNMdsointer *vlgetdsointer(vldso *dso, TRNMdsotyp **types);
/* The value of a module's service (code 0: the cached parameter service),
 * or null when absent. */
VL_API void *vlfindsvc(vldso *dso, int code);
/* Lends the signature module's seam (vlbimsig.h) to compiled-model files. */
void vlinstallsslseam(void);
/* The module's type of that code, or null. */
VL_API TRNMdsotyp *vlfindtype(vldso *dso, int code);
/* The loaded module of that name, or null (no use counted). */
vldso *vlfinddsorec(const char *name);
/* Unload every module whatever its count (shut-down). */
void vlunloadalldso(void);

/* Native-interface slots 54 and 62: the same under dblock. */
vldso *vlopendso_locked(TRNMcontext *ctx, const char *name, void **table);
void vlclosedso_locked(const char *name);

/* The native-interface table handed to every init entry (vlni.cpp). */
const TRNMnitable *vlgetnifct(void);
/* The matrix-interface getter handed to service 7 (user word: the record). */
int vlmatrixifgetter(void *user, int a, int b, void **table);
/* The runtime's matrix interface table, published by the data types. */
void vlsetmatrixif(void *table);

/* The public entries (TRNMregstatdso, TRNMpreloaddso, TRNMautounloaddso,
 * TRNMflushdso, TRNMfinddso, TRNMgetnextdso) are declared in trnm_rt.h. */

#endif
