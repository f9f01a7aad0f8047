/*
 * The file driver (plain file names, the empty driver name) and the "tmp"
 * driver (names inside the process's temporary directory). Both check and
 * normalise the name with the path layer before any file is touched, then
 * share one open. Files written as a whole (update mode, and streams that
 * ask for it with VLF_REPLACE, such as the target of a copy) are written
 * beside the target and put in place at close, so a failed write leaves
 * the old file and a device, FIFO or link named as target stays what it
 * is (plat_safefile.h). Update mode opens the old file as the current
 * input so that an initialisations writer can copy what it does not
 * replace, and keeps it as "name~" when the new one is put in place. The
 * delete bit unlinks the file at once (the open descriptor keeps the data
 * until the stream closes). Every open of a restricted run checks what it
 * actually reaches (vlpath_open).
 *
 * The descriptor's record, its transfers and the explanation of failed
 * system calls (the error number's text) are shared with the "sysfd" driver.
 * Text files are written with LF line ends (the byte layer reads CR LF too).
 * Also here: the report of an initialisations item that could not be read.
 */
#include "plat_io.h"
#include "plat_safefile.h"
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "trnnls.h"
#include "vldrivers.h"
#include "vlmsg.h"
#include "vlpath.h"
#include "vltxtdata.h"

#define PATHBUF 1024
/* errno value of an input that had to be a regular file and is not (far
 * above every value the system uses). */
#define VLERR_NOTREGULAR 100001

/* ---- Explanations ------------------------------------------------------ */

void vlexplain_errno(TRNMcontext *ctx, int err)
{
    if (err == VLERR_NOTREGULAR) {
        vlsetioerrmsg(ctx, "not a regular file");
        return;
    }
    char buf[VLEXPLAIN_SIZE];
    const char *t = strerror_r(err, buf, sizeof buf);
    char text[VLEXPLAIN_SIZE];
    snprintf(text, sizeof text, "%s", t ? t : "");
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        n--;
    if (n > 0 && text[n - 1] == '.')
        n--;
    text[n] = 0;
    int len = 0;
    const char *utf8 = TNLSconvstrfrom(TNLS_ENC_SYS, text, (int)n, &len);
    vlsetioerrmsg(ctx, utf8 ? utf8 : text);
}

/* ---- The descriptor record --------------------------------------------- */

/* The record of a whole-file write: the plain record, the write that
 * close puts in place (kind bit VLFH_REPLACE), and the bytes not written
 * yet. Nobody sees a new file beside the target before close puts it in
 * place, so its bytes are gathered into WHOLE_BUF and written in large
 * pieces: the stream layer hands over at most 2048 bytes per call, and a
 * system call per 2048 bytes cost more than writing the bytes. A target
 * written directly (a device, a FIFO) gets each piece at once, as does a
 * new file when there was no memory for the buffer. */
#define WHOLE_BUF (64 * 1024)
typedef struct vlreplacehandle {
    vlfilehandle file;
    plat_replace *replace;
    char *buf;
    int fill;
} vlreplacehandle;

static vlfilehandle *new_handle(TRNMcontext *ctx, int kind, int fd, plat_replace *rp)
{
    int size = rp ? (int)sizeof(vlreplacehandle) : (int)sizeof(vlfilehandle);
    vlfilehandle *h = (vlfilehandle *)vlstreamalloc(ctx, size);
    h->kind = kind | (rp ? VLFH_REPLACE : 0);
    h->handle = fd;
    if (rp) {
        vlreplacehandle *rh = (vlreplacehandle *)h;
        rh->replace = rp;
        rh->buf = rp->direct ? nullptr : (char *)malloc(WHOLE_BUF);
        rh->fill = 0;
    }
    return h;
}

static int write_all(int fd, const char *bytes, int count, int may_pipe);

/* Writes the gathered bytes of a whole-file write: 0, or -1 with errno. */
static int flush_whole(vlreplacehandle *rh)
{
    int n = rh->fill;
    rh->fill = 0;
    if (n > 0 && write_all(rh->file.handle, rh->buf, n, 0) < 0)
        return -1;
    return 0;
}

/* The descriptor to use now: the record's, or a standard one when the
 * process has it; -1 when there is none. */
