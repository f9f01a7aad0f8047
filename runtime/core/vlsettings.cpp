/*
 * The process-wide settings a host may change while the runtime is started:
 * the message catalogue directory, the default working directory and the
 * restriction word. Each setter holds dblock for its whole work and reports
 * a refusal by its result, printing nothing. The restrictions can be set
 * once, before the first model or module is loaded, so that nothing loaded
 * earlier escapes them.
 */
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vldsopath.h"
#include "vlinit.h"
#include "vlmem.h"
#include "vlpath.h"
#include "vlstate.h"

#define WORKDIR_SIZE 1024

/* ---- Catalogue directory */

TRNM_API void TRNMsetlocaledir(const char *dir)
{
    vl_dblock();
    char *copy = dir ? strdup(dir) : nullptr;
    free(vllocaledir);
    vllocaledir = copy;
    if (copy) {
        if (vlrtdomain)
            TNLSsetlocaledir(vlrtdomain, copy);
        if (vlmcdomain)
            TNLSsetlocaledir(vlmcdomain, copy);
    }
    vl_dbunlock();
}

TRNM_API const char *TRNMgetlocaledir(void)
{
    return vllocaledir ? vllocaledir : "";
}

/* ---- Default working directory */

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* Texts in vlintdefs take whole words, so that records allocated after them
 * stay aligned. */
static uint32_t text_size(const char *text) { return ((uint32_t)strlen(text) + 4) & ~3u; }

static void drop_defworkdir(void)
{
    if (vldefworkdir)
        vlrecyclemem(&vlintdefs, vldefworkdir, text_size(vldefworkdir));
    vldefworkdir = nullptr;
}

/* The work of TRNMsetdefworkdir without the restriction test. Caller holds
 * dblock. */
static int setdefworkdir(const char *dir)
{
    while (dir && is_blank(*dir))
        dir++;
    if (!dir || !*dir) {
        drop_defworkdir();
        return 0;
    }
    char norm[WORKDIR_SIZE];
    if (vlpathcheck(nullptr, dir, norm, sizeof norm, VLPATH_NORM) != 0)
        return 1;
    char *copy = (char *)vlallocmem(&vlintdefs, text_size(norm), 0);
    memcpy(copy, norm, strlen(norm) + 1);
    drop_defworkdir();
    vldefworkdir = copy;
    return 0;
}

TRNM_API int TRNMsetdefworkdir(const char *dir)
{
    vl_dblock();
    /* The text lives in the runtime's own manager: only while started. */
    int result = 1;
    if (vlisstarted() && !(vlrestrictions & VLRESTR_ALLTMP))
        result = setdefworkdir(dir);
    vl_dbunlock();
    return result;
}

TRNM_API const char *TRNMgetdefworkdir(void)
{
    return vldefworkdir;
}

/* ---- Restrictions */

static int anything_loaded(void)
{
    const vllifehooks *h = vlgetlifehooks();
    if (h && h->firstmodel && h->firstmodel())
        return 1;
    return h && h->anydso && h->anydso();
}

static int restrictions_refused(int flags)
{
    if (!vlisstarted() || flags == 0 || vlrestrictions != 0)
        return 1;
    if ((flags & VLRESTR_NOTMP) && hastmpdir())
        return 1;
    return anything_loaded();
}

TRNM_API int TRNMsetrestrictions(int flags)
{
    vl_dblock();
    if (restrictions_refused(flags)) {
        vl_dbunlock();
        return 1;
    }
    if (flags & VLRESTR_ALLTMP) {
        flags |= VLRESTR_WRITETMP;
        /* The temporary directory is made (or refused under 0x10) first,
         * then becomes the default working directory. */
        vlrestrictions = flags & VLRESTR_NOTMP;
        setdefworkdir(gettmpdir());
    }
    vlrestrictions = flags;
    markdsodirs();
    vl_dbunlock();
    return 0;
}
