/*
 * The parser's core: token access, error reporting and recovery, blocks of
 * statements, the model's structure, and the entry points of the front end.
 *
 * Recovery: an error inside a statement skips to the end of that statement
 * (a `;', a line break outside brackets that does not follow an operator or
 * a comma, or a block word); a block word that no enclosing construct waits
 * for is reported and skipped; a construct whose closer is missing reports
 * it once and leaves the word to the construct that wants it.
 */
#include <stdlib.h>
#include <string.h>

#include "front.h"
#include "parser.h"

// Builds the tree by recursive descent over a token array that is complete before parsing starts.
// The entry points run the lexer, then parse_tokens walks the array from parse_model down to
// blocks and statements, and each step forward releases the lexical messages due by then. Two
// shared states steer recovery: open counts, for each closing word, the constructs waiting for it,
// and abort, once set, parks the position on the final T_EOF so that the loops run out. Routines
// that report an error either leave the token to their caller or skip ahead with vp_sync.
const vf_token *vp_cur(const vf_parser *P)
{
    return &(*P->toks)[P->pos];
}

const vf_token *vp_at(const vf_parser *P, int k)
{
    // Looking past the end gives the final T_EOF. There is no lower bound, so a caller passing -1
    // must know that pos is above 0.
    int n = (int)P->toks->size();
    int i = P->pos + k;
    return &(*P->toks)[i < n ? i : n - 1];
}

int vp_is(const vf_parser *P, int kind)
{
    return vp_cur(P)->kind == kind;
}

void vp_next(vf_parser *P)
{
    // The position stops at the last token, T_EOF, so vp_cur is valid at any time and repeated
    // calls at the end do no harm.
    if (P->pos + 1 < (int)P->toks->size())
        P->pos++;
    // Lexical errors up to the new token go out before the parser can complain about it, which
    // keeps both kinds of message in source order.
    if (P->lex)
        vf_lex_flush(P->lex, P->d, P->pos);
}

int vp_accept(vf_parser *P, int kind)
{
    if (!vp_is(P, kind))
        return 0;
    vp_next(P);
    return 1;
}

int vp_broken(const vf_parser *P)
{
    // Inside brackets, where nest is above 0, a line break has no meaning.
    return P->nest == 0 && vp_cur(P)->brk;
}

static void check_stop(vf_parser *P)
{
    // Once the collector has hit its error limit, further parsing could report nothing. Jumping to
    // the last token makes the loops that test for T_EOF end while the calls unwind normally.
    if (P->d->stopped && !P->abort) {
        P->abort = 1;
        P->pos = (int)P->toks->size() - 1;
    }
}

static int continues(int kind);

/* `x' for a token, "end of file" at the end. */
static std::string describe(const vf_token *t)
{
    if (t->kind == T_EOF)
        return "end of file";
    std::string s;
    if (t->kind == T_STRING) {
        // Long strings are cut to 40 bytes and at their first line break, so that the message
        // stays on one line: a string of `ab', a line break and `cd' shows as "ab... with no
        // closing quote.
        s = "\"" + t->text.substr(0, 40) + "\"";
        if (s.find('\n') != std::string::npos)
            s = s.substr(0, s.find('\n')) + "...";
    } else if (t->kind == T_IDENT || t->kind == T_INT || t->kind == T_REAL) {
        s = t->text.substr(0, 60);
    } else {
        s = vf_token_spelling(t->kind);
    }
    return "`" + s + "'";
}

void vp_error_at(vf_parser *P, const vf_token *t, int id, ...)
{
    // An error token stands for something the lexer has already reported, so a second message
    // about it is suppressed.
    if (P->abort || t->kind == T_ERROR)
        return;
    va_list ap;
    va_start(ap, id);
    vf_vreport(P->d, id, t->file, t->line, t->col, ap);
    va_end(ap);
    check_stop(P);
}

void vp_error_before(vf_parser *P, int id, const char *arg)
{
    if (P->abort)
        return;
    const vf_token *t = vp_cur(P);
    if (t->kind == T_ERROR)
        return;
    std::string what = describe(t);
    int file = t->file, line = t->line, col = t->col;
    if (t->brk && t->kind != T_EOF && P->pos > P->stmt_start && P->pos > 0 &&
        !continues(vp_at(P, -1)->kind)) {
        const vf_token *prev = vp_at(P, -1);
        what = "end of line";
        file = prev->file;
        line = prev->eline;
        col = prev->ecol;
    }
    // With arg the format receives two strings, the expected thing first and the found one second;
    // without it only the found one.
    if (arg)
        vf_report(P->d, id, file, line, col, arg, what.c_str());
    else
        vf_report(P->d, id, file, line, col, what.c_str());
    check_stop(P);
}

