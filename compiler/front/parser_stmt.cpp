/*
 * Statements: assignments (:= += -=), array value lists (::), constraint
 * types (x is_integer), calls and constraints as expression statements,
 * if/elif/else, case, forall, while, repeat/until, with, break, next,
 * exit, write/writeln and fwrite/fwriteln with widths and precisions, and local declarations.
 * A header whose expression is broken is skipped up to its `then', `)' or
 * `do' so that the body is still parsed.
 */
#include <string.h>

#include "parser.h"

static const int if_enders[] = {K_ELIF, K_ELSE, K_END_IF};
static const int else_enders[] = {K_END_IF};
static const int do_enders[] = {K_END_DO};
static const int until_enders[] = {K_UNTIL};
static const int case_enders[] = {K_END_CASE};

static int end_statement_ok(vf_parser *P, int start)
{
    return vp_end_statement(P, start);
}

/* A condition followed by `then', recovering to the `then'. */
static vf_node *cond_then(vf_parser *P, int start)
{
    vf_node *c = vp_expr(P);
    if (c && vp_expect(P, K_THEN))
        return c;
    if (vp_sync(P, start, K_THEN))
        return vp_node(P, N_BOOL, vp_at(P, -1), nullptr);
    return nullptr;
}

static vf_node *parse_if(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    vf_node *c = cond_then(P, start);
    if (!c)
        return nullptr;
    std::vector<vf_node *> kids{c, vp_block(P, t, if_enders, 3)};
    while (vp_is(P, K_ELIF)) {
        const vf_token *e = vp_cur(P);
        int estart = P->pos;
        vp_next(P);
        vf_node *ec = cond_then(P, estart);
        if (!ec)
            return nullptr;
        vf_node *b = vp_block(P, e, if_enders, 3);
        kids.push_back(vp_node_kids(P, N_ELIF, e, nullptr, {ec, b}));
    }
    if (vp_is(P, K_ELSE)) {
        const vf_token *e = vp_cur(P);
        vp_next(P);
        vf_node *b = vp_block(P, e, else_enders, 1);
        kids.push_back(vp_node_kids(P, N_ELSE, e, nullptr, {b}));
    }
    if (vp_close(P, K_END_IF, t))
        end_statement_ok(P, start);
    return vp_node_kids(P, N_IF, t, nullptr, kids);
}

/* The body of a loop: `do' statements `end-do', or one statement. */
static vf_node *loop_body(vf_parser *P, vf_node *loop, const vf_token *opener)
{
    const vf_token *d = vp_cur(P);
    int start = P->pos;
    if (vp_accept(P, K_DO)) {
        loop->flags |= VF_DOBLOCK;
        vf_node *b = vp_block(P, d, do_enders, 1);
        if (vp_close(P, K_END_DO, opener))
            end_statement_ok(P, start);
        return b;
    }
    std::vector<vf_node *> one;
    if (vp_is(P, T_EOF) || vp_is_closer(vp_cur(P)->kind)) {
        vp_error_before(P, VF_E_EXPECTED, "do");
    } else {
        vf_node *s = vp_statement(P);
        if (s)
            one.push_back(s);
    }
    return vp_node_kids(P, N_BLOCK, d, nullptr, one);
}

/* A loop header without its `(': reported, skipped up to a `do' on the
   same statement, which is left for the body. */
static int header_to_do(vf_parser *P, int start)
{
    vp_error_before(P, VF_E_EXPECTED, "(");
    if (!vp_sync(P, start, K_DO))
        return 0;
    P->pos--;
    return 1;
}

static vf_node *parse_forall(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    vf_node *iters = nullptr;
    if (!vp_is(P, T_LPAR)) {
        if (!header_to_do(P, start))
            return nullptr;
    } else if (!(iters = vp_iterators(P)) && !vp_sync(P, start, T_RPAR)) {
        return nullptr;
    }
    if (!iters)
        iters = vp_node(P, N_ITERS, t, nullptr);
    vf_node *n = vp_node(P, N_FORALL, t, nullptr);
    vf_node *body = loop_body(P, n, t);
    vf_node_setkids(P->ast, n, {iters, body});
    return n;
}

static vf_node *parse_while(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    vf_node *c = nullptr;
    if (!vp_is(P, T_LPAR)) {
        if (!header_to_do(P, start))
            return nullptr;
    } else {
        vp_next(P);
        P->nest++;
        c = vp_expr(P);
        P->nest--;
        if ((!c || !vp_expect(P, T_RPAR)) && !vp_sync(P, start, T_RPAR))
            return nullptr;
    }
    if (!c)
        c = vp_node(P, N_BOOL, t, nullptr);
    vf_node *n = vp_node(P, N_WHILE, t, nullptr);
    vf_node *body = loop_body(P, n, t);
    vf_node_setkids(P->ast, n, {c, body});
    return n;
}