static int handle_fd(const vlfilehandle *h)
{
    int k = h->kind & VLFH_KINDMASK;
    if (k == 0)
        return h->handle;
    int fd = k - 1;
    return fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

static int is_disk(int fd)
{
    struct stat sb;
    return fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
}

/* Puts a whole-file write in place, or drops it after a failed write (the
 * old file stays). 0, or 1 explained. */
static int finish_replace(TRNMcontext *ctx, plat_replace *rp, int mode)
{
    int r = 0;
    if (mode & VLF_FAILED) {
        plat_replace_abort(rp);
        r = 1;
    } else if (plat_replace_commit(rp, (mode & VLF_BACKUP) ? "~" : nullptr) != 0) {
        vlexplain_errno(ctx, errno);
        r = 1;
    }
    free(rp);
    return r;
}

int file_close(TRNMcontext *ctx, void *handle, int mode)
{
    vlfilehandle *h = (vlfilehandle *)handle;
    int r = 0;
    if (mode & VLF_BACKUP)
        vlclosefile(ctx, 0);
    int size = (int)sizeof(vlfilehandle);
    if (h->kind & VLFH_REPLACE) {
        vlreplacehandle *rh = (vlreplacehandle *)h;
        /* the last bytes go out before the file is put in place; when
         * they cannot, the old file stays */
        if (!(mode & VLF_FAILED) && flush_whole(rh) < 0) {
            int err = errno ? errno : EIO;
            plat_replace_abort(rh->replace);
            free(rh->replace);
            vlexplain_errno(ctx, err);
            r = 1;
        } else {
            r = finish_replace(ctx, rh->replace, mode);
        }
        free(rh->buf);
        size = (int)sizeof(vlreplacehandle);
    } else {
        int fd = handle_fd(h);
        if (fd >= 0 && (mode & VLF_OWNHANDLE) && close(fd) != 0) {
            vlexplain_errno(ctx, errno);
            r = 1;
        }
    }
    vlstreamfree(ctx, h, size);
    return r;
}

int file_read(TRNMcontext *ctx, void *handle, char *buf, int size)
{
    int fd = handle_fd((vlfilehandle *)handle);
    if (fd < 0)
        return 0;
    ssize_t n;
    do
        n = read(fd, buf, (size_t)size);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        vlexplain_errno(ctx, errno);
        return -1;
    }
    return (int)n;
}

int file_skip(TRNMcontext *ctx, void *handle, int count)
{
    vlfilehandle *h = (vlfilehandle *)handle;
    if (h->kind & VLFH_NOSEEK)
        return -2;
    int fd = handle_fd(h);
    if (fd < 0) {
        vlexplain_errno(ctx, EBADF);
        return -1;
    }
    if (lseek(fd, (off_t)count, SEEK_CUR) == (off_t)-1) {
        vlexplain_errno(ctx, errno);
        return -1;
    }
    return 0;
}

/* may_pipe: the descriptor is not a regular file, so a write can raise
 * SIGPIPE; a regular file's writes skip the signal mask's system calls. */
