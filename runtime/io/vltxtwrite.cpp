/*
 * The writer of the text data format: writes the items of an
 * "initialisations to" block as "label: value" lines on the run's current
 * output stream, in the form the reader (vltxtread.cpp) reads back. Long
 * values wrap: once a line holds 75 characters the next separator is a line
 * feed and a space.
 *
 * Update mode (called by the file driver with its handle, the old file open
 * as the current input while the new one is written beside it): the old
 * file is copied entry by entry with its comments and layout, the values of
 * the block's labels are replaced in place and the items the old file did
 * not hold are appended; items appended after a last value without
 * separator start on a line of their own. Nothing of the old file is
 * dropped: when an old label cannot be read or a value cannot be written,
 * the output is marked failed, so the driver keeps the old file as it was.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vlarray.h"
#include "vlextobj.h"
#include "vlmem.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrecord.h"
#include "vlstream.h"
#include "vltoken.h"
#include "vltxtdata.h"
#include "vltypes.h"

// Turns typed values into text through one recursive dispatcher, w_value, which picks a writer by
// the structure bits of a type word; writers for sets, lists, arrays and records call back into it
// for their elements. A running line length travels through these calls so that separators know
// when to wrap. Value writers return 0 or -1, and text already sent is not taken back after a
// failure. txt_initto drives the whole: it optionally merges into an old file entry by entry, then
// appends what is left, with cleared refs entries and a falling counter recording which items are
// done.
#define LINEMAX 75
#define MAXDIMS 64

/* ---- Output primitives --------------------------------------------------- */

static int put(TRNMcontext *ctx, const char *text, int *len)
{
    int n = (int)strlen(text);
    vlwrite_bytes(ctx, text, n);
    *len += n;
    return 0;
}

/* The separator between elements by the running line length. */
static void separator(TRNMcontext *ctx, int *len)
{
    // The test comes before writing, so a single long element may pass the limit. At length 74 a
    // space is written and the length becomes 75; the next separator then breaks the line.
    if (*len < LINEMAX) {
        put(ctx, " ", len);
    } else {
        // The length restarts at 2, counting the line feed as well as the space.
        vlwrite_bytes(ctx, "\n ", 2);
        *len = 2;
    }
}

static int is_bare(unsigned char c) { return (VLCTYPE(c) & VLC_WORD) != 0; }
static int is_print(unsigned char c) { return (VLCTYPE(c) & VLC_PRINT) != 0; }

// Maps codes 7 to 13 by position in the string: 7 gives a, 10 gives n, 13 gives r. Other codes
// give 0, which write_escaped takes as "no letter".
static int escape_letter(unsigned char c)
{
    static const char letters[] = "abtnvfr";
    return c >= 7 && c <= 13 ? letters[c - 7] : 0;
}

// Writes a double-quoted string with backslash escapes and returns the number of characters sent,
// quotes and escapes included. It is the last resort of txt_writestring, for text holding
// characters that plain quoting cannot carry.
static int write_escaped(TRNMcontext *ctx, const unsigned char *s)
{
    int n = 0;
    put(ctx, "\"", &n);
    for (; *s; s++) {
        char buf[8];
        // The quote and the backslash are tested first, since unescaped they would end the string
        // or start an escape.
        if (*s == '"' || *s == '\\')
            snprintf(buf, sizeof buf, "\\%c", *s);
        else if (is_print(*s) || *s == '\'')
            snprintf(buf, sizeof buf, "%c", *s);
        else if (escape_letter(*s))
            snprintf(buf, sizeof buf, "\\%c", escape_letter(*s));
        else
            snprintf(buf, sizeof buf, (s[1] >= '0' && s[1] <= '9') ? "\\%03o" : "\\%o", *s);
        // When a digit follows, the octal escape is padded to three digits so that the digit is
        // not read as part of it: byte 1 before '2' becomes \0012, while before a letter it is
        // just \1.
        put(ctx, buf, &n);
    }
    put(ctx, "\"", &n);
    return n;
}

