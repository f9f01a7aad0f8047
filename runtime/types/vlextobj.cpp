/*
 * Objects of the types of the model's type table for compiled models:
 * creating an object variable's first object (built-in 124), releasing
 * (125), copying (126), turning an object into text and back (127, 128)
 * and comparing two objects (159); and the module-facing forms of the same
 * operations by type code (native-interface slots 95, 97 and 99).
 *
 * An entry is a module type or one of the model's own set, list, array or
 * record types; whatever it is, its operations are those of the entry
 * (vlextentry is the one place that finds them), called with the entry's
 * context word. A type number that names no entry, or an entry without
 * the operation asked for, is reported instead of being called.
 */
#include "vlextobj.h"
#include "vllinexp.h"
#include "vlrefcheck.h"
#include "vltypes.h"

#include <stdint.h>

#include "trnm_ni.h"
#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltemps.h"

#define EXT_TEXTBUF 512
#define EXT_MAXTEXT 0x3FFFFFFF /* a to-text length beyond this is a failure */

vltypeentry *vlextentry(TRNMcontext *ctx, int typnum)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || !m->typetable || typnum < 0 || typnum >= m->nbtypes)
        return nullptr;
    return &vltypeentries(m)[typnum];
}

void *vlextlibctx(const vltypeentry *te)
{
    return te && te->ctxref ? *te->ctxref : nullptr;
}

enum { EXT_CREATE, EXT_DELETE, EXT_COPY, EXT_TOSTR, EXT_FROMSTR };

static void *entry_op(const vltypeentry *te, int op)
{
    switch (op) {
    case EXT_CREATE: return te->create;
    case EXT_DELETE: return te->del;
    case EXT_COPY: return te->copy;
    case EXT_TOSTR: return te->tostr;
    default: return te->fromstr;
    }
}

/* The entry of typnum when it has the operation op; else a message naming
 * the built-in and null. */
static vltypeentry *entry_with(TRNMcontext *ctx, int typnum, int op, const char *builtin)
{
    vltypeentry *te = vlextentry(ctx, typnum);
    if (te && entry_op(te, op))
        return te;
    vlerror(ctx, VLE_GENERAL, builtin, te ? "operation not supported" : "unknown type");
    return nullptr;
}

/* The object p of the entry typnum, null when p cannot be one: one of the
 * runtime's objects of the entry's kind for the model's own set, list,
 * array and record types, else a module's object. */
static void *object_of(TRNMcontext *ctx, int typnum, void *p)
{
    uint32_t kind = typnum >= 0 && typnum <= 0xFFF - VLTY_FIRSTTYPE
                        ? vlkindoftype(ctx, (uint32_t)typnum + VLTY_FIRSTTYPE)
                        : 0;
    return kind ? vlrefkind(ctx, p, kind) : vlrefmod(ctx, p);
}

/* A new object of the entry, or null. */
static void *create_object(TRNMcontext *ctx, vltypeentry *te, int typnum)
{
    return ((TRNMtypcreate)te->create)(ctx, vlextlibctx(te), nullptr, typnum);
}

static void delete_object(TRNMcontext *ctx, vltypeentry *te, void *obj, int typnum)
{
    if (obj && te->del)
        ((TRNMtypdelete)te->del)(ctx, vlextlibctx(te), obj, typnum);
}

/* ---- Built-ins ------------------------------------------------------------------ */

/* 124: type number, address of the object variable. */
int extype(TRNMcontext *ctx)
{
    int typnum = ctx->top[0].i;
    void *var = vlrefcell(ctx, ctx->top[-1].p); /* a 4-byte reference slot */
    ctx->top -= 2;
    if (!var) {
        vlerror(ctx, VLE_UNINITIALIZED, "extype");
        return VLST_ERROR;
    }
    if (vlrefget(var))
        return VLST_OK;
    vltypeentry *te = entry_with(ctx, typnum, EXT_CREATE, "extype");
    if (!te)
        return VLST_ERROR;
    void *obj = create_object(ctx, te, typnum);
    if (!obj)
        return VLST_ERROR;
    vlrefput(var, obj);
    return VLST_OK;
}