static vf_node *parse_repeat(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    vf_node *b = vp_block(P, t, until_enders, 1);
    if (!vp_close(P, K_UNTIL, t))
        return nullptr;
    int start = P->pos;
    vf_node *c = vp_expr(P);
    if (!c) {
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    end_statement_ok(P, start);
    return vp_node_kids(P, N_REPEAT, t, nullptr, {b, c});
}

/* with P do ... end-do */
static vf_node *parse_with(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    vf_node *e = vp_expr(P);
    if (!e || !vp_is(P, K_DO)) {
        if (e)
            vp_error_before(P, VF_E_EXPECTED, "do");
        if (!vp_sync(P, start, K_DO))
            return nullptr;
        P->pos--;
    }
    if (!e)
        e = vp_node(P, N_IDENT, t, nullptr);
    vf_node *n = vp_node(P, N_WITH, t, nullptr);
    vf_node *body = loop_body(P, n, t);
    vf_node_setkids(P->ast, n, {e, body});
    return n;
}

/* Labels `1, 3..5:' then one statement or a do-block. */
static vf_node *case_item(vf_parser *P, const vf_token *opener)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    P->stmt_start = start;
    std::vector<vf_node *> labels;
    do {
        vf_node *l = vp_expr(P);
        if (!l) {
            vp_sync(P, start, T_COLON);
            return nullptr;
        }
        labels.push_back(l);
    } while (vp_accept(P, T_COMMA));
    if (!vp_expect(P, T_COLON)) {
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    vf_node *lab = vp_node_kids(P, N_LABELS, t, nullptr, labels);
    vf_node *item = vp_node(P, N_CASEITEM, t, nullptr);
    vf_node *body = loop_body(P, item, opener);
    vf_node_setkids(P->ast, item, {lab, body});
    return item;
}

static vf_node *parse_case(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    vf_node *sel = vp_expr(P);
    if (!sel || !vp_expect(P, K_OF)) {
        if (!vp_sync(P, start, K_OF))
            return nullptr;
        if (!sel)
            sel = vp_node(P, N_INT, t, nullptr);
    }
    std::vector<vf_node *> kids{sel};
    P->open[K_END_CASE]++;
    while (!P->abort && !vp_is(P, K_END_CASE) && !vp_is(P, K_ELSE) && !vp_is(P, T_EOF) &&
           !(vp_is_closer(vp_cur(P)->kind) && P->open[vp_cur(P)->kind] > 0)) {
        if (vp_accept(P, T_SEMI))
            continue;
        int before = P->pos;
        P->stmt_start = before;
        vf_node *item = case_item(P, t);
        if (item)
            kids.push_back(item);
        if (P->pos == before)
            vp_next(P);
    }
    if (vp_is(P, K_ELSE)) {
        const vf_token *e = vp_cur(P);
        vp_next(P);
        vf_node *b = vp_block(P, e, case_enders, 1);
        kids.push_back(vp_node_kids(P, N_ELSE, e, nullptr, {b}));
    }
    P->open[K_END_CASE]--;
    if (vp_close(P, K_END_CASE, t))
        end_statement_ok(P, start);
    return vp_node_kids(P, N_CASE, t, nullptr, kids);
}

static int is_ident(const vf_token *t, const char *word)
{
    return t->kind == T_IDENT && t->text == word;
}

/* exit or exit(code) */
static vf_node *parse_exit(vf_parser *P, int start)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    std::vector<vf_node *> kids;
    if (vp_is(P, T_LPAR) && !vp_broken(P)) {
        vp_next(P);
        P->nest++;
        vf_node *e = vp_expr(P);
        P->nest--;
        if (!e || !vp_expect(P, T_RPAR)) {
            vp_sync(P, start, T_EOF);
            return nullptr;
        }
        kids.push_back(e);
    }
    end_statement_ok(P, start);
    return vp_node_kids(P, N_EXIT, t, nullptr, kids);
}

/* One write argument: value[:width[:precision]]. */
static vf_node *write_arg(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    vf_node *v = vp_expr(P);
    if (!v)
        return nullptr;
    std::vector<vf_node *> kids{v};
    for (int i = 0; i < 2 && vp_accept(P, T_COLON); i++) {
        vf_node *w = vp_expr(P);
        if (!w)
            return nullptr;
        kids.push_back(w);
    }
    return vp_node_kids(P, N_WARG, t, nullptr, kids);
}

static vf_node *parse_write(vf_parser *P, int start)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    std::vector<vf_node *> args;
    if (vp_is(P, T_LPAR) && !vp_broken(P)) {
        vp_next(P);
        P->nest++;
        int ok = 1;
        if (!vp_is(P, T_RPAR)) {
            do {
                vf_node *a = write_arg(P);
                if (!a) {
                    ok = 0;
                    break;
                }
                args.push_back(a);
            } while (vp_accept(P, T_COMMA));
        }
        P->nest--;
        if (!ok || !vp_expect(P, T_RPAR)) {
            vp_sync(P, start, T_EOF);
            return nullptr;
        }
    }
    end_statement_ok(P, start);
    return vp_node_kids(P, N_WRITE, t, t->text.c_str(), args);
}

