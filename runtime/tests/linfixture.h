/*
 * Test support for linear expressions, variables, constraints and
 * problems called directly: the built-in fixture with a type table of
 * three problem types (a plain problem type of the model, a counted module
 * problem type and a compound of both), helpers that drive the built-ins
 * on pushed cells, and a check of an expression's invariants (sorted part
 * strictly increasing, tail terms inside its range, counts, no zero
 * coefficient).
 */
#ifndef VORLA_TEST_LINFIXTURE_H
#define VORLA_TEST_LINFIXTURE_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bifixture.h"
#include "vllinexp.h"
#include "vlmsg.h"
#include "vltypes.h"

namespace lintest {

using bitest::capture_stderr;

/* Objects of the counted module problem type. */
struct ModProb {
    int refs;
    int copies;
    ModProb *copiedfrom;
};

inline int &modprob_live()
{
    static int n = 0;
    return n;
}

inline void *modprob_create(TRNMcontext *, void *, void *obj, int)
{
    if (obj) {
        ((ModProb *)obj)->refs++;
        return obj;
    }
    modprob_live()++;
    return new ModProb{1, 0, nullptr};
}

inline void modprob_delete(TRNMcontext *, void *, void *obj, int)
{
    ModProb *p = (ModProb *)obj;
    EXPECT_GT(p->refs, 0);
    if (--p->refs == 0) {
        modprob_live()--;
        delete p;
    }
}

inline int modprob_copy(TRNMcontext *, void *, void *dst, void *src, int)
{
    ((ModProb *)dst)->copies++;
    ((ModProb *)dst)->copiedfrom = (ModProb *)src;
    return 0;
}

/* Type codes of the fixture's problem types. */
#define PLAIN_CODE 10 /* the model's plain mpproblem type */
#define MOD_CODE 11   /* a module problem type */
#define COMP_CODE 12  /* compound {MP part, module part} */

class LinTest : public bitest::BiTest {
  protected:
    void *curwords[4] = {};
    uint32_t compwords[2] = {0, MOD_CODE};
    int32_t compentries[2] = {-1, 1};

    void SetUp() override
    {
        BiTest::SetUp();
        vltypeentry *te = (vltypeentry *)vlallocmem(&m->own, 3 * sizeof(vltypeentry), 1);
        vlpbtypeentry *pe = (vlpbtypeentry *)vlallocmem(&m->own, 3 * sizeof(vlpbtypeentry), 1);
        te[0] = vltypeentry{};
        te[0].create = (void *)mpproblem_create;
        te[0].del = (void *)mpproblem_release;
        te[0].copy = (void *)mpproblem_copy;
        te[0].typeword = 0xB000;
        te[0].pbentry = 0;
        pe[0] = vlpbtypeentry{0, 0, te[0].copy, 0, nullptr, nullptr};
        te[1] = vltypeentry{};
        te[1].create = (void *)modprob_create;
        te[1].del = (void *)modprob_delete;
        te[1].copy = (void *)modprob_copy;
        te[1].pbentry = 1;
        pe[1] = vlpbtypeentry{1, 1, te[1].copy, 0, nullptr, nullptr};
        te[2] = vltypeentry{};
        te[2].create = (void *)pbcomp_create;
        te[2].del = (void *)pbcomp_release;
        te[2].copy = (void *)pbcomp_copy;
        te[2].typeword = 0xB000;
        te[2].pbentry = 2;
        pe[2] = vlpbtypeentry{2, 0, te[2].copy, 2, compwords, compentries};
        m->typetable = (uint32_t *)te;
        m->nbtypes = 3;
        m->pbtypetable = (uint32_t *)pe;
        m->nbpbtypes = 3;
        ctx->curprobs = curwords;
        modprob_live() = 0;
    }
    void TearDown() override
    {
        /* The module owns its main problem: release it as its reset would. */
        void **mains = (void **)m->mainprobs;
        if (mains && mains[2])
            modprob_delete(ctx, nullptr, mains[2], 1);
        delprobtable(m);
        EXPECT_EQ(modprob_live(), 0) << "module problems not released";
        m->typetable = nullptr;
        m->nbtypes = 0;
        m->pbtypetable = nullptr;
        m->nbpbtypes = 0;
        BiTest::TearDown();
    }

    vlmpstate *state() { return vlmp_state(m); }

    int call(int (*fn)(TRNMcontext *), int want = 0)
    {
        int st = fn(ctx);
        EXPECT_EQ(st, want);
        return st;
    }
    std::string error_of(int (*fn)(TRNMcontext *), int want = VLST_ERROR)
    {
        return capture_stderr([&] { call(fn, want); });
    }
    vlcell pop() { return *ctx->top--; }
    void *pop_p() { return pop().p; }

