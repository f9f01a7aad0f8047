/*
 * The process-wide lock dblock: created at library load, so that it exists
 * before any start-up and outlives every TRNMinit/TRNMfinish pair.
 */
#include "vlstate.h"

plat_lock dblock;

PLAT_ON_LOAD(dblock_create)
{
    plat_lock_init(&dblock);
}

PLAT_ON_UNLOAD(dblock_destroy)
{
    plat_lock_destroy(&dblock);
}

void vl_dblock(void)
{
    plat_lock_enter(&dblock);
}

void vl_dbunlock(void)
{
    plat_lock_leave(&dblock);
}
