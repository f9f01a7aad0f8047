/*
 * Building the in-memory program of the BIM writer: texts (each distinct
 * text once), data sections laid out in the data area as the loader fills
 * it, global space, code words with labels, symbol entries and the system
 * tables that the loader and the debugger read.
 */
#include <string.h>

#include <new>

#include "bimwprog.h"

bimwriter *bimw_create(int package, uint32_t version, const char *name,
                       const char *syscomment, const char *usrcomment)
{
    bimwriter *w = new (std::nothrow) bimwriter();
    if (!w)
        return nullptr;
    w->package = package != 0;
    w->version = version & BIM_MODVERSION_MASK;
    const char *lead[3] = {name, syscomment, usrcomment};
    for (const char *t : lead) {
        w->lead += t ? t : "";
        w->lead += '\0';
    }
    return w;
}

void bimw_destroy(bimwriter *w)
{
    delete w;
}

const char *bimw_error(const bimwriter *w)
{
    return w ? w->error.c_str() : "";
}

void bimw_settime(bimwriter *w, uint32_t day, uint32_t ms)
{
    w->day = day;
    w->ms = ms;
}

void bimw_setcounts(bimwriter *w, int ntypes, int nprobtypes)
{
    w->ntypes = ntypes;
    w->nprobtypes = nprobtypes;
}

/* ---- Texts ------------------------------------------------------------------ */

uint32_t bimw_text(bimwriter *w, const char *s)
{
    std::string t = s ? s : "";
    auto it = w->textat.find(t);
    if (it != w->textat.end())
        return bim_textref(it->second);
    uint32_t at = (uint32_t)(w->lead.size() + w->texts.size());
    w->texts += t;
    w->texts += '\0';
    w->textat.emplace(t, at);
    return bim_textref(at);
}

/* ---- Data and globals ----------------------------------------------------------- */

static bimwsect &add_section(bimwriter *w, int kind, uint32_t align)
{
    w->datafill = bimw_round(w->datafill, align);
    w->sects.push_back(bimwsect());
    bimwsect &s = w->sects.back();
    s.kind = kind;
    s.offset = w->datafill;
    return s;
}

uint32_t bimw_datawords(bimwriter *w, const uint32_t *words, int n)
{
    if (n < 1)
        return 0;
    bimwsect &s = add_section(w, BIMSECT_WORDS, 4);
    s.words.assign(words, words + n);
    w->datafill += 4u * (uint32_t)n;
    return bim_dataref(s.offset);
}

uint32_t bimw_datareals(bimwriter *w, const double *v, int n)
{
    if (n < 1)
        return 0;
    bimwsect &s = add_section(w, BIMSECT_REALS, 8);
    s.reals.assign(v, v + n);
    w->datafill += 8u * (uint32_t)n;
    return bim_dataref(s.offset);
}

uint32_t bimw_datarefs(bimwriter *w, const uint32_t *refs, int n, int kind)
{
    if (n < 1)
        return 0;
    bimwsect &s = add_section(w, kind == BIMSECT_REFS9 ? BIMSECT_REFS9 : BIMSECT_REFS, 4);
    s.words.assign(refs, refs + n);
    w->datafill += 4u * (uint32_t)n;
    return bim_dataref(s.offset);
}

uint32_t bimw_global(bimwriter *w, int size, int align)
{
    uint32_t at = bimw_round(w->globbytes, align == 8 ? 8 : 4);
    w->globbytes = at + (uint32_t)(size > 0 ? size : 0);
    return bim_globref(at);
}

uint32_t bimw_globalcell(bimwriter *w)
{
    return bim_part2ref(BIMREF_GLOBAL, w->globwords++);
}

/* ---- Code ----------------------------------------------------------------------------- */

int bimw_newlabel(bimwriter *w)
{
    w->labels.push_back(-1);
    return (int)w->labels.size() - 1;
}

int bimw_place(bimwriter *w, int label)
{
    if (label < 0 || (size_t)label >= w->labels.size() || w->labels[label] >= 0)
        return -1;
    w->labels[label] = (int64_t)bimw_codesize(w);
    return 0;
}

uint32_t bimw_labelref(bimwriter *, int label)
{
    return BIMW_LABELBIT | (((uint32_t)label << 2) & BIMREF_PART2OFF) | BIMREF_CODE;
}

uint32_t bimw_codesize(const bimwriter *w)
{
    return (uint32_t)w->code.size() * 4;
}

/* Record-field operations (opcodes 56-63) carry the type code in bits 8-19:
 * they have no parameter-kind bits to set. */
static int is_field_op(uint32_t word) { return (word & 0xF8u) == 0x38u; }

static void emit(bimwriter *w, uint32_t word, uint32_t kind)
{
    w->starts.push_back((uint32_t)w->code.size());
    w->code.push_back(is_field_op(word) ? word : (word & ~BIMPK_MASK) | kind);
}

void bimw_op(bimwriter *w, uint32_t word)
{
    emit(w, word, BIMPK_NONE);
}

void bimw_opref(bimwriter *w, uint32_t word, uint32_t ref)
{
    emit(w, word, BIMPK_REF);
    w->code.push_back(ref);
}

void bimw_opimm(bimwriter *w, uint32_t word, int32_t value)
{
    emit(w, word, BIMPK_IMM);
    w->code.push_back((uint32_t)value);
}

