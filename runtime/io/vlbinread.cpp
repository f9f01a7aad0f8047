/*
 * Reading the "bin" data format (vlbin.h) back into the items of an
 * initialisations block: the token reader, the skipping of values nobody
 * wants, one reader per kind of value (scalars, records, sets, lists,
 * arrays, tables of several arrays) and the driver's operation 5 in its
 * two modes (labelled entries of one file, or one file per item).
 *
 * The data is untrusted: every count and length is checked against what
 * the stream really holds (strings are taken in pieces, so a huge length
 * in a short file ends at its end), and every refusal is a message and a
 * failure, never a crash.
 */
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

// Decodes a tagged byte stream into items whose type words say what to expect. bin_initfrom picks
// the labelled or the per-item loop; both read a first token and hand it to bin_readval, which
// dispatches on the structure bits to the array, set, list or scalar readers, and these call
// bin_readval again for their parts. A value reader is given its first token already read and
// pulls the rest from the current stream of ctx. The readers share ctx->nbread, the running
// element count, and refs, where an entry set to null marks an item as done. Value readers return
// 0 or this code.
#define READ_FAILED 11

static const char k_eof[] = "unexpected end of file";
static const char k_corrupt[] = "datafile corrupted";

static void read_error(TRNMcontext *ctx, const char *what)
{
    vlerror(ctx, VLE_READ_ERROR, vlrttext(what));
}

/* ---- Tokens ---------------------------------------------------------------- */

static int token_error(TRNMcontext *ctx, vlbintoken *t, const char *what)
{
    // The message is raised here and the kind then carries the failure, so callers seeing
    // VLBIN_TK_ERROR just return without reporting it again.
    read_error(ctx, what);
    t->kind = VLBIN_TK_ERROR;
    return t->kind;
}

// The low part of the lead byte is the number of bytes stored, most significant first, with the
// missing low-order bytes taken as zero. For example 0x82 0x3F 0xF0 gives the bits
// 0x3FF0000000000000, which is 1.0, and a bare 0x80 gives 0.0.
static int read_real(TRNMcontext *ctx, vlbintoken *t, int lead)
{
    int n = lead - 0x80;
    // Keeps the read below inside the eight bytes of b, whatever lead the caller passes.
    if (n > 8)
        return token_error(ctx, t, k_corrupt);
    unsigned char b[8] = {0};
    if (n > 0 && vlread_bytes(ctx, b, n) != n)
        return token_error(ctx, t, k_eof);
    uint64_t bits = 0;
    // Going through shifts rather than copying b makes the result independent of the byte order of
    // the machine.
    for (int j = 0; j < 8; j++)
        bits = (bits << 8) | b[j];
    memcpy(&t->r, &bits, 8);
    t->kind = VLBIN_TK_REAL;
    return t->kind;
}

// The low three bits of the lead hold the byte count less one and bit 3 the sign; the magnitude
// follows, least significant byte first. Thus 0x41 0x2C 0x01 is 300 and 0x49 0x2C 0x01 is -300.
static int read_int(TRNMcontext *ctx, vlbintoken *t, int lead)
{
    int k = (lead & 7) + 1;
    if (k > 4)
        return token_error(ctx, t, k_corrupt);
    unsigned char b[4] = {0};
    if (vlread_bytes(ctx, b, k) != k)
        return token_error(ctx, t, k_eof);
    uint32_t u = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    // The negation is done unsigned: a magnitude of 0x80000000 then yields the lowest 32-bit
    // integer without a signed overflow.
    t->i = (int32_t)((lead & 8) ? (uint32_t)0 - u : u);
    t->kind = VLBIN_TK_INT;
    return t->kind;
}

// Lengths 0 to 30 fit in the lead byte, so 0xBF is followed by an integer token holding the length
// less 31: 0xBF 0x05 announces 36 bytes. The text itself is left in the stream.
static int long_string(TRNMcontext *ctx, vlbintoken *t)
{
    vlbintoken n;
    if (bin_readtoken(ctx, &n) == VLBIN_TK_ERROR) {
        t->kind = VLBIN_TK_ERROR;
        return t->kind;
    }
    // A real or any other token cannot be a length, and its own bytes are not skipped because the
    // failure ends the read.
    if (n.kind != VLBIN_TK_INT) {
        vlerror(ctx, VLE_NUMBER_EXPECTED);
        t->kind = VLBIN_TK_ERROR;
        return t->kind;
    }
    /* A negative or overflowing length is corrupt data. */
    if (n.i < -31 || n.i > 0x7FFFFFFF - 31)
        return token_error(ctx, t, k_corrupt);
    // The range test above keeps this sum between 0 and 0x7FFFFFFF, so the readers of the text
    // never see a negative length.
    t->i = n.i + 31;
    t->kind = VLBIN_TK_STRING;
    return t->kind;
}

