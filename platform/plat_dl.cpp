/*
 * POSIX dynamic libraries for plat_dl.h. dlerror's text names the file
 * first ("path: reason"); callers name the file in their own message, so
 * that prefix is dropped and only the reason is kept.
 */
#include "plat_dl.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int plat_dl_isfile(const char *path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/* The reason part of a dlerror text for path, cleaned for quoting. */
static void copy_reason(const char *path, const char *text, char *err, int size)
{
    if (!err || size <= 0)
        return;
    err[0] = '\0';
    if (!text)
        return;
    size_t plen = strlen(path);
    if (strncmp(text, path, plen) == 0 && text[plen] == ':') {
        text += plen + 1;
        while (*text == ' ')
            text++;
    }
    snprintf(err, (size_t)size, "%s", text);
    size_t n = strlen(err);
    while (n > 0 && (err[n - 1] == ' ' || err[n - 1] == '\t' || err[n - 1] == '\n' ||
                     err[n - 1] == '\r'))
        err[--n] = '\0';
    if (n > 0 && err[n - 1] == '.')
        err[--n] = '\0';
}

plat_dl *plat_dl_open(const char *path, char *err, int size)
{
    if (err && size > 0)
        err[0] = '\0';
    if (!path)
        return nullptr;
    dlerror(); /* forget an older failure */
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        copy_reason(path, dlerror(), err, size);
    return (plat_dl *)handle;
}

void *plat_dl_sym(plat_dl *lib, const char *name)
{
    if (!lib || !name)
        return nullptr;
    return dlsym((void *)lib, name);
}

int plat_dl_close(plat_dl *lib)
{
    if (!lib)
        return -1;
    return dlclose((void *)lib) == 0 ? 0 : -1;
}
