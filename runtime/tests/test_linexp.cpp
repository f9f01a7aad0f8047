/*
 * Linear expressions through their built-ins: terms and constants, the
 * order of terms and the constant first, cancellation to null with the
 * variable references given back, the unsorted tail and its sort at 255
 * terms, negation and scaling in place, coefficients set and read, copies,
 * and a seeded differential run of random expression building against a
 * reference map from variable to coefficient.
 */
#include <math.h>

#include <random>

#include "linfixture.h"

using namespace lintest;

namespace {

// Nothing is added to the base fixture: unlike LinCtr, these tests open no problem of their own
// with open_main(), because no expression here is attached to one.
class LinExp : public LinTest {};

TEST_F(LinExp, TermsAndConstants)
{
    vlmpvar *x = var();
    EXPECT_EQ(cterm(0.0), nullptr);
    vlterm *n = cterm(NAN);
    ASSERT_NE(n, nullptr); /* a NaN is not zero */
    term_free(ctx, n);
    // A zero coefficient or a null variable yields no term at all, and the count of 1 below shows
    // that no reference to x was taken on the way.
    EXPECT_EQ(term(x, 0.0), nullptr);
    EXPECT_EQ(term(nullptr, 2.0), nullptr);
    EXPECT_EQ(x->refcnt, 1);
    vlterm *t = term(x, 3.0);
    EXPECT_EQ(x->refcnt, 2);
    // The factor goes down first so that the term is on top of the stack.
    push_r(0.0);
    push_p(t);
    call(scmultterm); /* factor 0 frees the term */
    EXPECT_EQ(pop_p(), nullptr);
    EXPECT_EQ(x->refcnt, 1);
    push_p(nullptr);
    call(scnegterm);
    EXPECT_EQ(pop_p(), nullptr);
    push_p(nullptr);
    call(scterm2lin);
    EXPECT_EQ(pop_p(), nullptr);
    EXPECT_EQ(add(nullptr, nullptr), nullptr);
    EXPECT_EQ(scale(nullptr, 2), nullptr);
}

TEST_F(LinExp, CancellationGivesNullAndReleases)
{
    vlmpvar *x = var();
    /* 2x - 2x through built-in 10 */
    push_p(term(x, -2));
    push_p(term(x, 2));
    call(scaddterms);
    EXPECT_EQ(pop_p(), nullptr);
    // x stood at 3 while both terms lived, one reference from the test and one from each term.
    // Cancelling must give both back, not just the one of the term that was added.
    EXPECT_EQ(x->refcnt, 1);
    /* two constants add up */
    push_p(cterm(1.5));
    push_p(cterm(2));
    call(scaddterms);
    vllinexp *e = (vllinexp *)pop_p();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(terms(e), (std::vector<std::pair<vlmpvar *, double>>{{nullptr, 3.5}}));
    free_exp(e);
    /* an expression times 0 */
    e = expr({{x, 1}, {nullptr, 4}});
    EXPECT_EQ(x->refcnt, 2);
    EXPECT_EQ(scale(e, 0), nullptr);
    EXPECT_EQ(x->refcnt, 1);
    /* a + (-a) */
    std::vector<vlmpvar *> v = vars(4);
    // The operands name the same variables in different orders, so the cancellation cannot depend
    // on terms meeting at equal positions in the two calls.
    vllinexp *a = expr({{v[0], 1}, {v[2], 2}, {v[3], -1}});
    vllinexp *b = expr({{v[3], 1}, {v[0], -1}, {v[2], -2}});
    EXPECT_EQ(add(a, b), nullptr);
    for (vlmpvar *p : v)
        EXPECT_EQ(p->refcnt, 1);
}

TEST_F(LinExp, ConstantFirstAndNegation)
{
    vlmpvar *x = var();
    vllinexp *e = expr({{x, 1}, {nullptr, 5}});
    expect_valid(e);
    EXPECT_EQ(terms(e), (std::vector<std::pair<vlmpvar *, double>>{{nullptr, 5}, {x, 1}}));
    e = neg(e);
    EXPECT_EQ(terms(e), (std::vector<std::pair<vlmpvar *, double>>{{nullptr, -5}, {x, -1}}));
    // The constant does not count here: -5 - x has one variable term and is still unary, though
    // not constant.
    EXPECT_TRUE(linexp_isunary(ctx, e));
    EXPECT_FALSE(linexp_isconst(e));
    EXPECT_EQ(linexp_const(e), -5);
    e = scale(e, 0.5);
    EXPECT_EQ(terms(e), (std::vector<std::pair<vlmpvar *, double>>{{nullptr, -2.5}, {x, -0.5}}));
    free_exp(e);
}

TEST_F(LinExp, CancellingFirstKeepsTheTail)
{
    std::vector<vlmpvar *> v = vars(6);
    /* first v0 and last v5 sorted, v2 v3 v1 waiting in the tail */
    vllinexp *e = expr({{v[0], 1}, {v[5], 1}, {v[2], 2}, {v[3], 3}, {v[1], 4}});
    ASSERT_EQ(e->ntail, 3);
    expect_valid(e);
    /* a second contribution for v2 in the tail, then v0 cancelled */
    e = addterm(e, term(v[2], 5));
    e = addterm(e, term(v[0], -1));
    expect_valid(e);
    // v1 now leads because v0 went from 1 to 0. The two contributions for v2 are merged, 2 + 5 =
    // 7, although both were waiting in the tail.
    EXPECT_EQ(terms(e), (std::vector<std::pair<vlmpvar *, double>>{
                            {v[1], 4}, {v[2], 7}, {v[3], 3}, {v[5], 1}}));
    /* cancelling the last sorted term */
    e = addterm(e, term(v[5], -1));
    expect_valid(e);
    // With v5 gone the largest variable left is v3, so lastsorted must step back to it and not
    // stay on the cancelled term.
    EXPECT_EQ(e->lastsorted->var, v[3]);
    EXPECT_EQ(v[0]->refcnt, 1);
    EXPECT_EQ(v[5]->refcnt, 1);
    free_exp(e);
}

TEST_F(LinExp, TailSortedAt255)
{
    std::vector<vlmpvar *> v = vars(302);
    // The two ends go in first, so that the 300 variables between them all fall inside the sorted
    // range and have to wait in the tail.
    vllinexp *e = expr({{v[0], 1}, {v[301], 1}});
    std::vector<int> order;
    for (int i = 1; i <= 300; i++)
        order.push_back(i);
    std::mt19937 rng(7);
    std::shuffle(order.begin(), order.end(), rng);
    for (int k = 0; k < 300; k++) {
        e = addterm(e, term(v[order[k]], order[k]));
        // k counts from 0, so this is the state after the 254th insertion, one short of the limit.
        if (k == 253) {
            EXPECT_EQ(e->ntail, 254);
        }
        if (k == 254) {
            EXPECT_EQ(e->ntail, 0) << "the tail is sorted once it reaches 255";
            // The two ends plus the 255 sorted terms make 257. The remaining 45 insertions then
            // start a new tail, which is what the check after the loop finds.
            EXPECT_EQ(e->nsorted, 257);
        }
    }
    EXPECT_EQ(e->ntail, 45);
    expect_valid(e);
    auto got = terms(e);
    ASSERT_EQ(got.size(), 302u);
    // Each coefficient equals its variable's index, so reading 1 to 300 in sequence proves the
    // order as well as the values.
    for (int i = 1; i <= 300; i++)
        EXPECT_EQ(got[i].second, i);
    free_exp(e);
}

TEST_F(LinExp, SumsOfRanges)
{
    std::vector<vlmpvar *> v = vars(10);
    struct Case {
        const char *what;
        std::vector<int> a, b;
    };
    const Case cases[] = {
        {"disjoint", {0, 1, 2}, {5, 6, 9}},
        {"disjoint reversed", {7, 8}, {0, 3}},
        {"interleaved", {0, 2, 4, 6, 8}, {1, 3, 5, 7, 9}},
        {"contained", {0, 9}, {3, 4, 5}},
        {"partial overlap", {0, 1, 2, 5}, {2, 5, 7, 8}},
        {"equal ends", {0, 4, 9}, {0, 5, 9}},
        {"single term", {0, 3, 9}, {4}},
    };
    for (const Case &c : cases) {
        // The map iterates by pointer, so the comparison further down also requires the terms of
        // the sum to be in pointer order.
        std::map<vlmpvar *, double> want;
        std::vector<std::pair<vlmpvar *, double>> ta, tb;
        for (int i : c.a) {
            ta.push_back({v[i], i + 1.0});
            want[v[i]] += i + 1.0;
        }
        for (int i : c.b) {
            // The weights tell the operands apart: for index 2 the first gives 3 and the second
            // 30, so a shared variable must show 33, and a lost or doubled part is visible.
            tb.push_back({v[i], 10.0 * (i + 1)});
            want[v[i]] += 10.0 * (i + 1);
        }
        vllinexp *e = add(expr(ta), expr(tb));
        expect_valid(e);
        std::vector<std::pair<vlmpvar *, double>> w(want.begin(), want.end());
        EXPECT_EQ(terms(e), w) << c.what;
        free_exp(e);
    }
    // Only the sums were freed. Counts of 1 show that add() took over both operands, including
    // terms that were merged.
    for (vlmpvar *p : v)
        EXPECT_EQ(p->refcnt, 1);
}

TEST_F(LinExp, SetCoefficientsAndCopies)
{
    std::vector<vlmpvar *> v = vars(5);
    vllinexp *e = nullptr;
    // The result says whether something changed, 1 or 0. The expression is passed by address
    // because the call may create it from null or free it; a zero on a null expression does
    // neither.
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[2], 0), 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[2], 3), 1);
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[2], 3), 0) << "unchanged coefficient";
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[0], 1), 1); /* prepend */
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[4], 5), 1); /* append */
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[3], 4), 1); /* inside */
    EXPECT_EQ(linexp_setcoef(ctx, &e, nullptr, -7), 1);
    expect_valid(e);
    EXPECT_EQ(terms(e), (std::vector<std::pair<vlmpvar *, double>>{
                            {nullptr, -7}, {v[0], 1}, {v[2], 3}, {v[3], 4}, {v[4], 5}}));
    EXPECT_EQ(linexp_getcoef(ctx, e, v[3]), 4);
    EXPECT_EQ(linexp_getcoef(ctx, e, v[1]), 0);
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[1], 0), 0) << "absent";
    vllinexp *c = linexp_copy(ctx, e);
    // One reference is the test's, one belongs to e and one to the copy. Removing the term from e
    // alone must therefore leave 2.
    EXPECT_EQ(v[3]->refcnt, 3);
    EXPECT_EQ(linexp_setcoef(ctx, &e, v[3], 0), 1);
    // Only variables are counted: v0, v2 and v4 remain beside the constant -7.
    EXPECT_EQ(linexp_nbterms(e), 3);
    EXPECT_EQ(linexp_nbterms(c), 4);
    EXPECT_EQ(v[3]->refcnt, 2);
    free_exp(c);
    for (vlmpvar *p : {v[0], v[2], v[4]})
        EXPECT_EQ(linexp_setcoef(ctx, &e, p, 0), 1);
    EXPECT_EQ(linexp_setcoef(ctx, &e, nullptr, 0), 1);
    EXPECT_EQ(e, nullptr) << "the last term removed frees the expression";
    for (vlmpvar *p : v)
        EXPECT_EQ(p->refcnt, 1);
}

