/*
 * Field access of records for modules (native-interface slots 89-91),
 * hosts (the public functions) and the readers of initialisations blocks:
 * enumeration of a record type's named fields, reading and writing one
 * field by its number (declaration order) and the address of a field.
 * Every access goes through the type's slot table.
 */
#include <string.h>

#include "vlbiserv.h"
#include "vlrecord.h"
#include "vltypes.h"

static vlrectype *layout_of(TRNMmodel *m, int rectype)
{
    uint32_t code = VLTY_CODE(rectype);
    if (code < VLTY_FIRSTTYPE)
        return nullptr;
    return vlrec_layout(m, (int)(code - VLTY_FIRSTTYPE));
}

/* The field's type code and its address, null for no such field. */
static char *field_addr(vlrectype *rt, void *rec, int field, uint32_t *code)
{
    if (!rt || !rec || field < 0 || field >= rt->nfields)
        return nullptr;
    *code = VLTY_CODE(rt->ftypes[field]);
    uint32_t slot = rt->slots[field];
    switch (*code) {
    case VLTY_REAL: return (char *)rec + 8u * slot;
    case VLTY_BOOL: return (char *)rec + slot;
    default: return (char *)rec + 4u * slot;
    }
}

/* ---- Enumeration ---------------------------------------------------------------- */

TRNM_API int TRNMgetnextfield(TRNMmodel *model, int pos, int rectype, const char **name,
                              int *ftype, int *fnum)
{
    uint32_t code = VLTY_CODE(rectype);
    if (!model || code < VLTY_FIRSTTYPE || pos < 0)
        return 0;
    int index = (int)(code - VLTY_FIRSTTYPE);
    vlrectype *rt = vlrec_layout(model, index);
    const vltypeentry *te = rt ? &vltypeentries(model)[index] : nullptr;
    if (!te || !te->refs2)
        return 0;
    int k = pos;
    while (k < rt->nfields && !vlrec_fieldname(te, k))
        k++;
    if (k >= rt->nfields || vlrec_fieldname(te, k)[0] == '.')
        return 0;
    if (name)
        *name = vlrec_fieldname(te, k);
    if (ftype)
        *ftype = (int)rt->ftypes[k];
    if (fnum)
        *fnum = k;
    return k + 1;
}

int vlgetnextfield(TRNMcontext *ctx, int pos, int rectype, const char **name, int *ftype,
                   int *fnum)
{
    return ctx ? TRNMgetnextfield(ctx->model, pos, rectype, name, ftype, fnum) : 0;
}

/* ---- Values --------------------------------------------------------------------------- */

TRNM_API void TRNMgetfieldval(TRNMmodel *model, int rectype, void *rec, int field, void *value)
{
    uint32_t code = 0;
    char *p = field_addr(layout_of(model, rectype), rec, field, &code);
    if (!p || !value)
        return;
    if (code == VLTY_REAL) {
        memcpy(value, p, 8);
    } else if (code == VLTY_BOOL) {
        int32_t b = *(int8_t *)p;
        memcpy(value, &b, 4);
    } else if (code == VLTY_INT) {
        memcpy(value, p, 4);
    } else { /* strings and objects: the slot's reference as a pointer */
        void *ref = vlrefget(p);
        memcpy(value, &ref, sizeof ref);
    }
}

void vlgetfieldval(TRNMcontext *ctx, int rectype, void *rec, int field, void *value)
{
    if (ctx)
        TRNMgetfieldval(ctx->model, rectype, rec, field, value);
}

int vlsetfieldval(TRNMcontext *ctx, int rectype, void *rec, int field, void *value)
{
    uint32_t code = 0;
    char *p = ctx ? field_addr(layout_of(ctx->model, rectype), rec, field, &code) : nullptr;
    if (!p || !value)
        return 1;
    int32_t w;
    const char *text;
    switch (code) {
    case VLTY_INT:
        memcpy(p, value, 4);
        return 0;
    case VLTY_STRING: /* given a text pointer, kept as the model's copy */
        memcpy(&text, value, sizeof text);
        vlrefput(p, text ? vldictword(ctx, text) : nullptr);
        return 0;
    case VLTY_REAL:
        memcpy(p, value, 8);
        return 0;
    case VLTY_BOOL:
        memcpy(&w, value, 4);
        *p = w != 0;
        return 0;
    default:
        return 1;
    }
}

void *vlgetfieldref(TRNMcontext *ctx, int rectype, void *rec, int field)
{
    uint32_t code = 0;
    return ctx ? field_addr(layout_of(ctx->model, rectype), rec, field, &code) : nullptr;
}
