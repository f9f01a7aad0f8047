/*
 * Binding models to modules. Built-in 0 runs at the start of every run,
 * once per module the model uses: it finds the module, creates its
 * per-model context through the reset service the model keeps for it,
 * looks each function code the model uses up in the module's table (sorted
 * by code) and writes the pair {function, per-model context} that opcode 28
 * calls through, then hands the module the control-parameter settings that
 * the run's parameter text gave it ("module.param=value").
 *
 * Beside it: calling one module function by code (native-interface slot 2
 * and the model layer's seam for calls from the public API), the address of
 * a module's per-model context (slot 63), reading a control parameter on a
 * run's stack (slot 64) and finding a function's code by name and
 * signature (slot 124).
 */
#include "vlbind.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "vldso.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vltemps.h"

#define BUILTIN_STR2BOOL 96

/* ---- Module tables ---------------------------------------------------------- */

const TRNMdsofct *vlfindfct(const vldso *dso, int code)
{
    if (!dso || !dso->interf || !dso->interf->fcts)
        return nullptr;
    const TRNMdsofct *f = dso->interf->fcts;
    int lo = 0, hi = dso->interf->nbfct;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (code < f[mid].code)
            hi = mid;
        else if (code > f[mid].code)
            lo = mid + 1;
        else
            return &f[mid];
    }
    return nullptr;
}

static TRNMfctptr usable_fct(const vldso *dso, int code)
{
    const TRNMdsofct *f = vlfindfct(dso, code);
    return f ? f->fct : nullptr;
}

static int has_reset(const TRNMmodel *m, int k)
{
    return m->resetfcts && m->resetfcts[k];
}

static int in_arrays(const TRNMmodel *m, const vldso *dso)
{
    return m && dso && dso->number >= 0 && dso->number < m->nbdso && m->dsoctx;
}

int vldsoactive(const TRNMmodel *m, const vldso *dso, void **libctx)
{
    if (libctx)
        *libctx = nullptr;
    if (!in_arrays(m, dso))
        return 0;
    void *c = m->dsoctx[dso->number];
    if (has_reset(m, dso->number) && !c)
        return 0;
    if (libctx)
        *libctx = c;
    return 1;
}

/* ---- Values of parameter settings ----------------------------------------------- */

