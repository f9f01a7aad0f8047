/*
 * Introspection for hosts and modules: the loaded modules with their
 * properties, constants, subroutines, types, control parameters, needed
 * modules and annotations; the types a model knows; the attributes its
 * objects offer (solution values and the "get" functions of modules); the
 * runtime's versions; a model's identifiers and their values, annotations,
 * parameters, dependencies, requirements and subroutines; module control
 * parameters as the model sees them; and the solution of the model's
 * current problem.
 *
 * No function here takes dblock (TRNMfinddso does, in the module manager).
 * Hosts call them between runs or while the model is paused on its own
 * thread; the functions that make a context for the call must not overlap
 * a run of the same model.
 */
#ifndef VORLA_VLINTROSPECT_H
#define VORLA_VLINTROSPECT_H

#include <stdint.h>

#include "rt_export.h"
#include "trnm_ni.h"

typedef struct TRNMmodel TRNMmodel;
typedef struct TRNMcontext TRNMcontext;
typedef struct vldso vldso;
typedef struct htentry htentry;

/* An attribute descriptor of a model (in the model's memory, gone at the
 * model's next reset). */
typedef struct vlattrdesc {
    const char *name;        /* "!.%03x.%s": type code and attribute name */
    vldso *owner;            /* module of the "get" function; null: built-in */
    int32_t code;            /* function code or built-in number */
    int32_t rtype;           /* value type 1 to 4 */
    struct vlattrdesc *next;
} vlattrdesc;

#define VL_VERSION_TEXT "4.4.0"

/* ---- Modules ----------------------------------------------------------------- */
/* Property of a module into *value (a word of the width of a pointer,
 * uintptr_t): 0 and 15 name, 1 number,
 * 2 version, 6 users, 8 directory, 9 service 5, 10 service 11, 13 number of
 * types, 14 service 15. 0, or 1 for a null record or another property. */
TRNM_API int TRNMgetdsoprop(vldso *dso, int prop, void *value);
/* The module's annotations (name, value) whose names begin with prefix
 * (null or "": all), sorted by name, in texts[0 .. size-1]: the number of
 * texts available (twice the pairs selected). */
TRNM_API int TRNMgetdsoannotations(vldso *dso, const char *prefix, const char **texts,
                                   int size);
/* The next language function from index on (the control-parameter pair is
 * skipped): index + 1 of the one described, 0 at the end. */
TRNM_API int TRNMgetnextdsoproc(vldso *dso, int index, const char **name, const char **sig,
                                int *nbpar, int *type);
/* The modules the module needs: a null cursor starts; the next cursor, null
 * at the end (the name is then null). */
TRNM_API void *TRNMgetnextdsodep(vldso *dso, void *cursor, const char **name);
/* Constant index: name, type word and value (8-byte cell); index + 1, or
 * 0 when index is out of range. */
TRNM_API int TRNMgetnextdsoconst(vldso *dso, int index, const char **name, int *type,
                                 void *value);
/* Type index: name and property bits (when props is given); index + 1, or
 * 0 when out of range. */
TRNM_API int TRNMgetnextdsotype(vldso *dso, int index, const char **name, int *props);
/* Control parameters of the module (service 4) or, for a null record, of
 * the runtime: the next index, 0 at the end. */
TRNM_API int TRNMgetnextdsoparam(vldso *dso, int index, const char **name, const char **desc,
                                 int *type);

/* ---- Types of a model -------------------------------------------------------- */
/* Property 0 name, 1 property bits (module types), 2 structure word (model
 * types), 3 second word (problem rank of a module type; count of a model
 * type), stored as a word of the pointer's width (uintptr_t): 0 with the
 * value stored, 1 when not available, -1 for a code beyond the model's
 * types. */
TRNM_API int TRNMgettypeprop(TRNMmodel *m, int code, int prop, void *value);
/* The code (10 or more) of the model's type of that name, -1 when unknown. */
TRNM_API int TRNMfindtypecode(TRNMmodel *m, const char *name);
/* The text of a value of the type: the module's to-text operation when it
 * may run now, else the value's address in hexadecimal ("0x..."). The
 * length written (-1 when the address did not fit). */
TRNM_API int TRNMdsotyptostr(TRNMmodel *m, int code, void *value, char *buf, int size);

/* ---- Attributes ------------------------------------------------------------- */
TRNM_API vlattrdesc *TRNMfindattrdesc(TRNMmodel *m, int code, const char *name);
/* The next descriptor in name order (null starts), its type code, name and
 * result type stored through the addresses given; null at the end. */
