/* A module whose function table a run could not bind in part: codes out
 * of order, a repeated code with another signature, and result types that
 * do not agree with the signature's result prefix; and two names of one
 * entry (same code, implementation and signature), which both bind. */
#include "trnm_ni.h"

static int ms_stub(TRNMcontext *ctx, void *libctx) { return TRNM_RT_OK; }

static TRNMdsofct fcts[] = {
    {"msa", 1000, TRNM_TYP_INT, 0, "", ms_stub},
    {"msb", 1005, TRNM_TYP_INT, 0, "", ms_stub},
    {"msc", 1002, TRNM_TYP_INT, 0, "", ms_stub},
    {"msd", 1006, TRNM_TYP_INT, 0, "", ms_stub},
    {"mse", 1006, TRNM_TYP_INT, 1, "i", ms_stub},
    {"msf", 1007, TRNM_TYP_EXTN, 1, "i", ms_stub},
    {"msg", 1008, TRNM_TYP_INT, 1, "obj:i", ms_stub},
    {"msh", 1009, 77, 1, "i", ms_stub},
    {"msi", 1010, TRNM_TYP_INT, 1, "r", ms_stub},
    {"msj", 1010, TRNM_TYP_INT, 1, "r", ms_stub},
};
static TRNMdsotyp types[] = {{"obj", 1, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0, 0, 0, 0}};
static TRNMdsointer interf = {0, 0, 10, fcts, 2, types, 0, 0};

DSO_INIT msunsorted_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
