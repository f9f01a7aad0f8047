/*
 * Statements: assignments (`:=', `+=', `-='), if/elif/else, case, forall
 * (its index levels in vciter.cpp), while, repeat,
 * break and next, exit, write/writeln, procedure calls and local
 * declarations. Every statement starts with a statement mark (vcemit.cpp
 * turns it into a line mark in debug mode and records its code offset for
 * the line table in any case).
 */
#include <string.h>

#include <set>

#include "vcint.h"
#include "vlopcodes.h"

// Each statement node is turned into code by one recursive walk: the dispatcher marks the
// statement, picks a handler by node kind, and the handler compiles nested bodies through the
// block routine, which comes back to the dispatcher. Jumps go through labels that are created
// first and placed once their position is reached. The handlers share the generator's state: the
// scope stack, the frame slots and a stack of enclosing loops that break and next read. What a
// handler opens there it closes again in reverse order before it returns.
static const vf_node *kid(const vf_node *n, int k)
{
    // A null node or an index past the last child gives null, so optional parts can be fetched
    // without testing first.
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

// A body may be a block or a single bare statement, and null counts as empty. No scope is opened
// here; the case and forall handlers push their own.
void vc_block(vcgen *g, const vf_node *b)
{
    if (!b)
        return;
    if (b->kind != N_BLOCK) {
        vc_stmt(g, b);
        return;
    }
    for (int k = 0; k < b->nkids; k++)
        vc_stmt(g, b->kids[k]);
}

/* ---- Assignments ------------------------------------------------------------ */

static vcsym *target_of(vcgen *g, const vf_node *t)
{
    // Null means the target can't be stored to. The caller then still compiles the value, so
    // mistakes in it are reported too.
    if (!t)
        return nullptr;
    if (t->kind != N_IDENT) {
        vc_error(g, t, VC_E_UNSUPPORTED, t->kind == N_FIELD ? "Records" : "Arrays");
        return nullptr;
    }
    vcsym *s = vc_lookup(g, t->text);
    if (!s) {
        vc_error(g, t, strcmp(t->text, "returned") == 0 ? VC_E_RETURNED : VC_E_UNKNOWN_IDENT,
                 t->text);
        return nullptr;
    }
    if (s->kind == SK_CONST || s->kind == SK_SUBR) {
        vc_error(g, t, VC_E_NOT_ASSIGNABLE, t->text);
        return nullptr;
    }
    if (s->readonly) {
        vc_error(g, t, VC_E_READONLY, t->text);
        return nullptr;
    }
    // A symbol whose type is already the error type is refused without a further message.
    return s->type == VT_ERR ? nullptr : s;
}

static void assign_error(vcgen *g, const vf_node *v, const vcsym *s, int t)
{
    vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(t), s->name.c_str(), vc_typename(s->type));
}

/* s += v and s -= v: numbers, or strings (append; remove a suffix). */
static void update(vcgen *g, const vf_node *a, vcsym *s, const vf_node *v)
{
    int add = strcmp(a->text, "+=") == 0;
    int t = vc_typeof(g, v);
    // Compiling a value that has no valid type is what brings out its own message; nothing is
    // stored.
    if (t == VT_ERR) {
        vc_expr(g, v);
        return;
    }
    if (s->type == VT_STR) {
        // The range test relies on the order of the type codes from VT_INT to VT_BOOL. Appending
        // takes any type in that range, while removing a suffix takes only a string.
        int ok = add ? (t >= VT_INT && t <= VT_BOOL) : t == VT_STR;
        if (!ok)
            return assign_error(g, v, s, t);
        // The old value goes on the stack before the new operand, and the operand is converted to
        // text while it is on top, so the built-in finds two strings in source order.
        vc_pushsym(g, s);
        vc_expr(g, v);
        if (t != VT_STR)
            vc_op(g, VLOP_BUILTIN, t == VT_INT ? 93 : t == VT_REAL ? 94 : 95);
        vc_op(g, VLOP_BUILTIN, add ? 91 : 92);
    } else {
        if (!vc_isnum(s->type) || !vc_assignable(s->type, t))
            return assign_error(g, v, s, t);
        vcconst one;
        // Only a local integer changed by a constant that folds to integer 1 takes this path: with
        // n in slot 3, n -= 1 becomes a single VLOP_DECL 3 and needs no store. n += 2, or any
        // global, is pushed, computed and stored below.
        if (s->kind == SK_LOCAL && s->type == VT_INT && vc_fold(g, v, &one) && one.type == VT_INT &&
            one.i == 1) {
            vc_op(g, add ? VLOP_INCL : VLOP_DECL, s->slot); /* a counter in its slot */
            return;
        }
        int real = s->type == VT_REAL;
        vc_pushsym(g, s);
        vc_exprto(g, v, s->type);
        vc_op(g, add ? (real ? VLOP_ADDD : VLOP_ADDI) : (real ? VLOP_SUBD : VLOP_SUBI));
    }
    vc_storesym(g, s);
}

