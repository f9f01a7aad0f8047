/*
 * The per-run storage of `vlnl` and its messages. Cells, nodes and
 * expression records (one size) and problem records, each a whole number
 * of 8-byte units, come from blocks of 1000 units in the runtime's arena
 * (the runtime keeps expression records in 4-byte slots) with one free
 * list per size; the last piece handed out of the newest block is given back by
 * lowering the block's count. After the first failed allocation of a run
 * every later one fails at once with the same message, so a run that ran
 * out of memory stops cleanly instead of working on half-built trees.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vlmodel.h"
#include "vlnl.h"

msgdom *vlnl_dom;

static void print(TRNMcontext *ctx, const char *fmt, va_list args)
{
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, args);
    if (vlnl_ni && ctx)
        vlnl_ni->dispmsg(ctx, "%s", buf);
    else
        fputs(buf, stderr);
}

void vlnl_msg(TRNMcontext *ctx, const char *fmt, ...)
{
    const char *f = vlnl_dom ? TNLSgettext(vlnl_dom, fmt) : fmt;
    va_list args;
    va_start(args, fmt);
    print(ctx, f, args);
    va_end(args);
}

void vlnl_rawmsg(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    print(ctx, fmt, args);
    va_end(args);
}

static int list_of(int units)
{
    return units - 1;
}

void *nl_alloc(TRNMcontext *ctx, vlnl_ctx *c, int units)
{
    void *p = nullptr;
    void **head = &c->freelist[list_of(units)];
    if (*head) {
        p = *head;
        *head = *(void **)p;
    } else if (c->blocks && c->blocks->count + units < NL_BLOCKUNITS) {
        p = &c->blocks->units[c->blocks->count];
        c->blocks->count += units;
    } else if (!c->oom) {
        nlblock *b = (nlblock *)vlnl_ni->vlallocobj(ctx, sizeof(nlblock));
        b->count = units;
        b->prev = c->blocks;
        c->blocks = b;
        p = &b->units[0];
    }
    if (!p) {
        c->oom = 1;
        vlnl_msg(ctx, NLMSG_NOMEM);
        return nullptr;
    }
    memset(p, 0, (size_t)units * 8);
    return p;
}

void nl_free(vlnl_ctx *c, void *piece, int units)
{
    if (!piece)
        return;
    nlblock *b = c->blocks;
    if (b && b->count >= units && (double *)piece == &b->units[b->count - units]) {
        b->count -= units;
        return;
    }
    void **head = &c->freelist[list_of(units)];
    *(void **)piece = *head;
    *head = piece;
}

void nl_freeblocks(vlnl_ctx *c)
{
    while (c->blocks) {
        nlblock *b = c->blocks;
        c->blocks = b->prev;
        vlnl_ni->vlfreeobj(nullptr, b, sizeof(nlblock));
    }
    for (void *&f : c->freelist)
        f = nullptr;
}

nlprob *nl_curprob(TRNMcontext *ctx, vlnl_ctx *c)
{
    if (!ctx || c->nlprob_slot < 0 || !ctx->curprobs)
        return nullptr;
    return (nlprob *)ctx->curprobs[c->nlprob_slot];
}

nlprob *nl_probof(vlnl_ctx *c, const nlctr *r)
{
    uint32_t i = r->flags >> 16;
    if (!(r->flags & NF_STATED) || (int32_t)i >= c->nlprob_cap)
        return nullptr;
    uintptr_t v = c->nlprob_table[i];
    return v > (uintptr_t)c->nlprob_cap ? (nlprob *)v : nullptr;
}
