/*
 * The path check and the access rules of restricted runs. checkpath turns a
 * file name into a normalised absolute path ("tmp:" names, the run's or the
 * default working directory, "." and ".." components, repeated '/') and then
 * asks the restriction word whether the caller may read or write it.
 * isinsidedir decides containment on the file system's own view: both sides
 * are resolved with realpath (the path through its longest existing prefix),
 * so neither '..' nor symbolic links can lead out of an allowed directory.
 * Also here: default extensions, directory tests, environment texts and the
 * reading of the restricted runs' directory lists.
 */
#include "vlpath.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "plat.h"
#include "plat_fs.h"
#include "plat_safefile.h"
#include "trnnls.h"
#include "vlmodel.h"
#include "vlstate.h"

#define VLPATH_MAX 1024

int vlrestrictions;
const void *vlunrestricted = (const void *)1;
vldirrec *vlrwpath;
vldirrec *vlropath;
char *vldefworkdir;
int vlnbrunning;

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* ---- Names between the internal UTF-8 and the file-name encoding */

/* Copies the file-name form of a UTF-8 text into out: its length, or -1 when
 * it cannot be converted or does not fit into size bytes. */
int vlpath_to_os(const char *text, char *out, int size)
{
    int n = 0;
    const char *s = TNLSconvstrto(TNLS_ENC_FNAME, text, -1, &n);
    if (!s || n >= size)
        return -1;
    memcpy(out, s, (size_t)n);
    out[n] = '\0';
    return n;
}

/* The reverse of vlpath_to_os. */
int vlpath_from_os(const char *name, char *out, int size)
{
    int n = 0;
    const char *s = TNLSconvstrfrom(TNLS_ENC_FNAME, name, -1, &n);
    if (!s || n >= size)
        return -1;
    memcpy(out, s, (size_t)n);
    out[n] = '\0';
    return n;
}

/* ---- Working directories */

/* The working directory of a run's model comes from the model layer
 * (run_workdir, vlmodel.h): null outside runs. */

/* Copies the default working directory (under dblock) when it is shorter
 * than size: its length, or -1. */
static int copy_defworkdir(char *out, int size)
{
    int n = -1;
    vl_dblock();
    if (vldefworkdir) {
        int len = (int)strlen(vldefworkdir);
        if (len < size) {
            memcpy(out, vldefworkdir, (size_t)len + 1);
            n = len;
        }
    }
    vl_dbunlock();
    return n;
}

/* The process's current directory in UTF-8 when shorter than size. */
static int copy_curdir(char *out, int size)
{
    char os[VLPATH_MAX];
    if (plat_fs_getcwd(os, sizeof os) < 0)
        return -1;
    return vlpath_from_os(os, out, size);
}

/* The directory a relative name is resolved against: the run's, the
 * default, the current one. Its length, or -1 when there is none. */
static int resolve_workdir(TRNMcontext *ctx, char *out, int size)
{
    const char *wd = (ctx && ctx != vlunrestricted) ? run_workdir(ctx) : nullptr;
    if (wd) {
        int len = (int)strlen(wd);
        if (len < size) {
            memcpy(out, wd, (size_t)len + 1);
            return len;
        }
    }
    int n = copy_defworkdir(out, size);
    return n >= 0 ? n : copy_curdir(out, size);
}

/* ---- Normalisation */

/* Replaces a "tmp:" or ':' driver prefix. 0, -2 (does not fit) or -3. */
static int apply_prefix(char *buf, int size)
{
    char *colon = strchr(buf, ':');
    if (!colon)
        return 0;
    int at = (int)(colon - buf);
    if (at == 0) {
        memmove(buf, buf + 1, strlen(buf));
        return 0;
    }
    if (at == 1)
        return 0; /* no drive letters here: a one-letter prefix is part of the name */
    if (at != 3 || strncmp(buf, "tmp", 3) != 0)
        return -3;
    const char *tmp = gettmpdir();
    int tlen = (int)strlen(tmp);
    int rest = (int)strlen(buf + 4);
    if (tlen + 1 + rest >= size)
        return -2;
    memmove(buf + tlen + 1, buf + 4, (size_t)rest + 1);
    memcpy(buf, tmp, (size_t)tlen);
    buf[tlen] = '/';
    return 0;
}