/* a(i...) := v: an entry of an array. */
static int entry_assign(vcgen *g, const vf_node *a)
{
    const vf_node *t = kid(a, 0), *v = kid(a, 1);
    // Returning 0 means the statement has another form and nothing was emitted, so the caller goes
    // on trying; 1 means it has been dealt with.
    if (!t || t->kind != N_CALL || !t->kids[0] || t->kids[0]->kind != N_IDENT || !v)
        return 0;
    vcsym *s = vc_lookup(g, t->kids[0]->text);
    if (!s || !(vc_isarr(s->type) || s->type == VT_ERR) || s->kind == SK_SUBR)
        return 0;
    vc_arrassign(g, a, s, t, v);
    return 1;
}

// The forms are tried from the most specific target to a plain name. Collections, objects,
// constraints and arrays must be taken out before the operator is looked at, because update
// handles only strings and numbers; those handlers get the whole node and so can see the operator
// themselves.
static void assign(vcgen *g, const vf_node *a)
{
    const vf_node *v = kid(a, 1);
    if (entry_assign(g, a))
        return;
    if (kid(a, 0) && kid(a, 0)->kind == N_FIELD)
        return vc_fieldassign(g, a); /* r.f := v */
    if (vc_isfieldentry(kid(a, 0)))
        return vc_fieldentryassign(g, a); /* r.a(i...) := v */
    const vf_node *name = kid(a, 0);
    vcsym *s = nullptr;
    // Only := can declare a name, and only when no scope has it and implicit declaration is
    // allowed. An unknown name with += falls through to target_of, which reports it.
    if (name && name->kind == N_IDENT && !vc_lookup(g, name->text) && strcmp(a->text, ":=") == 0 && v &&
        !g->noimplicit) {
        if (vc_typeof(g, v) == VT_ERR) {
            vc_expr(g, v); /* the value's own message; the name waits for a good one */
            return;
        }
        s = vc_implicit(g, name, v); /* a first assignment declares the name */
    }
    if (!s)
        s = target_of(g, name);
    if (!s || !v) {
        if (v)
            vc_expr(g, v);
        return;
    }
    if (vc_iscoll(s->type))
        return vc_collassign(g, a, s, v);
    if (vc_isuser(s->type))
        return vc_objassign(g, a, s, v); /* records and module objects: a copy */
    if (s->type == VT_LINCTR)
        return vc_ctrassign(g, a, s, nullptr, v);
    if (s->type == VT_MPVAR) {
        vc_error(g, kid(a, 0), VC_E_NOT_ASSIGNABLE, s->name.c_str());
        return;
    }
    if (vc_isarr(s->type))
        return vc_arrcopy(g, a, s, v);
    if (strcmp(a->text, ":=") != 0)
        return update(g, a, s, v);
    int t = vc_typeof(g, v);
    if (t == VT_ERR) {
        vc_expr(g, v);
        return;
    }
    if (!vc_assignable(s->type, t))
        return assign_error(g, v, s, t);
    // The value is converted to the target's type on the stack before the store.
    vc_exprto(g, v, s->type);
    vc_storesym(g, s);
}

