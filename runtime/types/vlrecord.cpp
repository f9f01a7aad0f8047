/*
 * The operations of record types, as reclayout installs them in the type
 * table: creation (a cleared block with count 1, or one more reference),
 * release, copy and comparison. Plain records are copied and compared as
 * whole blocks with the reference counts kept out; records with object
 * fields hand each field object to its handlers, so that a copy fills the
 * target's own objects and never shares the source's. Also the record
 * service that other holders of record cells (arrays) call by type code.
 */
#include <math.h>
#include <string.h>

#include "vlrecord.h"
#include "vltypes.h"

/* ---- Blocks and words ------------------------------------------------------------ */

static inline int32_t *rc_of(const vlrectype *rt, void *rec)
{
    return (int32_t *)rec + rt->rcslot;
}

/* An object field is a 4-byte reference slot (word slot f->slot). */
static inline void *objword(const vlrecobjfield *f, const void *rec)
{
    return vlrefget((const char *)rec + 4u * f->slot);
}
static inline void set_objword(const vlrecobjfield *f, void *rec, const void *obj)
{
    vlrefput((char *)rec + 4u * f->slot, obj);
}

static vlrectype *layout_of(TRNMcontext *ctx, int index)
{
    return ctx ? vlrec_layout(ctx->model, index) : nullptr;
}

static void *new_block(TRNMcontext *ctx, const vlrectype *rt)
{
    void *rec = vlobj_new(vlgenmem(ctx->model), rt->size, VLK_RECORD, 1);
    *rc_of(rt, rec) = 1;
    return rec;
}

static void free_block(TRNMcontext *ctx, const vlrectype *rt, void *rec)
{
    vlobj_free(vlgenmem(ctx->model), rec, rt->size);
}

/* The handlers of field f, bound first when the layout met its type
 * before the type's operations were there. */
static vlrecobjfield *field(TRNMcontext *ctx, vlrectype *rt, uint32_t j)
{
    vlrecobjfield *f = &rt->objfields[j];
    if (f->typeindex >= 0 && (!f->create || !f->del || !f->copy || !f->compare))
        vlrec_bindfield(ctx->model, f);
    return f;
}

static void delete_fieldobj(TRNMcontext *ctx, const vlrecobjfield *f, void *obj)
{
    if (obj && f->del)
        ((TRNMtypdelete)f->del)(ctx, vlrec_fieldctx(f), obj, f->typeindex);
}

/* ---- Create and delete --------------------------------------------------------------- */

void *rec_create(TRNMcontext *ctx, void *, void *obj, int index)
{
    vlrectype *rt = layout_of(ctx, index);
    if (!rt)
        return nullptr;
    if (obj) {
        (*rc_of(rt, obj))++;
        return obj;
    }
    return new_block(ctx, rt);
}

void *rec_create_obj(TRNMcontext *ctx, void *, void *obj, int index)
{
    vlrectype *rt = layout_of(ctx, index);
    if (!rt)
        return nullptr;
    if (obj) {
        (*rc_of(rt, obj))++;
        return obj;
    }
    void *rec = new_block(ctx, rt);
    for (uint32_t j = 0; j < rt->nobjs; j++) {
        vlrecobjfield *f = field(ctx, rt, j);
        void *o = f->create ? ((TRNMtypcreate)f->create)(ctx, vlrec_fieldctx(f), nullptr,
                                                          f->typeindex)
                            : nullptr;
        if (!o) {
            /* nothing made survives a failed creation */
            while (j-- > 0)
                delete_fieldobj(ctx, &rt->objfields[j], objword(&rt->objfields[j], rec));
            free_block(ctx, rt, rec);
            return nullptr;
        }
        set_objword(f, rec, o);
    }
    return rec;
}

/* 1 when the call released the last reference. */
static int drop_ref(const vlrectype *rt, void *rec)
{
    int32_t *rc = rc_of(rt, rec);
    int32_t before = *rc;
    *rc = before - 1;
    return before <= 1;
}

void rec_delete(TRNMcontext *ctx, void *, void *obj, int index)
{
    vlrectype *rt = layout_of(ctx, index);
    if (rt && obj && drop_ref(rt, obj))
        free_block(ctx, rt, obj);
}

