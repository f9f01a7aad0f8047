/*
 * The symbol table of a compiled model file, read in two passes: first the
 * leading system entries (tables and integers whose names begin with '!'),
 * then, after the requirements are processed, every other entry by kind,
 * with the type definitions that fill the model's own entries of the type
 * table. Also the debug tables built from the system entries and the
 * fix-up of the record-field operations in the code.
 */
#include <string.h>

#include "vlloader.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vltypetab.h"

// Only the pointer is kept, so the table must outlive its use. While it is null, types are still
// defined, but the operation slots filled through set_ops are null.
static const vltypeloadops *g_typeops;
static uint32_t g_emptymarker[4]; /* stand-in until the data types lend one */

void vlsettypeloadops(const vltypeloadops *ops)
{
    g_typeops = ops;
}

const vltypeloadops *vlgettypeloadops(void)
{
    return g_typeops;
}

/* ---- Entry heads ------------------------------------------------------------ */

/* A reference read and converted; 0, or -1 when short or invalid. */
static int read_ref(vlload *ld, uint32_t *ref)
{
    // relocref rewrites the word in place, so after a 0 result the word is ready for vlrefdec and
    // no longer has its file form.
    if (vlload_word(ld, ref))
        return -1;
    return relocref(ld->m, ref, &ld->lim) == 2 ? 0 : -1;
}

/* The name word of an entry: a non-null text reference. */
static int check_name(vlload *ld, uint32_t *name)
{
    // The tag is tested on the word as the file holds it, before relocref changes it. Empty names
    // are refused at the end, so callers can look at the first character.
    if ((*name & BIMREF_TAGMASK) != BIMREF_TEXT || *name == 0)
        return -1;
    if (relocref(ld->m, name, &ld->lim) != 2)
        return -1;
    return *(const char *)vlrefdec(*name) ? 0 : -1;
}

static int read_head(vlload *ld, uint32_t *name, uint32_t *type)
{
    // Entries carry no length: the body follows the head directly, and its size depends on the
    // kind. Each reader must therefore take exactly its own words, or the next head is read from
    // the wrong place.
    if (vlload_word(ld, name) || vlload_word(ld, type))
        return -1;
    return check_name(ld, name);
}

// Unlike its namesake in vlloadreq.cpp, this does not round up a size of zero; the callers here
// pass sizes above zero.
static void *own_alloc(vlload *ld, uint32_t size)
{
    return vlallocmem(&ld->m->own, size, 1);
}

/* ---- First pass ---------------------------------------------------------------- */

static int system_table(vlload *ld, htentry *e, uint32_t type)
{
    uint32_t ref, size;
    if (read_ref(ld, &ref) || vlload_word(ld, &size))
        return -1;
    // For string tables the upper bits of the size word are not part of the size and are masked
    // off. The address and size are not matched against the data area here; table_words and
    // debug_table do that when the table is used.
    if ((type & BIMT_CODEMASK) == BIMT_STRING)
        size &= BIM_TABLESIZE_MASK;
    vltablepair *p = (vltablepair *)own_alloc(ld, sizeof *p);
    p->addr = vlrefdec(ref);
    p->size = size;
    e->type = type;
    e->value = (intptr_t)p;
    return 0;
}

int vlload_firstpass(vlload *ld, int *next, uint32_t *name, uint32_t *type)
{
    TRNMmodel *m = ld->m;
    int i;
    for (i = 0; i < ld->h.nsyms; i++) {
        if (read_head(ld, name, type))
            return -1;
        const char *s = (const char *)vlrefdec(*name);
        int table = (*type & BIMT_KINDMASK) == BIMK_TABLE;
        // The first entry that is not a system entry ends the pass with its head already read.
        // That head goes out through next, name and type, and the second pass starts with its
        // body. When all entries are system entries, next equals nsyms and the second pass has
        // nothing to do.
        if (s[0] != '!' || (!table && *type != BIMT_INTEGER))
            break;
        htentry *e = vlfindword(&m->dict, s, VLLEV_INPLACE);
        m->entries[i] = e;
        if (table) {
            if (system_table(ld, e, *type))
                return -1;
        } else {
            uint32_t w;
            if (vlload_word(ld, &w))
                return -1;
            e->type = *type;
            // The cast through int32_t keeps the sign when the value is widened: 0xFFFFFFFF is
            // stored as -1.
            e->value = (intptr_t)(int32_t)w;
        }
    }
    *next = i;
    return 0;
}

/* ---- Constants ------------------------------------------------------------------- */

