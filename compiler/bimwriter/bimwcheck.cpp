/*
 * The BIM writer's check of a program before it is written: the loader's
 * rules applied in advance, so that the writer never emits a file the
 * loader refuses. Every reference must be valid for its tag (and a table
 * must fit in its area), the code walk must step exactly over the emitted
 * instructions, and each symbol entry must have a kind the loader knows
 * with exactly the words that kind takes.
 */
#include <stdio.h>
#include <string.h>

#include "bimwprog.h"

uint32_t bimw_round(uint32_t v, uint32_t to)
{
    return (v + to - 1) / to * to;
}

uint32_t bimw_textsize(const bimwriter *w)
{
    return (uint32_t)(w->lead.size() + w->texts.size());
}

int bimw_resolve(const bimwriter *w, uint32_t ref, uint32_t *out)
{
    *out = ref;
    if ((ref & BIMREF_TAGMASK) != BIMREF_CODE || (ref & BIMREF_PART2) ||
        !(ref & BIMW_LABELBIT))
        return 0;
    uint32_t id = (ref & BIMREF_PART2OFF) >> 2;
    if (id >= w->labels.size() || w->labels[id] < 0)
        return -1;
    *out = bim_coderef((uint32_t)w->labels[id]);
    return 0;
}

static int fail(bimwriter *w, const char *fmt, const char *what, uint32_t v)
{
    char buf[256];
    snprintf(buf, sizeof buf, fmt, what, (unsigned)v);
    w->error = buf;
    return -1;
}

/* Area bounds as the loader computes them. */
struct areas {
    uint32_t text, data, data2, code, glob, glob2;
};

static areas bounds(const bimwriter *w)
{
    areas a;
    a.text = bimw_textsize(w);
    a.data2 = bimw_round(w->datafill, 4);
    a.data = bimw_round(a.data2, 8);
    a.code = bimw_codesize(w);
    a.glob2 = bimw_round(w->globbytes, 4);
    a.glob = bimw_round(a.glob2 + 4 * w->globwords, 8);
    return a;
}

/* Offset of a valid reference in its area (0 for null); -1 when invalid. */
static int64_t ref_offset(const bimwriter *w, const areas &a, uint32_t ref)
{
    uint32_t tag = ref & BIMREF_TAGMASK;
    int64_t off = ref & ~BIMREF_TAGMASK, p2 = ref & BIMREF_PART2OFF;
    int part2 = (ref & BIMREF_PART2) != 0;
    int64_t end;
    switch (tag) {
    case BIMREF_TEXT:
        if (ref == 0)
            return 0;
        off = ref / 4 - 1;
        end = a.text;
        break;
    case BIMREF_DATA:
        off = part2 ? a.data2 + p2 : off;
        end = a.data;
        break;
    case BIMREF_CODE:
        if (part2)
            return w->package && p2 == 0 ? 0 : -1;
        end = a.code;
        break;
    default:
        off = part2 ? a.glob2 + p2 : off;
        end = a.glob;
        break;
    }
    return off < end ? off : -1;
}

static int check_ref(bimwriter *w, const areas &a, uint32_t ref, const char *what)
{
    uint32_t r;
    if (bimw_resolve(w, ref, &r))
        return fail(w, "label never placed, in %s (0x%x)", what, ref);
    if (ref_offset(w, a, r) < 0)
        return fail(w, "invalid reference in %s: 0x%x", what, r);
    return 0;
}

/* ---- Code ------------------------------------------------------------------ */