static void strip_trailing_slashes(char *buf)
{
    size_t n = strlen(buf);
    while (n > 1 && buf[n - 1] == '/')
        buf[--n] = '\0';
}

/* Puts the working directory in front of a relative name. 0 or -2. */
static int make_absolute(TRNMcontext *ctx, char *buf, int size)
{
    if (buf[0] == '/')
        return 0;
    char wd[VLPATH_MAX];
    int wlen = resolve_workdir(ctx, wd, size < VLPATH_MAX ? size : VLPATH_MAX);
    if (wlen < 0)
        return -2;
    if (wlen > 0 && wd[wlen - 1] == '/')
        wd[--wlen] = '\0';
    const char *rest = buf; /* what follows the working directory */
    if (strcmp(buf, ".") == 0)
        rest = "";
    else if (buf[0] == '.' && buf[1] == '/')
        rest = buf + 1;
    int sep = (rest == buf) ? 1 : 0;
    int rlen = (int)strlen(rest);
    if (wlen + sep + rlen >= size)
        return -2;
    memmove(buf + wlen + sep, rest, (size_t)rlen + 1);
    memcpy(buf, wd, (size_t)wlen);
    if (sep)
        buf[wlen] = '/';
    if (buf[0] == '\0')
        strcpy(buf, "/"); /* "." in the root directory */
    return 0;
}

/* Collapses repeated '/', drops "." components and resolves ".." against the
 * component before it (at the root it is dropped), in place. */
static void normalise(char *s)
{
    size_t n = strlen(s);
    while (n > 0 && is_blank(s[n - 1]))
        s[--n] = '\0';
    size_t o = 0, i = 0;
    while (i < n) {
        if (s[i] != '/') { /* cannot happen on an absolute text; keep it */
            s[o++] = s[i++];
            continue;
        }
        while (i + 1 < n && s[i + 1] == '/')
            i++;
        size_t start = i + 1, end = start;
        while (end < n && s[end] != '/')
            end++;
        size_t clen = end - start;
        if (clen == 0 || (clen == 1 && s[start] == '.')) {
            i = end;
            continue;
        }
        if (clen == 2 && s[start] == '.' && s[start + 1] == '.') {
            while (o > 0 && s[o - 1] != '/')
                o--;
            if (o > 0)
                o--;
            i = end;
            continue;
        }
        s[o++] = '/';
        memmove(s + o, s + start, clen);
        o += clen;
        i = end;
    }
    if (o == 0)
        s[o++] = '/';
    s[o] = '\0';
}

/* ---- Access check */

static int inside_list(const vldirrec *list, const char *path)
{
    for (; list; list = list->next)
        if (isinsidedir(list->dir, path) >= 0)
            return 1;
    return 0;
}

/* The working directory, read-write list and (for reads) read-only list. */
static int directory_test(const char *path, int write)
{
    char wd[VLPATH_MAX];
    int n = copy_defworkdir(wd, sizeof wd);
    if (n < 0)
        n = copy_curdir(wd, sizeof wd);
    if (n >= 0 && isinsidedir(wd, path) >= 0)
        return 1;
    if (inside_list(vlrwpath, path))
        return 1;
    return !write && inside_list(vlropath, path);
}

static int in_tmpdir(const char *path) { return isinsidedir(gettmpdir(), path) >= 0 ? 0 : 1; }

static int access_check(TRNMcontext *ctx, const char *path, int mode)
{
    int r = vlrestrictions;
    int write = (mode & VLPATH_WRITE) != 0;
    if (r == 0)
        return 0;
    if (mode == VLPATH_READ && vlunrestricted && (const void *)ctx == vlunrestricted)
        return 0;
    int confined = (r & VLRESTR_ALLTMP) || ((r & VLRESTR_WRITETMP) && write);
    if (r & VLRESTR_NOTMP) {
        if (confined)
            return 1;
        if (r & VLRESTR_WORKDIR)
            return directory_test(path, write) ? 0 : 1;
        return 0;
    }
    if (confined)
        return in_tmpdir(path);
    if (r & VLRESTR_WORKDIR)
        return directory_test(path, write) ? 0 : in_tmpdir(path);
    return 0;
}

