/* A test module: interface one past the newest (TRNM_NIVERS + 1), version TRNM_MKVER(1, 0, 0), init answers 0. */
#include "tmcommon.h"

static void tm_unload(void)
{
    tm_note("tmhigh", "unload");
}

static TRNMdsoserv services[] = {{TRNM_SRV_ONUNLOAD, (void *)tm_unload}};
static TRNMdsointer interf = {0, NULL, 0, NULL, 0, NULL, 1, services};

DSO_INIT tmhigh_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS + 1;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    tm_note("tmhigh", "init");
    return 0;
}
