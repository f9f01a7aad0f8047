/*
 * vltrns: moving the current problem's basis, matrix, solution, directives
 * and state between the optimizer and files (`writebasis`, `readbasis`,
 * `writeprob`, `writesol`, `readsol`, `readdirs`, `savestate`). The
 * optimizer only knows plain operating-system files while model file names
 * may carry a driver prefix ("tmp:", "mem:"), so the module stages: the
 * optimizer writes or reads a temporary file named after the problem
 * (<probname>.<ext>), and the runtime's file functions move it to or copy
 * it from the user's name. `writeprob` writes directly to the user's file
 * when the runtime's path check accepts the name, and so do `writesol` and
 * `readsol` for names ending in ".slx". Every file the optimizer opens goes
 * through the runtime's path check (vltrns_fileio.cpp).
 */
#include <stdio.h>
#include <string.h>

#include "trnnls.h"
#include "vltrns.h"

#define ST_IOERR 13
#define TMPNAME 1024
#define PATHCHK_WRITE 6
#define PATHCHK_READ 4

/* The record every call acts on; null (after a message) when unusable. */
static trnsprob *file_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (!rec || !rec->activeprob) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return nullptr;
    }
    if (!rec->probname)
        rec->probname = vltrns_defprobname(ctx, rec);
    vltrns_fileaccess(rec);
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
    vltrns_error(ctx, TRNSMSG_I_CANNOT_ACCESS, user);
    return ST_IOERR;
}

/* Hands the optimizer's temporary file over to the user's name. A copy
 * rather than a rename: the copy replaces the target only once it is
 * complete and writes a device, FIFO or link target as what it is. */
static int stage_out(TRNMcontext *ctx, const char *tmp, const char *user)
{
    int rc = vltrns_ni->vlfcopy(ctx, tmp, user);
    vltrns_ni->vlfremove(ctx, tmp);
    return rc == 0 ? TRNM_RT_OK : access_failed(ctx, user);
}

/* Copies the user's file to the temporary name; a status. */
static int stage_in(TRNMcontext *ctx, const char *user, const char *tmp)
{
    if (vltrns_ni->vlfcopy(ctx, user, tmp) == 0)
        return TRNM_RT_OK;
    vltrns_ni->vlfremove(ctx, tmp);
    return access_failed(ctx, user);
}

static int name_too_long(TRNMcontext *ctx, const char *what)
{
    vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, what);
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
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_SAVING, "writebasis");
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
    int rc = stage_in(ctx, file, tmp);
    if (rc != 0)
        return rc;
    rc = TRNSreadbasis(rec->activeprob, os, opts);
    vltrns_ni->vlfremove(ctx, tmp);
    if (rc != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_LOADING, "readbasis");
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

/* Writes the problem to file (directly when the path check accepts the
 * name, else through <probname>.mat); a status. */
static int write_problem(TRNMcontext *ctx, trnsprob *rec, const char *file, const char *opts)
{
    char path[TMPNAME], os[TMPNAME];
    int direct = vltrns_ni->vlpathcheck(ctx, file, path, TMPNAME, PATHCHK_WRITE) == 0;
    if (!direct && temp_name(rec, ".mat", path))
        return name_too_long(ctx, "writeprob");
    if (os_name(path, os))
        return name_too_long(ctx, "writeprob");
    if (TRNSwriteprob(rec->activeprob, os, opts) != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "writeprob");
        return TRNM_RT_ERROR;
    }
    /* the optimizer writes indicator rows as free rows: the user hears of it */
    int nind = 0;
    if (TRNSgetindicators(rec->activeprob, &nind, nullptr, nullptr, nullptr, 0) == 0 && nind > 0)
        vltrns_error(ctx, TRNSMSG_INDICATORS_AS_FREE_ROWS, nind);
    return direct ? TRNM_RT_OK : stage_out(ctx, path, file);
}

int vltrns_writeprob(TRNMcontext *ctx, void *libctx)
{
    const char *file, *opts;
    trnsprob *rec = file_args(ctx, libctx, &file, &opts);
    if (!rec)
        return TRNM_RT_ERROR;
    return write_problem(ctx, rec, file, opts);
}

/* writeprob (file, options, directives file): the problem, then the
 * optimizer's directives through <probname>.dir. */
