/*
 * The "raw" driver: initialisations data as plain machine data, one file
 * per item (named by the item's label): little-endian 32-bit integers,
 * IEEE doubles, strings in fixed-size fields, booleans in single bytes,
 * laid out like arrays of fixed-layout records with zero padding for
 * alignment, with no header, count or end mark. Options in the driver
 * argument are the block's defaults; options in front of a label change
 * them for that item. A text longer than the string length would come back
 * cut, so writing it fails the item instead.
 *
 * With a string length of 0 strings and objects are written as their
 * addresses in memory, at the full width of a pointer (8 bytes, aligned to
 * 8, on x86-64). Such addresses are never read back: an address taken from
 * a file could point anywhere, so reading them is refused.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlarray.h"
#include "vlbin.h"
#include "vldico.h"
#include "vldrivers.h"
#include "vlmem.h"
#include "vlmsg.h"
#include "vlrecord.h"
#include "vltypes.h"

// The options of an item travel as one 32-bit word: the low 11 bits hold the string length, the
// bits above them are single switches. The word starts from the driver argument, is copied for
// each item and changed by the options in front of its label, then passed by value down to the
// readers and writers.
#define RAW_SLENGTH 0x7FF
#define RAW_INPUT 0x800
#define RAW_OUTPUT 0x1000
#define RAW_NOINDEX 0x2000
#define RAW_ALL 0x4000
#define RAW_NOALIGN 0x8000
#define RAW_APPEND 0x10000
// Set while reading into a record field or an array entry, where a boolean takes one byte; clear
// for variables and cells, where it takes a 32-bit integer. No option word sets it: the readers
// switch it themselves.
#define RAW_BYTEBOOL 0x20000
// The readers return this or 0, and read_tables also hands it to vlarrfinalize as the status of a
// failed read.
#define READ_FAILED 11

typedef int (*rawbeginfct)(TRNMcontext *ctx, int32_t *flags, const char *label);
typedef int (*rawendfct)(TRNMcontext *ctx, int32_t flags, int begin);

// One handle per open driver. The flags stay as raw_open left them, because raw_initto and
// raw_initfrom give begin a copy to change; the same copy must then go to end, so that the item is
// closed in the direction it was opened.
typedef struct rawhandle {
    int32_t flags;
    rawbeginfct begin;
    rawendfct end;
} rawhandle;

/* ---- Options ------------------------------------------------------------- */

/* The option word at w (len letters) applied to *flags: the end of the
 * option (after its number), or null when the word is no option. */
static const char *apply_option(const char *w, int len, int32_t *flags)
{
    static const char *const names[] = {"all", "noindex", "align", "noalign", "append", "slength"};
    for (int k = 0; k < 6; k++) {
        // The names are tried in table order and the first one accepted wins, so the order of the
        // table decides for a word that would be accepted for several names.
        if (!vlopt_prefix(w, len, names[k]))
            continue;
        const char *end = w + len;
        switch (k) {
        case 0: *flags |= RAW_ALL; break;
        case 1: *flags |= RAW_NOINDEX; break;
        case 2: *flags &= ~RAW_NOALIGN; break;
        case 3: *flags |= RAW_NOALIGN; break;
        case 4: *flags |= RAW_APPEND; break;
        default: {
            // The length counts only with an equals sign and a digit right after it. Otherwise
            // this continues the loop over the names, not the switch, so a bare "slength" ends up
            // as no option at all.
            if (end[0] != '=' || end[1] < '0' || end[1] > '9')
                continue;
            char *e = nullptr;
            // Base 0 also takes hexadecimal and octal: "slength=0x20" gives 32 and "slength=010"
            // gives 8.
            long long v = strtoll(end + 1, &e, 0);
            // The upper limit of 2046 leaves room for an ending zero in the 2047-byte and
            // 2048-byte buffers used below. A larger number is lowered to the limit without a
            // message: "slength=5000" gives 2046.
            int32_t sl = v < 0 ? 16 : v > 2046 ? 2046 : (int32_t)v;
            *flags = (*flags & ~RAW_SLENGTH) | sl;
            end = e;
        }
        }
        return end;
    }
    return nullptr;
}

/* Options of the driver argument: every word tried, the others passed over. */
static void arg_options(const char *text, int32_t *flags)
{
    const char *p = text ? text : "";
    while (*p) {
        int len = 0;
        while (vlopt_isletter(p[len]))
            len++;
        // Single letters are never looked up. For "slength=32,noalign" the first pass ends at the
        // comma after the 32, steps over it, and the second pass sets RAW_NOALIGN.
        const char *end = len >= 2 ? apply_option(p, len, flags) : nullptr;
        if (!end)
            end = p + len;
        // One character is stepped over after each word, whatever it is, and none at the end of
        // the text. When p is not at a letter len is 0, so this step is also what keeps the loop
        // moving.
        p = *end ? end + 1 : end;
    }
}

/* Options in front of a label: the name of the item's stream. */
static const char *label_options(const char *text, int32_t *flags)
{
    const char *p = text;
    for (;;) {
        int len = 0;
        while (vlopt_isletter(p[len]))
            len++;
        // The scan stops at the first word that is not an option, and the name starts there:
        // "noindex,slength=8,costs" gives the name "costs" with two options applied.
        if (len < 2)
            return p;
        const char *end = apply_option(p, len, flags);
        // A word that runs to the end of the label has no name behind it, so it is itself taken as
        // the name.
        if (!end || !*end)
            return p;
        p = end + 1;
    }
}

/* ---- Items, open and close ------------------------------------------------------ */

static int raw_itemopen(TRNMcontext *ctx, int32_t *flags, const char *label)
{
    if (!label || !*label)
        return 0;
    // This changes the caller's flags, so it has to come before the mode is chosen: an "append" in
    // front of the label decides how the file is opened.
    const char *name = label_options(label, flags);
    // A label made of options alone, such as "noindex,", leaves no name. Returning 0 makes the
    // caller pass over the item and go on with the next one.
    if (!*name)
        return 0;
    int mode = !(*flags & RAW_OUTPUT)    ? VLF_BINARY
               : (*flags & RAW_APPEND) ? (VLF_BINARY | VLF_WRITE | VLF_APPEND)
                                       : (VLF_BINARY | VLF_WRITE | VLF_REPLACE);
    return vlopenfile(ctx, mode, name) > 0;
}

