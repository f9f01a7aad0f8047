/*
 * Path query evaluation and the node selection functions `getnodes` and
 * `getnode`. The step iterator walks the document depth first with one
 * state per step (an explicit stack, no recursion), yielding the selected
 * nodes one at a time in the order of the axes, without sorting and
 * without removing duplicates; the predicate interpreter runs the
 * instruction words of one step for one candidate node. Every call
 * compiles its query, evaluates it and releases everything.
 */
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "vlxml_query.h"

// Progress of one step. The iterator keeps these as its explicit stack: entry k stays as it is
// while deeper steps run, so the walk can resume at k from its cursor when step k + 1 runs out of
// candidates.
typedef struct qstate {
    const xmlquery_step *step;
    int context;
    int cursor;   /* last candidate produced on this step's axis, -1 before the first */
    int position; /* candidates that passed the node and name tests */
} qstate;

/* A cell of the predicate stack: a number, or a string with its length
 * (texts may hold zero bytes, which end no comparison). */
typedef struct qcell {
    // Operators with a numeric result write only this field and leave the string fields of the
    // cell untouched, so a cell has to be read as the kind the last instruction gave it.
    double r;
    const char *s;
    int n;
} qcell;

// A null string gets length 0 whatever was passed, so the length can be compared without looking
// at the pointer first.
static qcell str_cell(const char *s, int n)
{
    qcell c;
    c.r = 0;
    c.s = s;
    c.n = s ? n : 0;
    return c;
}

static qcell cstr_cell(const char *s)
{
    return str_cell(s, s ? (int)strlen(s) : 0);
}

// Everything one query evaluation needs. The states, slots and stack share a single allocation
// that starts at the states, while the strings the slots point to are allocated one by one.
typedef struct qrun {
    TRNMcontext *ctx;
    xmlctx *xc;
    xmldoc *doc;
    xmlquery *q;
    double eps;
    // Index of the step whose axis is being advanced. It drops to -1 when the first step has no
    // candidates left, which marks the whole selection as finished.
    int level;
    qstate *states; /* nsteps + 1 */
    char **slots;   /* number-to-string conversions, nslots */
    qcell *stack;   /* maxstack + 1 cells */
} qrun;

/* ---- Node facts ---------------------------------------------------------------------- */

static const char *node_name(qrun *r, int n)
{
    xmldoc *d = r->doc;
    int k = d->nodes[n].kind;
    if (k == XML_ELT)
        return ELT_NAME(d, n);
    // The kind itself is the index into the name table, so this relies on the kinds from XML_TXT
    // to XML_DATA being consecutive.
    if (k >= XML_TXT && k <= XML_DATA)
        return r->xc->kindnames[k];
    if (k == XML_PINST || k == XML_ATTR)
        return NODE_NAMEOF(d, n);
    return nullptr;
}

/* A text's characters with their length, or null for none or an empty text. */
static qcell text_chars(qrun *r, void *t)
{
    int n = t ? txt_len(r->ctx, r->xc, t) : 0;
    return str_cell(n ? txt_bytes(r->ctx, r->xc, t) : nullptr, n);
}

static qcell node_chars(qrun *r, int n)
{
    return text_chars(r, node_value(r->doc, n));
}

/* ---- Candidates of the axes ------------------------------------------------------------ */

static int first_child(xmldoc *d, int n)
{
    return d->nodes[n].kind == XML_ELT ? (int)FIRST_CHILD(d, n) : -1;
}

/* The node after cur in document order within the subtree of top. */
static int next_in_subtree(xmldoc *d, int top, int cur)
{
    int c = first_child(d, cur);
    if (c >= 0)
        return c;
    // With no child to go down to, climb until some node has a next sibling. The test against top
    // comes before its sibling is looked at, so the walk does not leave the subtree: for a leaf
    // that is top itself the result is -1.
    for (int n = cur; n >= 0 && n != top; n = (int)d->nodes[n].parent)
        if (d->nodes[n].next >= 0)
            return (int)d->nodes[n].next;
    return -1;
}

