/*
 * Decision variables and linear constraints through their built-ins:
 * serial numbers and their reuse, the constraint type word with its unary
 * (bound) forms, statements and values, the hidden flag and the marking of
 * a constraint's own problem, type codes, coefficients and constants,
 * getvars, special ordered sets, copies and release, assignments that move
 * or copy, locations, and the native-interface walk over a constraint's
 * terms.
 */
#include "linfixture.h"

using namespace lintest;

namespace {

class LinCtr : public LinTest {
  protected:
    void SetUp() override
    {
        LinTest::SetUp();
        open_main();
        cur()->status = 0;
    }
};

TEST_F(LinCtr, SerialsAreReused)
{
    vlmpvar *a = var(), *b = var(), *c = var();
    EXPECT_EQ(a->serial, 0);
    EXPECT_EQ(c->serial, 2);
    EXPECT_EQ(state()->serialcount, 3);
    release(b); /* not the newest: onto the free list */
    EXPECT_EQ(state()->nfree, 1);
    vlmpvar *d = var();
    EXPECT_EQ(d->serial, 1);
    EXPECT_EQ(state()->nfree, 0);
    release(d);
    release(c); /* the newest: the counter shrinks */
    EXPECT_EQ(state()->serialcount, 2);
    EXPECT_EQ(state()->nfree, 1);
    /* a filled slot is left alone, a null slot is an error */
    vlmpvar *slot = a;
    push_p(&slot);
    call(sccreatevar);
    EXPECT_EQ(slot, a);
    push_p(nullptr);
    EXPECT_NE(error_of(sccreatevar).find("E-1004"), std::string::npos);
    release(a);
    release(nullptr);
}

TEST_F(LinCtr, StatementBecomesABound)
{
    vlmpvar *x = var(), *y = var();
    /* x - 3 >= 0 */
    state_ctr(expr({{x, 1}, {nullptr, -3}}), CTR_GEQ);
    vllinctr *c = cur()->ctrs;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type & CT_FORMMASK, CT_UNARY);
    EXPECT_EQ(c->refcnt, 0);
    EXPECT_EQ(c->type & (CT_PENDING | CT_PBMASK), 0u);
    EXPECT_TRUE(cur()->status & PB_CHANGED);
    EXPECT_TRUE(ctr_isreal(c));
    /* x + y <= 0 is a row */
    state_ctr(expr({{x, 1}, {y, 1}}), CTR_LEQ);
    EXPECT_EQ(cur()->ctrs->type & CT_FORMMASK, 0u);
    EXPECT_EQ(count_ctrs(cur()), 2);
    /* null expressions and feasible constants create nothing */
    state_ctr(nullptr, CTR_EQ);
    state_ctr(expr({{nullptr, 5}}), CTR_GEQ);
    state_ctr(expr({{nullptr, -5}}), CTR_LEQ);
    state_ctr(expr({{nullptr, 5}}), CTR_INT);
    EXPECT_EQ(count_ctrs(cur()), 2);
    /* infeasible constants */
    const struct {
        double k;
        int code;
    } bad[] = {{5, CTR_LEQ}, {-5, CTR_GEQ}, {1, CTR_EQ}};
    for (auto &b : bad) {
        std::string err = capture_stderr([&] { state_ctr(expr({{nullptr, b.k}}), b.code, VLST_ERROR); });
        EXPECT_NE(err.find("E-1013"), std::string::npos) << err;
    }
    EXPECT_EQ(count_ctrs(cur()), 2);
    release(x);
    release(y);
}

TEST_F(LinCtr, ValueAssignedAndStoredAsValue)
{
    vlmpvar *x = var();
    vllinctr *c = named();
    EXPECT_EQ(c->type, CT_EMPTY);
    /* c := x - 3 >= 0 through a value (56) and an assignment (72) */
    vllinctr *v = make_ctr(expr({{x, 1}, {nullptr, -3}}), CTR_GEQ);
    EXPECT_EQ(v->type & (CT_PENDING | CT_ANON | CT_NORM | CT_UNARY),
              CT_PENDING | CT_ANON | CT_NORM | CT_UNARY);
    push_p(v);
    push_p(&c);
    call(scassignctr);
    EXPECT_EQ(c->type & CT_FORMMASK, CT_UNARY) << "a bound";
    EXPECT_FALSE(c->type & CT_PENDING) << "attached by the change rule";
    EXPECT_EQ(cur()->ctrs, c);
    /* taken as a value it becomes a row */
    EXPECT_EQ(ctraddref(ctx, c), CTR_GEQ);
    EXPECT_EQ(c->type & CT_FORMMASK, 0u);
    EXPECT_EQ(c->refcnt, 2);
    ctrdelref(ctx, c);
    /* a second initialisation, a null slot */
    push_p(&c);
    EXPECT_NE(error_of(scsetnewctl).find("Double constraint initialisation"), std::string::npos);
    push_p(nullptr);
    EXPECT_NE(error_of(scsetnewctl).find("E-1004"), std::string::npos);
    /* released: a real attached constraint stays with its problem */
    push_p(c);
    call(scdelctr);
    EXPECT_EQ(cur()->ctrs, c);
    EXPECT_EQ(c->refcnt, 0);
    release(x);
}