// The flags must be the ones raw_itemopen worked on. raw_initto calls this for complete items
// only; an item that lost a value is closed there with VLF_DISCARD instead.
static int raw_itemclose(TRNMcontext *ctx, int32_t flags, int)
{
    return vlclosefile(ctx, (flags & RAW_OUTPUT) ? 2 : 0);
}

// Opens no file itself: it turns the argument into default flags and stores them, and each item
// later opens its own file through begin. The driver serves initialisations only, so a mode
// without VLF_INIT is refused.
static void *raw_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    if (!ctx || !(*mode & VLF_INIT))
        return nullptr;
    *mode = (*mode & ~VLF_INIT) | VLF_BINARY;
    // The string length is 16 unless the argument or a label changes it. The direction is fixed
    // here once, and no option can change it.
    int32_t flags = 16 | ((*mode & VLF_WRITE) ? RAW_OUTPUT : RAW_INPUT);
    arg_options(arg, &flags);
    rawhandle *h = (rawhandle *)vlstreamalloc(ctx, (int)sizeof(rawhandle));
    h->flags = flags;
    h->begin = raw_itemopen;
    h->end = raw_itemclose;
    return h;
}

// The size given back has to match the one raw_open asked for, so both use the size of rawhandle.
static int raw_close(TRNMcontext *ctx, void *handle, int)
{
    vlstreamfree(ctx, handle, (int)sizeof(rawhandle));
    return 0;
}

/* ---- Types -------------------------------------------------------------------------- */

static uint32_t elem_word(uint32_t type) { return (type & ~0x1F000u) | VLTY_ENTITY; }
static int slength(int32_t flags) { return flags & RAW_SLENGTH; }
/* Bytes (and alignment) of an address written with a string length of 0. */
#define RAW_ADDRBYTES ((int)sizeof(void *))

static int is_record(TRNMcontext *ctx, uint32_t code)
{
    return code >= VLTY_FIRSTTYPE && vlrec_isrecord(ctx, code);
}

// A user type that has a type word of its own but is no record. Such values are written as eight
// zero bytes and refused on reading.
static int is_alias(TRNMcontext *ctx, uint32_t code)
{
    vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
    return te && te->typeword && !is_record(ctx, code);
}

// The top ten bits of a type word are a signed distance, counted in integers, from base to the
// record's description. There d[0] is the number of fields and d[1] onwards are their type words.
// For a top-level item base is the start of the types array; for a field it is the field's own
// word.
static const int32_t *record_desc(uint32_t type, const int32_t *base)
{
    return base + ((int32_t)type >> 22);
}

// Alignment a value needs in the file, where 0 means none. Integers need 4 and reals 8; strings
// and objects are plain character fields, unless a string length of 0 turns them into addresses. A
// record is worked out by recursion over its fields.
static int type_align(TRNMcontext *ctx, int32_t flags, uint32_t type, const int32_t *base)
{
    uint32_t code = VLTY_CODE(type);
    if (code == VLTY_INT)
        return 4;
    if (code == VLTY_REAL)
        return 8;
    if (code == VLTY_STRING || (code >= VLTY_FIRSTTYPE && !is_record(ctx, code)))
        return slength(flags) == 0 ? RAW_ADDRBYTES : 0;
    if (code < VLTY_FIRSTTYPE)
        return 0;
    const int32_t *d = record_desc(type, base);
    int a = 0;
    for (int j = 1; j < d[0]; j++) {
        // A field's word also carries its field number, in bits 12 to 21. The mask 0xFFC00FFF
        // drops that and keeps the type code and the description offset, which for a nested record
        // counts from this word; hence &d[j] as the new base.
        int k = type_align(ctx, flags, ((uint32_t)d[j] & 0xFFC00FFFu) | VLTY_ENTITY, &d[j]);
        a = k > a ? k : a;
    }
    return a;
}

/* ---- Writing ------------------------------------------------------------------------ */

static const unsigned char k_zeros[64] = {0};

// Writes in pieces of at most 64 bytes, because that is all k_zeros holds; a string field can be
// far longer. The offset moves by the full n.
static void put_zeros(TRNMcontext *ctx, uint32_t *p, int n)
{
    for (int left = n; left > 0;) {
        int k = left < (int)sizeof k_zeros ? left : (int)sizeof k_zeros;
        vlwrite_bytes(ctx, k_zeros, k);
        left -= k;
    }
    *p += (uint32_t)n;
}

// Pads up to the next multiple of k. At offset 5 with k = 8 it writes 3 zeros and the offset
// becomes 8; at 8 it writes nothing. The test for k > 0 must come before the remainder, since
// type_align returns 0 for types without alignment.
static void put_align(TRNMcontext *ctx, int32_t flags, uint32_t *p, int k)
{
    if (!(flags & RAW_NOALIGN) && k > 0 && *p % (uint32_t)k)
        put_zeros(ctx, p, (int)((uint32_t)k - *p % (uint32_t)k));
}

// *p counts bytes from the start of the item, or from the start of the row in a table. All output
// goes through here or put_zeros, so that the count put_align relies on stays true.
static void put(TRNMcontext *ctx, uint32_t *p, const void *b, int n)
{
    vlwrite_bytes(ctx, b, n);
    *p += (uint32_t)n;
}

/* The writers below return 0, or -1 when a value cannot be written without
 * losing part of it (message given); the item then fails. */
static int raw_writeval(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type,
                        void *addr, const int32_t *types);

/* A text that does not fit its field would come back cut: refused. */
static int field_too_short(TRNMcontext *ctx, size_t len, int sl)
{
    // The real length goes into the message so that the user can tell which slength would be
    // enough.
    char what[96];
    snprintf(what, sizeof what, "a text of %lu bytes does not fit the string length %d",
             (unsigned long)len, sl);
    vlerror(ctx, VLE_GENERAL, "raw", what);
    return -1;
}