// For a string just the length is read: the caller must take the t->i bytes with read_text,
// skip_bytes or its own read before asking for another token, or the text would be decoded as
// tokens. The other kinds are complete on return.
int bin_readtoken(TRNMcontext *ctx, vlbintoken *t)
{
    unsigned char b;
    t->i = 0;
    t->r = 0;
    if (vlread_bytes(ctx, &b, 1) != 1)
        return token_error(ctx, t, k_eof);
    switch (b >> 5) {
    case 0: t->kind = VLBIN_TK_INT; t->i = b; return t->kind;
    // Small negatives count down from -1, so 0x20 is -1, 0x25 is -6 and 0x3F is -32.
    case 1: t->kind = VLBIN_TK_INT; t->i = -1 - (b - 0x20); return t->kind;
    case 2: return read_int(ctx, t, b);
    case 3: return token_error(ctx, t, k_corrupt);
    case 4: return b > 0x88 ? token_error(ctx, t, k_corrupt) : read_real(ctx, t, b);
    case 5:
        if (b == 0xBF)
            return long_string(ctx, t);
        t->kind = VLBIN_TK_STRING;
        t->i = b - 0xA0;
        return t->kind;
    case 6: t->kind = VLBIN_TK_BOOL; t->i = b & 1; return t->kind;
    // Codes above VLBIN_CLOSEIDX are passed on as control tokens; it is up to the caller to refuse
    // them.
    default: t->kind = VLBIN_TK_CTRL; t->i = b - 0xE0; return t->kind;
    }
}

static int is_ctrl(const vlbintoken *t, int code)
{
    return t->kind == VLBIN_TK_CTRL && t->i == code;
}

/* The L bytes of a string token interned (null for the empty text):
 * 0, or 1 after "unexpected end of file". Read in pieces so that a length
 * beyond the data fails at the data's end without a huge allocation. */
static int read_text(TRNMcontext *ctx, int32_t len, const char **out)
{
    *out = nullptr;
    char local[512];
    // Short texts stay in the stack buffer. The heap is used once more than 512 bytes have really
    // arrived, and buf differs from local exactly while a heap block is owned.
    char *buf = local;
    size_t cap = sizeof local, have = 0;
    while (have < (size_t)len) {
        if (have == cap) {
            // Doubles the buffer but stops at the announced length: for 2000 bytes the capacity
            // goes 512, 1024, 2000.
            size_t ncap = cap * 2 < (size_t)len ? cap * 2 : (size_t)len;
            char *nb = (char *)malloc(ncap);
            if (!nb) {
                vlerror(ctx, VLE_NOMEM);
                // Leaving the loop here keeps have below len, so the common failure path below
                // also frees the old buffer, which is still the one in buf.
                break;
            }
            memcpy(nb, buf, have);
            if (buf != local)
                free(buf);
            buf = nb;
            cap = ncap;
        }
        size_t want = cap - have < (size_t)len - have ? cap - have : (size_t)len - have;
        int got = vlread_bytes(ctx, buf + have, (int)want);
        // A short read is not yet a failure; the loop asks again and gives up when nothing more
        // comes.
        if (got <= 0)
            break;
        have += (size_t)got;
    }
    int failed = have < (size_t)len;
    if (failed) {
        read_error(ctx, k_eof);
    } else if (ctx->model) {
        // Interning gives equal texts the same pointer, which find_label relies on, and lets the
        // local buffer be released. Without a model the bytes are still consumed and the result
        // stays null.
        htentry *e = vlfindstring(&ctx->model->dict, buf, len, 1);
        *out = e ? e->name : nullptr;
    }
    if (buf != local)
        free(buf);
    return failed;
}

/* ---- Skipping --------------------------------------------------------------- */

static int skip_bytes(TRNMcontext *ctx, int32_t len)
{
    // The text is read and dropped in blocks, so its length has no effect on memory use.
    char buf[512];
    while (len > 0) {
        int want = len < (int32_t)sizeof buf ? len : (int)sizeof buf;
        if (vlread_bytes(ctx, buf, want) != want)
            return 1;
        len -= want;
    }
    return 0;
}

/* Skips the rest of a value whose first token is t, from bracket depth
 * b: 0, or 1 when the data ended or was corrupt. */
static int skip_from(TRNMcontext *ctx, vlbintoken *t, int b)
{
    // b counts open square brackets and p open index brackets; the value ends when neither is
    // above zero. A lone scalar therefore ends at once, while [ 1 ( 2 ) 3 ] runs until the last
    // bracket brings b back to 0. Callers already inside a bracket pass b as 1.
    int p = 0;
    for (;;) {
        if (t->kind == VLBIN_TK_ERROR)
            return 1;
        // The text has to be taken out of the stream here, otherwise brackets inside it would be
        // counted.
        if (t->kind == VLBIN_TK_STRING && skip_bytes(ctx, t->i) != 0)
            return 1;
        if (t->kind == VLBIN_TK_CTRL) {
            int c = t->i;
            // A label or an unknown code cannot belong to a value, so skipping stops there even
            // with brackets open.
            if (c == VLBIN_LABEL || c > VLBIN_CLOSEIDX)
                return 0;
            b += c == VLBIN_OPEN ? 1 : c == VLBIN_CLOSE ? -1 : 0;
            p += c == VLBIN_OPENIDX ? 1 : c == VLBIN_CLOSEIDX ? -1 : 0;
        }
        if (b <= 0 && p <= 0)
            return 0;
        // The result needs no test, as an error token is caught at the top of the loop.
        bin_readtoken(ctx, t);
    }
}

/* ---- Values ------------------------------------------------------------------ */

static int bin_readval(TRNMcontext *ctx, vlbintoken *t, uint32_t type, void *target,
                       const int32_t *types, int wordbool);

