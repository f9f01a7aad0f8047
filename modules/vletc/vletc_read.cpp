/*
 * The reading half of the diskdata engine: a tokenizer over the current
 * input stream (blocks of 2048 bytes; "!" comments, "&" continuations,
 * quoted strings with escapes in double quotes, numbers, words), and the
 * readers of scalars, sets of strings, arrays in the dense layout (values
 * in the dense writer's order, a line ending a table row) and arrays in
 * the sparse layout (index fields, then one value field per array).
 */
#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "vletc_int.h"

namespace {

// Turns text from the input stream into scalars, set elements and array entries. vletc_read primes
// one reader, chooses a loader from the request's flags and the array's type, and the loader pulls
// tokens through next_token until its data or its input ends. The reader is the shared state: one
// character of lookahead, the position used in messages, the count of items and the number of
// refused tokens. Loaders return 0, 11 or 13, and vletc_read combines that code with the refused
// tokens into the final result.
enum tkind { T_END, T_WORD, T_INT, T_REAL, T_CHAR, T_ERR };

// text is filled for words, ival for T_INT and ch for T_CHAR. A fresh token is T_END, so a scan
// that finds nothing more returns it as it stands.
struct token {
    tkind kind = T_END;
    std::string text;
    int ival = 0;
    double rval = 0;
    int ch = 0;
};

// cur must hold the first unread character when a scan begins, and each scan leaves it on the
// first character it did not take.
struct reader {
    TRNMcontext *ctx;
    const char *sname;
    int line = 1, col = 0;
    char buf[2048];
    int pos = 0, len = 0;
    int cur = 0; /* the current character, -1 at the end */
    int count = 0;
    int pending = -2; /* a character given back */
    int faults = 0;   /* tokens refused with a message */

