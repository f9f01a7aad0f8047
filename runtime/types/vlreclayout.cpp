/*
 * Layout of record types. The loader hands every record type of the model
 * to reclayout, which places the fields (reals, objects, strings, the
 * reference count, integers, booleans, each kind in declaration order),
 * keeps the slot of each field where the loader's fix-up of the field
 * instructions reads it, chooses the entry's four operations (plain block
 * operations, reals compared within tolerance, or field objects through
 * their handlers) and fills the handlers of the object fields: the field
 * operations of decision variables and constraints, and the operations of
 * the entry of any other object type. The layout lives in the model's own
 * memory, as long as the loaded model.
 */
#include <string.h>

#include "vllinexp.h"
#include "vlrecord.h"
#include "vltypes.h"

/* The context word of record types: the runtime's own, never used. */
static void *g_recctx;

/* ---- Field handlers of decision variables and constraints ----------------- */

void *mpvar_fieldcreate(TRNMcontext *ctx, void *, void *obj, int)
{
    if (!obj)
        return newvar(ctx);
    varaddref(ctx, (vlmpvar *)obj);
    return obj;
}

void mpvar_fielddelete(TRNMcontext *ctx, void *, void *obj, int)
{
    if (obj)
        vardelref(ctx, (vlmpvar *)obj);
}

void *linctr_fieldcreate(TRNMcontext *ctx, void *, void *obj, int)
{
    if (!obj)
        return newctr(ctx);
    ctraddref(ctx, (vllinctr *)obj);
    return obj;
}

void linctr_fielddelete(TRNMcontext *ctx, void *, void *obj, int)
{
    if (obj)
        ctrdelref(ctx, (vllinctr *)obj);
}

int linctr_fieldcopy(TRNMcontext *ctx, void *, void *target, void *source, int)
{
    if (!target)
        return 1;
    ctrassign(ctx, (vllinctr *)target, (const vllinctr *)source);
    return 0;
}

/* ---- Layout ------------------------------------------------------------------- */

typedef struct reccounts {
    uint32_t reals, objs, strings, ints, bools;
} reccounts;

/* Index of entry e in the model's table, -1 when it lies elsewhere. */
static int entry_index(TRNMmodel *m, const vltypeentry *e)
{
    const vltypeentry *t = m->typetable ? vltypeentries(m) : nullptr;
    if (!t || e < t || e >= t + m->nbtypes)
        return -1;
    return (int)(e - t);
}

/* Step 1 and 2: counts by kind, or 1 for a refused field type. A record
 * cannot hold itself: its creation would never end. */
static int count_fields(TRNMmodel *m, int self, int n, const uint32_t *ftypes, reccounts *c)
{
    memset(c, 0, sizeof *c);
    for (int k = 0; k < n; k++) {
        uint32_t code = VLTY_CODE(ftypes[k]);
        switch (code) {
        case VLTY_INT: c->ints++; break;
        case VLTY_REAL: c->reals++; break;
        case VLTY_STRING: c->strings++; break;
        case VLTY_BOOL: c->bools++; break;
        case VLTY_MPVAR:
        case VLTY_LINCTR: c->objs++; break;
        default:
            /* an index equal to the type count names no entry */
            if (code < VLTY_FIRSTTYPE || code - VLTY_FIRSTTYPE >= (uint32_t)m->nbtypes ||
                (int)(code - VLTY_FIRSTTYPE) == self)
                return 1;
            c->objs++;
        }
    }
    return c->objs > VLREC_MAXOBJS || c->reals > VLREC_MAXREALS;
}

static void set_entryops(vltypeentry *e, const reccounts *c)
{
    if (c->objs) {
        e->create = (void *)rec_create_obj;
        e->del = (void *)rec_delete_obj;
        e->copy = (void *)rec_copy_obj;
        e->compare = (void *)rec_compare_obj;
    } else {
        e->create = (void *)rec_create;
        e->del = (void *)rec_delete;
        e->copy = (void *)rec_copy;
        e->compare = c->reals ? (void *)rec_compare_r : (void *)rec_compare;
    }
    e->ctxref = &g_recctx;
}

/* Handlers of one object field. */
static void fill_handler(TRNMmodel *m, vlrecobjfield *f, uint32_t code, uint32_t slot)
{
    f->slot = slot;
    f->code = code;
    f->typeindex = -1;
    if (code == VLTY_MPVAR) {
        f->create = (void *)mpvar_fieldcreate;
        f->del = (void *)mpvar_fielddelete;
    } else if (code == VLTY_LINCTR) {
        f->create = (void *)linctr_fieldcreate;
        f->del = (void *)linctr_fielddelete;
        f->copy = (void *)linctr_fieldcopy;
    } else {
        f->typeindex = (int32_t)(code - VLTY_FIRSTTYPE);
        vlrec_bindfield(m, f);
    }
}

