/*
 * The language functions of `vlnl`: the operators of `nlctr` (copy, zero,
 * one, assignment, statement, negation, sum, product, power, quotient,
 * integer quotient, remainder, the three comparisons), the mathematical
 * functions, the attributes (type, hidden, name), `getsol`, and the
 * function table in ascending order of code. Arguments come off the
 * interpreter's stack, the first on top; a linear argument ("c") is a
 * constraint the caller keeps and is converted into a new record here.
 */
#include <math.h>

#include "vlnl.h"

namespace {

// The runtime passes the per-model context made by vlnl_reset as an untyped pointer.
vlnl_ctx *C(void *lc)
{
    return (vlnl_ctx *)lc;
}

// The result may be null, which stands for the zero expression, so callers test it with nl_iszero
// or pass it on to a function that takes null.
nlctr *popnl(TRNMcontext *ctx)
{
    return (nlctr *)TRNM_POP_REF(ctx);
}

/* A new record from a linear value (null for zero); 11 after the message. */
int conv(TRNMcontext *ctx, vlnl_ctx *c, void *lin, nlctr **out)
{
    // A null result is not an error in itself, as zero is null too; only the failed flag tells the
    // two apart.
    int failed = 0;
    *out = nl_fromlinear(ctx, c, lin, nullptr, &failed);
    return failed ? 11 : 0;
}

int push(TRNMcontext *ctx, nlctr *r, int rc)
{
    // A reference is pushed whatever the outcome, because the interpreter expects one result from
    // each of these functions. For codes other than 0 and 11 it is null.
    TRNM_PUSH_REF(ctx, rc == 0 || rc == 11 ? r : nullptr);
    return rc;
}

/* ---- Copy, constants, assignment, statement ------------------------------------------ */

int f_copy(TRNMcontext *ctx, void *lc)
{
    // The argument stays as it is and the copy gets a tree of its own, so that later operators can
    // change or consume the copy without touching the original.
    nlctr *a = popnl(ctx);
    if (nl_iszero(a))
        return push(ctx, nullptr, 0);
    nlctr *r = nl_newrec(ctx, C(lc));
    if (!r)
        return push(ctx, nullptr, 11);
    int failed = 0;
    r->tree = nl_copytree(ctx, C(lc), a->tree, &failed);
    // The type travels with the copy, so a copied constraint remains a constraint.
    r->flags = (a->flags & NF_TYPE) | NF_CHANGED;
    if (failed) {
        // Releasing the new record also gives up whatever part of the tree was copied before
        // memory ran out.
        nl_release(ctx, C(lc), r);
        return push(ctx, nullptr, 11);
    }
    return push(ctx, r, 0);
}

int f_copy_c(TRNMcontext *ctx, void *lc)
{
    nlctr *r;
    int rc = conv(ctx, C(lc), TRNM_POP_REF(ctx), &r);
    return push(ctx, r, rc);
}

int f_zero(TRNMcontext *ctx, void *)
{
    // Zero needs no record: null is its normal form throughout these functions.
    return push(ctx, nullptr, 0);
}

int f_one(TRNMcontext *ctx, void *lc)
{
    nlctr *r = nl_newrec(ctx, C(lc));
    // A record without a tree would read as zero, so when the constant cannot be made the record
    // is given up and 11 is returned.
    if (r && !(r->tree = nl_const(ctx, C(lc), 1))) {
        nl_release(ctx, C(lc), r);
        r = nullptr;
    }
    return push(ctx, r, r ? 0 : 11);
}

int f_assign(TRNMcontext *ctx, void *lc)
{
    nlctr *t = popnl(ctx);
    nlctr *s = popnl(ctx);
    vlnl_ctx *c = C(lc);
    // The source is consumed on each path, including this one with no target, so it has to be
    // released here too.
    if (!t) {
        nl_release(ctx, c, s);
        return 0;
    }
    // The reference on the stack is one more than the target's own, so it is dropped. The tree
    // must not be freed in this case, since source and target share it.
    if (s == t) {
        nl_release(ctx, c, s);
        return nl_state(ctx, c, t);
    }
    nl_freetree(ctx, c, t->tree);
    t->tree = nullptr;
    t->flags |= NF_CHANGED;
    if (s) {
        // The tree is moved, not copied. Clearing the source's pointer before the release keeps
        // the tree from being freed with it.
        t->tree = s->tree;
        s->tree = nullptr;
        t->flags = (t->flags & ~NF_TYPE) | (s->flags & NF_TYPE);
        nl_release(ctx, c, s);
        return nl_state(ctx, c, t);
    }
    // Assigning zero leaves an untyped record without a tree; it is not stated, but its problem is
    // told of the change.
    t->flags &= ~NF_TYPE;
    nl_markprob(ctx, c, t);
    return 0;
}

int f_assign_r(TRNMcontext *ctx, void *lc)
{
    nlctr *t = popnl(ctx);
    double r = TRNM_POP_REAL(ctx);
    vlnl_ctx *c = C(lc);
    if (!t)
        return 0;
    nl_freetree(ctx, c, t->tree);
    t->tree = nullptr;
    // A number is no constraint, so the type is cleared whatever it was before.
    t->flags = (t->flags & ~NF_TYPE) | NF_CHANGED;
    // For 0 the tree stays null, which is how zero is held, and no node is allocated.
    if (r != 0 && !(t->tree = nl_const(ctx, c, r)))
        return 11;
    nl_markprob(ctx, c, t);
    return 0;
}

int f_assign_c(TRNMcontext *ctx, void *lc)
{
    nlctr *t = popnl(ctx);
    void *lin = TRNM_POP_REF(ctx);
    vlnl_ctx *c = C(lc);
    if (!t)
        return 0;
    // The old content goes first because nl_fromlinear is given the target itself and fills it in
    // place, without a temporary record.
    nl_freetree(ctx, c, t->tree);
    t->tree = nullptr;
    t->flags = (t->flags & ~NF_TYPE) | NF_CHANGED;
    int failed = 0;
    nl_fromlinear(ctx, c, lin, t, &failed);
    if (failed)
        return 11;
    nl_markprob(ctx, c, t);
    return nl_state(ctx, c, t);
}

int f_statement(TRNMcontext *ctx, void *lc)
{
    nlctr *r = popnl(ctx);
    // A zero expression states nothing, and this is not an error.
    if (nl_iszero(r))
        return 0;
    int rc = nl_state(ctx, C(lc), r);
    return rc;
}

/* ---- Arithmetic -------------------------------------------------------------------------- */

int f_neg(TRNMcontext *ctx, void *lc)
{
    nlctr *a = popnl(ctx);
    // The operand is negated in place and the same record is handed back as the result, so no new
    // one is made.
    int rc = nl_negate(ctx, C(lc), a);
    return push(ctx, a, rc);
}

int f_sum(TRNMcontext *ctx, void *lc)
{
    nlctr *a = popnl(ctx);
    nlctr *b = popnl(ctx);
    nlctr *r;
    // Both operands are given up to nl_sum and the caller gets only r back. Either may be null for
    // zero.
    int rc = nl_sum(ctx, C(lc), a, b, &r);
    return push(ctx, r, rc);
}

int f_sum_c(TRNMcontext *ctx, void *lc)
{
    void *lin = TRNM_POP_REF(ctx);
    nlctr *b = popnl(ctx);
    nlctr *a, *r;
    // When the conversion fails, nl_sum never gets to take over the second operand, so it is
    // released here.
    if (int rc = conv(ctx, C(lc), lin, &a)) {
        nl_release(ctx, C(lc), b);
        return push(ctx, nullptr, rc);
    }
    int rc = nl_sum(ctx, C(lc), a, b, &r);
    return push(ctx, r, rc);
}

/* Two operands, either "|nlctr|" (n) or linear (c), into records. */
int operands(TRNMcontext *ctx, vlnl_ctx *c, bool alin, bool blin, nlctr **a, nlctr **b)
{
    // Both references are popped before any conversion, so a failure leaves the stack balanced.
    void *pa = TRNM_POP_REF(ctx);
    void *pb = TRNM_POP_REF(ctx);
    *a = alin ? nullptr : (nlctr *)pa;
    *b = blin ? nullptr : (nlctr *)pb;
    // A linear operand starts as null and is set only by its conversion. If the first one fails,
    // the second is not tried, and the release below meets either a record owned here or null,
    // never the caller's linear constraint.
    int rc = 0;
    if (alin)
        rc = conv(ctx, c, pa, a);
    if (!rc && blin)
        rc = conv(ctx, c, pb, b);
    if (rc) {
        nl_release(ctx, c, *a);
        nl_release(ctx, c, *b);
    }
    return rc;
}

template <bool AL, bool BL> int f_prod(TRNMcontext *ctx, void *lc)
{
    nlctr *a, *b, *r = nullptr;
    // On failure the operands have already been released, so r is still null and only the code
    // needs passing on.
    int rc = operands(ctx, C(lc), AL, BL, &a, &b);
    if (!rc)
        rc = nl_product(ctx, C(lc), a, b, &r);
    return push(ctx, r, rc);
}

template <int KIND, bool AL, bool BL> int f_quot(TRNMcontext *ctx, void *lc)
{
    nlctr *a, *b, *r = nullptr;
    // Quotient, integer quotient and remainder share this body; KIND is the node kind that tells
    // nl_quotient which one to build.
    int rc = operands(ctx, C(lc), AL, BL, &a, &b);
    if (!rc)
        rc = nl_quotient(ctx, C(lc), a, b, KIND, &r);
    return push(ctx, r, rc);
}

template <bool AL, bool BL> int f_pow(TRNMcontext *ctx, void *lc)
{
    nlctr *a, *b, *r = nullptr;
    int rc = operands(ctx, C(lc), AL, BL, &a, &b);
    if (!rc)
        rc = nl_power(ctx, C(lc), a, b, &r);
    return push(ctx, r, rc);
}

template <bool AL> int f_pow_r(TRNMcontext *ctx, void *lc)
{
    // The order of the pops follows the signature: for "|nlctr|r" the base lies on top and the
    // real exponent below it.
    void *pa = TRNM_POP_REF(ctx);
    double e = TRNM_POP_REAL(ctx);
    nlctr *a = (nlctr *)pa, *r = nullptr;
    // The cast of pa above holds only for an nlctr operand. For a linear one, conv replaces the
    // pointer before it is used.
    int rc = AL ? conv(ctx, C(lc), pa, &a) : 0;
    if (!rc)
        rc = nl_powreal(ctx, C(lc), a, e, &r);
    return push(ctx, r, rc);
}

template <bool BL> int f_rpow(TRNMcontext *ctx, void *lc)
{
    // Here the signature is "rc" or "r|nlctr|", so the real base is popped first, the reverse of
    // f_pow_r.
    double base = TRNM_POP_REAL(ctx);
    void *pb = TRNM_POP_REF(ctx);
    nlctr *b = (nlctr *)pb, *r = nullptr;
    int rc = BL ? conv(ctx, C(lc), pb, &b) : 0;
    if (!rc)
        rc = nl_realpow(ctx, C(lc), base, b, &r);
    return push(ctx, r, rc);
}

int f_cc_pow_r(TRNMcontext *ctx, void *lc)
{
    /* "nlctr:cc" of `@^`: a linear base and a linear exponent */
    return f_pow<true, true>(ctx, lc);
}

/* ---- Comparisons ----------------------------------------------------------------------- */

template <int TYPE, bool AL, bool BL> int f_cmp(TRNMcontext *ctx, void *lc)
{
    // The operands are not fetched with operands(), because that function releases plain nlctr
    // arguments on failure, and a comparison must leave those to the caller.
    vlnl_ctx *c = C(lc);
    void *pa = TRNM_POP_REF(ctx);
    void *pb = TRNM_POP_REF(ctx);
    nlctr *a = (nlctr *)pa, *b = (nlctr *)pb, *r = nullptr;
    int rc = 0;
    if (AL)
        rc = conv(ctx, c, pa, &a);
    if (!rc && BL)
        rc = conv(ctx, c, pb, &b);
    // TYPE is the constraint type given to the result. The function table uses 1 for @g, 2 for @l
    // and 3 for @=.
    if (!rc)
        rc = nl_compare(ctx, c, a, b, TYPE, &r);
    /* the operands stay the caller's; converted ones are ours */
    if (AL)
        nl_release(ctx, c, a);
    if (BL)
        nl_release(ctx, c, b);
    return push(ctx, r, rc);
}

/* ---- Functions ---------------------------------------------------------------------------- */

template <int KIND> int f_fn(TRNMcontext *ctx, void *lc)
{
    nlctr *x = popnl(ctx), *r = nullptr;
    // A null argument is passed on as it is, since a function of zero need not be zero: cos at 0
    // is 1.
    int rc = nl_function(ctx, C(lc), KIND, x, &r);
    return push(ctx, r, rc);
}

template <int KIND> int f_fn_c(TRNMcontext *ctx, void *lc)
{
    vlnl_ctx *c = C(lc);
    nlctr *x, *r = nullptr;
    int rc = conv(ctx, c, TRNM_POP_REF(ctx), &x);
    // A linear value of zero has no tree to put under a function node, so it takes the same way as
    // a null argument in f_fn.
    if (!rc && nl_iszero(x)) {
        nl_release(ctx, c, x);
        rc = nl_function(ctx, c, KIND, nullptr, &r);
        return push(ctx, r, rc);
    }
    if (!rc) {
        // The converted record belongs to this call alone, so the function node can be put on top
        // of its tree and the record reused as the result, without a copy.
        nlnode *f = nl_unary(ctx, c, KIND, x->tree, 0);
        if (!f) {
            nl_release(ctx, c, x);
            return push(ctx, nullptr, 11);
        }
        x->tree = f;
        // Plain assignment drops the type the linear constraint may have brought along: for x <= 3
        // as argument, the result is an expression and no longer a constraint.
        x->flags = NF_CHANGED;
        r = x;
    }
    return push(ctx, r, rc);
}

/* ---- Attributes and getsol ---------------------------------------------------------------- */

int f_settype(TRNMcontext *ctx, void *lc)
{
    nlctr *t = popnl(ctx);
    int type = TRNM_POP_INT(ctx);
    // Zero is tested before the range, so a bad type on a zero expression passes without a
    // message.
    if (nl_iszero(t))
        return 0;
    if (type < 0 || type > 4) {
        vlnl_msg(ctx, NLMSG_CTRTYPE);
        return 11;
    }
    // The range check matters for more than the message: the number is put straight into the type
    // bits, and a larger one could set other flags.
    t->flags = (t->flags & ~NF_TYPE) | (uint32_t)type | NF_CHANGED;
    return nl_state(ctx, C(lc), t);
}

int f_gettype(TRNMcontext *ctx, void *)
{
    nlctr *t = popnl(ctx);
    // A zero expression has no record to read flags from and reports type 0, the same as an
    // expression without a relation.
    TRNM_PUSH_INT(ctx, nl_iszero(t) ? 0 : (int)(t->flags & NF_TYPE));
    return 0;
}

int f_sethidden(TRNMcontext *ctx, void *lc)
{
    nlctr *t = popnl(ctx);
    int hide = TRNM_POP_INT(ctx);
    if (nl_iszero(t))
        return 0;
    // The problem is marked only when the flag really changes, so hiding a hidden constraint again
    // costs nothing.
    if (hide) {
        if (t->flags & NF_HIDDEN)
            return 0;
        t->flags |= NF_HIDDEN;
        nl_markprob(ctx, C(lc), t);
        return 0;
    }
    if (!(t->flags & NF_HIDDEN))
        return 0;
    t->flags &= ~NF_HIDDEN;
    nl_markprob(ctx, C(lc), t);
    // A constraint shown again goes through nl_state as well, while hiding one only sets the flag
    // and marks the problem.
    return nl_state(ctx, C(lc), t);
}

int f_ishidden(TRNMcontext *ctx, void *)
{
    nlctr *t = popnl(ctx);
    // Zero counts as hidden, in keeping with f_sethidden, which ignores it.
    TRNM_PUSH_INT(ctx, nl_iszero(t) || (t->flags & NF_HIDDEN) ? 1 : 0);
    return 0;
}

int f_setname(TRNMcontext *ctx, void *lc)
{
    nlctr *t = popnl(ctx);
    const char *s = TRNM_POP_STRING(ctx);
    vlnl_ctx *c = C(lc);
    if (nl_iszero(t))
        return 0;
    // Names are kept in a map by record address, not in the record, and the map is made when the
    // first name is set. The position -1 tells nl_rowname to use the text and not a source
    // location.
    if (s && *s) {
        if (!c->names)
            c->names = new (std::nothrow) std::unordered_map<const nlctr *, nlname>();
        if (!c->names) {
            vlnl_msg(ctx, NLMSG_NOMEM);
            return 11;
        }
        (*c->names)[t] = nlname{std::string(s), -1};
    } else if (c->names) {
        // An empty or null name removes the entry, after which nl_rowname falls back to prefix and
        // number.
        c->names->erase(t);
    }
    return 0;
}

int f_getsol(TRNMcontext *ctx, void *lc)
{
    nlctr *t = popnl(ctx);
    int status = 0;
    const char *name = nullptr;
    // nl_evaltree reports trouble through status, and for a math error also the name of the
    // function concerned.
    double v = nl_iszero(t) ? 0 : nl_evaltree(ctx, C(lc), t->tree, &status, &name);
    // A real is pushed even after an error, so the stack holds the one result the signature
    // promises; it is 0 then, not a half computed value.
    TRNM_PUSH_REAL(ctx, status ? 0 : v);
    switch (status) {
    case 0: return 0;
    case 1: vlnl_msg(ctx, NLMSG_DIV0); return 3;
    case 2: vlnl_msg(ctx, NLMSG_MATH, name ? name : ""); return 3;
    default: vlnl_msg(ctx, NLMSG_INTERNAL, "getsol"); return 3;
    }
}

#define NLR TRNM_TYP_EXTN
#define N1 "nlctr:"

} // namespace