static int int_of_text(const char *text)
{
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

static int letters_are(const char *p, const char *word)
{
    for (; *word; p++, word++)
        if (tolower((unsigned char)*p) != *word)
            return 0;
    return 1;
}

/* A real from a setting's text: numbers by the standard conversion, and
 * inf and nan in any case, with an optional sign, as a user writes them. */
static double real_of_text(const char *text)
{
    const char *p = text;
    while (isspace((unsigned char)*p))
        p++;
    const char *q = (*p == '+' || *p == '-') ? p + 1 : p;
    if (isdigit((unsigned char)*q) || *q == '.')
        return strtod(p, nullptr);
    if (letters_are(q, "inf"))
        return *p == '-' ? -INFINITY : INFINITY;
    if (letters_are(q, "nan"))
        return NAN;
    return strtod(p, nullptr);
}

/* Pushes a setting's value converted by the parameter's type: 0, or the
 * status of the text-to-boolean built-in when it failed. */
static int push_setting(TRNMcontext *ctx, int type, const char *text)
{
    vlcell *c = ++ctx->top;
    c->r = 0;
    switch (type & TRNM_TYP_MASK) {
    case TRNM_TYP_INT: c->i = int_of_text(text); return 0;
    case TRNM_TYP_REAL: c->r = real_of_text(text); return 0;
    case TRNM_TYP_STRING: c->s = text; return 0;
    case TRNM_TYP_BOOL:
        c->s = text;
        return vlbuiltins[BUILTIN_STR2BOOL] ? vlbuiltins[BUILTIN_STR2BOOL](ctx) : VLST_ERROR;
    default: c->i = 0; return 0;
    }
}

/* ---- Built-in 0 ---------------------------------------------------------------- */

static void warn_setting(TRNMcontext *ctx, const vldso *dso, const vlrunpar *p)
{
    vlerror(ctx, VLW_CONTROL_UNKNOWN, dso->name, p->name);
}

/* One pending setting: 0 when done or warned about, 11 when it failed. */
static int apply_setting(TRNMcontext *ctx, const vldso *dso, void *libctx, TRNMfctptr setter,
                         const vlrunpar *p)
{
    int type = 0;
    int num = dso->paramsvc(p->name, &type, TRNM_PARAM_SET, ctx, libctx);
    if (num < 0 || !(type & TRNM_CPAR_WRITE)) {
        warn_setting(ctx, dso, p);
        return 0;
    }
    vlcell *saved = ctx->top;
    int st = push_setting(ctx, type, p->value);
    if (st == 0) {
        (++ctx->top)->i = num;
        st = setter(ctx, libctx);
    }
    ctx->top = saved;
    return st ? VLST_ERROR : 0;
}

/* The settings the run's parameters gave this module, consumed in order;
 * a failing setter stops at once and leaves the rest pending. */
static int apply_settings(TRNMcontext *ctx, TRNMmodel *m, const vldso *dso, void *libctx)
{
    vlrunpar **list = m->dsopars ? &m->dsopars[dso->number] : nullptr;
    if (!list || !*list)
        return 0;
    TRNMfctptr setter = usable_fct(dso, TRNM_FCT_SETPAR);
    if (!setter || !dso->paramsvc) {
        for (const vlrunpar *p = *list; p; p = p->next)
            warn_setting(ctx, dso, p);
        return 0;
    }
    while (*list) {
        if (apply_setting(ctx, dso, libctx, setter, *list))
            return VLST_ERROR;
        *list = (*list)->next;
    }
    return 0;
}

/* The per-model context, created at the first binding of a run; 0 or 11. */
static int ensure_context(TRNMcontext *ctx, TRNMmodel *m, const vldso *dso, void **libctx)
{
    int k = dso->number;
    *libctx = m->dsoctx[k];
    if (*libctx || !has_reset(m, k))
        return 0;
    *libctx = m->resetfcts[k](ctx, nullptr, m->reqver ? m->reqver[k] : 0);
    if (!*libctx) {
        vlerror(ctx, VLE_MODULE_RESET, dso->name);
        return VLST_ERROR;
    }
    m->dsoctx[k] = *libctx;
    return 0;
}

/* A module the model requires: listed among its requirements (or, for a
 * model without that list, within its module arrays). */
static int required_by(const TRNMmodel *m, const vldso *dso)
{
    if (!in_arrays(m, dso))
        return 0;
    if (!m->reqdso)
        return 1;
    for (int i = 0; i < m->nbreq; i++)
        if (m->reqdso[i] == dso)
            return 1;
    return 0;
}

/* The codes are a table of the model's data area and the pairs cells of
 * its global area, which the interpreter's module calls read: what a
 * crafted model names elsewhere in its image would have function addresses
 * written where it chose. Hosts bind tables of their own memory. */
static int within(const TRNMmodel *m, uintptr_t a, uint64_t bytes, uintptr_t lo, uintptr_t hi)
{
    if (a >= (uintptr_t)m->data && a < (uintptr_t)m->imageend)
        return a >= lo && a <= hi && bytes <= hi - a && a % 4 == 0;
    return bytes == 0 || (vlmapped((void *)a) && vlmapped((const char *)a + bytes - 1));
}

static int operands_fit(const TRNMcontext *ctx, const int32_t *codes, const void *pairs, int n)
{
    const TRNMmodel *m = ctx->model;
    if (!m || n < 0 || ctx->top < ctx->base)
        return 0;
    if (n == 0 || !m->imageend)
        return 1;
    uintptr_t glo = (uintptr_t)m->globals, ghi = glo + (uint32_t)m->globlen;
    return within(m, (uintptr_t)codes, 4ull * (uint32_t)n, (uintptr_t)m->data,
                  (uintptr_t)m->code) &&
           within(m, (uintptr_t)pairs, 8ull * (uint32_t)n, glo, ghi);
}

/* Fills the binding slot with the record of {f, libctx}: the one it names
 * already when that is the same, else a new one in the model's memory
 * (given back with it at the next reset). */
static void bind_slot(TRNMmodel *m, char *slot, const TRNMdsofct *f, void *libctx)
{
    const vlbinding *old = vlbindingof(slot);
    vlbinding *b = (vlbinding *)old;
    uint32_t keeps = (f->type & TRNM_TYP_KEEPSNOTEXT) != 0;
    if (!old || old->fct != f->fct || old->libctx != libctx || old->keepsnotext != keeps) {
        b = (vlbinding *)vlallocmem(&m->own, sizeof *b, 0);
        b->fct = f->fct;
        b->libctx = libctx;
        b->keepsnotext = keeps;
    }
    vlrefput(slot, b);
    memset(slot + 4, 0, 4);
}

/* Stack, from the top: the table of function codes, the module name, the
 * target table of binding slots (8 bytes each), the number of codes. */
int vlbindfcts(TRNMcontext *ctx)
{
    const int32_t *codes = (const int32_t *)ctx->top[0].p;
    const char *name = vlrefstr(ctx->top[-1].s);
    char *pairs = (char *)ctx->top[-2].p;
    int n = ctx->top[-3].i;
    ctx->top -= 4;
    TRNMmodel *m = ctx->model;
    if (!operands_fit(ctx, codes, pairs, n)) {
        vlerror(ctx, VLE_GENERAL, "bindfcts", "invalid operands");
        return VLST_ERROR;
    }
    vldso *dso = vlfinddsorec(name);
    /* A module the model does not require has no context or use counted
     * for it: the model cannot bind it. */
    if (!dso || !required_by(m, dso)) {
        vlerror(ctx, VLE_MODULE_NOT_FOUND, name ? name : "");
        return VLST_ERROR;
    }
    void *libctx;
    if (ensure_context(ctx, m, dso, &libctx))
        return VLST_ERROR;
    int missing = 0;
    for (int i = 0; i < n; i++) {
        const TRNMdsofct *f = vlfindfct(dso, codes[i]);
        if (!f || !f->fct) {
            vlerror(ctx, VLE_MODULE_FCT, (int)codes[i], dso->name);
            missing = 1;
            continue;
        }
        bind_slot(m, pairs + 8 * (size_t)i, f, libctx);
    }
    if (missing)
        return VLST_ERROR;
    return apply_settings(ctx, m, dso, libctx);
}

/* ---- Other ways to a module ---------------------------------------------------- */

VL_API int vlcallfct(TRNMcontext *ctx, vldso *dso, int code)
{
    void *libctx;
    if (!ctx || !vldsoactive(ctx->model, dso, &libctx))
        return VLST_UNKNOWN_FCT;
    const TRNMdsofct *f = vlfindfct(dso, code);
    if (!f || !f->fct)
        return VLST_UNKNOWN_FCT;
    /* A function that may keep texts keeps those of the run it sees; one
     * that keeps none interns temporaries, whoever calls it. */
    uint32_t was = ctx->flags & VLCTX_KEEPSNOTEXT;
    int keepsnone = (f->type & TRNM_TYP_KEEPSNOTEXT) != 0;
    if (!keepsnone) {
        vltemps_keepall_if(ctx->model);
        ctx->flags &= ~VLCTX_KEEPSNOTEXT;
    } else {
        ctx->flags |= VLCTX_KEEPSNOTEXT;
    }
    int st = f->fct(ctx, libctx);
    ctx->flags = (ctx->flags & ~VLCTX_KEEPSNOTEXT) | was;
    if (!keepsnone)
        vltemps_keepall_if(ctx->model);
    return st;
}

VL_API void **vlgetdsoctx(TRNMcontext *ctx, vldso *dso, void **table)
{
    if (table)
        *table = vlfindsvc(dso, TRNM_SRV_MODTABLE);
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!in_arrays(m, dso) || !has_reset(m, dso->number))
        return nullptr;
    return &m->dsoctx[dso->number];
}

