/*
 * The element form and the typed form of values. The element form prints
 * one value by its type code: integers "%d", reals "%r" (the run's real
 * format), strings between a grave accent and an apostrophe, booleans as
 * "true" or "false", values of type-table entries in their typed form, and
 * any other code as the "%p" of its 32-bit word. The typed form follows the
 * entry: the model's own sets, arrays, lists and records by their writers,
 * module types through the type's to-text operation into a 512-byte buffer
 * (a longer text is asked for again in run memory of its size), written
 * whole: a zero byte inside a module's text is written as it stands.
 */
#include <string.h>

#include "vlmodel.h"
#include "vlrefcheck.h"
#include "vlstream.h"
#include "vltypetab.h"
#include "vlvalwrite.h"

#define TOSTR_BUFSIZE 512


int vlwriteelem(TRNMcontext *ctx, uint32_t code, const vlcell *value)
{
    switch (code) {
    case 1:
        return vlprintf(ctx, "%d", value->i);
    case 2:
        return vlprintf(ctx, "%r", value->r);
    case 3:
        /* A text a crafted model left in a set or list may be none. */
        return vlrefstr(value->s) ? vlprintf(ctx, "`%s'", value->s) : vlprintf(ctx, "`'");
    case 4:
        return vlprintf(ctx, "%s", value->i ? "true" : "false");
    default:
        if (code >= VLTC_FIRSTTYPE)
            return vlwritetyped(ctx, (int)code - VLTC_FIRSTTYPE, value->p);
        return vlprintf(ctx, "%p", value->p);
    }
}

int vlwriteval(TRNMcontext *ctx, uint32_t typeword, const void *value)
{
    vlcell cell;
    memset(&cell, 0, sizeof cell);
    uint32_t code = VLTW_CODE(typeword);
    int plain = VLTW_STRUCT(typeword) <= VLTW_REF;
    memcpy(&cell, value,
           plain && code == 2                  ? 8
           : plain && (code == 1 || code == 4) ? 4
                                               : sizeof(void *));
    switch (VLTW_STRUCT(typeword)) {
    case VLTW_SCALAR:
    case VLTW_REF:
        return vlwriteelem(ctx, VLTW_CODE(typeword), &cell);
    case VLTW_ARRAY:
        return vlwritearr(ctx, cell.p);
    case VLTW_SET:
        return vlwriteset(ctx, cell.p);
    case VLTW_LIST:
        return vlwritelist(ctx, cell.p);
    default:
        return vlprintf(ctx, "%p", cell.p);
    }
}

/* len bytes of a module's text, zero bytes among them: the runs between
 * them as texts, each zero byte as a character. */
static int write_whole(TRNMcontext *ctx, const char *bytes, int len)
{
    int printed = 0;
    while (len > 0) {
        const char *zero = (const char *)memchr(bytes, 0, (size_t)len);
        int run = zero ? (int)(zero - bytes) : len;
        int r = run > 0 ? vlprintf(ctx, "%.*s", run, bytes) : 0;
        if (r < 0)
            break;
        printed += r;
        if (!zero)
            break;
        if ((r = vlprintf(ctx, "%c", 0)) < 0)
            break;
        printed += r;
        bytes += run + 1;
        len -= run + 1;
    }
    return printed;
}

/* The text of a module-type object: the to-text operation into the
 * buffer, again into run memory when 512 bytes are too few. A failing
 * operation prints nothing. */
static int write_module_object(TRNMcontext *ctx, const vltypeentry *e, int index, void *obj)
{
    TRNMtyptostr tostr = (TRNMtyptostr)e->tostr;
    void *libctx = e->ctxref ? *e->ctxref : nullptr;
    char buf[TOSTR_BUFSIZE];
    memset(buf, 0, sizeof buf);
    int len = tostr(ctx, libctx, obj, buf, TOSTR_BUFSIZE, index);
    if (len < 0)
        return 0;
    if (len < TOSTR_BUFSIZE)
        return write_whole(ctx, buf, len);
    uint32_t room;
    void *mark = vlnextmemblk(&ctx->runmem, &room);
    char *big = (char *)vlallocmem(&ctx->runmem, (uint32_t)len + 1, 1);
    int again = tostr(ctx, libctx, obj, big, len + 1, index);
    int printed = 0;
    if (again >= 0)
        printed = write_whole(ctx, big, again < len ? again : len);
    vlfreemem(&ctx->runmem, mark);
    return printed;
}

int vlwritetyped(TRNMcontext *ctx, int index, void *obj)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || !m->typetable || index < 0 || index >= m->nbtypes)
        return vlprintf(ctx, "%p", obj);
    const vltypeentry *e = &vltypeentries(m)[index];
    if (e->typeword == 0)
        return e->tostr ? write_module_object(ctx, e, index, obj)
                        : vlprintf(ctx, "%p", obj);
    /* The object comes from the model (a stack cell, a field, an element):
     * the writers take only a live object of the entry's kind, anything
     * else prints as a null reference. */
    switch (VLTW_STRUCT(e->typeword)) {
    case VLTW_SET:
        return vlwriteset(ctx, vlrefset(ctx, obj));
    case VLTW_ARRAY:
        return vlwritearr(ctx, vlrefarray(ctx, obj));
    case VLTW_LIST:
        return vlwritelist(ctx, vlreflist(ctx, obj));
    case VLTW_RECORD:
        if (e->refs2)
            return vlwriterecord(ctx, e, vlrefkind(ctx, obj, VLK_RECORD));
        return vlprintf(ctx, "%p", obj);
    default:
        return vlprintf(ctx, "%p", obj);
    }
}
