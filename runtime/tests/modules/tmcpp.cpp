/* A module written in C++: the header's records, macros and init entry
 * must serve C++ as they serve C. */
#include "tmcommon.h"

static TRNMnifct vl;

static int tm_first(TRNMcontext *ctx, void *)
{
    TRNMset set = TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, set ? vl->TRNMgetsetsize(set) : 0);
    return TRNM_RT_OK;
}

static TRNMdsoconst consts[] = {TRNM_CST_INT("TMC_TWO", 2), TRNM_CST_STRING("TMC_S", "c++")};
static TRNMdsofct fcts[] = {{"tmfirst", 1000, TRNM_TYP_INT, 1, "e", tm_first}};
static TRNMdsointer interf = {2, consts, 1, fcts, 0, nullptr, 0, nullptr};

DSO_INIT tmcpp_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    vl = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(0, 1, 0);
    *interfp = &interf;
    tm_note("tmcpp", "init");
    return 0;
}
