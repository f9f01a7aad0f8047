/*
 * Counting the extra references of module-type objects in the model's table
 * (vlextref.h). The table and its entries live in the model's own memory
 * manager, so the model's reset, which releases that memory to the load
 * mark and clears the table's word, leaves every run without a table.
 * Objects hash by address / 4 modulo 1009; new entries go to the front of
 * their chain.
 */
#include "vlextref.h"

#include "vlmem.h"
#include "vlmodel.h"

static vlextreftypefct typefct;

void vlsetextreftype(vlextreftypefct fn)
{
    typefct = fn;
}

static uint32_t bucket_of(const void *obj)
{
    return (uint32_t)((uintptr_t)obj / 4 % VLEXTREF_NBUCKETS);
}

static vlextreftab *new_table(TRNMmodel *m)
{
    /* the record, then one counter per type */
    uint32_t ntypes = (uint32_t)(m->nbtypes > 0 ? m->nbtypes : 0);
    vlextreftab *tab = (vlextreftab *)vlallocmem(&m->own, (uint32_t)sizeof *tab + 4 * ntypes, 1);
    tab->counters = (int32_t *)(tab + 1);
    m->extrefs = tab;
    return tab;
}

/* The link that points at the object's entry, or at the chain's end. */
static vlextrefent **find_link(vlextreftab *tab, const void *obj)
{
    vlextrefent **link = &tab->buckets[bucket_of(obj)];
    while (*link && (*link)->object != obj)
        link = &(*link)->next;
    return link;
}

void *extref_addwith(TRNMcontext *ctx, void *libctx, void *obj, int typnum,
                     TRNMtypcreate create)
{
    if (!obj)
        return create ? create(ctx, libctx, nullptr, typnum) : nullptr;
    TRNMmodel *m = ctx->model;
    vlextreftab *tab = (vlextreftab *)m->extrefs;
    if (!tab)
        tab = new_table(m);
    vlextrefent **link = find_link(tab, obj);
    if (*link) {
        (*link)->count++;
        return obj;
    }
    vlextrefent *e = (vlextrefent *)vlallocmem(&m->own, sizeof *e, 0);
    e->count = 2;
    e->object = obj;
    vlextrefent **head = &tab->buckets[bucket_of(obj)];
    e->next = *head;
    *head = e;
    tab->counters[typnum]++;
    return obj;
}

void extref_releasewith(TRNMcontext *ctx, void *libctx, void *obj, int typnum,
                        TRNMtypdelete del)
{
    TRNMmodel *m = ctx->model;
    vlextreftab *tab = (vlextreftab *)m->extrefs;
    vlextrefent **link = nullptr;
    if (tab && tab->counters[typnum] > 0)
        link = find_link(tab, obj);
    if (link && *link) {
        vlextrefent *e = *link;
        if (--e->count > 0)
            return;
        *link = e->next;
        vlrecyclemem(&m->own, e, sizeof *e);
        tab->counters[typnum]--;
    }
    if (del)
        del(ctx, libctx, obj, typnum);
}

void *extref_add(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    const TRNMdsotyp *t = typefct ? typefct(ctx, typnum) : nullptr;
    return extref_addwith(ctx, libctx, obj, typnum, t ? t->create : nullptr);
}

void extref_release(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    const TRNMdsotyp *t = typefct ? typefct(ctx, typnum) : nullptr;
    extref_releasewith(ctx, libctx, obj, typnum, t ? t->del : nullptr);
}
