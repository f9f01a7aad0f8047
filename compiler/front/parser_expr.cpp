/*
 * Expressions, by precedence from lowest: or; and; not; comparisons
 * (= <> < > <= >= in, not in); ranges (..); + - union; * / div mod inter;
 * unary minus and plus; ^ (right-associative). Postfix calls a(i) and
 * fields r.x bind tightest. Outside brackets, a binary operator or a postfix
 * that begins a new line ends the expression (the statement ended with the
 * line). Aggregates sum/prod/min/max/union/inter take index lists and an
 * operand of the multiplicative level (or/and: of the comparison level).
 */
#include <stdint.h>
#include <string.h>

#include "parser.h"

// Parses an expression by recursive descent, each precedence level reading its operands from the
// next tighter one and building nodes as it returns. vp_expr enters at the loosest level, the
// chain ends in parse_primary, and brackets, calls and aggregates start it again from there. A
// null operand ends each loop and travels up unreported, as the message was given where it arose.
// P->nest is raised within brackets so that line breaks there do not end the expression, and
// parse_unary and parse_notlevel count depth to bound the recursion.
static vf_node *parse_or(vf_parser *P);
static vf_node *parse_and(vf_parser *P);
static vf_node *parse_cmp(vf_parser *P);
static vf_node *parse_add(vf_parser *P);
static vf_node *parse_mul(vf_parser *P);
static vf_node *parse_unary(vf_parser *P);

static vf_node *binop(vf_parser *P, const vf_token *op, const char *text, vf_node *a, vf_node *b)
{
    return vp_node_kids(P, N_BINOP, op, text, {a, b});
}

vf_node *vp_expr(vf_parser *P)
{
    return parse_or(P);
}

/* A binary operator at the current token, unless a line break ends the
   expression first. */
static int op_here(const vf_parser *P, int kind)
{
    return vp_is(P, kind) && !vp_broken(P);
}

static vf_node *parse_or(vf_parser *P)
{
    vf_node *a = parse_and(P);
    // Looping instead of recursing groups to the left: a or b or c becomes (a or b) or c. The
    // other binary loops below work the same way.
    while (a && op_here(P, K_OR)) {
        const vf_token *op = vp_cur(P);
        vp_next(P);
        vf_node *b = parse_and(P);
        a = b ? binop(P, op, "or", a, b) : nullptr;
    }
    return a;
}

// Sits between `and' and the comparisons, so `not a = b' is not (a = b), while `not a and b' is
// (not a) and b. It calls itself for repeated `not', hence the depth count.
static vf_node *parse_notlevel(vf_parser *P)
{
    if (!vp_is(P, K_NOT))
        return parse_cmp(P);
    if (!vp_enter(P))
        return nullptr;
    const vf_token *op = vp_cur(P);
    vp_next(P);
    vf_node *a = parse_notlevel(P);
    vp_leave(P);
    return a ? vp_node_kids(P, N_UNOP, op, "not", {a}) : nullptr;
}

static vf_node *parse_and(vf_parser *P)
{
    vf_node *a = parse_notlevel(P);
    while (a && op_here(P, K_AND)) {
        const vf_token *op = vp_cur(P);
        vp_next(P);
        vf_node *b = parse_notlevel(P);
        a = b ? binop(P, op, "and", a, b) : nullptr;
    }
    return a;
}

// Returns the operator's text, or null when none applies. The length is set only after the
// line-break test, so the caller may read it only when the result is not null.
static const char *cmp_op(const vf_parser *P, int *len)
{
    if (vp_broken(P))
        return nullptr;
    *len = 1;
    switch (vp_cur(P)->kind) {
    case T_EQ: return "=";
    case T_NE: return "<>";
    case T_LT: return "<";
    case T_GT: return ">";
    case T_LE: return "<=";
    case T_GE: return ">=";
    case K_IN: return "in";
    case K_NOT:
        // `not' continues an expression only as the first half of `not in'; otherwise it is left
        // unread and the comparison ends.
        if (vp_at(P, 1)->kind == K_IN) {
            *len = 2;
            return "not in";
        }
    }
    return nullptr;
}

static vf_node *parse_range(vf_parser *P)
{
    vf_node *a = parse_add(P);
    // An `if' and not a loop, so ranges do not chain: in 1..3..5 the second `..' is left unread.
    // Both bounds are additive expressions, which makes 1..n+1 mean 1..(n+1).
    if (a && op_here(P, T_DOTDOT)) {
        const vf_token *op = vp_cur(P);
        vp_next(P);
        vf_node *b = parse_add(P);
        a = b ? binop(P, op, "..", a, b) : nullptr;
    }
    return a;
}

