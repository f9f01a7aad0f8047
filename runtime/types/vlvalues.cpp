/*
 * Operations on a value by its type word: taking and dropping a reference,
 * and the new objects the native interface makes for modules. Sets and
 * lists count their references here; arrays, decision variables and
 * constraints belong to data types that lend their operations through
 * vlsetobjkindops; values of the model's type table (module types and the
 * model's own named types) go through the create and delete operations of
 * their entry, always with the entry's context word. Strings are interned
 * texts and are never counted. The operations of the model's own set and
 * list types are handed to the loader's table from here as well.
 */
#include "vlrefcheck.h"
#include "vlrecord.h"
#include "vltypes.h"

static const vlobjkindops *g_kindops[VLOK_COUNT];

void vlsetobjkindops(int kind, const vlobjkindops *ops)
{
    if (kind >= 0 && kind < VLOK_COUNT)
        g_kindops[kind] = ops;
}

static const vlobjkindops *kindops(int kind)
{
    return g_kindops[kind];
}

/* The entry of a type code from 10 on, or null when the model has none. */
static vltypeentry *type_entry(TRNMcontext *ctx, uint32_t code)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || !m->typetable || code < VLTY_FIRSTTYPE)
        return nullptr;
    uint32_t index = code - VLTY_FIRSTTYPE;
    return index < (uint32_t)m->nbtypes ? &vltypeentries(m)[index] : nullptr;
}

static void *entry_context(const vltypeentry *te)
{
    return te->ctxref ? *te->ctxref : nullptr;
}

int vlvalidcode(TRNMcontext *ctx, uint32_t code)
{
    if (code >= 1 && code <= 6)
        return 1;
    return type_entry(ctx, code) != nullptr;
}

static int kind_of_code(uint32_t code)
{
    return code == VLTY_MPVAR ? VLOK_MPVAR : VLOK_LINCTR;
}

static void entry_addref(TRNMcontext *ctx, uint32_t code, void *obj)
{
    vltypeentry *te = type_entry(ctx, code);
    if (te && te->create)
        ((TRNMtypcreate)te->create)(ctx, entry_context(te), obj, (int)(code - VLTY_FIRSTTYPE));
}

static void entry_release(TRNMcontext *ctx, uint32_t code, void *obj)
{
    vltypeentry *te = type_entry(ctx, code);
    if (te && te->del)
        ((TRNMtypdelete)te->del)(ctx, entry_context(te), obj, (int)(code - VLTY_FIRSTTYPE));
}

/* The object of a value cell, null when the cell cannot hold one of its
 * type word (a crafted model's value): the runtime's own objects lie in
 * its managers' memory, the objects of module types at least outside the
 * model's image. */
static void *plausible(TRNMcontext *ctx, uint32_t type, void *obj)
{
    if (!obj)
        return nullptr;
    uint32_t kind = vlkindoftype(ctx, type);
    return kind ? vlrefkind(ctx, obj, kind) : vlrefmod(ctx, obj);
}

int vlholdsobject(uint32_t type)
{
    uint32_t code = VLTY_CODE(type);
    return VLTY_STRUCT(type) >= VLTY_ARRAY || code == VLTY_MPVAR || code == VLTY_LINCTR ||
           code >= VLTY_FIRSTTYPE;
}

uint32_t vlkindoftype(TRNMcontext *ctx, uint32_t type)
{
    uint32_t code = VLTY_CODE(type);
    switch (VLTY_STRUCT(type)) {
    case VLTY_ARRAY: return VLK_ARRAY;
    case VLTY_SET: return VLK_SET;
    case VLTY_LIST: return VLK_LIST;
    case VLTY_RECORD: return VLK_RECORD;
    default: break;
    }
    if (code == VLTY_MPVAR)
        return VLK_MPVAR;
    if (code == VLTY_LINCTR)
        return VLK_LINCTR;
    const vltypeentry *te = type_entry(ctx, code);
    if (!te)
        return 0;
    if (vlrec_isrecord(ctx, code))
        return VLK_RECORD;
    switch (VLTY_STRUCT(te->typeword)) {
    case VLTY_ARRAY: return VLK_ARRAY;
    case VLTY_SET: return VLK_SET;
    case VLTY_LIST: return VLK_LIST;
    case VLTY_RECORD: return VLK_RECORD;
    default: return 0;
    }
}

