/*
 * The lexer proper: one scanner per source file, run over its bytes in one
 * pass. Numbers follow the runtime tokenizer's rules (1..5 is 1 then `..',
 * 3. is a real, an integer above 2147483647 is a real); strings in double
 * quotes take the runtime's escapes, in single quotes every character
 * literally. Columns count characters, not UTF-8 continuation bytes.
 * Included files are scanned by a nested scanner into the same token
 * array; the nesting is bounded by VF_MAX_INCLUDE_DEPTH.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>

#include "lexer.h"

// Turns source bytes into one flat token array. A scanner holds the position in one file, while
// the lexer record holds what nested files share: the output, the keys of the files being scanned,
// the line-break flag and the pending include. The main loop picks a routine by the first byte;
// that routine moves the scanner past what it took and then pushes a token, because the token's
// end is read from the scanner. Errors are queued with a token index instead of being reported, so
// the parser can release them in step with its own messages.
struct scanner {
    const char *p, *end;
    int file, line, col;
    int depth;
};

struct lexer {
    vf_diag *d;
    const vf_reader *rd;
    vf_lexout *out;
    std::vector<std::string> stack;   /* keys of the files being scanned */
    // Nonzero when a line break or a file boundary came since the last token; push copies it into
    // the next token and clears it. A line break inside a string does not set it.
    int brk;
    int errors;
    /* an `include' waits for its file name */
    int inc_pending, inc_file, inc_line, inc_col;
};

static int is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static int is_digit(int c) { return c >= '0' && c <= '9'; }
static int is_word(int c) { return is_alpha(c) || is_digit(c) || c == '_'; }
static int is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Queues an error under the index the next token will get. An error found while a token is still
// being scanned therefore carries that token's own index, and one found after the push carries the
// following one.
static void lex_error(lexer *L, int id, int file, int line, int col, const char *arg = nullptr)
{
    L->errors++;
    // Bounds the memory that a source full of errors can take: with max_errors at 500, at most
    // 1001 messages are kept. Dropped ones still count in errors, and so in the result of vf_lex.
    if ((int)L->out->msgs.size() > 2 * L->d->max_errors)
        return;
    L->out->msgs.push_back(vf_lexmsg{(int)L->out->toks.size(), id, file, line, col,
                                     arg ? arg : ""});
}

// Resumes where the last call stopped, so each message goes out once. Stopping at the first later
// message is enough because messages are queued with token indices that do not decrease.
void vf_lex_flush(vf_lexout *out, vf_diag *d, int upto)
{
    while (out->flushed < out->msgs.size() &&
           (upto < 0 || out->msgs[out->flushed].tok <= upto)) {
        const vf_lexmsg &m = out->msgs[out->flushed++];
        vf_report(d, m.id, m.file, m.line, m.col, m.arg.c_str());
    }
}

/* Consumes one byte, keeping line and column. */
static void advance(scanner *S)
{
    // The caller must have checked that a byte is left; there is no end test here. A line break
    // updates the position only, so callers outside strings set brk themselves.
    unsigned char c = (unsigned char)*S->p++;
    if (c == '\n') {
        S->line++;
        S->col = 1;
    } else if (c < 0x80 || c >= 0xC0) {
        // Bytes 0x80 to 0xBF continue a character and leave the column alone: the two bytes C3 A9
        // advance it by one.
        S->col++;
    }
}

static int peek(const scanner *S, int k)
{
    // Bytes come back as 0 to 255 and the end of the text as -1, which equals no byte, so callers
    // can test for a character without a bounds check.
    return S->p + k < S->end ? (unsigned char)S->p[k] : -1;
}

// Handles code points up to 0xFFFF, which covers what the string escapes can yield. For example
// 0xE9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
static void utf8_put(std::string *s, unsigned cp)
{
    if (cp < 0x80) {
        s->push_back((char)cp);
    } else if (cp < 0x800) {
        s->push_back((char)(0xC0 | (cp >> 6)));
        s->push_back((char)(0x80 | (cp & 0x3F)));
    } else {
        s->push_back((char)(0xE0 | (cp >> 12)));
        s->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        s->push_back((char)(0x80 | (cp & 0x3F)));
    }
}

static void lex_file(lexer *L, scanner *S);