// Chooses the lightest form that can hold the text: bare word, single quotes, double quotes, then
// escapes. Returns the characters written, which callers add to their line length.
int txt_writestring(TRNMcontext *ctx, const char *text)
{
    const unsigned char *s = (const unsigned char *)(text ? text : "");
    int n = 0;
    // Null and empty text both become '', because a bare empty word would leave nothing to read.
    if (!*s)
        return put(ctx, "''", &n), n;
    // Each flag stays 1 only while every character passes its test, so one pass settles which
    // forms are possible. printq differs from print by also accepting the apostrophe, which single
    // quotes could not enclose.
    int bare = 1, print = 1, printq = 1;
    for (const unsigned char *p = s; *p; p++) {
        bare &= is_bare(*p);
        print &= is_print(*p);
        printq &= is_print(*p) || *p == '\'';
    }
    if (bare)
        return put(ctx, (const char *)s, &n), n;
    const char *q = print ? "'" : printq ? "\"" : nullptr;
    if (!q)
        return write_escaped(ctx, s);
    put(ctx, q, &n);
    put(ctx, (const char *)s, &n);
    put(ctx, q, &n);
    return n;
}

/* ---- Values ---------------------------------------------------------------------- */

static int w_value(TRNMcontext *ctx, uint32_t t, void *v, const int32_t *types, int *len);
static int w_tab(TRNMcontext *ctx, uint32_t t, void *array, const int32_t *types, int *len);
static int w_lstab(TRNMcontext *ctx, void *list, const int32_t *types, int *len);

// Writes an object whose type supplies its own text conversion, quoted like a string.
static int w_modtype(TRNMcontext *ctx, uint32_t code, void *obj, int *len)
{
    char local[512];
    // The returned length excludes the terminator. A result of 512 therefore does not fit the
    // local buffer, and the conversion is repeated into a heap buffer of 513 bytes.
    int n = vltypetostr(ctx, (int)code, obj, local, (int)sizeof local);
    if (n < 0)
        return -1;
    char *text = local;
    if (n >= (int)sizeof local) {
        text = (char *)malloc((size_t)n + 1);
        if (!text || vltypetostr(ctx, (int)code, obj, text, n + 1) < 0) {
            free(text);
            return -1;
        }
    }
    *len += txt_writestring(ctx, text);
    // Only the heap buffer may be freed; text still points at local when the first conversion
    // fitted.
    if (text != local)
        free(text);
    return 0;
}

static int w_record(TRNMcontext *ctx, uint32_t t, void *record, const int32_t *types, int *len)
{
    // The descriptor starts with the field count, followed by one word per field.
    const int32_t *desc = types + VLI_DESC(t);
    int k = desc[0];
    // Brackets appear only from two fields on; a record with a single field is written as the bare
    // field value.
    if (k >= 2)
        put(ctx, "[", len);
    for (int j = 1; j <= k; j++) {
        if (j > 1)
            separator(ctx, len);
        uint32_t fw = (uint32_t)desc[j];
        vlcell cell;
        memset(&cell, 0, sizeof cell);
        vlgetfieldval(ctx, (int)VLI_CODE(t), record, (int)VLI_FIELDNO(fw), &cell);
        // The base passed down is the field's own word, desc + j, so the descriptor offset of a
        // nested record counts from that word and not from the start of types.
        if (w_value(ctx, VLI_FIELD(fw), &cell, desc + j, len) != 0)
            return -1;
    }
    if (k >= 2)
        put(ctx, "]", len);
    return 0;
}

// Writes a value of a named type by looking up its definition: 0 means a type with its own text
// conversion, a record goes to w_record, and anything else is resolved and sent back through
// w_value. An unknown type or a null reference fails.
static int w_typed(TRNMcontext *ctx, uint32_t t, void *v, const int32_t *types, int *len)
{
    uint32_t code = VLI_CODE(t);
    int known = 0;
    uint32_t def = txt_typedef(ctx, code, &known);
    // v is the address of a reference, not the object, so one level is removed here. write_item
    // has to supply such an address for named types.
    void *obj = *(void **)v;
    if (!known || !obj)
        return -1;
    if (def == 0)
        return w_modtype(ctx, code, obj, len);
    if (txt_isrecorddef(def))
        return w_record(ctx, t, obj, types, len);
    // Builds the resolved type word from the top ten bits of t and the low 17 bits of the
    // definition. A scalar result still wants the address of the value, hence v; a set, list or
    // array wants the object itself.
    uint32_t at = (t & 0xFFC00000u) | (def & 0x1FFFFu);
    return w_value(ctx, at, VLI_STRUCT(at) == 0x1000u ? v : obj, types, len);
}