void vp_error_node(vf_parser *P, const vf_node *n, int id)
{
    if (P->abort)
        return;
    vf_report(P->d, id, n->file, n->line, n->col);
    check_stop(P);
}

// On failure the token is left in place, so the caller has to recover, usually through vp_sync.
int vp_expect(vf_parser *P, int kind)
{
    if (vp_accept(P, kind))
        return 1;
    vp_error_before(P, VF_E_EXPECTED, vf_token_spelling(kind));
    return 0;
}

// Bounds the recursion, and with it the stack, for deeply nested input. A call that returns 0 has
// left depth as it was, so vp_leave must follow only a call that returned 1.
int vp_enter(vf_parser *P)
{
    if (P->abort)
        return 0;
    if (++P->depth > VF_MAX_DEPTH) {
        vp_error_at(P, vp_cur(P), VF_E_TOO_DEEP);
        P->abort = 1;
        P->pos = (int)P->toks->size() - 1;
        P->depth--;
        return 0;
    }
    return 1;
}

void vp_leave(vf_parser *P)
{
    P->depth--;
}

vf_node *vp_node(vf_parser *P, int kind, const vf_token *t, const char *text)
{
    return vf_node_new(P->ast, kind, t->file, t->line, t->col, text);
}

vf_node *vp_node_kids(vf_parser *P, int kind, const vf_token *t, const char *text,
                      const std::vector<vf_node *> &kids)
{
    vf_node *n = vp_node(P, kind, t, text);
    vf_node_setkids(P->ast, n, kids);
    return n;
}

int vp_is_closer(int kind)
{
    // Relies on the order of the token enumeration: every kind from K_END_MODEL to K_LAST counts
    // as a block end, so a keyword added in that range becomes one too.
    return (kind >= K_END_MODEL && kind <= K_LAST) || kind == K_ELSE || kind == K_ELIF ||
           kind == K_UNTIL;
}

/* Words that begin an item of the model, never a statement in a block. */
static int is_item_word(int kind)
{
    return kind == K_PROCEDURE || kind == K_FUNCTION || kind == K_FORWARD ||
           kind == K_USES || kind == K_OPTIONS || kind == K_PARAMETERS || kind == K_MODEL ||
           kind == K_PACKAGE || kind == K_PUBLIC || kind == K_REQUIREMENTS;
}

/* Tokens after which a line break does not end the statement. */
static int continues(int kind)
{
    switch (kind) {
    case T_LPAR: case T_LBRACK: case T_LBRACE: case T_COMMA: case T_COLON:
    case T_DOTDOT: case T_BAR: case T_ASSIGN: case T_PLUSEQ: case T_MINUSEQ:
    case T_DCOLON: case T_PLUS: case T_MINUS: case T_STAR: case T_SLASH:
    case T_CARET: case T_EQ: case T_NE: case T_LT: case T_GT: case T_LE: case T_GE:
    case K_AND: case K_OR: case K_NOT: case K_IN: case K_DIV: case K_MOD:
    case K_UNION: case K_INTER: case K_THEN: case K_DO: case K_OF:
        return 1;
    }
    return 0;
}

/* Words that can only begin a statement. */
static int starts_statement(int kind)
{
    switch (kind) {
    case K_IF: case K_FORALL: case K_WHILE: case K_REPEAT: case K_CASE: case K_WITH:
    case K_BREAK: case K_NEXT:
        return 1;
    }
    return 0;
}

/* Tokens that, first on a line, go on with the line before. */
static int continues_line(int kind)
{
    return continues(kind) || kind == T_RPAR || kind == T_RBRACK || kind == T_RBRACE;
}

// Counts the brackets still open between two positions. The bracket kinds are not matched against
// each other, and a closing bracket with nothing open is ignored, so the result is never negative.
static int bracket_balance(const vf_parser *P, int from, int to)
{
    int depth = 0;
    for (int i = from; i < to; i++) {
        int k = (*P->toks)[i].kind;
        if (k == T_LPAR || k == T_LBRACK || k == T_LBRACE)
            depth++;
        else if ((k == T_RPAR || k == T_RBRACK || k == T_RBRACE) && depth > 0)
            depth--;
    }
    return depth;
}