// Start of an axis, or -1 when it is empty. Node 0 gets special care: it has no parent candidate,
// and a descendant-or-self walk from it begins at its first child, so node 0 itself is not offered
// there. The default branch serves the attributes, which only elements have.
static int first_candidate(xmldoc *d, int axis, int ctx)
{
    switch (axis) {
    case AX_DEFAULT:
    case AX_CHILD:
    case AX_DESC: return first_child(d, ctx);
    case AX_SELF: return ctx;
    case AX_PARENT: return ctx == 0 ? -1 : (int)d->nodes[ctx].parent;
    case AX_FOLLOWING: return (int)d->nodes[ctx].next;
    case AX_DESC_SELF: return ctx == 0 ? first_child(d, 0) : ctx;
    default: return d->nodes[ctx].kind == XML_ELT ? (int)FIRST_ATTR(d, ctx) : -1;
    }
}

// Successor of cur on the axis. Self and parent hold one candidate and end at once; the child,
// following and attribute axes all go along the next links, so they differ only in where
// first_candidate started.
static int next_candidate(xmldoc *d, int axis, int ctx, int cur)
{
    switch (axis) {
    case AX_SELF:
    case AX_PARENT: return -1;
    case AX_DESC: return next_in_subtree(d, ctx, cur);
    case AX_DESC_SELF:
        if (cur == ctx)
            return first_child(d, ctx);
        return next_in_subtree(d, ctx, cur);
    default: return (int)d->nodes[cur].next;
    }
}

/* ---- The predicate interpreter ------------------------------------------------------------ */

static const char *const_str(const xmlquery *q, uint32_t operand)
{
    // The operand is a negative distance stored in an unsigned word. Casting to int32_t before
    // negating recovers the positive distance: 0xFFFFFFF8 becomes -8, then 8.
    return (const char *)QBACK(q, -(int32_t)operand);
}

static double const_num(const xmlquery *q, uint32_t operand)
{
    double v;
    // Copied by bytes, so the constant needs no particular alignment inside the query's memory.
    memcpy(&v, QBACK(q, -(int32_t)operand), 8);
    return v;
}

static const char *const_word(const xmlquery *q, uint32_t operand)
{
    const char *w;
    memcpy(&w, QBACK(q, -(int32_t)operand), sizeof w);
    return w;
}

static double str_to_num(const char *s)
{
    return s ? vlxml_texttoreal_short(s) : 0.0;
}

static int is_true_text(qcell c)
{
    return c.s && c.n == 4 && memcmp(c.s, "true", 4) == 0;
}

// Formats v and hands the copy to the given slot, which owns it until the same slot is written
// again or the run is released. The returned text therefore outlives this call and can sit on the
// predicate stack. If the copy fails, the slot becomes null and the result acts as a null string.
static const char *number_text(qrun *r, int slot, double v)
{
    char buf[128];
    vlxml_ni->vlfmtreal(r->ctx, buf, (int)sizeof buf, nullptr, v);
    size_t n = strlen(buf);
    char *copy = (char *)malloc(n + 1);
    if (copy)
        memcpy(copy, buf, n + 1);
    free(r->slots[slot]);
    r->slots[slot] = copy;
    return copy;
}

// A missing attribute and one with an empty value both come back as the null string; OP_ATTR_HAS
// is what tells the two apart.
static qcell attr_value(qrun *r, int n, const char *name)
{
    xmldoc *d = r->doc;
    int a = d->nodes[n].kind == XML_ELT ? attr_find(d, n, name) : -1;
    return a < 0 ? str_cell(nullptr, 0) : text_chars(r, xml_ptr(NV_VALUE(d, a)));
}

// Compares with tolerance eps. With eps 0.01, the values 1 and 1.005 count as equal: less-than is
// false, less-or-equal true. With eps 0 the comparison is exact.
static double compare(int op, double a, double b, double eps)
{
    switch (op) {
    case OP_LT: return b > a && fabs(a - b) > eps;
    case OP_LE: return b > a || fabs(a - b) <= eps;
    case OP_GT: return a > b && fabs(a - b) > eps;
    case OP_GE: return a > b || fabs(a - b) <= eps;
    case OP_EQ_NUM: return fabs(a - b) <= eps;
    // Written as a negation instead of a > test so that a NaN operand makes "not equal" true,
    // while the equality above is false for it.
    default: return !(fabs(a - b) <= eps);
    }
}