/* An assignment consumes its operand's reference: from a temporary the
 * expression moves over; from a constraint that stays alive (another
 * reference, or its problem's row) it is copied, and the source keeps
 * its own. */
TEST_F(LinCtr, AssignmentMovesFromATemporaryAndCopiesFromALiveOne)
{
    vlmpvar *x = var(), *y = var();
    const std::vector<std::pair<vlmpvar *, double>> xy = {{nullptr, -3}, {x, 1}, {y, 2}};
    const std::vector<std::pair<vlmpvar *, double>> xmy = {{nullptr, -4}, {x, 1}, {y, -1}};
    /* a temporary: its expression becomes c's */
    vllinctr *c = named();
    vllinctr *v = make_ctr(expr({{x, 1}, {y, 2}, {nullptr, -3}}), CTR_GEQ);
    vllinexp *moved = v->exp;
    ASSERT_EQ(v->refcnt, 1);
    push_p(v);
    push_p(&c);
    call(scassignctr);
    EXPECT_EQ(c->exp, moved);
    EXPECT_EQ(CT_CODE(c->type), (uint32_t)CTR_GEQ);
    EXPECT_EQ(terms(c->exp), xy);
    /* a named constraint with a second reference, and one whose last
     * reference goes but whose row its problem keeps */
    for (bool extra : {true, false}) {
        vllinctr *d = named(), *e = named();
        set_ctr(&d, expr({{x, 1}, {y, -1}, {nullptr, -4}}), CTR_LEQ);
        ASSERT_FALSE(d->type & CT_PENDING);
        if (extra)
            ctraddref(ctx, d);
        push_p(d);
        push_p(&e);
        call(scassignctr);
        EXPECT_NE(e->exp, d->exp) << extra;
        EXPECT_EQ(terms(e->exp), xmy) << extra;
        EXPECT_EQ(terms(d->exp), xmy) << extra;
        EXPECT_EQ(d->refcnt, extra ? 1 : 0) << extra;
        EXPECT_EQ(CT_CODE(d->type), (uint32_t)CTR_LEQ) << extra;
    }
    release(x);
    release(y);
}

TEST_F(LinCtr, UnaryTypesAndCodes)
{
    vlmpvar *x = var(), *y = var();
    vllinctr *c = named();
    /* is_integer on x + y */
    std::string err = capture_stderr([&] { set_ctr(&c, expr({{x, 1}, {y, 1}}), CTR_INT, VLST_ERROR); });
    EXPECT_NE(err.find("E-1010"), std::string::npos) << err;
    EXPECT_EQ(c->type & CT_FORMMASK, 0u);
    EXPECT_EQ(linexp_nbterms(c->exp), 2) << "keeps its new expression";
    /* is_integer on x */
    set_ctr(&c, expr({{x, 1}}), CTR_INT);
    EXPECT_EQ(c->type & CT_FORMMASK, CT_UNARY);
    EXPECT_EQ(CT_CODE(c->type), (uint32_t)CTR_INT);
    /* codes refused by 63 */
    for (int code : {4, 13, 14, -1}) {
        push_i(code);
        push_p(c);
        EXPECT_NE(error_of(scsetctrtype).find("E-1005"), std::string::npos) << code;
    }
    cur()->status = 0;
    push_i(CTR_INT);
    push_p(c);
    call(scsetctrtype);
    EXPECT_EQ(cur()->status, 0u) << "the same code changes nothing";
    push_i(CTR_LEQ);
    push_p(c);
    call(scsetctrtype);
    push_p(c);
    call(scgetctrtype);
    EXPECT_EQ(pop().i, CTR_LEQ);
    EXPECT_TRUE(cur()->status & PB_CHANGED);
    /* a unary type on a constant is ignored (form 3) */
    set_ctr(&c, expr({{nullptr, 2}}), CTR_BIN);
    EXPECT_EQ(c->type & CT_FORMMASK, CT_CONSTFORM);
    EXPECT_FALSE(ctr_isreal(c));
    /* back to a row type: not a bound of a missing variable */
    push_i(CTR_GEQ);
    push_p(c);
    call(scsetctrtype);
    EXPECT_EQ(c->type & CT_FORMMASK, 0u);
    push_p(nullptr);
    call(scgetctrtype);
    EXPECT_EQ(pop().i, 0);
    push_p(c);
    call(scdelctr);
    release(x);
    release(y);
}