/* 125: type number, object. */
int scdelextype(TRNMcontext *ctx)
{
    int typnum = ctx->top[0].i;
    void *obj = object_of(ctx, typnum, ctx->top[-1].p);
    ctx->top -= 2;
    if (!obj)
        return VLST_OK;
    vltypeentry *te = entry_with(ctx, typnum, EXT_DELETE, "scdelextype");
    if (!te)
        return VLST_ERROR;
    delete_object(ctx, te, obj, typnum);
    return VLST_OK;
}

/* 126: word (type number in bits 0-11, copy flags above), destination,
 * source. */
int sccopyextype(TRNMcontext *ctx)
{
    int word = ctx->top[0].i;
    void *target = object_of(ctx, word & 0xFFF, ctx->top[-1].p);
    void *source = object_of(ctx, word & 0xFFF, ctx->top[-2].p);
    ctx->top -= 3;
    if (!target)
        return VLST_NULLREF;
    vltypeentry *te = entry_with(ctx, word & 0xFFF, EXT_COPY, "sccopyextype");
    if (!te)
        return VLST_ERROR;
    if (((TRNMtypcopy)te->copy)(ctx, vlextlibctx(te), target, source, word) != 0)
        return VLST_ERROR;
    return VLST_OK;
}

/* The object's text as a dictionary string in *out: a 512-byte buffer
 * first, the run memory for a longer text. 0, or -1 when to-text failed. */
static int object_text(TRNMcontext *ctx, vltypeentry *te, void *obj, int typnum,
                       const char **out)
{
    TRNMtyptostr tostr = (TRNMtyptostr)te->tostr;
    void *lc = vlextlibctx(te);
    char buf[EXT_TEXTBUF];
    int n = tostr(ctx, lc, obj, buf, EXT_TEXTBUF, typnum);
    if (n < 0 || n > EXT_MAXTEXT)
        return -1;
    if (n < EXT_TEXTBUF) {
        *out = vldictstring(ctx, buf, n);
        return 0;
    }
    void *mark = vlnextmemblk(&ctx->runmem, nullptr);
    char *big = (char *)vlallocmem(&ctx->runmem, (uint32_t)n + 1, 0);
    int again = tostr(ctx, lc, obj, big, n + 1, typnum);
    if (again >= 0)
        *out = vldictstring(ctx, big, again < n ? again : n);
    vlfreemem(&ctx->runmem, mark);
    return again < 0 ? -1 : 0;
}

/* 127: type number, object -> its text. */
int scextype2str(TRNMcontext *ctx)
{
    int typnum = ctx->top[0].i;
    void *obj = object_of(ctx, typnum, ctx->top[-1].p);
    ctx->top -= 2;
    vltypeentry *te = entry_with(ctx, typnum, EXT_TOSTR, "scextype2str");
    const char *text = nullptr;
    if (!te || object_text(ctx, te, obj, typnum, &text) != 0)
        return VLST_ERROR;
    (++ctx->top)->s = text;
    return VLST_OK;
}

/* 128: type number, text -> a new object made from the text. */
int scstr2extype(TRNMcontext *ctx)
{
    int typnum = ctx->top[0].i;
    const char *text = ctx->top[-1].s;
    ctx->top -= 2;
    vltypeentry *te = entry_with(ctx, typnum, EXT_FROMSTR, "scstr2extype");
    if (te && !te->create)
        te = entry_with(ctx, typnum, EXT_CREATE, "scstr2extype");
    if (!te)
        return VLST_ERROR;
    void *obj = create_object(ctx, te, typnum);
    if (!obj)
        return VLST_ERROR;
    TRNMtypfromstr fromstr = (TRNMtypfromstr)te->fromstr;
    vltemps_keep(ctx, text); /* the module may keep the text */
    if (fromstr(ctx, vlextlibctx(te), obj, text ? text : "", typnum, nullptr) != 0) {
        delete_object(ctx, te, obj, typnum); /* nobody holds it */
        return VLST_ERROR;
    }
    (++ctx->top)->p = obj;
    return VLST_OK;
}

