/*
 * The diskdata engine's frame: the stream of a request (the named file,
 * opened for reading, writing or appending and closed again, or the
 * current input or output stream), then the writing or reading half.
 */
#include <string.h>

#include "vletc_int.h"

int vletc_engine(TRNMcontext *ctx, etc_request *req)
{
    bool out = req->flags & ETC_OUT;
    bool named = req->fname && req->fname[0];
    int mode = out ? ((req->flags & ETC_APPEND) ? 6 : 2) : 0;
    const char *sname = req->fname;
    if (named) {
        if (vletc_ni->vlopenfile(ctx, mode, req->fname) < 0)
            return 13;
    } else {
        int m = 0, line = 0, col = 0;
        const char *drv = nullptr, *name = nullptr;
        vletc_ni->vlgetstreaminfo(ctx, &m, &line, &col, &drv, &name);
        sname = name ? name : "";
    }
    int rc = out ? vletc_write(ctx, req) : vletc_read(ctx, req, sname);
    if (named)
        vletc_ni->vlclosefile(ctx, out ? 2 : 0);
    return rc;
}
