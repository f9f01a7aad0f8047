/*
 * Texts of the module vlsystem as the HTTP module uses them: made through
 * the runtime with the type code of `text`, read and filled through
 * vlsystem's table entries 3 (length), 4 (characters) and 5 (set the
 * length, giving the writable characters); and `urlencode`, which
 * percent-encodes every byte but the unreserved characters.
 */
#include <stdio.h>
#include <string.h>

#include "vlhttp.h"

typedef int (*lenfct)(TRNMcontext *, void *, void *);
typedef const char *(*bytesfct)(TRNMcontext *, void *, void *);
typedef char *(*setlenfct)(TRNMcontext *, void *, void *, int);

static void *sysctx(vlhttp_ctx *c)
{
    return c->sysctx ? *c->sysctx : nullptr;
}

std::string vlhttp_textstr(TRNMcontext *ctx, vlhttp_ctx *c, void *t)
{
    if (!t || !c->systab || !c->systab[3] || !c->systab[4])
        return "";
    int n = ((lenfct)c->systab[3])(ctx, sysctx(c), t);
    const char *b = ((bytesfct)c->systab[4])(ctx, sysctx(c), t);
    return b && n > 0 ? std::string(b, (size_t)n) : std::string();
}

void *vlhttp_newtext(TRNMcontext *ctx, vlhttp_ctx *c, const char *s, int n)
{
    if (c->texttype < 0 || !c->systab || !c->systab[5])
        return nullptr;
    void *t = vlhttp_ni->vlnewobj(ctx, c->texttype, nullptr);
    if (!t)
        return nullptr;
    char *buf = ((setlenfct)c->systab[5])(ctx, sysctx(c), t, n);
    if (!buf) {
        vlhttp_ni->vldelobj(ctx, c->texttype, t);
        return nullptr;
    }
    if (n > 0)
        memcpy(buf, s, (size_t)n);
    buf[n] = 0;
    return t;
}

static bool kept(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '-' || ch == '.' || ch == '_' || ch == '~';
}

static int encode(TRNMcontext *ctx, vlhttp_ctx *c, const std::string &s, TRNMcell *slot)
{
    std::string out;
    for (unsigned char ch : s) {
        if (kept(ch)) {
            out += (char)ch;
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", ch);
            out += hex;
        }
    }
    void *t = vlhttp_newtext(ctx, c, out.data(), (int)out.size());
    if (!t)
        return TRNM_RT_ERROR;
    slot->p = t;
    return TRNM_RT_OK;
}

int vlhttp_urlencode(TRNMcontext *ctx, void *libctx)
{
    TRNMcell *top = TRNM_TOP(ctx);
    return encode(ctx, (vlhttp_ctx *)libctx, top->s ? top->s : "", top);
}

int vlhttp_urlencodet(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    return encode(ctx, c, vlhttp_textstr(ctx, c, top->p), top);
}