void vlrec_bindfield(TRNMmodel *m, vlrecobjfield *f)
{
    if (f->typeindex < 0 || !m || f->typeindex >= m->nbtypes)
        return;
    const vltypeentry *te = &vltypeentries(m)[f->typeindex];
    if (!f->create)
        f->create = te->create;
    if (!f->del)
        f->del = te->del;
    if (!f->copy)
        f->copy = te->copy;
    if (!f->compare)
        f->compare = te->compare;
    if (!f->ctxref)
        f->ctxref = te->ctxref;
}

/* Step 5: slots in declaration order; 1 when a slot does not fit the 16
 * bits that the field instructions carry. */
static int place_fields(TRNMmodel *m, vlrectype *rt, const reccounts *c)
{
    uint32_t next[5] = {0, 2 * c->reals, 2 * c->reals + c->objs,
                        2 * c->reals + c->objs + c->strings + 1, 0};
    next[4] = 4 * (next[3] + c->ints);
    uint32_t obj = 0;
    for (int k = 0; k < rt->nfields; k++) {
        uint32_t code = VLTY_CODE(rt->ftypes[k]), kind;
        switch (code) {
        case VLTY_REAL: kind = 0; break;
        case VLTY_STRING: kind = 2; break;
        case VLTY_INT: kind = 3; break;
        case VLTY_BOOL: kind = 4; break;
        default: kind = 1;
        }
        uint32_t slot = next[kind]++;
        if (slot > 0xFFFFu)
            return 1;
        rt->slots[k] = slot;
        if (kind == 1)
            fill_handler(m, &rt->objfields[obj++], code, slot);
    }
    return 0;
}

static uint32_t record_size(const reccounts *c)
{
    uint64_t size = 8ull * c->reals + 4ull * c->objs + 4ull * c->strings + 4ull * (1 + c->ints) +
                    c->bools;
    uint64_t unit = c->reals ? 8 : 4;
    size = (size + unit - 1) / unit * unit;
    return size > 0x7FFFFFF8u ? 0 : (uint32_t)size;
}

int reclayout(TRNMmodel *m, vltypeentry *e, int nfields, const uint32_t *ftypes, const void *names)
{
    reccounts c;
    if (!m || !e || nfields < 0 || (nfields > 0 && !ftypes))
        return 1;
    if (count_fields(m, entry_index(m, e), nfields, ftypes, &c))
        return 1;
    uint32_t size = record_size(&c);
    if (!size)
        return 1;
    uint32_t nslots = nfields > 0 ? (uint32_t)nfields : 1;
    vlrectype *rt = (vlrectype *)vlallocmem(
        &m->own, (uint32_t)offsetof(vlrectype, slots) + 4u * nslots, 1);
    rt->size = size;
    rt->rcslot = 2 * c.reals + c.objs + c.strings;
    rt->nreals = (uint16_t)c.reals;
    rt->nobjs = (uint16_t)c.objs;
    rt->nstrings = c.strings;
    rt->nints = c.ints;
    rt->nbools = c.bools;
    rt->nfields = nfields;
    rt->ftypes = (uint32_t *)vlallocmem(&m->own, 4u * nslots, 1);
    if (nfields > 0)
        memcpy(rt->ftypes, ftypes, 4u * (uint32_t)nfields);
    if (c.objs)
        rt->objfields = (vlrecobjfield *)vlallocmem(&m->own, c.objs * sizeof(vlrecobjfield), 1);
    if (place_fields(m, rt, &c))
        return 1;
    set_entryops(e, &c);
    e->count = nfields;
    e->refs = rt->ftypes;
    e->refs2 = (void *)names;
    e->optable = rt->slots;
    return 0;
}

/* ---- Lookup ------------------------------------------------------------------------ */

static int is_record_entry(const vltypeentry *te)
{
    return te->optable && (te->create == (void *)rec_create || te->create == (void *)rec_create_obj);
}

vlrectype *vlrec_layout(TRNMmodel *m, int index)
{
    if (!m || !m->typetable || index < 0 || index >= m->nbtypes)
        return nullptr;
    vltypeentry *te = &vltypeentries(m)[index];
    if (!is_record_entry(te))
        return nullptr;
    return (vlrectype *)((char *)te->optable - offsetof(vlrectype, slots));
}

void vlrec_fillloadops(vltypeloadops *ops)
{
    ops->reclayout = reclayout;
}