/* The structured type of a package's two-character text, or 0. */
static uint32_t structured_type(const vlload *ld, uint32_t ref)
{
    const char *t = (const char *)vlrefdec(ref);
    // Exactly two characters are accepted. The test of t[1] also protects the lookup below: strchr
    // would find the terminating zero of codes, giving index 5, past the end of code_of.
    if (!vlload_istext(ld, t) || !t[0] || !t[1] || t[2])
        return 0;
    uint32_t kind = t[0] == '{' ? BIMK_SET : t[0] == '[' ? BIMK_LIST : 0;
    const char *codes = "iIrsb";
    static const uint32_t code_of[] = {BIMT_INTEGER, BIMT_INTEGER, BIMT_REAL,
                                       BIMT_STRING, BIMT_BOOLEAN};
    const char *c = strchr(codes, t[1]);
    // For "{r" the kind is a set and 'r' has index 2, giving BIMK_SET | BIMT_REAL. "[i" and "[I"
    // both give a list of integers.
    return (kind && c) ? kind | code_of[c - codes] : 0;
}

static int constant(vlload *ld, htentry *e, uint32_t *type)
{
    uint32_t w;
    switch (*type & BIMT_CODEMASK) {
    case BIMT_INTEGER:
    case BIMT_BOOLEAN:
        if (vlload_word(ld, &w))
            return -1;
        e->value = (intptr_t)(int32_t)w;
        return 0;
    case BIMT_REAL: {
        // The value of a real constant is a pointer, so the number needs a block of its own that
        // lives with the model.
        double *r = (double *)own_alloc(ld, 8);
        if (vlload_read(ld, r, 8))
            return -1;
        // vlload_read delivers the bytes as they are in the file, whereas vlload_word already
        // converts, so only the real is swapped here.
        if (ld->h.swapped)
            bim_swapreal(r);
        e->value = (intptr_t)r;
        return 0;
    }
    case BIMT_STRING:
        if (read_ref(ld, &w))
            return -1;
        e->value = (intptr_t)vlrefdec(w);
        return 0;
    case BIMT_NONE: {
        // A constant without a type is accepted only in a package, where its reference leads to
        // the two-character text. The type found is passed back through type, and the caller
        // stores it in the entry.
        if (!ld->lim.package || read_ref(ld, &w))
            return -1;
        uint32_t t = structured_type(ld, w);
        if (!t)
            return -1;
        *type = t;
        const vltypeloadops *ops = g_typeops;
        e->value = (intptr_t)(ops && ops->emptymarker ? ops->emptymarker : g_emptymarker);
        return 0;
    }
    default:
        return -1;
    }
}

/* ---- Arrays and subroutines ---------------------------------------------------------- */

static int array_entry(vlload *ld, htentry *e, uint32_t type)
{
    uint32_t ref, ref2;
    if (read_ref(ld, &ref))
        return -1;
    e->value = (intptr_t)vlrefdec(ref);
    if (!ld->lim.package || BIMT_EXTRA(type) != 0)
        return 0;
    // The second reference is read even when the first is not null and it goes unused, because the
    // file position must move past it.
    if (read_ref(ld, &ref2))
        return -1;
    if (ref == 0) {
        // With a null first reference the entry gets a pair of words: the first refers to the pair
        // itself, the second holds the other reference.
        uint32_t *pair = (uint32_t *)own_alloc(ld, 8);
        pair[0] = vlrefenc(pair);
        pair[1] = ref2;
        e->value = (intptr_t)pair;
    }
    return 0;
}

static int subroutine(vlload *ld, htentry *e)
{
    uint32_t *rec = (uint32_t *)own_alloc(ld, 12);
    if (read_ref(ld, &rec[0]) || vlload_word(ld, &rec[1]) || read_ref(ld, &rec[2]))
        return -1;
    /* The code run for the entry: an instruction (a call refuses any but a
     * subroutine header) or nothing. */
    if (rec[0] && !vlload_isentry(ld, vlrefdec(rec[0])))
        return -1;
    e->value = (intptr_t)rec;
    return 0;
}

/* ---- Type definitions ------------------------------------------------------------------ */

static void set_ops(vltypeentry *te, void *const *ops, int n)
{
    // The order of the slots is the order of the operations in each table. A caller with n = 3
    // leaves compare untouched; a null table clears the first n slots.
    void **slots[] = {&te->create, &te->del, &te->copy, &te->compare};
    for (int i = 0; i < n; i++)
        *slots[i] = ops ? ops[i] : nullptr;
}