/* Random building with the built-ins against a map; coefficients are small
 * integers so that every sum is exact. */
TEST_F(LinExp, DifferentialAgainstMap)
{
    std::mt19937 rng(12345);
    std::vector<vlmpvar *> pool = vars(40);
    // The constant is kept under the null key, which must sort before the variables for the map's
    // order to agree with terms().
    pool.push_back(nullptr); /* the constant */
    using Ref = std::map<vlmpvar *, double>;
    auto pick = [&] { return pool[rng() % pool.size()]; };
    // The range is -4 to 4 with 0 included, so empty terms and removals by a zero coefficient
    // occur as well.
    auto coef = [&] { return (double)((int)(rng() % 9) - 4); };
    // Expressions hold no zero terms, so entries such as 3 - 3 must leave the model before the two
    // are compared.
    auto normalize = [](Ref &r) {
        for (auto it = r.begin(); it != r.end();)
            it = it->second == 0 ? r.erase(it) : std::next(it);
    };
    for (int round = 0; round < 60; round++) {
        std::vector<std::pair<vllinexp *, Ref>> live(3);
        for (int step = 0; step < 400; step++) {
            int k = (int)(rng() % live.size());
            // Both names are references into the slot, so a result assigned to e, null included,
            // is what later steps see.
            vllinexp *&e = live[k].first;
            Ref &r = live[k].second;
            switch (rng() % 8) {
            case 0: case 1: case 2: case 3: {
                vlmpvar *p = pick();
                double c = coef();
                e = addterm(e, p ? term(p, c) : cterm(c));
                r[p] += c;
                break;
            }
            case 4: {
                int j = (int)(rng() % live.size());
                // add() consumes both operands, so an expression must not be added to itself. This
                // break leaves only the switch; the checks after it still run.
                if (j == k)
                    break;
                e = add(e, live[j].first);
                for (auto &q : live[j].second)
                    r[q.first] += q.second;
                live[j].first = nullptr;
                live[j].second.clear();
                break;
            }
            case 5:
                e = neg(e);
                for (auto &q : r)
                    q.second = -q.second;
                break;
            case 6: {
                // The factor runs from -2 to 2; a factor of 0 turns the expression to null and
                // must empty the model too.
                double c = (double)((int)(rng() % 5) - 2);
                e = scale(e, c);
                for (auto &q : r)
                    q.second *= c;
                break;
            }
            case 7: {
                vlmpvar *p = pick();
                double c = coef();
                // A result of 0 claims that the coefficient was already c, where an absent
                // variable counts as 0. Testing count() first avoids inserting an entry by the
                // lookup.
                if (linexp_setcoef(ctx, &e, p, c) == 0) {
                    ASSERT_EQ(r.count(p) ? r[p] : 0.0, c);
                }
                r[p] = c;
                break;
            }
            }
            normalize(r);
            expect_valid(e);
            // The structure is checked after each step, the contents at every fiftieth, so errors
            // in between have to survive to the next comparison or the end of the round to show.
            if (step % 50 == 49) {
                std::vector<std::pair<vlmpvar *, double>> w(r.begin(), r.end());
                ASSERT_EQ(terms(e), w) << "round " << round << " step " << step;
            }
        }
        for (auto &l : live) {
            std::vector<std::pair<vlmpvar *, double>> w(l.second.begin(), l.second.end());
            EXPECT_EQ(terms(l.first), w);
            free_exp(l.first);
        }
        // With all three expressions freed, only the pool's own reference may remain. The null
        // entry for the constant has no count.
        for (vlmpvar *p : pool) {
            if (p) {
                ASSERT_EQ(p->refcnt, 1) << "a term reference kept or dropped twice";
            }
        }
    }
}

} // namespace