static double arith(int op, double a, double b)
{
    switch (op) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    // A zero divisor yields DBL_MAX whatever the sign or value of a, so 0 / 0 gives no NaN here;
    // the remainder below does the same.
    case OP_DIV: return b == 0 ? DBL_MAX : a / b;
    default: return b == 0 ? DBL_MAX : fmod(a, b);
    }
}

static int same_chars(qcell a, qcell b)
{
    return a.n == b.n && (a.n == 0 || memcmp(a.s, b.s, (size_t)a.n) == 0);
}

// Two null strings are equal, but a null string does not equal a non-null empty one.
static double str_equal(qcell a, qcell b)
{
    if (a.s == b.s && a.n == b.n)
        return 1;
    if (!a.s || !b.s)
        return 0;
    return same_chars(a, b);
}

// Looks at characters only, so a null and an empty string do not differ here, although str_equal
// does not call them equal either. This is not simply the negation of str_equal.
static double str_differ(qcell a, qcell b)
{
    return !same_chars(a, b);
}

/* Whether b's characters stand at the start of a, or anywhere in it. */
static int starts_with(qcell a, qcell b)
{
    // An empty b matches any non-null a. A null on either side gives false, and empty texts arrive
    // as null from text_chars.
    return a.s && b.s && a.n >= b.n && memcmp(a.s, b.s, (size_t)b.n) == 0;
}

static int contains(qcell a, qcell b)
{
    return a.s && b.s && memmem(a.s, (size_t)a.n, b.s, (size_t)b.n) != nullptr;
}

static double round_half_away(double x)
{
    // Halves move away from zero: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
    return x > 0 ? floor(x + 0.5) : ceil(x - 0.5);
}

/* A predicate's value: nonzero accepts the candidate (a NaN counts as
 * true, a fraction below 1 as false). */
static int truth(double v)
{
    return isnan(v) || v >= 1 || v <= -1;
}

// Runs from word index pred until OP_END. Binary operators leave their result in the lower cell
// and drop the upper one; operands follow their instruction word and are consumed with pc++. The
// stack has no bounds test here, so its size rests on the maxstack computed for the query.
static int xmlquery_eval(qrun *r, int pred, int node)
{
    const xmlquery *q = r->q;
    const uint32_t *code = QCODE(q);
    qcell *st = r->stack;
    int top = -1, pc = pred;
    // The position is read from the step being advanced, so the iterator must have counted the
    // candidate before it calls this.
    int position = r->states[r->level].position;
    for (;;) {
        uint32_t op = code[pc++];
        switch (op) {
        // A predicate that leaves nothing on the stack rejects the candidate.
        case OP_END: return top >= 0 && truth(st[top].r);
        case OP_SWAP: {
            qcell t = st[top];
            st[top] = st[top - 1];
            st[top - 1] = t;
            break;
        }
        case OP_STR2BOOL: st[top].r = is_true_text(st[top]); break;
        case OP_STR2NUM: st[top].r = str_to_num(st[top].s); break;
        case OP_NUM2STR: st[top] = cstr_cell(number_text(r, (int)code[pc++], st[top].r)); break;
        case OP_BOOL2STR: st[top] = cstr_cell(st[top].r == 0 ? "false" : "true"); break;
        case OP_OR:
        case OP_AND: {
            uint32_t to = code[pc++];
            double v = st[top].r;
            // Short circuit. A deciding left value stays on the stack as the result and execution
            // resumes at the word after index to; otherwise it is popped and the right operand
            // takes its place. The test is against zero, unlike truth(): 0.5 decides an OR, yet as
            // a final value it rejects.
            int decided = op == OP_OR ? (v != 0 || isnan(v)) : v == 0;
            if (decided)
                pc = (int)to + 1;
            else
                top--;
            break;
        }
        case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ_NUM: case OP_NE_NUM:
            st[top - 1].r = compare((int)op, st[top - 1].r, st[top].r, r->eps);
            top--;
            break;
        case OP_EQ_STR: st[top - 1].r = str_equal(st[top - 1], st[top]); top--; break;
        case OP_NE_STR: st[top - 1].r = str_differ(st[top - 1], st[top]); top--; break;
        case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD:
            st[top - 1].r = arith((int)op, st[top - 1].r, st[top].r);
            top--;
            break;
        case OP_NEG: st[top].r = -st[top].r; break;
        case OP_PUSH_NUM: st[++top].r = const_num(q, code[pc++]); break;
        case OP_PUSH_STR: st[++top] = cstr_cell(const_str(q, code[pc++])); break;
        case OP_ATTR_VAL: st[++top] = attr_value(r, node, const_word(q, code[pc++])); break;
        case OP_ATTR_HAS: {
            const char *w = const_word(q, code[pc++]);
            st[++top].r = r->doc->nodes[node].kind == XML_ELT && attr_find(r->doc, node, w) >= 0;
            break;
        }
        case OP_NOT: st[top].r = st[top].r == 0; break;
        case OP_NAME: st[++top] = cstr_cell(node_name(r, node)); break;
        case OP_TRUE: st[++top].r = 1; break;
        case OP_FALSE: st[++top].r = 0; break;
        case OP_STRING: st[++top] = node_chars(r, node); break;
        // Uses the stored length, so zero bytes within a text are counted too.
        case OP_STRLEN: st[top].r = st[top].n; break;
        case OP_STARTS: st[top - 1].r = starts_with(st[top - 1], st[top]); top--; break;
        case OP_CONTAINS: st[top - 1].r = contains(st[top - 1], st[top]); top--; break;
        case OP_NUMBER: st[++top].r = str_to_num(node_chars(r, node).s); break;
        case OP_BOOLEAN: st[++top].r = is_true_text(node_chars(r, node)); break;
        case OP_POSITION: st[++top].r = position; break;
        case OP_ROUND: st[top].r = round_half_away(st[top].r); break;
        case OP_FLOOR: st[top].r = floor(st[top].r); break;
        case OP_CEIL: st[top].r = ceil(st[top].r); break;
        case OP_ABS: st[top].r = fabs(st[top].r); break;
        default: vlxml_ni->dispmsg(r->ctx, XMLMSG_INVALID_INSTRUCTION, (int)op); break;
        }
    }
}

