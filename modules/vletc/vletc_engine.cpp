/*
 * The diskdata engine's frame: the stream of a request (the named file,
 * opened for reading, writing as a whole or appending and closed again, or
 * the current input or output stream), then the writing or reading half.
 */
#include <string.h>

#include "vletc_int.h"

int vletc_engine(TRNMcontext *ctx, etc_request *req)
{
    bool out = req->flags & ETC_OUT;
    bool named = req->fname && req->fname[0];
    /* a new file is written as a whole (the old one stays when the write
     * fails); an appended one as it goes */
    int mode = !out ? 0
               : (req->flags & ETC_APPEND) ? TRNM_F_OUTPUT | TRNM_F_APPEND
                                           : TRNM_F_OUTPUT | TRNM_F_WHOLE;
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
    if (named && !out)
        vletc_ni->vlclosefile(ctx, 0);
    /* an incomplete file is dropped; a file that could not be put in
     * place is a failed write */
    if (named && out &&
        vletc_ni->vlclosefile(ctx, TRNM_F_OUTPUT | (rc ? TRNM_F_DISCARD : 0)) != 0 && rc == 0)
        rc = 13;
    return rc;
}