// Makes the element's type word from that of its container: bits 12 to 16 are replaced by the
// entity structure, while the type code in the low bits and the description offset from bit 22 up
// are kept.
static uint32_t elem_word(uint32_t type) { return (type & ~0x1F000u) | VLTY_ENTITY; }

static int read_int_value(TRNMcontext *ctx, const vlbintoken *t, int32_t *target)
{
    *target = 0;
    // A real is refused even when its value is whole; the target has already been set to 0.
    if (t->kind != VLBIN_TK_INT) {
        read_error(ctx, "integer expected");
        return READ_FAILED;
    }
    *target = t->i;
    return 0;
}

// Integer tokens are accepted and converted, so a real target can be filled from either number
// kind.
static int read_real_value(TRNMcontext *ctx, const vlbintoken *t, double *target)
{
    *target = 0.0;
    if (t->kind == VLBIN_TK_INT)
        *target = t->i;
    else if (t->kind == VLBIN_TK_REAL)
        *target = t->r;
    else {
        read_error(ctx, "number expected");
        return READ_FAILED;
    }
    return 0;
}

// Booleans take a 4-byte word in items and cells but one byte in array entries and record fields.
// A wrong wordbool would overwrite the neighbours of a byte or leave three bytes of a word unset.
static void store_bool(void *target, int v, int wordbool)
{
    if (wordbool)
        *(int32_t *)target = v ? 1 : 0;
    else
        *(unsigned char *)target = v ? 1 : 0;
}

/* Booleans are stored as 0 or 1 whatever integer the data holds, so that
 * a true value never turns false through a later bit operation. */
static int read_bool_value(TRNMcontext *ctx, const vlbintoken *t, void *target, int wordbool)
{
    int v = 0, ok = 1;
    switch (t->kind) {
    case VLBIN_TK_BOOL: v = t->i; break;
    case VLBIN_TK_REAL: v = t->r != 0.0; break;
    case VLBIN_TK_INT: v = t->i != 0; break;
    case VLBIN_TK_STRING: {
        const char *s = nullptr;
        // The text must be consumed in order to be judged. Any text other than these two spellings
        // is false, not an error.
        if (read_text(ctx, t->i, &s) != 0)
            ok = 0;
        else
            v = s && (strcmp(s, "true") == 0 || strcmp(s, "TRUE") == 0);
        break;
    }
    default: ok = 0; break;
    }
    store_bool(target, ok ? v : 0, wordbool);
    if (ok)
        return 0;
    read_error(ctx, "Boolean expected");
    return READ_FAILED;
}

// Rebuilds a module type's object from its text through the type's fromstr function. The text is
// read from the stream before the function and the object are looked at, and a missing one of
// either gives a failure.
static int read_module(TRNMcontext *ctx, const vlbintoken *t, uint32_t code, void *obj)
{
    if (t->kind != VLBIN_TK_STRING) {
        read_error(ctx, "string expected");
        return READ_FAILED;
    }
    // The size is computed as size_t so that adding the terminator cannot overflow for the longest
    // length.
    char *text = (char *)malloc((size_t)t->i + 1);
    const char *interned = nullptr;
    if (!text) {
        /* Too long for the memory at hand: take it through the dictionary. */
        if (read_text(ctx, t->i, &interned) != 0)
            return READ_FAILED;
    } else if (t->i > 0 && vlread_bytes(ctx, text, t->i) != t->i) {
        free(text);
        read_error(ctx, k_eof);
        return READ_FAILED;
    }
    if (text)
        text[t->i] = 0;
    vltypeentry *te = arr_typeentry(ctx, code);
    typedef int (*fromstrfct)(TRNMcontext *, void *, void *, const char *, int, void *);
    fromstrfct fn = te ? (fromstrfct)te->fromstr : nullptr;
    // The function gets the type's number counted from VLTY_FIRSTTYPE, and a nonzero result from
    // it is turned into READ_FAILED.
    int r = fn && obj ? fn(ctx, arr_entryctx(te), obj, text ? text : (interned ? interned : ""),
                           (int)(code - VLTY_FIRSTTYPE), nullptr)
                      : 1;
    free(text);
    return r ? READ_FAILED : 0;
}

/* One record field's place as a target: objects are held in the place. */
static void *field_target(TRNMcontext *ctx, uint32_t code, void *rec, uint32_t fw)
{
    // Bits 12 to 21 of a field word hold the field's number, where other type words have their
    // structure.
    void *place = vlgetfieldref(ctx, (int)code, rec, (int)((fw >> 12) & 0x3FF));
    if (place && VLTY_CODE(fw) >= VLTY_FIRSTTYPE)
        return vlrefget(place); /* the field's 4-byte reference */
    return place;
}

static int read_field(TRNMcontext *ctx, vlbintoken *t, uint32_t code, void *rec,
                      const int32_t *fwp)
{
    uint32_t fw = (uint32_t)*fwp;
    void *target = rec ? field_target(ctx, code, rec, fw) : nullptr;
    if (!target)
        return READ_FAILED;
    // The field number is masked out and replaced by the entity structure, since bin_readval would
    // otherwise take it for one. fwp is passed as the base because the description offset of a
    // nested record counts from the field word itself.
    return bin_readval(ctx, t, (fw & 0xFFC00FFFu) | VLTY_ENTITY, target, fwp, 0);
}