void vladdref(TRNMcontext *ctx, uint32_t type, void *obj)
{
    /* a scalar's cell holds a number or a text, whatever address it reads as */
    if (!vlholdsobject(type))
        return;
    obj = plausible(ctx, type, obj);
    if (!obj)
        return;
    uint32_t code = VLTY_CODE(type);
    const vlobjkindops *ops;
    switch (VLTY_STRUCT(type)) {
    case VLTY_ARRAY:
        if ((ops = kindops(VLOK_ARRAY)) && ops->addref)
            ops->addref(ctx, type, obj);
        return;
    case VLTY_SET:
        set_addref((vlset *)obj);
        return;
    case VLTY_LIST:
        list_addref((vllist *)obj);
        return;
    default:
        break;
    }
    if (code == VLTY_MPVAR || code == VLTY_LINCTR) {
        if ((ops = kindops(kind_of_code(code))) && ops->addref)
            ops->addref(ctx, type, obj);
    } else if (code >= VLTY_FIRSTTYPE) {
        entry_addref(ctx, code, obj);
    }
}

void vlrelease(TRNMcontext *ctx, uint32_t type, void *obj)
{
    if (!vlholdsobject(type))
        return;
    obj = plausible(ctx, type, obj);
    if (!obj)
        return;
    uint32_t code = VLTY_CODE(type);
    const vlobjkindops *ops;
    switch (VLTY_STRUCT(type)) {
    case VLTY_ARRAY:
        if ((ops = kindops(VLOK_ARRAY)) && ops->release)
            ops->release(ctx, type, obj);
        return;
    case VLTY_SET:
        set_release(ctx, (vlset *)obj);
        return;
    case VLTY_LIST:
        list_release(ctx, (vllist *)obj);
        return;
    default:
        break;
    }
    if (code == VLTY_MPVAR || code == VLTY_LINCTR) {
        if ((ops = kindops(kind_of_code(code))) && ops->release)
            ops->release(ctx, type, obj);
    } else if (code >= VLTY_FIRSTTYPE) {
        entry_release(ctx, code, obj);
    }
}

/* ---- New objects of the native interface ------------------------------------ */

static void *new_set_object(TRNMcontext *ctx, uint32_t type)
{
    uint32_t code = VLTY_CODE(type);
    if (!vlvalidcode(ctx, code))
        return nullptr;
    return set_new(ctx, (type & (VLTY_GENERAL | 0xFFFu)) | VLTY_MODIF, 0, 0);
}

static void *new_list_object(TRNMcontext *ctx, uint32_t type)
{
    uint32_t code = VLTY_CODE(type);
    if (code != 0 && !vlvalidcode(ctx, code))
        return nullptr;
    return list_new(ctx, code | VLTY_MODIF);
}

/* A record type word names a record type of the model's table; a code
 * of another type with the record bits is refused. */
static int is_record_type(TRNMcontext *ctx, uint32_t code)
{
    vltypeentry *te = type_entry(ctx, code);
    return te && VLTY_STRUCT(te->typeword) == VLTY_RECORD;
}

static void *new_object(TRNMcontext *ctx, uint32_t type)
{
    uint32_t code = VLTY_CODE(type);
    const vlobjkindops *ops;
    switch (VLTY_STRUCT(type)) {
    case VLTY_SET:
        return new_set_object(ctx, type);
    case VLTY_LIST:
        return new_list_object(ctx, type);
    case VLTY_RECORD:
        if (!is_record_type(ctx, code))
            return nullptr;
        break;
    case VLTY_SCALAR:
    case VLTY_ENTITY:
        break;
    default:
        return nullptr;
    }
    if (code == VLTY_MPVAR || code == VLTY_LINCTR) {
        ops = kindops(kind_of_code(code));
        return ops && ops->create ? ops->create(ctx, type) : nullptr;
    }
    vltypeentry *te = type_entry(ctx, code);
    if (!te || !te->create)
        return nullptr;
    return ((TRNMtypcreate)te->create)(ctx, entry_context(te), nullptr,
                                       (int)(code - VLTY_FIRSTTYPE));
}

void *vlnewobj(TRNMcontext *ctx, int type, void *obj)
{
    if (!ctx)
        return nullptr;
    if (!obj)
        return new_object(ctx, (uint32_t)type);
    vladdref(ctx, (uint32_t)type, obj);
    return obj;
}

void vldelobj(TRNMcontext *ctx, int type, void *obj)
{
    if (ctx)
        vlrelease(ctx, (uint32_t)type, obj);
}

/* ---- Operations of the model's set and list types ------------------------------ */

void vltypes_fillloadops(vltypeloadops *ops)
{
    ops->setops[0] = (void *)settype_create;
    ops->setops[1] = (void *)settype_delete;
    ops->setops[2] = (void *)settype_copy;
    ops->setops[3] = (void *)settype_compare;
    ops->listops[0] = (void *)listtype_create;
    ops->listops[1] = (void *)listtype_delete;
    ops->listops[2] = (void *)listtype_copy;
    ops->listops[3] = (void *)listtype_compare;
}
