/* userfunc.h: user functions and internal functions of the SLP library.
 *
 * A user function is code outside the library that formulas call: an
 * entry of a shared library, a function of the modelling language, or one
 * of the component linkages that do not exist on this platform. Its
 * record (26 words, the managed array "UserFunc") says how to reach it;
 * internal functions share the record layout ("IntlFunc", filled from the
 * static table of uf_internal.cpp). The files of this folder talk to each
 * other through the routines below:
 *
 *   uf_records.cpp     the records: load, add, change, read, delete, objects
 *   uf_invoke.cpp      the problem lock, the two invokers, registration
 *   uf_driver.cpp      the function-call driver over the evaluation stack
 *   uf_derivs.cpp      steps, difference sides and the three derivative ways
 *   uf_partials.cpp    a call with its derivatives, for the gradient pass
 *   uf_formula_link.cpp  functions by name and their names, for formulas
 *   uf_internal.cpp    the internal-function table, LoadIF and the handlers
 *   uf_linkage.cpp     library shims, the call context, direct calls
 *   uf_vorla.cpp       functions of the modelling language
 *   uf_net.cpp         the .NET bridge library looked up by name
 *   uf_automation.cpp  spreadsheet, VB, COM and automation entries
 *   uf_lifecycle.cpp   what problem creation, reset, restore and destruction
 *                      ask of this folder */
#ifndef SLP_USERFUNC_H
#define SLP_USERFUNC_H

#include "slp_internal.h"

#include <cstdint>
#include <cstring>

/* The callee-clears convention of library entries. x86-64 has one
 * convention, in which both kinds of entry are called alike. */
#if defined(__i386__)
#define SLP_STDCALL __attribute__((stdcall))
#else
#define SLP_STDCALL
#endif

/* Words of a user-function record. */
enum {
  UF_HANDLE = 0, UF_ARGARRAY = 2, UF_RETARRAY = 4, UF_ENTRY = 6, UF_OBJECT = 7, UF_NAME = 8,
  UF_KIND = 9, UF_VALUE = 13, UF_XLSNAME = 17, UF_TYPE = 18, UF_ARGTYPE = 19, UF_WORK = 20,
  UF_ATTR111 = 21, UF_CALLS = 22, UF_TIME = 24
};

/* Linkage kinds (bits 0-2 of the type-and-flags word) and flags. */
enum {
  UFL_NONE = 0, UFL_DLL = 1, UFL_XLS = 2, UFL_XLF = 3, UFL_NET = 4, UFL_VORLA = 5, UFL_VB = 6,
  UFL_COM = 7
};
#define UFF_ALWAYS 0x8u
#define UFF_TOLERANCE 0x10u
#define UFF_TWOSIDED 0x40u
#define UFF_ONESIDED 0x80u
#define UFF_CDECL 0x100u
#define UFF_DEDUCECONST 0x800u
#define UFF_SOMECONST 0x1000u
#define UFF_OBJECTARGS 0x2000000u
#define UFF_NODERIV 0x10000000u
#define UF_MULTI 0x1000000u          /* bit 24 of either word */

#define UF_DELETE 0x4000
#define UF_INUSE 0x400000

/* State bits of TSLP_STATE the functions use. */
#define ST_SYNCED 0x4u
#define ST_NEWPOINT 0x10u
#define ST_DERIVS 0x20u
#define ST_PLAIN 0x40u
#define ST_FUNCERROR 0x2000u
#define ST_USESTORED 0x40000000u

/* Controls and attributes read here. */
#define C_DELTA_A 12106
#define C_DELTA_R 12107
#define C_DELTA_Z 12108
#define C_EQTOL_A 12154
#define C_EQTOL_R 12155
#define C_CDTOL_A 12200
#define C_CDTOL_R 12201
#define C_DEBUG 12310
#define C_DELTAZLIMIT 12311
#define C_FUNCEVAL 12312
#define C_EVALUATE 12334
#define C_EXCELVISIBLE 12335
#define C_STOPOUTOFRANGE 12354
#define C_THREADSAFEUSERFUNC 12359
#define C_DERIVATIVES 12373
#define A_ITER 12001
#define A_INTERNALFUNCCALLS 12030
#define A_USERFUNCCALLS 12031

