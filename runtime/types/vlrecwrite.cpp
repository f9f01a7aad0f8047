/*
 * The text form of a record, as formatted output and the value writers
 * print it: the named fields in declaration order between brackets, each
 * as name=value with the value in the element form of the field's type,
 * a blank before every field but the first printed. Unnamed fields are
 * skipped and a field whose name begins with '.' ends the walk (fields the
 * model keeps to itself). A null record prints "(nil)".
 */
#include <string.h>

#include "vlmsg.h"
#include "vlobjhdr.h"
#include "vlrecord.h"
#include "vlstream.h"
#include "vltypes.h"
#include "vlvalwrite.h"

/* The value of field k as a cell, read from its slot: 0, or -1 when the
 * slot lies outside the record (a crafted type table may give a record
 * fields of a larger type). */
static int field_value(const vltypeentry *te, const void *rec, int k, vlcell *v)
{
    uint32_t code = VLTY_CODE(((const uint32_t *)te->refs)[k]);
    uint32_t slot = te->optable[k];
    const char *r = (const char *)rec;
    uint64_t unit = code == VLTY_REAL ? 8u : code == VLTY_BOOL ? 1u : 4u;
    memset(v, 0, sizeof *v);
    if (unit * slot + unit > vlobj_size(rec))
        return -1;
    if (code == VLTY_REAL)
        memcpy(&v->r, r + 8u * slot, 8);
    else if (code == VLTY_BOOL)
        v->i = r[slot] != 0;
    else if (code == VLTY_INT)
        memcpy(&v->u, r + 4u * slot, 4);
    else
        v->p = vlrefget(r + 4u * slot); /* strings and objects: a reference slot */
    return 0;
}

int vlwriterecord(TRNMcontext *ctx, const vltypeentry *te, void *record)
{
    if (!record)
        return vlprintf(ctx, "(nil)");
    if (!te || !te->refs || !te->refs2 || !te->optable)
        return vlprintf(ctx, "%p", record);
    int n = vlprintf(ctx, "[");
    for (int k = 0; k < te->count; k++) {
        const char *name = vlrec_fieldname(te, k);
        if (!name)
            continue;
        if (name[0] == '.')
            break;
        n += vlprintf(ctx, n <= 1 ? "%s=" : " %s=", name);
        vlcell v;
        if (field_value(te, record, k, &v) != 0) {
            vlerror(ctx, VLE_GENERAL, "writerecord", "field outside the record");
            return VLWRITE_REFUSED;
        }
        int w = vlwriteelem(ctx, VLTY_CODE(((const uint32_t *)te->refs)[k]), &v);
        if (w == VLWRITE_REFUSED)
            return w;
        n += w;
    }
    return n + vlprintf(ctx, "]");
}
