/*
 * The text forms of sets and lists, as the %S and %L conversions of
 * formatted output and the value writers print them. A range prints as
 * "first..last", a general set as its elements in position order between
 * braces, a list as its elements from first to last between brackets,
 * each element in the element form of its type (list elements by their
 * own type word, so that lists of lists nest). Null objects print
 * "(nil)"; these writers never fail.
 */
#include <string.h>

#include "vlstream.h"
#include "vltypes.h"
#include "vlvalwrite.h"

static int write_elements(TRNMcontext *ctx, vlset *s)
{
    int n = vlprintf(ctx, "{");
    uint32_t code = VLTY_CODE(s->type);
    /* the position index makes each fetch direct instead of a walk */
    vlsetposindex_on(ctx, s);
    for (int32_t p = 1; p <= (int32_t)s->count; p++) {
        vlcell v;
        memset(&v, 0, sizeof v);
        if (p > 1)
            n += vlprintf(ctx, ",");
        if (vlgetelsetval(ctx, s, p, &v))
            n += vlwriteelem(ctx, code, &v);
    }
    vlsetposindex_off(ctx, s);
    return n + vlprintf(ctx, "}");
}

int vlwriteset(TRNMcontext *ctx, void *set)
{
    vlset *s = (vlset *)set;
    if (!s)
        return vlprintf(ctx, "(nil)");
    if ((int32_t)s->count <= 0)
        return vlprintf(ctx, "{}");
    if (!set_isgeneral(s))
        return vlprintf(ctx, "%d..%d", s->first, set_last(s));
    return write_elements(ctx, s);
}

int vlwritelist(TRNMcontext *ctx, void *list)
{
    if (!list)
        return vlprintf(ctx, "(nil)");
    int n = vlprintf(ctx, "[");
    void *elt = nullptr;
    int first = 1;
    for (;;) {
        int type = 0;
        vlcell v;
        memset(&v, 0, sizeof v);
        elt = TRNMgetnextlistelt(list, elt, &type, &v);
        if (!elt)
            break;
        if (!first)
            n += vlprintf(ctx, ",");
        first = 0;
        n += vlwriteval(ctx, (uint32_t)type, &v);
    }
    return n + vlprintf(ctx, "]");
}