// The signed top ten bits of the type word lead from base to the description: a field count, then
// one word for each field. Fields are matched by position, and those left out or given as no value
// keep what they held.
static int read_record(TRNMcontext *ctx, vlbintoken *t, uint32_t type, void *rec,
                       const int32_t *base)
{
    const int32_t *d = base + ((int32_t)type >> 22);
    int count = d[0];
    uint32_t code = VLTY_CODE(type);
    if (is_ctrl(t, VLBIN_NONE))
        return 0;
    if (count < 1)
        return skip_from(ctx, t, 0) ? READ_FAILED : 0;
    // A value without brackets goes to the first field. With a single field an opening bracket is
    // also left to that field's reader, which knows whether it wraps a scalar or begins a set or
    // list.
    if (count == 1 || !is_ctrl(t, VLBIN_OPEN))
        return read_field(ctx, t, code, rec, &d[1]);
    for (int j = 1;; j++) {
        if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
            return READ_FAILED;
        if (is_ctrl(t, VLBIN_CLOSE))
            return 0;
        // Tested after the closing bracket, because the bracket following a full record is read
        // with j equal to count + 1.
        if (j > count) {
            read_error(ctx, "`]' expected");
            return READ_FAILED;
        }
        // The position still advances: with three fields, [ 5 none 7 ] sets the first and the
        // third.
        if (is_ctrl(t, VLBIN_NONE))
            continue;
        if (read_field(ctx, t, code, rec, &d[j]) != 0)
            return READ_FAILED;
    }
}

static int read_scalar(TRNMcontext *ctx, vlbintoken *t, uint32_t type, void *target,
                       const int32_t *types, int wordbool)
{
    uint32_t code = VLTY_CODE(type);
    switch (code) {
    case VLTY_INT: return read_int_value(ctx, t, (int32_t *)target);
    case VLTY_REAL: return read_real_value(ctx, t, (double *)target);
    case VLTY_STRING: {
        /* the target: a 4-byte slot (a variable, a field, an entry) or a
         * zeroed cell */
        vlrefput(target, nullptr);
        // No message here; the caller at item level reports the failed label through initreaderr.
        if (t->kind != VLBIN_TK_STRING)
            return READ_FAILED;
        const char *text = nullptr;
        int r = read_text(ctx, t->i, &text);
        vlrefput(target, text);
        return r ? READ_FAILED : 0;
    }
    case VLTY_BOOL: return read_bool_value(ctx, t, target, wordbool);
    default: break;
    }
    vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
    if (!te) {
        vlerror(ctx, VLE_GENERAL_TYPE, "read");
        return READ_FAILED;
    }
    // A user type is one of three things, tried in this order: a record, an alias with a type word
    // of its own, or a module type whose word is 0. Records come first because vlrec_isrecord can
    // also hold for a type the word alone does not show.
    uint32_t def = te->typeword;
    if (VLTY_STRUCT(def) == VLTY_RECORD || vlrec_isrecord(ctx, code))
        return read_record(ctx, t, type, target, types);
    // The alias supplies the code and structure and the original word keeps its description
    // offset; going back through bin_readval lets the alias stand for a set, a list or an array
    // too.
    if (def)
        return bin_readval(ctx, t, (type & 0xFFC00000u) | (def & 0x1FFFFu), target, types,
                           wordbool);
    return read_module(ctx, t, code, target);
}

static int is_record_code(TRNMcontext *ctx, uint32_t code)
{
    vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
    return te && (VLTY_STRUCT(te->typeword) == VLTY_RECORD || vlrec_isrecord(ctx, code));
}

/* A scalar wrapped as [ value ]: the value, then up to the matching ]. */
static int read_wrapped(TRNMcontext *ctx, vlbintoken *t, uint32_t type, void *target,
                        const int32_t *types, int wordbool)
{
    if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
        return READ_FAILED;
    if (read_scalar(ctx, t, type, target, types, wordbool) != 0)
        return READ_FAILED;
    if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
        return READ_FAILED;
    // Further values before the bracket are dropped, so [ 5 6 7 ] gives 5.
    return skip_from(ctx, t, 1) ? READ_FAILED : 0;
}

/* ---- Sets and lists ----------------------------------------------------------- */

/* The element type word of a set or list, aliases resolved. */
static uint32_t element_type(TRNMcontext *ctx, uint32_t type)
{
    uint32_t et = elem_word(type);
    vltypeentry *te = VLTY_CODE(et) >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, VLTY_CODE(et)) : nullptr;
    // Record types keep their own code, which read_scalar needs to recognise them and find their
    // description.
    if (te && te->typeword && VLTY_STRUCT(te->typeword) != VLTY_RECORD)
        et = (type & 0xFFC00000u) | (te->typeword & 0xFFFu) | VLTY_ENTITY;
    return et;
}

static int is_module_code(TRNMcontext *ctx, uint32_t code)
{
    vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
    return te && te->typeword == 0 && !vlrec_isrecord(ctx, code);
}