static int w_scalar(TRNMcontext *ctx, uint32_t t, void *v, const int32_t *types, int *len)
{
    char buf[32];
    switch (VLI_CODE(t)) {
    case VLTY_INT:
    case VLTY_BOOL:
        snprintf(buf, sizeof buf, "%d", (int)*(int32_t *)v);
        return put(ctx, buf, len);
    case VLTY_REAL: {
        // The number goes straight to the stream, so the count that vlprintf returns is added to
        // the length by hand; a count of zero or less is a failure.
        int n = vlprintf(ctx, "%r", *(double *)v);
        *len += n > 0 ? n : 0;
        return n > 0 ? 0 : -1;
    }
    case VLTY_STRING:
        /* a string variable's 4-byte slot or a cell (whose low half is the
         * same word) */
        *len += txt_writestring(ctx, (const char *)vlrefget(v));
        return 0;
    default:
        break;
    }
    // Codes below VLTY_FIRSTTYPE that have no case above cannot be written; the rest are named
    // types.
    if (VLI_CODE(t) < VLTY_FIRSTTYPE) {
        vlerror(ctx, VLE_GENERAL_TYPE, "write");
        return -1;
    }
    return w_typed(ctx, t, v, types, len);
}

/* An element's value from a set, list or array cell, as writeset takes it. */
static int w_element(TRNMcontext *ctx, uint32_t et, vlcell *cell, const int32_t *types,
                     int *len)
{
    // Scalars are passed by the address of their cell, structured values by the pointer the cell
    // holds, matching what w_value expects for each.
    return w_value(ctx, et, VLI_STRUCT(et) == 0x1000u ? (void *)cell : cell->p, types, len);
}

// A general set is written element by element, a range set by its bounds alone: 3..8 gives [3 8],
// a single element 5 gives [5], and an empty set gives []. The set's actual element type must
// match the type word.
static int w_set(TRNMcontext *ctx, uint32_t t, void *set, const int32_t *types, int *len)
{
    uint32_t st = (uint32_t)TRNMgetsettype(set);
    if (VLTY_CODE(st) != VLI_CODE(t)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writeset");
        return -1;
    }
    uint32_t et = VLI_ELEM(t);
    int size = TRNMgetsetsize(set);
    put(ctx, "[", len);
    if (st & VLTY_GENERAL) {
        for (int p = 1; p <= size; p++) {
            vlcell cell;
            memset(&cell, 0, sizeof cell);
            vlgetelsetval(ctx, set, p, &cell);
            if (p > 1)
                separator(ctx, len);
            if (w_element(ctx, et, &cell, types, len) != 0)
                return -1;
        }
    } else if (size >= 1) {
        char buf[32];
        snprintf(buf, sizeof buf, "%d", TRNMgetfirstsetndx(set));
        put(ctx, buf, len);
        if (size >= 2) {
            snprintf(buf, sizeof buf, " %d", TRNMgetlastsetndx(set));
            put(ctx, buf, len);
        }
    }
    put(ctx, "]", len);
    return 0;
}

static int w_list(TRNMcontext *ctx, uint32_t t, void *list, const int32_t *types, int *len)
{
    // Code 0 marks a list of arrays to be written as one table with a column per array, not as a
    // list of elements.
    if (VLI_CODE(t) == 0)
        return w_lstab(ctx, list, types, len);
    if (VLTY_CODE(TRNMgetlisttype(list)) != VLI_CODE(t)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writeset");
        return -1;
    }
    uint32_t et = VLI_ELEM(t);
    put(ctx, "[", len);
    void *elt = nullptr;
    int type = 0, first = 1;
    vlcell cell;
    memset(&cell, 0, sizeof cell);
    // The iterator starts from a null element and returns null at the end, so an empty list gives
    // []. The cell is cleared again after each element so that nothing of the previous value is
    // left in it.
    while ((elt = TRNMgetnextlistelt(list, elt, &type, &cell)) != nullptr) {
        if (!first)
            separator(ctx, len);
        first = 0;
        if (w_element(ctx, et, &cell, types, len) != 0)
            return -1;
        memset(&cell, 0, sizeof cell);
    }
    put(ctx, "]", len);
    return 0;
}

