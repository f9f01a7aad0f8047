/* A test module under the SLP module's name for the window tests: its
 * parameter "tslp_cblog" takes the address of the IDE's nonlinear log
 * word from the run's parameters, and "slp_solve" solves the
 * Hock-Schittkowski problem 71 with the real SLP library, telling the IDE
 * of the SLP problem (created, then its SLP run started) just before the
 * solve, so that the IDE's iteration-end callback is chained in. It writes
 * the iteration count and the objective the library reports. Not shipped. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hs_host.h"
#include "trnm_ni.h"
#include "tslp.h"

static TRNMnifct vl;
#define WORD_PARAMETER_NAME "tslp_cblog"
#include "word_parameter.h"

/* ---- The IDE's word, in its layout */

typedef struct logword {
    int (*fct)(void *, void *, void *, int);
    void *owner;
} logword;

static void before_solve(void *slp)
{
    logword *w = (logword *)(uintptr_t)strtoull(word_parameter, NULL, 16);
    TSLPsetintcontrol((TSLPprob)slp, 12392 /* reformulation off */, 0);
    if (!w || !w->fct) {
        fprintf(stderr, "vltslp: no log word\n");
        return;
    }
    w->fct(NULL, slp, w, 7);   /* the SLP problem exists */
    w->fct(NULL, slp, w, 1);   /* its SLP run starts */
}

/* ---- The solve */

static int slp_solve(TRNMcontext *ctx, void *libctx)
{
    static hs_result r;
    const hs_problem *pb = hs_find("HS071");
    if (!pb) return TRNM_RT_ERROR;
    hs_solver = 0;
    hs_before_solve = before_solve;
    int rc = hs_solve(pb, NULL, &r);
    hs_before_solve = NULL;
    vl->vlprintf(ctx, "slp_solve: status %d iterations %d objective %.6f\n", rc, r.iterations, r.objval);
    return TRNM_RT_OK;
}

static TRNMdsofct fcts[] = {
    {"", 0, 0, 0, NULL, getpar},
    {"", 1, 0, 0, NULL, setpar},
    {"slp_solve", 1000, TRNM_TYP_NOT, 0, "", slp_solve},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)findparam},
    {TRNM_SRV_PARLST, (void *)nextparam},
};

static TRNMdsointer interf = {0, NULL, 3, fcts, 0, NULL, 2, services};

DSO_INIT vltslp_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    vl = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