/* ---- The step iterator --------------------------------------------------------------------- */

/* The next selected node, or -1 when the selection is exhausted. */
static int xmlquery_next(qrun *r)
{
    xmldoc *d = r->doc;
    int nsteps = r->q->nsteps;
    // Each pass advances one step by one candidate: a candidate that passes moves one level
    // deeper, an exhausted axis moves one level back. For two child steps, each accepted child of
    // the context is held at level 0 while its own children are tried at level 1.
    while (r->level < nsteps) {
        // The exhausted first step has its cursor back at -1, which would mean "start again"; the
        // negative level is what keeps later calls returning -1.
        if (r->level < 0)
            return -1;
        qstate *s = &r->states[r->level];
        const xmlquery_step *step = s->step;
        int cand = s->cursor < 0 ? first_candidate(d, step->axis, s->context)
                                 : next_candidate(d, step->axis, s->context, s->cursor);
        s->cursor = cand;
        if (cand < 0) {
            r->level--;
            continue;
        }
        if (step->test != TEST_ANY && step->test != d->nodes[cand].kind)
            continue;
        // Names are compared by pointer, not by characters, so a match needs the step and the node
        // to share the same stored name string.
        if (step->name && node_name(r, cand) != step->name)
            continue;
        // Counted after the kind and name tests but before the predicate. With children a, b, a
        // and a step testing for a, the second a has position 2, whether or not the first was
        // accepted.
        s->position++;
        if (step->pred != NO_PRED && !xmlquery_eval(r, step->pred, cand))
            continue;
        // Entering a step resets its cursor and position, so positions restart for each new
        // context node. After the last step this writes the entry at index nsteps, which is why
        // one more state than steps is allocated.
        qstate *up = &r->states[++r->level];
        up->cursor = -1;
        up->position = 0;
        up->context = cand;
        if (r->level == nsteps) {
            // Go back to the last step with its cursor kept, so the next call continues just after
            // the node returned here.
            r->level = nsteps - 1;
            return cand;
        }
    }
    return -1;
}

/* ---- Running a query ------------------------------------------------------------------------- */

static void run_release(qrun *r)
{
    // The strings must go first: the slot array lies inside the block freed through states, and
    // the slot count is read from the query released last.
    if (r->slots)
        for (int k = 0; k < r->q->nslots; k++)
            free(r->slots[k]);
    free(r->states);
    xmlquery_release(r->q);
}