static int write_all(int fd, const char *bytes, int count, int may_pipe)
{
    while (count > 0) {
        ssize_t n = may_pipe ? plat_write_nosigpipe(fd, bytes, (size_t)count)
                             : write(fd, bytes, (size_t)count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        bytes += n;
        count -= (int)n;
    }
    return 1;
}

int file_write(TRNMcontext *ctx, void *handle, char *bytes, int count)
{
    vlfilehandle *h = (vlfilehandle *)handle;
    int k = h->kind & VLFH_KINDMASK;
    int fd = handle_fd(h);
    if (fd < 0)
        return count > 0 ? count : 1; /* no such handle: dropped as if written */
    if ((h->kind & VLFH_REPLACE) && ((vlreplacehandle *)h)->buf && count > 0) {
        vlreplacehandle *rh = (vlreplacehandle *)h;
        if (count > WHOLE_BUF - rh->fill && flush_whole(rh) < 0) {
            vlexplain_errno(ctx, errno ? errno : EIO);
            return -1;
        }
        if (count <= WHOLE_BUF) {
            memcpy(rh->buf + rh->fill, bytes, (size_t)count);
            rh->fill += count;
            return 1;
        }
    }
    int append = (h->kind & VLFH_APPEND) && k != 1 && (k == 0 || is_disk(fd));
    if ((append && lseek(fd, 0, SEEK_END) == (off_t)-1) || write_all(fd, bytes, count, (h->kind & VLFH_NOSEEK) != 0) < 0) {
        vlexplain_errno(ctx, errno ? errno : EIO);
        return -1;
    }
    return 1;
}

/* ---- Open ---------------------------------------------------------------- */

static int os_name(TRNMcontext *ctx, const char *path, char *out)
{
    if (vlpath_to_os(path, out, PATHBUF) >= 0)
        return 0;
    vlexplain_errno(ctx, ENAMETOOLONG);
    return -1;
}

/* Update mode rewrites the old file entry by entry: one it could not take
 * apart (a bracket that never closes) is refused, and nothing is changed. */
static int old_file_readable(TRNMcontext *ctx, const char *path)
{
    int fd = vlpath_open(ctx, path, VLPATH_READ, O_RDONLY, 0);
    if (fd < 0)
        return 1; /* the open as input will tell */
    char why[VLEXPLAIN_SIZE - 32];
    int bad = txt_checkold(fd, why, (int)sizeof why);
    close(fd);
    if (!bad)
        return 1;
    char text[VLEXPLAIN_SIZE];
    snprintf(text, sizeof text, "%s: %s", vlrttext("old file cannot be updated"), why);
    vlsetioerrmsg(ctx, text);
    return 0;
}

/* Update mode: the old file as the current input; 0, or -1 when it cannot
 * be read (reported): writing without it would drop its other entries. */
static int open_old_file(TRNMcontext *ctx, int *mode, const char *path)
{
    /* A leading ':' keeps any colon of the path from reading as a driver. */
    char name[PATHBUF + 2];
    snprintf(name, sizeof name, ":%s", path);
    if (vlopenfile(ctx, VLF_INIT, name) < 0)
        return -1;
    *mode |= VLF_BACKUP;
    return 0;
}

static int open_flags(int mode)
{
    if (!(mode & VLF_WRITE))
        return O_RDONLY;
    if (mode & VLF_APPEND)
        return O_WRONLY | O_CREAT;
    return O_WRONLY | O_CREAT | O_TRUNC;
}

/* Whether the stream is written as a whole through a file beside it. */
static int writes_whole(int mode)
{
    return (mode & VLF_WRITE) && !(mode & VLF_APPEND) && (mode & (VLF_INIT | VLF_REPLACE));
}

/* An input that must be a regular file is opened without blocking (a FIFO
 * would wait for a writer) and refused unless it is one; the descriptor is
 * then made blocking again. */
static int keep_regular(int fd)
{
    struct stat sb;
    if (fstat(fd, &sb) != 0) {
        close(fd);
        return -1;
    }
    if (!S_ISREG(sb.st_mode)) {
        close(fd);
        errno = S_ISDIR(sb.st_mode) ? EISDIR : VLERR_NOTREGULAR;
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl == -1 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) {
        close(fd);
        return -1;
    }
    return fd;
}

/* open(2) with the run's restrictions, refusing directories (which Linux
 * lets one open for reading). */
static int open_path(TRNMcontext *ctx, const char *path, int mode)
{
    int regular = (mode & VLF_REGULAR) && !(mode & VLF_WRITE);
    int flags = open_flags(mode) | (regular ? O_NONBLOCK : 0);
    int fd = vlpath_open(ctx, path, (mode & VLF_WRITE) ? VLPATH_WRITE : VLPATH_READ, flags, 0666);
    if (fd < 0)
        return -1;
    if (regular)
        return keep_regular(fd);
    struct stat sb;
    if (fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

/* Starts a whole-file write; in update mode over an existing regular file
 * that file becomes the current input. The descriptor, or -1 with errno. */
static int open_whole(TRNMcontext *ctx, int *mode, const char *path, plat_replace **out)
{
    plat_replace *rp = (plat_replace *)malloc(sizeof *rp);
    if (!rp) {
        errno = ENOMEM;
        return -1;
    }
    if (vlpath_replace(ctx, path, rp) != 0) {
        int err = errno;
        free(rp);
        errno = err;
        return -1;
    }
    if ((*mode & VLF_INIT) && rp->existed) {
        if (!old_file_readable(ctx, path) || open_old_file(ctx, mode, path) != 0) {
            plat_replace_abort(rp);
            free(rp);
            if (!vlgetstreamstate(ctx)->explain[0])
                vlsetioerrmsg(ctx, vlrttext("old file cannot be updated"));
            errno = 0; /* explained */
            return -1;
        }
    }
    *out = rp;
    return rp->fd;
}

void vlsetencid(int *enc, const char *name)
{
    int id = TNLSgetencid(name);
    if (id != -1)
        *enc = (*enc & ~VLENC_IDMASK) | (id & VLENC_IDMASK);
}

/* The console's encoding for a stream that asked for none. */
static void console_enc(int *enc, int mode)
{
    if (*enc == VLENC_NONE)
        vlsetencid(enc, (mode & VLF_OUTPUT) ? "tty" : "ttyin");
}

static void unlink_at_open(TRNMcontext *ctx, const char *path, const char *ospath,
                           int mode)
{
    char buf[PATHBUF];
    if ((mode & VLF_WRITE) || vlpathcheck(ctx, path, buf, PATHBUF, VLPATH_WRITE) == 0)
        unlink(ospath);
}

void *file_openbody(TRNMcontext *ctx, int *mode, const char *path, int *enc)
{
    int m = *mode;
    char ospath[PATHBUF];
    if (os_name(ctx, path, ospath))
        return nullptr;
    plat_replace *rp = nullptr;
    int fd = writes_whole(m) ? open_whole(ctx, &m, path, &rp) : open_path(ctx, path, m);
    if (fd < 0) {
        if (errno)
            vlexplain_errno(ctx, errno);
        *mode = m & ~VLF_BACKUP;
        return nullptr;
    }
    m = (m & ~VLF_INIT) | VLF_OWNHANDLE;
    if ((m & VLF_DELETE) && !rp)
        unlink_at_open(ctx, path, ospath, m);
    int kind = 0;
    struct stat sb;
    memset(&sb, 0, sizeof sb);
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        kind |= VLFH_NOSEEK;
        if (S_ISCHR(sb.st_mode)) {
            console_enc(enc, m);
            m |= VLF_LINEFLUSH;
        }
    } else if (m & VLF_APPEND) {
        kind |= VLFH_APPEND;
    }
    *mode = m;
    return new_handle(ctx, kind, fd, rp);
}

/* Explain a refused or unusable path check result. */
static void explain_path(TRNMcontext *ctx, int r)
{
    vlexplain_errno(ctx, (r == 1 || r == -1) ? EACCES : ENAMETOOLONG);
}

void *file_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc)
{
    char path[PATHBUF];
    int r = vlpathcheck(ctx, arg, path, PATHBUF,
                        (*mode & VLF_WRITE) ? VLPATH_WRITE : VLPATH_READ);
    if (r != 0) {
        explain_path(ctx, r);
        return nullptr;
    }
    return file_openbody(ctx, mode, path, enc);
}

/* ---- Delete and move ----------------------------------------------------- */

static int remove_file(const char *path)
{
    char ospath[PATHBUF];
    if (vlpath_to_os(path, ospath, PATHBUF) < 0)
        return 4;
    return unlink(ospath) == 0 ? 0 : 4;
}

/* rename(2) replaces the destination in one step. Across file systems it
 * cannot move: -1 lets the caller copy and delete instead. */
static int move_file(const char *src, const char *dst)
{
    char os1[PATHBUF], os2[PATHBUF];
    if (vlpath_to_os(src, os1, PATHBUF) < 0 || vlpath_to_os(dst, os2, PATHBUF) < 0)
        return 3;
    if (rename(os1, os2) == 0)
        return 0;
    return errno == EXDEV ? -1 : 3;
}

int file_delete(TRNMcontext *ctx, const char *arg)
{
    char path[PATHBUF];
    if (vlpathcheck(ctx, arg, path, PATHBUF, VLPATH_WRITE) != 0)
        return 1;
    return remove_file(path);
}

int file_move(TRNMcontext *ctx, const char *src, const char *dst)
{
    char p1[PATHBUF], p2[PATHBUF];
    if (vlpathcheck(ctx, src, p1, PATHBUF, VLPATH_WRITE) != 0)
        return 1;
    if (vlpathcheck(ctx, dst, p2, PATHBUF, VLPATH_WRITE) != 0)
        return 2;
    return move_file(p1, p2);
}

/* ---- tmp ------------------------------------------------------------------ */

/* The path of a tmp name: 0, or the error number explaining the refusal. */
static int tmp_path(TRNMcontext *ctx, const char *arg, char *out)
{
    if (vlrestrictions & VLRESTR_NOTMP)
        return EACCES;
    const char *t = gettmpdir();
    if (!arg)
        arg = "";
    if (strlen(t) + strlen(arg) >= PATHBUF - 2)
        return ENAMETOOLONG;
    char joined[PATHBUF];
    snprintf(joined, sizeof joined, "%s/%s", t, arg);
    int r = vlpathcheck(ctx, joined, out, PATHBUF, VLPATH_NORM);
    if (r < 0)
        return r == -1 ? EACCES : ENAMETOOLONG;
    if (isinsidedir(t, out) != 1)
        return EACCES;
    return 0;
}

void *tmp_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc)
{
    char path[PATHBUF];
    int err = tmp_path(ctx, arg, path);
    if (err) {
        vlexplain_errno(ctx, err);
        return nullptr;
    }
    return file_openbody(ctx, mode, path, enc);
}