// Needs a string length above 0. A text of exactly sl bytes is accepted and then has no ending
// zero in the file, which read_text_field makes up for; with slength=4, "abcd" fits and "abcde"
// fails the item. A null text is written like an empty one.
static int write_text_field(TRNMcontext *ctx, int32_t flags, uint32_t *p, const char *s)
{
    int sl = slength(flags);
    size_t len = s ? strlen(s) : 0;
    if (len > (size_t)sl)
        return field_too_short(ctx, len, sl);
    char buf[2047];
    memset(buf, 0, (size_t)sl);
    if (len)
        memcpy(buf, s, len);
    put(ctx, p, buf, sl);
    return 0;
}

// An object is written as the text its type's tostr function makes of it, in a field of sl bytes.
// A null object, or a type without tostr, gives a field of zeros.
static int write_module(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t code, void *obj)
{
    int sl = slength(flags);
    if (sl == 0) {
        put_align(ctx, flags, p, RAW_ADDRBYTES);
        uintptr_t a = (uintptr_t)obj;
        put(ctx, p, &a, RAW_ADDRBYTES);
        return 0;
    }
    /* one byte more than the field: a text that fills it entirely is
     * seen to be longer than the field */
    char buf[2048];
    memset(buf, 0, (size_t)sl + 1);
    vltypeentry *te = arr_typeentry(ctx, code);
    typedef int (*tostrfct)(TRNMcontext *, void *, void *, char *, int, int);
    if (te && te->tostr && obj) {
        int n = ((tostrfct)te->tostr)(ctx, arr_entryctx(te), obj, buf, sl + 1, (int)(code - 10));
        size_t len = strnlen(buf, (size_t)sl + 1);
        // Both signs of a text that is too long are checked: the length tostr reports, and a
        // buffer filled beyond the field. The reported length is preferred for the message, since
        // the buffer can show no more than sl + 1.
        if (n > sl || len > (size_t)sl)
            return field_too_short(ctx, n > sl ? (size_t)n : len, sl);
    }
    put(ctx, p, buf, sl);
    return 0;
}

// Writes the fields in the order of the description, each aligned by its own writer. On a failure
// the fields before it are already in the stream, which is why raw_initto discards the whole file.
static int write_record(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type, void *rec,
                        const int32_t *base)
{
    const int32_t *d = record_desc(type, base);
    for (int j = 1; j <= d[0]; j++) {
        uint32_t fw = (uint32_t)d[j];
        vlcell c;
        memset(&c, 0, sizeof c);
        // With a null record the cell stays zero, so the fields are still written, as zeros, and
        // the record keeps its place in the layout.
        if (rec)
            vlgetfieldval(ctx, (int)VLTY_CODE(type), rec, (int)((fw >> 12) & 0x3FF), &c);
        if (raw_writeval(ctx, flags, p, (fw & 0xFFC00FFFu) | VLTY_ENTITY, &c, &d[j]) != 0)
            return -1;
    }
    return 0;
}

// addr points at the value, and for a record or an object at the pointer to it. Callers that hold
// the object itself must therefore pass the address of a cell, as raw_initto does.
static int write_scalar(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type, void *addr,
                        const int32_t *types)
{
    uint32_t code = VLTY_CODE(type);
    switch (code) {
    case VLTY_INT: put_align(ctx, flags, p, 4); put(ctx, p, addr, 4); return 0;
    case VLTY_REAL: put_align(ctx, flags, p, 8); put(ctx, p, addr, 8); return 0;
    case VLTY_STRING: {
        /* a string variable's 4-byte slot or a cell (whose low half is the
         * same word) */
        const char *text = (const char *)vlrefget(addr);
        if (slength(flags) > 0)
            return write_text_field(ctx, flags, p, text);
        put_align(ctx, flags, p, RAW_ADDRBYTES);
        uintptr_t a = (uintptr_t)text;
        put(ctx, p, &a, RAW_ADDRBYTES);
        return 0;
    }
    case VLTY_BOOL: {
        // In memory the boolean is a 32-bit integer; any value other than 0 becomes the single
        // byte 1.
        unsigned char b = *(int32_t *)addr ? 1 : 0;
        put(ctx, p, &b, 1);
        return 0;
    }
    default: break;
    }
    if (code < VLTY_FIRSTTYPE || !arr_typeentry(ctx, code)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "write");
        return 0; /* the item still counts as written */
    }
    if (is_record(ctx, code))
        return write_record(ctx, flags, p, type, *(void **)addr, types);
    // The eight zeros are written without aligning first, so they start wherever the previous
    // value ended.
    if (is_alias(ctx, code)) {
        put_zeros(ctx, p, 8);
        return 0;
    }
    return write_module(ctx, flags, p, code, *(void **)addr);
}

/* Zero bytes in the layout of a value of the type (a table's missing entry). */
static void write_zero(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type,
                       const int32_t *types)
{
    uint32_t code = VLTY_CODE(type);
    vlcell c;
    memset(&c, 0, sizeof c);
    // The basic types go through the normal writer with a zeroed cell, so that padding and width
    // are the same as for a real value.
    if (code >= 1 && code <= 4) {
        raw_writeval(ctx, flags, p, type, &c, types); /* zeros always fit */
        return;
    }
    if (slength(flags) > 0)
        return put_zeros(ctx, p, slength(flags));
    put_align(ctx, flags, p, RAW_ADDRBYTES);
    put_zeros(ctx, p, RAW_ADDRBYTES);
}

// A wrong or null set gives a message but returns 0, so the item is not treated as lost and its
// file is closed in the normal way.
static int write_set(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type, vlset *s,
                     const int32_t *types)
{
    if (!s || VLTY_CODE(s->type) != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writeset");
        return 0;
    }
    int size = TRNMgetsetsize(s);
    if (!set_isgeneral(s)) {
        if (size < 1)
            return 0;
        // A range is stored as its two ends only: 1..10 takes 8 bytes, the integers 1 and 10. An
        // empty range writes nothing, which read_elements accepts as an empty file.
        int32_t v[2] = {TRNMgetfirstsetndx(s), TRNMgetlastsetndx(s)};
        for (int k = 0; k < 2; k++)
            write_scalar(ctx, flags, p, VLTY_ENTITY | VLTY_INT, &v[k], types);
        return 0;
    }
    uint32_t et = elem_word(type);
    int a = type_align(ctx, flags, et, types);
    for (int k = 1; k <= size; k++) {
        vlcell c;
        memset(&c, 0, sizeof c);
        vlgetelsetval(ctx, s, k, &c);
        if (raw_writeval(ctx, flags, p, et, &c, types) != 0)
            return -1;
        // Padding follows the element, the last one included. An element of a real and an integer
        // takes 12 bytes and is filled up to 16, as in an array of C structures.
        put_align(ctx, flags, p, a);
    }
    return 0;
}

