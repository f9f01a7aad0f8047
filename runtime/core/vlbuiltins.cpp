/*
 * The operations the interpreter reaches by number: the built-in table of
 * 184 entries (opcode 24), the inline functions 0-33 (opcodes 32-35) and the
 * reading and setting of the runtime control parameters (inline function 17
 * and opcode 176).
 *
 * Built-ins and inline functions work on the top cells of the context's
 * evaluation stack: they take their arguments there and leave their result
 * in place of them, and return a status (0 go on, 3 mathematical error, 4 no
 * room for a push: nothing was changed and the interpreter calls again after
 * growing the stack, 9 unknown code, 11 error reported, 12 end of the run).
 *
 * The bodies of the built-ins belong to the data types and built-in
 * procedures, each in its own file; those not written yet have a stand-in
 * in vlbistubs.cpp. The services of the data types that the control
 * parameters and inline functions need (the random generator, the run's
 * catalogue directory) are theirs too.
 */
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlpath.h"
#include "vlrefcheck.h"

/* Services of the data types used here. */
double vlrandom(TRNMcontext *ctx);
void setrunlocaledir(TRNMcontext *ctx, const char *dir);

/* ---- The built-in table ------------------------------------------------------ */

/* Entries 1 and 177: end the run; the exit code stays on top. */
int scstoprun(TRNMcontext *ctx)
{
    (void)ctx;
    return VLST_EXIT;
}

#define VL_TABLE_ENTRY(num, name) name,
const vlbuiltinfct vlbuiltins[VL_NBUILTINS] = {
    VL_BUILTIN_LIST(VL_TABLE_ENTRY) scstoprun, /* 177 */
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#undef VL_TABLE_ENTRY

#define VL_NAME_ENTRY(num, name) #name,
static const char *const builtin_names[VL_LASTBUILTIN + 1] = {
    VL_BUILTIN_LIST(VL_NAME_ENTRY) "scstoprun"};
#undef VL_NAME_ENTRY

const char *vlbuiltinname(int code)
{
    if (code < 0 || code > VL_LASTBUILTIN)
        return "";
    return builtin_names[code];
}

static const char *intern_text(TRNMcontext *ctx, const char *text)
{
    if (!text || !ctx || !ctx->model)
        return text;
    htentry *e = vlfindword(&ctx->model->dict, text, 1);
    return e && e->name ? e->name : "";
}

/* ---- Control parameters ----------------------------------------------------- */

int vlvalidrealfmt(const char *fmt)
{
    int conversions = 0;
    for (const char *p = fmt; *p; p++) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        if (conversions++)
            return 0;
        p++;
        if (*p && strchr("#0- +", *p))
            p++;
        while (*p == '0')
            p++;
        for (int d = 0; d < 3 && *p >= '0' && *p <= '9'; d++)
            p++;
        if (*p == '.') {
            p++;
            while (*p == '0')
                p++;
            for (int d = 0; d < 2 && *p >= '0' && *p <= '9'; d++)
                p++;
        }
        if (!*p || !strchr("eEfgG", *p))
            return 0;
    }
    return conversions == 1;
}

int vlreadctrlpar(TRNMcontext *ctx, int n, vlcell *cell)
{
    if (n < 0 || n >= VL_NCTRLPAR)
        return 1;
    if (n == VLP_ZEROTOL) {
        cell->r = ctx->zerotol;
        return 0;
    }
    uintptr_t v = 0;
    if (vlgetctrlpar(ctx, n, &v) != 0)
        return 1;
    /* texts as whole pointers, numbers as 32-bit words: the cell is written
     * whole either way */
    if (n == VLP_REALFMT || n == VLP_TMPDIR || n == VLP_LOCALEDIR || n == VLP_LANG)
        cell->p = (void *)intern_text(ctx, (const char *)v);
    else if (n == VLP_WORKDIR || n == VLP_MODELNAME) /* texts of the model */
        cell->p = (void *)v;
    else
        cell->p = (void *)(uintptr_t)(uint32_t)v;
    return 0;
}

static uint32_t flag_of(int n)
{
    switch (n) {
    case VLP_IOCTRL: return VLCTX_IOCTRL;
    case VLP_READCNT: return VLCTX_READCNT;
    case VLP_UTC: return VLCTX_UTC;
    case VLP_AUTOFINAL: return VLCTX_AUTOFINAL;
    case VLP_MATHCTRL: return VLCTX_MATHCTRL;
    default: return 0;
    }
}

