/*
 * POSIX files and directories for plat_fs.h. Directories are made with mode
 * 0700: the runtime's temporary directory lives in a shared /tmp and must
 * not be open to other users. Listing uses lstat so that a link to a
 * directory is reported as a plain entry and removal never leaves the tree.
 *
 * Built with 64-bit file offsets: a 32-bit program's readdir otherwise
 * stops early (EOVERFLOW) in a directory whose entries carry 64-bit hash
 * offsets, as ext4 gives them to 64-bit kernels' callers, and a removal of
 * the tree then leaves files behind.
 */
#define _FILE_OFFSET_BITS 64

#include "plat_fs.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int plat_fs_isdir(const char *path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int plat_fs_lexists(const char *path)
{
    struct stat st;
    return path && lstat(path, &st) == 0;
}

int plat_fs_mkdir(const char *path)
{
    if (mkdir(path, 0700) == 0)
        return 0;
    return errno == EEXIST ? 1 : -1;
}

int plat_fs_rmdir(const char *path) { return rmdir(path) == 0 ? 0 : -1; }

int plat_fs_remove(const char *path) { return unlink(path) == 0 ? 0 : -1; }

/* The kernel's atomic no-replace rename; where the file system has none, a
 * hard link to the new name (which fails on an existing one) and the old
 * name's removal. */
int plat_fs_rename_noreplace(const char *from, const char *to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (link(from, to) != 0)
        return -1;
    if (unlink(from) == 0)
        return 0;
    int e = errno;
    unlink(to);
    errno = e;
    return -1;
}

struct plat_dir {
    DIR *dir;
    int fd;
};

plat_dir *plat_fs_opendir(const char *path)
{
    DIR *d = opendir(path);
    if (!d)
        return nullptr;
    plat_dir *pd = (plat_dir *)malloc(sizeof *pd);
    if (!pd) {
        closedir(d);
        return nullptr;
    }
    pd->dir = d;
    pd->fd = dirfd(d);
    return pd;
}

int plat_fs_readdir(plat_dir *dir, const char **name, int *isdir)
{
    for (;;) {
        struct dirent64 *e = readdir64(dir->dir); /* 64-bit offsets: 32-bit readdir fails on them */
        if (!e)
            return 0;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        *isdir = fstatat(dir->fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        *name = e->d_name;
        return 1;
    }
}

void plat_fs_closedir(plat_dir *dir)
{
    if (!dir)
        return;
    closedir(dir->dir);
    free(dir);
}

int plat_fs_realpath(const char *path, char *out, int size)
{
    char *r = realpath(path, nullptr);
    if (!r)
        return -1;
    int n = (int)strlen(r);
    if (n >= size) {
        free(r);
        return -2;
    }
    memcpy(out, r, (size_t)n + 1);
    free(r);
    return n;
}

int plat_fs_getcwd(char *out, int size)
{
    if (size <= 0 || !getcwd(out, (size_t)size))
        return -1;
    return (int)strlen(out);
}

int plat_fs_module_file(const void *address, char *out, int size)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname || !info.dli_fname[0])
        return -1;
    /* The loader reports the name as it was given; make it absolute. */
    int n = plat_fs_realpath(info.dli_fname, out, size);
    return n < 0 ? -1 : n;
}
