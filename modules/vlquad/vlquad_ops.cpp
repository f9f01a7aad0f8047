/*
 * The language functions of `vlquad`: the operators on quadratic
 * expressions ("@&" copy, "@0" zero, "@:" assignment, "@+", "@*", "@^",
 * "@-", "@/", "@P" and "@M" in place), `getsol` and the two forms of
 * `exportprob`, with the descriptor's function table. Arguments come off
 * the evaluation stack, the first on top. An operator consumes its
 * quadratic operands (reused as its result or released); "@&", `getsol`
 * and `exportprob` leave theirs alone, and the targets of "@:", "@P" and
 * "@M" are objects held by entities, changed in place.
 */
#include <vector>

#include "vlquad.h"

namespace {

// A detached copy of a node under the same key rule: v1 is null for a linear term, and both are
// null for the constant. An entry with v1 set therefore has v2 set too, which the degree tests in
// product rely on.
struct term {
    double coef;
    void *v1, *v2;
};

/* The non-zero terms of an operand, as the product rule reads them. */
void terms_of_qexp(const qexp *e, std::vector<term> *out)
{
    // Pending nodes hang behind the tail, so the walk from the head meets them without normalising
    // first. A key may then appear twice, which is harmless: the partial products add up. Zero
    // terms are skipped so that 0*x*y times z is not refused as cubic.
    for (const qterm *n = e ? e->head : nullptr; n; n = n->next)
        if (n->coef != 0)
            out->push_back({n->coef, n->v1, n->v2});
}

void terms_of_linear(TRNMcontext *ctx, void *ctr, std::vector<term> *out)
{
    if (!ctr)
        return;
    void *var;
    double coef;
    // The call with a null cursor delivers the constant in coef and the cursor of the first term.
    void *cur = vlquad_ni->vlnextctrterm(ctx, ctr, nullptr, &var, &coef);
    if (coef != 0)
        out->push_back({coef, nullptr, nullptr});
    while (cur) {
        // Each call delivers the term at the cursor and moves on, so the last term comes with a
        // null cursor. It has to be stored after the call, before the loop tests cur again.
        cur = vlquad_ni->vlnextctrterm(ctx, ctr, cur, &var, &coef);
        if (var && coef != 0)
            out->push_back({coef, nullptr, var});
    }
}

/* The product of two term lists into a new header; null after a message
 * (a term of degree 3 or 4, or no memory). */
qexp *product(TRNMcontext *ctx, vlquad_ctx *qc, const std::vector<term> &a,
              const std::vector<term> &b)
{
    qexp *r = qexp_new(ctx, qc);
    if (!r)
        return nullptr;
    // Every pair of terms contributes one term: (x + 2)*(y - 3) gives x*y, -3*x, 2*y and -6. An
    // empty list on either side leaves the header without terms, which is zero.
    for (const term &s : a)
        for (const term &t : b) {
            void *x, *y;
            // s is a product here, so any variable in t would raise the degree to 3 or 4; only a
            // constant may scale it.
            if (s.v1 && t.v2) {
                vlquad_msg(ctx, QMSG_NONQUAD);
                return nullptr;
            } else if (s.v1) {
                x = s.v1, y = s.v2;
            } else if (t.v1) {
                // The mirrored case: t is a product, so s must be the constant.
                if (s.v2) {
                    vlquad_msg(ctx, QMSG_NONQUAD);
                    return nullptr;
                }
                x = t.v1, y = t.v2;
            } else {
                // Both are linear or constant. The pair may come out as (x, null) for x times a
                // constant, so bringing the key into its stored order is left to qexp_addterm.
                x = s.v2, y = t.v2;
            }
            if (qexp_addterm(ctx, qc, r, s.coef * t.coef, x, y) != 0)
                return nullptr;
        }
    return r;
}

vlquad_ctx *qctx(void *libctx)
{
    return (vlquad_ctx *)libctx;
}

int push_result(TRNMcontext *ctx, void *e)
{
    TRNM_PUSH_REF(ctx, e);
    return TRNM_RT_OK;
}

int power_refused(TRNMcontext *ctx, int n)
{
    vlquad_msg(ctx, QMSG_POWER, n);
    return TRNM_RT_ERROR;
}

/* A new header holding the constant 1. */
int push_one(TRNMcontext *ctx, vlquad_ctx *qc, qexp *reuse)
{
    // A header passed in is emptied and used again; without one a new header is made. The zero
    // expression to the power 0 therefore also gives 1.
    qexp *e = reuse ? reuse : qexp_new(ctx, qc);
    if (!e)
        return TRNM_RT_ERROR;
    qexp_clear(ctx, qc, e);
    if (qexp_addterm(ctx, qc, e, 1, nullptr, nullptr) != 0)
        return TRNM_RT_ERROR;
    return push_result(ctx, e);
}

/* ---- Copy, zero, assignment ---------------------------------------------------- */

int q_copy(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    // Zero stays a null reference, so copying it takes no cell.
    if (!a)
        return push_result(ctx, nullptr);
    qexp *r = qexp_new(ctx, qctx(lc));
    if (!r || qexp_copyinto(ctx, qctx(lc), r, a) != 0)
        return TRNM_RT_ERROR;
    return push_result(ctx, r);
}

int q_zero(TRNMcontext *ctx, void *)
{
    // A null reference is the zero expression; a header appears only once a term has to be stored.
    return push_result(ctx, nullptr);
}

int q_assign_q(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    qexp *b = (qexp *)TRNM_POP_REF(ctx);
    if (!a || a == b)
        return TRNM_RT_OK;
    qexp_clear(ctx, qctx(lc), a);
    if (!b)
        return TRNM_RT_OK;
    // The nodes change owner instead of being copied, so assignment takes the same time for any
    // length. The pending count and limit describe this very list and must move with it.
    a->head = b->head;
    a->tail = b->tail;
    a->npending = b->npending;
    a->handed = b->handed;
    a->pendlimit = b->pendlimit;
    // b must be without nodes before its release, or dropping the header could free those that a
    // now holds.
    b->head = b->tail = nullptr;
    b->npending = 0;
    qexp_release(ctx, qctx(lc), b);
    return TRNM_RT_OK;
}

int q_assign_l(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    void *l = TRNM_POP_REF(ctx);
    if (!a)
        return TRNM_RT_OK;
    // The old terms go first, since qexp_addlinear adds to whatever the target holds.
    qexp_clear(ctx, qctx(lc), a);
    return qexp_addlinear(ctx, qctx(lc), a, l, 1) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

/* ---- Sums -------------------------------------------------------------------------- */

int q_add_qq(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    qexp *b = (qexp *)TRNM_POP_REF(ctx);
    // With one operand zero the other is itself the result, and no header is made.
    if (!a)
        return push_result(ctx, b);
    if (!b || a == b)
        return push_result(ctx, a);
    // The terms of a move into b, which becomes the result; a is then an empty header and can be
    // given back.
    if (qexp_merge(ctx, qctx(lc), b, a) != 0)
        return TRNM_RT_ERROR;
    qexp_release(ctx, qctx(lc), a);
    return push_result(ctx, b);
}

int q_add_ql(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    void *l = TRNM_POP_REF(ctx);
    // Adding a linear zero returns a untouched, so zero plus zero stays null instead of gaining an
    // empty header.
    if (qexp_linzero(ctx, l))
        return push_result(ctx, a);
    if (!a && !(a = qexp_new(ctx, qctx(lc))))
        return TRNM_RT_ERROR;
    if (qexp_addlinear(ctx, qctx(lc), a, l, 1) != 0)
        return TRNM_RT_ERROR;
    return push_result(ctx, a);
}

/* "@P" and "@M" with a quadratic operand: b merged into a, b released. */
int addto_q(TRNMcontext *ctx, void *lc, double sign)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    qexp *b = (qexp *)TRNM_POP_REF(ctx);
    if (!b || !a)
        return TRNM_RT_OK;
    if (b == a) {
        /* q += q doubles, q -= q cancels: b is the target itself */
        qexp_scale(a, sign > 0 ? 2 : 0);
        qexp_release(ctx, qctx(lc), b);
        return TRNM_RT_OK;
    }
    // b is consumed by the operation, so its sign can be turned in place: for q -= p, a term 3*x*y
    // in p becomes -3*x*y and is then added.
    if (sign < 0)
        qexp_scale(b, -1);
    // The result is kept aside so that b is released whether or not the merge succeeded.
    int rc = qexp_merge(ctx, qctx(lc), a, b);
    qexp_release(ctx, qctx(lc), b);
    return rc ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int q_addto_q(TRNMcontext *ctx, void *lc) { return addto_q(ctx, lc, 1); }
int q_subfrom_q(TRNMcontext *ctx, void *lc) { return addto_q(ctx, lc, -1); }

int addto_l(TRNMcontext *ctx, void *lc, double sign)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    void *l = TRNM_POP_REF(ctx);
    if (!a)
        return TRNM_RT_OK;
    // The sign serves as the scale, so subtraction needs no negated copy of the linear expression.
    return qexp_addlinear(ctx, qctx(lc), a, l, sign) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int q_addto_l(TRNMcontext *ctx, void *lc) { return addto_l(ctx, lc, 1); }
int q_subfrom_l(TRNMcontext *ctx, void *lc) { return addto_l(ctx, lc, -1); }

int q_neg(TRNMcontext *ctx, void *)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    qexp_scale(a, -1);
    return push_result(ctx, a);
}

int q_div(TRNMcontext *ctx, void *)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    double r = TRNM_POP_REAL(ctx);
    if (r == 0) {
        vlquad_msg(ctx, QMSG_DIVZERO);
        // Both operands go back in reverse order of the pops, so the stack looks as it did on
        // entry.
        TRNM_PUSH_REAL(ctx, r);
        push_result(ctx, a);
        return 3;
    }
    // The walk reaches pending nodes as well; leaving them out would divide only part of the
    // expression.
    if (r != 1 && a)
        for (qterm *n = a->head; n; n = n->next)
            n->coef /= r;
    return push_result(ctx, a);
}

