/*
 * Texts of the module vlsystem as the XML module uses them: made and
 * dropped through the runtime (vlnewobj/vldelobj with the type code of
 * `text`), read and resized through vlsystem's table entries 3 (length),
 * 4 (bytes) and 5 (set length), whose per-model context is read from its
 * slot at every call.
 */
#include <string.h>

#include "vlxml.h"

typedef int (*lenfct)(TRNMcontext *, void *, void *);
typedef const char *(*bytesfct)(TRNMcontext *, void *, void *);
typedef char *(*setlenfct)(TRNMcontext *, void *, void *, int);

static void *sysctx(xmlctx *xc)
{
    return xc->txtctx ? *xc->txtctx : nullptr;
}

void *txt_new(TRNMcontext *ctx, xmlctx *xc)
{
    return vlxml_ni->vlnewobj(ctx, xc->textcode, nullptr);
}

void txt_ref(TRNMcontext *ctx, xmlctx *xc, void *t)
{
    if (t)
        vlxml_ni->vlnewobj(ctx, xc->textcode, t);
}

static bool is_shared(xmlctx *xc, void *t)
{
    for (void *shared : xc->jsonkinds)
        if (t == shared)
            return true;
    return false;
}

void txt_drop(TRNMcontext *ctx, xmlctx *xc, void *t)
{
    if (t && !is_shared(xc, t))
        vlxml_ni->vldelobj(ctx, xc->textcode, t);
}

int txt_len(TRNMcontext *ctx, xmlctx *xc, void *t)
{
    if (!t || !xc->txtops[3])
        return 0;
    return ((lenfct)xc->txtops[3])(ctx, sysctx(xc), t);
}

const char *txt_bytes(TRNMcontext *ctx, xmlctx *xc, void *t)
{
    if (!t || !xc->txtops[4])
        return "";
    const char *b = ((bytesfct)xc->txtops[4])(ctx, sysctx(xc), t);
    return b ? b : "";
}

int txt_set(TRNMcontext *ctx, xmlctx *xc, void *t, const char *s, int n)
{
    if (!t || !xc->txtops[5])
        return 1;
    if (!s)
        n = 0;
    char *buf = ((setlenfct)xc->txtops[5])(ctx, sysctx(xc), t, n);
    if (!buf)
        return 1;
    if (n > 0)
        memmove(buf, s, (size_t)n);
    buf[n] = 0;
    return 0;
}

void *txt_newfrom(TRNMcontext *ctx, xmlctx *xc, const char *s, int n)
{
    void *t = txt_new(ctx, xc);
    if (!t)
        return nullptr;
    if (txt_set(ctx, xc, t, s, n) != 0) {
        txt_drop(ctx, xc, t);
        return nullptr;
    }
    return t;
}

int txt_set_value(TRNMcontext *ctx, xmlctx *xc, int32_t *word, const char *s, int n)
{
    void *t = xml_ptr(*word);
    if (t && is_shared(xc, t)) {
        void *own = txt_newfrom(ctx, xc, s, n);
        if (!own)
            return 1;
        *word = xml_word(own);
        return 0;
    }
    return txt_set(ctx, xc, t, s, n);
}