/* One element into a cell and added to the set or the list: 0 or 11. */
static int add_element(TRNMcontext *ctx, vlbintoken *t, uint32_t et, void *obj, int isset,
                       const int32_t *types)
{
    // Elements have no place of their own yet, so each is read into a zeroed cell and then handed
    // to the set or list. Booleans therefore use the word form.
    vlcell cell;
    memset(&cell, 0, sizeof cell);
    uint32_t code = VLTY_CODE(et);
    vltypeentry *te = nullptr;
    void *target = &cell;
    if (is_module_code(ctx, code)) {
        te = arr_typeentry(ctx, code);
        typedef void *(*createfct)(TRNMcontext *, void *, void *, int);
        // A module value needs an existing object to be read into. This function holds it until
        // the del call at the end, which is reached whether reading and adding worked or not.
        cell.p = te->create ? ((createfct)te->create)(ctx, arr_entryctx(te), nullptr,
                                                       (int)(code - VLTY_FIRSTTYPE))
                            : nullptr;
        if (!cell.p)
            return READ_FAILED;
        target = cell.p;
    } else if (is_record_code(ctx, code)) {
        vlerror(ctx, VLE_GENERAL_TYPE, isset ? "readset" : "readlist");
        return READ_FAILED;
    }
    int r = bin_readval(ctx, t, et, target, types, 1);
    if (r == 0 && isset && vlsetaddelt(ctx, obj, &cell, nullptr) != 0) {
        vlerror(ctx, VLE_FIXED_SET);
        r = READ_FAILED;
    } else if (r == 0 && !isset && vllistappend(ctx, obj, (int)et, &cell) != 0) {
        r = READ_FAILED;
    }
    if (te) {
        typedef void (*deletefct)(TRNMcontext *, void *, void *, int);
        if (te->del)
            ((deletefct)te->del)(ctx, arr_entryctx(te), cell.p, (int)(code - VLTY_FIRSTTYPE));
    }
    return r;
}

// A bare value counts as a container of one element. On failure the elements already added stay in
// place, and ctx->nbread tells how many there were.
static int read_elements(TRNMcontext *ctx, vlbintoken *t, uint32_t type, void *obj, int isset,
                         const int32_t *types)
{
    uint32_t ocode = isset ? VLTY_CODE(((vlset *)obj)->type) : VLTY_CODE(((vllist *)obj)->type);
    // Checked before anything is added, so that cells of one type never enter a container of
    // another.
    if (ocode != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, isset ? "readset" : "readlist");
        return READ_FAILED;
    }
    uint32_t et = element_type(ctx, type);
    if (!is_ctrl(t, VLBIN_OPEN))
        return add_element(ctx, t, et, obj, isset, types);
    for (;;) {
        if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
            return READ_FAILED;
        if (is_ctrl(t, VLBIN_NONE))
            continue;
        if (is_ctrl(t, VLBIN_CLOSE)) {
            // Whoever asked for this value adds one for it, so one is taken off here: [ 1 2 3 ]
            // leaves 2 and is reported as 3, and an empty [ ] leaves -1 and is reported as 0.
            // Nested containers add up the same way: an array of sets with 3 and 2 elements is
            // reported as 5.
            ctx->nbread--;
            return 0;
        }
        if (add_element(ctx, t, et, obj, isset, types) != 0)
            return READ_FAILED;
        ctx->nbread++;
    }
}

static int bin_readset(TRNMcontext *ctx, vlbintoken *t, uint32_t type, vlset *s,
                       const int32_t *types)
{
    if (!s)
        return READ_FAILED;
    int r = read_elements(ctx, t, type, s, 1, types);
    // Finalised only after a complete read, and only when the context asks for it.
    if (r == 0 && (ctx->flags & VLCTX_AUTOFINAL))
        vlfinalizeset(ctx, s);
    return r;
}

/* ---- Arrays ------------------------------------------------------------------------ */

/* An array or the arrays of a table, being filled at tuple t. */
typedef struct tabread {
    // The m arrays are addressed with the one tuple t of d positions. The index sets are those of
    // the first array.
    vlarray **arrays;
    uint32_t itemtype; /* an array item's type word: its value keeps its description */
    int m;
    int d;
    vlset *sets[VLBIN_MAXDIM];
    uint32_t itypes[VLBIN_MAXDIM];
    // Positions in the index sets, not index values.
    int32_t t[VLBIN_MAXDIM];
    const int32_t *types;
} tabread;


/* The entry of array a at the tuple as a target: 0, or 11. */
static int read_entry(TRNMcontext *ctx, tabread *r, vlarray *a, vlbintoken *t)
{
    void *ref = vlgetarrref(ctx, a, r->t);
    if (!ref)
        return READ_FAILED;
    // A lone array item goes through its own type word, which carries the offset of a record
    // description; the arrays of a table have just their code, as table_arrays lets no record
    // arrays in.
    uint32_t vt = r->m == 1 && r->itemtype ? element_type(ctx, r->itemtype)
                                           : element_type(ctx, arr_code(a) | VLTY_ENTITY);
    uint32_t code = arr_code(a);
    vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
    /* an entry of a set or list type holds that set or list: read as one */
    if (te && (VLTY_STRUCT(te->typeword) == VLTY_SET || VLTY_STRUCT(te->typeword) == VLTY_LIST))
        vt = te->typeword & 0x1FFFFu;
    if (code >= VLTY_FIRSTTYPE) {
        ref = vlrefget(ref); /* the entry's 4-byte reference */
        if (!ref)
            return READ_FAILED;
    }
    // Entries hold one-byte booleans, hence the 0.
    return bin_readval(ctx, t, vt, ref, r->types, 0);
}

