/*
 * Message domains of a model: a model opens gettext domains of the text
 * library by name (built-in 167) and translates texts through their
 * numbers (168 keeps the translation in the model's dictionary, 169 hands
 * it on as the text library gives it; as the library's memory lies outside
 * the arena, that text too reaches the model as the dictionary's copy).
 * The model keeps a table of the
 * domains it opened, numbered from 0 in the order of opening, in its own
 * memory; the model's reset closes them.
 *
 * Also here: the run's catalogue directory, where the text library looks
 * for the catalogues of the model's domains (the control parameter
 * "localedir"). Until the run sets one, it is "./locale" when that is an
 * existing directory the run may read, else the runtime's own directory.
 */
#include <string.h>

#include "trnnls.h"
#include "vlbiserv.h"
#include "vlextobj.h"
#include "vlinit.h"
#include "vlopcodes.h"
#include "vlpath.h"
#include "vlstate.h"

#define DOM_PATHBUF 1024
#define DOM_FIRSTCAP 8

/* The default catalogue directory of a run into buf. A restricted run
 * reads catalogues only where it may read files. */
static void default_dir(TRNMcontext *ctx, char *buf)
{
    if (vlpathcheck(ctx, "./locale", buf, DOM_PATHBUF, VLPATH_READ) == 0 && isdirectory(buf))
        return;
    vl_dblock();
    const char *rt = vllocaledir ? vllocaledir : "";
    size_t n = strnlen(rt, DOM_PATHBUF - 1);
    memcpy(buf, rt, n);
    buf[n] = '\0';
    vl_dbunlock();
}

/* The dictionary's copy of a text; null for the empty text. */
static const char *intern(TRNMcontext *ctx, const char *text)
{
    return vldictword(ctx, text);
}

static void tell_domains(TRNMmodel *m, const char *dir)
{
    for (int i = 0; m && i < m->nbdomains; i++)
        if (m->domains[i])
            TNLSsetlocaledir(m->domains[i], dir);
}

const char *ctxlocaledir(TRNMcontext *ctx)
{
    if (ctx->localedir)
        return ctx->localedir;
    char buf[DOM_PATHBUF];
    default_dir(ctx, buf);
    ctx->localedir = intern(ctx, buf);
    tell_domains(ctx->model, buf);
    return ctx->localedir;
}

void vlsetctxlocaledir(TRNMcontext *ctx, const char *dir)
{
    char buf[DOM_PATHBUF];
    if (dir && *dir) {
        if (vlpathcheck(ctx, dir, buf, sizeof buf, VLPATH_READ) != 0)
            buf[0] = '\0';
    } else {
        default_dir(ctx, buf);
    }
    if (ctx->localedir && strcmp(ctx->localedir, buf) == 0)
        return;
    /* An empty text leaves the run without a directory: the next request
     * computes the default again. */
    ctx->localedir = intern(ctx, buf);
    tell_domains(ctx->model, buf);
}

void setrunlocaledir(TRNMcontext *ctx, const char *dir)
{
    vlsetctxlocaledir(ctx, dir);
}

/* Room for one more domain: 8 entries at first, twice as many when full. */
static void make_room(TRNMmodel *m)
{
    if (m->nbdomains < m->capdomains)
        return;
    int cap = m->capdomains ? 2 * m->capdomains : DOM_FIRSTCAP;
    msgdom **table = (msgdom **)vlallocmem(&m->own, (uint32_t)(cap * sizeof(msgdom *)), 1);
    if (m->capdomains) {
        memcpy(table, m->domains, (size_t)m->nbdomains * sizeof(msgdom *));
        vlrecyclemem(&m->own, m->domains, (uint32_t)(m->capdomains * sizeof(msgdom *)));
    }
    m->domains = table;
    m->capdomains = cap;
}

/* 167: domain name -> the new domain number, -1 when it cannot be opened. */
int scbindtextdom(TRNMcontext *ctx)
{
    TRNMmodel *m = ctx->model;
    const char *name = ctx->top->s;
    make_room(m);
    const char *dir = ctxlocaledir(ctx);
    msgdom *dom = TNLSopenmsgdom(name, dir);
    if (!dom) {
        ctx->top->i = -1;
        return VLST_OK;
    }
    m->domains[m->nbdomains] = dom;
    ctx->top->i = m->nbdomains++;
    return VLST_OK;
}

/* The translation of msg through domain number num; msg itself when the
 * number names no open domain. */
static const char *translate(TRNMcontext *ctx, int num, const char *msg)
{
    TRNMmodel *m = ctx->model;
    if (num < 0 || num >= m->nbdomains || !m->domains[num])
        return msg;
    return TNLSgettext(m->domains[num], msg);
}

/* 168: domain number, message -> its translation in the dictionary. */
int scgettextdict(TRNMcontext *ctx)
{
    int num = ctx->top[0].i;
    const char *msg = ctx->top[-1].s;
    ctx->top -= 1;
    const char *text = translate(ctx, num, msg);
    ctx->top->s = text == msg ? msg : intern(ctx, text);
    return VLST_OK;
}

/* 169: domain number, message -> its translation as the text library
 * keeps it. */
int scgettext(TRNMcontext *ctx)
{
    int num = ctx->top[0].i;
    const char *msg = ctx->top[-1].s;
    ctx->top -= 1;
    /* the text library's own memory lies outside the arena, where no
     * 4-byte slot of the model could hold it: a translation that is not
     * the model's own text is handed out as the dictionary's copy */
    const char *text = translate(ctx, num, msg);
    ctx->top->s = text == msg ? msg : intern(ctx, text);
    return VLST_OK;
}