static int write_lstab(TRNMcontext *ctx, int32_t flags, vllist *l, const int32_t *types);

static int write_list(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type, vllist *l,
                      const int32_t *types)
{
    // A list whose type has no element word can mix types and is taken as a list of arrays sharing
    // their indices. This has to be tested before the type codes are compared. The offset p is not
    // passed on, since a table counts from 0 in each row.
    if (l && VLTY_ELEMWORD(l->type) == 0)
        return write_lstab(ctx, flags, l, types);
    if (!l || VLTY_CODE(l->type) != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writeset");
        return 0;
    }
    uint32_t et = elem_word(type);
    int a = type_align(ctx, flags, et, types);
    void *elt = nullptr;
    int t = 0;
    vlcell c;
    // A null elt starts the walk, and each call continues from the element returned before it, so
    // elt must not be touched in the loop.
    while ((elt = TRNMgetnextlistelt(l, elt, &t, &c)) != nullptr) {
        if (raw_writeval(ctx, flags, p, et, &c, types) != 0)
            return -1;
        put_align(ctx, flags, p, a);
    }
    return 0;
}

/* Index sets of an array, their types and the row alignment. */
typedef struct rawtab {
    int d;
    vlset *sets[VLBIN_MAXDIM];
    uint32_t itypes[VLBIN_MAXDIM];
    // Position of the current row in each index set, not the index values; write_index and
    // read_index convert between the two.
    int32_t t[VLBIN_MAXDIM];
    // Alignment the index columns ask for; it stays 0 with RAW_NOINDEX, when no index is in the
    // row.
    int align;
} rawtab;

// Returns 1 when the array has no dimension or more than VLBIN_MAXDIM, before anything is put in
// the fixed-size tables of w. Nothing in w but d may be used then.
static int tab_begin(TRNMcontext *ctx, int32_t flags, vlarray *a, rawtab *w)
{
    w->d = TRNMgetarrdim(a);
    if (w->d < 1 || w->d > VLBIN_MAXDIM)
        return 1;
    TRNMgetarrsets(a, (void **)w->sets);
    w->align = 0;
    for (int k = 0; k < w->d; k++) {
        w->itypes[k] = elem_word(w->sets[k]->type);
        int al = type_align(ctx, flags, w->itypes[k], nullptr);
        if (!(flags & RAW_NOINDEX) && al > w->align)
            w->align = al;
    }
    return 0;
}

// Brackets a walk over an array: on before the first row, off after the last. Set 0 is left out,
// and the switching off runs backwards, from set d-1 to set 1. With RAW_NOINDEX no element is
// looked up by position, so nothing is switched.
static void posindex(TRNMcontext *ctx, int32_t flags, rawtab *w, int on)
{
    if (flags & RAW_NOINDEX)
        return;
    for (int k = 1; k < w->d; k++) {
        int j = on ? k : w->d - k;
        if (on)
            vlsetposindex_on(ctx, w->sets[j]);
        else
            vlsetposindex_off(ctx, w->sets[j]);
    }
}

// Writes the elements found at the positions in w->t, first dimension first. They count in the
// row's offset, so the value after them is aligned with regard to them.
static int write_index(TRNMcontext *ctx, int32_t flags, uint32_t *p, rawtab *w,
                       const int32_t *types)
{
    if (flags & RAW_NOINDEX)
        return 0;
    for (int k = 0; k < w->d; k++) {
        vlcell c;
        memset(&c, 0, sizeof c);
        vlgetelsetval(ctx, w->sets[k], w->t[k], &c);
        if (raw_writeval(ctx, flags, p, w->itypes[k], &c, types) != 0)
            return -1;
    }
    return 0;
}

// Returns 0 when an entry was found. It must be paired with next_entry under the same flags, or
// the walk would start in one way and go on in another.
static int first_entry(vlarray *a, int32_t flags, int32_t *t)
{
    return (flags & RAW_ALL) ? TRNMgetfirstarrentry(a, t) : TRNMgetfirstarrtruentry(a, t);
}

static int next_entry(vlarray *a, int32_t flags, int32_t *t)
{
    return (flags & RAW_ALL) ? TRNMgetnextarrentry(a, t) : TRNMgetnextarrtruentry(a, t);
}

// Writes one row per entry: the indices unless RAW_NOINDEX is set, then the value. With an integer
// index and a real value a row is 4 bytes of index, 4 of padding and 8 of value, 16 in all; with
// RAW_NOALIGN it is 12.
static int write_tab(TRNMcontext *ctx, int32_t flags, uint32_t type, vlarray *a,
                     const int32_t *types)
{
    rawtab w;
    if (!a || arr_code(a) != VLTY_CODE(type) || tab_begin(ctx, flags, a, &w) != 0) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writetab");
        return 0;
    }
    uint32_t et = elem_word(type);
    int va = type_align(ctx, flags, et, types);
    // The row is filled up to the stricter of the two alignments, so that the next row can again
    // count from 0 and still be aligned in the file.
    int align = va > w.align ? va : w.align;
    int status = 0;
    posindex(ctx, flags, &w, 1);
    // A failure is carried in status and ends the loop instead of returning from it, because the
    // position indices must still be switched off below.
    for (int more = first_entry(a, flags, w.t) == 0; more && status == 0;
         more = next_entry(a, flags, w.t) == 0) {
        uint32_t p = 0;
        vlcell c;
        memset(&c, 0, sizeof c);
        vlgetarrval(ctx, a, w.t, &c);
        status = write_index(ctx, flags, &p, &w, types) != 0 ||
                         raw_writeval(ctx, flags, &p, et, &c, types) != 0
                     ? -1
                     : 0;
        put_align(ctx, flags, &p, align);
    }
    posindex(ctx, flags, &w, 0);
    return status;
}

