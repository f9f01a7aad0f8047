/*
 * The path query compiler: one pass over the query text without a syntax
 * tree, emitting step records and predicate code into the query's buffer
 * as it reads. Every binary level of predicate expressions is right-
 * recursive (a - b - c is a - (b - c)), as the query language defines it.
 * Errors leave the compiler through one escape point set up on entry, so
 * that any rule can abandon the compilation at once; the buffer is then
 * released and the error message has been printed.
 */
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlxml_query.h"

enum { TK_END = 0, TK_SYM, TK_NAME, TK_STR, TK_NUM };

typedef struct qtoken {
    int kind;
    const char *start; /* for a string: the first byte inside the quotes */
    int len;
    const char *end;   /* just after the token (after the closing quote) */
    double num;
} qtoken;

typedef struct qcomp {
    TRNMcontext *ctx;
    const char *text;
    const char *p;     /* where the next token is read */
    qtoken tok;        /* the current token */
    xmlquery *q;
    jmp_buf escape;
    int depth;         /* cells on the predicate's stack */
    int slots;         /* conversion slots of the current predicate */
    int last_attr;     /* word index of the last op 24, or -1 */
    int nesting;       /* operands being compiled, one inside the other */
} qcomp;

#define QUERY_MAX_NESTING 1000

/* ---- Errors ----------------------------------------------------------------------- */

static int pos_of(qcomp *c, const char *at)
{
    return (int)(at - c->text) + 1;
}

[[noreturn]] static void fail_plain(qcomp *c, const char *msg)
{
    xml_msg(c->ctx, msg);
    longjmp(c->escape, 1);
}

/* XMLMSG_PARSE_ERROR_AT with the inner message (translated)
 * cut to 128 bytes, the last four becoming "..." when it does not fit. */
[[noreturn]] static void fail(qcomp *c, const char *at, const char *fmt, ...)
{
    char inner[128];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(inner, sizeof inner, xml_translate(fmt), ap);
    va_end(ap);
    if (n >= (int)sizeof inner)
        memcpy(inner + sizeof inner - 4, "...", 4);
    xml_msg(c->ctx, XMLMSG_PARSE_ERROR_AT, pos_of(c, at), inner);
    longjmp(c->escape, 1);
}

[[noreturn]] static void unexpected(qcomp *c)
{
    fail(c, c->tok.start, "Unexpected token `%.*s'", c->tok.len, c->tok.start);
}

/* ---- Tokens ----------------------------------------------------------------------- */

static int is_blank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

static int is_letter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

static int is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

static int is_name_start(char ch)
{
    return is_letter(ch) || ch == '_';
}

static int is_name_char(char ch)
{
    return is_letter(ch) || is_digit(ch) || ch == '-' || ch == '_';
}

static int starts_number(const char *s)
{
    if (is_digit(s[0]) || (s[0] == '.' && is_digit(s[1])))
        return 1;
    return (s[0] == '+' || s[0] == '-') &&
           (is_digit(s[1]) || (s[1] == '.' && is_digit(s[2])));
}

static void skip_blanks(qcomp *c)
{
    while (is_blank(*c->p))
        c->p++;
}

static void next_token(qcomp *c)
{
    skip_blanks(c);
    qtoken *t = &c->tok;
    const char *s = c->p;
    t->start = s;
    t->num = 0;
    if (!*s) {
        t->kind = TK_END;
        t->len = 0;
        t->end = s;
    } else if (is_name_start(*s)) {
        const char *e = s + 1;
        while (is_name_char(*e))
            e++;
        t->kind = TK_NAME;
        t->len = (int)(e - s);
        t->end = e;
    } else if (*s == '"' || *s == '\'') {
        const char *e = strchr(s + 1, *s);
        if (!e)
            fail(c, s + strlen(s), "Unfinished string");
        t->kind = TK_STR;
        t->start = s + 1;
        t->len = (int)(e - s - 1);
        t->end = e + 1;
    } else if (starts_number(s)) {
        const char *e = s;
        t->num = vlxml_texttoreal(s, &e);
        t->kind = TK_NUM;
        t->len = (int)(e - s);
        t->end = e;
    } else {
        t->kind = TK_SYM;
        t->len = 1;
        t->end = s + 1;
    }
    c->p = t->end;
    skip_blanks(c);
}

