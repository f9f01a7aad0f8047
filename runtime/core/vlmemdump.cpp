/*
 * Writing a memory manager's contents to the run's current output stream,
 * block by block in chain order: the same bytes that vlcopymeman copies. Kept
 * apart from the manager itself because it needs the stream layer.
 */
#include <stdlib.h>

#include "vlmem.h"
#include "vlmsg.h"
#include "vlstream.h"

VL_API int vldumpmeman(TRNMcontext *ctx, meman *m)
{
    if (!m->first) {
        vlerror(ctx, VLE_INTERNAL, "dumpmeman", "Trying to save an empty memory block");
        abort(); /* not reached: the message is fatal */
    }
    for (memblk *b = m->first; b; b = b->next) {
        char *start = vlmem_datastart(m, b);
        if (vlwrite_bytes(ctx, start, (int)(b->freepos - start)) != 0)
            return -1;
    }
    return 0;
}
