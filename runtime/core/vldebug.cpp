/*
 * The debugger interface: what a host's debugger callback (or a host while
 * the model does not run) may ask of a model: its line indices, source
 * lines and files, where the run stands, the call stack, breakpoints, and
 * the local identifiers visible at the current statement.
 *
 * Positions are line indices: the numbers of the statement starts of the
 * model's code, in code order. A breakpoint is bit 16 of a statement's line
 * mark. The local identifiers come from the entries "!#<hex>~<name>" of the
 * entry table, collected on first use into a table sorted by block key with
 * one marker per block that links to the enclosing block.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "trnm_rt.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"

/* One pair of the local-symbol table: a key and an identifier's name, or a
 * block's marker (name null) whose key became the link to its enclosing
 * block (negative) or 0. */
typedef struct vllocpair {
    int32_t key;
    const char *name;
} vllocpair;

/* The table as kept in the model's own memory: its size, then the pairs. */
typedef struct vllocsymtab {
    int32_t npairs;
    vllocpair pairs[1];
} vllocsymtab;

static int last_lndx(const TRNMmodel *m) { return m->nblndx - 2; }

static int valid_lndx(const TRNMmodel *m, int lndx)
{
    return lndx >= 0 && lndx <= last_lndx(m) && m->linewords;
}

TRNM_API int TRNMdbg_getnblndx(TRNMmodel *model)
{
    return model && model->nblndx > 0 ? model->nblndx - 1 : 0;
}

TRNM_API void TRNMdbg_getlndx(TRNMmodel *model, int *count, uint32_t *lines, int *nbfiles,
                              const char **files)
{
    int n = TRNMdbg_getnblndx(model);
    if (count) {
        *count = n;
        if (lines && n > 0 && model->linewords)
            memcpy(lines, model->linewords, (size_t)n * sizeof(uint32_t));
    }
    if (nbfiles) {
        *nbfiles = model ? model->nbfiles : 0;
        if (files && model && model->nbfiles > 0 && model->filenames)
            memcpy(files, model->filenames, (size_t)model->nbfiles * sizeof(char *));
    }
}

/* The location of a resolved line index: its source line and file, or the
 * index itself when no file address is given. */
static int store_location(const TRNMmodel *m, int lndx, int *line, const char **file)
{
    if (!valid_lndx(m, lndx))
        return 1;
    if (file) {
        uint32_t lw = m->linewords[lndx];
        uint32_t f = lw >> 24;
        *file = m->filenames && (int32_t)f < m->nbfiles ? m->filenames[f] : nullptr;
        if (line)
            *line = (int)(lw & 0xFFFFFF);
    } else if (line) {
        *line = lndx;
    }
    return 0;
}

static int resolve_lndx(const TRNMmodel *m, const TRNMcontext *ctx, int lndx)
{
    if (lndx == -1)
        return ctx ? ctx->lndx : -1;
    if (lndx == -2)
        return last_lndx(m);
    return lndx;
}

TRNM_API int TRNMdbg_getlocation(TRNMmodel *model, int lndx, int *line, const char **file)
{
    if (!model || (lndx == -1 && !model->running))
        return 1;
    return store_location(model, resolve_lndx(model, model->running, lndx), line, file);
}

int vlgetlocation(TRNMcontext *ctx, int lndx, int *line, const char **file)
{
    if (!ctx || !ctx->model)
        return 1;
    return store_location(ctx->model, resolve_lndx(ctx->model, ctx, lndx), line, file);
}

TRNM_API int TRNMdbg_findproclndx(TRNMmodel *model, htentry *entry)
{
    if (!model || model->nblndx < 2)
        return -1;
    if (!entry)
        return 0;
    if ((entry->type & 0x1F000) != 0x5000 || !entry->value)
        return -1;
    uint32_t *code = (uint32_t *)vlrefget((const void *)entry->value);
    if (!code)
        return -1;
    return lndxofaddr(model, code + VLOP_SUBHDR_WORDS);
}

