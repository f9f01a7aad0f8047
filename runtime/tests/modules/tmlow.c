/* A test module: interface 4999, version TRNM_MKVER(1, 0, 0), init answers 0. */
#include "tmcommon.h"

/* Gives interface number 4999 together with a full description, so its notes in TM_EVENTS show
   whether init and the unload service were each called. */
static void tm_unload(void)
{
    tm_note("tmlow", "unload");
}

static TRNMdsoserv services[] = {{TRNM_SRV_ONUNLOAD, (void *)tm_unload}};
static TRNMdsointer interf = {0, NULL, 0, NULL, 0, NULL, 1, services};

DSO_INIT tmlow_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = 4999;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    tm_note("tmlow", "init");
    return 0;
}