static vf_node *parse_cmp(vf_parser *P)
{
    vf_node *a = parse_range(P);
    int len;
    const char *op;
    while (a && (op = cmp_op(P, &len))) {
        const vf_token *t = vp_cur(P);
        vp_next(P);
        // `not in' is two tokens and both must be passed before the right operand; the node keeps
        // the position of `not'.
        if (len == 2)
            vp_next(P);
        vf_node *b = parse_range(P);
        a = b ? binop(P, t, op, a, b) : nullptr;
    }
    return a;
}

static const char *add_op(const vf_parser *P)
{
    if (vp_broken(P))
        return nullptr;
    switch (vp_cur(P)->kind) {
    case T_PLUS: return "+";
    case T_MINUS: return "-";
    case K_UNION: return "union";
    }
    return nullptr;
}

static vf_node *parse_add(vf_parser *P)
{
    vf_node *a = parse_mul(P);
    const char *op;
    while (a && (op = add_op(P))) {
        const vf_token *t = vp_cur(P);
        vp_next(P);
        vf_node *b = parse_mul(P);
        a = b ? binop(P, t, op, a, b) : nullptr;
    }
    return a;
}

static const char *mul_op(const vf_parser *P)
{
    if (vp_broken(P))
        return nullptr;
    switch (vp_cur(P)->kind) {
    case T_STAR: return "*";
    case T_SLASH: return "/";
    case K_DIV: return "div";
    case K_MOD: return "mod";
    case K_INTER: return "inter";
    }
    return nullptr;
}

static vf_node *parse_mul(vf_parser *P)
{
    vf_node *a = parse_unary(P);
    const char *op;
    while (a && (op = mul_op(P))) {
        const vf_token *t = vp_cur(P);
        vp_next(P);
        vf_node *b = parse_unary(P);
        a = b ? binop(P, t, op, a, b) : nullptr;
    }
    return a;
}

static vf_node *parse_postfix(vf_parser *P);

static vf_node *parse_pow(vf_parser *P)
{
    vf_node *a = parse_postfix(P);
    if (a && op_here(P, T_CARET)) {
        const vf_token *t = vp_cur(P);
        vp_next(P);
        // Taking the exponent from parse_unary makes the operator group to the right and allows a
        // sign: 2^3^2 is 2^(3^2), that is 512, and 2^-1 needs no parentheses. The base comes from
        // parse_postfix, so -2^2 is -(2^2).
        vf_node *b = parse_unary(P);
        a = b ? binop(P, t, "^", a, b) : nullptr;
    }
    return a;
}

/* -2147483648 is the smallest integer, although 2147483648 alone is a
 * real: a minus sign right before that literal (not before a power of it)
 * makes the integer. */
static int is_int_min(const vf_token *minus, const vf_token *lit, const vf_node *a)
{
    // The operand must be the literal itself, which kind and position confirm. In -2147483648^2
    // the operand is an N_BINOP, and in -(2147483648) the token after the minus is `(', so neither
    // matches.
    return minus->kind == T_MINUS && lit->kind == T_REAL && lit->text == "2147483648" &&
           a->kind == N_REAL && a->line == lit->line && a->col == lit->col;
}

// Every nested operand passes through here, so this depth count also bounds nested parentheses,
// calls and chains of `^'.
static vf_node *parse_unary(vf_parser *P)
{
    if (!vp_enter(P))
        return nullptr;
    vf_node *n;
    const vf_token *t = vp_cur(P);
    if (t->kind == T_MINUS || t->kind == T_PLUS) {
        vp_next(P);
        // Remembered before the operand is parsed, because the cursor has moved on by the time
        // is_int_min needs the token.
        const vf_token *lit = vp_cur(P);
        vf_node *a = parse_unary(P);
        if (a && is_int_min(t, lit, a)) {
            // Folded straight to an integer node, since negating a positive 32-bit integer could
            // not give this value: the largest is 2147483647.
            n = vp_node(P, N_INT, t, nullptr);
            n->ival = INT32_MIN;
        } else {
            n = a ? vp_node_kids(P, N_UNOP, t, t->kind == T_MINUS ? "-" : "+", {a}) : nullptr;
        }
    } else {
        n = parse_pow(P);
    }
    vp_leave(P);
    return n;
}