/* Pointer attributes. */
#define P_TRNMLIBCTX 12603
#define P_TRNMLOOKUP 12604
#define P_TRNMFUNCTIONCALL 12605
#define P_TRNMFUNCTIONCALLA 12606
#define P_GLOBALFUNCOBJECT 12607
#define P_USERFUNCOBJECT 12608
#define P_INSTANCEFUNCOBJECT 12609
#define P_TRNMFUNCTIONCALLX 12610
#define P_VORLAUF_ENTRY 12614

/* Dimensions of the stores the driver writes. */
#define D_XF 23
#define D_XFVALUE 24
#define D_XFNAMES 25
#define D_XLDOUBLE 27
#define D_RTAR 30
#define D_CD 37

/* Token types of the evaluation stack. */
enum {
  TK_CONST = 1, TK_CVAR = 2, TK_COLUMN = 4, TK_STRING = 5, TK_ROW = 8, TK_USERFUNC = 11,
  TK_INTLFUNC = 12, TK_COLUMNREF = 20, TK_MARKER = 22, TK_SEPARATOR = 24
};

/* One entry of the evaluation stack ("CalcStak"). */
struct slp_calc_entry {
  double value;
  int32_t index, type, aux, noderiv;
};
static_assert(sizeof(slp_calc_entry) == 24, "evaluation-stack entry");

/* A function instance ("XFArray", 80 bytes): one call site of a user
 * function, made by construction; the driver keeps its last arguments,
 * results and derivatives in "XFValue" (doubles) and its derivative
 * ordinals and constant-derivative flags in "CD" (integers). */
struct slp_func_instance {
  int32_t func;               /* user-function number */
  int32_t first, last;        /* token positions of the call in the token store */
  int32_t innames, retnames;  /* offsets into "XFNames", -1 for none */
  int32_t args, results;      /* starts in "XFValue"; 0 until the first store */
  int32_t ordinals, cdstart;  /* starts in "CD"; cdstart 1 asks for a block */
  int32_t maxargs, nret, nderiv, state;
  int32_t object;             /* 1 when the instance has a user object (its address is in
                                 the side table, slp_instance_object), else 0 */
  int32_t room, laidout;      /* size of the stored block; arguments it is laid out for */
  int32_t spare[4];
};
static_assert(sizeof(slp_func_instance) == 80, "function instance record");

/* The twelve-integer function-call context. Its two addresses take two
 * words each at their natural place on x86-64: the problem in words 8-9,
 * the instance object of a call without an instance in words 10-11 (the
 * record keeps its size of 48 bytes; on a 32-bit target words 9 and 11 were
 * the zero words that follow them). */
enum { CX_NARGS, CX_NRET, CX_DELTAS, CX_NINNAMES, CX_NRETNAMES, CX_FUNC, CX_INSTANCE, CX_CALLER,
       CX_PROBLEM, CX_PROBLEM_HIGH, CX_OBJECT, CX_OBJECT_HIGH, CX_SIZE };
static_assert(sizeof(void *) == 2 * sizeof(int32_t), "context addresses take two words");
inline void *slp_ctx_ptr(const int *ctx, int word) {
  void *v;
  memcpy(&v, ctx + word, sizeof v);
  return v;
}
inline void slp_ctx_setptr(int *ctx, int word, const void *v) { memcpy(ctx + word, &v, sizeof v); }

/* ---- records (uf_records.cpp) ---- */
int32_t *slp_uf(TSLPprob p, int n);          /* user function n, 1-based; no check */
int32_t *slp_if(TSLPprob p, int n);          /* internal function n */
int slp_uf_count(TSLPprob p);
const char *slp_uf_item_text(TSLPprob p, const int32_t *r, int item);
const char *slp_uf_name(TSLPprob p, const int32_t *r);
/* The addresses of the record words UF_HANDLE, UF_ARGARRAY, UF_RETARRAY,
 * UF_ENTRY and UF_OBJECT of a UserFunc or IntlFunc record of p: kept in
 * the problem's side table (uf_addresses.cpp), the word 1 while there is
 * one. setptr fails (12005) only when the table cannot grow. */
void *slp_uf_ptr(TSLPprob p, const int32_t *r, int word);
int slp_uf_setptr(TSLPprob p, int32_t *r, int word, const void *v);
/* the user object of function instance n (the record's object word says
 * whether it has one) */