/* Continues reading right after the first byte of the current token. */
static void split_token(qcomp *c)
{
    c->p = c->tok.start + 1;
    next_token(c);
}

static int is_sym(qcomp *c, char ch)
{
    return c->tok.kind == TK_SYM && *c->tok.start == ch;
}

static int is_word(qcomp *c, const char *w)
{
    return c->tok.kind == TK_NAME && (int)strlen(w) == c->tok.len &&
           memcmp(c->tok.start, w, (size_t)c->tok.len) == 0;
}

/* ---- The buffer ------------------------------------------------------------------- */

static void grow(qcomp *c, int need)
{
    xmlquery *q = c->q;
    if (q->size - q->codelen - q->backlen >= need)
        return;
    int step = (need + 1023) / 1024 * 1024;
    int size = q->size + step;
    uint8_t *nb = (uint8_t *)realloc(q->buf, (size_t)size);
    if (!nb)
        fail_plain(c, XMLMSG_OUT_OF_MEMORY);
    memmove(nb + size - q->backlen, nb + q->size - q->backlen, (size_t)q->backlen);
    q->buf = nb;
    q->size = size;
}

static int code_words(qcomp *c)
{
    return c->q->codelen / 4;
}

static void emit(qcomp *c, uint32_t word)
{
    grow(c, 4 + 8); /* room for the word and a back item's alignment */
    memcpy(c->q->buf + c->q->codelen, &word, 4);
    c->q->codelen += 4;
}

static void patch(qcomp *c, int at, uint32_t word)
{
    memcpy(c->q->buf + 4 * at, &word, 4);
}

/* Reserves n bytes of the back part at a distance that is a multiple of
 * align; returns the distance of the item from the end. */
static int back_alloc(qcomp *c, int n, int align)
{
    xmlquery *q = c->q;
    int dist = (q->backlen + n + align - 1) / align * align;
    grow(c, dist - q->backlen + 4);
    q->backlen = dist;
    return dist;
}

static void emit_number(qcomp *c, double v)
{
    int dist = back_alloc(c, 8, 8);
    memcpy(QBACK(c->q, dist), &v, 8);
    emit(c, OP_PUSH_NUM);
    emit(c, (uint32_t)-dist);
}

static void emit_string(qcomp *c, const char *s, int n)
{
    int dist = back_alloc(c, n + 1, 1);
    uint8_t *at = QBACK(c->q, dist);
    memcpy(at, s, (size_t)n);
    at[n] = 0;
    emit(c, OP_PUSH_STR);
    emit(c, (uint32_t)-dist);
}

static const char *intern(qcomp *c, const char *s, int n)
{
    char small[256];
    char *name = n < (int)sizeof small ? small : (char *)malloc((size_t)n + 1);
    if (!name)
        fail_plain(c, XMLMSG_OUT_OF_MEMORY);
    memcpy(name, s, (size_t)n);
    name[n] = 0;
    const char *w = vlxml_ni->vldictword(c->ctx, name);
    if (name != small)
        free(name);
    return w;
}

static void emit_attr(qcomp *c, const char *word)
{
    int dist = back_alloc(c, (int)sizeof word, (int)alignof(const char *));
    memcpy(QBACK(c->q, dist), &word, sizeof word);
    c->last_attr = code_words(c);
    emit(c, OP_ATTR_VAL);
    emit(c, (uint32_t)-dist);
}

/* ---- Stack depth and conversions ------------------------------------------------------ */