TEST_F(LinCtr, CoefficientsAndConstant)
{
    std::vector<vlmpvar *> v = vars(3);
    vllinctr *c = named();
    set_ctr(&c, expr({{v[0], 2}, {v[2], -1}, {nullptr, 4}}), CTR_LEQ);
    auto coeff = [&](vlmpvar *x) {
        push_p(x);
        push_p(c);
        call(scgetcoeff);
        return pop().r;
    };
    EXPECT_EQ(coeff(v[0]), 2);
    EXPECT_EQ(coeff(v[1]), 0);
    EXPECT_EQ(coeff(nullptr), 0);
    push_p(c);
    call(scgetctrconst);
    EXPECT_EQ(pop().r, 4);
    push_p(c);
    call(scgetnbterms);
    EXPECT_EQ(pop().i, 2);
    cur()->status = 0;
    /* unchanged coefficient: no mark */
    push_r(2);
    push_p(v[0]);
    push_p(c);
    call(scsetcoeff);
    EXPECT_EQ(cur()->status, 0u);
    push_r(5);
    push_p(v[1]);
    push_p(c);
    call(scsetcoeff);
    EXPECT_EQ(coeff(v[1]), 5);
    EXPECT_TRUE(cur()->status & PB_CHANGED);
    push_r(-1);
    push_p(c);
    call(scsetctrconst);
    push_p(c);
    call(scgetctrconst);
    EXPECT_EQ(pop().r, -1);
    /* copies of the expression, and the move of 74 */
    push_p(c);
    call(scgetctrexp);
    vllinexp *e = (vllinexp *)pop_p();
    EXPECT_EQ(terms(e), terms(c->exp));
    EXPECT_NE(e, c->exp);
    free_exp(e);
    vllinctr *val = make_ctr(expr({{v[1], 1}, {v[2], 1}}), CTR_FREE);
    vllinexp *inner = val->exp;
    push_p(val);
    call(scctr2lin);
    EXPECT_EQ(pop_p(), inner) << "a sole reference gives its expression away";
    free_exp(inner);
    /* walk of the native interface: constant first, then the terms in order */
    void *vv;
    double k;
    void *cur_ = vlnextctrterm(ctx, c, nullptr, &vv, &k);
    EXPECT_EQ(vv, nullptr);
    EXPECT_EQ(k, -1);
    std::vector<std::pair<vlmpvar *, double>> walked;
    while (cur_) {
        cur_ = vlnextctrterm(ctx, c, cur_, &vv, &k);
        walked.push_back({(vlmpvar *)vv, k});
    }
    EXPECT_EQ(walked, (std::vector<std::pair<vlmpvar *, double>>{{v[0], 2}, {v[1], 5}, {v[2], -1}}));
    EXPECT_TRUE(c->type & CT_NORM);
    EXPECT_EQ(vlnextctrterm(ctx, nullptr, nullptr, &vv, &k), nullptr);
    EXPECT_EQ(vlgetctrtype(c), (int)c->type);
    push_p(c);
    call(scdelctr);
    for (vlmpvar *x : v)
        release(x);
}

TEST_F(LinCtr, HiddenMarksItsOwnProblem)
{
    vlmpvar *x = var(), *y = var();
    vllinctr *c = named();
    vlmpproblem *main = cur();
    set_ctr(&c, expr({{x, 1}, {y, 1}}), CTR_GEQ);
    ASSERT_EQ(c->type & CT_PBMASK, (uint32_t)main->number);
    vlmpproblem *other = open_new();
    ASSERT_NE(other, main);
    main->status = other->status = 0;
    push_i(1);
    push_p(c);
    call(scsethidden);
    EXPECT_TRUE(main->status & PB_CHANGED);
    EXPECT_EQ(other->status, 0u);
    push_p(c);
    call(scishidden);
    EXPECT_EQ(pop().i, 1);
    /* a change of a hidden constraint marks nothing */
    main->status = 0;
    push_r(3);
    push_p(x);
    push_p(c);
    call(scsetcoeff);
    EXPECT_EQ(main->status, 0u);
    vlsethidden(ctx, c, 0);
    EXPECT_TRUE(main->status & PB_CHANGED);
    vlsethidden(ctx, nullptr, 1);
    /* a change while another problem is current marks the constraint's own */
    main->status = 0;
    push_r(7);
    push_p(y);
    push_p(c);
    call(scsetcoeff);
    EXPECT_TRUE(main->status & PB_CHANGED);
    EXPECT_EQ(other->status, 0u);
    close();
    push_p(c);
    call(scdelctr);
    release(x);
    release(y);
}