/* ---- Products and powers ------------------------------------------------------------ */

int q_mul_qq(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    qexp *b = (qexp *)TRNM_POP_REF(ctx);
    // Both operands are copied into lists and the result gets its own header, so the operands can
    // be released once the product is complete.
    std::vector<term> ta, tb;
    terms_of_qexp(a, &ta);
    terms_of_qexp(b, &tb);
    qexp *r = product(ctx, qctx(lc), ta, tb);
    if (!r)
        return TRNM_RT_ERROR;
    qexp_release(ctx, qctx(lc), a);
    if (b != a)
        qexp_release(ctx, qctx(lc), b);
    return push_result(ctx, r);
}

int q_mul_ql(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    void *l = TRNM_POP_REF(ctx);
    std::vector<term> ta, tb;
    terms_of_qexp(a, &ta);
    // Only a is released below; the linear operand does not belong to this module's pool.
    terms_of_linear(ctx, l, &tb);
    qexp *r = product(ctx, qctx(lc), ta, tb);
    if (!r)
        return TRNM_RT_ERROR;
    qexp_release(ctx, qctx(lc), a);
    return push_result(ctx, r);
}

int q_mul_ll(TRNMcontext *ctx, void *lc)
{
    void *l1 = TRNM_POP_REF(ctx);
    void *l2 = TRNM_POP_REF(ctx);
    std::vector<term> ta, tb;
    terms_of_linear(ctx, l1, &ta);
    terms_of_linear(ctx, l2, &tb);
    qexp *r = product(ctx, qctx(lc), ta, tb);
    return r ? push_result(ctx, r) : TRNM_RT_ERROR;
}