// The meaning of v depends on the structure: for a scalar it is the address of the value, for
// arrays, sets and lists it is the object itself. Null fails in either case.
static int w_value(TRNMcontext *ctx, uint32_t t, void *v, const int32_t *types, int *len)
{
    if (!v)
        return -1;
    switch (VLI_STRUCT(t)) {
    case 0x1000u:
        return w_scalar(ctx, t, v, types, len);
    case 0x2000u:
        return w_tab(ctx, t, v, types, len);
    case 0x3000u:
        return w_set(ctx, t, v, types, len);
    case 0x4000u:
        return w_list(ctx, t, v, types, len);
    default:
        return -1;
    }
}

/* ---- Arrays ------------------------------------------------------------------------- */

typedef struct tabinfo {
    int dim;
    void *sets[MAXDIMS];
    uint32_t idxword[MAXDIMS];
} tabinfo;

// Must be paired with tab_done after success. A failure returns before any position index is
// switched on, so nothing is to be undone then.
static int tab_init(TRNMcontext *ctx, void *array, tabinfo *ti)
{
    ti->dim = TRNMgetarrdim(array);
    if (ti->dim < 1 || ti->dim > MAXDIMS)
        return -1;
    TRNMgetarrsets(array, ti->sets);
    for (int k = 0; k < ti->dim; k++) {
        ti->idxword[k] = VLI_ELEM((uint32_t)TRNMgetsettype(ti->sets[k]));
        // The first dimension is left out here and in tab_done alike; both loops must cover the
        // same sets to keep the on and off calls balanced.
        if (k > 0)
            vlsetposindex_on(ctx, ti->sets[k]);
    }
    return 0;
}

static void tab_done(TRNMcontext *ctx, tabinfo *ti)
{
    for (int k = ti->dim - 1; k > 0; k--)
        vlsetposindex_off(ctx, ti->sets[k]);
}

// Writes one index tuple, such as (1 2), with a trailing space, so the caller puts the value
// directly after it without calling separator.
static int w_tuple(TRNMcontext *ctx, tabinfo *ti, const int32_t *tuple, const int32_t *types,
                   int *len)
{
    put(ctx, "(", len);
    for (int k = 0; k < ti->dim; k++) {
        if (k > 0)
            separator(ctx, len);
        vlcell cell;
        memset(&cell, 0, sizeof cell);
        vlgetelsetval(ctx, ti->sets[k], tuple[k], &cell);
        if (w_value(ctx, ti->idxword[k], &cell, types, len) != 0)
            return -1;
    }
    put(ctx, ") ", len);
    return 0;
}

// True when only the last index moved, and by exactly one: (1 2) to (1 3) qualifies, while (1 2)
// to (2 1) and (1 2) to (1 4) do not.
static int in_sequence(int dim, const int32_t *prev, const int32_t *cur)
{
    for (int k = 0; k < dim - 1; k++)
        if (prev[k] != cur[k])
            return 0;
    return cur[dim - 1] == prev[dim - 1] + 1;
}

// Writes the existing entries, leaving out a tuple that the reader can infer from the one before.
// With values 5, 6 and 7 at (1 1), (1 2) and (2 1), the result is [(1 1) 5 6 (2 1) 7].
static int w_entries(TRNMcontext *ctx, uint32_t t, void *array, tabinfo *ti,
                     const int32_t *types, int *len)
{
    uint32_t vt = VLI_ELEM(t);
    // Tuples may be left out only if the array type lacks this flag and no index set is general;
    // otherwise the next index is not simply the last one plus one, and every tuple is written.
    int seq = !(TRNMgetarrtype(array) & 0x20000);
    for (int k = 0; k < ti->dim; k++)
        seq &= !(TRNMgetsettype(ti->sets[k]) & VLTY_GENERAL);
    int32_t tuple[MAXDIMS], prev[MAXDIMS];
    put(ctx, "[", len);
    int more = TRNMgetfirstarrtruentry(array, tuple) == 0, first = 1;
    while (more) {
        if (!first)
            separator(ctx, len);
        // The test of first must stay in front: prev holds nothing until one entry has been
        // written.
        if ((first || !seq || !in_sequence(ti->dim, prev, tuple)) &&
            w_tuple(ctx, ti, tuple, types, len) != 0)
            return -1;
        vlcell cell;
        memset(&cell, 0, sizeof cell);
        if (vlgetarrval(ctx, array, tuple, &cell) != 0 ||
            w_element(ctx, vt, &cell, types, len) != 0)
            return -1;
        // Saved before the tuple is advanced in place by the next call.
        memcpy(prev, tuple, sizeof(int32_t) * (size_t)ti->dim);
        first = 0;
        more = TRNMgetnextarrtruentry(array, tuple) == 0;
    }
    put(ctx, "]", len);
    return 0;
}