static void pushed(qcomp *c)
{
    if (++c->depth > c->q->maxstack)
        c->q->maxstack = c->depth;
}

static void popped(qcomp *c)
{
    c->depth--;
}

static void check_type(qcomp *c, int type)
{
    if (type != QT_BOOL && type != QT_STR && type != QT_NUM)
        fail(c, c->tok.start, "Internal error (%s)", "type");
}

static void to_bool(qcomp *c, int type)
{
    check_type(c, type);
    if (type != QT_STR)
        return;
    if (c->last_attr >= 0 && c->last_attr == code_words(c) - 2)
        patch(c, c->last_attr, OP_ATTR_HAS); /* the test becomes "has the attribute" */
    else
        emit(c, OP_STR2BOOL);
}

static void to_num(qcomp *c, int type)
{
    check_type(c, type);
    if (type == QT_STR)
        emit(c, OP_STR2NUM);
}

static void to_str(qcomp *c, int type)
{
    check_type(c, type);
    if (type == QT_BOOL) {
        emit(c, OP_BOOL2STR);
    } else if (type == QT_NUM) {
        emit(c, OP_NUM2STR);
        emit(c, (uint32_t)c->slots++);
    }
}

/* ---- Expressions ------------------------------------------------------------------------ */

static int or_expr(qcomp *c);
static int and_expr(qcomp *c);
static int nested(qcomp *c, int (*level)(qcomp *));

static void expect(qcomp *c, char ch, const char *at)
{
    if (!is_sym(c, ch))
        fail(c, at, "Expecting '%c' but found `%.*s'", ch, c->tok.len, c->tok.start);
    next_token(c);
}

/* A function call; the current token is the "(" after the name. */
static int function(qcomp *c, const qtoken *name)
{
    const char *after_paren = c->tok.start + 1;
    int empty_parens = *after_paren == ')';
    next_token(c);
    static const struct {
        const char *name;
        int op, args, type; /* args: 0 none, 1 boolean, 2 string, 3 number, 4 two strings */
    } fcts[] = {
        {"not", OP_NOT, 1, QT_BOOL},          {"true", OP_TRUE, 0, QT_BOOL},
        {"false", OP_FALSE, 0, QT_BOOL},      {"boolean", OP_BOOLEAN, 0, QT_BOOL},
        {"number", OP_NUMBER, 0, QT_NUM},     {"string", OP_STRING, 0, QT_STR},
        {"name", OP_NAME, 0, QT_STR},         {"position", OP_POSITION, 0, QT_NUM},
        {"string-length", OP_STRLEN, 2, QT_NUM}, {"getsize", OP_STRLEN, 2, QT_NUM},
        {"contains", OP_CONTAINS, 4, QT_BOOL}, {"starts-with", OP_STARTS, 4, QT_BOOL},
        {"round", OP_ROUND, 3, QT_NUM},       {"floor", OP_FLOOR, 3, QT_NUM},
        {"ceiling", OP_CEIL, 3, QT_NUM},      {"ceil", OP_CEIL, 3, QT_NUM},
        {"abs", OP_ABS, 3, QT_NUM},
    };
    int k = 0, nf = (int)(sizeof fcts / sizeof fcts[0]);
    while (k < nf && !(name->len == (int)strlen(fcts[k].name) &&
                       memcmp(name->start, fcts[k].name, (size_t)name->len) == 0))
        k++;
    if (k == nf)
        fail(c, after_paren, "Unknown function `%.*s'", name->len, name->start);
    int args = fcts[k].args;
    if (args == 2 && empty_parens) {
        emit(c, OP_STRING); /* the length of the node's own text */
        pushed(c);
    } else if (args == 0) {
        pushed(c);
    } else if (args == 1) {
        to_bool(c, nested(c, or_expr));
    } else if (args == 2) {
        to_str(c, nested(c, or_expr));
    } else if (args == 3) {
        to_num(c, nested(c, or_expr));
    } else {
        to_str(c, nested(c, or_expr));
        expect(c, ',', c->tok.start);
        to_str(c, nested(c, or_expr));
        popped(c);
    }
    expect(c, ')', c->tok.start);
    emit(c, (uint32_t)fcts[k].op);
    return fcts[k].type;
}