// Skips to a place where parsing can go on. It returns 1 only if the token want was found and
// consumed; T_EOF as want means that none is looked for. Here start must be at or before the
// construct's first token, so that its own opening bracket is counted.
int vp_sync(vf_parser *P, int start, int want)
{
    int depth = bracket_balance(P, start, P->pos);
    int first = 1;
    P->nest = 0;
    for (;;) {
        const vf_token *t = vp_cur(P);
        if (t->kind == T_EOF)
            return 0;
        if (want != T_EOF && t->kind == want) {
            int closing = want == T_RPAR || want == T_RBRACK || want == T_RBRACE;
            // A wanted closing bracket must match the construct's own opening one, so one level is
            // still open there; anything else is wanted at level 0. In `f(a[1 b], c)' with the
            // error at b, depth starts at 2, `]' lowers it to 1, and the `)' is then the wanted
            // one.
            if (depth == closing) {
                vp_next(P);
                return 1;
            }
        }
        if (t->kind == T_SEMI && depth == 0) {
            vp_next(P);
            return 0;
        }
        // These words stop the skip at any bracket depth and are not consumed. A forgotten `)'
        // thus costs no more than the block it stands in.
        if (vp_is_closer(t->kind) || is_item_word(t->kind) || t->kind == K_DECLARATIONS ||
            t->kind == K_INITIALIZATIONS)
            return 0;
        // The statement's own first token usually follows a line break, so it must not end the
        // skip at once. A word such as `if' on a new line stops even inside brackets or after an
        // operator. Other tokens stop it if the line before was complete and either no bracket is
        // open or the new line does not begin like a continuation, as with `)' or a comma.
        if (t->brk && !(first && P->pos == start) && P->pos > 0 &&
            (starts_statement(t->kind) ||
             (!continues(vp_at(P, -1)->kind) && (depth == 0 || !continues_line(t->kind)))))
            return 0;
        if (t->kind == T_LPAR || t->kind == T_LBRACK || t->kind == T_LBRACE)
            depth++;
        else if ((t->kind == T_RPAR || t->kind == T_RBRACK || t->kind == T_RBRACE) && depth > 0)
            depth--;
        first = 0;
        vp_next(P);
    }
}

// Returns 1 if the statement ended properly, 0 after an error, when the rest of it has been
// skipped. A run of semicolons counts as one end, and a closing word ends the statement without
// being consumed.
int vp_end_statement(vf_parser *P, int start)
{
    if (vp_accept(P, T_SEMI)) {
        while (vp_accept(P, T_SEMI))
            ;
        return 1;
    }
    const vf_token *t = vp_cur(P);
    if (t->kind == T_EOF || vp_is_closer(t->kind))
        return 1;
    if (t->brk && !P->explterm)
        return 1;
    // Under explterm a line break alone does not end a statement, so the missing semicolon is
    // named; otherwise something unexpected follows on the same line.
    if (P->explterm && t->brk)
        vp_error_before(P, VF_E_EXPECTED, ";");
    else
        vp_error_before(P, VF_E_STMT_END, nullptr);
    vp_sync(P, start, T_EOF);
    return 0;
}

static int is_end_word(int kind)
{
    return kind >= K_END_MODEL && kind <= K_LAST;
}

static int ends_with_end_word(const int *enders, int n)
{
    for (int i = 0; i < n; i++)
        if (is_end_word(enders[i]))
            return 1;
    return 0;
}

int vp_end_item(vf_parser *P, int start)
{
    // Header items may end at a line break even when explterm is on, so the option is switched off
    // for this one check and then put back.
    int explterm = P->explterm;
    P->explterm = 0;
    int rc = vp_end_statement(P, start);
    P->explterm = explterm;
    return rc;
}

static int in_list(int kind, const int *list, int n)
{
    for (int i = 0; i < n; i++)
        if (list[i] == kind)
            return 1;
    return 0;
}