int tmp_delete(TRNMcontext *ctx, const char *arg)
{
    char path[PATHBUF];
    if (tmp_path(ctx, arg, path))
        return 1;
    return remove_file(path);
}

int tmp_move(TRNMcontext *ctx, const char *src, const char *dst)
{
    char p1[PATHBUF], p2[PATHBUF];
    if (tmp_path(ctx, src, p1))
        return 1;
    if (tmp_path(ctx, dst, p2))
        return 2;
    int r = move_file(p1, p2);
    return r == -1 ? 3 : r;
}

/* ---- Initialisations: an item that could not be read ---------------------- */

void initreaderr(TRNMcontext *ctx, const char *label, unsigned long position)
{
    int mode = 0, line = 0, column = 0;
    const char *name = nullptr;
    if (vlgetstreaminfo(ctx, &mode, &line, &column, nullptr, &name) < 0 ||
        (mode & VLF_SILENT))
        return;
    if (!name)
        name = "";
    if (mode & VLF_BINARY)
        vlerror(ctx, VLE_READ_LABEL_POS, label,
                position ? position : (unsigned long)column, name);
    else if (column != 0)
        vlerror(ctx, VLE_READ_LABEL_AT, label, line, column, name);
    else
        vlerror(ctx, VLE_READ_LABEL_LINE, label, line - 1, name);
}