    int fetch()
    {
        // -2 marks "nothing given back", because -1 already means the end of the input.
        if (pending != -2) {
            int c = pending;
            pending = -2;
            return c;
        }
        for (;;) {
            if (pos >= len) {
                len = vletc_ni->vlread_bytes(ctx, buf, sizeof buf);
                pos = 0;
                if (len <= 0) {
                    len = 0;
                    return -1;
                }
            }
            // The cast keeps bytes above 127 positive, so none is mistaken for the -1 of the end,
            // and each is a valid argument for isdigit and isalpha.
            int c = (unsigned char)buf[pos++];
            // Carriage returns vanish here, so both kinds of line end reach the scanner as a
            // single '\n'.
            if (c == '\r')
                continue;
            return c;
        }
    }
    void next()
    {
        // The line number moves on when the line end is left, not when it is reached, so a message
        // raised while cur is the line end still names the line it closes.
        if (cur == '\n') {
            line++;
            col = 0;
        }
        cur = fetch();
        col++;
    }
};

bool number_start(int c)
{
    return isdigit(c) || c == '+' || c == '-' || c == '.';
}

token read_number(reader &r)
{
    token t;
    std::string s;
    if (r.cur == '+' || r.cur == '-') {
        s += (char)r.cur;
        r.next();
    }
    if (!isdigit(r.cur) && r.cur != '.') {
        vletc_msg(r.ctx, ETCMSG_NUMBER_EXPECTED_AT, r.line, r.col, r.sname);
        t.kind = T_ERR;
        return t;
    }
    bool real = false;
    while (isdigit(r.cur)) {
        s += (char)r.cur;
        r.next();
    }
    if (r.cur == '.') {
        /* "1..3": the points are not part of the number; we only see one
         * character ahead, so a point followed by a point ends it */
        r.next();
        if (r.cur == '.' || isalpha(r.cur)) {
            if (s.empty() || s == "+" || s == "-") {
                vletc_msg(r.ctx, ETCMSG_NUMBER_EXPECTED_AT, r.line, r.col,
                          r.sname);
                t.kind = T_ERR;
                return t;
            }
            // For "1..3" s is "1" when the second point shows up, so the token is the integer 1.
            // cur goes back to the first point and the second waits in pending, so the next scan
            // starts at both points. A letter after the point ends the number in the same way.
            t.kind = T_INT;
            t.ival = atoi(s.c_str());
            r.pending = r.cur; /* the character after the point, given back */
            r.cur = '.';
            r.col--;
            return t;
        }
        real = true;
        s += '.';
        while (isdigit(r.cur)) {
            s += (char)r.cur;
            r.next();
        }
    }
    if (r.cur == 'e' || r.cur == 'E') {
        real = true;
        s += 'e';
        r.next();
        if (r.cur == '+' || r.cur == '-') {
            s += (char)r.cur;
            r.next();
        }
        if (!isdigit(r.cur)) {
            vletc_msg(r.ctx, ETCMSG_NUMBER_EXPECTED_AT, r.line, r.col, r.sname);
            t.kind = T_ERR;
            return t;
        }
        while (isdigit(r.cur)) {
            s += (char)r.cur;
            r.next();
        }
    }
    double v = strtod(s.c_str(), nullptr);
    // Whole numbers beyond 2147483647 in size become T_REAL instead of overflowing ival:
    // 3000000000 is real, and so is -2147483648, whose absolute value is one past the limit.
    if (!real && fabs(v) <= 2147483647.0) {
        t.kind = T_INT;
        t.ival = (int)v;
    } else {
        t.kind = T_REAL;
    }
    t.rval = v;
    return t;
}

token read_word(reader &r)
{
    token t;
    t.kind = T_WORD;
    if (r.cur == '"' || r.cur == '\'') {
        int q = r.cur;
        // The place of the opening quote is kept because the scan moves r.line and r.col on; an
        // unfinished string is reported where it began.
        int line = r.line, col = r.col;
        r.next();
        while (r.cur != q) {
            if (r.cur == '\n' || r.cur < 0) {
                vletc_msg(r.ctx, ETCMSG_UNFINISHED_STRING_AT, line, col,
                          r.sname);
                t.kind = T_ERR;
                return t;
            }
            int c = r.cur;
            // The table holds pairs of letter and result, and a character not in it stands for
            // itself, which is how an escaped quote or backslash gets into the text. The escaped
            // character skips the line-end test above, so a backslash at the end of a line carries
            // the string on to the next line, line end included.
            if (q == '"' && c == '\\') {
                r.next();
                static const char esc[] = "a\ab\bf\fn\nr\rt\tv\v";
                c = r.cur;
                for (int k = 0; esc[k]; k += 2)
                    if (esc[k] == r.cur)
                        c = esc[k + 1];
            }
            t.text += (char)c;
            r.next();
        }
        r.next();
        return t;
    }
    while (isalnum(r.cur) || r.cur == '_') {
        t.text += (char)r.cur;
        r.next();
    }
    return t;
}

token scan_token(reader &r)
{
    for (;;) {
        while (r.cur == ' ' || r.cur == '\t')
            r.next();
        // A comment stops before its line end, so the row it follows is still closed by a '\n'
        // token. The continuation below swallows the line end as well, and the loop goes on as if
        // the two lines were one.
        if (r.cur == '!') {
            while (r.cur != '\n' && r.cur >= 0)
                r.next();
            continue;
        }
        if (r.cur == '&') {
            while (r.cur != '\n' && r.cur >= 0)
                r.next();
            if (r.cur == '\n')
                r.next();
            continue;
        }
        break;
    }
    token t;
    // Nothing is consumed here, so every further call gives T_END again. Character 26 ends the
    // input just as the end of the stream does.
    if (r.cur < 0 || r.cur == 26)
        return t;
    if (isalpha(r.cur) || r.cur == '"' || r.cur == '\'' || r.cur == '_')
        return read_word(r);
    if (number_start(r.cur))
        return read_number(r);
    t.kind = T_CHAR;
    t.ch = r.cur;
    r.next();
    return t;
}

/* The next token; a refused one is counted, so that a message given where
 * the reader no longer looks (the rest of a complete row) still fails the
 * read. */
token next_token(reader &r)
{
    token t = scan_token(r);
    if (t.kind == T_ERR)
        r.faults++;
    return t;
}

// Returns false when the token's kind does not fit the array's type or the interface call reports
// an error. A real going into an integer array loses its fraction, 2.9 becoming 2. A string array
// takes words only, so a number meant as text has to be quoted.
bool store(reader &r, TRNMarray arr, int *idx, const token &t)
{
    int type = vletc_ni->TRNMgetarrtype(arr) & 0xFFF;
    switch (type) {
    case TRNM_TYP_INT:
        if (t.kind == T_INT)
            return vletc_ni->vlsetarrint(r.ctx, arr, idx, t.ival) == 0;
        if (t.kind == T_REAL)
            return vletc_ni->vlsetarrint(r.ctx, arr, idx, (int)t.rval) == 0;
        return false;
    case TRNM_TYP_REAL:
        if (t.kind == T_INT || t.kind == T_REAL)
            return vletc_ni->vlsetarrreal(r.ctx, arr, idx, t.rval) == 0;
        return false;
    case TRNM_TYP_STRING:
        if (t.kind == T_WORD)
            return vletc_ni->vlsetarrstr(r.ctx, arr, idx,
                                         vletc_ni->vldictword(r.ctx, t.text.c_str())) == 0;
        return false;
    default: return false;
    }
}

bool is_value(const token &t)
{
    return t.kind == T_WORD || t.kind == T_INT || t.kind == T_REAL;
}

// Leaves the line end itself in *t for the caller. It also halts at T_END and T_ERR, so the caller
// must look at the kind before going on.
void skip_line(reader &r, token *t)
{
    while (t->kind != T_END && t->kind != T_ERR && !(t->kind == T_CHAR && t->ch == '\n'))
        *t = next_token(r);
}

// Works with a running position p, from 0 to total - 1, that is turned into an index tuple for
// each value. Input that ends early is no error; the remaining entries simply get no store. Each
// way out of the loop leads to vlarrfinalize, which must follow vlarrsetaccess and is told by rc
// how the read went.
int read_dense_array(reader &r, TRNMarray arr, int32_t flags)
{
    int dim = vletc_ni->TRNMgetarrdim(arr);
    std::vector<TRNMset> sets((size_t)dim);
    vletc_ni->TRNMgetarrsets(arr, sets.data());
    std::vector<int> first((size_t)dim), size((size_t)dim);
    long total = 1;
    for (int k = 0; k < dim; k++) {
        first[(size_t)k] = vletc_ni->TRNMgetfirstsetndx(sets[(size_t)k]);
        size[(size_t)k] = vletc_ni->TRNMgetsetsize(sets[(size_t)k]);
        // An empty index set makes total 0, so the loop never runs and the divisions by size below
        // cannot meet a zero.
        total *= size[(size_t)k] > 0 ? size[(size_t)k] : 0;
    }
    bool trans = flags & ETC_TRANS;
    long rowlen = dim == 1 ? 1 : trans ? size[0] : size[(size_t)dim - 1];
    if (rowlen <= 0)
        rowlen = 1;
    vletc_ni->vlarrsetaccess(r.ctx, arr);
    std::vector<int> idx((size_t)dim);
    long p = 0;
    int rc = 0;
    // True where a value may come: at the start and after a separator. It makes "1 2" an error
    // inside an unfinished row, since a comma is needed there, or a line end when dim is 1.
    bool want_value = true;
    token t = next_token(r);
    while (p < total) {
        if (t.kind == T_END)
            break;
        if (t.kind == T_ERR) {
            rc = 13;
            break;
        }
        bool nl = t.kind == T_CHAR && t.ch == '\n';
        if (is_value(t) && want_value) {
            // Peels the position into indices, fastest dimension first. For sizes 2 and 3, p = 4
            // gives 4 % 3 = 1 for the last index, then 4 / 3 = 1 and 1 % 2 = 1 for the first, as
            // offsets from each set's first index. With ETC_TRANS the first index is peeled first,
            // and the offsets are 0 and 2.
            long q = p;
            for (int i = 0; i < dim; i++) {
                int k = trans ? i : dim - 1 - i;
                idx[(size_t)k] = first[(size_t)k] + (int)(q % size[(size_t)k]);
                q /= size[(size_t)k];
            }
            if (!store(r, arr, idx.data(), t)) {
                rc = 13;
                break;
            }
            r.count++;
            p++;
            want_value = false;
            t = next_token(r);
            // Extra columns or a trailing comma are dropped here, so they cannot shift the next
            // row. The line end stays in t, and the branch for it below leaves p alone because p
            // is already on a row start.
            if (dim >= 2 && p % rowlen == 0) {
                skip_line(r, &t); /* the row is complete */
                want_value = true;
            }
            continue;
        }
        // With rows of 3, ",,5" moves p from 0 to 2 before the 5 is stored, so the 5 lands in the
        // third column.
        if (t.kind == T_CHAR && t.ch == ',') {
            if (want_value)
                p++; /* an entry left unchanged */
            want_value = true;
        } else if (nl) {
            if (dim == 1) {
                want_value = true;
            } else if (!want_value || p % rowlen != 0) {
                // With rows of 3 and p = 2, p becomes (2 / 3 + 1) * 3 = 3, the start of the next
                // row. An empty line fails the test above and so uses up no row.
                p = (p / rowlen + 1) * rowlen; /* a short row ends */
                want_value = true;
            }
        } else {
            rc = 13;
            break;
        }
        t = next_token(r);
    }
    vletc_ni->vlarrfinalize(r.ctx, arr, rc);
    return rc;
}

// Commas and line ends merely separate words and may repeat. Any other token, a number included,
// gives 13, and the words added before it are not taken out again.
int read_set(reader &r, TRNMset set)
{
    int type = vletc_ni->TRNMgetsettype(set);
    if ((type & 0x60000) != 0x60000 || (type & 0xFFF) != TRNM_TYP_STRING) {
        vletc_msg(r.ctx, ETCMSG_RE_INITIALISING_A);
        return 11;
    }
    for (token t = next_token(r);; t = next_token(r)) {
        if (t.kind == T_END)
            break;
        if (t.kind == T_WORD) {
            const char *w = vletc_ni->vldictword(r.ctx, t.text.c_str());
            if (vletc_ni->vlsetaddelt(r.ctx, set, &w, nullptr) != 0)
                return 11;
            r.count++;
        } else if (!(t.kind == T_CHAR && (t.ch == ',' || t.ch == '\n'))) {
            return 13;
        }
    }
    // Reached only when the whole input was accepted, so a failed read does not finalize the set
    // here.
    uintptr_t autofinal = 0;
    vletc_ni->vlgetctrlpar(r.ctx, 7, &autofinal);
    if (autofinal)
        vletc_ni->vlfinalizeset(r.ctx, set);
    return 0;
}

/* An index field into *idx; 0, or 13 after the message for a text the
 * set cannot take. */
int read_index(reader &r, TRNMset set, const token &t, int *idx)
{
    int et = vletc_ni->TRNMgetsettype(set) & 0xFFF;
    // In a general set the field is an element and the index is the position vlsetaddelt reports;
    // otherwise the integer is the index itself. So 40 may come back as 3 in the first case and
    // stays 40 in the second.
    bool general = (vletc_ni->TRNMgetsettype(set) & 0x10000) || et != TRNM_TYP_INT;
    if (t.kind == T_WORD) {
        if (et != TRNM_TYP_STRING)
            return 13;
        const char *w = vletc_ni->vldictword(r.ctx, t.text.c_str());
        int pos = -1;
        if (vletc_ni->vlsetaddelt(r.ctx, set, &w, &pos) != 0 || pos < 0) {
            vletc_msg(r.ctx, ETCMSG_THE_TEXT_NOT,
                      t.text.c_str(), r.line, r.col, r.sname);
            return 13;
        }
        *idx = pos;
        return 0;
    }
    int v = t.kind == T_INT ? t.ival : t.kind == T_REAL ? (int)t.rval : 0;
    if (et == TRNM_TYP_STRING)
        return 13;
    int pos = -1;
    if (general && vletc_ni->vlsetaddelt(r.ctx, set, &v, &pos) == 0 && pos >= 0)
        v = pos;
    else if (!general)
        vletc_ni->vlsetaddelt(r.ctx, set, &v, nullptr); /* a dynamic range grows */
    *idx = v;
    return 0;
}

// Each line gives one index tuple shared by the n arrays, and its fields are resolved against the
// sets of the first array only. At the top of the loop t is the first token of a line, T_END or
// T_ERR; changes to the loop must keep that.
int read_sparse(reader &r, void **arrs, int n, int dim, int32_t flags)
{
    for (int k = 0; k < n; k++)
        vletc_ni->vlarrsetaccess(r.ctx, arrs[k]);
    double tol = 0;
    bool nozeros = flags & ETC_NOZEROS;
    if (nozeros)
        vletc_ni->vlgetctrlpar(r.ctx, 0, &tol);
    std::vector<TRNMset> sets((size_t)(dim > 0 ? dim : 1));
    vletc_ni->TRNMgetarrsets(arrs[0], sets.data());
    bool trans = flags & ETC_TRANS;
    int rc = 0;
    token t = next_token(r);
    while (rc == 0 && t.kind != T_END) {
        if (t.kind == T_ERR) {
            rc = 13;
            break;
        }
        if (t.kind == T_CHAR && t.ch == '\n') {
            t = next_token(r); /* an empty line */
            continue;
        }
        std::vector<int> idx((size_t)(dim > 0 ? dim : 1));
        bool complete = true;
        for (int i = 0; i < dim && rc == 0; i++) {
            // With ETC_TRANS the fields come last index first: for two dimensions "3,1" fills idx
            // with 1 and 3.
            int k = trans ? dim - 1 - i : i;
            // A line that ends before its index fields do is passed over without a store, an error
            // or a count, though its earlier fields may already have added elements to their sets.
            if (t.kind == T_CHAR && t.ch == '\n') {
                complete = false;
                break;
            }
            token field;
            if (is_value(t)) {
                field = t;
                t = next_token(r);
            } else {
                // read_index refuses this number for a set of strings, so an empty index field
                // works only with other sets.
                field.kind = T_INT; /* an empty field: 0 */
            }
            rc = read_index(r, sets[(size_t)k], field, &idx[(size_t)k]);
            if (rc == 0 && t.kind == T_CHAR && t.ch == ',')
                t = next_token(r);
            else if (rc == 0 && !(t.kind == T_CHAR && t.ch == '\n') && t.kind != T_END)
                rc = 13;
        }
        if (rc != 0)
            break;
        if (!complete) {
            t = next_token(r);
            continue;
        }
        for (int k = 0; k < n && rc == 0; k++) {
            // A line may hold fewer values than there are arrays. The arrays left over get no
            // store for this tuple, and neither does one whose field is empty.
            if (t.kind == T_END || (t.kind == T_CHAR && t.ch == '\n'))
                break;
            if (is_value(t)) {
                int type = vletc_ni->TRNMgetarrtype(arrs[k]) & 0xFFF;
                double v = t.kind == T_WORD ? 1 : t.rval;
                // An integer array is judged by the truncated value, so 0.4 counts as zero there,
                // while other types use the tolerance. A word never counts as zero.
                bool zero = nozeros && t.kind != T_WORD &&
                            (type == TRNM_TYP_INT ? (int)v == 0 : fabs(v) <= tol);
                if (!zero && !store(r, arrs[k], idx.data(), t))
                    rc = 13;
                t = next_token(r);
            }
            if (t.kind == T_CHAR && t.ch == ',')
                t = next_token(r);
        }
        // Counts lines, not values: "1,2,5,6" read into two arrays of two dimensions adds 1.
        r.count++;
        skip_line(r, &t);
        // Only the line end is stepped over; T_END and T_ERR stay in t for the loop to act on.
        if (t.kind == T_CHAR)
            t = next_token(r);
    }
    for (int k = n - 1; k >= 0; k--)
        vletc_ni->vlarrfinalize(r.ctx, arrs[k], rc);
    return rc;
}

// Takes the first token after any empty lines and does not look at what follows it. An integer
// target truncates a real. nread is set only on success.
int read_scalar(reader &r, etc_request *req)
{
    if (req->ntab != 1) {
        vletc_msg(r.ctx, ETCMSG_NBTAB_NOT_FOR);
        return 11;
    }
    token t = next_token(r);
    while (t.kind == T_CHAR && t.ch == '\n')
        t = next_token(r);
    void *at = req->tabs[0];
    switch (req->flags & 0xFFF) {
    case TRNM_TYP_STRING:
        if (t.kind != T_WORD)
            return 13;
        *(const char **)at = vletc_ni->vldictword(r.ctx, t.text.c_str());
        break;
    case TRNM_TYP_INT:
        if (t.kind == T_INT)
            *(int32_t *)at = t.ival;
        else if (t.kind == T_REAL)
            *(int32_t *)at = (int32_t)t.rval;
        else
            return 13;
        break;
    case TRNM_TYP_REAL:
        if (t.kind != T_INT && t.kind != T_REAL)
            return 13;
        *(double *)at = t.rval;
        break;
    default: return 13; /* other scalar types are not read */
    }
    req->nread = 1;
    return 0;
}

} // namespace