/* ---- if and case ---------------------------------------------------------------- */

static void if_stmt(vcgen *g, const vf_node *s)
{
    int end = vc_label(g);
    int next = vc_label(g);
    // A false condition jumps to next, the start of the following part; a true one falls into the
    // body.
    vc_branch(g, kid(s, 0), next, 0);
    vc_block(g, kid(s, 1));
    for (int k = 2; k < s->nkids; k++) {
        const vf_node *p = s->kids[k];
        if (!p)
            continue;
        // The jump over the remaining parts is emitted only when another part follows, so a plain
        // if has none. For if a, elif b, else c: a false lands on b's test, b false lands on c,
        // and the bodies of a and b jump to end.
        vc_jump(g, VLOP_JMP, end);
        vc_place(g, next);
        next = vc_label(g);
        if (p->kind == N_ELIF) {
            // An elif is not compiled through vc_stmt, so its condition needs its own line mark
            // here.
            vc_line(g, p);
            vc_branch(g, kid(p, 0), next, 0);
            vc_block(g, kid(p, 1));
        } else {
            vc_block(g, kid(p, 0));
        }
    }
    // Without an else, the last failed test arrives here. After an else, next is a fresh label
    // that no jump uses.
    vc_place(g, next);
    vc_place(g, end);
}

// A label folded to constants: 3..6 gives lo 3, hi 6 and range 1, while a single 7 gives lo and hi
// both 7 and range 0.
struct caselabel {
    int type;
    vcconst lo, hi;
    int range;
};

// Returns 0 after reporting a label that is not constant or does not fit the selector's type;
// strings can't form ranges.
static int case_label(vcgen *g, const vf_node *l, int seltype, caselabel *out)
{
    out->range = l->kind == N_BINOP && strcmp(l->text, "..") == 0 && l->nkids == 2;
    const vf_node *a = out->range ? l->kids[0] : l, *b = out->range ? l->kids[1] : l;
    if (!vc_fold(g, a, &out->lo) || !vc_fold(g, b, &out->hi)) {
        vc_error(g, l, VC_E_CONST_EXPECTED);
        return 0;
    }
    int ok = vc_assignable(seltype, out->lo.type) && vc_assignable(seltype, out->hi.type);
    if (seltype == VT_INT && out->range)
        ok = ok && out->lo.type == VT_INT;
    if (!ok || (out->range && seltype == VT_STR)) {
        vc_error(g, l, VC_E_VALUE_TYPE, vc_typename(seltype));
        return 0;
    }
    return 1;
}

/* Jumps to body when the selector in slot matches label c. */
static void case_test(vcgen *g, int seltype, int slot, caselabel *c, int body)
{
    int real = seltype == VT_REAL;
    if (!c->range) {
        vc_pushslot(g, seltype, slot);
        vc_pushconst(g, &c->lo);
        // An integer label under a real selector is converted first, since the comparison is
        // chosen by the selector's type.
        vc_convert(g, c->lo.type, seltype);
        vc_op(g, seltype == VT_STR ? VLOP_EQR : real ? VLOP_EQD : VLOP_EQI);
        vc_jump(g, VLOP_JNZ, body);
        return;
    }
    // Both bounds are inclusive. For 3..6, a selector of 2 leaves at the first comparison, 6
    // passes the second and jumps to body, and 7 fails it and falls through to whatever test comes
    // next.
    int skip = vc_label(g);
    vc_pushslot(g, seltype, slot);
    vc_pushconst(g, &c->lo);
    vc_convert(g, c->lo.type, seltype);
    vc_op(g, real ? VLOP_LTD : VLOP_LTI);
    vc_jump(g, VLOP_JNZ, skip);
    vc_pushslot(g, seltype, slot);
    vc_pushconst(g, &c->hi);
    vc_convert(g, c->hi.type, seltype);
    vc_op(g, real ? VLOP_LED : VLOP_LEI);
    vc_jump(g, VLOP_JNZ, body);
    vc_place(g, skip);
}