static void set_workdir(TRNMcontext *ctx, const char *dir)
{
    char buf[1024];
    if (!dir || !ctx->model)
        return;
    if (vlpathcheck(ctx, dir, buf, sizeof buf, VLPATH_READ) == 0)
        ctx->model->workdir = intern_text(ctx, buf);
}

int vlwritectrlpar(TRNMcontext *ctx, int n, const vlcell *cell)
{
    switch (n) {
    case VLP_ZEROTOL: {
        double z = fabs(cell->r);
        /* NaN is no tolerance: the default, like a value of 1 or more. */
        ctx->zerotol = z < 1.0 ? z : VL_DEFZEROTOL;
        return 0;
    }
    case VLP_REALFMT: {
        const char *fmt = vlrefstr(cell->s);
        ctx->realfmt = fmt && vlvalidrealfmt(fmt) ? fmt : VL_DEFREALFMT;
        return 0;
    }
    case VLP_IOCTRL:
    case VLP_READCNT:
    case VLP_UTC:
    case VLP_AUTOFINAL:
    case VLP_MATHCTRL:
        if (cell->i)
            ctx->flags |= flag_of(n);
        else
            ctx->flags &= ~flag_of(n);
        return 0;
    case VLP_RECLOC:
        if (!cell->i)
            ctx->flags &= ~(uint32_t)VLCTX_RECLOC;
        else if (ctx->model && ctx->model->haslinemarks)
            ctx->flags |= VLCTX_RECLOC;
        return 0;
    case VLP_WORKDIR:
        set_workdir(ctx, vlrefstr(cell->s));
        return 0;
    case VLP_LOCALEDIR:
        setrunlocaledir(ctx, vlrefstr(cell->s));
        return 0;
    default:
        return 1;
    }
}

/* ---- Inline functions -------------------------------------------------------- */

static locale_t c_numeric(void)
{
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    return loc;
}

static int is_digit_or_dot(char c) { return (c >= '0' && c <= '9') || c == '.'; }

static int has_word(const char *p, const char *word)
{
    for (; *word; p++, word++)
        if ((*p | 0x20) != *word)
            return 0;
    return 1;
}

/* Text to real: decimal conversion for numbers, "inf" and "nan" in any case
 * after an optional sign; independent of the process locale. */
static double text_to_real(const char *s)
{
    if (!s)
        return 0.0;
    while (*s == ' ' || *s == '\t')
        s++;
    const char *p = s;
    int sign = 0;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? -1 : 1;
    if (!is_digit_or_dot(*p)) {
        if (has_word(p, "inf"))
            return sign < 0 ? -INFINITY : INFINITY;
        if (has_word(p, "nan"))
            return NAN;
    }
    return strtod_l(s, nullptr, c_numeric());
}

static int32_t text_to_int(const char *s)
{
    if (!s)
        return 0;
    return (int32_t)strtol(s, nullptr, 10);
}

static int text_compare(const char *a, const char *b)
{
    int c = strcmp(a ? a : "", b ? b : "");
    return c < 0 ? -1 : c > 0;
}

static int math_error(TRNMcontext *ctx, const char *fct)
{
    vlerror(ctx, VLE_MATH, fct);
    return VLST_MATH;
}


/* Shift value by count bits: left when count >= 0, arithmetic right by
 * -count otherwise, the count modulo 32. */
static int32_t shift_int(int32_t value, int32_t count)
{
    if (count >= 0)
        return (int32_t)((uint32_t)value << (count & 31));
    return value >> ((0u - (uint32_t)count) & 31);
}

static int real_fct(vlcell *t, int n)
{
    double x = t->r;
    switch (n) {
    case 1: t->r = fabs(x); break;
    case 2: t->r = ceil(x); break;
    case 5: t->r = exp(x); break;
    case 6: t->r = floor(x); break;
    case 15: t->r = x > 0 ? floor(x + 0.5) : ceil(x - 0.5); break;
    case 19: t->r = sin(x); break;
    case 20: t->r = cos(x); break;
    case 21: t->r = atan(x); break;
    case 30: t->i = isnan(x) ? 1 : 0; break;
    case 32: t->i = isinf(x) ? 1 : 0; break;
    case 33: t->i = isfinite(x) ? 1 : 0; break;
    default: return 0;
    }
    return 1;
}