int q_mul_vv(TRNMcontext *ctx, void *lc)
{
    void *x = TRNM_POP_REF(ctx);
    void *y = TRNM_POP_REF(ctx);
    qexp *r = qexp_new(ctx, qctx(lc));
    if (!r)
        return TRNM_RT_ERROR;
    // A null variable makes the product zero. Without the test, (null, y) would be stored as the
    // linear term y, and (null, null) as the constant 1.
    if (x && y && qexp_addterm(ctx, qctx(lc), r, 1, x, y) != 0)
        return TRNM_RT_ERROR;
    return push_result(ctx, r);
}

int q_pow_q(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    if (n < 0 || n > 2)
        return power_refused(ctx, n);
    if (n == 0)
        return push_one(ctx, qctx(lc), a);
    // The first power is the operand itself, and zero squared is zero, so the reference is handed
    // back as it came.
    if (n == 1 || !a || !a->head)
        return push_result(ctx, a);
    std::vector<term> ta;
    terms_of_qexp(a, &ta);
    // Multiplying the list by itself yields each mixed term twice: (x + 1)^2 gives x*x, x, x and
    // 1, and the equal keys add up to 2*x. A product among the terms is refused.
    qexp *r = product(ctx, qctx(lc), ta, ta);
    if (!r)
        return TRNM_RT_ERROR;
    qexp_release(ctx, qctx(lc), a);
    return push_result(ctx, r);
}

int q_pow_l(TRNMcontext *ctx, void *lc)
{
    void *l = TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    if (n < 0 || n > 2)
        return power_refused(ctx, n);
    if (n == 0)
        return push_one(ctx, qctx(lc), nullptr);
    std::vector<term> tl;
    terms_of_linear(ctx, l, &tl);
    qexp *r;
    if (n == 1) {
        r = qexp_new(ctx, qctx(lc));
        // The first power only turns the linear expression into a qexp; the term list serves the
        // square alone.
        if (r && qexp_addlinear(ctx, qctx(lc), r, l, 1) != 0)
            r = nullptr;
    } else {
        r = product(ctx, qctx(lc), tl, tl);
    }
    return r ? push_result(ctx, r) : TRNM_RT_ERROR;
}