static int check_code(bimwriter *w, const areas &a)
{
    const std::vector<uint32_t> &c = w->code;
    size_t k = 0, i = 0;
    while (i < c.size()) {
        if (k >= w->starts.size() || w->starts[k] != i)
            return fail(w, "%s at word %u", "code walk out of step", (uint32_t)i);
        uint32_t len = bim_instrlen(c[i]);
        if (len > c.size() - i)
            return fail(w, "%s at word %u", "instruction past the end", (uint32_t)i);
        if (bim_is_inline(c[i]) && (c[i] & BIMOP_MASK) == BIMOP_INLINE_RAW)
            return fail(w, "%s at word %u", "unconvertible inline data", (uint32_t)i);
        if (!bim_is_typeop(c[i]) && (c[i] & BIMPK_MASK) == BIMPK_REF &&
            check_ref(w, a, c[i + 1], "a code operand"))
            return -1;
        i += len;
        k++;
    }
    if (k != w->starts.size())
        return fail(w, "%s (%u instructions)", "code walk out of step", (uint32_t)k);
    return 0;
}

/* ---- Data -------------------------------------------------------------------- */

static int check_data(bimwriter *w, const areas &a)
{
    for (const bimwsect &s : w->sects)
        if (s.kind == BIMSECT_REFS || s.kind == BIMSECT_REFS9)
            for (uint32_t r : s.words)
                if (check_ref(w, a, r, "a reference section"))
                    return -1;
    return 0;
}

/* ---- Symbols --------------------------------------------------------------------- */

static int items_are(const bimwsym &s, const char *pattern)
{
    size_t n = strlen(pattern);
    if (s.items.size() != n)
        return 0;
    for (size_t i = 0; i < n; i++) {
        int k = pattern[i] == 'r' ? ITEM_REF : pattern[i] == 'd' ? ITEM_REAL : ITEM_WORD;
        if (s.items[i].kind != k)
            return 0;
    }
    return 1;
}

static const char *text_at(const bimwriter *w, uint32_t ref)
{
    uint32_t off = ref / 4 - 1;
    if (off < w->lead.size())
        return w->lead.c_str() + off;
    return w->texts.c_str() + (off - w->lead.size());
}

/* The words a second-pass entry takes, or null for a kind the loader
 * refuses. */
static const char *pattern_of(const bimwriter *w, const bimwsym &s)
{
    uint32_t kind = s.type & BIMT_KINDMASK, code = s.type & BIMT_CODEMASK;
    switch (kind) {
    case BIMK_CONST:
        if (code == BIMT_INTEGER || code == BIMT_BOOLEAN)
            return "w";
        if (code == BIMT_REAL)
            return "d";
        if (code == BIMT_STRING || (code == BIMT_NONE && w->package))
            return "r";
        return nullptr;
    case BIMK_SCALAR:
    case BIMK_SET:
    case BIMK_LIST:
    case BIMK_ALIAS:
    case BIMK_CHECKREF:
        return "r";
    case BIMK_ARRAY:
        return (w->package && BIMT_EXTRA(s.type) == 0) ? "rr" : "r";
    case BIMK_SUBR:
        return "rwr";
    default:
        return nullptr;
    }
}

static int check_structured_const(bimwriter *w, const bimwsym &s)
{
    if ((s.type & (BIMT_KINDMASK | BIMT_CODEMASK)) != 0)
        return 0;
    const char *t = s.items[0].word ? text_at(w, s.items[0].word) : "";
    if ((t[0] == '{' || t[0] == '[') && t[1] && strchr("iIrsb", t[1]) && !t[2])
        return 0;
    return fail(w, "structured constant %s without a valid type text%.0u",
                s.name.c_str(), 0);
}