/* An index tuple after 0xE4: positions into r->t; 0 or 11. */
static int read_tuple(TRNMcontext *ctx, tabread *r, vlbintoken *t)
{
    for (int k = 0; k < r->d; k++) {
        if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
            return READ_FAILED;
        // An index left out keeps its position from the previous tuple, so after (3, 4) a tuple
        // (none, 7) changes just the second dimension.
        if (is_ctrl(t, VLBIN_NONE))
            continue;
        vlcell cell;
        memset(&cell, 0, sizeof cell);
        if (VLTY_CODE(r->itypes[k]) >= VLTY_FIRSTTYPE) {
            vlerror(ctx, VLE_GENERAL_TYPE, "readtab");
            return READ_FAILED;
        }
        if (bin_readval(ctx, t, r->itypes[k], &cell, r->types, 1) != 0)
            return READ_FAILED;
        int pos = -1;
        // The index value is added to its set and the position reported back becomes the
        // coordinate; a set that refuses the value fails the read.
        if (vlsetaddelt(ctx, r->sets[k], &cell, &pos) != 0) {
            vlerror(ctx, VLE_FIXED_SET);
            return READ_FAILED;
        }
        r->t[k] = pos;
    }
    if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
        return READ_FAILED;
    if (!is_ctrl(t, VLBIN_CLOSEIDX)) {
        read_error(ctx, "`)' expected");
        return READ_FAILED;
    }
    return 0;
}

/* A row of a table at the tuple, after its 0xE2: 0 or 11. */
static int read_row(TRNMcontext *ctx, tabread *r, vlbintoken *t)
{
    // Values go to the arrays in list order. A row may close early, leaving the remaining arrays
    // untouched at this tuple, and values beyond the last array are skipped.
    for (int i = 0; i < r->m; i++) {
        if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
            return READ_FAILED;
        if (is_ctrl(t, VLBIN_CLOSE))
            return 0;
        if (!is_ctrl(t, VLBIN_NONE) && read_entry(ctx, r, r->arrays[i], t) != 0)
            return READ_FAILED;
    }
    if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
        return READ_FAILED;
    if (is_ctrl(t, VLBIN_CLOSE))
        return 0;
    return skip_from(ctx, t, 1) ? READ_FAILED : 0;
}

/* The token at the tuple: no value, a table row or the first array's value. */
static int read_at(TRNMcontext *ctx, tabread *r, vlbintoken *t, int table)
{
    if (is_ctrl(t, VLBIN_NONE))
        return 0;
    if (table && is_ctrl(t, VLBIN_OPEN))
        return read_row(ctx, r, t);
    return read_entry(ctx, r, r->arrays[0], t);
}