static int is_target(const vf_node *n)
{
    return n->kind == N_IDENT || n->kind == N_CALL || n->kind == N_FIELD;
}

static int ctr_takes_value(int kind)
{
    return kind == K_IS_SEMCONT || kind == K_IS_SEMINT || kind == K_IS_PARTINT;
}

static int ends_here(const vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    return t->kind == T_EOF || t->kind == T_SEMI || vp_is_closer(t->kind) || vp_broken(P);
}

/* x is_integer, x is_semcont v */
static vf_node *parse_ctrtype(vf_parser *P, vf_node *e, int start)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    std::vector<vf_node *> kids{e};
    if (ctr_takes_value(t->kind) && !ends_here(P)) {
        vf_node *v = vp_expr(P);
        if (!v) {
            vp_sync(P, start, T_EOF);
            return nullptr;
        }
        kids.push_back(v);
    }
    vf_node *n = vp_node_kids(P, N_CTRTYPE, t, vf_token_spelling(t->kind), kids);
    end_statement_ok(P, start);
    return n;
}

/* a :: [values] or a :: (index lists)[values] */
static vf_node *parse_arrayinit(vf_parser *P, vf_node *target, int start)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    std::vector<vf_node *> kids{target};
    if (vp_is(P, T_LPAR)) {
        const vf_token *p = vp_cur(P);
        vp_next(P);
        std::vector<vf_node *> idx;
        P->nest++;
        int ok = 1;
        do {
            vf_node *e = vp_expr(P);
            if (!e) {
                ok = 0;
                break;
            }
            idx.push_back(e);
        } while (vp_accept(P, T_COMMA));
        P->nest--;
        if (!ok || !vp_expect(P, T_RPAR)) {
            vp_sync(P, start, T_EOF);
            return nullptr;
        }
        kids.push_back(vp_node_kids(P, N_INDEXES, p, nullptr, idx));
    }
    vf_node *v = vp_expr(P);
    if (!v) {
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    kids.push_back(v);
    end_statement_ok(P, start);
    return vp_node_kids(P, N_ARRAYINIT, t, nullptr, kids);
}

static vf_node *expression_statement(vf_parser *P, int start)
{
    vf_node *e = vp_expr(P);
    if (!e) {
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    const vf_token *t = vp_cur(P);
    if (!vp_broken(P)) {
        if (t->kind == T_ASSIGN || t->kind == T_PLUSEQ || t->kind == T_MINUSEQ) {
            if (!is_target(e))
                vp_error_node(P, e, VF_E_NOT_ASSIGNABLE);
            vp_next(P);
            vf_node *v = vp_expr(P);
            if (!v) {
                vp_sync(P, start, T_EOF);
                return nullptr;
            }
            end_statement_ok(P, start);
            return vp_node_kids(P, N_ASSIGN, t, vf_token_spelling(t->kind), {e, v});
        }
        if (t->kind == T_DCOLON)
            return parse_arrayinit(P, e, start);
        if (t->kind >= K_IS_BINARY && t->kind <= K_IS_SOS2)
            return parse_ctrtype(P, e, start);
    }
    vf_node *n = vp_node_kids(P, N_EXPRSTMT, t, nullptr, {e});
    n->file = e->file;
    n->line = e->line;
    n->col = e->col;
    end_statement_ok(P, start);
    return n;
}

static vf_node *simple_word(vf_parser *P, int kind, int start)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    vf_node *n = vp_node(P, kind, t, nullptr);
    end_statement_ok(P, start);
    return n;
}

static vf_node *statement(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    P->nest = 0;
    P->stmt_start = start;
    switch (t->kind) {
    case K_IF: return parse_if(P);
    case K_CASE: return parse_case(P);
    case K_FORALL: return parse_forall(P);
    case K_WHILE: return parse_while(P);
    case K_REPEAT: return parse_repeat(P);
    case K_WITH: return parse_with(P);
    case K_BREAK: return simple_word(P, N_BREAK, start);
    case K_NEXT: return simple_word(P, N_NEXT, start);
    case K_DECLARATIONS: return vp_declarations(P);
    case K_INITIALIZATIONS: return vp_initializations(P);
    }
    if (is_ident(t, "exit"))
        return parse_exit(P, start);
    if (is_ident(t, "write") || is_ident(t, "writeln") || is_ident(t, "fwrite") ||
        is_ident(t, "fwriteln"))
        return parse_write(P, start);
    return expression_statement(P, start);
}

vf_node *vp_statement(vf_parser *P)
{
    if (!vp_enter(P))
        return nullptr;
    vf_node *n = statement(P);
    vp_leave(P);
    return n;
}