/* ---- Tables of several arrays ---------------------------------------------------- */

typedef struct rawcursor {
    vlarray *a;
    uint32_t vt; /* value type word (an array item's keeps its description) */
    // Set once the array has no further entry; smallest then passes over it.
    int done;
    int32_t t[VLBIN_MAXDIM];
} rawcursor;

/* The arrays of a table list: their number, or -1 after the fatal message. */
static int table_arrays(TRNMcontext *ctx, vllist *l, rawcursor *c, int m, const char *who)
{
    void *elt = nullptr;
    int ty = 0, i = 0;
    vlcell v;
    while (i < m && (elt = TRNMgetnextlistelt(l, elt, &ty, &v)) != nullptr) {
        // The arrays share one row index, so each must have as many dimensions as the first. A
        // null array or an element that is no array is refused as well.
        if (VLTY_STRUCT((uint32_t)ty) != VLTY_ARRAY || !v.p ||
            (i > 0 && TRNMgetarrdim(v.p) != TRNMgetarrdim(c[0].a))) {
            vlerror(ctx, VLE_INTERNAL_TYPE, who);
            return -1;
        }
        c[i].vt = arr_code((vlarray *)v.p) | VLTY_ENTITY;
        c[i++].a = (vlarray *)v.p;
    }
    return i;
}

// Picks the array whose current index comes first. Among equal indices the earliest array is kept,
// and -1 means that all of them are finished, which ends the merge in write_lstab.
static int smallest(const rawcursor *c, int m, int d)
{
    int best = -1;
    for (int i = 0; i < m; i++)
        if (!c[i].done && (best < 0 || TRNMcmpindices(d, (int *)c[i].t, (int *)c[best].t) < 0))
            best = i;
    return best;
}

// Merges the arrays by index, one row for each index found in at least one of them. If A has
// entries at 1 and 3 and B at 2 and 3, the rows are (1, A, 0), (2, 0, B) and (3, A, B). The index
// elements come from the sets of the first array.
static int write_lstab(TRNMcontext *ctx, int32_t flags, vllist *l, const int32_t *types)
{
    int m = TRNMgetlistsize(l);
    rawcursor *c = (rawcursor *)calloc((size_t)(m > 0 ? m : 1), sizeof *c);
    rawtab w;
    // An empty list writes nothing and returns 0. The number of arrays collected must equal m,
    // since the loops below use all m cursors.
    if (!c || m < 1 || table_arrays(ctx, l, c, m, "writelstab") != m ||
        tab_begin(ctx, flags, c[0].a, &w) != 0) {
        free(c);
        return 0;
    }
    int status = 0;
    int align = w.align;
    for (int i = 0; i < m; i++) {
        int va = type_align(ctx, flags, arr_code(c[i].a) | VLTY_ENTITY, types);
        align = va > align ? va : align;
        c[i].done = first_entry(c[i].a, flags, c[i].t) != 0;
    }
    posindex(ctx, flags, &w, 1);
    for (int b; status == 0 && (b = smallest(c, m, w.d)) >= 0;) {
        // The row's index has to be copied: cursor b itself moves on in the loop below, while the
        // arrays after it must still be compared with the index of this row.
        memcpy(w.t, c[b].t, sizeof w.t);
        uint32_t p = 0;
        status = write_index(ctx, flags, &p, &w, types);
        for (int i = 0; i < m; i++) {
            uint32_t vt = arr_code(c[i].a) | VLTY_ENTITY;
            // An array without an entry at this index gets zeros in its column, and its cursor
            // stays where it is until its own index comes up.
            if (c[i].done || TRNMcmpindices(w.d, (int *)c[i].t, (int *)w.t) != 0) {
                write_zero(ctx, flags, &p, vt, types);
                continue;
            }
            vlcell v;
            memset(&v, 0, sizeof v);
            if (vlgetarrval(ctx, c[i].a, c[i].t, &v) != 0)
                write_zero(ctx, flags, &p, vt, types);
            else if (status == 0)
                status = raw_writeval(ctx, flags, &p, vt, &v, types);
            // Only the arrays that took part in this row move on, which is what makes the merge
            // advance.
            c[i].done = next_entry(c[i].a, flags, c[i].t) != 0;
        }
        put_align(ctx, flags, &p, align);
    }
    posindex(ctx, flags, &w, 0);
    free(c);
    return status;
}

// Chooses the writer by structure. For a plain value addr points at the value; for a set, list or
// array it is the object itself.
static int raw_writeval(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type,
                        void *addr, const int32_t *types)
{
    switch (VLTY_STRUCT(type)) {
    case VLTY_ENTITY: return write_scalar(ctx, flags, p, type, addr, types);
    case VLTY_SET: return write_set(ctx, flags, p, type, (vlset *)addr, types);
    case VLTY_LIST: return write_list(ctx, flags, p, type, (vllist *)addr, types);
    case VLTY_ARRAY: return write_tab(ctx, flags, type, (vlarray *)addr, types);
    default: vlerror(ctx, VLE_GENERAL_TYPE, "write"); return 0;
    }
}