// Values without a tuple fill successive entries, and a tuple moves the position from which the
// following values go on: in ( i ) 10 20 the 10 is stored at i and the 20 at the entry after it.
static int read_entries(TRNMcontext *ctx, tabread *r, vlbintoken *t, int table)
{
    vlarray *first = r->arrays[0];
    if (TRNMgetfirstarrentry(first, r->t) != 0)
        for (int k = 0; k < r->d; k++)
            r->t[k] = 0;
    if (!is_ctrl(t, VLBIN_OPEN))
        return read_at(ctx, r, t, table);
    // The loop advances before it stores, so the tuple is put one step before the first entry.
    r->t[r->d - 1]--;
    if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
        return READ_FAILED;
    for (;;) {
        if (is_ctrl(t, VLBIN_CLOSE)) {
            ctx->nbread--;
            return 0;
        }
        if (is_ctrl(t, VLBIN_OPENIDX)) {
            if (read_tuple(ctx, r, t) != 0 || bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
                return READ_FAILED;
        } else if (TRNMgetnextarrentry(first, r->t) != 0) {
            // More values than remaining entries is an error rather than a wrap back to the start.
            vlerror(ctx, VLE_INDEX_RANGE);
            return READ_FAILED;
        }
        if (t->kind == VLBIN_TK_ERROR || read_at(ctx, r, t, table) != 0)
            return READ_FAILED;
        // An entry given as no value is counted as well, unlike in sets and lists, and a table row
        // counts as one.
        ctx->nbread++;
        if (bin_readtoken(ctx, t) == VLBIN_TK_ERROR)
            return READ_FAILED;
    }
}

static int begin_read(TRNMcontext *ctx, tabread *r)
{
    r->d = TRNMgetarrdim(r->arrays[0]);
    // The sets, types and tuple live in arrays of VLBIN_MAXDIM, so this test has to come before
    // TRNMgetarrsets fills them.
    if (r->d < 1 || r->d > VLBIN_MAXDIM)
        return 1;
    TRNMgetarrsets(r->arrays[0], (void **)r->sets);
    for (int k = 0; k < r->d; k++)
        r->itypes[k] = elem_word(r->sets[k]->type);
    (void)ctx;
    return 0;
}

static int bin_readtab(TRNMcontext *ctx, vlbintoken *t, uint32_t type, vlarray *a,
                       const int32_t *types)
{
    if (!a)
        return READ_FAILED;
    tabread r;
    r.arrays = &a;
    r.m = 1;
    r.itemtype = type;
    r.types = types;
    if (arr_code(a) != VLTY_CODE(type) || begin_read(ctx, &r) != 0) {
        vlerror(ctx, VLE_GENERAL_TYPE, "readtab");
        return READ_FAILED;
    }
    // Once access is set, vlarrfinalize must be called on every way out, and it is told the status
    // so that a failed read is closed too.
    if (vlarrsetaccess(ctx, a) != 0)
        return READ_FAILED;
    int status = read_entries(ctx, &r, t, 0);
    int fin = vlarrfinalize(ctx, a, status);
    return status ? status : (fin ? READ_FAILED : 0);
}

// Collects the arrays of the list, refusing null entries, elements that are not arrays, arrays of
// records or aliases, and arrays whose dimension count differs from the first, since one tuple
// addresses them together.
static int table_arrays(TRNMcontext *ctx, vllist *l, vlarray **out, int m)
{
    void *elt = nullptr;
    int ty = 0, i = 0;
    vlcell v;
    while (i < m && (elt = TRNMgetnextlistelt(l, elt, &ty, &v)) != nullptr) {
        if (VLTY_STRUCT((uint32_t)ty) != VLTY_ARRAY || !v.p)
            return 1;
        vlarray *a = (vlarray *)v.p;
        uint32_t code = arr_code(a);
        vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
        if ((te && (te->typeword || vlrec_isrecord(ctx, code))) || (i > 0 && a->ndim != out[0]->ndim))
            return 1;
        out[i++] = a;
    }
    return i == m ? 0 : 1;
}

static int bin_readlstab(TRNMcontext *ctx, vlbintoken *t, vllist *l, const int32_t *types)
{
    int m = l ? TRNMgetlistsize(l) : 0;
    // At least one slot is requested, so a null result means lack of memory and not an empty list.
    vlarray **arrays = (vlarray **)calloc((size_t)(m > 0 ? m : 1), sizeof *arrays);
    tabread r;
    r.arrays = arrays;
    r.m = m;
    r.itemtype = 0;
    r.types = types;
    if (!arrays || m < 1 || table_arrays(ctx, l, arrays, m) != 0 || begin_read(ctx, &r) != 0) {
        free(arrays);
        vlerror(ctx, VLE_GENERAL_TYPE, "readlstab");
        return READ_FAILED;
    }
    for (int i = 0; i < m; i++)
        if (vlarrsetaccess(ctx, arrays[i]) != 0) {
            // Array i refused access, so just the ones before it are finalised, in reverse.
            while (--i >= 0)
                vlarrfinalize(ctx, arrays[i], READ_FAILED);
            free(arrays);
            return READ_FAILED;
        }
    int status = read_entries(ctx, &r, t, 1);
    int fin = 0;
    // The results are combined rather than tested one by one, so a failure in one array does not
    // keep the others from being finalised.
    for (int i = m - 1; i >= 0; i--)
        fin |= vlarrfinalize(ctx, arrays[i], status);
    free(arrays);
    return status ? status : (fin ? READ_FAILED : 0);
}

static int bin_readval(TRNMcontext *ctx, vlbintoken *t, uint32_t type, void *target,
                       const int32_t *types, int wordbool)
{
    if (t->kind == VLBIN_TK_ERROR)
        return READ_FAILED;
    switch (VLTY_STRUCT(type)) {
    case VLTY_ARRAY: return bin_readtab(ctx, t, type, (vlarray *)target, types);
    case VLTY_SET: return bin_readset(ctx, t, type, (vlset *)target, types);
    case VLTY_LIST:
        if (!target)
            return READ_FAILED;
        // A list without an element type is not filled itself: its elements are arrays to be read
        // together as a table.
        if (VLTY_ELEMWORD(((vllist *)target)->type) == 0)
            return bin_readlstab(ctx, t, (vllist *)target, types);
        return read_elements(ctx, t, type, target, 0, types);
    case VLTY_ENTITY: break;
    default: vlerror(ctx, VLE_GENERAL_TYPE, "readval"); return READ_FAILED;
    }
    if (!target)
        return READ_FAILED;
    uint32_t code = VLTY_CODE(type);
    // Codes 1 to 4 and module types may be written in brackets. For records the bracket opens the
    // fields, and an alias comes back here with its resolved code.
    int wrappable = (code >= 1 && code <= 4) || is_module_code(ctx, code);
    if (wrappable && is_ctrl(t, VLBIN_OPEN))
        return read_wrapped(ctx, t, type, target, types, wordbool);
    return read_scalar(ctx, t, type, target, types, wordbool);
}

/* ---- The block ------------------------------------------------------------------------ */

static int find_label(int n, const char **labels, const char *label)
{
    // Pointers are compared, which works as long as the given labels are interned in the same
    // dictionary as those read by read_text. An empty label is null and matches a null entry.
    for (int j = 0; j < n; j++)
        if (labels[j] == label)
            return j;
    return -1;
}

// A second value for a label already read is reported with its place in the stream and then
// skipped by the caller, so the first value stands.
static void duplicate_label(TRNMcontext *ctx, const char *label)
{
    int mode = 0, line = 0, column = 0;
    const char *name = nullptr;
    vlgetstreaminfo(ctx, &mode, &line, &column, nullptr, &name);
    vlerror(ctx, VLE_DUP_LABEL, label ? label : "", line, name ? name : "");
}

/* In one stream, a value is followed by the next label or the end of the
 * data: anything else means that the value was not read as it was written,
 * as with a byte missing or added inside it, and the item fails rather
 * than keep shifted values. (An item's own file may hold more values
 * appended after the first, so there the rest is not looked at.) */
static int value_ended(TRNMcontext *ctx)
{
    if (vlfeof(ctx) || (vlnextchar(ctx) & 0xFF) == 0xE0 + VLBIN_LABEL)
        return 0;
    read_error(ctx, k_corrupt);
    return READ_FAILED;
}

/* One labelled entry: 0 go on, 1 stop (data ended or an item failed). */
static int read_entry_labelled(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                               void **refs, int32_t *counts, int *remaining)
{
    vlbintoken t;
    // The loop calls this while items are pending, so data ending here is reported by
    // bin_readtoken as an unexpected end.
    if (bin_readtoken(ctx, &t) != VLBIN_TK_CTRL || t.i != VLBIN_LABEL)
        return 1;
    const char *label = nullptr;
    if (bin_readtoken(ctx, &t) != VLBIN_TK_STRING || read_text(ctx, t.i, &label) != 0)
        return 1;
    if (bin_readtoken(ctx, &t) == VLBIN_TK_ERROR)
        return 1;
    int j = find_label(n, labels, label);
    // Entries nobody asked for are passed over, and the result of the skip decides whether reading
    // goes on.
    if (j < 0)
        return skip_from(ctx, &t, 0);
    if (!refs[j]) {
        duplicate_label(ctx, label);
        return skip_from(ctx, &t, 0);
    }
    ctx->nbread = 0;
    // No value leaves the target as it was but still settles the item, with a count of 0.
    if (is_ctrl(&t, VLBIN_NONE)) {
        if (counts)
            counts[j] = 0;
    } else {
        int st = bin_readval(ctx, &t, (uint32_t)types[j], refs[j], types, 1);
        if (st == 0)
            st = value_ended(ctx);
        if (st != 0) {
            initreaderr(ctx, label ? label : "", 0);
            if (counts)
                counts[j] = ctx->nbread;
            return 1;
        }
        if (counts)
            counts[j] = ctx->nbread + 1;
    }
    // Marks the item as read, which both detects a later duplicate and shows the caller which
    // items are still missing.
    refs[j] = nullptr;
    (*remaining)--;
    return 0;
}

static int count_pending(int n, void **refs)
{
    int k = 0;
    for (int i = 0; i < n; i++)
        k += refs[i] != nullptr;
    return k;
}

static int read_onestream(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                          void **refs, int32_t *counts)
{
    int remaining = count_pending(n, refs);
    // Reading stops as soon as nothing is pending, leaving the rest of the stream unread. The
    // result is the number of items not obtained, 0 being success.
    while (remaining > 0)
        if (read_entry_labelled(ctx, n, labels, types, refs, counts, &remaining) != 0)
            break;
    return remaining;
}

static int read_peritem(TRNMcontext *ctx, vlbinhandle *h, int n, const char **labels,
                        int32_t *types, void **refs, int32_t *counts)
{
    int remaining = count_pending(n, refs);
    for (int i = 0; i < n; i++) {
        if (!refs[i])
            continue;
        // begin may change the flags for the file it opens; the copy goes on to end, and the
        // handle stays fit for the next item.
        int32_t copy = h->flags;
        int c = h->begin(ctx, &copy, labels[i]);
        // An item whose file cannot be opened, or holds no readable first token, stays pending and
        // the next one is tried. A value that fails to read ends the whole block instead.
        if (!c)
            continue;
        vlbintoken t;
        if (bin_readtoken(ctx, &t) == VLBIN_TK_ERROR) {
            h->end(ctx, copy, c);
            continue;
        }
        ctx->nbread = 0;
        int st = 0;
        if (!is_ctrl(&t, VLBIN_NONE)) {
            st = bin_readval(ctx, &t, (uint32_t)types[i], refs[i], types, 1);
            if (st != 0)
                initreaderr(ctx, labels[i] ? labels[i] : "", 0);
        }
        // Called even after a failed value, so the item's file is closed before returning.
        int r = h->end(ctx, copy, c);
        if (r != 0 || st != 0) {
            if (counts)
                counts[i] = ctx->nbread;
            return remaining;
        }
        if (counts)
            counts[i] = ctx->nbread + 1;
        refs[i] = nullptr;
        remaining--;
    }
    return remaining;
}

int bin_initfrom(TRNMcontext *ctx, void *handle, int n, const char **labels, int32_t *types,
                 void **refs, int32_t *counts)
{
    vlbinhandle *h = (vlbinhandle *)handle;
    // With nothing to read from, all n items are reported as not read.
    if (!ctx || !h)
        return n;
    // Must come before the flag test: a handle without a begin function becomes a one-stream
    // handle, and read_peritem would otherwise call through null.
    bin_onestream(h);
    if (h->flags & VLBIN_ONESTREAM)
        return read_onestream(ctx, n, labels, types, refs, counts);
    return read_peritem(ctx, h, n, labels, types, refs, counts);
}
