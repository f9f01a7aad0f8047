/*
 * The line table and the debug tables: "!dbg_lifis" (the line word of each
 * statement start: line in the low 24 bits, file number in the top 8),
 * "!dbg_adrs" (the word offset of each statement start, rising with the
 * code) and "!dbg_files" (the source names). Both tables end with one
 * extra entry, the end of the code, because the runtime counts the
 * entries as line indices plus one. They are written unless the compile
 * is secured, so that run-time errors name their source line; the line
 * mark instructions themselves, the blocks and the local names are only
 * written in debug mode.
 *
 * Blocks ("!dbg_blks", 12-byte records): a subroutine's body and each
 * loop with indices, innermost first (in the order they close), each
 * {1 + line index of the statement that opens it or 0, first line index,
 * last line index}; a block without statements is left out. The locals of
 * block d of N are the entries "!#<N - d in hex>~<name>", scalars whose
 * type word carries the frame slot in bits 20-31.
 */
#include <stdio.h>

#include <algorithm>

#include "vcint.h"

static int debug_on(const vcgen *g)
{
    return g->o && g->o->debug && !g->o->secured;
}

void vc_blockopen(vcgen *g, int bystmt)
{
    vcblock b;
    b.bystmt = bystmt;
    g->blocks.push_back(b);
    int id = (int)g->blocks.size() - 1;
    g->blkstack.push_back(id);
    g->funcs[g->cur].code.push_back({IK_BLKOPEN, 0, (uint32_t)id, 0});
}

void vc_blockclose(vcgen *g)
{
    if (g->blkstack.empty())
        return;
    int id = g->blkstack.back();
    g->blkstack.pop_back();
    g->funcs[g->cur].code.push_back({IK_BLKCLOSE, 0, (uint32_t)id, 0});
}

void vc_addlocal(vcgen *g, const std::string &name, int slot, int type)
{
    if (!g->blkstack.empty())
        g->blocks[g->blkstack.back()].locals.push_back({name, slot, type});
}

static void files_of(vcgen *g, std::vector<const char *> *names)
{
    for (size_t k = 0; k < g->d->files.size() && k < 256; k++)
        names->push_back(g->d->files[k].c_str());
    if (names->empty())
        names->push_back(g->o && g->o->source ? g->o->source : "");
}

/* The blocks that hold statements, innermost first. */
static std::vector<const vcblock *> kept_blocks(const vcgen *g)
{
    std::vector<const vcblock *> v;
    for (const vcblock &b : g->blocks)
        if (b.closed >= 0 && b.first <= b.last)
            v.push_back(&b);
    std::sort(v.begin(), v.end(),
              [](const vcblock *a, const vcblock *b) { return a->closed < b->closed; });
    return v;
}

static void local_entries(vcgen *g, const std::vector<const vcblock *> &blks)
{
    int n = (int)blks.size();
    for (int d = 1; d <= n; d++)
        for (const vclocal &l : blks[d - 1]->locals) {
            char name[512];
            snprintf(name, sizeof name, "!#%x~%s", (unsigned)(n - d), l.name.c_str());
            bimw_symref(g->w, name, vc_symkind(l.type) | ((uint32_t)l.slot << 20), 0);
        }
}

void vc_debugtables(vcgen *g)
{
    if ((g->o && g->o->secured) || g->lifis.empty())
        return;
    std::vector<uint32_t> lifis = g->lifis, adrs = g->adrs;
    lifis.push_back(0);
    adrs.push_back(bimw_codesize(g->w) / 4);
    std::vector<const char *> files;
    files_of(g, &files);
    std::vector<uint32_t> recs;
    std::vector<const vcblock *> blks;
    if (debug_on(g))
        blks = kept_blocks(g);
    for (const vcblock *b : blks) {
        recs.push_back((uint32_t)b->open);
        recs.push_back((uint32_t)b->first);
        recs.push_back((uint32_t)b->last);
    }
    bimw_debug(g->w, lifis.data(), adrs.data(), (int)lifis.size(), files.data(),
               (int)files.size(), recs.empty() ? nullptr : recs.data(), (int)blks.size());
    local_entries(g, blks);
}