int vltrns_writeprob_dirs(TRNMcontext *ctx, void *libctx)
{
    const char *file, *opts;
    const char *dirfile = nullptr;
    trnsprob *rec = file_args(ctx, libctx, &file, &opts);
    dirfile = TRNM_POP_STRING(ctx);
    if (!dirfile)
        dirfile = "";
    if (!rec)
        return TRNM_RT_ERROR;
    int rc = write_problem(ctx, rec, file, opts);
    if (rc != TRNM_RT_OK)
        return rc;
    char tmp[TMPNAME], os[TMPNAME];
    if (temp_name(rec, ".dir", tmp) || os_name(tmp, os))
        return name_too_long(ctx, "writedirs");
    if (TRNSwritedirs(rec->activeprob, os) != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "writedirs");
        return TRNM_RT_ERROR;
    }
    return stage_out(ctx, tmp, dirfile);
}

/* ---- Solution, directive and state files ---------------------------------------------- */

/* The name the optimizer works on for a solution file: the user's own
 * path when it ends in ".slx" and the path check accepts it (direct), else
 * <probname>.slx; path and its system form os; 0, or a status after a
 * message. */
static int slx_name(TRNMcontext *ctx, trnsprob *rec, const char *file, int mode, char *path,
                    char *os, int *direct)
{
    const char *fct = mode == PATHCHK_WRITE ? "writeslxsol" : "readslxsol";
    size_t len = strlen(file);
    *direct = len > 4 && strcmp(file + len - 4, ".slx") == 0 &&
              vltrns_ni->vlpathcheck(ctx, file, path, TMPNAME, mode) == 0;
    if (!*direct && temp_name(rec, ".slx", path))
        return name_too_long(ctx, fct);
    if (os_name(path, os))
        return name_too_long(ctx, fct);
    return 0;
}

int vltrns_writesol(TRNMcontext *ctx, void *libctx)
{
    const char *file, *opts;
    trnsprob *rec = file_args(ctx, libctx, &file, &opts);
    if (!rec)
        return TRNM_RT_ERROR;
    char path[TMPNAME], os[TMPNAME];
    int direct = 0;
    int rc = slx_name(ctx, rec, file, PATHCHK_WRITE, path, os, &direct);
    if (rc != 0)
        return rc;
    if (TRNSwriteslxsol(rec->activeprob, os, opts ? opts : "") != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "writeslxsol");
        return TRNM_RT_ERROR;
    }
    return direct ? TRNM_RT_OK : stage_out(ctx, path, file);
}

int vltrns_readsol(TRNMcontext *ctx, void *libctx)
{
    const char *file, *opts;
    trnsprob *rec = file_args(ctx, libctx, &file, &opts);
    if (!rec)
        return TRNM_RT_ERROR;
    char path[TMPNAME], os[TMPNAME];
    int direct = 0;
    int rc = slx_name(ctx, rec, file, PATHCHK_READ, path, os, &direct);
    if (rc != 0)
        return rc;
    if (!direct && (rc = stage_in(ctx, file, path)) != 0)
        return rc;
    rc = TRNSreadslxsol(rec->activeprob, os, opts ? opts : "");
    if (!direct)
        vltrns_ni->vlfremove(ctx, path);
    if (rc != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "readslxsol");
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

int vltrns_readdirs(TRNMcontext *ctx, void *libctx)
{
    const char *file = TRNM_POP_STRING(ctx);
    trnsprob *rec = file_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    char tmp[TMPNAME], os[TMPNAME];
    if (temp_name(rec, ".dir", tmp) || os_name(tmp, os))
        return name_too_long(ctx, "readdirs");
    int rc = stage_in(ctx, file ? file : "", tmp);
    if (rc != 0)
        return rc;
    rc = TRNSreaddirs(rec->activeprob, os);
    vltrns_ni->vlfremove(ctx, tmp);
    if (rc != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_LOADING_THE, "readdirs");
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

/* The optimizer's state: <probname>.svf, moved to the first name. The
 * second name is only for the nonlinear solver's part, which this system
 * has no module for. */
static int save_state(TRNMcontext *ctx, void *libctx, const char *file)
{
    trnsprob *rec = file_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    char tmp[TMPNAME];
    if (temp_name(rec, ".svf", tmp))
        return name_too_long(ctx, "savestate");
    if (TRNSsave(rec->activeprob) != 0)
        return TRNM_RT_ERROR;
    return stage_out(ctx, tmp, file ? file : "");
}

int vltrns_savestate(TRNMcontext *ctx, void *libctx)
{
    const char *file = TRNM_POP_STRING(ctx);
    return save_state(ctx, libctx, file);
}

int vltrns_savestate2(TRNMcontext *ctx, void *libctx)
{
    const char *file = TRNM_POP_STRING(ctx);
    TRNM_POP_STRING(ctx);
    return save_state(ctx, libctx, file);
}
