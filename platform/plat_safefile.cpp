/*
 * The checked open and the whole-file replacement of plat_safefile.h,
 * POSIX with Linux's /proc/self/fd to read back what a descriptor names.
 * Both walk the same way: open the directory part (links in it followed by
 * the kernel), learn its real path from the descriptor, ask the rule about
 * that real directory and the last name, then act on the last name relative
 * to the directory descriptor without following it; a link there is read
 * and the walk starts again where it points, at most 40 times.
 */
#include "plat_safefile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define WALK_MAX 4096
#define MAX_HOPS 40

namespace {

/* One step of a walk: the directory and the last name of the current path. */
struct walkstep {
    int dirfd;
    char realdir[WALK_MAX];
    char base[256];
};

void close_quietly(int fd)
{
    if (fd >= 0) {
        int e = errno;
        close(fd);
        errno = e;
    }
}

/* The path a descriptor names, from /proc/self/fd: 0, or -1. */
int fd_realpath(int fd, char *out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    if (n <= 0 || (size_t)n >= size - 1 || out[0] != '/')
        return -1;
    out[n] = '\0';
    return 0;
}

/* Splits path into its directory (opened) and last name. With a rule the
 * directory's real path must be known and the rule must accept the real
 * path of the last name. 0, or -1 with errno. */
int open_step(const char *path, walkstep *w, plat_fs_allowfct allow, void *data)
{
    w->dirfd = -1;
    const char *slash = strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    size_t blen = strlen(base);
    if (blen == 0 || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) {
        errno = EISDIR;
        return -1;
    }
    if (blen >= sizeof w->base) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(w->base, base, blen + 1);
    char dir[WALK_MAX];
    size_t dlen = slash ? (size_t)(slash - path) : 0;
    if (dlen >= sizeof dir) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (!slash)
        strcpy(dir, ".");
    else if (dlen == 0)
        strcpy(dir, "/");
    else {
        memcpy(dir, path, dlen);
        dir[dlen] = '\0';
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC); /* searchable, not readable */
    if (fd < 0)
        return -1;
    w->dirfd = fd;
    if (fd_realpath(fd, w->realdir, sizeof w->realdir) != 0) {
        if (allow) {
            close_quietly(fd);
            w->dirfd = -1;
            errno = EACCES; /* cannot tell where the open would lead */
            return -1;
        }
        snprintf(w->realdir, sizeof w->realdir, "%s", dir);
    }
    if (!allow)
        return 0;
    char full[WALK_MAX + 256];
    int root = strcmp(w->realdir, "/") == 0;
    snprintf(full, sizeof full, "%s/%s", root ? "" : w->realdir, w->base);
    if (allow(data, full) != 0) {
        close(fd);
        w->dirfd = -1;
        errno = EACCES;
        return -1;
    }
    return 0;
}

/* The path a link at the step's last name points to, into next: 1 when it
 * is a link, 0 when it is none, -1 with errno. */
int follow_link(const walkstep *w, char *next, size_t size)
{
    char target[WALK_MAX];
    ssize_t n = readlinkat(w->dirfd, w->base, target, sizeof target - 1);
    if (n < 0)
        return errno == EINVAL ? 0 : -1;
    target[n] = '\0';
    int len = target[0] == '/' ? snprintf(next, size, "%s", target)
                               : snprintf(next, size, "%s/%s", w->realdir, target);
    if (len < 0 || (size_t)len >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 1;
}

/* The path into the walk's buffer: -1 with errno for none or too long. */
int copy_path(char (&cur)[WALK_MAX], const char *path)
{
    if (!path || snprintf(cur, sizeof cur, "%s", path) >= (int)sizeof cur) {
        errno = path ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    return 0;
}

} // namespace

int plat_fs_open_checked(const char *path, int flags, int perm, plat_fs_allowfct allow,
                         void *data)
{
    char cur[WALK_MAX];
    if (copy_path(cur, path) != 0)
        return -1;
    for (int hop = 0; hop < MAX_HOPS; hop++) {
        walkstep w;
        if (open_step(cur, &w, allow, data) != 0)
            return -1;
        int fd;
        do
            fd = openat(w.dirfd, w.base, flags | O_NOFOLLOW | O_CLOEXEC, perm);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != ELOOP) {
            close_quietly(w.dirfd);
            return fd;
        }
        int linked = follow_link(&w, cur, sizeof cur);
        close_quietly(w.dirfd);
        if (linked <= 0) {
            if (linked == 0)
                errno = ELOOP;
            return -1;
        }
    }
    errno = ELOOP;
    return -1;
}

/* ---- Replacing ---------------------------------------------------------- */

namespace {

/* A new file beside the target, private until it is put in place. */
int make_temp(plat_replace *r, int perm)
{
    static unsigned counter;
    for (int tries = 0; tries < 100; tries++) {
        unsigned salt = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^
                        (++counter * 40503u);
        snprintf(r->tmp, sizeof r->tmp, ".%.200s.%08x~", r->base, salt);
        int fd = openat(r->dirfd, r->tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, perm);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

/* The target is an existing regular file: may the user write it? Opening
 * it for writing (without truncation) asks the system exactly as a plain
 * open would. 0, or -1 with errno. */
int may_write(const plat_replace *r)
{
    int fd = openat(r->dirfd, r->base, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}

/* Sets up the write on the step's last name, which exists as st. 0, 1 to
 * follow a link, -1 with errno. */
int start_on(plat_replace *r, const struct stat *st)
{
    if (S_ISLNK(st->st_mode))
        return 1;
    if (S_ISDIR(st->st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        r->direct = 1;
        int fd;
        do
            fd = openat(r->dirfd, r->base, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        r->fd = fd;
        return fd < 0 ? -1 : 0;
    }
    if (may_write(r) != 0)
        return -1;
    r->existed = 1;
    r->fd = make_temp(r, 0600);
    if (r->fd < 0)
        return -1;
    int owned = st->st_uid == geteuid() || fchown(r->fd, st->st_uid, st->st_gid) == 0;
    if (owned && st->st_gid != getegid())
        (void)!fchown(r->fd, (uid_t)-1, st->st_gid);
    if (owned && fchmod(r->fd, st->st_mode & 07777) == 0)
        return 0;
    /* The new file could not be made the old one's (another user's file
     * that we may write): write the old file itself, as a plain open does. */
    close(r->fd);
    unlinkat(r->dirfd, r->tmp, 0);
    r->tmp[0] = '\0';
    r->existed = 0;
    r->direct = 1;
    do
        r->fd = openat(r->dirfd, r->base, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    while (r->fd < 0 && errno == EINTR);
    return r->fd < 0 ? -1 : 0;
}

} // namespace

int plat_replace_open(plat_replace *r, const char *path, plat_fs_allowfct allow, void *data)
{
    return plat_replace_open_perm(r, path, 0666, allow, data);
}

int plat_replace_open_perm(plat_replace *r, const char *path, int perm, plat_fs_allowfct allow,
                           void *data)
{
    memset(r, 0, sizeof *r);
    r->fd = r->dirfd = -1;
    char cur[WALK_MAX];
    if (copy_path(cur, path) != 0)
        return -1;
    for (int hop = 0; hop < MAX_HOPS; hop++) {
        walkstep w;
        if (open_step(cur, &w, allow, data) != 0)
            return -1;
        r->dirfd = w.dirfd;
        memcpy(r->base, w.base, sizeof r->base);
        struct stat st;
        int rc;
        if (fstatat(w.dirfd, w.base, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                rc = -1;
            else
                rc = (r->fd = make_temp(r, perm & 07777)) < 0 ? -1 : 0; /* the umask applies */
        } else {
            rc = start_on(r, &st);
        }
        if (rc == 0)
            return 0;
        if (rc == 1)
            rc = follow_link(&w, cur, sizeof cur) == 1 ? 1 : -1;
        close_quietly(w.dirfd);
        r->dirfd = -1;
        if (rc < 0)
            return -1;
    }
    errno = ELOOP;
    return -1;
}

int plat_replace_setmode(plat_replace *r, int mode)
{
    if (r->fd < 0) {
        errno = EBADF;
        return -1;
    }
    return r->direct ? 0 : fchmod(r->fd, (mode_t)(mode & 07777));
}

static void keep_backup(plat_replace *r, const char *suffix)
{
    char name[sizeof r->base + 16];
    if (snprintf(name, sizeof name, "%s%s", r->base, suffix) >= (int)sizeof name)
        return;
    unlinkat(r->dirfd, name, 0);
    (void)!linkat(r->dirfd, r->base, r->dirfd, name, 0);
}

int plat_replace_commit(plat_replace *r, const char *backup_suffix)
{
    if (r->fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (r->direct) {
        int rc = close(r->fd);
        r->fd = -1;
        int e = errno;
        close(r->dirfd);
        r->dirfd = -1;
        errno = e;
        return rc == 0 ? 0 : -1;
    }
    int rc = fsync(r->fd);
    int e = errno;
    if (close(r->fd) != 0 && rc == 0) {
        rc = -1;
        e = errno;
    }
    r->fd = -1;
    if (rc == 0) {
        if (r->existed && backup_suffix)
            keep_backup(r, backup_suffix);
        rc = renameat(r->dirfd, r->tmp, r->dirfd, r->base);
        e = errno;
    }
    if (rc == 0)
        (void)fsync(r->dirfd); /* the rename itself; a descriptor of O_PATH refuses it */
    else
        unlinkat(r->dirfd, r->tmp, 0);
    close(r->dirfd);
    r->dirfd = -1;
    errno = e;
    return rc == 0 ? 0 : -1;
}

void plat_replace_abort(plat_replace *r)
{
    int e = errno;
    if (r->fd >= 0)
        close(r->fd);
    if (r->dirfd >= 0) {
        if (!r->direct && r->tmp[0])
            unlinkat(r->dirfd, r->tmp, 0);
        close(r->dirfd);
    }
    r->fd = r->dirfd = -1;
    errno = e;
}

int plat_replace_write_all(plat_replace *r, const void *bytes, size_t len)
{
    const char *p = (const char *)bytes;
    for (size_t done = 0; done < len;) {
        ssize_t n = write(r->fd, p + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int e = n < 0 ? errno : EIO;
            plat_replace_abort(r);
            return e;
        }
        done += (size_t)n;
    }
    return plat_replace_commit(r, nullptr) == 0 ? 0 : errno;
}