/* n words at ref inside the model's content, or null (n 0: ref itself). */
static const uint32_t *words_at(vlload *ld, uint32_t ref, int32_t n)
{
    // Counts come from the upper 12 bits of a definition word, so n is at most 4095 and the size
    // cannot overflow.
    vltablepair t = {vlrefdec(ref), 4u * (uint32_t)n};
    if (n == 0)
        return (const uint32_t *)vlrefdec(ref);
    return (const uint32_t *)vlload_tabledata(ld, &t);
}

/* Problem-type entry of the type of a component word, -1 when none. */
static int32_t entry_of(TRNMmodel *m, uint32_t w)
{
    uint32_t code = w & BIMT_CODEMASK;
    if (code < BIMT_FIRSTUSER || code - BIMT_FIRSTUSER >= (uint32_t)m->nbtypes)
        return -1;
    return vltypeentries(m)[code - BIMT_FIRSTUSER].pbentry;
}

static int problem_type(vlload *ld, int idx, vltypeentry *te, uint32_t ref)
{
    TRNMmodel *m = ld->m;
    const uint32_t *comps = words_at(ld, ref, te->count);
    // The components are checked before an entry is taken, so a bad reference uses none up. -1
    // leaves the message to define_type, while -2 says that vlload_pbentry has already given it.
    if (te->count > 0 && !comps)
        return -1;
    int pb = vlload_pbentry(ld);
    if (pb < 0)
        return -2;
    vlpbtypeentry *p = &vlpbtypeentries(m)[pb];
    p->typeindex = idx;
    p->ncomps = te->count;
    p->comptypes = comps;
    // The number is set before the component loop, so a component that names this very type gets
    // the right entry from entry_of.
    te->pbentry = pb;
    te->refs = (void *)comps;
    const vltypeloadops *ops = g_typeops;
    void *const *set = ops ? ops->probops : nullptr;
    if (te->count > 0) {
        p->compentries = (int32_t *)own_alloc(ld, 4u * (uint32_t)te->count);
        for (int j = 0; j < te->count; j++)
            p->compentries[j] = entry_of(m, comps[j]);
        set = ops ? ops->probcompops : nullptr;
        // A zero first word means that no type is named there: its entry is -1 and the other
        // operation set applies.
        if (comps[0] == 0) {
            p->compentries[0] = -1;
            set = ops ? ops->probcompops2 : nullptr;
        }
    }
    set_ops(te, set, 3);
    // This has to follow set_ops, which fills te->copy.
    p->copy = te->copy;
    return 0;
}

/* The field-names table of a record type: null, or count words inside the
 * data area each null (an unnamed slot) or a text of the model. */
static int field_names_ok(vlload *ld, uint32_t names, int32_t count)
{
    if (names == 0 || count <= 0)
        return 1;
    const uint32_t *w = words_at(ld, names, count);
    if (!w)
        return 0;
    for (int32_t k = 0; k < count; k++)
        if (w[k] && !vlload_istext(ld, vlrefdec(w[k])))
            return 0;
    return 1;
}

static int record_type(vlload *ld, vltypeentry *te, uint32_t ftypes, uint32_t names)
{
    if (!field_names_ok(ld, names, te->count))
        return -1;
    te->refs = vlrefdec(ftypes);
    te->refs2 = vlrefdec(names);
    const vltypeloadops *ops = g_typeops;
    // Without a layout operation the record is accepted as it stands, and its field types are not
    // looked at here.
    if (!ops || !ops->reclayout)
        return 0;
    const uint32_t *ft = words_at(ld, ftypes, te->count);
    if (te->count > 0 && !ft)
        return -1;
    return ops->reclayout(ld->m, te, te->count, ft, te->refs2) ? -1 : 0;
}

/* Fill a free entry of the table with the model's definition. 0, -1 after
 * message 14, -2 for a bad reference. */
static int define_type(vlload *ld, int idx, uint32_t d, const uint32_t *refs)
{
    vltypeentry *te = &vltypeentries(ld->m)[idx];
    // An entry already bound is left as it is, which counts as success: the first definition wins.
    // A module type that the model defines as well is also marked as a clash.
    if (te->bound & VLTE_MODULE)
        te->bound |= VLTE_CLASH;
    if (te->bound)
        return 0;
    te->bound = VLTE_MODEL;
    // The word splits into a 12-bit count and a 20-bit type word: 0x00312345 gives count 3 and
    // type word 0x12345.
    te->typeword = d & 0xFFFFFu;
    te->count = (int32_t)(d >> 20);
    const vltypeloadops *ops = g_typeops;
    int r = 0;
    switch (d & BIMT_KINDMASK) {
    case BIMK_ARRAY:
        te->refs = vlrefdec(refs[0]);
        set_ops(te, ops ? ops->arrayops : nullptr, VLTOPS_N);
        break;
    case BIMK_SET:
        set_ops(te, ops ? ops->setops : nullptr, VLTOPS_N);
        break;
    case BIMK_LIST:
        set_ops(te, ops ? ops->listops : nullptr, VLTOPS_N);
        break;
    case BIMK_RECORD:
        r = record_type(ld, te, refs[0], refs[1]);
        break;
    case BIMK_PROBLEM:
        r = problem_type(ld, idx, te, refs[0]);
        // The problem-type table was full and the message is out, so returning here keeps the one
        // below from repeating it.
        if (r == -2)
            return -1; /* message 14 given */
        break;
    default:
        r = -1;
    }
    if (r)
        vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
    return r;
}