static int w_tab(TRNMcontext *ctx, uint32_t t, void *array, const int32_t *types, int *len)
{
    if (VLTY_CODE(TRNMgetarrtype(array)) != VLI_CODE(t)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writetab");
        return -1;
    }
    tabinfo ti;
    if (tab_init(ctx, array, &ti) != 0)
        return -1;
    // The result is held until tab_done has run, so the position indexes are released after a
    // failed entry too.
    int r = w_entries(ctx, t, array, &ti, types, len);
    tab_done(ctx, &ti);
    return r;
}

/* ---- Tables of several arrays -------------------------------------------------------- */

typedef struct lscursor {
    void *array;
    uint32_t word;
    int done;
    int32_t tuple[MAXDIMS];
} lscursor;

/* The smallest tuple among the cursors not finished: its index, -1 none. */
static int smallest(lscursor *c, int n, int dim)
{
    int best = -1;
    for (int j = 0; j < n; j++)
        if (!c[j].done && (best < 0 || TRNMcmpindices(dim, c[j].tuple, c[best].tuple) < 0))
            best = j;
    return best;
}

// Writes one row and advances just those cursors that stand on cur; an array without an entry
// there contributes a star to keep the columns aligned.
static int lstab_row(TRNMcontext *ctx, lscursor *c, int n, tabinfo *ti, const int32_t *cur,
                     const int32_t *types, int *len)
{
    put(ctx, "[", len);
    for (int j = 0; j < n; j++) {
        if (j > 0)
            separator(ctx, len);
        if (c[j].done || TRNMcmpindices(ti->dim, c[j].tuple, (int *)cur) != 0) {
            put(ctx, "*", len);
            continue;
        }
        vlcell cell;
        memset(&cell, 0, sizeof cell);
        if (vlgetarrval(ctx, c[j].array, c[j].tuple, &cell) != 0 ||
            w_element(ctx, c[j].word, &cell, types, len) != 0)
            return -1;
        c[j].done = TRNMgetnextarrtruentry(c[j].array, c[j].tuple) != 0;
    }
    put(ctx, "]", len);
    return 0;
}

// Merges the cursors: with 10, 11 at 1, 2 in one array and 20, 21 at 2, 3 in another, the result
// is [(1) [10 *] (2) [11 20] (3) [* 21]]. Each round moves at least the cursor that supplied the
// tuple, so the loop ends.
static int lstab_rows(TRNMcontext *ctx, lscursor *c, int n, tabinfo *ti, const int32_t *types,
                      int *len)
{
    put(ctx, "[", len);
    int b = smallest(c, n, ti->dim);
    while (b >= 0) {
        int32_t cur[MAXDIMS];
        // A copy is needed because lstab_row advances the very cursor the tuple came from, while
        // later columns still compare against it.
        memcpy(cur, c[b].tuple, sizeof(int32_t) * (size_t)ti->dim);
        if (w_tuple(ctx, ti, cur, types, len) != 0 ||
            lstab_row(ctx, c, n, ti, cur, types, len) != 0)
            return -1;
        b = smallest(c, n, ti->dim);
        if (b >= 0)
            separator(ctx, len);
    }
    put(ctx, "]", len);
    return 0;
}