/* Compiles the query and sets up its run from the node; 0 ok, else the
 * status (the message printed). */
static int run_start(qrun *r, TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int node, const char *query,
                     xmlquery *q)
{
    memset(r, 0, sizeof *r);
    r->ctx = ctx;
    r->xc = xc;
    r->doc = d;
    r->q = q;
    if (xmlquery_compile(ctx, query, q))
        return RC_ERR;
    size_t states = sizeof(qstate) * (size_t)(q->nsteps + 1);
    size_t slots = sizeof(char *) * (size_t)q->nslots;
    size_t cells = sizeof(qcell) * (size_t)(q->maxstack + 1);
    // One zeroed block holds the three arrays. The zeros matter: level and position start at 0,
    // and slots not yet used are null, so freeing them does nothing.
    char *block = (char *)calloc(1, states + slots + cells);
    if (!block) {
        xmlquery_release(q);
        return xml_nomem(ctx);
    }
    r->states = (qstate *)block;
    r->slots = (char **)(block + states);
    r->stack = (qcell *)(block + states + slots);
    double eps = 0;
    // If the control parameter cannot be read, the tolerance stays 0 and comparisons are exact.
    if (vlxml_ni->vlgetctrlpar(ctx, 0, &eps) == 0)
        r->eps = eps;
    int dist = q->first;
    for (int k = 0; k < q->nsteps; k++) {
        r->states[k].step = (const xmlquery_step *)QBACK(q, dist);
        // The link to the next step is counted in 4-byte words, whereas QBACK is given bytes: a
        // link of 6 becomes distance 24.
        dist = r->states[k].step->next * 4;
    }
    // Only the first state is prepared; the iterator sets the others on entering them. An absolute
    // query starts at node 0 whatever node the caller passed.
    r->states[0].cursor = -1;
    r->states[0].context = q->absolute ? 0 : node;
    return 0;
}