static int nrefs_of(uint32_t d)
{
    switch (d & BIMT_KINDMASK) {
    case BIMK_ARRAY:
    case BIMK_PROBLEM:
        return 1;
    case BIMK_RECORD:
        return 2;
    default:
        return 0;
    }
}

static int type_definition(vlload *ld, htentry *e, uint32_t type)
{
    uint32_t lead, d, refs[2] = {0, 0};
    // A name beginning with '%' has one more reference in front of the definition word. It is read
    // to check it and to get past it; its value is not used.
    if (e->name[0] == '%' && read_ref(ld, &lead))
        return -1;
    if (vlload_word(ld, &d))
        return -1;
    // The references are read before the code is looked at, so the next entry is found even when
    // this definition changes nothing in the type table.
    for (int i = 0; i < nrefs_of(d); i++)
        if (read_ref(ld, &refs[i]))
            return -1;
    e->value = (intptr_t)(d & 0xFFFFFu);
    uint32_t code = type & BIMT_CODEMASK;
    // A definition that stands for a built-in type needs no table entry; the type word in the
    // value is enough.
    if (code < BIMT_FIRSTUSER)
        return 0;
    if (code - BIMT_FIRSTUSER >= (uint32_t)ld->m->nbtypes) {
        vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
        return -1;
    }
    return define_type(ld, (int)(code - BIMT_FIRSTUSER), d, refs);
}

/* ---- Second pass ------------------------------------------------------------------------ */

static int entry_body(vlload *ld, htentry *e, uint32_t *type)
{
    uint32_t ref;
    switch (*type & BIMT_KINDMASK) {
    case BIMK_CONST:
        return constant(ld, e, type);
    case BIMK_SCALAR:
    case BIMK_SET:
    case BIMK_LIST:
    case BIMK_ALIAS:
        if (read_ref(ld, &ref))
            return -1;
        e->value = (intptr_t)vlrefdec(ref);
        return 0;
    case BIMK_ARRAY:
        return array_entry(ld, e, *type);
    case BIMK_SUBR:
        return subroutine(ld, e);
    case BIMK_TYPEDEF:
        return type_definition(ld, e, *type);
    // The reference is only checked for validity; the entry's value is not set from it.
    case BIMK_CHECKREF:
        return read_ref(ld, &ref);
    default:
        return -1;
    }
}

int vlload_secondpass(vlload *ld, int next, uint32_t name, uint32_t type)
{
    TRNMmodel *m = ld->m;
    for (int i = next; i < ld->h.nsyms; i++) {
        // The head of the first entry was already taken from the file by the first pass.
        if (i > next && read_head(ld, &name, &type))
            return -1;
        htentry *e = vlfindword(&m->dict, (const char *)vlrefdec(name), VLLEV_INPLACE);
        // A non-zero type means the name is already defined, so a further entry is made for it
        // instead of overwriting the old one.
        if (e->type != 0)
            e = vlduphtentry(&m->dict, e, 0);
        if (entry_body(ld, e, &type))
            return -1;
        // The type is stored after the body is read because constant may have replaced it.
        e->type = type;
        m->entries[i] = e;
    }
    return 0;
}

/* ---- Code fix-up of field operations ------------------------------------------------------ */

int vlload_fieldop(vlload *ld, uint32_t *w)
{
    TRNMmodel *m = ld->m;
    // The type code is in bits 8 to 19 and the field position in bits 20 to 31: 0x00340512 names
    // type 0x405, field 3. If optable[3] is 0x20, the word becomes 0x00200512. This destroys the
    // position and part of the code, so each word must be converted just once, after the types are
    // defined.
    uint32_t code = (*w >> 8) & 0xFFFu, pos = *w >> 20;
    const vltypeentry *te = nullptr;
    if (code >= BIMT_FIRSTUSER && code - BIMT_FIRSTUSER < (uint32_t)m->nbtypes)
        te = &vltypeentries(m)[code - BIMT_FIRSTUSER];
    if (!te || !te->optable || pos >= (uint32_t)te->count) {
        vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
        return -1;
    }
    *w = (*w & 0xFFFFu) | (te->optable[pos] << 16);
    return 0;
}

