/*
 * Names of the generated matrix: one per column, row and special ordered
 * set, kept in the problem's memory until the matrix is loaded or
 * regenerated. A variable or constraint stored in a named scalar or array
 * cell of the model is named after it ("x", "x(1,2)"), found by the entity
 * scan with the callbacks below; the last entity scanned that holds an
 * object names it. Columns left without a name get "_C<n>"; rows and SOS
 * are named after the source location recorded for the constraint (the
 * model file without directory and ".vrl", and the line), after a location
 * text, or get "_R<n>" / "_S<n>".
 */
#include <stdio.h>
#include <string.h>

#include "vlarray.h"
#include "vlentity.h"
#include "vlhash.h"
#include "vlexportkeep.h"
#include "vlmatrix.h"
#include "vlopcodes.h"

#define NAME_BUF 192
/* Below this no text can live (the lowest pages are never mapped): such a
 * location word is a line index recorded without a usable line table. */
#define NAME_MINTEXT ((uintptr_t)65536)

/* A piece of the problem's memory aligned to 8 bytes, its size a multiple
 * of 8: names never leave the memory misaligned for the arrays the matrix
 * generator takes from it afterwards, and an array of names is aligned
 * even where a byte array came before. */
static void *piece(vlmpproblem *pb, uint32_t bytes)
{
    uint32_t size = (bytes + 7u + 7u) & ~7u;
    uintptr_t p = (uintptr_t)vlallocmem(&pb->mem, size, 1);
    return (void *)((p + 7u) & ~(uintptr_t)7u);
}

/* While vlgenmatnames names a problem, the names of that problem are
 * packed back to back into chunks of its memory rather than each taking
 * an aligned piece of its own: a column name of ten bytes took 24. The
 * pool lives only as long as that call (names made outside it, by a
 * module calling the handlers, take pieces). */
#define NAME_CHUNK 16384u
typedef struct namepool {
    vlmpproblem *pb;
    char *pos, *end;
} namepool;
static thread_local namepool *active_pool;

/* A copy of the n bytes of text and its final zero. */
static const char *keep_n(vlmpproblem *pb, const char *text, size_t n)
{
    namepool *np = active_pool;
    if (np && np->pb == pb && n < NAME_CHUNK / 8) {
        if ((size_t)(np->end - np->pos) < n + 1) {
            np->pos = (char *)piece(pb, NAME_CHUNK);
            np->end = np->pos + NAME_CHUNK;
        }
        char *p = np->pos;
        memcpy(p, text, n + 1);
        np->pos += n + 1;
        return p;
    }
    char *p = (char *)piece(pb, (uint32_t)(n + 1));
    memcpy(p, text, n + 1);
    return p;
}

static const char *keep(vlmpproblem *pb, const char *text)
{
    return keep_n(pb, text, strlen(text));
}

/* The file part of a path without ".vrl". */
static const char *base_of(const char *file, int *len)
{
    const char *b = file;
    for (const char *p = file; *p; p++)
        if (*p == '/' || *p == '\\')
            b = p + 1;
    size_t n = strlen(b);
    if (n >= 4 && strcmp(b + n - 4, ".vrl") == 0)
        n -= 4;
    *len = (int)n;
    return b;
}

/* The name a constraint's location gives, in buf; 0 when none fits. */
static int located_name(TRNMcontext *ctx, vllinctr *c, int num, char *buf)
{
    TRNMmodel *m = ctx->model;
    if (!m->namemap)
        return 0;
    uintptr_t v = vlhmget(m->namemap, vlrefenc(c));
    if (!v)
        return 0;
    int n;
    if (m->nblndx >= 2 && (uint32_t)v <= (uint32_t)(m->nblndx - 2)) {
        int line = 0;
        const char *file = nullptr;
        if (vlgetlocation(ctx, (int)v, &line, &file) || !file)
            return 0;
        int len;
        const char *b = base_of(file, &len);
        n = snprintf(buf, NAME_BUF, "(%d,%.*s,%d)", num, len, b, line);
    } else if ((uint32_t)v < (uint32_t)m->nblndx || v < NAME_MINTEXT) {
        /* A line index the table cannot resolve is not a text either. */
        return 0;
    } else {
        const char *t = (const char *)vlrefdec((uint32_t)v); /* a text's reference */
        n = t[0] == '#' ? snprintf(buf, NAME_BUF, "(%d,%s)", num, t + 1)
                        : snprintf(buf, NAME_BUF, "%s", t);
    }
    return n > 0 && n < NAME_BUF;
}

/* ---- Names from the model's identifiers ------------------------------------ */

/* Plain identifiers are texts of the model that live as long as it does;
 * names built with indices (final ')') or marked as shadowing a global
 * ('~') were built in a scan buffer and are copied. */
static const char *entity_name(vlmpproblem *pb, const char *name)
{
    size_t n = strlen(name);
    if (name[0] == '~' || (n && name[n - 1] == ')'))
        return keep_n(pb, name, n);
    return name;
}

int matname_colfilter(TRNMcontext *, void *, int, void *var)
{
    return var && ((vlmpvar *)var)->col >= 0;
}

int matname_rowfilter(TRNMcontext *, void *pb, int, void *ctr)
{
    const vllinctr *c = (const vllinctr *)ctr;
    return c && pb && c->row != -1 &&
           (int32_t)(c->type & CT_PBMASK) == ((vlmpproblem *)pb)->number;
}