/* Comma-separated expressions up to the closer (consumed); empty allowed. */
static int expr_list(vf_parser *P, int closer, std::vector<vf_node *> *out)
{
    P->nest++;
    int ok = 1;
    if (!vp_is(P, closer)) {
        do {
            vf_node *e = vp_expr(P);
            if (!e) {
                ok = 0;
                break;
            }
            out->push_back(e);
        } while (vp_accept(P, T_COMMA));
    }
    P->nest--;
    if (ok && !vp_expect(P, closer))
        ok = 0;
    return ok;
}

static vf_node *parse_call(vf_parser *P, vf_node *callee, const vf_token *paren)
{
    // The callee is child 0, so a call with two arguments has three children.
    std::vector<vf_node *> args{callee};
    vp_next(P);
    if (!expr_list(P, T_RPAR, &args))
        return nullptr;
    vf_node *n = vp_node_kids(P, N_CALL, paren, nullptr, args);
    // The node was made at the `('; it is moved to the callee so that the call is located by its
    // name.
    n->line = callee->line;
    n->col = callee->col;
    n->file = callee->file;
    return n;
}

static vf_node *parse_postfix_tail(vf_parser *P, vf_node *a)
{
    while (a && !vp_broken(P)) {
        const vf_token *t = vp_cur(P);
        // Only a name or a field can be called, so a(i)(j) stops at the second `(', while
        // r(i).x(j) goes on because a field lies between.
        if (t->kind == T_LPAR && (a->kind == N_IDENT || a->kind == N_FIELD)) {
            a = parse_call(P, a, t);
        } else if (t->kind == T_DOT) {
            vp_next(P);
            const vf_token *f = vp_cur(P);
            // Outside brackets the field name must stand on the same line as the dot; otherwise
            // the next line's first name would be taken as the field.
            if (vp_broken(P) || !vp_accept(P, T_IDENT)) {
                vp_error_before(P, VF_E_IDENT_EXPECTED, nullptr);
                return nullptr;
            }
            vf_node *n = vp_node_kids(P, N_FIELD, f, f->text.c_str(), {a});
            a = n;
        } else {
            break;
        }
    }
    return a;
}

/* `name in set [| cond]' or `a, b in set [| cond]' items in parentheses. */
vf_node *vp_iterators(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    if (!vp_expect(P, T_LPAR))
        return nullptr;
    // Raised only after `(' was accepted, so the return above needs no undoing. From here on
    // failures leave through `out', which lowers it again and returns the null in result.
    P->nest++;
    std::vector<vf_node *> iters;
    vf_node *result = nullptr;
    do {
        const vf_token *it = vp_cur(P);
        if (it->kind != T_IDENT) {
            vp_error_before(P, VF_E_ITER_EXPECTED, nullptr);
            goto out;
        }
        vf_node *names = vp_names(P);
        if (!names)
            goto out;
        // vp_names stops before `in', which has to be passed here; left in place it would stand
        // where the set expression starts.
        if (!vp_is(P, K_IN)) {
            vp_error_before(P, VF_E_EXPECTED, "in");
            goto out;
        }
        vp_next(P);
        vf_node *set = vp_expr(P);
        if (!set)
            goto out;
        std::vector<vf_node *> kids{names, set};
        if (vp_accept(P, T_BAR)) {
            vf_node *cond = vp_expr(P);
            if (!cond)
                goto out;
            kids.push_back(cond);
        }
        iters.push_back(vp_node_kids(P, N_ITER, it, nullptr, kids));
    } while (vp_accept(P, T_COMMA));
    P->nest--;
    if (!vp_expect(P, T_RPAR))
        return nullptr;
    return vp_node_kids(P, N_ITERS, t, nullptr, iters);
out:
    P->nest--;
    return result;
}

// Looks ahead without consuming. Offset 0 is the function name and 1 the `(', so the first
// candidate is at 2. For min(a, b) the scan steps to b, finds `)' instead of `in' and answers no;
// for min(i, j in S) it answers yes.
static int looks_like_iterators(const vf_parser *P)
{
    /* after the `(': name in, or name, name ... in */
    int k = 2;
    while (vp_at(P, k)->kind == T_IDENT && vp_at(P, k + 1)->kind == T_COMMA)
        k += 2;
    return vp_at(P, k)->kind == T_IDENT && vp_at(P, k + 1)->kind == K_IN;
}