// Items still to be written have a non-null refs entry. One that is written gets its entry
// cleared, and the return value is the number left, so 0 means that all were done.
static int raw_initto(TRNMcontext *ctx, void *handle, int n, const char **labels,
                      int32_t *types, void **refs)
{
    rawhandle *h = (rawhandle *)handle;
    int remaining = 0;
    for (int i = 0; i < n; i++)
        remaining += refs[i] != nullptr;
    for (int i = 0; i < n; i++) {
        if (!refs[i])
            continue;
        // A fresh copy for each item keeps the options of one label from reaching the next.
        int32_t copy = h->flags;
        int c = h->begin(ctx, &copy, labels[i]);
        if (!c)
            continue;
        uint32_t t = (uint32_t)types[i], p = 0;
        void *cell = refs[i];
        // A record or object comes as the pointer itself, but write_scalar reads a pointer from
        // addr, so it is given the address of a local cell holding that pointer.
        int through_cell = VLTY_STRUCT(t) == VLTY_ENTITY && VLTY_CODE(t) >= VLTY_FIRSTTYPE;
        int lost = raw_writeval(ctx, copy, &p, t, through_cell ? (void *)&cell : refs[i], types);
        /* a value that could not be written leaves the item's old file */
        int closed = lost ? vlclosefile(ctx, VLF_WRITE | VLF_DISCARD) : h->end(ctx, copy, c);
        // A failed write or close stops the whole run and leaves this item and the later ones in
        // refs. A file that could not be opened is merely passed over, further up.
        if (closed != 0 || lost)
            break;
        refs[i] = nullptr;
        remaining--;
    }
    return remaining;
}

/* ---- Reading ------------------------------------------------------------------------- */

static int get(TRNMcontext *ctx, uint32_t *p, void *b, int n)
{
    if (n <= 0)
        return 0;
    // Fewer bytes than asked for is a failure, so a value cut off by the end of the file is not
    // accepted. The bytes that did come still count in the offset.
    int got = vlread_bytes(ctx, b, n);
    if (got > 0)
        *p += (uint32_t)got;
    return got == n ? 0 : READ_FAILED;
}

// The counterpart of put_align, with the same arithmetic, so both directions agree on where a
// value starts. The padding is read and dropped, without checking that it is zero.
static int skip_align(TRNMcontext *ctx, int32_t flags, uint32_t *p, int k)
{
    if ((flags & RAW_NOALIGN) || k <= 0 || *p % (uint32_t)k == 0)
        return 0;
    // Eight bytes are enough: alignments are 4, 8 or the size of an address, so at most 7 bytes of
    // padding are read.
    unsigned char pad[8];
    return get(ctx, p, pad, (int)((uint32_t)k - *p % (uint32_t)k));
}

static int raw_readval(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type,
                       void *target, const int32_t *types);

// buf needs room for sl + 1 bytes: a text that fills its field has no ending zero in the file, and
// one is added here.
static int read_text_field(TRNMcontext *ctx, int32_t flags, uint32_t *p, char *buf)
{
    int sl = slength(flags);
    if (get(ctx, p, buf, sl) != 0)
        return READ_FAILED;
    buf[sl] = 0;
    return 0;
}

// Fills an object that already exists, by giving the field's text to the fromstr function of its
// type. Creating the object is left to read_element or to whoever owns the variable, so a null
// object fails.
static int read_module(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t code, void *obj)
{
    if (slength(flags) == 0 || !obj)
        return READ_FAILED; /* an address from a file is never followed */
    char buf[2048];
    if (read_text_field(ctx, flags, p, buf) != 0)
        return READ_FAILED;
    vltypeentry *te = arr_typeentry(ctx, code);
    typedef int (*fromstrfct)(TRNMcontext *, void *, void *, const char *, int, void *);
    if (!te || !te->fromstr)
        return READ_FAILED;
    return ((fromstrfct)te->fromstr)(ctx, arr_entryctx(te), obj, buf, (int)(code - 10), nullptr)
               ? READ_FAILED
               : 0;
}

// Reads straight into the fields of an existing record, in the order write_record uses. An object
// field without an object behind its reference fails, because raw_readval refuses a null target.
static int read_record(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type, void *rec,
                       const int32_t *base)
{
    const int32_t *d = record_desc(type, base);
    uint32_t code = VLTY_CODE(type);
    for (int j = 1; j <= d[0]; j++) {
        uint32_t fw = (uint32_t)d[j];
        void *place = rec ? vlgetfieldref(ctx, (int)code, rec, (int)((fw >> 12) & 0x3FF)) : nullptr;
        if (!place)
            return READ_FAILED;
        if (VLTY_CODE(fw) >= VLTY_FIRSTTYPE)
            place = vlrefget(place); /* the field's 4-byte reference */
        // A boolean field is a single byte in the record; without RAW_BYTEBOOL the 32-bit store
        // would run over the bytes after it.
        if (raw_readval(ctx, flags | RAW_BYTEBOOL, p, (fw & 0xFFC00FFFu) | VLTY_ENTITY, place,
                        &d[j]) != 0)
            return READ_FAILED;
    }
    return 0;
}

// Unlike in write_scalar, target is the record or object itself here, not the address of a pointer
// to it.
static int read_scalar(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type, void *target,
                       const int32_t *types)
{
    uint32_t code = VLTY_CODE(type);
    switch (code) {
    case VLTY_INT:
        return skip_align(ctx, flags, p, 4) ? READ_FAILED : get(ctx, p, target, 4);
    case VLTY_REAL:
        return skip_align(ctx, flags, p, 8) ? READ_FAILED : get(ctx, p, target, 8);
    case VLTY_STRING: {
        char buf[2048];
        if (slength(flags) == 0 || read_text_field(ctx, flags, p, buf) != 0)
            return READ_FAILED; /* an address from a file is never followed */
        // The slot gets the dictionary's copy of the text and not buf, which is gone when this
        // case ends. Without a model, or without a dictionary entry, the slot becomes null.
        htentry *e = ctx->model ? vlfindword(&ctx->model->dict, buf, 1) : nullptr;
        /* a 4-byte slot (a variable, a field, an entry) or a zeroed cell */
        vlrefput(target, e ? e->name : nullptr);
        return 0;
    }
    case VLTY_BOOL: {
        unsigned char b = 0;
        if (get(ctx, p, &b, 1) != 0)
            return READ_FAILED;
        /* Stored as 0 or 1, so that a true value stays true. */
        if (flags & RAW_BYTEBOOL)
            *(unsigned char *)target = b != 0;
        else
            *(int32_t *)target = b != 0;
        return 0;
    }
    default: break;
    }
    if (code < VLTY_FIRSTTYPE || !arr_typeentry(ctx, code)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "read");
        return 0;
    }
    if (is_record(ctx, code))
        return read_record(ctx, flags, p, type, target, types);
    if (is_alias(ctx, code))
        return READ_FAILED;
    return read_module(ctx, flags, p, code, target);
}