/* ---- Debug tables -------------------------------------------------------------------------- */

/* The data of a debug table holding whole records of recsize bytes. */
static uint32_t *debug_table(vlload *ld, const char *name, uint32_t recsize, int32_t *n)
{
    // A null result can mean a missing table or one outside the data area. n is not set for a
    // missing table, so callers start it at 0 and ask vlload_table to tell the two apart.
    const vltablepair *t = vlload_table(ld->m, name);
    if (!t)
        return nullptr;
    *n = (int32_t)(t->size / recsize);
    vltablepair whole = {t->addr, (uint32_t)*n * recsize};
    if (*n == 0)
        return (uint32_t *)t->addr;
    return (uint32_t *)vlload_tabledata(ld, &whole);
}

/* Each line maps to the first block of the table that holds it: blocks are
 * entered from the last to the first. */
static int block_map(vlload *ld, uint32_t *blks, int32_t nblks)
{
    TRNMmodel *m = ld->m;
    int32_t nl = m->nblndx;
    int32_t *map = (int32_t *)own_alloc(ld, 4u * (uint32_t)(nl > 0 ? nl : 1));
    for (int32_t j = nblks - 1; j >= 0; j--) {
        uint32_t *b = blks + 3 * j;
        if (b[0] > (uint32_t)nl || b[1] > b[2] || b[2] >= (uint32_t)nl)
            return -1;
        b[0] = b[0] ? (uint32_t)map[b[0] - 1] : 0;
        for (uint32_t l = b[1]; l <= b[2]; l++)
            map[l] = j + 1;
    }
    m->lndxblock = map;
    m->blocks = blks;
    m->nbblocks = nblks;
    return 0;
}

int vlload_debug(vlload *ld)
{
    TRNMmodel *m = ld->m;
    int32_t nl = 0, na = 0, nf = 0, nb = 0;
    uint32_t *lifis = debug_table(ld, "!dbg_lifis", 4, &nl);
    uint32_t *adrs = debug_table(ld, "!dbg_adrs", 4, &na);
    uint32_t *files = debug_table(ld, "!dbg_files", 4, &nf);
    // Line information needs all three tables. Without one of them the load goes on with none of
    // these fields set, which is not an error.
    if (!vlload_table(m, "!dbg_lifis") || !vlload_table(m, "!dbg_adrs") ||
        !vlload_table(m, "!dbg_files"))
        return 0;
    // There may be more statement offsets than lines, but not fewer, since both are read with the
    // same index.
    if ((nl && !lifis) || (nl && (!adrs || na < nl)) || (nf && !files))
        return -1;
    /* statement offsets lie in the code; the last may mark its end */
    uint32_t ncode = ld->lim.codesize / 4;
    for (int32_t i = 0; i < nl; i++)
        if (adrs[i] > ncode || (adrs[i] == ncode && i < nl - 1))
            return -1;
    /* the file table holds 4-byte text references: the model gets their
     * addresses */
    const char **names = nf ? (const char **)own_alloc(ld, (uint32_t)(sizeof(char *) * (size_t)nf)) : nullptr;
    for (int32_t i = 0; i < nf; i++) {
        names[i] = (const char *)vlrefdec(files[i]);
        if (names[i] && !vlload_istext(ld, names[i]))
            return -1;
    }
    // The model's fields are set only after all the line and file checks have passed. nblndx must
    // be in place before block_map, which takes its line limit from it.
    m->nblndx = nl;
    m->linewords = lifis;
    m->stmtoffsets = adrs;
    m->nbfiles = nf;
    m->filenames = names;
    // With a single line, adrs[0] may equal ncode and point behind the code, hence the test before
    // the word is read. Bits 11 to 15 are ignored: a word 0x0A02 matches like 0x0202.
    m->haslinemarks = nl > 0 && adrs[0] < ncode && (m->code[adrs[0]] & ~0xF800u) == 0x202u;
    uint32_t *blks = debug_table(ld, "!dbg_blks", 12, &nb);
    // The block table is optional: a model with line tables alone loads without a block map.
    if (!vlload_table(m, "!dbg_blks"))
        return 0;
    if (nb && !blks)
        return -1;
    return block_map(ld, blks, nb);
}