TEST_F(LinCtr, AddToAndPost)
{
    vlmpvar *x = var(), *y = var();
    vllinctr *c = named();
    set_ctr(&c, expr({{x, 1}}), CTR_FREE);
    EXPECT_TRUE(c->type & CT_PENDING) << "code 0 stays pending";
    push_p(expr({{y, 2}, {x, 1}}));
    push_p(&c);
    call(scaddctr);
    EXPECT_EQ(linexp_getcoef(ctx, c->exp, x), 2);
    EXPECT_EQ(linexp_getcoef(ctx, c->exp, y), 2);
    /* is_binary += y is no longer unary */
    vllinctr *b = named();
    set_ctr(&b, expr({{x, 1}}), CTR_BIN);
    push_p(expr({{y, 1}}));
    push_p(&b);
    EXPECT_NE(error_of(scaddctr).find("E-1010"), std::string::npos);
    /* post of a value */
    vllinctr *v = make_ctr(expr({{x, 1}, {y, -1}}), CTR_EQ);
    push_p(v);
    call(scpostctr);
    EXPECT_EQ(cur()->ctrs, v);
    EXPECT_EQ(v->refcnt, 0) << "the value's reference is consumed";
    EXPECT_TRUE(ctr_isreal(v));
    for (vllinctr *p : {c, b}) {
        push_p(p);
        call(scdelctr);
    }
    release(x);
    release(y);
}

TEST_F(LinCtr, GetVarsAndSOS)
{
    std::vector<vlmpvar *> v = vars(4);
    vllinctr *c = named();
    set_ctr(&c, expr({{v[3], 1}, {v[1], 2}, {nullptr, 1}}), CTR_LEQ);
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_MPVAR, 0, 0);
    set_lookup_key(ctx, s, v[0], 0);
    push_p(s);
    push_p(c);
    call(getvars);
    ASSERT_EQ(s->count, 2u);
    void *e1 = nullptr, *e2 = nullptr;
    vlgetelsetval(ctx, s, 1, &e1);
    vlgetelsetval(ctx, s, 2, &e2);
    EXPECT_EQ(e1, v[1]);
    EXPECT_EQ(e2, v[3]);
    EXPECT_EQ(v[0]->refcnt, 1) << "the element removed gave its reference back";
    /* wrong sets */
    vlset *ints = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_INT, 0, 0);
    push_p(ints);
    push_p(c);
    EXPECT_NE(error_of(getvars).find("E-1005"), std::string::npos);
    push_p(nullptr);
    push_p(c);
    EXPECT_NE(error_of(getvars).find("E-1004"), std::string::npos);
    set_release(ctx, ints);
    /* SOS2 of all four, weights from c where it has them */
    set_lookup_key(ctx, s, v[0], 0);
    set_lookup_key(ctx, s, v[2], 0);
    push_p(c);
    push_p(s);
    push_i(1);
    call(scmakesos);
    vllinctr *sos = cur()->ctrs;
    ASSERT_NE(sos, nullptr);
    EXPECT_EQ(CT_CODE(sos->type), (uint32_t)CTR_SOS2);
    EXPECT_EQ(terms(sos->exp), (std::vector<std::pair<vlmpvar *, double>>{
                                   {v[0], 1e-250}, {v[1], 2}, {v[2], 1e-250}, {v[3], 1}}));
    /* SOS1 into a named constraint */
    vllinctr *t = named();
    push_p(nullptr);
    push_p(s);
    push_p(&t);
    push_i(2);
    call(scmakesos);
    EXPECT_EQ(CT_CODE(t->type), (uint32_t)CTR_SOS1);
    EXPECT_EQ(linexp_nbterms(t->exp), 4);
    EXPECT_EQ(depth(), 0);
    set_release(ctx, s);
    for (vllinctr *p : {c, t}) {
        push_p(p);
        call(scdelctr);
    }
    for (vlmpvar *x : v)
        release(x);
}