int vletc_read(TRNMcontext *ctx, etc_request *req, const char *sname)
{
    reader r;
    r.ctx = ctx;
    r.sname = sname ? sname : "";
    // Loads the first character, which the scanner expects to find in cur.
    r.next();
    r.col = 1;
    int kind = ETC_KIND(req->flags);
    int rc;
    if (!(req->flags & ETC_ARRAYFORM) && kind != ETC_KSET && kind != ETC_KARRAY) {
        rc = read_scalar(r, req);
    } else if (kind == ETC_KSET && !(req->flags & ETC_ARRAYFORM)) {
        rc = (req->flags & ETC_SPARSE) ? 13 : read_set(r, req->tabs[0]);
    } else {
        TRNMarray a = req->tabs[0];
        int type = a ? vletc_ni->TRNMgetarrtype(a) : 0;
        // Several arrays are always read as sparse, and ETC_SPARSE wins over ETC_DENSE.
        // write_dense tests the same flags and type bits; the two must stay in step, or an array
        // would not be read back in the layout it was written in.
        bool dense = req->ntab == 1 && !(req->flags & ETC_SPARSE) &&
                     ((req->flags & ETC_DENSE) || !(type & 0x60000));
        rc = dense ? read_dense_array(r, a, req->flags)
                   : read_sparse(r, req->tabs, req->ntab, req->dim, req->flags);
        // This is the number of values stored for the dense layout but of lines for the sparse
        // one, and it is set after a failure too.
        req->nread = r.count;
    }
    // Code 11 passes through without a position message. A read that returned 0 but met a refused
    // token, say behind the last value of the last row, ends as 13.
    if (rc != 0 && rc != 11)
        vletc_msg(ctx, ETCMSG_UNEXPECTED_TOKEN_AT, r.line, r.col, r.sname);
    else if (rc == 0 && r.faults)
        rc = 13; /* the values read are kept; the message said what was wrong */
    if (kind == ETC_KSET)
        req->nread = r.count;
    return rc;
}