static int primary(qcomp *c)
{
    qtoken t = c->tok;
    if (t.kind == TK_NUM) {
        emit_number(c, t.num);
        pushed(c);
        next_token(c);
        return QT_NUM;
    }
    if (t.kind == TK_STR) {
        emit_string(c, t.start, t.len);
        pushed(c);
        next_token(c);
        return QT_STR;
    }
    if (is_sym(c, '@')) {
        next_token(c);
        if (c->tok.kind != TK_NAME)
            fail(c, c->tok.start, "Invalid attribute name");
        emit_attr(c, intern(c, c->tok.start, c->tok.len));
        pushed(c);
        next_token(c);
        return QT_STR;
    }
    if (is_sym(c, '(')) {
        const char *after = t.start + 1;
        next_token(c);
        int type = nested(c, or_expr);
        expect(c, ')', after);
        return type;
    }
    if (t.kind == TK_NAME) {
        next_token(c);
        if (is_sym(c, '('))
            return function(c, &t);
        c->tok = t; /* report the name itself */
    }
    unexpected(c);
}

/* Runs an expression level one recursion deeper: every recursive call of
 * the compiler goes through here (parentheses, arguments, right operands,
 * signs), so that nesting deeper than QUERY_MAX_NESTING is an error
 * rather than an overflow of the machine stack. */
static int nested(qcomp *c, int (*level)(qcomp *))
{
    if (++c->nesting > QUERY_MAX_NESTING)
        fail(c, c->tok.start, "Expression nested too deeply");
    int type = level(c);
    c->nesting--;
    return type;
}

static int unary(qcomp *c)
{
    if (!is_sym(c, '-'))
        return primary(c);
    next_token(c);
    to_num(c, nested(c, unary));
    emit(c, OP_NEG);
    return QT_NUM;
}

static int multiplicative(qcomp *c)
{
    int left = unary(c);
    int op = is_sym(c, '*') ? OP_MUL : is_sym(c, '/') || is_word(c, "div") ? OP_DIV
             : is_word(c, "mod") ? OP_MOD : -1;
    if (op < 0)
        return left;
    to_num(c, left);
    next_token(c);
    to_num(c, nested(c, multiplicative));
    emit(c, (uint32_t)op);
    popped(c);
    return QT_NUM;
}

static int additive(qcomp *c)
{
    int left = multiplicative(c);
    /* "+" and "-" are operators by the character that follows the left
     * operand, even where the tokenizer read a signed number */
    char ch = c->tok.kind == TK_END ? 0 : *c->tok.start;
    if ((ch != '+' && ch != '-') || (c->tok.kind != TK_SYM && c->tok.kind != TK_NUM))
        return left;
    to_num(c, left);
    split_token(c);
    to_num(c, nested(c, additive));
    emit(c, ch == '+' ? OP_ADD : OP_SUB);
    popped(c);
    return QT_NUM;
}

/* The comparison operator at the current token: its code, or -1; the
 * second character of a two-character operator follows without blank. */
static int comparison_op(qcomp *c, int *two)
{
    *two = 0;
    if (c->tok.kind != TK_SYM)
        return -1;
    char a = *c->tok.start, b = c->tok.start[1];
    switch (a) {
    case '<':
        if (b == '=')
            return *two = 1, OP_LE;
        if (b == '>')
            return *two = 1, OP_NE_NUM;
        return OP_LT;
    case '>':
        if (b == '=')
            return *two = 1, OP_GE;
        return OP_GT;
    case '=':
        return OP_EQ_NUM;
    case '!':
        if (b == '=')
            return *two = 1, OP_NE_NUM;
        return -1;
    default:
        return -1;
    }
}

