/*
 * Published names: a running model enters one of its objects in its
 * dictionary under a new name (built-in 170), so that the identifier
 * lookups of hosts find it like a declared entity, and withdraws it again
 * (171). A publication holds one reference to the object until the name
 * is withdrawn or the model is reset.
 *
 * The publications form a list behind the dictionary entry "!publist"
 * (type word 9): cells {name's entry, next, reference} from the model's own
 * memory, newest first. A published entry's value is the address of its
 * cell's reference word; its type word is 0x1000 plus the type code for an
 * object of a scalar type, or the structure (array, set, list) plus the
 * element type of the object. Names and the list live at scope level 1, so
 * the dictionary's return to its loaded state at the reset removes them;
 * the references are dropped just before (vlreleasepublished).
 */
#include <string.h>

#include "vlextobj.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltypes.h"

#define PUB_LISTNAME "!publist"
#define PUB_LISTTYPE 9u

/* ref is a 4-byte reference slot, as the global cells of declared
 * entities are (vlrefput, vlrefget). */
typedef struct pubcell {
    htentry *entry;
    struct pubcell *next;
    uint32_t ref;
} pubcell;

static int ident_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
}

static int valid_name(const char *name)
{
    if (!*name)
        return 0;
    for (const char *p = name; *p; p++)
        if (!ident_char(*p))
            return 0;
    return 1;
}

/* The type word of the published entry, or 0 for a structure that cannot
 * be published. */
static uint32_t published_type(uint32_t type, const void *obj)
{
    switch (VLTY_STRUCT(type)) {
    case VLTY_SCALAR:
        return type | VLTY_ENTITY;
    case VLTY_ARRAY:
    case VLTY_SET:
    case VLTY_LIST:
        return VLTY_STRUCT(type) | VLTY_CODE(*(const uint32_t *)obj);
    default:
        return 0;
    }
}

/* The kind by which the reference of a published entry is dropped; 0 when
 * the entry's type word is not one that publishing makes. */
static int release_kind(uint32_t type)
{
    switch (VLTY_STRUCT(type)) {
    case VLTY_ENTITY:
        return (int)VLTY_CODE(type);
    case VLTY_ARRAY:
    case VLTY_SET:
    case VLTY_LIST:
        return (int)VLTY_STRUCT(type);
    default:
        return 0;
    }
}

static int io_failure(TRNMcontext *ctx, int code, const char *arg)
{
    vlerror(ctx, code, arg);
    return VLST_IO;
}

static int general_error(TRNMcontext *ctx, const char *where, const char *what)
{
    vlerror(ctx, VLE_GENERAL, where, what);
    return VLST_ERROR;
}

/* The entry at level 1 or above that lookups find first under e's name. */
static htentry *at_level1(dico *d, htentry *e)
{
    return e->level < 1 ? vlduphtentry(d, e, 1) : e;
}

/* 170: name, object, type word. */
int publish(TRNMcontext *ctx)
{
    const char *name = ctx->top[0].s;
    void *obj = ctx->top[-1].p;
    uint32_t type = ctx->top[-2].u;
    ctx->top -= 3;
    if (!name || !obj)
        return io_failure(ctx, VLE_NULL_REF, "publish");
    if (!valid_name(name))
        return io_failure(ctx, VLE_PUBLISH_IDENT, name);
    TRNMmodel *m = ctx->model;
    dico *d = &m->dict;
    htentry *e = vlfindword(d, name, 1);
    /* Any typed entry is taken: an identifier of the model (constants
     * included) or a name published already. */
    if (e->type != 0)
        return io_failure(ctx, VLE_PUBLISH_IDENT, name);
    uint32_t ptype = published_type(type, obj);
    if (!ptype)
        return general_error(ctx, "publish", "unexpected structure");
    htentry *list = at_level1(d, vlfindword(d, PUB_LISTNAME, 1));
    if (list->type == 0)
        list->type = PUB_LISTTYPE;
    else if (list->type != PUB_LISTTYPE)
        return general_error(ctx, "publish", "unexpected type");
    e = at_level1(d, e);
    pubcell *cell = (pubcell *)vlallocmem(&m->own, sizeof(pubcell), 1);
    cell->entry = e;
    cell->next = (pubcell *)list->value;
    list->value = (intptr_t)cell;
    e->type = ptype;
    e->value = (intptr_t)&cell->ref;
    vlrefput(&cell->ref, vlnewobj(ctx, (int)type, obj));
    return VLST_OK;
}

static htentry *publication_list(TRNMmodel *m)
{
    htentry *list = vlfindword(&m->dict, PUB_LISTNAME, VLLEV_LOOKUP);
    return list && list->type == PUB_LISTTYPE ? list : nullptr;
}

/* Drops a cell's reference and frees its name. */
static void withdraw(TRNMcontext *ctx, pubcell *cell, int kind)
{
    vldelobj(ctx, kind, vlrefget(&cell->ref));
    cell->ref = 0;
    cell->entry->type = 0;
    cell->entry->value = 0;
}

/* 171: name. */
int unpublish(TRNMcontext *ctx)
{
    const char *name = ctx->top[0].s;
    ctx->top -= 1;
    TRNMmodel *m = ctx->model;
    htentry *list = publication_list(m);
    if (!list || !name)
        return VLST_OK;
    pubcell *prev = nullptr;
    for (pubcell *c = (pubcell *)list->value; c; prev = c, c = c->next) {
        const char *cname = c->entry->name;
        if (cname != name && (!cname || strcmp(cname, name) != 0))
            continue;
        int kind = release_kind(c->entry->type);
        if (!kind)
            return general_error(ctx, "unpublish", "unexpected structure");
        if (prev)
            prev->next = c->next;
        else
            list->value = (intptr_t)c->next;
        withdraw(ctx, c, kind);
        vlrecyclemem(&m->own, c, sizeof(pubcell));
        return VLST_OK;
    }
    return VLST_OK;
}

void vlreleasepublished(TRNMcontext *ctx)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    htentry *list = m ? publication_list(m) : nullptr;
    if (!list)
        return;
    pubcell *c = (pubcell *)list->value;
    list->value = 0;
    for (; c; c = c->next) {
        int kind = release_kind(c->entry->type);
        if (kind)
            withdraw(ctx, c, kind);
    }
}
