/*
 * Lists as modules and hosts see them: walking the elements forwards and
 * backwards by node, and appending, prepending and clearing through the
 * native interface. A walk hands out each element's type (the list's
 * element word, or the node's own type word in an untyped list) and its
 * value: 8 bytes for a real, 4 for everything else. The changing entries
 * answer 1, without a message, when the list may not change or the value
 * does not fit it.
 */
#include <string.h>

#include "vlbiserv.h"
#include "vltypes.h"

static void *hand_out(const vllist *l, const vllistnode *n, int *type, void *value)
{
    if (!n)
        return nullptr;
    uint32_t t = list_elemtype(l, n);
    if (type)
        *type = (int)t;
    if (value)
        memcpy(value, &n->value, (size_t)list_valuebytes(t));
    return (void *)n;
}

TRNM_API void *TRNMgetnextlistelt(void *list, void *elt, int *type, void *value)
{
    const vllist *l = (const vllist *)list;
    if (!l)
        return nullptr;
    const vllistnode *n = elt ? ((const vllistnode *)elt)->next : l->first;
    return hand_out(l, n, type, value);
}

TRNM_API void *TRNMgetprevlistelt(void *list, void *elt, int *type, void *value)
{
    const vllist *l = (const vllist *)list;
    if (!l)
        return nullptr;
    const vllistnode *n = elt ? ((const vllistnode *)elt)->prev : l->last;
    return hand_out(l, n, type, value);
}

/* 1 when the value of type word type may not enter the list. */
static int refuses(const vllist *l, uint32_t type)
{
    if (!list_ismodif(l))
        return 1;
    if (list_isuntyped(l))
        return 0;
    return VLTY_STRUCT(type) >= VLTY_ARRAY || VLTY_CODE(type) != VLTY_CODE(l->type);
}

int vllistappend(TRNMcontext *ctx, void *list, int type, void *value)
{
    vllist *l = (vllist *)list;
    if (!ctx || !l || !value || refuses(l, (uint32_t)type))
        return 1;
    vlcell v;
    memset(&v, 0, sizeof v);
    memcpy(&v, value, list_valuebytes((uint32_t)type));
    /* a text of a module is held as the model's copy, so that the module's
     * buffer need not outlive the call */
    if ((uint32_t)type == VLTY_STRING && v.s)
        v.s = vldictword(ctx, v.s);
    return list_append(ctx, l, (uint32_t)type, &v) ? 1 : 0;
}

int vllistprepend(TRNMcontext *ctx, void *list, int type, void *value)
{
    vllist *l = (vllist *)list;
    int status = vllistappend(ctx, list, type, value);
    if (status || l->length < 2)
        return status;
    vllistnode *n = l->last;
    l->last = n->prev;
    l->last->next = nullptr;
    n->prev = nullptr;
    n->next = l->first;
    l->first->prev = n;
    l->first = n;
    return 0;
}

int vllistclear(TRNMcontext *ctx, void *list)
{
    vllist *l = (vllist *)list;
    if (!ctx || !l || !list_ismodif(l))
        return 1;
    list_clear(ctx, l);
    return 0;
}