static int comparison(qcomp *c)
{
    int left = additive(c);
    int two;
    int op = comparison_op(c, &two);
    if (op < 0)
        return left;
    c->p = c->tok.start + 1 + two;
    int ordering = op >= OP_LT && op <= OP_GE;
    if (ordering)
        to_num(c, left);
    next_token(c);
    int right = additive(c);
    if (ordering) {
        to_num(c, right);
    } else {
        int strings = 0;
        if (left == QT_STR) {
            to_str(c, right);
            strings = 1;
        } else if (right == QT_STR) {
            emit(c, OP_SWAP);
            to_str(c, left);
            strings = 1;
        }
        if (strings)
            op = op == OP_EQ_NUM ? OP_EQ_STR : OP_NE_STR;
    }
    emit(c, (uint32_t)op);
    popped(c);
    return QT_BOOL;
}

/* "and" (op 7) and "or" (op 6): the left side, a jump over the right side
 * that keeps the deciding value, the right side. */
static int logical(qcomp *c, const char *word, int op, int (*operand)(qcomp *))
{
    int left = operand(c);
    if (!is_word(c, word))
        return left;
    to_bool(c, left);
    emit(c, (uint32_t)op);
    int jump = code_words(c);
    emit(c, 0);
    popped(c);
    next_token(c);
    to_bool(c, nested(c, op == OP_OR ? or_expr : and_expr));
    patch(c, jump, (uint32_t)(code_words(c) - 1));
    return QT_BOOL;
}

static int and_expr(qcomp *c)
{
    return logical(c, "and", OP_AND, comparison);
}

static int or_expr(qcomp *c)
{
    return logical(c, "or", OP_OR, and_expr);
}

/* ---- Steps ------------------------------------------------------------------------------- */

static int axis_code(const qtoken *t)
{
    static const char *const names[] = {"child", "self", "parent", "following", "descendant",
                                        "descendant-or-self", "attribute"};
    for (int k = 0; k < 7; k++)
        if ((int)strlen(names[k]) == t->len && memcmp(names[k], t->start, (size_t)t->len) == 0)
            return k + 1;
    return -1;
}

static int node_type(const qtoken *t)
{
    static const struct {
        const char *name;
        int test;
    } types[] = {{"text", XML_TXT},   {"comment", XML_COM}, {"processing-instruction", XML_PINST},
                 {"cdata", XML_CDATA}, {"data", XML_DATA},  {"node", TEST_ANY}};
    for (auto &k : types)
        if ((int)strlen(k.name) == t->len && memcmp(k.name, t->start, (size_t)t->len) == 0)
            return k.test;
    return -1;
}

/* The axis and node test of a step; the current token is its first. */
static void step_test(qcomp *c, xmlquery_step *s)
{
    if (c->tok.kind == TK_NAME && *c->p == ':' && c->p[1] == ':') {
        qtoken name = c->tok;
        if (s->axis != AX_DEFAULT)
            fail(c, c->p, "Duplicate axis");
        int axis = axis_code(&name);
        if (axis < 0)
            fail(c, c->p, "Unsupported axis `%.*s'", name.len, name.start);
        s->axis = (uint8_t)axis;
        if (axis == AX_ATTR)
            s->test = XML_ATTR;
        c->p += 2;
        next_token(c);
        if (c->tok.kind != TK_NAME && c->tok.kind != TK_SYM)
            unexpected(c);
    }
    if (c->tok.kind == TK_NAME && *c->p == '(') {
        qtoken name = c->tok;
        int test = node_type(&name);
        if (test < 0)
            fail(c, c->p, "Unsupported node type `%.*s'", name.len, name.start);
        c->p++;
        next_token(c);
        if (!is_sym(c, ')'))
            fail(c, c->tok.start, "Expecting '%c' but found `%.*s'", ')', c->tok.len,
                 c->tok.start);
        s->test = (uint8_t)test;
        s->name = nullptr;
    } else if (c->tok.kind == TK_NAME) {
        s->name = intern(c, c->tok.start, c->tok.len);
        s->test = TEST_ANY;
    } else if (is_sym(c, '*')) {
        s->name = nullptr;
        if (s->axis != AX_ATTR)
            s->test = XML_ELT;
    } else if (is_sym(c, '.') && s->axis == AX_DEFAULT) {
        if (c->tok.start[1] == '.') {
            s->axis = AX_PARENT;
            c->p = c->tok.start + 2;
        } else {
            s->axis = AX_SELF;
        }
        s->test = TEST_ANY;
    } else {
        unexpected(c);
    }
    next_token(c);
}