static vf_node *parse_aggregate(vf_parser *P, const char *op, int logical)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    vf_node *iters = vp_iterators(P);
    if (!iters)
        return nullptr;
    // The operand takes in products but not sums: sum(i in I) x(i) * 2 + 1 is (sum of x(i) * 2) +
    // 1. The logical forms read a whole comparison, so and(i in I) x(i) >= 0 tests each x(i) >= 0.
    vf_node *body = logical ? parse_notlevel(P) : parse_mul(P);
    if (!body)
        return nullptr;
    return vp_node_kids(P, N_AGG, t, op, {iters, body});
}

/* if(cond, a, b) */
static vf_node *parse_ifexpr(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    std::vector<vf_node *> args;
    const vf_token *paren = vp_cur(P);
    // Passed unchecked, as parse_primary comes here only when `(' follows.
    vp_next(P);
    if (!expr_list(P, T_RPAR, &args))
        return nullptr;
    // The count is tested after the list has been read, so the closer is already consumed when the
    // error is reported at the opening parenthesis.
    if (args.size() != 3) {
        vp_error_at(P, paren, VF_E_IF_ARGS);
        return nullptr;
    }
    return vp_node_kids(P, N_IFEXPR, t, nullptr, args);
}

static vf_node *literal(vf_parser *P, const vf_token *t)
{
    vf_node *n;
    switch (t->kind) {
    case T_INT:
        n = vp_node(P, N_INT, t, nullptr);
        n->ival = t->ival;
        break;
    case T_REAL:
        n = vp_node(P, N_REAL, t, nullptr);
        n->rval = t->rval;
        break;
    case T_STRING:
        n = vp_node(P, N_STR, t, nullptr);
        // The length is passed explicitly, so the copy does not depend on where a terminator falls
        // in the string.
        n->text = vf_ast_strdup(P->ast, t->text.data(), t->text.size());
        break;
    // Only `true' and `false' get here from parse_primary; they become 1 and 0.
    default:
        n = vp_node(P, N_BOOL, t, nullptr);
        n->ival = t->kind == K_TRUE;
    }
    vp_next(P);
    return n;
}

static vf_node *bracketed(vf_parser *P, int kind, int closer)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    std::vector<vf_node *> elems;
    if (!expr_list(P, closer, &elems))
        return nullptr;
    return vp_node_kids(P, kind, t, nullptr, elems);
}

static vf_node *parse_primary(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int paren_next = vp_at(P, 1)->kind == T_LPAR;
    switch (t->kind) {
    case T_INT: case T_REAL: case T_STRING: case K_TRUE: case K_FALSE:
        return literal(P, t);
    case T_IDENT:
        // min and max are ordinary identifiers, so the lookahead decides: with iterators they are
        // aggregates, otherwise a plain name that parse_postfix_tail turns into a call.
        if (paren_next && (t->text == "min" || t->text == "max") && looks_like_iterators(P))
            return parse_aggregate(P, t->text.c_str(), 0);
        vp_next(P);
        return vp_node(P, N_IDENT, t, t->text.c_str());
    case K_INTEGER: case K_REAL: case K_STRING: case K_BOOLEAN:
        // A type word is an operand only as a conversion. It becomes an identifier spelled like
        // the type, and the `(' left unread makes integer(x) an ordinary N_CALL.
        if (!paren_next)
            break;
        vp_next(P);
        return vp_node(P, N_IDENT, t, vf_token_spelling(t->kind));
    case K_SUM: return parse_aggregate(P, "sum", 0);
    case K_PROD: return parse_aggregate(P, "prod", 0);
    case K_UNION: case K_INTER: case K_OR: case K_AND:
        // These words are binary operators as well, but those uses are consumed by the loops
        // above. Met where an operand is due, they must be aggregates and need a `('.
        if (!paren_next)
            break;
        return parse_aggregate(P, vf_token_spelling(t->kind),
                               t->kind == K_OR || t->kind == K_AND);
    case K_IF:
        if (!paren_next)
            break;
        return parse_ifexpr(P);
    case T_LPAR: {
        vp_next(P);
        P->nest++;
        vf_node *e = vp_expr(P);
        P->nest--;
        if (!e || !vp_expect(P, T_RPAR))
            return nullptr;
        // Parentheses leave no node of their own; the grouping shows only in the shape of the
        // tree.
        return e;
    }
    case T_LBRACE: return bracketed(P, N_SETLIT, T_RBRACE);
    case T_LBRACK: return bracketed(P, N_LISTLIT, T_RBRACK);
    }
    vp_error_before(P, VF_E_EXPR_EXPECTED, nullptr);
    return nullptr;
}

static vf_node *parse_postfix(vf_parser *P)
{
    vf_node *a = parse_primary(P);
    return parse_postfix_tail(P, a);
}
