/*
 * The directory of the runtime library file. It is recorded, in the
 * file-name encoding, when the library is loaded (start-up finds the message
 * catalogues beside it) and converted to UTF-8 by the first TRNMgetlibpath;
 * both copies live on the heap until the library is unloaded.
 */
#include <stdlib.h>
#include <string.h>

#include "plat.h"
#include "plat_fs.h"
#include "trnnls.h"
#include "vlpath.h"

static char *libdir_os;   /* as the system gave it */
static char *libdir_utf8; /* made once by TRNMgetlibpath */

void clearlibpath(void)
{
    free(libdir_os);
    free(libdir_utf8);
    libdir_os = nullptr;
    libdir_utf8 = nullptr;
}

void setlibdir(void)
{
    clearlibpath();
    char file[1024];
    if (plat_fs_module_file((const void *)&setlibdir, file, sizeof file) < 0)
        return;
    char *slash = strrchr(file, '/');
    if (!slash)
        return;
    if (slash == file)
        slash++; /* a library in the root directory */
    *slash = '\0';
    libdir_os = strdup(file);
}

PLAT_ON_LOAD(libdir_on_load)
{
    setlibdir();
}

PLAT_ON_UNLOAD(libdir_on_unload)
{
    clearlibpath();
}

TRNM_API const char *TRNMgetlibpath(void)
{
    if (libdir_utf8)
        return libdir_utf8;
    if (!libdir_os)
        return "";
    if (TNLSinit() != 0)
        return nullptr;
    int n = 0;
    const char *s = TNLSconvstrfrom(TNLS_ENC_FNAME, libdir_os, -1, &n);
    char *copy = s ? (char *)malloc((size_t)n + 1) : nullptr;
    if (copy) {
        memcpy(copy, s, (size_t)n);
        copy[n] = '\0';
        libdir_utf8 = copy;
        free(libdir_os);
        libdir_os = nullptr;
    }
    TNLSfinish();
    return copy ? copy : "";
}

TRNM_API void TRNMfreelibpath(void) {}
