/* A module of version 2.2.2 that serves the required versions 1.0.0 to its
 * own and accepts running under restrictions. */
#include "tmcommon.h"

/* Hands out a table of three services through tmvchk_init; each service notes its call with
   tm_note, and the version check answers 0 for a version within its bounds, both included, and 1
   otherwise. */
static int tm_vercheck(int required)
{
    char what[32];
    snprintf(what, sizeof what, "vercheck %d", required);
    tm_note("tmvchk", what);
    return required >= TRNM_MKVER(1, 0, 0) && required <= TRNM_MKVER(2, 2, 2) ? 0 : 1;
}

static int tm_restrict(int flags)
{
    char what[32];
    snprintf(what, sizeof what, "restrict %d", flags);
    tm_note("tmvchk", what);
    return 0;
}

static void tm_unload(void)
{
    tm_note("tmvchk", "unload");
}

static TRNMdsoserv services[] = {
    {TRNM_SRV_VERCHECK, (void *)tm_vercheck},
    {TRNM_SRV_RESTRICT, (void *)tm_restrict},
    {TRNM_SRV_ONUNLOAD, (void *)tm_unload},
};
/* The 3 must match the number of entries in services, and static storage keeps both valid after
   tmvchk_init has returned. */
static TRNMdsointer interf = {0, NULL, 0, NULL, 0, NULL, 3, services};

DSO_INIT tmvchk_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(2, 2, 2);
    *interfp = &interf;
    return 0;
}
