/*
 * Evaluation speed of vlnl's expression trees. A sum of squares with
 * products over N = 10^4 variables, f(x) = sum_i (x_i - 1)^2 + sum_i
 * x_i x_(i+1), is built with the module's own operators and annotated as
 * the evaluation structure's build does; then the time per gradient
 * (reverse accumulation) and per Hessian-vector product (forward over
 * reverse) is compared with a hand-written C++ gradient and product of
 * the same function (ratio = trees / hand-written), after checking that
 * both agree. Also the time to build a sum of 10^5 product terms.
 *
 * The trees take plain addresses as variables here, so no model runs:
 * what is measured is the module's storage, operators and sweeps. The
 * module is registered with a started runtime as a host that links it in
 * does, so that its storage comes from the runtime's arena through the
 * native interface, as in a model's run.
 *
 * Usage: bench_nl [N] [repetitions]
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "trnm_rt.h"
#include "vlnl.h"

DSO_INIT vlnl_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc);

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static std::vector<int> g_vars; /* the variables: their addresses */

/* A variable leaf holding the plain address of g_vars[i]: in a model's run
 * nl_varleaf counts a reference of the model's decision variable, which
 * needs the run's context; here the leaf is made as it would be and its
 * variable set by hand (releasing it counts nothing off without a run). */
static nlctr *var(vlnl_ctx *c, int i)
{
    nlctr *r = nl_newrec(nullptr, c);
    nlnode *n = nl_node(nullptr, c, NK_VAR);
    n->var = &g_vars[(size_t)i];
    n->d = 1;
    r->tree = n;
    return r;
}

static nlctr *konst(vlnl_ctx *c, double v)
{
    nlctr *r = nl_newrec(nullptr, c);
    r->tree = nl_const(nullptr, c, v);
    return r;
}

/* sum_i (x_i - 1)^2 + sum_i x_i x_(i+1) */
static nlctr *build_f(vlnl_ctx *c, int n)
{
    nlctr *acc = nullptr;
    for (int i = 0; i < n; i++) {
        nlctr *d, *sq, *t;
        nl_sum(nullptr, c, var(c, i), konst(c, -1), &d);
        nl_powreal(nullptr, c, d, 2, &sq);
        nl_sum(nullptr, c, acc, sq, &t);
        acc = t;
        if (i + 1 < n) {
            nlctr *p;
            nl_product(nullptr, c, var(c, i), var(c, i + 1), &p);
            nl_sum(nullptr, c, acc, p, &t);
            acc = t;
        }
    }
    return acc;
}

static void set_columns(nlnode *t)
{
    while (t) {
        switch (nshape(t)) {
        case NS_LEAF:
            if (nk(t) == NK_VAR) {
                int col = (int)((int *)t->var - g_vars.data());
                t->kw = (t->kw & 0xffu) | ((uint32_t)(col + 1) << 8);
            }
            return;
        case NS_UNARY: t = t->a; continue;
        case NS_BINARY: set_columns(t->a); t = t->p.b; continue;
        default:
            for (nlcell *k = t->first; k; k = k->next)
                set_columns(k->e);
            return;
        }
    }
}