/* 159: word (type number in bits 0-11, operator code in bits 12-16),
 * first object, second object -> the comparison's answer. */
int xcmp(TRNMcontext *ctx)
{
    int word = ctx->top[0].i;
    void *first = object_of(ctx, word & 0xFFF, ctx->top[-1].p);
    void *second = object_of(ctx, word & 0xFFF, ctx->top[-2].p);
    if ((ctx->top[-1].p && !first) || (ctx->top[-2].p && !second))
        return VLST_NULLREF;
    ctx->top -= 3;
    vltypeentry *te = vlextentry(ctx, word & 0xFFF);
    if (!te || !te->compare) {
        /* a type without a compare operation: say so, rather than report
         * a comparison that failed */
        vlerror(ctx, VLE_GENERAL, "xcmp", "the type has no comparison");
        return VLST_ERROR;
    }
    int answer = ((TRNMtypcompare)te->compare)(ctx, vlextlibctx(te), first, second, word);
    if (answer == -13) {
        vlerror(ctx, VLE_GENERAL, "xcmp", "comparison failed");
        return VLST_ERROR;
    }
    (++ctx->top)->i = answer;
    return VLST_OK;
}

/* ---- Native-interface slots 95, 97 and 99 ------------------------------------------ */

/* The entry of a type code from 10 on, or null. */
static vltypeentry *entry_of_code(TRNMcontext *ctx, int type)
{
    int code = type & 0xFFF;
    return code >= 10 ? vlextentry(ctx, code - 10) : nullptr;
}

int vltypetostr(TRNMcontext *ctx, int type, void *obj, char *buf, int size)
{
    vltypeentry *te = entry_of_code(ctx, type);
    if (!te || !te->tostr)
        return -1;
    return ((TRNMtyptostr)te->tostr)(ctx, vlextlibctx(te), obj, buf, size, (type & 0xFFF) - 10);
}

int vltypefromstr(TRNMcontext *ctx, int type, void *obj, const char *text, void *extra)
{
    vltypeentry *te = entry_of_code(ctx, type);
    if (!te || !te->fromstr)
        return 1;
    return ((TRNMtypfromstr)te->fromstr)(ctx, vlextlibctx(te), obj, text, (type & 0xFFF) - 10,
                                         extra);
}

static vlctrcopyfct g_ctrcopy;

void vlsetctrcopy(vlctrcopyfct fn)
{
    g_ctrcopy = fn;
}

/* The type copy of a constraint when no other copy is registered:
 * expression and type copied into target, which a pending constraint
 * (a new one) attaches to the current problem. */
static int ctr_typecopy(TRNMcontext *ctx, void *target, void *source)
{
    vllinctr *dst = (vllinctr *)target;
    if (!dst)
        return 1;
    ctrassign(ctx, dst, (const vllinctr *)source);
    if (CT_CODE(dst->type) <= CTR_EQ)
        dst->type &= ~CT_UNARY; /* a copied single-variable row stays a row */
    if ((dst->type & CT_PENDING) && CT_CODE(dst->type) != 0 && dst->exp)
        return ctr_attach(ctx, dst, vlcurprob(ctx));
    return ctr_changed(ctx, dst);
}

int vltypecopy(TRNMcontext *ctx, int type, void *target, void *source)
{
    int code = type & 0xFFF;
    if (code == 6)
        return g_ctrcopy ? g_ctrcopy(ctx, target, source) : ctr_typecopy(ctx, target, source);
    vltypeentry *te = entry_of_code(ctx, type);
    if (!te || !te->copy)
        return 1;
    return ((TRNMtypcopy)te->copy)(ctx, vlextlibctx(te), target, source, code - 10);
}