// Parses statements up to one of enders and leaves that word for the caller, which normally passes
// it to vp_close.
vf_node *vp_block(vf_parser *P, const vf_token *t, const int *enders, int nenders)
{
    std::vector<vf_node *> stmts;
    // Tells nested blocks that these words are awaited further out, so they stop at them instead
    // of skipping them. The counts are taken back below on every way out of the loop, abort
    // included.
    for (int i = 0; i < nenders; i++)
        P->open[enders[i]]++;
    while (!P->abort) {
        const vf_token *c = vp_cur(P);
        if (c->kind == T_EOF || in_list(c->kind, enders, nenders))
            break;
        if (c->kind == T_ERROR && c->ival == 1 && ends_with_end_word(enders, nenders))
            break;   /* a misspelt block end, already reported */
        if (vp_is_closer(c->kind) || is_item_word(c->kind)) {
            // An item word, or a closer that an outer construct waits for, means that this block's
            // own end is missing. The word stays in place, so the caller reports the gap and the
            // outer construct still finds its closer.
            if (is_item_word(c->kind) || P->open[c->kind] > 0)
                break;
            // An end word that nobody waits for, in a block that itself ends with one, is probably
            // this block's end misspelt; vp_close decides that. In other blocks the stray word is
            // reported and skipped.
            if (is_end_word(c->kind) && ends_with_end_word(enders, nenders))
                break;
            vp_error_at(P, c, VF_E_UNEXPECTED, describe(c).c_str());
            vp_next(P);
            continue;
        }
        if (vp_accept(P, T_SEMI))
            continue;
        int before = P->pos;
        P->stmt_start = before;
        vf_node *s = vp_statement(P);
        if (s)
            stmts.push_back(s);
        // Guarantees progress: a statement that failed without taking a token would otherwise be
        // tried again forever.
        if (P->pos == before)
            vp_next(P);
    }
    for (int i = 0; i < nenders; i++)
        P->open[enders[i]]--;
    return vp_node_kids(P, N_BLOCK, t, nullptr, stmts);
}

// Returns 1 if the construct counts as closed, even by a wrong word. It must run after the block
// has taken its own enders out of open, so that the counts show only what outer constructs wait
// for.
int vp_close(vf_parser *P, int kind, const vf_token *opener)
{
    if (vp_accept(P, kind))
        return 1;
    if (P->abort)
        return 0;
    // The lexer has already reported this unknown `end-' word, so it is accepted as the closer
    // without another message.
    if (vp_cur(P)->kind == T_ERROR && vp_cur(P)->ival == 1) {
        vp_next(P);
        return 1;
    }
    // At the end of the file all open constructs lack their closer. Only the first one to get
    // here, the innermost, is reported.
    if (vp_is(P, T_EOF)) {
        if (P->eof_reported)
            return 0;
        P->eof_reported = 1;
    }
    const vf_token *t = vp_cur(P);
    std::string what = describe(t);
    std::string open = vf_token_spelling(opener->kind);
    vf_report(P->d, VF_E_UNCLOSED, t->file, t->line, t->col, vf_token_spelling(kind),
              what.c_str(), open.c_str(), opener->line);
    check_stop(P);
    /* a block end that nothing waits for is taken as a misspelt closer */
    if (is_end_word(t->kind) && P->open[t->kind] == 0 && !P->abort) {
        vp_next(P);
        return 1;
    }
    return 0;
}

/* uses "a", "b" */
static vf_node *parse_uses(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    std::vector<vf_node *> mods;
    do {
        const vf_token *s = vp_cur(P);
        if (!vp_accept(P, T_STRING)) {
            vp_error_before(P, VF_E_EXPECTED, "string");
            vp_sync(P, start, T_EOF);
            return nullptr;
        }
        mods.push_back(vp_node(P, N_STR, s, s->text.c_str()));
    } while (vp_accept(P, T_COMMA));
    vp_end_item(P, start);
    return vp_node_kids(P, N_USES, t, nullptr, mods);
}

static void apply_option(vf_parser *P, const vf_token *w)
{
    if (w->text == "explterm")
        P->explterm = 1;
    else if (w->text == "noimplicit")
        P->noimplicit = 1;
    else
        vp_error_at(P, w, VF_W_UNKNOWN_OPTION, w->text.c_str());
}

/* options explterm, noimplicit */
static vf_node *parse_options(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    std::vector<vf_node *> words;
    do {
        const vf_token *w = vp_cur(P);
        if (!vp_accept(P, T_IDENT)) {
            vp_error_before(P, VF_E_IDENT_EXPECTED, nullptr);
            vp_sync(P, start, T_EOF);
            return nullptr;
        }
        words.push_back(vp_node(P, N_IDENT, w, w->text.c_str()));
    } while (vp_accept(P, T_COMMA));
    vp_end_item(P, start);
    /* in effect from the next statement on */
    for (int i = start + 1; i < P->pos; i++)
        if ((*P->toks)[i].kind == T_IDENT)
            apply_option(P, &(*P->toks)[i]);
    return vp_node_kids(P, N_OPTIONS, t, nullptr, words);
}