    /* ---- Built-ins as functions */
    vlmpvar *var()
    {
        vlmpvar *v = nullptr;
        push_p(&v);
        call(sccreatevar);
        return v;
    }
    /* n variables sorted by address (the expression order). */
    std::vector<vlmpvar *> vars(int n)
    {
        std::vector<vlmpvar *> v;
        for (int i = 0; i < n; i++)
            v.push_back(var());
        std::sort(v.begin(), v.end());
        return v;
    }
    void release(vlmpvar *v)
    {
        push_p(v);
        call(scdelvar);
    }
    vlterm *term(vlmpvar *v, double c)
    {
        push_r(c);
        push_p(v);
        call(sclinterm);
        return (vlterm *)pop_p();
    }
    vlterm *cterm(double r)
    {
        push_r(r);
        call(sclinconst);
        return (vlterm *)pop_p();
    }
    vllinexp *lin(vlterm *t)
    {
        push_p(t);
        call(scterm2lin);
        return (vllinexp *)pop_p();
    }
    vllinexp *addterm(vllinexp *e, vlterm *t)
    {
        push_p(e);
        push_p(t);
        call(scaddtermlin);
        return (vllinexp *)pop_p();
    }
    vllinexp *add(vllinexp *a, vllinexp *b)
    {
        push_p(a);
        push_p(b);
        call(scaddlin);
        return (vllinexp *)pop_p();
    }
    vllinexp *scale(vllinexp *e, double c)
    {
        push_r(c);
        push_p(e);
        call(scmultlin);
        return (vllinexp *)pop_p();
    }
    vllinexp *neg(vllinexp *e)
    {
        push_p(e);
        call(scneglin);
        return (vllinexp *)pop_p();
    }
    /* An expression of (variable, coefficient) pairs added one by one. */
    vllinexp *expr(const std::vector<std::pair<vlmpvar *, double>> &terms)
    {
        vllinexp *e = nullptr;
        for (auto &p : terms)
            e = addterm(e, p.first ? term(p.first, p.second) : cterm(p.second));
        return e;
    }
    void free_exp(vllinexp *e) { linexp_free(ctx, e); }

    /* The terms of an expression in list order (after normalising when
     * asked). */
    std::vector<std::pair<vlmpvar *, double>> terms(vllinexp *e, bool normalize = true)
    {
        std::vector<std::pair<vlmpvar *, double>> out;
        if (!e)
            return out;
        if (normalize)
            linexp_normalize(ctx, e);
        for (vlterm *t = e->first; t; t = t->next)
            out.push_back({t->var, t->coef});
        return out;
    }

    /* The invariants of an expression. */
    void expect_valid(vllinexp *e)
    {
        if (!e)
            return;
        ASSERT_NE(e->first, nullptr);
        int n = 0;
        vlterm *t = e->first, *prev = nullptr;
        for (; t; prev = t, t = t->next) {
            n++;
            ASSERT_NE(t->coef, 0.0) << "zero term";
            if (prev && n <= e->nsorted) {
                ASSERT_LT((uintptr_t)prev->var, (uintptr_t)t->var) << "sorted part out of order";
            }
            if (n == e->nsorted) {
                ASSERT_EQ(t, e->lastsorted);
            }
            if (n > e->nsorted) {
                ASSERT_GT((uintptr_t)t->var, (uintptr_t)e->first->var) << "tail below first";
                ASSERT_LT((uintptr_t)t->var, (uintptr_t)e->lastsorted->var) << "tail above last";
            }
        }
        EXPECT_EQ(n, e->nsorted + e->ntail);
        EXPECT_GE(e->ntail, 0);
        EXPECT_LT(e->ntail, LINEXP_MAXTAIL);
    }

    /* ---- Constraints and problems */
    void open_main()
    {
        push_i(0);
        call(scopenpb);
    }
    vlmpproblem *cur() { return vlcurprob(ctx); }
    /* Opens a new plain problem and makes it current. */
    vlmpproblem *open_new()
    {
        push_i(-PLAIN_CODE);
        call(scopenpb);
        return cur();
    }
    void close() { call(scpbclose); }
    /* A statement "e <type> 0" (built-in 55). */
    int state_ctr(vllinexp *e, int code, int want = 0)
    {
        push_p(e);
        push_i(code << 16);
        return call(scnewctr, want);
    }
    vllinctr *make_ctr(vllinexp *e, int code)
    {
        push_p(e);
        push_i(code << 16);
        call(scmakectr);
        return (vllinctr *)pop_p();
    }
    vllinctr *named()
    {
        vllinctr *c = nullptr;
        push_p(&c);
        call(scsetnewctl);
        return c;
    }
    int set_ctr(vllinctr **slot, vllinexp *e, int code, int want = 0)
    {
        push_p(e);
        push_i(code << 16);
        push_p(slot);
        return call(scsetctr, want);
    }
    int count_ctrs(vlmpproblem *pb)
    {
        int n = 0;
        for (vllinctr *c = pb->ctrs; c; c = c->next)
            n++;
        return n;
    }
};

} // namespace lintest

#endif
