/*
 * The process-wide lock dblock: created at library load, so that it exists
 * before any start-up and outlives every TRNMinit/TRNMfinish pair.
 *
 * Each thread counts how often it holds the lock, so that a C++ exception
 * caught at the runtime's C interface (a run, a load) can leave what the
 * unwound code took and never released: a lock kept by a thread whose run
 * ended would block every other thread's next load or open for good.
 */
#include "vlstate.h"

plat_lock dblock;
static thread_local int held; /* this thread's entries not yet left */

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
    held++;
}

void vl_dbunlock(void)
{
    held--;
    plat_lock_leave(&dblock);
}

int vl_dbdepth(void)
{
    return held;
}

void vl_dbrestore(int depth)
{
    while (held > depth && held > 0)
        vl_dbunlock();
}