/* `version 1.2.3': the words of the rest of the line, as written. */
static vf_node *parse_version(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    std::string text;
    // The lexer splits `1.2.3' into the reals `1.2' and `.3'. Joining the spellings, not the
    // values, restores the text and keeps forms such as `1.10' intact.
    while (!vp_is(P, T_EOF) && !vp_cur(P)->brk && !vp_is(P, T_SEMI)) {
        const vf_token *w = vp_cur(P);
        if (w->kind != T_INT && w->kind != T_REAL && w->kind != T_DOT)
            break;
        text += w->kind == T_DOT ? "." : w->text;
        vp_next(P);
    }
    if (text.empty()) {
        vp_error_before(P, VF_E_EXPECTED, "version number");
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    vp_end_item(P, start);
    return vp_node(P, N_VERSION, t, text.c_str());
}

// `version' is not a keyword, so it is recognised only with a number after it on the same line.
// `version := 3' remains an ordinary assignment.
static int is_version(const vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int next = vp_at(P, 1)->kind;
    return t->kind == T_IDENT && t->text == "version" && !vp_at(P, 1)->brk &&
           (next == T_INT || next == T_REAL);
}

/* `public' before declarations or a subroutine. */
static vf_node *parse_public(vf_parser *P)
{
    vp_next(P);
    int k = vp_cur(P)->kind;
    vf_node *n = nullptr;
    if (k == K_DECLARATIONS)
        n = vp_declarations(P);
    else if (k == K_PROCEDURE || k == K_FUNCTION || k == K_FORWARD)
        n = vp_subroutine(P);
    else
        vp_error_before(P, VF_E_EXPECTED, "declarations");
    if (n)
        n->flags |= VF_PUBLIC;
    return n;
}

static vf_node *model_item(vf_parser *P)
{
    switch (vp_cur(P)->kind) {
    case K_USES: return parse_uses(P);
    case K_OPTIONS: return parse_options(P);
    case K_PARAMETERS: return vp_parameters(P);
    case K_PUBLIC: return parse_public(P);
    case K_REQUIREMENTS: return vp_requirements(P);
    case K_PROCEDURE:
    case K_FUNCTION:
    case K_FORWARD: return vp_subroutine(P);
    case K_MODEL:
    case K_PACKAGE:
        // Only the word is dropped, so what follows a second `model' is still parsed as items of
        // the first.
        vp_error_at(P, vp_cur(P), VF_E_UNEXPECTED, describe(vp_cur(P)).c_str());
        vp_next(P);
        return nullptr;
    }
    if (is_version(P))
        return parse_version(P);
    return vp_statement(P);
}

/* The items of the model up to end-model (a package's up to end-package). */
static void model_body(vf_parser *P, vf_node *model, const vf_token *opener)
{
    std::vector<vf_node *> items;
    // The flag must be set before this call, as parse_model does, because it selects the closing
    // word.
    int closer = model->flags & VF_PACKAGE ? K_END_PACKAGE : K_END_MODEL;
    P->open[closer]++;
    while (!P->abort) {
        const vf_token *c = vp_cur(P);
        if (c->kind == T_EOF || c->kind == closer)
            break;
        // At this level no outer construct can be waiting, so any other closer is reported and
        // skipped.
        if (vp_is_closer(c->kind)) {
            vp_error_at(P, c, VF_E_UNEXPECTED, describe(c).c_str());
            vp_next(P);
            continue;
        }
        if (vp_accept(P, T_SEMI))
            continue;
        int before = P->pos;
        P->stmt_start = before;
        vf_node *n = model_item(P);
        if (n)
            items.push_back(n);
        if (P->pos == before)
            vp_next(P);
    }
    // Taken back before vp_close, which reads open as the needs of outer constructs.
    P->open[closer]--;
    vf_node_setkids(P->ast, model, items);
    // Text after the closing word gives one message at its first token and is not parsed.
    if (vp_close(P, closer, opener) && !vp_is(P, T_EOF) && !P->abort)
        vp_error_at(P, vp_cur(P), VF_E_AFTER_END);
}

static vf_node *parse_model(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    if (t->kind != K_MODEL && t->kind != K_PACKAGE) {
        vp_error_before(P, VF_E_MODEL_EXPECTED, nullptr);
        int i = P->pos;
        // Looks for a later `model' to start from. If there is one, everything before it is
        // skipped; if not, the position stays and the tokens are parsed as the items of an unnamed
        // model, so that their errors are still found.
        while ((*P->toks)[i].kind != T_EOF && (*P->toks)[i].kind != K_MODEL)
            i++;
        if ((*P->toks)[i].kind == K_MODEL) {
            P->pos = i;
            t = vp_cur(P);
        } else {
            P->eof_reported = 1;   /* no model: no closer to ask for */
        }
    }
    vf_node *model = vp_node(P, N_MODEL, t, "");
    int start = P->pos;
    if (t->kind == K_PACKAGE)
        model->flags |= VF_PACKAGE;
    if (vp_accept(P, K_MODEL) || vp_accept(P, K_PACKAGE)) {
        const vf_token *name = vp_cur(P);
        if (vp_accept(P, T_IDENT) || vp_accept(P, T_STRING)) {
            model->text = vf_ast_strdup(P->ast, name->text.data(), name->text.size());
            if (name->kind == T_STRING)
                model->flags |= VF_QUOTED;
            vp_end_item(P, start);
        } else {
            vp_error_before(P, VF_E_EXPECTED, "model name");
            vp_sync(P, start, T_EOF);
        }
    }
    model_body(P, model, t);
    return model;
}

// Overwrites the tree pointer without freeing it, so a unit that is used again must go through
// vf_unit_free first.
static void unit_init(vf_unit *out)
{
    out->ast = vf_ast_new();
    out->annots.clear();
    out->explterm = out->noimplicit = 0;
}

static int parse_tokens(vf_lexout *lx, vf_diag *d, vf_unit *out)
{
    vf_parser P{};
    P.toks = &lx->toks;
    P.lex = lx;
    // Errors at or before the first token are released here, because vp_next reports only after a
    // step. They may already reach the limit, in which case nothing is parsed and the root is left
    // as vf_ast_new made it.
    vf_lex_flush(lx, d, 0);
    P.ast = out->ast;
    P.d = d;
    check_stop(&P);
    if (!P.abort)
        out->ast->root = parse_model(&P);
    // Releases the errors behind the point where the parser stopped, such as those in text after
    // the model's end.
    vf_lex_flush(lx, d, -1);
    out->explterm = P.explterm;
    out->noimplicit = P.noimplicit;
    out->annots.swap(lx->annots);
    return 0;
}

int vf_parse_text(const char *name, const char *text, size_t len, const vf_reader *rd,
                  vf_diag *d, vf_unit *out)
{
    unit_init(out);
    // The collector may already hold errors from an earlier source, so the result depends on the
    // increase. Warnings do not affect it.
    int errors = d->nerrors;
    vf_lexout lx;
    // With the local file reader, name is a path and needs the same kind of key as the reader
    // gives, so that an include of the main file is seen as a cycle. With any other reader the
    // name itself serves as the key.
    char *key = rd == vf_file_reader() ? vf_file_key(name) : nullptr;
    vf_lex(name, key, text, len, rd, d, &lx);
    free(key);
    parse_tokens(&lx, d, out);
    return d->nerrors > errors ? 1 : 0;
}

int vf_parse_file(const char *path, const vf_reader *rd, vf_diag *d, vf_unit *out)
{
    char *data = nullptr, *shown = nullptr, *key = nullptr;
    size_t len = 0;
    if (!rd)
        rd = vf_file_reader();
    if (int rc = rd->load(rd->ctx, path, nullptr, &data, &len, &shown, &key)) {
        // The unit gets an empty tree even though nothing was read, so the caller can release it
        // in the same way as after a parse.
        unit_init(out);
        int file = vf_diag_addfile(d, path);
        /* A reason already printed is not followed by a second message:
         * the diagnostic is kept (and counted) without going to the sink. */
        vf_sink_fn sink = d->sink;
        if (rc == VF_LOAD_REPORTED)
            d->sink = nullptr;
        vf_report(d, VF_E_SOURCE_OPEN, file, 0, 0, path);
        d->sink = sink;
        return 1;
    }
    unit_init(out);
    int errors = d->nerrors;
    vf_lexout lx;
    vf_lex(shown, key, data, len, rd, d, &lx);
    // The tokens hold copies of their text, so the source can be released before parsing begins.
    free(data);
    free(shown);
    free(key);
    parse_tokens(&lx, d, out);
    return d->nerrors > errors ? 1 : 0;
}

// The nodes were created in this tree, so pointers to them must not be used afterwards. The option
// fields keep their values.
void vf_unit_free(vf_unit *u)
{
    vf_ast_free(u->ast);
    u->ast = nullptr;
    u->annots.clear();
}