/* ---- Operation tables ------------------------------------------------------ */

vliodriver vldrv_file_ops[] = {
    {VLDRV_OPEN, (void *)file_open},     {VLDRV_CLOSE, (void *)file_close},
    {VLDRV_READ, (void *)file_read},     {VLDRV_WRITE, (void *)file_write},
    {VLDRV_SKIP, (void *)file_skip},     {VLDRV_DELETE, (void *)file_delete},
    {VLDRV_MOVE, (void *)file_move},     {VLDRV_INITFROM, (void *)txt_initfrom},
    {VLDRV_INITTO, (void *)txt_initto},  {0, nullptr}};

vliodriver vldrv_tmp_ops[] = {
    {VLDRV_OPEN, (void *)tmp_open},      {VLDRV_CLOSE, (void *)file_close},
    {VLDRV_READ, (void *)file_read},     {VLDRV_WRITE, (void *)file_write},
    {VLDRV_SKIP, (void *)file_skip},     {VLDRV_DELETE, (void *)tmp_delete},
    {VLDRV_MOVE, (void *)tmp_move},      {VLDRV_SYNTAX, (void *)"fname"},
    {VLDRV_INITFROM, (void *)txt_initfrom}, {VLDRV_INITTO, (void *)txt_initto},
    {0, nullptr}};
