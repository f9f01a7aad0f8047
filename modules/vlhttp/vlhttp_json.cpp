/*
 * JSON text of model values: scalars, sets, lists, arrays, records and
 * values of module types, walked recursively through the runtime's
 * accessors and written to the current output stream (`jsonwrite`) or
 * into a request file sent as the answer (`httpreplyjson`). Numbers use
 * the runtime's real format; a real that is not finite is written as
 * null. Strings (and keys) escape what JSON requires: the double quote,
 * the backslash and every control character; bytes that are not UTF-8
 * become U+FFFD. What the writer cannot render as a value (an address of
 * a decision variable or of an unknown kind) is written as a string.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "vlhttp.h"

// Renders a model value as JSON in a string held by jsonout, then prints it, writes it to a file
// or sends it as the answer to a request. The entry functions pop their arguments, the_value takes
// the single value out of the argument list, and top_level picks the writer for its kind. The
// writers call one another for nested values and pass along a mode, which decides what a decision
// variable or constraint yields. The text is complete before any file is opened.
#define KIND(t) ((t) & 0x1F000)
// A type word holds the code in its low 12 bits and the kind in the next five: 0x2001 has kind
// 0x2000 and code 1. The two F_ flags lie above both masks.
#define CODE(t) ((t) & 0xFFF)
// In put_value the same bits carry the mode instead, so 0x2000 is an array in put_any but selects
// vlgetrcost or vlgetdual in put_value. Container kinds must therefore be dealt with before
// put_value is called.
#define K_ARRAY 0x2000
#define K_SET 0x3000
#define K_LIST 0x4000
#define K_RECORD 0xA000
#define F_MODIF 0x20000
#define F_GENERAL 0x40000

namespace {

// Output under construction; ctx goes along because the runtime's accessors ask for it.
struct jsonout {
    TRNMcontext *ctx;
    std::string text;
};

/* Length of the UTF-8 sequence at s (n bytes left), 0 when invalid. */
int utf8_len(const unsigned char *s, size_t n)
{
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte (0x80 to 0xBF) or one from 0xF8 up cannot start a sequence and gives 0.
    int len = s[0] < 0x80 ? 1 : (s[0] >> 5) == 6 ? 2 : (s[0] >> 4) == 14 ? 3 : (s[0] >> 3) == 30 ? 4 : 0;
    if (len == 0 || (size_t)len > n)
        return 0;
    for (int k = 1; k < len; k++)
        if ((s[k] & 0xC0) != 0x80)
            return 0;
    // Drops the length bits of the first byte, then each further byte adds six bits: C3 A9 gives 3
    // << 6 | 0x29, which is 0xE9.
    uint32_t cp = len == 1 ? s[0] : len == 2 ? (s[0] & 0x1Fu) : len == 3 ? (s[0] & 0x0Fu) : (s[0] & 7u);
    for (int k = 1; k < len; k++)
        cp = cp << 6 | (s[k] & 0x3Fu);
    // Smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong; surrogates and values above 0x10FFFF are refused as well.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Appends escaped text without the quotes, so that put_array can join several index values within
// one key. A null string counts as empty.
void put_chars(jsonout &o, const char *s)
{
    const unsigned char *p = (const unsigned char *)(s ? s : "");
    size_t n = strlen((const char *)p);
    for (size_t i = 0; i < n;) {
        unsigned char ch = p[i];
        if (ch == '"' || ch == '\\') {
            o.text += '\\';
            o.text += (char)ch;
        } else if (ch < 0x20) {
            static const char *const named = "\b\f\n\r\t";
            static const char *const letters = "bfnrt";
            const char *k = ch ? strchr(named, ch) : nullptr;
            char esc[8];
            if (k)
                snprintf(esc, sizeof esc, "\\%c", letters[k - named]);
            else
                snprintf(esc, sizeof esc, "\\u%04x", ch);
            o.text += esc;
        } else if (ch >= 0x80) {
            int len = utf8_len(p + i, n - i);
            if (len == 0) {
                // One byte is replaced and reading resumes at the next, so C3 followed by "A"
                // gives the replacement and then a plain A.
                o.text += "\\ufffd";
                i++;
                continue;
            }
            o.text.append((const char *)p + i, (size_t)len);
            i += (size_t)len;
            continue;
        } else {
            o.text += (char)ch;
        }
        i++;
    }
}

void put_string(jsonout &o, const char *s)
{
    o.text += '"';
    put_chars(o, s);
    o.text += '"';
}

void put_real(jsonout &o, double v)
{
    // JSON has no notation for infinity or NaN.
    if (!isfinite(v)) {
        o.text += "null";
        return;
    }
    char buf[64];
    // If the runtime cannot format the number, 17 significant digits are enough to read the same
    // double back.
    if (vlhttp_ni->vlfmtreal(o.ctx, buf, (int)sizeof buf, nullptr, v) < 0)
        snprintf(buf, sizeof buf, "%.17g", v);
    o.text += buf;
}

// Quoted, because a bare pointer text is not a JSON value.
void put_address(jsonout &o, const void *p)
{
    char buf[32];
    snprintf(buf, sizeof buf, "\"%p\"", p);
    o.text += buf;
}

// Declared ahead because the writers are mutually recursive: a record may hold a list whose
// elements are arrays.
void put_any(jsonout &o, int type, int mode, const TRNMcell &v);
void put_array(jsonout &o, int mode, TRNMarray a);
void put_set(jsonout &o, int mode, TRNMset s);
void put_list(jsonout &o, int mode, TRNMlist l);

void put_record(jsonout &o, int mode, int rectype, void *rec)
{
    if (!rec) {
        o.text += "null";
        return;
    }
    o.text += '{';
    const char *name;
    int ftype, fslot;
    bool first = true;
    // The position drives the walk: 0 asks for the first field, each result is passed back in, and
    // a result of 0 ends it.
    for (int pos = 0; (pos = vlhttp_ni->vlgetnextfield(o.ctx, pos, rectype, &name, &ftype, &fslot));) {
        if (!first)
            o.text += ',';
        first = false;
        put_string(o, name);
        o.text += ':';
        TRNMcell v = {};
        vlhttp_ni->vlgetfieldval(o.ctx, rectype, rec, fslot, &v);
        // A field's type may name a container directly, hence put_any and not put_value.
        put_any(o, ftype, mode, v);
    }
    o.text += '}';
}

/* A value of a module type, by its own to-text operation. */
void put_object(jsonout &o, int type, void *obj)
{
    char small[256];
    int n = vlhttp_ni->vltypetostr(o.ctx, type, obj, small, (int)sizeof small);
    if (n < 0) {
        put_address(o, obj);
        return;
    }
    // n is the length without the terminator, so 255 still fits the small buffer. At 256 or more
    // the text is asked for again with n + 1 bytes.
    if (n < (int)sizeof small) {
        put_string(o, small);
        return;
    }
    std::vector<char> big((size_t)n + 1);
    if (vlhttp_ni->vltypetostr(o.ctx, type, obj, big.data(), n + 1) < 0)
        put_address(o, obj);
    else
        put_string(o, big.data());
}

/* One value by its element type; the mode chooses what a decision
 * variable or a constraint gives. */
void put_value(jsonout &o, int type, const TRNMcell &v)
{
    // The kind bits hold the caller's mode here, not a container kind.
    int mode = KIND(type);
    switch (CODE(type)) {
    case TRNM_TYP_INT: o.text += std::to_string(v.i); return;
    case TRNM_TYP_REAL: put_real(o, v.r); return;
    case TRNM_TYP_STRING: put_string(o, v.s); return;
    case TRNM_TYP_BOOL: o.text += v.i ? "true" : "false"; return;
    // Without a matching mode there is no number to choose, so the address is written.
    case TRNM_TYP_MPVAR:
        if (mode == 0x1000)
            put_real(o, vlhttp_ni->vlgetvsol(o.ctx, v.p));
        else if (mode == 0x2000)
            put_real(o, vlhttp_ni->vlgetrcost(o.ctx, v.p));
        else
            put_address(o, v.p);
        return;
    case TRNM_TYP_LINCTR:
        if (mode == 0x1000 || mode == 0x4000)
            put_real(o, vlhttp_ni->vlgetact(o.ctx, v.p));
        else if (mode == 0x2000)
            put_real(o, vlhttp_ni->vlgetdual(o.ctx, v.p));
        else if (mode == 0x3000)
            put_real(o, vlhttp_ni->vlgetslack(o.ctx, v.p));
        else
            put_address(o, v.p);
        return;
    default: break;
    }
    uintptr_t word = 0;
    // Other codes are looked up to learn what they stand for. A failed lookup gives -1, which
    // matches no container, and the value goes to put_object.
    int kind = vlhttp_ni->vlgettypeprop(o.ctx, CODE(type), 2, &word) == 0 ? KIND((int)word) : -1;
    if (kind == K_RECORD)
        put_record(o, mode, CODE(type), v.p);
    else if (kind == K_ARRAY)
        put_array(o, mode, v.p);
    else if (kind == K_SET)
        put_set(o, mode, v.p);
    else if (kind == K_LIST)
        put_list(o, mode, v.p);
    else
        put_object(o, CODE(type), v.p);
}

/* A value whose type word may carry a container kind. */
void put_any(jsonout &o, int type, int mode, const TRNMcell &v)
{
    switch (KIND(type)) {
    case K_ARRAY: put_array(o, mode, v.p); return;
    case K_SET: put_set(o, mode, v.p); return;
    case K_LIST: put_list(o, mode, v.p); return;
    default: put_value(o, CODE(type) | mode, v); return;
    }
}

// A set without F_GENERAL is a range and is written as its two bounds: 1 to 10 gives [1,10]. A
// general set lists its elements, and an empty set of either sort gives [].
void put_set(jsonout &o, int mode, TRNMset s)
{
    if (!s) {
        o.text += "null";
        return;
    }
    int type = vlhttp_ni->TRNMgetsettype(s);
    o.text += '[';
    if (vlhttp_ni->TRNMgetsetsize(s) > 0) {
        int first = vlhttp_ni->TRNMgetfirstsetndx(s), last = vlhttp_ni->TRNMgetlastsetndx(s);
        if (type & F_GENERAL) {
            for (int i = first; i <= last; i++) {
                TRNMcell v = {};
                vlhttp_ni->vlgetelsetval(o.ctx, s, i, &v);
                if (i > first)
                    o.text += ',';
                put_value(o, CODE(type) | mode, v);
            }
        } else {
            o.text += std::to_string(first) + "," + std::to_string(last);
        }
    }
    o.text += ']';
}

void put_list(jsonout &o, int mode, TRNMlist l)
{
    if (!l) {
        o.text += "null";
        return;
    }
    o.text += '[';
    int type;
    TRNMcell v = {};
    bool first = true;
    // A null handle asks for the first element and a null result ends the walk. The type is
    // delivered per element, so a list may mix types.
    for (void *e = nullptr; (e = vlhttp_ni->TRNMgetnextlistelt(l, e, &type, &v));) {
        if (!first)
            o.text += ',';
        first = false;
        put_any(o, type, mode, v);
        // Cleared so that nothing of one element is left in the cell for the next.
        v = TRNMcell{};
    }
    o.text += ']';
}

/* The key text of one index of a sparse array. */
void put_index(jsonout &o, TRNMset set, int idx)
{
    int type = vlhttp_ni->TRNMgetsettype(set);
    TRNMcell v = {};
    // In a plain range the index is itself the value; it also serves as the key when the element
    // cannot be fetched.
    if (!(type & F_GENERAL) || !vlhttp_ni->vlgetelsetval(o.ctx, set, idx, &v)) {
        o.text += std::to_string(idx);
        return;
    }
    switch (CODE(type)) {
    case TRNM_TYP_INT: o.text += std::to_string(v.i); break;
    case TRNM_TYP_REAL: {
        jsonout r{o.ctx, ""};
        put_real(r, v.r);
        o.text += r.text;
        break;
    }
    case TRNM_TYP_BOOL: o.text += v.i ? "true" : "false"; break;
    // No quotes here: put_array has already opened the key.
    case TRNM_TYP_STRING: put_chars(o, v.s); break;
    default: {
        char buf[32];
        snprintf(buf, sizeof buf, "%p", v.p);
        o.text += buf;
    }
    }
}

void put_array(jsonout &o, int mode, TRNMarray a)
{
    if (!a) {
        o.text += "null";
        return;
    }
    int dim = vlhttp_ni->TRNMgetarrdim(a);
    int type = vlhttp_ni->TRNMgetarrtype(a);
    // At least one slot, so that the buffer and the access to the last set stay valid for an array
    // without dimensions.
    std::vector<TRNMset> sets((size_t)(dim > 0 ? dim : 1));
    vlhttp_ni->TRNMgetarrsets(a, sets.data());
    // One F_MODIF or F_GENERAL flag, on the array or on one of its index sets, is enough to choose
    // the form with keys.
    bool dense = !(type & (F_MODIF | F_GENERAL));
    for (int k = 0; k < dim; k++)
        if (vlhttp_ni->TRNMgetsettype(sets[(size_t)k]) & (F_MODIF | F_GENERAL))
            dense = false;
    std::vector<int> idx((size_t)(dim > 0 ? dim : 1));
    // Adds the kind bits of the array's own type to the mode. top_level starts with mode 0, so
    // this is where another mode comes in.
    int etype = CODE(type) | (mode | KIND(type));
    // Dimensions are not nested: a 2 by 3 array becomes one flat list of six values.
    if (dense) {
        o.text += '[';
        bool first = true;
        for (int rc = vlhttp_ni->TRNMgetfirstarrentry(a, idx.data()); rc == 0;
             rc = vlhttp_ni->TRNMgetnextarrentry(a, idx.data())) {
            TRNMcell v = {};
            vlhttp_ni->TRNMgetarrval(a, idx.data(), &v);
            if (!first)
                o.text += ',';
            first = false;
            put_value(o, etype, v);
        }
        o.text += ']';
        return;
    }
    TRNMset lastset = sets[(size_t)(dim > 0 ? dim - 1 : 0)];
    int lastsize = vlhttp_ni->TRNMgetsetsize(lastset);
    int lastfirst = vlhttp_ni->TRNMgetfirstsetndx(lastset);
    o.text += '{';
    bool first = true;
    for (int rc = vlhttp_ni->TRNMgetfirstarrtruentry(a, idx.data()); rc == 0;
         rc = vlhttp_ni->TRNMgetnextarrtruentry(a, idx.data())) {
        if (!first) {
            o.text += ',';
            // Starts a new line when the last index is back at its first value. With a last set of
            // 3 starting at 1, index 1 gives 0 % 3 and breaks, index 2 does not. This is layout
            // only, and lastsize > 0 keeps the remainder from dividing by zero.
            if (dim >= 2 && lastsize > 0 && (idx[(size_t)dim - 1] - lastfirst) % lastsize == 0)
                o.text += "\n ";
        }
        first = false;
        o.text += '"';
        // The indices form one key: entry (1,3) of a two-dimensional array is written under "1,3".
        for (int k = 0; k < dim; k++) {
            if (k)
                o.text += ',';
            put_index(o, sets[(size_t)k], idx[(size_t)k]);
        }
        o.text += "\":";
        TRNMcell v = {};
        vlhttp_ni->TRNMgetarrval(a, idx.data(), &v);
        put_value(o, etype, v);
    }
    o.text += '}';
}

/* The one value of the argument list, or false. */
bool the_value(TRNMlist list, int *type, TRNMcell *v)
{
    // The value arrives wrapped in a list, so a call with none or with several is caught here.
    if (!list || vlhttp_ni->TRNMgetlistsize(list) != 1)
        return false;
    *v = TRNMcell{};
    return vlhttp_ni->TRNMgetnextlistelt(list, nullptr, type, v) != nullptr;
}

std::string top_level(TRNMcontext *ctx, int type, const TRNMcell &v)
{
    jsonout o{ctx, ""};
    switch (KIND(type)) {
    case 0:
    // The mode bits are dropped, so a decision variable passed directly is written as its address.
    case 0x1000: put_value(o, CODE(type), v); break;
    case K_ARRAY: put_array(o, 0, v.p); break;
    case K_SET: put_set(o, 0, v.p); break;
    case K_LIST: put_list(o, 0, v.p); break;
    default: put_address(o, v.p); break;
    }
    return o.text + "\n";
}

int bad_args(TRNMcontext *ctx)
{
    vlhttp_msg(ctx, HTTPMSG_INVALID_PARAMETER_FOR);
    return TRNM_RT_ERROR;
}

/* Writes text into the file as the current output stream: 0 or 13. */
int write_file(TRNMcontext *ctx, const char *name, const std::string &text)
{
    if (vlhttp_ni->vlopenfile(ctx, 2, name) < 0)
        return 13;
    vlhttp_ni->vlwrite_bytes(ctx, text.data(), (int)text.size());
    vlhttp_ni->vlclosefile(ctx, 2);
    return 0;
}

int reply_text(TRNMcontext *ctx, vlhttp_ctx *c, int n, const std::string &text)
{
    void *h;
    const vlhttp_transport *ops;
    int head;
    // The request is taken before the file is written, so a refused number writes nothing.
    if (vlhttp_takereq(ctx, c, n, &h, &ops, &head) != 0)
        return TRNM_RT_ERROR;
    // The same name vlhttp_formparams uses for the pairs of a request.
    std::string file = vlhttp_reqfile(c, n);
    if (write_file(ctx, file.c_str(), text) != 0)
        return 13;
    vlhttp_replyfile(h, ops, file.c_str(), 1, "Content-Type: application/json", head);
    // Comes after the reply, which still needs the handle of the request.
    vlhttp_closereq(c, n);
    return TRNM_RT_OK;
}

} // namespace