static int at_end(TRNMcontext *ctx) { return vlfeof(ctx) != 0; }

/* One set or list element into a cell (objects made and released): 0 or 11. */
static int read_element(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t et, void *obj,
                        int isset, const int32_t *types)
{
    vlcell c;
    memset(&c, 0, sizeof c);
    uint32_t code = VLTY_CODE(et);
    vltypeentry *te = nullptr;
    void *target = &c;
    // An object needs something to be read into, so one is created first. Records and types
    // described by a type word cannot be elements here and fail in the branch below.
    if (code >= VLTY_FIRSTTYPE && !is_record(ctx, code) && !is_alias(ctx, code)) {
        te = arr_typeentry(ctx, code);
        typedef void *(*createfct)(TRNMcontext *, void *, void *, int);
        c.p = te && te->create ? ((createfct)te->create)(ctx, arr_entryctx(te), nullptr,
                                                         (int)(code - 10))
                               : nullptr;
        if (!c.p)
            return READ_FAILED;
        target = c.p;
    } else if (code >= VLTY_FIRSTTYPE) {
        return READ_FAILED;
    }
    // A cell holds a boolean as a 32-bit integer, so the one-byte store is switched off whatever
    // the caller had set.
    int r = raw_readval(ctx, flags & ~RAW_BYTEBOOL, p, et, target, types);
    if (r == 0 && isset && vlsetaddelt(ctx, obj, &c, nullptr) != 0) {
        vlerror(ctx, VLE_FIXED_SET);
        r = READ_FAILED;
    } else if (r == 0 && !isset && vllistappend(ctx, obj, (int)et, &c) != 0) {
        r = READ_FAILED;
    }
    // Runs after a failed read or a refused element too, so an object made above does not stay
    // behind. It must come after the insertion, which still needs the object.
    if (te && te->del) {
        typedef void (*deletefct)(TRNMcontext *, void *, void *, int);
        ((deletefct)te->del)(ctx, arr_entryctx(te), c.p, (int)(code - 10));
    }
    return r;
}

// The file has no count, so elements are read until its end and an empty file gives no elements.
// The object's type must match the requested one before any byte is read.
static int read_elements(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type, void *obj,
                         int isset, const int32_t *types)
{
    uint32_t ocode = !obj ? 0 : isset ? VLTY_CODE(((vlset *)obj)->type)
                                      : VLTY_CODE(((vllist *)obj)->type);
    if (!obj || ocode != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, isset ? "readset" : "readlist");
        return READ_FAILED;
    }
    uint32_t et = elem_word(type);
    int a = type_align(ctx, flags, et, types);
    int n = 0;
    while (!at_end(ctx)) {
        if (read_element(ctx, flags, p, et, obj, isset, types) != 0)
            return READ_FAILED;
        skip_align(ctx, flags, p, a); /* cut-short padding is no error */
        // Raised after a complete element, so on a failure it tells how many came before the bad
        // one.
        ctx->nbread++;
        n++;
    }
    // raw_initfrom adds 1 to the count of a finished item, which suits a single value. Taking 1
    // off here makes up for it: three elements give 3, then 2, and are reported as 3.
    ctx->nbread--;
    /* a range is written as its first and its last element: one integer
     * alone is a file cut short, not a range of one element */
    if (isset && n == 1 && !set_isgeneral((vlset *)obj)) {
        vlerror(ctx, VLE_GENERAL, "raw", "a range needs its first and its last element");
        return READ_FAILED;
    }
    return 0;
}

/* The index positions of a row into w->t (or the next tuple): 0 or 11. */
static int read_index(TRNMcontext *ctx, int32_t flags, uint32_t *p, rawtab *w, vlarray *first,
                      const int32_t *types)
{
    // Without indices in the file the rows follow the array's own order, so the position moves to
    // the next entry. More rows in the file than entries in the array is an error.
    if (flags & RAW_NOINDEX) {
        if (TRNMgetnextarrentry(first, w->t) == 0)
            return 0;
        vlerror(ctx, VLE_INDEX_RANGE);
        return READ_FAILED;
    }
    for (int k = 0; k < w->d; k++) {
        vlcell c;
        memset(&c, 0, sizeof c);
        if (VLTY_CODE(w->itypes[k]) >= VLTY_FIRSTTYPE ||
            raw_readval(ctx, flags & ~RAW_BYTEBOOL, p, w->itypes[k], &c, types) != 0)
            return READ_FAILED;
        int pos = -1;
        // The element is looked up or added in its index set, and pos receives its position there.
        // A refusal is reported as a fixed set, and the row fails.
        if (vlsetaddelt(ctx, w->sets[k], &c, &pos) != 0) {
            vlerror(ctx, VLE_FIXED_SET);
            return READ_FAILED;
        }
        w->t[k] = pos;
    }
    return 0;
}

static int read_entry(TRNMcontext *ctx, int32_t flags, uint32_t *p, vlarray *a, uint32_t vt,
                      rawtab *w, const int32_t *types)
{
    void *ref = vlgetarrref(ctx, a, w->t);
    if (!ref)
        return READ_FAILED;
    // For objects the entry holds a reference, and the readers want the object behind it. If there
    // is none, ref is null and raw_readval fails.
    if (VLTY_CODE(vt) >= VLTY_FIRSTTYPE)
        ref = vlrefget(ref); /* the entry's 4-byte reference */
    return raw_readval(ctx, flags | RAW_BYTEBOOL, p, vt, ref, types);
}

/* Rows until the end of the file into the m arrays: 0 or 11. */
static int read_rows(TRNMcontext *ctx, int32_t flags, rawcursor *c, int m, rawtab *w, int align,
                     const int32_t *types)
{
    if (TRNMgetfirstarrentry(c[0].a, w->t) != 0)
        for (int k = 0; k < w->d; k++)
            w->t[k] = 0;
    // Steps back to just before the first entry, so that the first advance in read_index lands on
    // it: a start of (1,1) becomes (1,0). This matters for RAW_NOINDEX; otherwise read_index
    // overwrites each position.
    w->t[w->d - 1]--;
    while (!at_end(ctx)) {
        uint32_t p = 0;
        if (read_index(ctx, flags, &p, w, c[0].a, types) != 0)
            return READ_FAILED;
        // One value per array follows the index, in list order and all at the same positions,
        // which mirrors the columns of write_lstab.
        for (int i = 0; i < m; i++)
            if (read_entry(ctx, flags, &p, c[i].a, c[i].vt, w, types) != 0)
                return READ_FAILED;
        skip_align(ctx, flags, &p, align);
        ctx->nbread++;
    }
    // As in read_elements, this balances the 1 that raw_initfrom adds, here with rows as the unit.
    ctx->nbread--;
    return 0;
}