static int check_typedef(bimwriter *w, const bimwsym &s)
{
    size_t lead = s.name[0] == '%' ? 1 : 0;
    if (s.items.size() < lead + 1 || s.items[lead].kind != ITEM_WORD)
        return fail(w, "type definition %s: no definition word%.0u", s.name.c_str(), 0);
    uint32_t d = s.items[lead].word, structure = d & BIMT_KINDMASK;
    size_t nrefs = structure == BIMK_ARRAY || structure == BIMK_PROBLEM ? 1
                   : structure == BIMK_RECORD ? 2 : 0;
    if (structure != BIMK_ARRAY && structure != BIMK_SET && structure != BIMK_LIST &&
        structure != BIMK_RECORD && structure != BIMK_PROBLEM)
        return fail(w, "type definition %s: unknown structure 0x%x", s.name.c_str(),
                    structure);
    if (s.items.size() != lead + 1 + nrefs)
        return fail(w, "type definition %s: %u references expected", s.name.c_str(),
                    (uint32_t)nrefs);
    uint32_t code = s.type & BIMT_CODEMASK;
    if (code >= BIMT_FIRSTUSER && code - BIMT_FIRSTUSER >= (uint32_t)w->ntypes)
        return fail(w, "type definition %s: type code %u beyond the type table",
                    s.name.c_str(), code);
    return 0;
}

/* A table must fit in its area. */
static int check_extent(bimwriter *w, const areas &a, const bimwsym &s)
{
    uint32_t ref, size = s.items[1].word;
    bimw_resolve(w, s.items[0].word, &ref);
    if ((s.type & BIMT_CODEMASK) == BIMT_STRING)
        size &= BIM_TABLESIZE_MASK;
    if (ref == 0)
        return size == 0 ? 0 : fail(w, "table %s: %u bytes at null", s.name.c_str(), size);
    uint32_t tag = ref & BIMREF_TAGMASK;
    uint32_t end = tag == BIMREF_TEXT ? a.text : tag == BIMREF_DATA ? a.data
                   : tag == BIMREF_CODE ? a.code : a.glob;
    int64_t off = ref_offset(w, a, ref);
    if (off < 0 || (uint64_t)off + size > end)
        return fail(w, "table %s does not fit its area (%u bytes)", s.name.c_str(), size);
    return 0;
}

static int check_system(bimwriter *w, const areas &a, const bimwsym &s)
{
    if (s.name[0] != '!')
        return fail(w, "system entry %s without '!'%.0u", s.name.c_str(), 0);
    if ((s.type & BIMT_KINDMASK) == BIMK_TABLE) {
        if (!items_are(s, "rw"))
            return fail(w, "table %s: words do not fit%.0u", s.name.c_str(), 0);
        if (check_ref(w, a, s.items[0].word, s.name.c_str()))
            return -1;
        return check_extent(w, a, s);
    }
    if (s.type != BIMT_INTEGER || !items_are(s, "w"))
        return fail(w, "system entry %s of type 0x%x", s.name.c_str(), s.type);
    return 0;
}

static int check_symbol(bimwriter *w, const areas &a, const bimwsym &s)
{
    if (s.name.empty())
        return fail(w, "%s%.0u", "symbol entry without a name", 0);
    if (s.system)
        return check_system(w, a, s);
    if ((s.type & BIMT_KINDMASK) == BIMK_TYPEDEF) {
        if (check_typedef(w, s))
            return -1;
    } else {
        const char *p = pattern_of(w, s);
        if (!p)
            return fail(w, "symbol %s: kind of type word 0x%x not loadable", s.name.c_str(),
                        s.type);
        if (!items_are(s, p))
            return fail(w, "symbol %s: words do not fit type word 0x%x", s.name.c_str(),
                        s.type);
    }
    for (const bimwitem &it : s.items)
        if (it.kind == ITEM_REF && check_ref(w, a, it.word, s.name.c_str()))
            return -1;
    return check_structured_const(w, s);
}

int bimw_check(bimwriter *w)
{
    w->error.clear();
    areas a = bounds(w);
    if (check_code(w, a) || check_data(w, a))
        return -1;
    for (const bimwsym &s : w->syms)
        if (check_symbol(w, a, s))
            return -1;
    if (w->ntypes < 0 || w->ntypes > 0xFFFF || w->nprobtypes < 0 || w->nprobtypes > 0xFFFF)
        return fail(w, "%s%.0u", "type counts out of range", 0);
    return 0;
}