// Serves both as the key for finding duplicates and as the text in the message. Real labels must
// be kept out by the caller, because only the string or the integer value is read.
static std::string label_text(const caselabel &c)
{
    if (c.lo.type == VT_STR)
        return "\"" + c.lo.s + "\"";
    return std::to_string(c.lo.i);
}

// All of the item's label tests come first, then a jump past the body when none matched. The body
// ends with a jump to end, so one item never runs into the next.
static void case_item(vcgen *g, const vf_node *item, int seltype, int slot, int end,
                      std::set<std::string> *seen)
{
    const vf_node *labels = kid(item, 0);
    int body = vc_label(g), next = vc_label(g);
    for (int k = 0; labels && k < labels->nkids; k++) {
        caselabel c;
        // A bad label is dropped after its message, and the others are still checked.
        if (!labels->kids[k] || !case_label(g, labels->kids[k], seltype, &c))
            continue;
        // The set is shared by all items of the case. Ranges and reals are not compared, so with
        // 1..5 in one item and 3 in a later one, the earlier item wins for 3.
        if (!c.range && c.lo.type != VT_REAL && !seen->insert(label_text(c)).second)
            vc_error(g, labels->kids[k], VC_E_DUP_LABEL, label_text(c).c_str());
        case_test(g, seltype, slot, &c, body);
    }
    vc_jump(g, VLOP_JMP, next);
    vc_place(g, body);
    vc_block(g, kid(item, 1));
    vc_jump(g, VLOP_JMP, end);
    vc_place(g, next);
}

static void case_stmt(vcgen *g, const vf_node *s)
{
    const vf_node *sel = kid(s, 0);
    int t = vc_typeof(g, sel);
    // With an unusable selector the whole statement is given up, and its branches are not
    // compiled.
    if (t == VT_ERR || t == VT_BOOL || t == VT_NONE) {
        if (t == VT_ERR)
            vc_expr(g, sel);
        else
            vc_error(g, sel, VC_E_VALUE_TYPE, "integer, real or string");
        return;
    }
    /* the selector's slot is given back at the end: names declared in the
     * branches are the case's own */
    int mark = vc_slotmark(g);
    vc_pushscope(g);
    int slot = vc_newslot(g, s);
    // The selector is evaluated once and kept in a slot, which each label test reads again.
    vc_expr(g, sel);
    vc_popslot(g, t, slot);
    int end = vc_label(g);
    std::set<std::string> seen;
    for (int k = 1; k < s->nkids; k++) {
        const vf_node *it = s->kids[k];
        if (it && it->kind == N_CASEITEM)
            case_item(g, it, t, slot, end, &seen);
        else if (it && it->kind == N_ELSE)
            vc_block(g, kid(it, 0));
    }
    vc_place(g, end);
    // The names go before their slots are given back, so no visible name refers to a slot that can
    // be taken again.
    vc_popscope(g);
    vc_slotrelease(g, mark);
}

/* ---- Loops --------------------------------------------------------------------------- */

static void forall_stmt(vcgen *g, const vf_node *s)
{
    int mark = vc_slotmark(g);
    vc_pushscope(g);
    vc_blockopen(g, 1);
    vcnest n;
    vc_nestopen(g, kid(s, 0), &n);
    // The body is compiled only if the index levels opened properly, but the nest, block, scope
    // and slots are closed either way.
    if (n.ok) {
        // next continues with the innermost index level of this forall, while break goes to the
        // label of the whole nest.
        g->loops.push_back({n.brk, n.levels.back().cont});
        vc_block(g, kid(s, 1));
        g->loops.pop_back();
    }
    vc_nestclose(g, &n);
    vc_blockclose(g);
    vc_popscope(g);
    vc_slotrelease(g, mark);
}

static void while_stmt(vcgen *g, const vf_node *s)
{
    int test = vc_label(g), end = vc_label(g);
    vc_place(g, test);
    vc_branch(g, kid(s, 0), end, 0);
    // next goes back to the test, so the condition is evaluated again before another round.
    g->loops.push_back({end, test});
    vc_block(g, kid(s, 1));
    g->loops.pop_back();
    vc_jump(g, VLOP_JMP, test);
    vc_place(g, end);
}

