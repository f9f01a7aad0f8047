/* A test module: interface TRNM_NIVERS, version (1 << 30) + 1, init answers 0. */
#include "tmcommon.h"

/* Registers one unload service and no constants, functions or types, so its two tm_note calls are
   the only trace it leaves in TM_EVENTS. */
static void tm_unload(void)
{
    tm_note("tmbig", "unload");
}

static TRNMdsoserv services[] = {{TRNM_SRV_ONUNLOAD, (void *)tm_unload}};
static TRNMdsointer interf = {0, NULL, 0, NULL, 0, NULL, 1, services};

DSO_INIT tmbig_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS;
    *libver = (1 << 30) + 1;
    *interfp = &interf;
    tm_note("tmbig", "init");
    return 0;
}
