/*
 * Enumerated solutions: the driver's enumeration (an enumerator and a
 * pool of the optimizer library, the pool attached to the problem for the
 * run), the cull handler that keeps the pool within `trns_enummaxsol`
 * solutions, and `selectsol`, which makes one of the enumerated solutions
 * the current one: its column values and objective, without row values.
 */
#include <stdlib.h>

#include "trns_pool.h"
#include "vltrns.h"

// Runs the enumeration of solutions and lets a model pick one of the results. vltrns_enumerate
// puts an enumerator and a pool into the record; both outlive the run, because vltrns_selectsol
// reads the solutions from them until vltrns_dropenum destroys them. During the run the optimizer
// calls vltrns_cullsols to delete solutions from the pool.
#define POOL_DUPLPOL 6203
#define POOL_STORSLAK 6213
#define MSE_SOLS 6600
#define MSE_CULL1 6601
#define MSE_CULL2 6602
#define MSE_OBJ 6604
#define MSE_DIV 6605

// Either handle may be null, so this also cleans up after a creation that failed halfway. selsol 0
// means that no solution is selected, as numbers start at 1.
void vltrns_dropenum(trnsprob *rec)
{
    if (rec->mse)
        TRNS_mse_destroy(rec->mse);
    if (rec->msp)
        TRNS_msp_destroy(rec->msp);
    rec->mse = nullptr;
    rec->msp = nullptr;
    rec->selsol = 0;
}

int vltrns_enumsols(trnsprob *rec)
{
    int n = -1;
    if (!rec->mse || TRNS_mse_getintattrib(rec->mse, MSE_SOLS, &n) != 0)
        return -1;
    // Without an enumeration the count is -1, which makes vltrns_selectsol refuse every number
    // from 1 up.
    return n;
}

int vltrns_enumerate(TRNMcontext *ctx, trnsprob *rec)
{
    vltrns_dropenum(rec);
    TRNSprob p = rec->activeprob;
    if (TRNS_mse_create(&rec->mse) != 0 || TRNS_msp_create(&rec->msp) != 0) {
        vltrns_dropenum(rec);
        // The hook is called on this path too, so it runs once whether or not the enumeration can
        // start.
        vltrns_callhook(rec->owner, ctx, p, HOOK_MIPBEFORE);
        return 1;
    }
    TRNS_mse_setcbmsghandler(rec->mse, vltrns_msgcb2, rec);
    TRNS_msp_setcbmsghandler(rec->msp, vltrns_msgcb2, rec);
    TRNS_msp_setintcontrol(rec->msp, POOL_DUPLPOL, rec->enumduplpol);
    TRNS_msp_setintcontrol(rec->msp, POOL_STORSLAK, rec->enumstorslak);
    TRNS_msp_probattach(rec->msp, p);
    vltrns_callhook(rec->owner, ctx, p, HOOK_MIPBEFORE);
    // The address of enummaxsol reaches vltrns_cullsols as its maxsol argument.
    int rc = TRNS_mse_opt(rec->mse, p, rec->msp, vltrns_cullsols, nullptr, &rec->enummaxsol);
    // Detached whatever the result; the pool keeps its solutions.
    TRNS_msp_probdetach(rec->msp, p);
    return rc;
}

int vltrns_cullsols(TRNSmse e, TRNSprob, TRNSmsp s, void *, int *maxsol, double A, double B, int,
                    int *flag, int *result)
{
    int m = *maxsol, held = 0, c1 = 0, c2 = 0;
    // A limit of 0 or less turns culling off.
    if (m <= 0)
        return 0;
    if (TRNS_mse_getintattrib(e, MSE_SOLS, &held) != 0)
        return 1;
    if (held < m)
        return 0;
    if (TRNS_mse_getintcontrol(e, MSE_CULL1, &c1) != 0 || TRNS_mse_getintcontrol(e, MSE_CULL2, &c2) != 0)
        return 1;
    // One buffer serves both choices, so it takes the larger count, and at least 1 for the single
    // request further down: counts -1 and 5 give 5, -1 and -1 give 1.
    int size = c1 > 1 ? c1 : 1;
    if (c2 > size)
        size = c2;
    int *buf = (int *)malloc(sizeof(int) * (size_t)size);
    if (!buf)
        return 1;
    int d = 0, k = 0, st = 0, fail = 0;
    if (c1 >= 0) {
        fail = TRNS_mse_getcullchoice(e, MSE_OBJ, buf, c1, &k, B, 0.0, flag) != 0;
        for (int i = 0; !fail && i < k; ++i, ++d)
            fail = TRNS_msp_delsol(s, buf[i], &st) != 0;
    }
    if (!fail && c2 >= 0) {
        fail = TRNS_mse_getcullchoice(e, MSE_DIV, buf, c2, &k, 0.0, A, flag) != 0;
        for (int i = 0; !fail && i < k; ++i, ++d)
            fail = TRNS_msp_delsol(s, buf[i], &st) != 0;
    }
    // Reached with nothing deleted and no flag set: one solution is then asked for by objective.
    if (!fail && *flag == 0 && d == 0) {
        fail = TRNS_mse_getcullchoice(e, MSE_OBJ, buf, 1, &k, B, 0.0, flag) != 0;
        if (!fail && (*flag || k == 0)) {
            c1 = 0;
        } else if (!fail) {
            fail = TRNS_msp_delsol(s, buf[0], &st) != 0;
            d = 1;
            c1 = 1;
        }
    }
    if (!fail)
        *result = ((*flag != 0) != (d == 1)) && c1 >= 0;
    free(buf);
    return fail;
}

int vltrns_selectsol(TRNMcontext *ctx, trnsprob *rec, int n)
{
    if (!rec || !rec->mse || !rec->msp) {
        vltrns_error(ctx, TRNSMSG_SOLUTION_ENUMERATION_HAS);
        return 1;
    }
    int k = vltrns_enumsols(rec), id = 0, got = 0;
    // The range n to n yields the id of just the n-th solution in objective order.
    if (n < 1 || n > k || TRNS_mse_getsollist(rec->mse, MSE_OBJ, n, n, &id, &got, nullptr) != 0) {
        vltrns_error(ctx, TRNSMSG_SOLUTION_NOT_AVAILABLE, n, k + 1);
        return 1;
    }
    int ncols = vltrns_intattr(rec->activeprob, ATT_ORIGCOLS);
    if (vltrns_ensurearrays(ctx, rec))
        return 1;
    int st = 0;
    // Columns are read from 0 to ncols - 1, so a problem without columns skips the call.
    if (ncols > 0 && TRNS_msp_getsol(rec->msp, id, &st, rec->colvals, nullptr, 0, ncols - 1, nullptr) != 0)
        return 1;
    rec->solstatus |= SOL_COLVALS;
    double obj = 0;
    TRNS_mse_getsolmetric(rec->mse, id, &st, MSE_OBJ, &obj);
    vltrns_mx->setprobstat(ctx, vltrns_ni->vlgetprobflags(ctx) & 0xF, obj);
    vltrns_mx->setsolverbinding(ctx, &vltrns_ops_norow, rec);
    // Set last, so a call that fails keeps the earlier selection number.
    rec->selsol = n;
    return 0;
}

int vltrns_selectsol_f(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    // The record may be null here; vltrns_selectsol tests it and reports the error.
    return vltrns_selectsol(ctx, rec, n) ? TRNM_RT_ERROR : TRNM_RT_OK;
}