TRNM_API vlattrdesc *TRNMgetnextattrdesc(TRNMmodel *m, vlattrdesc *prev, int *code,
                                         const char **name, int *rtype);
/* The attribute of obj into the 8-byte cell: its type, 0 on failure, -1
 * when the stack has no room. */
int vlgetattr(TRNMcontext *ctx, void *desc, void *obj, void *value);
TRNM_API int TRNMgetattr(TRNMmodel *m, void *desc, void *obj, void *value);

/* ---- Versions and settings --------------------------------------------------- */
TRNM_API const char *TRNMgetversion(void);
/* 0 the runtime's version (4004000), 1 the compiled-model format (6102),
 * 2 the module interface (5015); 0 otherwise. */
TRNM_API int TRNMgetversions(int which);
/* Depth of the call-stack listing of run-time errors (0: none). */
TRNM_API void TRNMsetsdmax(int depth);
TRNM_API int TRNMgetsdmax(void);

/* ---- Identifiers -------------------------------------------------------------- */
/* The type word (kind and type) of the identifier visible under name, its
 * value stored in the 8-byte cell when given; 0 when not found. While the
 * model runs a subroutine, its local identifiers come first. */
TRNM_API int TRNMfindident(TRNMmodel *m, const char *name, void *value);
/* The next public identifier (cursor: null to start), null at the end. */
TRNM_API const char *TRNMgetnextident(TRNMmodel *m, void **cursor);
/* The next identifier that has annotations. */
TRNM_API const char *TRNMgetnextanident(TRNMmodel *m, void **cursor);
/* An identifier's annotations (null or "": the model's own) selected by
 * prefix, as (name, value) in texts: the number of texts available. */
TRNM_API int TRNMgetannotations(TRNMmodel *m, const char *ident, const char *prefix,
                                const char **texts, int size);
/* The model's parameter names: *index 0 starts; null at the end (*index
 * back to 0). */
TRNM_API const char *TRNMgetnextparam(TRNMmodel *m, int *index);
/* Modules (kind 0) then packages (1 or 2) the model depends on. */
TRNM_API void *TRNMgetnextdep(TRNMmodel *m, void *cursor, const char **name, int *version,
                              int *kind);
/* What a package requires from the model using it. */
TRNM_API void *TRNMgetnextreq(TRNMmodel *m, void *cursor, const char **name, int *type,
                              void **ref);
TRNM_API int TRNMgetprocinfo(TRNMproc proc, const char **sig, int *nbpar, int *type);
TRNM_API TRNMproc TRNMgetnextproc(TRNMproc proc);

/* ---- Parameters and problems -------------------------------------------------- */
TRNM_API int TRNMgetdsoparam(TRNMmodel *m, vldso *dso, const char *name, int *type,
                             void *value);
TRNM_API int TRNMexportprob(TRNMmodel *m, const char *options, const char *fname, void *obj);
/* Matrix numbers and the problem status need the problems of the data
 * types: until those are linked in, they give -1 (none). */
TRNM_API int TRNMgetvarnum(TRNMmodel *m, void *var);
TRNM_API int TRNMgetctrnum(TRNMmodel *m, void *ctr);
TRNM_API int TRNMgetprobstat(TRNMmodel *m);
/* Solution values of the current problem; 0 without problem selection or
 * when the core's built-in fails. */
TRNM_API double TRNMgetobjval(TRNMmodel *m);
TRNM_API double TRNMgetvsol(TRNMmodel *m, void *var);
TRNM_API double TRNMgetrcost(TRNMmodel *m, void *var);
TRNM_API double TRNMgetcsol(TRNMmodel *m, void *ctr);
TRNM_API double TRNMgetdual(TRNMmodel *m, void *ctr);
TRNM_API double TRNMgetslack(TRNMmodel *m, void *ctr);
TRNM_API double TRNMgetact(TRNMmodel *m, void *ctr);

/* ---- Native-interface forms (through the context's model) ---------------------- */
int vlgettypeprop(TRNMcontext *ctx, int type, int prop, void *value);
int vlfindtypecode(TRNMcontext *ctx, const char *name);
void *vlfindattrdesc(TRNMcontext *ctx, int type, const char *name);
int vlfindident(TRNMcontext *ctx, const char *name, void *value);
const char *vlgetnextident(TRNMcontext *ctx, void **cursor);
const char *vlgetnextparam(TRNMcontext *ctx, int *index);
/* The model a context runs (the jobs module's functions on the calling
 * model), or null. */
VL_API TRNMmodel *vlcontextmodel(TRNMcontext *ctx);

#endif