// Shared by a single array and a list of arrays. Access is opened for all arrays before the first
// row, and each opened one is finalized afterwards, in reverse order and with the read's status,
// even when reading failed.
static int read_tables(TRNMcontext *ctx, int32_t flags, rawcursor *c, int m, const int32_t *types,
                       const char *who)
{
    rawtab w;
    if (tab_begin(ctx, flags, c[0].a, &w) != 0) {
        vlerror(ctx, VLE_GENERAL_TYPE, who);
        return READ_FAILED;
    }
    int align = w.align;
    for (int i = 0; i < m; i++) {
        int va = type_align(ctx, flags, c[i].vt, types);
        align = va > align ? va : align;
        if (vlarrsetaccess(ctx, c[i].a) != 0) {
            // When one array refuses access, those opened before it are finalized with a failure
            // status; the refusing one is not.
            while (--i >= 0)
                vlarrfinalize(ctx, c[i].a, READ_FAILED);
            return READ_FAILED;
        }
    }
    int status = read_rows(ctx, flags, c, m, &w, align, types);
    int fin = 0;
    for (int i = m - 1; i >= 0; i--)
        fin |= vlarrfinalize(ctx, c[i].a, status);
    // The error of the read comes first; after a good read, a failing finalize still fails the
    // item.
    return status ? status : (fin ? READ_FAILED : 0);
}

static int read_tab(TRNMcontext *ctx, int32_t flags, uint32_t type, vlarray *a,
                    const int32_t *types)
{
    if (!a || arr_code(a) != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "readtab");
        return READ_FAILED;
    }
    rawcursor c;
    c.a = a;
    // Taken from the item's type word, not from the array's code alone, to keep the offset of a
    // record description. The fields done and t stay unset, since read_tables does not use them.
    c.vt = elem_word(type);
    return read_tables(ctx, flags, &c, 1, types, "readtab");
}

static int read_lstab(TRNMcontext *ctx, int32_t flags, vllist *l, const int32_t *types)
{
    int m = TRNMgetlistsize(l);
    rawcursor *c = (rawcursor *)calloc((size_t)(m > 0 ? m : 1), sizeof *c);
    if (!c)
        return READ_FAILED;
    int r = READ_FAILED;
    // A list with no arrays fails here, and so does one from which table_arrays could not collect
    // all m.
    if (m >= 1 && table_arrays(ctx, l, c, m, "readlstab") == m)
        r = read_tables(ctx, flags, c, m, types, "readlstab");
    free(c);
    return r;
}

static int raw_readval(TRNMcontext *ctx, int32_t flags, uint32_t *p, uint32_t type,
                       void *target, const int32_t *types)
{
    switch (VLTY_STRUCT(type)) {
    // The null check is made here for plain values; the readers of sets, lists and arrays do their
    // own, with a message.
    case VLTY_ENTITY: return target ? read_scalar(ctx, flags, p, type, target, types) : READ_FAILED;
    case VLTY_SET: return read_elements(ctx, flags, p, type, target, 1, types);
    case VLTY_LIST:
        if (target && VLTY_ELEMWORD(((vllist *)target)->type) == 0)
            return read_lstab(ctx, flags, (vllist *)target, types);
        return read_elements(ctx, flags, p, type, target, 0, types);
    case VLTY_ARRAY: return read_tab(ctx, flags, type, (vlarray *)target, types);
    default: vlerror(ctx, VLE_GENERAL_TYPE, "read"); return READ_FAILED;
    }
}

// Follows the same bookkeeping as raw_initto: items read are cleared from refs and the number left
// is returned. The first item that fails to read or close ends the run, while one that cannot be
// opened is passed over.
static int raw_initfrom(TRNMcontext *ctx, void *handle, int n, const char **labels,
                        int32_t *types, void **refs, int32_t *counts)
{
    rawhandle *h = (rawhandle *)handle;
    int remaining = 0;
    for (int i = 0; i < n; i++)
        remaining += refs[i] != nullptr;
    for (int i = 0; i < n; i++) {
        if (!refs[i])
            continue;
        int32_t copy = h->flags;
        int c = h->begin(ctx, &copy, labels[i]);
        if (!c)
            continue;
        ctx->nbread = 0;
        uint32_t p = 0;
        // The reference is passed directly, with no cell in between, because the readers fill the
        // object it points to.
        int st = raw_readval(ctx, copy, &p, (uint32_t)types[i], refs[i], types);
        if (st != 0)
            initreaderr(ctx, labels[i] ? labels[i] : "", 0);
        // The file is closed after a failed read as well, before the result is looked at, so no
        // path leaves it open.
        int r = h->end(ctx, copy, c);
        if (r != 0 || st != 0) {
            if (counts)
                counts[i] = ctx->nbread;
            return remaining;
        }
        // A single value never touches nbread and so counts as 1; for sets, lists and tables the 1
        // taken off at the end of reading comes back here.
        if (counts)
            counts[i] = ctx->nbread + 1;
        refs[i] = nullptr;
        remaining--;
    }
    return remaining;
}

/* ---- Operation table ------------------------------------------------------------------ */

vliodriver vldrv_raw_ops[] = {
    {VLDRV_OPEN, (void *)raw_open},         {VLDRV_CLOSE, (void *)raw_close},
    {VLDRV_INITFROM, (void *)raw_initfrom}, {VLDRV_INITTO, (void *)raw_initto},
    {VLDRV_SYNTAX, (void *)"[noindex,align,noalign,append,all,slength=#]"},
    {0, nullptr}};
