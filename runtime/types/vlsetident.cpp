/*
 * Setting a global scalar of a model by name from a module (native
 * interface slot 60). Only scalars of the basic types can be set this way;
 * internal names (beginning with '!') are refused. A text is interned in
 * the model's dictionary so that the caller's buffer need not outlive the
 * call.
 */
#include <string.h>

#include "vlbiserv.h"
#include "vlentity.h"
#include "vlmodel.h"
#include "vltypes.h"

int vlsetident(TRNMcontext *ctx, const char *name, void *value)
{
    if (!ctx || !ctx->model || !name || !name[0] || name[0] == '!')
        return 1;
    /* An entry without a type is an interned text, not an identifier. */
    htentry *e = vlfindword(&ctx->model->dict, name, VLLEV_LOOKUP);
    if (!e || !e->type)
        return 1;
    if (VLTY_STRUCT(e->type) != VLTY_ENTITY || !e->value || !value)
        return 2;
    void *dst = (void *)e->value;
    switch (VLTY_CODE(e->type)) {
    case VLTY_INT: memcpy(dst, value, 4); break;
    case VLTY_REAL: memcpy(dst, value, 8); break;
    case VLTY_BOOL: memcpy(dst, value, 1); break;
    case VLTY_STRING: {
        const char *text = *(const char *const *)value;
        const char *kept = text ? vldictword(ctx, text) : nullptr;
        vlrefput(dst, kept); /* the global cell is a 4-byte reference slot */
        break;
    }
    default: return 2;
    }
    return 0;
}