static vf_token *push(lexer *L, const scanner *S, int kind, int line, int col)
{
    // Only the start is passed in, as line and col. The end comes from the scanner, which must
    // already stand just after the token.
    vf_token t;
    t.kind = kind;
    t.file = S->file;
    t.line = line;
    t.col = col;
    t.eline = S->line;
    t.ecol = S->col;
    t.brk = L->brk;
    t.ival = 0;
    t.rval = 0;
    L->brk = 0;
    L->out->toks.push_back(t);
    // The pointer is good only until the next push, which may move the array. Callers use it at
    // once to fill in the text and value.
    return &L->out->toks.back();
}

/* The pending include lost its file name: report it. */
static void include_unnamed(lexer *L)
{
    if (L->inc_pending) {
        L->inc_pending = 0;
        lex_error(L, VF_E_INCLUDE_NAME, L->inc_file, L->inc_line, L->inc_col);
    }
}

static int on_stack(const lexer *L, const char *key)
{
    // Only files still being scanned are on the stack, so including one file twice in a row is
    // allowed, while including it from within itself is a cycle.
    for (const std::string &k : L->stack)
        if (k == key)
            return 1;
    return 0;
}

static void do_include(lexer *L, const scanner *S, const std::string &name, int line, int col)
{
    char *data = nullptr, *shown = nullptr, *key = nullptr;
    size_t len = 0;
    const char *from = vf_diag_filename(L->d, S->file);
    // The main source has depth 0, so a file at depth 15 may still include one at depth 16, and
    // that one may include nothing. The test comes before the load, so there is nothing to free on
    // this return.
    if (S->depth + 1 > VF_MAX_INCLUDE_DEPTH) {
        char n[16];
        snprintf(n, sizeof n, "%d", VF_MAX_INCLUDE_DEPTH);
        lex_error(L, VF_E_INCLUDE_DEPTH, S->file, line, col, n);
        return;
    }
    if (!L->rd || !L->rd->load ||
        L->rd->load(L->rd->ctx, name.c_str(), from, &data, &len, &shown, &key) != 0) {
        lex_error(L, VF_E_INCLUDE_OPEN, S->file, line, col, name.c_str());
        return;
    }
    if (on_stack(L, key ? key : "")) {
        lex_error(L, VF_E_INCLUDE_CYCLE, S->file, line, col, shown ? shown : name.c_str());
    } else if ((int)L->d->files.size() >= VF_MAX_FILES) {
        char n[16];
        snprintf(n, sizeof n, "%d", VF_MAX_FILES);
        lex_error(L, VF_E_INCLUDE_FILES, S->file, line, col, n);
    } else {
        // The nested scanner points straight into data, which must therefore live until lex_file
        // returns. Tokens and messages hold their own copies of the text, so the buffer can be
        // freed afterwards.
        scanner sub{data, data + len, vf_diag_addfile(L->d, shown ? shown : name.c_str()),
                    1, 1, S->depth + 1};
        L->stack.push_back(key ? key : "");
        // Set on both sides of the nested scan, so that the first token of the included file and
        // the first one after the directive each start a new line, even when the included file is
        // empty.
        L->brk = 1;
        lex_file(L, &sub);
        L->stack.pop_back();
        L->brk = 1;
    }
    free(data);
    free(shown);
    free(key);
}

// The word w must be given in lower case, since only the letters of a are folded, and only ASCII
// ones.
static int same_word_ci(const char *a, size_t n, const char *w)
{
    if (strlen(w) != n)
        return 0;
    for (size_t i = 0; i < n; i++) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != w[i])
            return 0;
    }
    return 1;
}

/* `!@encoding NAME' on a file's first line: only UTF-8 is read. */
static void check_encoding(lexer *L, const scanner *S, const std::string &text, int line)
{
    // The word must be followed by a blank, so an annotation such as `encodings' is left alone.
    // The line number is that of the current file, so the first line of an included file is
    // checked as well.
    if (line != 1 || text.compare(0, 8, "encoding") != 0 || text.size() < 9 ||
        (text[8] != ' ' && text[8] != '\t'))
        return;
    size_t b = text.find_first_not_of(" \t", 8);
    if (b == std::string::npos)
        return;
    size_t e = text.find_first_of(" \t\r", b);
    std::string enc = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    if (!same_word_ci(enc.data(), enc.size(), "utf-8") &&
        !same_word_ci(enc.data(), enc.size(), "utf8"))
        lex_error(L, VF_E_ENCODING, S->file, line, (int)b + 3, enc.c_str());
}