/* The line mark of a statement, or null when the word there is none. */
static uint32_t *line_mark(TRNMmodel *m, int lndx)
{
    if (!m->code || !m->stmtoffsets)
        return nullptr;
    uint32_t *w = m->code + m->stmtoffsets[lndx];
    return vlop_islinemark(*w) ? w : nullptr;
}

TRNM_API int TRNMdbg_setbrkp(TRNMmodel *model, int lndx)
{
    if (!model)
        return 1;
    if (lndx == -1) {
        model->dbgflags |= VLDBG_ENDNOTIFY;
        return 0;
    }
    if (!model->haslinemarks || lndx < 0 || lndx > last_lndx(model))
        return 1;
    uint32_t *w = line_mark(model, lndx);
    if (!w)
        return 1;
    *w |= VLOP_BRKP;
    return 0;
}

TRNM_API int TRNMdbg_clearbrkp(TRNMmodel *model, int lndx)
{
    if (!model)
        return 1;
    if (lndx < 0) {
        /* The end notification is cleared even without line marks, where
         * setting it always succeeds. */
        model->dbgflags &= ~(uint32_t)VLDBG_ENDNOTIFY;
        if (!model->haslinemarks)
            return 1;
        for (int k = 0; k <= last_lndx(model); k++) {
            uint32_t *w = line_mark(model, k);
            if (w)
                *w &= ~VLOP_BRKP;
        }
        return 0;
    }
    if (!model->haslinemarks || lndx >= model->nblndx - 1)
        return 1;
    uint32_t *w = line_mark(model, lndx);
    if (!w)
        return 1;
    *w &= ~VLOP_BRKP;
    return 0;
}

TRNM_API int TRNMdbg_setstacklev(TRNMmodel *model, int level)
{
    if (!model || !model->running || model->nblndx < 2 || level < 0)
        return -1;
    TRNMcontext *ctx = model->running;
    int lndx;
    if (level == 0) {
        ctx->dbgframe = ctx->frame;
        ctx->lndx = ctx->savedlndx;
        lndx = ctx->lndx;
    } else {
        vlcell *fp = (vlcell *)ctx->frame;
        const uint32_t *ret = nullptr;
        for (int k = 0; k < level; k++) {
            if (!fp)
                return -1;
            ret = (const uint32_t *)fp[VLFRAME_RETURN].p;
            fp = (vlcell *)fp[VLFRAME_CALLER].p;
        }
        if (!fp)
            return -1;
        ctx->dbgframe = fp;
        lndx = lndxofaddr(model, ret);
        ctx->lndx = lndx;
    }
    return lndx < 0 ? 2147483647 : lndx;
}

/* ---- Local identifiers ----------------------------------------------------------- */

/* The key of an entry named "!#<hex>~<name>": hex + 1, with the name's
 * address; 0 when the name has another form. */
static int local_key(const char *name, const char **ident)
{
    if (!name || name[0] != '!' || name[1] != '#')
        return 0;
    const char *p = name + 2;
    uint32_t h = 0;
    int digits = 0;
    for (;; p++, digits++) {
        int v;
        if (*p >= '0' && *p <= '9')
            v = *p - '0';
        else if ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'f')
            v = (*p | 0x20) - 'a' + 10;
        else
            break;
        if (h > 0x0FFFFFFF)
            return 0;
        h = h * 16 + (uint32_t)v;
    }
    if (!digits || *p != '~' || h >= 0x7FFFFFFF)
        return 0;
    *ident = p + 1;
    return (int)h + 1;
}

static int is_local_name(const char *name)
{
    return name && name[0] == '!' && name[1] == '#' && strchr(name + 2, '~');
}

/* By key; within a key the identifiers before the marker (their own order
 * is not fixed). */