static void repeat_stmt(vcgen *g, const vf_node *s)
{
    // cont is separate from top because next must reach the condition at the bottom, not restart
    // the body. The body runs at least once, and a false condition jumps back to top.
    int top = vc_label(g), cont = vc_label(g), end = vc_label(g);
    vc_place(g, top);
    g->loops.push_back({end, cont});
    vc_block(g, kid(s, 0));
    g->loops.pop_back();
    vc_place(g, cont);
    vc_branch(g, kid(s, 1), top, 0);
    vc_place(g, end);
}

// Only the innermost loop can be left or continued. Its target label may still be unplaced at this
// point.
static void loop_jump(vcgen *g, const vf_node *s)
{
    int brk = s->kind == N_BREAK;
    if (g->loops.empty()) {
        vc_error(g, s, VC_E_OUTSIDE_LOOP, brk ? "break" : "next");
        return;
    }
    vc_jump(g, VLOP_JMP, brk ? g->loops.back().brk : g->loops.back().nxt);
}

/* ---- Others ------------------------------------------------------------------------------ */

static void exit_stmt(vcgen *g, const vf_node *s)
{
    // The exit status is an integer on the stack for built-in 1, and 0 when none is given.
    if (kid(s, 0))
        vc_exprto(g, kid(s, 0), VT_INT);
    else
        vc_opimm(g, VLOP_PUSHI, 0);
    vc_op(g, VLOP_BUILTIN, 1);
}

static void call_stmt(vcgen *g, const vf_node *s)
{
    const vf_node *e = kid(s, 0);
    if (!e)
        return;
    // An expression that is no call must be claimed by one of the two constraint handlers.
    // Otherwise it is compiled for its own errors, and the general message is added only if it had
    // none.
    if (e->kind != N_CALL && e->kind != N_IDENT) {
        if (vc_modlogicstmt(g, e))
            return;
        if (vc_ctrstmt(g, e))
            return;
        if (vc_expr(g, e) != VT_ERR)
            vc_error(g, e, VC_E_UNSUPPORTED, "Constraints");
        return;
    }
    if (vc_modlogicstmt(g, e))
        return; /* a module's constraint object: stated, not dropped */
    int t = vc_callexpr(g, e, 1);
    if (t != VT_ERR && t != VT_NONE)
        vc_dropresult(g, e, t); /* a new object or set nobody takes is released */
}

// Blocks and declaration groups get no mark of their own; statements inside a block are marked
// when they come through vc_stmt.
static int needs_mark(int kind)
{
    return kind != N_BLOCK && kind != N_DECLS;
}

void vc_stmt(vcgen *g, const vf_node *s)
{
    if (!s)
        return;
    // The mark must come before any of the statement's code, so that the recorded offset is where
    // the statement starts.
    if (needs_mark(s->kind))
        vc_line(g, s);
    switch (s->kind) {
    case N_BLOCK: vc_block(g, s); break;
    case N_ASSIGN: assign(g, s); break;
    case N_IF: if_stmt(g, s); break;
    case N_CASE: case_stmt(g, s); break;
    case N_FORALL: forall_stmt(g, s); break;
    case N_WHILE: while_stmt(g, s); break;
    case N_REPEAT: repeat_stmt(g, s); break;
    case N_BREAK: case N_NEXT: loop_jump(g, s); break;
    case N_EXIT: exit_stmt(g, s); break;
    case N_WRITE: vc_write(g, s); break;
    case N_EXPRSTMT: call_stmt(g, s); break;
    case N_DECLS: vc_decls(g, s, 1); break;
    case N_INITS: vc_inits(g, s); break;
    case N_WITH: vc_with(g, s); break;
    case N_ARRAYINIT: vc_arrinit(g, s); break;
    case N_CTRTYPE: vc_ctrtype(g, s); break;
    default: vc_error(g, s, VC_E_UNSUPPORTED, "This statement"); break;
    }
}
