/*
 * slp_host: a host program in C that solves a small nonlinear problem
 * with the SLP library, through trns.h and tslp.h alone.
 *
 *   minimise   x1 x4 (x1 + x2 + x3) + x3
 *   subject to x1 x2 x3 x4 >= 25
 *              x1^2 + x2^2 + x3^2 + x4^2 = 40
 *              1 <= x1, x2, x3, x4 <= 5,   start (1, 5, 5, 1)
 *
 * (Hock and Schittkowski's problem 71, optimum 17.0140173). The linear
 * core goes into an optimizer problem; the nonlinear parts are formulas on
 * the equals column "=" of the SLP problem, and the objective reaches the
 * optimizer through a transfer column objf (cost 1) and the row
 * objrow: objf - f(x) = 0. The library chooses the solver itself: the
 * external nonlinear solver when it finds it beside libtslp.so, else its
 * own SLP method.
 *
 *   cc slp_host.c $(pkg-config --cflags --libs tslp) -o slp_host
 */
#include <stdio.h>
#include <string.h>

#include "trns.h"
#include "tslp.h"

#define N 4 /* x1..x4; column N is objf */
#define M 2 /* the two rows; row M is objrow */

static const char *const row_formula[M] = {"x1 * x2 * x3 * x4",
                                           "x1 ^ 2 + x2 ^ 2 + x3 ^ 2 + x4 ^ 2"};
static const char objective[] = "0 - ( x1 * x4 * ( x1 + x2 + x3 ) + x3 )";

/* The library's messages, on standard error. */
static void message(TSLPprob p, void *data, const char *text, int len, int type)
{
    (void)p;
    (void)data;
    (void)type;
    if (text && len >= 0)
        fprintf(stderr, "%.*s\n", len, text);
}

/* The linear core: no linear terms in the rows, objf in objrow. */
static int load_core(TRNSprob o)
{
    char types[M + 1] = {'G', 'E', 'E'};
    double rhs[M + 1] = {25, 40, 0};
    double obj[N + 1] = {0, 0, 0, 0, 1};
    double lb[N + 1] = {1, 1, 1, 1, -1e20}, ub[N + 1] = {5, 5, 5, 5, 1e20};
    int start[N + 2] = {0, 0, 0, 0, 0, 1}, rows[1] = {M};
    double vals[1] = {1};
    static const char cols[] = "x1\0x2\0x3\0x4\0objf";
    static const char rownames[] = "c1\0c2\0objrow";
    int rc = TRNSloadlp(o, "hs071", N + 1, M + 1, types, rhs, NULL, obj, start, NULL, rows,
                        vals, lb, ub);
    if (!rc)
        rc = TRNSaddnames(o, 2, cols, 0, N);
    if (!rc)
        rc = TRNSaddnames(o, 1, rownames, 0, M);
    return rc;
}

/* The formulas, the SLP variables and their starting values. */
static int load_nonlinear(TSLPprob p)
{
    static const double x0[N] = {1, 5, 5, 1};
    int cols[N] = {0, 1, 2, 3};
    int eq = -1, i, rc = TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
    for (i = 0; i < M && !rc; i++)
        rc = TSLPchgccoef(p, i, eq, NULL, row_formula[i]);
    if (!rc)
        rc = TSLPchgccoef(p, M, eq, NULL, objective);
    if (!rc)
        rc = TSLPaddvars(p, N, cols, NULL, NULL, NULL, NULL, NULL, NULL);
    for (i = 0; i < N && !rc; i++)
        rc = TSLPchgvar(p, i, NULL, NULL, NULL, NULL, NULL, &x0[i], NULL, NULL, NULL, NULL, NULL);
    return rc;
}

static int solve(TRNSprob o)
{
    TSLPprob p = NULL;
    int rc, solver = -1, status = -1, j;
    double f = 0, x[N];
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    if ((rc = load_core(o)) || (rc = TSLPcreateprob(&p, (TSLPtrnsprob *)&o))) {
        fprintf(stderr, "slp_host: cannot build the problem (%d)\n", rc);
        return rc;
    }
    TSLPsetcbmessage(p, message, NULL);
    if (!(rc = load_nonlinear(p)))
        rc = TSLPminim(p, "");
    TSLPgetintattrib(p, TSLP_SOLVERSELECTED, &solver);
    TSLPgetintattrib(p, TSLP_NLPSTATUS, &status);
    TSLPgetdblattrib(p, TSLP_OBJVAL, &f);
    for (j = 0; j < N; j++)
        TSLPgetcolact(p, j, &x[j]);
    printf("solver: %s\n", solver == 1 ? "external nonlinear solver"
                           : solver == 0 ? "SLP method" : "other");
    printf("status: %d\n", status);
    printf("objective: %.6f\n", f);
    printf("x: %.4f %.4f %.4f %.4f\n", x[0], x[1], x[2], x[3]);
    TSLPdestroyprob(p);
    return rc;
}

int main(void)
{
    TRNSprob o = NULL;
    int rc = TRNSinit(NULL);
    if (rc) {
        fprintf(stderr, "slp_host: cannot start the optimizer library (%d)\n", rc);
        return 1;
    }
    if ((rc = TSLPinit())) {
        fprintf(stderr, "slp_host: cannot start the SLP library (%d)\n", rc);
        TRNSfree();
        return 1;
    }
    if (!(rc = TRNScreateprob(&o))) {
        rc = solve(o);
        TRNSdestroyprob(o);
    }
    TSLPfree();
    TRNSfree();
    return rc ? 1 : 0;
}