int vlhttp_jsonwrite(TRNMcontext *ctx, void *)
{
    // The first argument is on top of the stack, so the pops follow the order of the parameters.
    const char *file = TRNM_POP_STRING(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    int type;
    TRNMcell v;
    if (!the_value(list, &type, &v))
        return bad_args(ctx);
    std::string text = top_level(ctx, type, v);
    // A null or empty name means the current output stream.
    if (file && *file)
        return write_file(ctx, file, text);
    vlhttp_ni->vlwrite_bytes(ctx, text.data(), (int)text.size());
    return TRNM_RT_OK;
}

int vlhttp_replyjson(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    int n = TRNM_POP_INT(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    {
        // Held just for the look at reqs, not while the value is rendered. An entry with a status
        // below 1 is refused like a number out of range.
        std::lock_guard<std::mutex> g(c->lock);
        if (n < 0 || (size_t)n >= c->reqs.size() || c->reqs[(size_t)n].status < 1)
            list = nullptr, n = -1 - n;
    }
    if (n < 0) {
        vlhttp_msg(ctx, HTTPMSG_INVALID_REQUEST_NUMBER, -1 - n);
        return TRNM_RT_ERROR;
    }
    int type;
    TRNMcell v;
    if (!the_value(list, &type, &v))
        return bad_args(ctx);
    return reply_text(ctx, c, n, top_level(ctx, type, v));
}

int vlhttp_replyjson0(TRNMcontext *ctx, void *libctx)
{
    // The number is not checked here; vlhttp_takereq in reply_text decides.
    int n = TRNM_POP_INT(ctx);
    return reply_text(ctx, (vlhttp_ctx *)libctx, n, "null\n");
}