void rec_delete_obj(TRNMcontext *ctx, void *, void *obj, int index)
{
    vlrectype *rt = layout_of(ctx, index);
    if (!rt || !obj || !drop_ref(rt, obj))
        return;
    for (uint32_t j = 0; j < rt->nobjs; j++) {
        vlrecobjfield *f = field(ctx, rt, j);
        delete_fieldobj(ctx, f, objword(f, obj));
    }
    free_block(ctx, rt, obj);
}

/* ---- Copy ---------------------------------------------------------------------------- */

/* All bytes of source (or zeros) into target; the target keeps its count. */
static void copy_bytes(const vlrectype *rt, void *target, const void *source)
{
    int32_t rc = *rc_of(rt, target);
    if (source)
        memmove(target, source, rt->size);
    else
        memset(target, 0, rt->size);
    *rc_of(rt, target) = rc;
}

int rec_copy(TRNMcontext *ctx, void *, void *target, void *source, int flags)
{
    vlrectype *rt = layout_of(ctx, flags & 0xFFF);
    if (!rt || !target)
        return 1;
    if (target != source)
        copy_bytes(rt, target, source);
    return 0;
}

int rec_copy_obj(TRNMcontext *ctx, void *, void *target, void *source, int flags)
{
    vlrectype *rt = layout_of(ctx, flags & 0xFFF);
    if (!rt || !target)
        return 1;
    /* a field that cannot be copied refuses the copy before anything moves */
    for (uint32_t j = 0; j < rt->nobjs; j++)
        if (!field(ctx, rt, j)->copy || !objword(&rt->objfields[j], target))
            return 1;
    if (target == source)
        return 0;
    for (uint32_t j = 0; j < rt->nobjs; j++) {
        const vlrecobjfield *f = &rt->objfields[j];
        void *src = source ? objword(f, source) : nullptr;
        if (((TRNMtypcopy)f->copy)(ctx, vlrec_fieldctx(f), objword(f, target), src,
                                   f->typeindex) != 0)
            return 1;
    }
    /* the target's own objects stay; they now hold the contents */
    uint32_t first = 2u * rt->nreals, n = rt->nobjs;
    char *keep = (char *)target + 4u * first;
    uint32_t saved[64];
    void *tmp = n <= 64 ? saved : vlallocmem(vlgenmem(ctx->model), 4u * n, 0);
    memcpy(tmp, keep, 4u * n);
    copy_bytes(rt, target, source);
    memcpy(keep, tmp, 4u * n);
    if (tmp != saved)
        vlrecyclemem(vlgenmem(ctx->model), tmp, 4u * n);
    return 0;
}

/* ---- Compare ----------------------------------------------------------------------- */

typedef enum { CMP_BLOCK, CMP_REALS, CMP_OBJS } cmpkind;

static int answer(uint32_t op, int same)
{
    return op == VLTY_OP_EQ ? same : !same;
}

/* Bytes from offset from to the end, the reference counts left out. */
static int same_bytes(const vlrectype *rt, const void *a, const void *b, uint32_t from)
{
    const char *x = (const char *)a, *y = (const char *)b;
    uint32_t rc = 4u * rt->rcslot;
    if (from < rc && memcmp(x + from, y + from, rc - from) != 0)
        return 0;
    if (from <= rc)
        from = rc + 4;
    return from >= rt->size || memcmp(x + from, y + from, rt->size - from) == 0;
}

static int same_reals(TRNMcontext *ctx, const vlrectype *rt, const void *a, const void *b)
{
    double tol = ctx ? ctx->zerotol : VL_DEFZEROTOL;
    const double *x = (const double *)a, *y = (const double *)b;
    for (uint32_t k = 0; k < rt->nreals; k++)
        if (!(fabs(x[k] - y[k]) <= tol))
            return 0;
    return 1;
}