int matname_setcol(TRNMcontext *, void *pbv, int, void *var, const char *name)
{
    vlmpproblem *pb = (vlmpproblem *)pbv;
    int32_t j = ((vlmpvar *)var)->col;
    if (pb->colnames && j >= 0 && j < pb->ncols)
        pb->colnames[j] = entity_name(pb, name);
    return 0;
}

int matname_setrow(TRNMcontext *, void *pbv, int, void *ctr, const char *name)
{
    vlmpproblem *pb = (vlmpproblem *)pbv;
    int32_t row = ((vllinctr *)ctr)->row;
    int32_t n = -(row + 2);
    if (row >= 0 && row < pb->nrows && pb->rownames)
        pb->rownames[row] = entity_name(pb, name);
    else if (row < -1 && n < pb->nsos && pb->sosnames)
        pb->sosnames[n] = entity_name(pb, name);
    return 0;
}

/* Names from the model's decision variables and constraints; 1 when at
 * least one name came from them. */
static int identifier_names(TRNMcontext *ctx, vlmpproblem *pb)
{
    int types[2] = {VLTY_MPVAR, VLTY_LINCTR};
    TRNMscanfilter filters[2] = {(TRNMscanfilter)vlarraccess[10],
                                 (TRNMscanfilter)vlarraccess[11]};
    TRNMscanhandler handlers[2] = {(TRNMscanhandler)vlarraccess[8],
                                   (TRNMscanhandler)vlarraccess[9]};
    void *users[2] = {pb, pb};
    if (!handlers[0] || !handlers[1])
        return 0;
    vlscanentities(ctx, 2, types, filters, handlers, users);
    for (int32_t j = 0; j < pb->ncols; j++)
        if (pb->colnames[j])
            return 1;
    for (int32_t i = 0; i < pb->nrows; i++)
        if (pb->rownames[i])
            return 1;
    for (int32_t n = 0; n < pb->nsos; n++)
        if (pb->sosnames[n])
            return 1;
    return 0;
}

/* ---- Generated names ------------------------------------------------------- */

static const char *row_name(TRNMcontext *ctx, vlmpproblem *pb, vllinctr *c, int num,
                            const char *prefix)
{
    char buf[NAME_BUF];
    if (!located_name(ctx, c, num, buf))
        snprintf(buf, sizeof buf, "%s%d", prefix, num);
    return keep(pb, buf);
}

static int names_fit(uint32_t status, int anon)
{
    if (!(status & PB_NAMES))
        return 0;
    if (status & PB_ANONNAMES)
        return anon;
    if (status & PB_NOIDNAMES)
        return 1;
    return !anon;
}

static const char **name_array(vlmpproblem *pb, int32_t n)
{
    return (const char **)piece(pb, (uint32_t)(n > 0 ? n : 1) * sizeof(char *));
}

int vlgenmatnames(TRNMcontext *ctx, void *obj, void **extra, int anon)
{
    vlmpproblem *pb = ctx ? vlcurprob(ctx) : nullptr;
    if (!pb)
        return 0;
    if (cptsizmat(ctx, pb, obj, extra, 0) || pb->ncols == 0)
        return 0;
    vlsol_back(pb);
    if (names_fit(pb->status, anon))
        return pb->ncols;
    pb->colnames = name_array(pb, pb->ncols);
    pb->rownames = name_array(pb, pb->nrows);
    pb->sosnames = name_array(pb, pb->nsos);
    namepool pool = {pb, nullptr, nullptr};
    namepool *outer = active_pool;
    active_pool = &pool;
    int fromids = anon ? 0 : identifier_names(ctx, pb);
    char buf[NAME_BUF];
    for (int32_t j = 0; j < pb->ncols; j++) {
        if (pb->colnames[j])
            continue;
        snprintf(buf, sizeof buf, "_C%d", j + 1);
        pb->colnames[j] = keep(pb, buf);
    }
    for (vllinctr *c = pb->ctrs; c; c = c->next) {
        if (c->row >= 0 && c->row < pb->nrows && !pb->rownames[c->row])
            pb->rownames[c->row] = row_name(ctx, pb, c, c->row + 1, "_R");
        int32_t n = -(c->row + 2);
        if (c->row < -1 && n < pb->nsos && !pb->sosnames[n])
            pb->sosnames[n] = row_name(ctx, pb, c, n + 1, "_S");
    }
    active_pool = outer;
    if (anon)
        pb->status |= PB_NAMES | PB_ANONNAMES;
    else if (!fromids)
        pb->status = (pb->status & ~PB_ANONNAMES) | PB_NAMES | PB_NOIDNAMES;
    else
        pb->status = (pb->status & ~(PB_ANONNAMES | PB_NOIDNAMES)) | PB_NAMES;
    return fromids ? 0 : 1;
}

const char *vlgetmatname(TRNMcontext *ctx, int kind, int index)
{
    vlmpproblem *pb = ctx ? vlcurprob(ctx) : nullptr;
    if (!pb || !(pb->status & PB_NAMES))
        return nullptr;
    if (kind == 0)
        return index >= 0 && index < pb->ncols ? pb->colnames[index] : nullptr;
    if (kind == 1)
        return index >= 0 && index < pb->nrows ? pb->rownames[index] : nullptr;
    if (kind != 2)
        return nullptr;
    if (index < -1)
        index = -(index + 2);
    return index >= 0 && index < pb->nsos ? pb->sosnames[index] : nullptr;
}