int main(int argc, char **argv)
{
    int n = argc > 1 ? atoi(argv[1]) : 10000;
    int reps = argc > 2 ? atoi(argv[2]) : 50;
    if (TRNMinit() != 0 || TRNMregstatdso("vlnl", vlnl_init) != 0) {
        fprintf(stderr, "bench_nl: the runtime does not start or does not take the vlnl module\n");
        return 1;
    }
    g_vars.assign((size_t)(n > 100000 ? n : 100000), 0);
    vlnl_ctx *c = (vlnl_ctx *)calloc(1, sizeof(vlnl_ctx));

    /* tree building: 10^5 product terms */
    double t0 = now();
    nlctr *big = nullptr;
    const int nterms = 100000;
    for (int k = 0; k < nterms; k++) {
        nlctr *p, *s;
        nl_product(nullptr, c, var(c, k % n), var(c, (k + 1) % n), &p);
        nl_sum(nullptr, c, big, p, &s);
        big = s;
    }
    double tbuild = now() - t0;
    nl_release(nullptr, c, big);

    /* the function and its structure */
    nlctr *f = build_f(c, n);
    nlbuild st = {};
    st.deriv = VLNL_BF_DERIV2;
    st.index = (nlvarentry **)calloc(VLNL_VARBUCKETS, sizeof(nlvarentry *));
    nl_classify(nullptr, &st, f->tree, 0x20, 0);
    int wslen = st.wslen;
    nl_freevarindex(nullptr, &st);
    set_columns(f->tree);
    vlnl_evalx *e = (vlnl_evalx *)calloc(1, sizeof(vlnl_evalx));
    e->pub.owner = c;
    e->pub.flags = VLNL_BF_DERIV2;
    e->pub.ncols = n;
    e->pub.objective = f;
    e->wslen = wslen;
    e->ws = (double *)calloc((size_t)e->wslen + 2 * (size_t)n, sizeof(double));

    std::vector<double> x((size_t)n), g((size_t)n), gh((size_t)n), d((size_t)n), hv((size_t)n),
        hvh((size_t)n);
    for (int i = 0; i < n; i++) {
        x[(size_t)i] = sin(i * 0.37) + 0.2;
        d[(size_t)i] = cos(i * 0.11);
    }
    auto hand_grad = [&]() {
        for (int i = 0; i < n; i++) {
            double v = 2 * (x[(size_t)i] - 1);
            if (i > 0) v += x[(size_t)i - 1];
            if (i + 1 < n) v += x[(size_t)i + 1];
            gh[(size_t)i] = v;
        }
    };
    auto hand_hv = [&]() {
        for (int i = 0; i < n; i++) {
            double v = 2 * d[(size_t)i];
            if (i > 0) v += d[(size_t)i - 1];
            if (i + 1 < n) v += d[(size_t)i + 1];
            hvh[(size_t)i] = v;
        }
    };
    double val = 0;
    if (nl_evalgrad(nullptr, &e->pub, -1, g.data(), x.data(), &val, 1) ||
        nl_addlaghess(nullptr, &e->pub, hv.data(), d.data(), 1, nullptr, x.data())) {
        fprintf(stderr, "evaluation failed\n");
        return 1;
    }
    hand_grad();
    hand_hv();
    double err = 0;
    for (int i = 0; i < n; i++)
        err = fmax(err, fmax(fabs(g[(size_t)i] - gh[(size_t)i]), fabs(hv[(size_t)i] - hvh[(size_t)i])));
    if (err > 1e-9) {
        fprintf(stderr, "trees and hand-written code disagree by %g\n", err);
        return 1;
    }

    t0 = now();
    for (int r = 0; r < reps; r++)
        nl_evalgrad(nullptr, &e->pub, -1, g.data(), x.data(), &val, 1);
    double tgrad = (now() - t0) / reps;
    t0 = now();
    for (int r = 0; r < reps; r++)
        hand_grad();
    double thgrad = (now() - t0) / reps;
    t0 = now();
    for (int r = 0; r < reps; r++)
        nl_addlaghess(nullptr, &e->pub, hv.data(), d.data(), 1, nullptr, x.data());
    double thv = (now() - t0) / reps;
    t0 = now();
    for (int r = 0; r < reps; r++)
        hand_hv();
    double thhv = (now() - t0) / reps;

    printf("variables %d, terms %d, workspace %d reals\n", n, 2 * n - 1, e->wslen);
    printf("gradient: trees %.6f s, hand-written %.6f s, ratio %.1f\n", tgrad, thgrad,
           tgrad / (thgrad > 0 ? thgrad : 1e-12));
    printf("Hessian-vector product: trees %.6f s, hand-written %.6f s, ratio %.1f\n", thv, thhv,
           thv / (thhv > 0 ? thhv : 1e-12));
    printf("tree building: %d product terms in %.4f s (%.2f us per term)\n", nterms, tbuild,
           tbuild / nterms * 1e6);
    free(e->ws);
    free(e);
    nl_freeblocks(c);
    free(c);
    TRNMfinish();
    return 0;
}