void *slp_instance_object(TSLPprob p, int n);
int slp_set_instance_object(TSLPprob p, int n, void *object);
void slp_uf_move_addresses(TSLPprob p, int to, int from);  /* user function from becomes to */
int slp_uf_copy_addresses(TSLPprob d, TSLPprob s);
void slp_uf_clear_addresses(TSLPprob p);
double slp_uf_time(const int32_t *r);
void slp_uf_settime(int32_t *r, double t);
int slp_setfunctionerror(TSLPprob p);
unsigned slp_funcerror_count();              /* failures reported on this thread */
int slp_getuserfunc(TSLPprob p, int n, char *name, int *argtype, int *type, char *item1,
                    char *item2, char *item3);
slp_func_instance *slp_instance(TSLPprob p, int n);   /* null when out of range */
int slp_instance_count(TSLPprob p);
void slp_add_userfunc_calls(TSLPprob from, TSLPprob into);
void slp_clear_userfunc_calls(TSLPprob p);
void slp_release_userfunc_links(TSLPprob p);

/* ---- invoking (uf_invoke.cpp) ---- */
void slp_lock_problem(TSLPprob p);
void slp_unlock_problem(TSLPprob p);
double slp_invoke_userfunc(TSLPprob p, int ngroups, int n, int gcount, void *entry,
                           void **groups, int *status, int *ctx);
intptr_t slp_invoke_userfunc_array(TSLPprob p, int ngroups, int n, int gcount, void *entry,
                                   void **groups, int *status, int *ctx);
int slp_register_userfunc(TSLPprob p, int n);
void slp_trace(TSLPprob p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
bool slp_debug(TSLPprob p);

/* ---- the driver (uf_driver.cpp, uf_derivs.cpp) ---- */
int slp_call_function(TSLPprob p, int pos, int *respos, int mode, slp_calc_entry *stack);
/* the evaluator's form: the arguments first to last, one result */
int slp_call_function_args(void *problem, int type, int n, const double *args, int nargs,
                           double *result);
/* the gradient pass's form (uf_partials.cpp): the call at pos with the
 * derivatives of its value with respect to its nargs arguments */
int slp_call_function_partials(TSLPprob p, int pos, int *respos, void *stack, int nargs,
                               double *partials);
/* functions by name and their names, for formulas (uf_formula_link.cpp) */
int slp_function_number(TSLPprob p, int kind, const char *name);
const char *slp_function_name(TSLPprob p, int kind, int n);

/* ---- internal functions (uf_internal.cpp) ---- */
int LoadIF(TSLPprob p);
int slp_refresh_internal_functions(TSLPprob p);
int slp_intfunc_result_bounds(int n, double *bounds);
void *slp_shim_entry(TSLPprob p, int row);   /* handler of internal-function row */

/* ---- linkages ---- */
extern "C" {
TSLP_API double TSLPuserfunc1(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API void *TSLPuserfunca(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API double TSLPvorlafunc1(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API double TSLPNETfunc1(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API void *TSLPNETfunca(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API double TSLPexcelfunc1(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API void *TSLPexcelfunca(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API double TSLPexcelmacro1(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API void *TSLPexcelmacro(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API double TSLPVBfunc1(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API void *TSLPVBfunca(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API double TSLPCOMfunc1(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
TSLP_API void *TSLPCOMfunca(TSLPprob, int, void *, void *, void *, void *, void *, void *, int, int *);
}
int slp_release_net_objects(TSLPprob p);
int slp_load_netlinkage(TSLPprob p);            /* slp_core.cpp */
void *slp_netlinkage_entry(const char *name);   /* slp_core.cpp */
void slp_ole_uninit(TSLPprob p);
int slp_release_excel(TSLPprob p);
int slp_start_excel(TSLPprob p);

/* ---- life cycle (uf_lifecycle.cpp) ---- */
void slp_userfunc_release(TSLPprob p);   /* before a reset, restore or destruction */
void slp_userfunc_restored(TSLPprob p);  /* after a restore */
void slp_userfunc_copied(TSLPprob p, TSLPprob from);  /* after a copy of the arrays */
void slp_userfunc_destroyed(TSLPprob p); /* before a problem's arrays are freed for good */

#endif
