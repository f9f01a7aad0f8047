/*
 * Binding a model to its modules: built-in 0 (vlbindfcts, declared with the
 * built-in table) creates each module's per-model context, writes the
 * binding slots of {function, per-model context} that the interpreter calls
 * module functions through, and hands the module the control-parameter settings of the run.
 * The other entries reach one module function, a module's per-model
 * context or a control parameter's value on a run's stack, or find a
 * function's code by name and signature.
 *
 * All run on the model's thread without dblock: they only read the module
 * list and the modules' tables, which change under the lock while no model
 * uses the module.
 */
#ifndef VORLA_VLBIND_H
#define VORLA_VLBIND_H

#include "rt_export.h"
#include "trnm_ni.h"
#include "vlmem.h"

typedef struct TRNMmodel TRNMmodel;
typedef struct TRNMcontext TRNMcontext;
typedef struct vldso vldso;

/* Call function code of the module as the model would, its arguments on
 * the context's stack: its return code, or 9 when the module is not active
 * for the context's model or has no usable function of that code. */
VL_API int vlcallfct(TRNMcontext *ctx, vldso *dso, int code);
/* The address of the module's per-model context slot in the context's
 * model (null when the model has no reset service for the module); the
 * module's table for other modules (service 5) through table when given. */
VL_API void **vlgetdsoctx(TRNMcontext *ctx, vldso *dso, void **table);
/* The value of a control parameter for the context's run: the runtime's own
 * (dso null) or the module's. 0 with the value in the 8-byte cell and its
 * type word through type; 1 when unknown, not readable or the getter
 * failed; 4 when the stack has no room for one cell. The stack is left as
 * it was. */
VL_API int vlgetdsoparam(TRNMcontext *ctx, vldso *dso, const char *name, int *type,
                         void *value);
/* The code of the first function of that name, signature (null counts as
 * empty) and result type (low 12 bits); 0 when none or the name does not
 * begin with a letter or '_'. */
VL_API int vlfindfctcode(vldso *dso, const char *name, const char *sig, int type);

/* ---- Binding slots ------------------------------------------------------------ */
/* The model keeps 8 bytes per bound function (two 4-byte words of its global
 * area), which cannot hold a function's and a context's address: built-in 0
 * writes into the first word the reference of a binding record in the
 * model's memory, into the second 0. Opcode 28 calls through the record. */
typedef struct vlbinding {
    TRNMfctptr fct;
    void *libctx;
    uint32_t keepsnotext; /* the function is marked TRNM_TYP_KEEPSNOTEXT */
} vlbinding;

/* The record the binding slot names, or null when it names none. */
static inline const vlbinding *vlbindingof(const void *slot)
{
    const vlbinding *b = (const vlbinding *)vlrefget(slot);
    return b && vlmem_incontents((uintptr_t)b, sizeof *b) ? b : nullptr;
}

/* ---- For the other files of the runtime ------------------------------------ */
/* The module's function entry of that code (binary search), or null. */
const TRNMdsofct *vlfindfct(const vldso *dso, int code);
/* Non-zero when the module is active for the model: its number lies within
 * the model's module arrays and it has no reset service or its per-model
 * context exists; the per-model context is stored through libctx. */
int vldsoactive(const TRNMmodel *m, const vldso *dso, void **libctx);

#endif