static int w_lstab(TRNMcontext *ctx, void *list, const int32_t *types, int *len)
{
    int n = TRNMgetlistsize(list);
    // At least one element is requested, so that a null result means lack of memory and not an
    // empty list.
    lscursor *c = (lscursor *)calloc((size_t)(n > 0 ? n : 1), sizeof(lscursor));
    if (!c)
        return -1;
    int k = 0, type = 0;
    void *elt = nullptr;
    vlcell cell;
    while (k < n && (elt = TRNMgetnextlistelt(list, elt, &type, &cell)) != nullptr) {
        if (VLTY_STRUCT(type) != VLTY_ARRAY || !cell.p) {
            vlerror(ctx, VLE_INTERNAL_TYPE, "writelstab");
            free(c);
            return -1;
        }
        c[k].array = cell.p;
        // The element word is made from the array's own type code, marked as a scalar.
        c[k].word = VLTY_CODE(TRNMgetarrtype(cell.p)) | 0x1000u;
        c[k].done = TRNMgetfirstarrtruentry(cell.p, c[k].tuple) != 0;
        k++;
    }
    tabinfo ti;
    int r = -1;
    // Dimension and index sets come from the first array only, so the others must be indexed by
    // the same sets. An empty list has no array to ask and is a failure.
    if (k > 0 && tab_init(ctx, c[0].array, &ti) == 0) {
        r = lstab_rows(ctx, c, k, &ti, types, len);
        tab_done(ctx, &ti);
    }
    free(c);
    return r;
}

/* ---- Public value writers ----------------------------------------------------------- */

static int result_of(int r, int len) { return r != 0 ? 0 : len > 0 ? len : 1; }

int writeset(TRNMcontext *ctx, uint32_t t, void *v, const int32_t *types)
{
    int len = 0;
    return result_of(w_value(ctx, t, v, types, &len), len);
}

int writetab(TRNMcontext *ctx, uint32_t t, void *array, const int32_t *types)
{
    int len = 0;
    return result_of(w_tab(ctx, t, array, types, &len), len);
}

int writelstab(TRNMcontext *ctx, void *list, const int32_t *types)
{
    int len = 0;
    return result_of(w_lstab(ctx, list, types, &len), len);
}

/* ---- Items -------------------------------------------------------------------------- */

/* The value location of an item as writeset takes it. */
static int write_item(TRNMcontext *ctx, uint32_t t, void *ref, const int32_t *types)
{
    void *cell = ref;
    // w_typed removes one level of reference, so an item of a named type is passed as the address
    // of a local pointer; other items already refer to what w_value expects.
    void *loc = (VLI_STRUCT(t) == 0x1000u && VLI_CODE(t) >= VLTY_FIRSTTYPE) ? (void *)&cell : ref;
    return writeset(ctx, t, loc, types);
}

// Reports the label with the position in the current input and the name of the output.
static void write_failed(TRNMcontext *ctx, const char *label)
{
    int mode = 0, line = 0, column = 0;
    const char *in = nullptr;
    vlgetstreaminfo(ctx, &mode, &line, &column, nullptr, &in);
    // The mode variable selects the stream to describe, so it is set anew before asking about the
    // output.
    mode = VLF_WRITE;
    const char *out = nullptr;
    vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, &out);
    vlerror(ctx, VLE_WRITE_LABEL_AT, label, line, column, out ? out : "");
}

static const char *output_name(TRNMcontext *ctx)
{
    int mode = VLF_WRITE;
    const char *out = nullptr;
    vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, &out);
    return out ? out : "";
}

static void encoding_header(TRNMcontext *ctx)
{
    int e = vlgetenc(ctx, VLF_WRITE);
    // Encodings numbered below 6, or without a name, get no header line.
    if (e >= 6) {
        const char *name = TNLSgetencname(e);
        if (name)
            vlprintf(ctx, "!@encoding:%s\n", name);
    }
}

/* Append every item left: -1 after a failure (reported), else 0. */
static int append_items(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                        void **refs, int *left)
{
    for (int i = 0; i < n && *left > 0; i++) {
        // A null reference marks an item already written or one never requested; neither is
        // counted in left.
        if (!refs[i])
            continue;
        txt_writestring(ctx, labels[i]);
        vlwrite_bytes(ctx, ": ", 2);
        if (write_item(ctx, (uint32_t)types[i], refs[i], types) <= 0) {
            write_failed(ctx, labels[i]);
            return -1;
        }
        vlwrite_bytes(ctx, "\n", 1);
        // Clearing the reference and lowering the count go together, so left keeps matching the
        // number of non-null references.
        refs[i] = nullptr;
        (*left)--;
    }
    return 0;
}

/* ---- Update mode --------------------------------------------------------------------- */

/* Header comments of the old file: copied, an encoding line honoured is
 * written cut after its last non-blank character and switches the output. */
