/* A test module: interface TRNM_NIVERS, version TRNM_MKVER(1, 0, 0), init answers 3. */
#include "tmcommon.h"

/* Sets every output and notes its init before answering 3, so the description with its unload
   service is already in place when the caller sees the nonzero answer. */
static void tm_unload(void)
{
    tm_note("tmfail", "unload");
}

static TRNMdsoserv services[] = {{TRNM_SRV_ONUNLOAD, (void *)tm_unload}};
static TRNMdsointer interf = {0, NULL, 0, NULL, 0, NULL, 1, services};

DSO_INIT tmfail_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    tm_note("tmfail", "init");
    return 3;
}