TEST_F(LinCtr, ReleaseOfAttachedNonRealConstraint)
{
    vlmpvar *x = var();
    vllinctr *c = named();
    set_ctr(&c, expr({{x, 1}, {nullptr, 1}}), CTR_GEQ);
    ctr_sethidden(ctx, c, 1); /* hidden: not real */
    EXPECT_EQ(cur()->ctrs, c);
    push_p(c);
    call(scdelctr);
    /* reset to an empty record and dropped from the head of the list */
    EXPECT_EQ(cur()->ctrs, nullptr);
    EXPECT_EQ(x->refcnt, 1);
    release(x);
}

TEST_F(LinCtr, Locations)
{
    vlmpvar *x = var();
    ctx->flags |= VLCTX_RECLOC;
    ctx->lndx = 7;
    state_ctr(expr({{x, 1}, {nullptr, -1}}), CTR_GEQ);
    vllinctr *c = cur()->ctrs;
    ASSERT_NE(m->namemap, nullptr);
    EXPECT_EQ(vlhmget(m->namemap, (uint32_t)(uintptr_t)c), 7u);
    push_i(12);
    push_p(c);
    call(scsetctrloc);
    EXPECT_EQ(vlhmget(m->namemap, (uint32_t)(uintptr_t)c), 12u);
    push_i(0);
    push_p(c);
    call(scsetctrloc);
    EXPECT_EQ(vlhmget(m->namemap, (uint32_t)(uintptr_t)c), 0u);
    release(x);
}

TEST_F(LinCtr, CoefficientsIntoAnArray)
{
    std::vector<vlmpvar *> v = vars(3);
    vllinctr *c = named();
    set_ctr(&c, expr({{v[0], 2}, {v[2], -3}, {nullptr, 1}}), CTR_LEQ);
    /* a dynamic array of reals over an empty set of variables */
    vlset *idx = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_MPVAR, 0, 0);
    set_lookup_key(ctx, idx, v[1], 0);
    push_p(idx);
    push_i(1);
    push_i(VLTY_REAL | 0x20000);
    call(scnewarray);
    void *a = pop_p();
    ASSERT_NE(a, nullptr);
    auto get = [&](vlmpvar *x) {
        vlsetnode *n = set_lookup_key(ctx, idx, x, 1);
        if (!n)
            return -99.0;
        push_i(n->pos);
        push_p(a);
        call(scarrget8);
        return pop().r;
    };
    /* an entry for v1 that the constraint lacks is cleared */
    push_i(1);
    push_p(a);
    call(scarrref);
    *(double *)pop_p() = 8;
    push_p(nullptr);
    push_p(a);
    push_p(c);
    call(scgetcoeffs);
    EXPECT_EQ(get(v[0]), 2);
    EXPECT_EQ(get(v[1]), 0);
    EXPECT_EQ(get(v[2]), -3);
    EXPECT_EQ(idx->count, 3u) << "the variables were added to the index set";
    /* only the variables of a given set */
    vlset *only = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_MPVAR, 0, 0);
    set_lookup_key(ctx, only, v[2], 0);
    push_r(9);
    push_p(v[2]);
    push_p(c);
    call(scsetcoeff);
    push_p(only);
    push_p(a);
    push_p(c);
    call(scgetcoeffs);
    EXPECT_EQ(get(v[0]), 2);
    EXPECT_EQ(get(v[2]), 9);
    push_p(nullptr);
    push_p(nullptr);
    push_p(c);
    EXPECT_NE(error_of(scgetcoeffs).find("E-1004"), std::string::npos);
    push_p(a);
    call(scdelarray);
    set_release(ctx, only);
    set_release(ctx, idx);
    push_p(c);
    call(scdelctr);
    for (vlmpvar *x : v)
        release(x);
}

TEST_F(LinCtr, ObjectsByTypeWord)
{
    vlmpvar *v = (vlmpvar *)vlnewobj(ctx, VLTY_MPVAR, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->col, -1);
    vlnewobj(ctx, VLTY_MPVAR, v);
    EXPECT_EQ(v->refcnt, 2);
    vllinctr *c = (vllinctr *)vlnewobj(ctx, VLTY_LINCTR, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, CT_EMPTY);
    /* a set of variables counts its elements' references */
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_MPVAR, 0, 0);
    set_lookup_key(ctx, s, v, 0);
    EXPECT_EQ(v->refcnt, 3);
    set_release(ctx, s);
    EXPECT_EQ(v->refcnt, 2);
    vldelobj(ctx, VLTY_MPVAR, v);
    vldelobj(ctx, VLTY_MPVAR, v);
    vldelobj(ctx, VLTY_LINCTR, c);
    EXPECT_EQ(state()->serialcount, 0);
}

} // namespace