static int copy_hdrline(TRNMcontext *ctx, txtcopy *cp, char *buf, int n)
{
    char line[250];
    // The line is copied before txt_encodingline receives buf, and output is made from the copy. n
    // must be below 250 to leave room for the terminator.
    memcpy(line, buf, (size_t)n);
    line[n] = 0;
    // Eleven characters are the ten of the keyword plus one separator, which must be present
    // before buf[10] is tested.
    if (n >= 11 && strncmp(buf, "!@encoding", 10) == 0 &&
        (buf[10] == ':' || buf[10] == '=' || buf[10] == ' ')) {
        if (!txt_encodingline(ctx, buf, n))
            return 0; /* dropped; its line feed follows as a blank */
        // Trims trailing blanks: "!@encoding:utf-8" followed by two spaces has n = 18 and is cut
        // to 16.
        int m = n;
        while (m > 0 && (VLCTYPE(line[m - 1]) & VLC_SPACE))
            m--;
        line[m] = 0;
        // Characters pending in the copy buffer must go out before the direct write, or they would
        // land after this line.
        txtcopy_flush(ctx, cp);
        vlprintf(ctx, "%s", line);
        // Switched only after the line is written, so the encoding line itself still goes out in
        // the previous encoding. The name starts after the separator and any blanks.
        vlsetenc(ctx, VLF_WRITE, buf + 11 + strspn(buf + 11, " \t"));
        return 1;
    }
    for (int i = 0; i < n; i++)
        txtcopy_put(ctx, cp, line[i]);
    return 0;
}

// Copies the old header to the output. update_mode writes its own encoding line when the result is
// 0.
int txt_copyheader(TRNMcontext *ctx)
{
    txtcopy cp;
    cp.copy = 1;
    cp.len = 0;
    int r = txt_header(ctx, &cp, copy_hdrline);
    txtcopy_flush(ctx, &cp);
    return r;
}

// Keeps the old file's quoting where it can: single-quoted and bare labels are put back as they
// were, while double-quoted ones go through txt_writestring, which restores escapes where the text
// needs them.
static void put_label(TRNMcontext *ctx, const char *label, int quote)
{
    if (quote == '\'')
        vlprintf(ctx, "'%s'", label);
    else if (quote == '"')
        txt_writestring(ctx, label);
    else
        vlprintf(ctx, "%s", label);
}

/* The rest of the old file, unchanged; last receives its last character. */
static void copy_tail(TRNMcontext *ctx, int *last)
{
    txtcopy cp;
    cp.copy = 1;
    cp.len = 0;
    // The current character is only looked at here; vlread_char steps past it and delivers the
    // following one, with 0 at the end.
    int c = vlnextchar(ctx);
    while (c != 0) {
        *last = c;
        txtcopy_put(ctx, &cp, c);
        vlread_char(ctx, &c);
    }
    txtcopy_flush(ctx, &cp);
}

// Returns the first match, or -1. Comparing pointers first saves the string comparison for
// identical labels.
static int find_item(int n, const char **labels, const char *label)
{
    for (int i = 0; i < n; i++)
        if (labels[i] == label || strcmp(labels[i], label) == 0)
            return i;
    return -1;
}

// State of one update run. The written flags tell an item already replaced, whose reference is now
// null, from one that had no reference to begin with.
typedef struct upd {
    int n;
    const char **labels;
    int32_t *types;
    void **refs;
    char *written;
    int left;
    int last; /* last character copied or written */
} upd;

/* The value of an old entry: copied, or replaced by the item's value.
 * -1 after a write failure. */
static int update_value(TRNMcontext *ctx, upd *u, const char *label)
{
    int i = find_item(u->n, u->labels, label);
    // A second entry with the same label is reported, and its old value is then copied like that
    // of an unknown label.
    if (i >= 0 && u->written[i]) {
        int mode = 0, line = 0;
        vlgetstreaminfo(ctx, &mode, &line, nullptr, nullptr, nullptr);
        txt_duplicate(ctx, label, line, output_name(ctx));
    }
    if (i < 0 || u->written[i] || !u->refs[i]) {
        txt_skipvalue(ctx, 0, 1);
        return 0;
    }
    // Reads past the old value without copying it, so the new value takes its place between the
    // separators already copied.
    txt_skipvalue_cp(ctx, 0, nullptr);
    if (write_item(ctx, (uint32_t)u->types[i], u->refs[i], u->types) <= 0) {
        write_failed(ctx, label);
        return -1;
    }
    // The cleared reference keeps append_items from writing the item a second time.
    u->written[i] = 1;
    u->refs[i] = nullptr;
    u->left--;
    return 0;
}

