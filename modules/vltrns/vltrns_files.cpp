/*
 * vltrns: moving the current problem's basis and matrix between the
 * optimizer and files (`writebasis`, `readbasis`, `writeprob`). The
 * optimizer only knows plain operating-system files while model file names
 * may carry a driver prefix ("tmp:", "mem:"), so the module stages: the
 * optimizer writes or reads a temporary file named after the problem
 * (<probname>.<ext>), and the runtime's file functions move it to or copy
 * it from the user's name. `writeprob` writes directly to the user's file
 * when the runtime's path check accepts the name.
 */
#include <stdio.h>
#include <string.h>

#include "trnnls.h"
#include "vltrns.h"

#define ST_IOERR 13
#define TMPNAME 1024
#define PATHCHK_WRITE 6

/* The record every call acts on; null (after a message) when unusable. */
static trnsprob *file_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (!rec || !rec->activeprob) {
        vltrns_error(ctx, "TRNS: Internal error.\n");
        return nullptr;
    }
    if (!rec->probname)
        rec->probname = vltrns_defprobname(ctx, rec);
    return rec->probname ? rec : nullptr;
}

/* <probname><ext> into out; 0, or 1 when it does not fit. */
static int temp_name(const trnsprob *rec, const char *ext, char *out)
{
    int n = snprintf(out, TMPNAME, "%s%s", rec->probname, ext);
    return n < 0 || n >= TMPNAME;
}

/* The file-name form of a UTF-8 name into out; 0, or 1 when it cannot be
 * converted or does not fit. */
static int os_name(const char *name, char *out)
{
    int n = 0;
    const char *s = TNLSconvstrto(TNLS_ENC_FNAME, name, -1, &n);
    if (!s || n >= TMPNAME)
        return 1;
    memcpy(out, s, (size_t)n);
    out[n] = '\0';
    return 0;
}

static int access_failed(TRNMcontext *ctx, const char *user)
{
    vltrns_error(ctx, "TRNS: I cannot access file `%s'.\n", user);
    return ST_IOERR;
}

/* Moves the optimizer's temporary file to the user's name. */
static int stage_out(TRNMcontext *ctx, const char *tmp, const char *user)
{
    if (vltrns_ni->vlfmove(ctx, tmp, user) == 0)
        return TRNM_RT_OK;
    vltrns_ni->vlfremove(ctx, tmp);
    return access_failed(ctx, user);
}

static int name_too_long(TRNMcontext *ctx, const char *what)
{
    vltrns_error(ctx, "TRNS: Error when executing `%s'.\n", what);
    return TRNM_RT_ERROR;
}

/* The file name and options of the call (popped; a null name is ""), and
 * the current problem's record, or null after the message. */
static trnsprob *file_args(TRNMcontext *ctx, void *libctx, const char **file, const char **opts)
{
    *file = TRNM_POP_STRING(ctx);
    *opts = TRNM_POP_STRING(ctx);
    if (!*file)
        *file = "";
    return file_record(ctx, libctx);
}

int vltrns_writebasis(TRNMcontext *ctx, void *libctx)
{
    const char *file, *opts;
    trnsprob *rec = file_args(ctx, libctx, &file, &opts);
    if (!rec)
        return TRNM_RT_ERROR;
    char tmp[TMPNAME], os[TMPNAME];
    if (temp_name(rec, ".bss", tmp) || os_name(tmp, os))
        return name_too_long(ctx, "writebasis");
    if (TRNSwritebasis(rec->activeprob, os, opts) != 0) {
        vltrns_error(ctx, "TRNS: Error when saving the basis (%s).\n", "writebasis");
        return TRNM_RT_ERROR;
    }
    return stage_out(ctx, tmp, file);
}

int vltrns_readbasis(TRNMcontext *ctx, void *libctx)
{
    const char *file, *opts;
    trnsprob *rec = file_args(ctx, libctx, &file, &opts);
    if (!rec)
        return TRNM_RT_ERROR;
    char tmp[TMPNAME], os[TMPNAME];
    if (temp_name(rec, ".bss", tmp) || os_name(tmp, os))
        return name_too_long(ctx, "readbasis");
    if (vltrns_ni->vlfcopy(ctx, file, tmp) != 0) {
        vltrns_ni->vlfremove(ctx, tmp);
        return access_failed(ctx, file);
    }
    int rc = TRNSreadbasis(rec->activeprob, os, opts);
    vltrns_ni->vlfremove(ctx, tmp);
    if (rc != 0) {
        vltrns_error(ctx, "TRNS: Error when loading the basis (%s).\n", "readbasis");
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

int vltrns_writeprob(TRNMcontext *ctx, void *libctx)
{
    const char *file, *opts;
    trnsprob *rec = file_args(ctx, libctx, &file, &opts);
    if (!rec)
        return TRNM_RT_ERROR;
    char path[TMPNAME], os[TMPNAME];
    int direct = vltrns_ni->vlpathcheck(ctx, file, path, TMPNAME, PATHCHK_WRITE) == 0;
    if (!direct && temp_name(rec, ".mat", path))
        return name_too_long(ctx, "writeprob");
    if (os_name(path, os))
        return name_too_long(ctx, "writeprob");
    if (TRNSwriteprob(rec->activeprob, os, opts) != 0) {
        vltrns_error(ctx, "TRNS: Error when executing `%s'.\n", "writeprob");
        return TRNM_RT_ERROR;
    }
    return direct ? TRNM_RT_OK : stage_out(ctx, path, file);
}