static int cmp_pairs(const void *x, const void *y)
{
    const vllocpair *a = (const vllocpair *)x, *b = (const vllocpair *)y;
    if (a->key != b->key)
        return a->key < b->key ? -1 : 1;
    if (!a->name != !b->name)
        return a->name ? -1 : 1;
    return 0;
}

static int enclosing_block(const TRNMmodel *m, int block)
{
    if (!m->blocks || block < 1 || block > m->nbblocks)
        return 0;
    return ((const int32_t *)m->blocks)[3 * (block - 1)];
}

void buildlocsymbs(TRNMmodel *m)
{
    int nblocks = m->nbblocks > 0 ? m->nbblocks : 0;
    int count = 0;
    for (int i = 0; m->entries && m->entries[i]; i++)
        if (is_local_name(m->entries[i]->name))
            count++;
    int cap = count + nblocks;
    vllocsymtab *tab = (vllocsymtab *)vlallocmem(
        &m->own, (uint32_t)(sizeof(vllocsymtab) + (size_t)(cap ? cap : 1) * sizeof(vllocpair)), 1);
    int32_t *index = (int32_t *)vlallocmem(&m->own, (uint32_t)((nblocks ? nblocks : 1) * 4), 1);
    int n = 0;
    for (int i = 0; m->entries && m->entries[i]; i++) {
        const char *ident;
        int key = local_key(m->entries[i]->name, &ident);
        /* Keys outside the block numbers belong to no block: dropped. */
        if (key >= 1 && key <= nblocks && n < cap) {
            tab->pairs[n].key = key;
            tab->pairs[n].name = ident;
            n++;
        }
    }
    if (n + nblocks > cap)
        vlerror(m->running, VLE_GENERAL, "buildlocsymbs", "count!");
    for (int k = 1; k <= nblocks && n < cap; k++) {
        tab->pairs[n].key = k;
        tab->pairs[n].name = nullptr;
        n++;
    }
    qsort(tab->pairs, (size_t)n, sizeof(vllocpair), cmp_pairs);
    for (int j = 0; j < n; j++) {
        vllocpair *p = &tab->pairs[j];
        if (p->name)
            continue;
        int k = p->key;
        if (j == 0 || tab->pairs[j - 1].key != k)
            index[k - 1] = j;
        if (k < nblocks)
            index[k] = j + 1;
        int outer = enclosing_block(m, nblocks - k + 1);
        p->key = outer > 0 && outer <= nblocks ? outer - nblocks - 1 : 0;
    }
    tab->npairs = n;
    m->locsymbs = tab;
    m->locsymbidx = index;
}

/* The first position of the pairs of a block, -1 when there is none. */
static int block_start(const TRNMmodel *m, int block)
{
    if (block < 1 || block > m->nbblocks)
        return -1;
    return m->locsymbidx[m->nbblocks - block];
}

TRNM_API const char *TRNMdbg_getnextlocal(TRNMmodel *model, int *cursor)
{
    if (!model || !cursor)
        return nullptr;
    int pos = *cursor;
    if (pos == 0) {
        TRNMcontext *ctx = model->running;
        if (!ctx || !ctx->dbgframe || ctx->lndx < 1 || !model->lndxblock ||
            ctx->lndx > last_lndx(model))
            return nullptr;
        if (!model->locsymbs)
            buildlocsymbs(model);
        pos = block_start(model, model->lndxblock[ctx->lndx]);
        if (pos < 0)
            return nullptr;
    }
    const vllocsymtab *tab = (const vllocsymtab *)model->locsymbs;
    if (!tab)
        return nullptr;
    /* Each marker leads outwards, so at most one visit per block. */
    for (int steps = 0; pos >= 0 && pos < tab->npairs && steps <= tab->npairs; steps++) {
        const vllocpair *p = &tab->pairs[pos];
        if (p->name) {
            *cursor = pos + 1;
            return p->name;
        }
        if (p->key >= 0)
            break;
        pos = model->locsymbidx[-p->key - 1];
    }
    *cursor = 0;
    return nullptr;
}
