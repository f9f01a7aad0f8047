/*
 * The process's temporary directory and the removal of directory trees.
 * The directory is made on first use, under dblock, as trnm_<pid in hex>
 * (with a _<counter> suffix when that name exists) in the base named by
 * TMPDIR, TMP or TEMP, else /tmp; it is made private to the user. Any
 * failure gives "/dev/null", which stays for the process until the directory
 * is removed. Removal never follows symbolic links: a link is removed as an
 * entry, so nothing outside the tree is touched.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plat.h"
#include "plat_fs.h"
#include "vlpath.h"
#include "vlstate.h"

#define TMP_BASE_MAX 992   /* a longer normalised base is refused */
#define TREE_NAME_MAX 1016 /* a longer directory is not removed */
#define TREE_ENTRY_MAX 1022 /* entries whose full name reaches this are skipped */
#define TMP_TRIES 0x10000

static char *tmpdir_text; /* made directory, VL_NOTMPDIR, or null */
static char notmpdir[] = VL_NOTMPDIR;

static char *tmp_base(void)
{
    static const char *const vars[] = {"TMPDIR", "TMP", "TEMP"};
    for (const char *v : vars) {
        char *value = getenvstr(v);
        if (value)
            return value;
    }
    return strdup(PLAT_FS_TMPBASE);
}

/* Makes trnm_<pid>[_<n>] in the normalised base; a heap copy or null. */
static char *make_unique_dir(const char *base)
{
    char name[1024], os[1024];
    int n = snprintf(name, sizeof name, "%s%strnm_%x", base,
                     strcmp(base, "/") == 0 ? "" : "/", (unsigned)plat_pid());
    for (unsigned count = 0; count < TMP_TRIES; count++) {
        if (count)
            snprintf(name + n, sizeof name - (size_t)n, "_%x", count);
        if (vlpath_to_os(name, os, sizeof os) < 0)
            return nullptr;
        int rc = plat_fs_mkdir(os);
        if (rc == 0)
            return strdup(name);
        if (rc < 0)
            return nullptr;
    }
    return nullptr;
}

static char *make_tmpdir(void)
{
    if (vlrestrictions & VLRESTR_NOTMP)
        return notmpdir;
    char *base = tmp_base();
    char norm[1024];
    int rc = base ? checkpath(nullptr, base, norm, sizeof norm, VLPATH_NORM) : -2;
    free(base);
    if (rc != 0 || strlen(norm) >= TMP_BASE_MAX)
        return notmpdir;
    char *dir = make_unique_dir(norm);
    return dir ? dir : notmpdir;
}

const char *gettmpdir(void)
{
    vl_dblock();
    if (!tmpdir_text)
        tmpdir_text = make_tmpdir();
    const char *dir = tmpdir_text;
    vl_dbunlock();
    return dir;
}

int hastmpdir(void)
{
    vl_dblock();
    int made = tmpdir_text && tmpdir_text != notmpdir;
    vl_dbunlock();
    return made;
}

/* Removes the contents of the directory named in path (OS form, of length
 * len in a buffer of TREE_ENTRY_MAX bytes) and then the directory. */
static int remove_tree_os(char *path, size_t len)
{
    plat_dir *d = plat_fs_opendir(path);
    if (!d)
        return 1;
    const char *name;
    int isdir, failed = 0;
    while (!failed && plat_fs_readdir(d, &name, &isdir)) {
        size_t nlen = strlen(name);
        if (len + 1 + nlen >= TREE_ENTRY_MAX)
            continue;
        path[len] = '/';
        memcpy(path + len + 1, name, nlen + 1);
        failed = isdir ? remove_tree_os(path, len + 1 + nlen) : plat_fs_remove(path) != 0;
        path[len] = '\0';
    }
    plat_fs_closedir(d);
    return plat_fs_rmdir(path) == 0 ? 0 : 1;
}

int removetree(const char *dir)
{
    if (!dir || strpbrk(dir, "*?") || strlen(dir) > TREE_NAME_MAX)
        return 1;
    char path[TREE_ENTRY_MAX];
    int n = vlpath_to_os(dir, path, sizeof path);
    if (n < 0 || n > TREE_NAME_MAX)
        return 1;
    return remove_tree_os(path, (size_t)n);
}

TRNM_API int TRNMremovetmpdir(void)
{
    int result = 1;
    vl_dblock();
    if (vlnbrunning > 0) {
        result = 1;
    } else if (!tmpdir_text || tmpdir_text == notmpdir) {
        result = 0;
    } else if (vldefworkdir && isinsidedir(tmpdir_text, vldefworkdir) >= 0) {
        result = 1;
    } else if (removetree(tmpdir_text) == 0) {
        free(tmpdir_text);
        tmpdir_text = nullptr;
        result = 0;
    }
    vl_dbunlock();
    return result;
}

TRNM_API int TRNMendtmpdir(void)
{
    const char *dir = __atomic_load_n(&tmpdir_text, __ATOMIC_ACQUIRE);
    if (!dir || dir == notmpdir)
        return 0;
    if (vldefworkdir && isinsidedir(dir, vldefworkdir) >= 0)
        return 1;
    return removetree(dir);
}

int cleartmpdir(void)
{
    int result = 0;
    vl_dblock();
    if (tmpdir_text && tmpdir_text != notmpdir) {
        result = removetree(tmpdir_text);
        free(tmpdir_text);
    }
    tmpdir_text = nullptr;
    vl_dbunlock();
    return result;
}