/* Logarithms: a value <= 0 gives -inf (for 0) or NaN and a math error. */
static int log_fct(TRNMcontext *ctx, vlcell *t, int decimal)
{
    double x = t->r;
    if (x <= 0) {
        t->r = x == 0 ? -INFINITY : NAN;
        return math_error(ctx, decimal ? "log" : "ln");
    }
    t->r = decimal ? log10(x) : log(x);
    return 0;
}

/* The functions of two arguments: pop, the result in the new top. */
static int binary_fct(TRNMcontext *ctx, int n)
{
    vlcell *b = ctx->top, *a = b - 1;
    ctx->top = a;
    switch (n) {
    case 9: a->i = a->i > b->i ? a->i : b->i; return 0;
    case 10: a->r = b->r > a->r ? b->r : a->r; return 0;
    case 11: a->i = a->i < b->i ? a->i : b->i; return 0;
    case 12: a->r = b->r < a->r ? b->r : a->r; return 0;
    case 13:
        if (b->i == 0) {
            a->i = 2147483647;
            return math_error(ctx, "mod");
        }
        a->i = b->i == -1 ? 0 : a->i % b->i; /* INT_MIN mod -1 traps otherwise */
        return 0;
    case 14:
        if (b->r == 0) {
            a->r = NAN;
            return math_error(ctx, "mod");
        }
        a->r = fmod(a->r, b->r);
        return 0;
    case 16: {
        double x = a->r, y = b->r;
        if ((y <= 0 && x == 0) || (x < 0 && y != floor(y))) {
            a->r = NAN;
            return math_error(ctx, "pow");
        }
        a->r = pow(x, y);
        return 0;
    }
    case 18: a->i = text_compare(vlrefstr(a->s), vlrefstr(b->s)); return 0;
    case 23: a->i &= b->i; return 0;
    case 26: a->i |= b->i; return 0;
    case 27: a->i = shift_int(b->i, a->i); return 0;
    case 28: a->i ^= b->i; return 0;
    default: return VLST_UNKNOWN_FCT;
    }
}

static int push_real(TRNMcontext *ctx, double v)
{
    if (ctx->top >= ctx->limit)
        return VLST_NOROOM;
    (++ctx->top)->r = v;
    return 0;
}

int vlinlinefct(TRNMcontext *ctx, int n)
{
    vlcell *t = ctx->top;
    if (real_fct(t, n))
        return 0;
    switch (n) {
    case 0:
        if (t->i == INT32_MIN) { /* |INT_MIN| has no 32-bit value */
            vlerror(ctx, VLE_GENERAL, "abs", "integer overflow");
            return VLST_MATH;
        }
        t->i = t->i < 0 ? -t->i : t->i;
        return 0;
    case 3: t->r = text_to_real(vlrefstr(t->s)); return 0;
    case 4:
        if (t->r < 0) {
            t->r = NAN;
            return math_error(ctx, "sqrt");
        }
        t->r = sqrt(t->r);
        return 0;
    case 7: t->i = text_to_int(vlrefstr(t->s)); return 0;
    case 8: return log_fct(ctx, t, 0);
    case 25: return log_fct(ctx, t, 1);
    case 17: return vlreadctrlpar(ctx, t->i, t) ? VLST_UNKNOWN_INSTR : 0;
    case 22: t->i %= 2; return 0;
    case 24: return ctx->top >= ctx->limit ? VLST_NOROOM : push_real(ctx, vlrandom(ctx));
    case 29: t->i = ~t->i; return 0;
    case 31: return push_real(ctx, NAN);
    case 9: case 10: case 11: case 12: case 13: case 14: case 16:
    case 18: case 23: case 26: case 27: case 28:
        return binary_fct(ctx, n);
    default:
        vlerror(ctx, VLE_UNKNOWN_FCT, n);
        return VLST_UNKNOWN_FCT;
    }
}

/* ---- Operands refused -------------------------------------------------------- */

/* A built-in whose operands cannot be what it works on (a count beyond the
 * stack, a table outside the model, a value of another type): only a
 * crafted model hands such operands over. */
int vlbi_badoperands(TRNMcontext *ctx, const char *routine)
{
    vlerror(ctx, VLE_GENERAL, routine, "invalid operands");
    return VLST_ERROR;
}