static void skip_line_comment(lexer *L, scanner *S, int at_line_start)
{
    int line = S->line;
    // Blanks and block comments do not clear at_line_start, so an indented `!@' still begins an
    // annotation; after a token on the same line it is a plain comment.
    int annot = at_line_start && peek(S, 1) == '@';
    const char *start = S->p + 2;
    // The line break itself is left for lex_file, which sets brk and ends a pending include there.
    while (S->p < S->end && *S->p != '\n')
        advance(S);
    if (!annot)
        return;
    std::string text(start, S->p > start ? (size_t)(S->p - start) : 0);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    check_encoding(L, S, text, line);
    L->out->annots.push_back(vf_annot{S->file, line, text});
}

static void skip_block_comment(lexer *L, scanner *S)
{
    int line = S->line, col = S->col;
    advance(S);
    advance(S);
    while (S->p < S->end) {
        // Block comments do not nest: the first `!)' closes the comment, whatever was opened
        // inside it.
        if (*S->p == '!' && peek(S, 1) == ')') {
            advance(S);
            advance(S);
            return;
        }
        if (*S->p == '\n')
            L->brk = 1;
        advance(S);
    }
    lex_error(L, VF_E_UNTERMINATED_COMMENT, S->file, line, col);
}

static void lex_word(lexer *L, scanner *S)
{
    int line = S->line, col = S->col;
    const char *b = S->p;
    while (S->p < S->end && is_word((unsigned char)*S->p))
        advance(S);
    int n = (int)(S->p - b);
    // A letter must follow the hyphen for this to be a block end. `end-1' is read as the word
    // `end', a minus and a number.
    if (n == 3 && memcmp(b, "end", 3) == 0 && peek(S, 0) == '-' && is_alpha(peek(S, 1))) {
        advance(S);
        const char *w = S->p;
        while (S->p < S->end && is_word((unsigned char)*S->p))
            advance(S);
        int kind = vf_closer(w, (int)(S->p - w));
        if (kind == T_EOF) {
            std::string s(b, S->p - b);
            include_unnamed(L);
            lex_error(L, VF_E_UNKNOWN_CLOSER, S->file, line, col, s.c_str());
            // The value 1 marks a misspelt block end. The parser then lets this token close the
            // open block instead of also reporting a missing closer.
            push(L, S, T_ERROR, line, col)->ival = 1;
            return;
        }
        include_unnamed(L);
        push(L, S, kind, line, col);
        return;
    }
    int kind = vf_keyword(b, n);
    // Any word after `include' means that its file name is missing. The check comes before the new
    // include is recorded, so in `include include "a"' the first one is reported and the second
    // one gets the name.
    include_unnamed(L);
    if (kind == K_INCLUDE) {
        L->inc_pending = 1;
        L->inc_file = S->file;
        L->inc_line = line;
        L->inc_col = col;
        return;
    }
    vf_token *t = push(L, S, kind, line, col);
    t->text.assign(b, n);
}

static void lex_number(lexer *L, scanner *S)
{
    int line = S->line, col = S->col;
    const char *b = S->p;
    int isreal = 0, bad_exp = 0;
    while (S->p < S->end && is_digit(*S->p))
        advance(S);
    if (peek(S, 0) == '.') {
        // The character after the point decides. A digit makes a fraction; a second point, a
        // letter or an underscore leaves the point for the next token, so `3.e5' is 3, a point and
        // the word e5.
        int n = peek(S, 1);
        if (is_digit(n)) {
            advance(S);
            while (S->p < S->end && is_digit(*S->p))
                advance(S);
            isreal = 1;
        } else if (n != '.' && !is_alpha(n) && n != '_' && S->p > b) {
            advance(S);
            isreal = 1;
        }
    }
    const char *mant_end = S->p;
    if (peek(S, 0) == 'e' || peek(S, 0) == 'E') {
        advance(S);
        if (peek(S, 0) == '+' || peek(S, 0) == '-')
            advance(S);
        if (!is_digit(peek(S, 0))) {
            bad_exp = 1;
            lex_error(L, VF_E_EXPONENT_DIGIT, S->file, S->line, S->col);
        }
        while (S->p < S->end && is_digit(*S->p))
            advance(S);
        isreal = 1;
    }
    include_unnamed(L);
    vf_token *t = push(L, S, T_INT, line, col);
    t->text.assign(b, S->p - b);
    // A broken exponent is left out of the conversion but kept in the spelling: `2e' gives a real
    // with text `2e' and value 2, besides the error.
    const char *conv_end = bad_exp ? mant_end : S->p;
    if (!isreal) {
        uint64_t v = 0;
        // Stopping as soon as the limit is passed keeps v far below the 64-bit range however many
        // digits follow. For 2147483648 the last digit takes v over the limit, and the number
        // falls through to the real case.
        for (const char *q = b; q < conv_end && v <= 2147483647u; q++)
            v = v * 10 + (unsigned)(*q - '0');
        if (v <= 2147483647u) {
            t->ival = (int)v;
            return;
        }
    }
    t->kind = T_REAL;
    double r = 0;
    // Unlike strtod, from_chars ignores the locale, so the point is the decimal separator on every
    // host. A value outside the range of double is reported and stored as 0.
    auto res = std::from_chars(b, conv_end, r);
    if (res.ec == std::errc::result_out_of_range && !bad_exp) {
        lex_error(L, VF_E_REAL_RANGE, S->file, line, col, t->text.c_str());
        r = 0;
    }
    t->rval = r;
}