static int is_space(int c) { return c != 0 && (VLCTYPE(c) & VLC_SPACE) != 0; }

/* Whether the output so far ends with a blank, so that an appended label
 * cannot merge with the last value. Unknown (the buffer was just handed
 * over) counts as no: an extra line feed is harmless. */
static int ends_line(TRNMcontext *ctx)
{
    vlstream *s = vlgetstreamstate(ctx)->curout;
    return s && s->position > 0 && is_space(VLS_DATA(s)[s->position - 1]);
}

/* Copy separators; the next character. */
static int copy_sep(TRNMcontext *ctx)
{
    txtcopy cp;
    cp.copy = 1;
    cp.len = 0;
    int c = txt_separators(ctx, &cp);
    // Flushed before returning, because callers write directly to the stream next and the order
    // must hold.
    txtcopy_flush(ctx, &cp);
    return c;
}

/* Rewrite the old file's entries: 0 when the tail is reached, -1 after a
 * write failure. */
static int update_entries(TRNMcontext *ctx, upd *u)
{
    // Stops once no item is waiting; the remaining entries then need no parsing and are copied by
    // copy_tail.
    while (u->left > 0) {
        if (copy_sep(ctx) == 0)
            return 0;
        const char *label = nullptr;
        int quote = 0;
        if (txt_readlabel(ctx, &label, &quote) != 0)
            return -1; /* reported: the old file stays as it is */
        put_label(ctx, label, quote);
        // Without a colon this is not an entry that can be replaced. Returning 0 leaves the rest,
        // from this character on, to copy_tail unchanged.
        if (copy_sep(ctx) != ':')
            return 0;
        int next = 0;
        // copy_sep stops in front of the colon, so it is consumed here and written by hand.
        vlread_char(ctx, &next);
        vlwrite_bytes(ctx, ":", 1);
        if (copy_sep(ctx) == 0)
            return 0;
        if (update_value(ctx, u, label) != 0)
            return -1;
    }
    return 0;
}

// Runs in output order: header, rewritten entries, untouched tail, then a line feed if items are
// still to be appended. The appending itself is left to txt_initto, which does it only when this
// returns 0.
static int update_mode(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                       void **refs, int *left)
{
    upd u;
    u.n = n;
    u.labels = labels;
    u.types = types;
    u.refs = refs;
    u.left = *left;
    u.last = '\n';
    u.written = (char *)calloc((size_t)(n > 0 ? n : 1), 1);
    if (!u.written)
        return -1;
    if (!txt_copyheader(ctx))
        encoding_header(ctx);
    int r = update_entries(ctx, &u);
    if (r != 0) {
        /* A half rewritten file must not replace the old one. */
        vlstream *out = vlgetstreamstate(ctx)->curout;
        if (out)
            out->mode |= VLF_FAILED;
    }
    if (r == 0) {
        copy_tail(ctx, &u.last);
        if (u.left > 0 && !ends_line(ctx))
            vlwrite_bytes(ctx, "\n", 1);
    }
    free(u.written);
    *left = u.left;
    return r;
}

// Returns the number of items not written, so 0 means complete success. The caller's refs array is
// changed: entries that were written become null.
int txt_initto(TRNMcontext *ctx, void *handle, int n, const char **labels, int32_t *types,
               void **refs)
{
    int left = 0;
    for (int i = 0; i < n; i++)
        left += refs[i] != nullptr;
    int mode = VLF_WRITE;
    vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr);
    int r = 0;
    // Updating needs both a handle and an output opened with the backup flag; otherwise a new text
    // is started with its encoding line.
    if (handle && (mode & VLF_BACKUP))
        r = update_mode(ctx, n, labels, types, refs, &left);
    else
        encoding_header(ctx);
    if (r == 0)
        append_items(ctx, n, labels, types, refs, &left);
    vlwrite_flush(ctx);
    return left;
}