static void predicate(qcomp *c, xmlquery_step *s)
{
    if (c->q->codelen >= QUERY_LIMIT)
        fail_plain(c, XMLMSG_PATH_TOO_LONG);
    s->pred = (uint16_t)code_words(c);
    c->depth = 0;
    c->last_attr = -1;
    next_token(c);
    int type = or_expr(c);
    if (!is_sym(c, ']'))
        fail(c, c->tok.end, "Expecting '%c' but found `%.*s'", ']', c->tok.len, c->tok.start);
    if (type == QT_NUM) { /* [n] is [position() = n] */
        emit(c, OP_POSITION);
        pushed(c);
        emit(c, OP_EQ_NUM);
        popped(c);
    } else {
        to_bool(c, type);
    }
    emit(c, OP_END);
    next_token(c);
}

static void append_step(qcomp *c, const xmlquery_step *s, int *prev)
{
    /* read in place by the evaluator: aligned for its pointer member */
    int dist = back_alloc(c, (int)sizeof *s, (int)alignof(xmlquery_step));
    if (c->q->backlen >= QUERY_LIMIT)
        fail_plain(c, XMLMSG_PATH_TOO_LONG);
    memcpy(QBACK(c->q, dist), s, sizeof *s);
    if (*prev)
        ((xmlquery_step *)QBACK(c->q, *prev))->next = (uint16_t)(dist / 4);
    else
        c->q->first = dist;
    *prev = dist;
    c->q->nsteps++;
    if (c->slots > c->q->nslots)
        c->q->nslots = c->slots;
}

static void location_path(qcomp *c)
{
    int axis = AX_DEFAULT;
    next_token(c);
    if (is_sym(c, '/')) {
        c->q->absolute = 1;
        if (*c->p == '/' && c->p == c->tok.start + 1) {
            c->p++;
            axis = AX_DESC_SELF;
        }
        next_token(c);
    }
    int prev = 0;
    for (;;) {
        xmlquery_step s;
        memset(&s, 0, sizeof s);
        s.axis = (uint8_t)axis;
        s.test = XML_ELT;
        s.pred = NO_PRED;
        c->slots = 0;
        step_test(c, &s);
        if (is_sym(c, '['))
            predicate(c, &s);
        append_step(c, &s, &prev);
        if (c->tok.kind == TK_END)
            return;
        if (!is_sym(c, '/'))
            unexpected(c);
        axis = AX_DEFAULT;
        if (c->tok.start[1] == '/') {
            c->p = c->tok.start + 2;
            axis = AX_DESC_SELF;
        }
        next_token(c);
    }
}

int xmlquery_compile(TRNMcontext *ctx, const char *text, xmlquery *q)
{
    memset(q, 0, sizeof *q);
    qcomp c;
    memset(&c, 0, sizeof c);
    c.ctx = ctx;
    c.text = text;
    c.p = text;
    c.q = q;
    c.last_attr = -1;
    if (setjmp(c.escape)) {
        xmlquery_release(q);
        return 1;
    }
    location_path(&c);
    return 0;
}

void xmlquery_release(xmlquery *q)
{
    free(q->buf);
    q->buf = nullptr;
    q->size = q->codelen = q->backlen = 0;
}