/* One escape after a backslash in a double-quoted string. */
static void lex_escape(lexer *L, scanner *S, std::string *out)
{
    int line = S->line, col = S->col;
    advance(S);
    int c = peek(S, 0);
    // A backslash was the last byte. lex_string finds the end of the text next and reports the
    // unfinished string, so no message is needed here.
    if (c < 0)
        return;
    static const char from[] = "abfnrtv", to[] = "\a\b\f\n\r\t\v";
    const char *m = strchr(from, c);
    // strchr also finds the terminating zero, so the test of c keeps a zero byte from being taken
    // as an escape.
    if (m && c) {
        out->push_back(to[m - from]);
        advance(S);
        return;
    }
    if (c >= '0' && c <= '7') {
        unsigned v = 0;
        for (int i = 0; i < 3 && peek(S, 0) >= '0' && peek(S, 0) <= '7'; i++) {
            v = v * 8 + (unsigned)(peek(S, 0) - '0');
            advance(S);
        }
        // Octal digits name a character, not a raw byte: \351 is 233 and is stored as C3 A9. Three
        // digits can reach 511, hence the upper bound.
        if (v == 0 || v > 255)
            lex_error(L, VF_E_INVALID_CHARACTER, S->file, line, col);
        else
            utf8_put(out, v);
        return;
    }
    if (c == 'u') {
        advance(S);
        unsigned v = 0;
        for (int i = 0; i < 4 && is_hex(peek(S, 0)); i++) {
            int h = peek(S, 0);
            v = v * 16 + (unsigned)(is_digit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            advance(S);
        }
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
            lex_error(L, VF_E_INVALID_CHARACTER, S->file, line, col);
        else
            utf8_put(out, v);
        return;
    }
    // A backslash before a line break puts one \n into the string, whether the line ends in CR LF
    // or LF. Before any other character the backslash is just dropped.
    if (c == '\r' && peek(S, 1) == '\n')
        advance(S);
    out->push_back((char)*S->p);
    advance(S);
}

static void lex_string(lexer *L, scanner *S)
{
    int line = S->line, col = S->col;
    char quote = *S->p;
    std::string text;
    size_t first_msg = L->out->msgs.size();
    advance(S);
    for (;;) {
        if (S->p >= S->end) {
            lex_error(L, VF_E_UNFINISHED_STRING, S->file, line, col);
            /* reported at the opening quote: before the string's other errors */
            if (L->out->msgs.size() > first_msg + 1)
                std::rotate(L->out->msgs.begin() + first_msg, L->out->msgs.end() - 1,
                            L->out->msgs.end());
            break;
        }
        char c = *S->p;
        if (c == quote) {
            advance(S);
            break;
        }
        if (c == '\\' && quote == '"') {
            lex_escape(L, S, &text);
            continue;
        }
        // Drops the CR of a CR LF pair, so a string running over several lines has the same
        // contents with either kind of line end.
        if (c == '\r' && peek(S, 1) == '\n') {
            advance(S);
            continue;
        }
        text.push_back(c);
        advance(S);
    }
    if (L->inc_pending) {
        // Cleared before the nested scan, which shares this record: otherwise the first token of
        // the included file would report the name as missing.
        L->inc_pending = 0;
        do_include(L, S, text, line, col);
        return;
    }
    vf_token *t = push(L, S, T_STRING, line, col);
    t->text = text;
}

/* Two-character operators first, then single characters. */
static int operator_kind(const scanner *S, int *len)
{
    int c = peek(S, 0), n = peek(S, 1);
    static const struct { char a, b; int kind; } two[] = {
        {':', '=', T_ASSIGN}, {':', ':', T_DCOLON}, {'+', '=', T_PLUSEQ},
        {'-', '=', T_MINUSEQ}, {'.', '.', T_DOTDOT}, {'<', '>', T_NE},
        {'<', '=', T_LE}, {'>', '=', T_GE},
    };
    for (auto &t : two)
        if (c == t.a && n == t.b) {
            *len = 2;
            return t.kind;
        }
    static const char one[] = "()[]{},;:.|+-*/^=<>";
    static const int kinds[] = {T_LPAR, T_RPAR, T_LBRACK, T_RBRACK, T_LBRACE, T_RBRACE,
                                T_COMMA, T_SEMI, T_COLON, T_DOT, T_BAR, T_PLUS, T_MINUS,
                                T_STAR, T_SLASH, T_CARET, T_EQ, T_LT, T_GT};
    // The test c > 0 keeps out the end of the text and a zero byte, which strchr would match with
    // the terminator of one, giving an index past the end of kinds. T_EOF here means that no
    // operator starts at this byte.
    const char *m = c > 0 ? strchr(one, c) : nullptr;
    *len = 1;
    return m ? kinds[m - one] : T_EOF;
}

static void bad_char(lexer *L, scanner *S)
{
    int line = S->line, col = S->col;
    unsigned char c = (unsigned char)*S->p;
    char shown[16];
    int n = 1;
    if (c >= 0xC0)
        n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (c >= 0xC0 && S->p + n <= S->end && c < 0xF8) {
        memcpy(shown, S->p, n);
        shown[n] = 0;
    } else if (c >= 0x21 && c < 0x7F) {
        shown[0] = (char)c;
        shown[1] = 0;
    } else {
        snprintf(shown, sizeof shown, "\\x%02X", c);
        n = 1;
    }
    for (int i = 0; i < n && S->p < S->end; i++)
        advance(S);
    include_unnamed(L);
    lex_error(L, VF_E_UNEXPECTED_CHAR, S->file, line, col, shown);
    // A run of bad characters on one line leaves a single error token, though each character has
    // its own message.
    if (L->out->toks.empty() || L->out->toks.back().kind != T_ERROR ||
        L->out->toks.back().eline != line)
        push(L, S, T_ERROR, line, col);
}

static void lex_file(lexer *L, scanner *S)
{
    int at_line_start = 1;
    while (S->p < S->end) {
        int c = (unsigned char)*S->p;
        if (c == '\n') {
            advance(S);
            L->brk = 1;
            at_line_start = 1;
            // A file name must come before the line ends, otherwise the include is reported here.
            include_unnamed(L);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            advance(S);
            continue;
        }
        if (c == '!') {
            skip_line_comment(L, S, at_line_start);
            continue;
        }
        if (c == '(' && peek(S, 1) == '!') {
            skip_block_comment(L, S);
            continue;
        }
        at_line_start = 0;
        if (is_alpha(c) || c == '_') {
            lex_word(L, S);
        } else if (is_digit(c) || (c == '.' && is_digit(peek(S, 1)))) {
            lex_number(L, S);
        } else if (c == '"' || c == '\'') {
            lex_string(L, S);
        } else {
            int len, line = S->line, col = S->col;
            int kind = operator_kind(S, &len);
            if (kind == T_EOF) {
                bad_char(L, S);
                continue;
            }
            for (int i = 0; i < len; i++)
                advance(S);
            include_unnamed(L);
            push(L, S, kind, line, col);
        }
    }
    // A pending include does not outlive its file, so it cannot take a string from the file that
    // included this one.
    include_unnamed(L);
}

int vf_lex(const char *name, const char *key, const char *text, size_t len,
           const vf_reader *rd,
           vf_diag *d, vf_lexout *out)
{
    lexer L{};
    L.d = d;
    L.rd = rd;
    L.out = out;
    L.brk = 1;
    scanner S{text ? text : "", (text ? text : "") + (text ? len : 0),
              vf_diag_addfile(d, name), 1, 1, 0};
    // The main source goes on the stack too, so a file that includes it back is caught as a cycle.
    L.stack.push_back(key ? key : name ? name : "");
    lex_file(&L, &S);
    // The closing token counts as starting a line, even when the text has no final line break.
    L.brk = 1;
    push(&L, &S, T_EOF, S.line, S.col);
    return L.errors;
}