void bimw_opreal(bimwriter *w, uint32_t word, double value)
{
    emit(w, word, BIMPK_REAL);
    uint32_t half[2];
    memcpy(half, &value, 8);
    w->code.push_back(half[0]);
    w->code.push_back(half[1]);
}

void bimw_opinline(bimwriter *w, int type, const void *data, int nbytes)
{
    static const uint32_t ops[4] = {BIMOP_INLINE_BYTES, BIMOP_INLINE_RAW,
                                    BIMOP_INLINE_WORDS, BIMOP_INLINE_REALS};
    uint32_t nwords = (uint32_t)(nbytes > 0 ? nbytes + 3 : 0) / 4;
    if (type == 3)
        nwords = (nwords + 1) & ~1u;
    emit(w, ops[type & 3] | (nwords << 16), BIMPK_NONE);
    size_t at = w->code.size();
    w->code.resize(at + nwords, 0);
    if (nbytes > 0)
        memcpy(&w->code[at], data, (size_t)nbytes);
}

/* ---- Symbols ---------------------------------------------------------------------------- */

static bimwsym &add_sym(bimwriter *w, const char *name, uint32_t type, int system)
{
    w->syms.push_back(bimwsym());
    bimwsym &s = w->syms.back();
    s.name = name ? name : "";
    s.nameref = bimw_text(w, s.name.c_str());
    s.type = type;
    s.system = system;
    return s;
}

static void item(bimwsym &s, int kind, uint32_t word, double real = 0)
{
    s.items.push_back(bimwitem{kind, word, real});
}

void bimw_symint(bimwriter *w, const char *name, uint32_t typeword, int32_t v)
{
    item(add_sym(w, name, typeword, 0), ITEM_WORD, (uint32_t)v);
}

void bimw_symreal(bimwriter *w, const char *name, uint32_t typeword, double v)
{
    item(add_sym(w, name, typeword, 0), ITEM_REAL, 0, v);
}

void bimw_symref(bimwriter *w, const char *name, uint32_t typeword, uint32_t ref)
{
    item(add_sym(w, name, typeword, 0), ITEM_REF, ref);
}

void bimw_symarray2(bimwriter *w, const char *name, uint32_t typeword,
                    uint32_t ref, uint32_t ref2)
{
    bimwsym &s = add_sym(w, name, typeword, 0);
    item(s, ITEM_REF, ref);
    item(s, ITEM_REF, ref2);
}

void bimw_symsubr(bimwriter *w, const char *name, uint32_t typeword,
                  uint32_t code, int32_t nparams, uint32_t signature)
{
    bimwsym &s = add_sym(w, name, typeword, 0);
    item(s, ITEM_REF, code);
    item(s, ITEM_WORD, (uint32_t)nparams);
    item(s, ITEM_REF, signature);
}

void bimw_symtypedef(bimwriter *w, const char *name, uint32_t typeword,
                     uint32_t lead, uint32_t d, const uint32_t *refs, int nrefs)
{
    bimwsym &s = add_sym(w, name, typeword, 0);
    if (name && name[0] == '%')
        item(s, ITEM_REF, lead);
    item(s, ITEM_WORD, d);
    for (int i = 0; i < nrefs; i++)
        item(s, ITEM_REF, refs[i]);
}

void bimw_systable(bimwriter *w, const char *name, uint32_t code, uint32_t ref,
                   uint32_t size)
{
    bimwsym &s = add_sym(w, name, BIMK_TABLE | (code & BIMT_CODEMASK), 1);
    item(s, ITEM_REF, ref);
    item(s, ITEM_WORD, size);
}

void bimw_sysint(bimwriter *w, const char *name, int32_t v)
{
    item(add_sym(w, name, BIMT_INTEGER, 1), ITEM_WORD, (uint32_t)v);
}

/* ---- Requirement and debug tables ---------------------------------------------------------- */

static void text_table(bimwriter *w, const char *tname, const char *const *names, int n)
{
    std::vector<uint32_t> refs;
    for (int i = 0; i < n; i++)
        refs.push_back(bimw_text(w, names[i]));
    uint32_t ref = n > 0 ? bimw_datarefs(w, refs.data(), n, BIMSECT_REFS) : 0;
    bimw_systable(w, tname, BIMT_STRING, ref, 4u * (uint32_t)n);
}

static void word_table(bimwriter *w, const char *tname, const uint32_t *words, int n)
{
    uint32_t ref = n > 0 ? bimw_datawords(w, words, n) : 0;
    bimw_systable(w, tname, BIMT_INTEGER, ref, 4u * (uint32_t)n);
}

void bimw_requirements(bimwriter *w, const char *const *names,
                       const uint32_t *versions, int n)
{
    text_table(w, "!reqlib", names, n);
    word_table(w, "!libver", versions, n);
}

void bimw_libtypes(bimwriter *w, const uint32_t *words, int n)
{
    word_table(w, "!libtyp", words, n);
}

void bimw_libpex(bimwriter *w, const uint32_t *words, int n)
{
    word_table(w, "!libpex", words, n);
}

void bimw_debug(bimwriter *w, const uint32_t *lifis, const uint32_t *adrs,
                int nlines, const char *const *files, int nfiles,
                const uint32_t *blks, int nblks)
{
    word_table(w, "!dbg_lifis", lifis, nlines);
    word_table(w, "!dbg_adrs", adrs, nlines);
    text_table(w, "!dbg_files", files, nfiles);
    if (nblks > 0)
        word_table(w, "!dbg_blks", blks, 3 * nblks);
}