// Defined with the initial values in vlnl_frame.cpp; they are needed here because the function
// table takes their addresses.
int vlnl_copysoltoinit(TRNMcontext *ctx, void *lc);
int vlnl_clearinitvals(TRNMcontext *ctx, void *lc);

// Each entry gives name, code, result type, argument count, signature and handler. In a signature,
// the part up to the colon names the result type, and the handler must pop its arguments in the
// order of the rest. The template flags have to agree with it: "c|nlctr|" needs <true, false>, as
// a wrong flag would treat a linear constraint as an nlctr record. A new entry must keep the codes
// ascending.
TRNMdsofct vlnl_fcts[] = {
    {"@&", 1000, NLR, 1, N1 "|nlctr|", f_copy},
    {"@&", 1001, NLR, 1, N1 "c", f_copy_c},
    {"@0", 1003, NLR, 0, N1, f_zero},
    {"@1", 1004, NLR, 0, N1, f_one},
    {"@:", 1005, TRNM_TYP_NOT, 2, "|nlctr||nlctr|", f_assign},
    {"@:", 1006, TRNM_TYP_NOT, 2, "|nlctr|r", f_assign_r},
    {"@:", 1007, TRNM_TYP_NOT, 2, "|nlctr|c", f_assign_c},
    {"@_", 1009, TRNM_TYP_NOT, 1, "|nlctr|", f_statement},
    {"@-", 1010, NLR, 1, N1 "|nlctr|", f_neg},
    {"@+", 1011, NLR, 2, N1 "|nlctr||nlctr|", f_sum},
    {"@+", 1012, NLR, 2, N1 "c|nlctr|", f_sum_c},
    {"@*", 1020, NLR, 2, N1 "|nlctr||nlctr|", f_prod<false, false>},
    {"@*", 1021, NLR, 2, N1 "c|nlctr|", f_prod<true, false>},
    {"@*", 1022, NLR, 2, N1 "cc", f_prod<true, true>},
    {"@^", 1025, NLR, 2, N1 "|nlctr||nlctr|", f_pow<false, false>},
    {"@^", 1026, NLR, 2, N1 "c|nlctr|", f_pow<true, false>},
    {"@^", 1027, NLR, 2, N1 "|nlctr|c", f_pow<false, true>},
    {"@^", 1028, NLR, 2, N1 "|nlctr|r", f_pow_r<false>},
    {"@^", 1029, NLR, 2, N1 "cc", f_cc_pow_r},
    {"@^", 1030, NLR, 2, N1 "cr", f_pow_r<true>},
    {"@^", 1031, NLR, 2, N1 "rc", f_rpow<true>},
    {"@^", 1032, NLR, 2, N1 "r|nlctr|", f_rpow<false>},
    {"@/", 1040, NLR, 2, N1 "|nlctr||nlctr|", f_quot<NK_QUOT, false, false>},
    {"@/", 1041, NLR, 2, N1 "|nlctr|c", f_quot<NK_QUOT, false, true>},
    {"@/", 1042, NLR, 2, N1 "c|nlctr|", f_quot<NK_QUOT, true, false>},
    {"@/", 1043, NLR, 2, N1 "cc", f_quot<NK_QUOT, true, true>},
    {"@d", 1050, NLR, 2, N1 "|nlctr||nlctr|", f_quot<NK_IDIV, false, false>},
    {"@d", 1051, NLR, 2, N1 "|nlctr|c", f_quot<NK_IDIV, false, true>},
    {"@d", 1052, NLR, 2, N1 "c|nlctr|", f_quot<NK_IDIV, true, false>},
    {"@d", 1053, NLR, 2, N1 "cc", f_quot<NK_IDIV, true, true>},
    {"@m", 1060, NLR, 2, N1 "|nlctr||nlctr|", f_quot<NK_MOD, false, false>},
    {"@m", 1061, NLR, 2, N1 "|nlctr|c", f_quot<NK_MOD, false, true>},
    {"@m", 1062, NLR, 2, N1 "c|nlctr|", f_quot<NK_MOD, true, false>},
    {"@m", 1063, NLR, 2, N1 "cc", f_quot<NK_MOD, true, true>},
    {"@l", 1100, NLR, 2, N1 "|nlctr||nlctr|", f_cmp<2, false, false>},
    {"@l", 1101, NLR, 2, N1 "|nlctr|c", f_cmp<2, false, true>},
    {"@l", 1102, NLR, 2, N1 "c|nlctr|", f_cmp<2, true, false>},
    {"@g", 1110, NLR, 2, N1 "|nlctr||nlctr|", f_cmp<1, false, false>},
    {"@g", 1111, NLR, 2, N1 "|nlctr|c", f_cmp<1, false, true>},
    {"@g", 1112, NLR, 2, N1 "c|nlctr|", f_cmp<1, true, false>},
    {"@=", 1120, NLR, 2, N1 "|nlctr||nlctr|", f_cmp<3, false, false>},
    {"@=", 1121, NLR, 2, N1 "|nlctr|c", f_cmp<3, false, true>},
    {"@=", 1122, NLR, 2, N1 "c|nlctr|", f_cmp<3, true, false>},
    {"floor", 1150, NLR, 1, N1 "|nlctr|", f_fn<NK_FLOOR>},
    {"floor", 1151, NLR, 1, N1 "c", f_fn_c<NK_FLOOR>},
    {"ceil", 1152, NLR, 1, N1 "|nlctr|", f_fn<NK_CEIL>},
    {"ceil", 1153, NLR, 1, N1 "c", f_fn_c<NK_CEIL>},
    {"round", 1154, NLR, 1, N1 "|nlctr|", f_fn<NK_ROUND>},
    {"round", 1155, NLR, 1, N1 "c", f_fn_c<NK_ROUND>},
    {"abs", 1156, NLR, 1, N1 "|nlctr|", f_fn<NK_ABS>},
    {"abs", 1157, NLR, 1, N1 "c", f_fn_c<NK_ABS>},
    {"sqrt", 1158, NLR, 1, N1 "|nlctr|", f_fn<NK_SQRT>},
    {"sqrt", 1159, NLR, 1, N1 "c", f_fn_c<NK_SQRT>},
    {"ln", 1160, NLR, 1, N1 "|nlctr|", f_fn<NK_LN>},
    {"ln", 1161, NLR, 1, N1 "c", f_fn_c<NK_LN>},
    {"log", 1162, NLR, 1, N1 "|nlctr|", f_fn<NK_LOG>},
    {"log", 1163, NLR, 1, N1 "c", f_fn_c<NK_LOG>},
    {"exp", 1164, NLR, 1, N1 "|nlctr|", f_fn<NK_EXP>},
    {"exp", 1165, NLR, 1, N1 "c", f_fn_c<NK_EXP>},
    {"sin", 1166, NLR, 1, N1 "|nlctr|", f_fn<NK_SIN>},
    {"sin", 1167, NLR, 1, N1 "c", f_fn_c<NK_SIN>},
    {"cos", 1168, NLR, 1, N1 "|nlctr|", f_fn<NK_COS>},
    {"cos", 1169, NLR, 1, N1 "c", f_fn_c<NK_COS>},
    {"tan", 1170, NLR, 1, N1 "|nlctr|", f_fn<NK_TAN>},
    {"tan", 1171, NLR, 1, N1 "c", f_fn_c<NK_TAN>},
    {"arcsin", 1180, NLR, 1, N1 "|nlctr|", f_fn<NK_ASIN>},
    {"arcsin", 1181, NLR, 1, N1 "c", f_fn_c<NK_ASIN>},
    {"arccos", 1182, NLR, 1, N1 "|nlctr|", f_fn<NK_ACOS>},
    {"arccos", 1183, NLR, 1, N1 "c", f_fn_c<NK_ACOS>},
    {"arctan", 1184, NLR, 1, N1 "|nlctr|", f_fn<NK_ATAN>},
    {"arctan", 1185, NLR, 1, N1 "c", f_fn_c<NK_ATAN>},
    {"sign", 1186, NLR, 1, N1 "|nlctr|", f_fn<NK_SIGN>},
    {"sign", 1187, NLR, 1, N1 "c", f_fn_c<NK_SIGN>},
    {"settype", 1900, TRNM_TYP_NOT, 2, "|nlctr|i", f_settype},
    {"gettype", 1901, TRNM_TYP_INT, 1, "|nlctr|", f_gettype},
    {"sethidden", 1910, TRNM_TYP_NOT, 2, "|nlctr|b", f_sethidden},
    {"ishidden", 1911, TRNM_TYP_BOOL, 1, "|nlctr|", f_ishidden},
    {"setname", 1912, TRNM_TYP_NOT, 2, "|nlctr|s", f_setname},
    {"getsol", 1950, TRNM_TYP_REAL, 1, "|nlctr|", f_getsol},
    {"setinitval", 1960, TRNM_TYP_NOT, 2, "vr", vlnl_setinitval},
    {"copysoltoinit", 1962, TRNM_TYP_NOT, 0, "", vlnl_copysoltoinit},
    {"clearinitvals", 1965, TRNM_TYP_NOT, 0, "", vlnl_clearinitvals},
};

// The count has to be taken here, where the array's size is known; vlnl_init copies it into the
// module's description.
const int vlnl_nbfcts = (int)(sizeof vlnl_fcts / sizeof vlnl_fcts[0]);