static const char *skip_blanks(const char *s)
{
    while (s && (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r'))
        s++;
    return s;
}

/* What both functions check: 0 to go on with the query, 1 when the call
 * is finished (an empty document), else the status. */
static int check_node(TRNMcontext *ctx, xmldoc *d, int node)
{
    // Only node 0 is accepted for an empty document; other numbers go on to the validity check.
    // Callers must turn the result 1 into RC_OK, as it is not a status.
    if (node == 0 && d->count == 0)
        return 1;
    if (!node_valid(d, node, XML_ATTR))
        return xml_badnode(ctx);
    return 0;
}

static int select_into(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int node, const char *query,
                       TRNMlist list)
{
    if (!d)
        return xml_nodoc(ctx);
    // Cleared before the node is checked, so an invalid node or an empty document leaves an empty
    // list, not old entries. A null document returned earlier and leaves the list as it was.
    if (!list || vlxml_ni->vllistclear(ctx, list) != 0) {
        xml_msg(ctx, XMLMSG_LIST_CANNOT_BE);
        return RC_ERR;
    }
    int rc = check_node(ctx, d, node);
    if (rc)
        return rc == 1 ? RC_OK : rc;
    query = skip_blanks(query);
    if (!query || !*query) {
        // A null or blank query selects the direct children without compiling anything; a node
        // that is not an element yields none.
        for (int c = first_child(d, node); c >= 0; c = (int)d->nodes[c].next) {
            TRNMcell v;
            v.i = c;
            if (vlxml_ni->vllistappend(ctx, list, TRNM_TYP_INT, &v) != 0)
                return RC_ERR;
        }
        return RC_OK;
    }
    xmlquery q;
    qrun r;
    if ((rc = run_start(&r, ctx, xc, d, node, query, &q)) != 0)
        return rc;
    for (int n; (n = xmlquery_next(&r)) >= 1;) {
        TRNMcell v;
        v.i = n;
        if (vlxml_ni->vllistappend(ctx, list, TRNM_TYP_INT, &v) != 0) {
            // Leave the loop instead of returning, so that the run is still released. Nodes
            // appended so far stay in the list.
            rc = RC_ERR;
            break;
        }
    }
    run_release(&r);
    return rc;
}

// Like select_into, but pushes a single node number, with -1 for no match or an empty document. On
// an error status nothing is pushed by this function.
static int select_first(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int node, const char *query)
{
    if (!d)
        return xml_nodoc(ctx);
    int rc = check_node(ctx, d, node);
    if (rc) {
        if (rc == 1)
            TRNM_PUSH_INT(ctx, -1);
        return rc == 1 ? RC_OK : rc;
    }
    query = skip_blanks(query);
    if (!query || !*query) {
        TRNM_PUSH_INT(ctx, first_child(d, node));
        return RC_OK;
    }
    xmlquery q;
    qrun r;
    if ((rc = run_start(&r, ctx, xc, d, node, query, &q)) != 0)
        return rc;
    // The iterator is lazy, so asking once stops the walk at the first match.
    int n = xmlquery_next(&r);
    run_release(&r);
    TRNM_PUSH_INT(ctx, n);
    return RC_OK;
}

/* The query of a text object, copied with a terminating zero; null with
 * *rc set when no copy could be made. */
static char *text_query(TRNMcontext *ctx, xmlctx *xc, void *t, char *small, int size, int *rc)
{
    int n = t ? txt_len(ctx, xc, t) : 0;
    // The strict comparison keeps room for the final zero: with a size of 1024, a text of 1023
    // bytes fits the caller's buffer and one of 1024 is allocated. The caller frees the result
    // only when it is not its own buffer.
    char *buf = n < size ? small : (char *)malloc((size_t)n + 1);
    if (!buf) {
        *rc = xml_nomem(ctx);
        return nullptr;
    }
    if (n > 0)
        memcpy(buf, txt_bytes(ctx, xc, t), (size_t)n);
    // A null text object ends up as an empty query, which selects the children. A zero byte within
    // the text ends the query there, since it is read as a C string from here on.
    buf[n] = 0;
    return buf;
}

#define POPDOC(ctx) ((xmldoc *)TRNM_POP_REF(ctx))

int fx_getnodes_nsl(TRNMcontext *ctx, void *libctx)
{
    // The order of the pops is the calling convention: document first, then node, query and list.
    // All are taken before any check, so an error leaves none of them on the stack.
    xmldoc *d = POPDOC(ctx);
    int node = TRNM_POP_INT(ctx);
    const char *query = TRNM_POP_STRING(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    return select_into(ctx, (xmlctx *)libctx, d, node, query, list);
}

int fx_getnodes_sl(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = POPDOC(ctx);
    const char *query = TRNM_POP_STRING(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    // Without a node argument, relative queries start at node 0.
    return select_into(ctx, (xmlctx *)libctx, d, 0, query, list);
}

int fx_getnodes_nl(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = POPDOC(ctx);
    int node = TRNM_POP_INT(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    // The null query takes the blank-query path, so this lists the node's children.
    return select_into(ctx, (xmlctx *)libctx, d, node, nullptr, list);
}

int fx_getnodes_ntl(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = POPDOC(ctx);
    int node = TRNM_POP_INT(ctx);
    void *t = TRNM_POP_REF(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    char small[1024];
    int rc = RC_OK;
    char *query = text_query(ctx, xc, t, small, (int)sizeof small, &rc);
    if (!query)
        return rc;
    rc = select_into(ctx, xc, d, node, query, list);
    // Safe to free only after the selection has finished, because the query text is read during
    // the call.
    if (query != small)
        free(query);
    return rc;
}

int fx_getnode_ns(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = POPDOC(ctx);
    int node = TRNM_POP_INT(ctx);
    const char *query = TRNM_POP_STRING(ctx);
    return select_first(ctx, (xmlctx *)libctx, d, node, query);
}

int fx_getnode_s(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = POPDOC(ctx);
    const char *query = TRNM_POP_STRING(ctx);
    return select_first(ctx, (xmlctx *)libctx, d, 0, query);
}

int fx_getnode_nt(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = POPDOC(ctx);
    int node = TRNM_POP_INT(ctx);
    void *t = TRNM_POP_REF(ctx);
    char small[1024];
    int rc = RC_OK;
    char *query = text_query(ctx, xc, t, small, (int)sizeof small, &rc);
    if (!query)
        return rc;
    // The result is already pushed when this returns; what follows only disposes of the query copy
    // and passes the status on.
    rc = select_first(ctx, xc, d, node, query);
    if (query != small)
        free(query);
    return rc;
}