static int own_param(TRNMcontext *ctx, const char *name, int *type, void *value)
{
    int t = 0;
    int num = vlfindvimapar(name, &t);
    if (num < 0 || !(t & TRNM_CPAR_READ))
        return 1;
    vlcell cell = {};
    if (vlgetctrlpar(ctx, num, &cell) != 0)
        return 1;
    if (type)
        *type = t;
    if (value)
        memcpy(value, &cell, sizeof cell);
    return 0;
}

VL_API int vlgetdsoparam(TRNMcontext *ctx, vldso *dso, const char *name, int *type,
                         void *value)
{
    if (!ctx || !name)
        return 1;
    if (ctx->top + 1 > ctx->limit)
        return VLST_NOROOM;
    if (!dso)
        return own_param(ctx, name, type, value);
    TRNMmodel *m = ctx->model;
    void *libctx = in_arrays(m, dso) ? m->dsoctx[dso->number] : nullptr;
    if (!dso->paramsvc)
        return 1;
    int t = 0;
    int num = dso->paramsvc(name, &t, TRNM_PARAM_READ, ctx, libctx);
    if (num < 0 || !(t & TRNM_CPAR_READ))
        return 1;
    TRNMfctptr getter = usable_fct(dso, TRNM_FCT_GETPAR);
    if (!getter || !vldsoactive(m, dso, &libctx))
        return 1;
    vlcell *saved = ctx->top;
    (++ctx->top)->i = num;
    int st = getter(ctx, libctx);
    vlcell result = *ctx->top;
    int ok = st == 0 && ctx->top == saved + 1;
    ctx->top = saved;
    if (!ok)
        return 1;
    if (type)
        *type = t;
    if (value)
        memcpy(value, &result, sizeof result);
    return 0;
}

static int same_text(const char *a, const char *b)
{
    return strcmp(a ? a : "", b ? b : "") == 0;
}

VL_API int vlfindfctcode(vldso *dso, const char *name, const char *sig, int type)
{
    if (!dso || !name || !dso->interf || !dso->interf->fcts)
        return 0;
    char c = name[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
        return 0;
    const TRNMdsofct *f = dso->interf->fcts;
    for (int i = 0; i < dso->interf->nbfct; i++)
        if (f[i].name && strcmp(f[i].name, name) == 0 &&
            (f[i].type & TRNM_TYP_MASK) == (type & TRNM_TYP_MASK) && same_text(f[i].signature, sig))
            return f[i].code;
    return 0;
}