int q_pow_v(TRNMcontext *ctx, void *lc)
{
    void *x = TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    if (n < 0 || n > 2)
        return power_refused(ctx, n);
    if (n == 0)
        return push_one(ctx, qctx(lc), nullptr);
    qexp *r = qexp_new(ctx, qctx(lc));
    if (!r)
        return TRNM_RT_ERROR;
    // The square has the key (x, x), the first power (null, x). A null variable is skipped because
    // (null, null) would store the constant 1.
    if (x && qexp_addterm(ctx, qctx(lc), r, 1, n == 2 ? x : nullptr, x) != 0)
        return TRNM_RT_ERROR;
    return push_result(ctx, r);
}

/* ---- Value and export ----------------------------------------------------------------- */

int q_getsol(TRNMcontext *ctx, void *lc)
{
    qexp *a = (qexp *)TRNM_POP_REF(ctx);
    TRNM_PUSH_REAL(ctx, qexp_value(ctx, qctx(lc), a));
    return TRNM_RT_OK;
}

int q_export(TRNMcontext *ctx, void *lc)
{
    // Bit 1 of the options asks for maximising and bit 2 for MPS instead of LP.
    int options = TRNM_POP_INT(ctx);
    const char *fname = TRNM_POP_STRING(ctx);
    qexp *obj = (qexp *)TRNM_POP_REF(ctx);
    return vlquad_exportprob(ctx, qctx(lc), options, fname, obj);
}

int q_export0(TRNMcontext *ctx, void *lc)
{
    const char *fname = TRNM_POP_STRING(ctx);
    qexp *obj = (qexp *)TRNM_POP_REF(ctx);
    // With options 0 the objective is minimised and written in LP format.
    return vlquad_exportprob(ctx, qctx(lc), 0, fname, obj);
}

} // namespace

// Operators sharing a name differ in signature and code. Where there is a colon, the result stands
// before it and the arguments follow in the order of the pops: "qexp:|qexp|i" belongs to q_pow_q,
// which pops the reference and then the integer. A changed signature needs matching pops.
TRNMdsofct vlquad_fcts[] = {
    {"@&", 1000, TRNM_TYP_EXTN, 1, "qexp:|qexp|", q_copy},
    {"@0", 1003, TRNM_TYP_EXTN, 0, "qexp:", q_zero},
    {"@:", 1005, TRNM_TYP_NOT, 2, "|qexp||qexp|", q_assign_q},
    {"@:", 1006, TRNM_TYP_NOT, 2, "|qexp|c", q_assign_l},
    {"@+", 1007, TRNM_TYP_EXTN, 2, "qexp:|qexp||qexp|", q_add_qq},
    {"@+", 1008, TRNM_TYP_EXTN, 2, "qexp:|qexp|c", q_add_ql},
    {"@*", 1009, TRNM_TYP_EXTN, 2, "qexp:|qexp||qexp|", q_mul_qq},
    {"@*", 1010, TRNM_TYP_EXTN, 2, "qexp:|qexp|c", q_mul_ql},
    {"@*", 1011, TRNM_TYP_EXTN, 2, "qexp:cc", q_mul_ll},
    {"@*", 1012, TRNM_TYP_EXTN, 2, "qexp:vv", q_mul_vv},
    {"@^", 1013, TRNM_TYP_EXTN, 2, "qexp:|qexp|i", q_pow_q},
    {"@^", 1014, TRNM_TYP_EXTN, 2, "qexp:ci", q_pow_l},
    {"@^", 1015, TRNM_TYP_EXTN, 2, "qexp:vi", q_pow_v},
    {"@-", 1016, TRNM_TYP_EXTN, 1, "qexp:|qexp|", q_neg},
    {"exportprob", 1017, TRNM_TYP_NOT, 3, "is|qexp|", q_export},
    {"getsol", 1018, TRNM_TYP_REAL, 1, "|qexp|", q_getsol},
    {"@/", 1019, TRNM_TYP_EXTN, 2, "qexp:|qexp|r", q_div},
    {"exportprob", 1020, TRNM_TYP_NOT, 2, "s|qexp|", q_export0},
    {"@P", 1021, TRNM_TYP_NOT, 2, "|qexp||qexp|", q_addto_q},
    {"@P", 1022, TRNM_TYP_NOT, 2, "|qexp|c", q_addto_l},
    {"@M", 1023, TRNM_TYP_NOT, 2, "|qexp||qexp|", q_subfrom_q},
    {"@M", 1024, TRNM_TYP_NOT, 2, "|qexp|c", q_subfrom_l},
};

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be invisible to vlquad_init.
const int vlquad_nbfcts = (int)(sizeof vlquad_fcts / sizeof vlquad_fcts[0]);