int checkpath(TRNMcontext *ctx, const char *name, char *buf, int size, int mode)
{
    if (!buf || size <= 0)
        return -2;
    buf[0] = '\0';
    if (!name)
        return -1;
    while (is_blank(*name))
        name++;
    if (!*name)
        return -1;
    size_t len = strlen(name);
    if (len >= (size_t)size)
        return -2;
    memcpy(buf, name, len + 1);
    if (mode & VLPATH_PREFIX) {
        mode &= ~VLPATH_PREFIX;
        int rc = apply_prefix(buf, size);
        if (rc)
            return rc;
    }
    strip_trailing_slashes(buf);
    if (make_absolute(ctx, buf, size))
        return -2;
    normalise(buf);
    if (!buf[0])
        return -1;
    if (mode & VLPATH_NORM)
        return 0;
    return access_check(ctx, buf, mode);
}

TRNM_API int TRNMpathcheck(const char *name, char *buf, int size, int mode)
{
    return checkpath(nullptr, name, buf, size, mode | VLPATH_PREFIX);
}

VL_API int vlpathcheck(TRNMcontext *ctx, const char *name, char *buf, int size, int mode)
{
    return checkpath(ctx, name, buf, size, mode);
}

/* ---- Checked opens */

/* The rule of one open: the caller and the direction of the access. */
struct openrule {
    TRNMcontext *ctx;
    int mode;
};

/* Whether a run has anything to check for this access. */
static int needs_rule(TRNMcontext *ctx, int mode)
{
    if (vlrestrictions == 0)
        return 0;
    return !(mode == VLPATH_READ && vlunrestricted && (const void *)ctx == vlunrestricted);
}

/* The rule on a real path reached by the open (file-name bytes). */
static int allow_real(void *data, const char *real)
{
    const openrule *rule = (const openrule *)data;
    char text[VLPATH_MAX];
    if (vlpath_from_os(real, text, sizeof text) < 0)
        return 1;
    return access_check(rule->ctx, text, rule->mode);
}