/* Step 5: the field objects' own answers, in declaration order. */
static int compare_fields(TRNMcontext *ctx, vlrectype *rt, void *a, void *b, uint32_t op)
{
    int r = answer(op, 1);
    for (uint32_t j = 0; j < rt->nobjs; j++) {
        const vlrecobjfield *f = &rt->objfields[j];
        r = ((TRNMtypcompare)f->compare)(ctx, vlrec_fieldctx(f), objword(f, a), objword(f, b),
                                         (int)(op | (uint32_t)(f->typeindex & 0xFFF)));
        if (r == VLTY_CMPFAIL)
            return r;
        if (op == VLTY_OP_EQ ? r == 0 : r != 0)
            return r;
    }
    return r;
}

static int compare(TRNMcontext *ctx, void *a, void *b, int flags, cmpkind kind)
{
    uint32_t op = (uint32_t)flags & 0x1F000u;
    if (op > VLTY_OP_NE)
        return VLTY_CMPFAIL;
    vlrectype *rt = layout_of(ctx, flags & 0xFFF);
    if (!rt)
        return VLTY_CMPFAIL;
    if (kind == CMP_OBJS)
        for (uint32_t j = 0; j < rt->nobjs; j++)
            if (!field(ctx, rt, j)->compare)
                return VLTY_CMPFAIL;
    if (a == b)
        return answer(op, 1);
    if (!a || !b)
        return answer(op, 0);
    uint32_t from = 0;
    if (kind != CMP_BLOCK) {
        if (!same_reals(ctx, rt, a, b))
            return answer(op, 0);
        from = 8u * rt->nreals + (kind == CMP_OBJS ? 4u * rt->nobjs : 0);
    }
    if (!same_bytes(rt, a, b, from))
        return answer(op, 0);
    if (kind == CMP_OBJS)
        return compare_fields(ctx, rt, a, b, op);
    return answer(op, 1);
}

int rec_compare(TRNMcontext *ctx, void *, void *a, void *b, int flags)
{
    return compare(ctx, a, b, flags, CMP_BLOCK);
}

int rec_compare_r(TRNMcontext *ctx, void *, void *a, void *b, int flags)
{
    return compare(ctx, a, b, flags, CMP_REALS);
}

int rec_compare_obj(TRNMcontext *ctx, void *, void *a, void *b, int flags)
{
    return compare(ctx, a, b, flags, CMP_OBJS);
}

/* ---- The record service ---------------------------------------------------------------- */

static vltypeentry *record_entry(TRNMcontext *ctx, uint32_t code)
{
    code = VLTY_CODE(code);
    if (!ctx || code < VLTY_FIRSTTYPE)
        return nullptr;
    int index = (int)(code - VLTY_FIRSTTYPE);
    return vlrec_layout(ctx->model, index) ? &vltypeentries(ctx->model)[index] : nullptr;
}

int vlrec_isrecord(TRNMcontext *ctx, uint32_t code)
{
    return record_entry(ctx, code) != nullptr;
}

void *vlrec_new(TRNMcontext *ctx, uint32_t code)
{
    vltypeentry *te = record_entry(ctx, code);
    if (!te)
        return nullptr;
    return ((TRNMtypcreate)te->create)(ctx, nullptr, nullptr, (int)(VLTY_CODE(code) - VLTY_FIRSTTYPE));
}

void vlrec_release(TRNMcontext *ctx, uint32_t code, void *rec)
{
    vltypeentry *te = record_entry(ctx, code);
    if (te && rec)
        ((TRNMtypdelete)te->del)(ctx, nullptr, rec, (int)(VLTY_CODE(code) - VLTY_FIRSTTYPE));
}

int vlrec_copy(TRNMcontext *ctx, uint32_t code, void *dst, void *src)
{
    vltypeentry *te = record_entry(ctx, code);
    if (!te)
        return 1;
    return ((TRNMtypcopy)te->copy)(ctx, nullptr, dst, src, (int)(VLTY_CODE(code) - VLTY_FIRSTTYPE));
}

int vlrec_compare(TRNMcontext *ctx, uint32_t code, void *a, void *b, uint32_t op)
{
    vltypeentry *te = record_entry(ctx, code);
    if (!te)
        return VLTY_CMPFAIL;
    int flags = (int)((op & 0x1F000u) | (VLTY_CODE(code) - VLTY_FIRSTTYPE));
    return ((TRNMtypcompare)te->compare)(ctx, nullptr, a, b, flags);
}
