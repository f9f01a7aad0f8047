/*
 * vltrns: the optimizer's file access. The optimizer library opens files
 * by itself (the staged files of the file functions, the direct paths of
 * `writeprob` and `writesol`, and the files named in console commands), so
 * every problem the module makes hands the library these two functions:
 * each name goes through the runtime's path check and the run's
 * restrictions, and the open itself asks the check again about every place
 * it reaches (plat_safefile.h), so that a link swapped after the check
 * cannot lead outside. Writes replace a file as a whole: a failed write
 * leaves the old file, and a device or link named as target stays what it is.
 */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "plat_safefile.h"
#include "trnnls.h"
#include "vltrns.h"

#define PATHBUF 1024
#define CHECK_READ 4  /* the path check's modes, "tmp:" resolved */
#define CHECK_WRITE 6

/* The rule of one open: the run and the direction. */
struct filerule {
    TRNMcontext *ctx;
    int mode;
};

/* The path check on a real path that the open reaches (file-name bytes). */
static int allow_real(void *data, const char *real)
{
    const filerule *rule = (const filerule *)data;
    int n = 0;
    const char *text = TNLSconvstrfrom(TNLS_ENC_FNAME, real, -1, &n);
    char buf[PATHBUF];
    if (!text || n >= PATHBUF)
        return 1;
    return vltrns_ni->vlpathcheck(rule->ctx, text, buf, PATHBUF, rule->mode) != 0;
}

/* The checked, normalised form of a name from the optimizer (file-name
 * bytes) into os: 0, or -1 with errno. */
static int checked_name(const filerule *rule, const char *path, char *os)
{
    int n = 0;
    const char *text = TNLSconvstrfrom(TNLS_ENC_FNAME, path, -1, &n);
    char norm[PATHBUF];
    if (!text || n >= PATHBUF) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (vltrns_ni->vlpathcheck(rule->ctx, text, norm, PATHBUF, rule->mode) != 0) {
        errno = EACCES;
        return -1;
    }
    const char *s = TNLSconvstrto(TNLS_ENC_FNAME, norm, -1, &n);
    if (!s || n >= PATHBUF) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(os, s, (size_t)n);
    os[n] = '\0';
    return 0;
}

static int open_for_optimizer(TRNSprob, void *data, const char *path)
{
    filerule rule = {((trnsprob *)data)->ctx, CHECK_READ};
    char os[PATHBUF];
    if (checked_name(&rule, path, os) != 0)
        return -1;
    return plat_fs_open_checked(os, O_RDONLY, 0, allow_real, &rule);
}

static int write_for_optimizer(TRNSprob, void *data, const char *path, const char *bytes,
                               size_t len)
{
    filerule rule = {((trnsprob *)data)->ctx, CHECK_WRITE};
    char os[PATHBUF];
    plat_replace r;
    if (checked_name(&rule, path, os) != 0 || plat_replace_open(&r, os, allow_real, &rule) != 0)
        return errno;
    return plat_replace_write_all(&r, bytes, len);
}

void vltrns_fileaccess(trnsprob *rec)
{
    if (rec->optprob)
        TRNSsetfileio(rec->optprob, open_for_optimizer, write_for_optimizer, rec);
    if (rec->activeprob && rec->activeprob != rec->optprob)
        TRNSsetfileio(rec->activeprob, open_for_optimizer, write_for_optimizer, rec);
}