int vlpath_open(TRNMcontext *ctx, const char *path, int mode, int flags, int perm)
{
    char os[VLPATH_MAX];
    if (!path || vlpath_to_os(path, os, sizeof os) < 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (!needs_rule(ctx, mode)) {
        int fd;
        do
            fd = open(os, flags | O_CLOEXEC, perm);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
    openrule rule = {ctx, mode};
    return plat_fs_open_checked(os, flags, perm, allow_real, &rule);
}

int vlpath_replace(TRNMcontext *ctx, const char *path, plat_replace *r)
{
    char os[VLPATH_MAX];
    if (!path || vlpath_to_os(path, os, sizeof os) < 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    openrule rule = {ctx, VLPATH_WRITE};
    return plat_replace_open(r, os, needs_rule(ctx, VLPATH_WRITE) ? allow_real : nullptr, &rule);
}

/* ---- Inside a directory */

/* Resolves the longest existing prefix of an OS path in place; the number
 * of components cut off, -2 when it cannot tell (too long, a cut component
 * that exists but cannot be resolved, such as a dangling link, or a "." or
 * ".." in the missing tail). An empty text when nothing is left. */
static int resolve_prefix(char *p, char *out, int size)
{
    int cut = 0;
    for (;;) {
        int r = plat_fs_realpath(p, out, size);
        if (r >= 0)
            return cut;
        if (r == -2 || plat_fs_lexists(p))
            return -2;
        char *last = strrchr(p, '/');
        const char *comp = last ? last + 1 : p;
        if (strcmp(comp, ".") == 0 || strcmp(comp, "..") == 0)
            return -2;
        cut++;
        if (!last) {
            out[0] = '\0';
            return cut;
        }
        if (last == p)
            last[1] = '\0'; /* down to the root, which exists */
        else
            *last = '\0';
    }
}

int isinsidedir(const char *dir, const char *path)
{
    if (!dir || !path || !path[0])
        return -2;
    char os[VLPATH_MAX], real[VLPATH_MAX], rdir[VLPATH_MAX], rpath[VLPATH_MAX];
    if (vlpath_to_os(dir, os, sizeof os) < 0 || plat_fs_realpath(os, real, sizeof real) < 0)
        return -2;
    if (vlpath_from_os(real, rdir, sizeof rdir) < 0)
        return -2;
    if (strlen(path) >= VLPATH_MAX || vlpath_to_os(path, os, sizeof os) < 0)
        return -2;
    int cut = resolve_prefix(os, real, sizeof real);
    if (cut < 0)
        return -2;
    if (vlpath_from_os(real, rpath, sizeof rpath) < 0)
        return -2;
    size_t dl = strlen(rdir);
    if (strncmp(rpath, rdir, dl) != 0)
        return -1;
    if (rpath[dl] == '\0')
        return cut ? 1 : 0;
    if (rpath[dl] == '/' || (dl == 1 && rdir[0] == '/'))
        return 1;
    return -1;
}

int isdirectory(const char *path)
{
    char os[VLPATH_MAX];
    if (!path || vlpath_to_os(path, os, sizeof os) < 0)
        return 0;
    return plat_fs_isdir(os);
}

/* ---- Default extensions */

static int has_driver_prefix(const char *name)
{
    return strlen(name) >= 2 && name[0] != ':' && strncmp(name, "tmp:", 4) != 0 &&
           strchr(name + 2, ':') != nullptr;
}

VL_API char *vlnormfname(char *name, const char *ext, int replace)
{
    if (!name || !name[0] || has_driver_prefix(name) || !ext)
        return name;
    char *dot = nullptr;
    for (char *p = name + strlen(name); p > name;) {
        --p;
        if (*p == '/')
            break;
        if (*p == '.') {
            dot = p;
            break;
        }
    }
    if (!dot) {
        strcat(name, ".");
        strcat(name, ext);
    } else if (replace) {
        if (ext[0])
            strcpy(dot + 1, ext);
        else
            *dot = '\0';
    }
    return name;
}

/* ---- Environment and directory lists */

char *getenvstr(const char *name)
{
    const char *v = plat_getenv(name);
    if (!v || !v[0] || strlen(v) >= VLPATH_MAX)
        return nullptr;
    return strdup(v);
}

static int append_dir(vldirrec **list, const char *dir)
{
    size_t len = strlen(dir);
    vldirrec *rec = (vldirrec *)malloc(sizeof *rec + len + 1);
    if (!rec)
        return -1;
    rec->dir = (char *)(rec + 1);
    memcpy(rec->dir, dir, len + 1);
    rec->flags = 0;
    rec->next = nullptr;
    while (*list)
        list = &(*list)->next;
    *list = rec;
    return 0;
}

/* Appends ":" (after the first) and dir to a growing text; -1 on failure. */
static int join_dir(char **text, size_t *len, size_t *room, const char *dir)
{
    size_t dlen = strlen(dir);
    if (*len + dlen + 2 > *room) {
        size_t nroom = (*len + dlen + 2) * 2;
        char *n = (char *)realloc(*text, nroom);
        if (!n)
            return -1;
        *text = n;
        *room = nroom;
    }
    if (*len)
        (*text)[(*len)++] = ':';
    memcpy(*text + *len, dir, dlen + 1);
    *len += dlen;
    return 0;
}

int readpathenv(const char *var, vldirrec **list)
{
    /* A list may be long; only each entry is bounded, by the path check. */
    const char *env = plat_getenv(var);
    char *value = env && env[0] ? strdup(env) : nullptr;
    if (!value)
        return 0;
    char buf[VLPATH_MAX - 1];
    char *joined = nullptr;
    size_t jlen = 0, jroom = 0;
    int kept = 0, failed = 0;
    for (char *piece = value, *next; piece && !failed; piece = next) {
        next = strchr(piece, ':');
        if (next)
            *next++ = '\0';
        if (!piece[0] || vlpathcheck(nullptr, piece, buf, sizeof buf, VLPATH_NORM | VLPATH_PREFIX) != 0)
            continue;
        failed = join_dir(&joined, &jlen, &jroom, buf) != 0 || append_dir(list, buf) != 0;
        kept += !failed;
    }
    if (kept && !failed)
        plat_setenv(var, joined);
    free(joined);
    free(value);
    return kept;
}

void freepathlist(vldirrec **list)
{
    while (*list) {
        vldirrec *next = (*list)->next;
        free(*list);
        *list = next;
    }
}
