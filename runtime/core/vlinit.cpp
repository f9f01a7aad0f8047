/*
 * Start-up and shut-down of the runtime inside a host process. TRNMinit and
 * TRNMfinish are counted: only the first start-up and the matching last
 * shut-down do work, the calls in between only count. Both hold dblock for
 * their whole work. Start-up brings up, in order, the thread slot of the
 * text buffers, the text library, the runtime's own memory manager, the
 * built-in drivers, the process-wide streams, the module search path, the
 * directory lists of restricted runs and the message domains; shut-down
 * unloads models and modules, closes streams, removes the temporary
 * directory and gives everything back, so that the process is as before the
 * first start-up and a new start-up begins afresh.
 */
#include "vlinit.h"

#include <stdlib.h>
#include <string.h>

#include "plat.h"
#include "trnnls.h"
#include "vldrivers.h"
#include "vldso.h"
#include "vldsopath.h"
#include "vldyntext.h"
#include "vlmem.h"
#include "vlmsg.h"
#include "vlpath.h"
#include "vlstate.h"
#include "vlstream.h"
#include "vltypetab.h"

int vlautounload;
char *vllocaledir;
msgdom *vlrtdomain;
msgdom *vlmcdomain;

static int startcount;
static const vllifehooks *lifehooks;

void vlsetlifehooks(const vllifehooks *hooks)
{
    vl_dblock();
    lifehooks = hooks;
    vl_dbunlock();
}

const vllifehooks *vlgetlifehooks(void)
{
    return lifehooks;
}

int vlisstarted(void)
{
    return startcount > 0;
}

/* ---- Directories beside the library */

static int ends_with_dir(const char *dir, int len, const char *name)
{
    int n = (int)strlen(name);
    return len >= n + 1 && dir[len - n - 1] == '/' && memcmp(dir + len - n, name, (size_t)n) == 0;
}

int vllibbaselen(const char *libdir)
{
    static const char *const homes[] = {"bin32", "bin", "lib"};
    int len = (int)strlen(libdir);
    for (const char *home : homes)
        if (ends_with_dir(libdir, len, home))
            return len - (int)strlen(home) - 1;
    return len;
}

char *deflocaledir_in(const char *libdir, const char *sub)
{
    if (!libdir || !libdir[0])
        return nullptr;
    int base = vllibbaselen(libdir);
    int slash = base > 0 && libdir[base - 1] == '/';
    size_t n = (size_t)base + strlen(sub) + 2;
    char *dir = (char *)malloc(n);
    if (!dir)
        return nullptr;
    memcpy(dir, libdir, (size_t)base);
    dir[base] = '/';
    strcpy(dir + base + !slash, sub);
    return dir;
}

char *deflocaledir(const char *sub)
{
    return deflocaledir_in(TRNMgetlibpath(), sub);
}

/* ---- Start-up */

static void open_domains(void)
{
    free(vllocaledir);
    vllocaledir = deflocaledir("locale");
    vlrtdomain = TNLSopenmsgdom("vorla_rt", vllocaledir);
    vlmcdomain = TNLSopenmsgdom("vorla_mc", vllocaledir);
    vlmsg_setdomain(vlrtdomain);
}

TRNM_API int TRNMinit(void)
{
    /* Real numbers print with at least two exponent digits (1e+10): the C
     * library's formatting already does so here, nothing to switch. */
    vl_dblock();
    if (startcount > 0) {
        startcount++;
        vl_dbunlock();
        return 0;
    }
    if (vlinitdyntext() != 0) {
        vl_dbunlock();
        return -1;
    }
    TNLSinit();
    vlinitmeman(&vlintdefs, VLMEM_DEFBLKSIZE, VLMEM_RECYCLING_ALIGNED);
    vltypes_installloadops();
    initdrivers(vlbuiltindrivers());
    initstreams(nullptr);
    setdsopath(plat_getenv("VORLA_DSO"));
    readpathenv("VORLA_RWPATH", &vlrwpath);
    readpathenv("VORLA_ROPATH", &vlropath);
    vlautounload = 1;
    vlunrestricted = (const void *)1;
    open_domains();
    vlinstallsslseam();
    startcount = 1;
    vl_dbunlock();
    return 0;
}

/* ---- Shut-down */

/* Unloads the loaded models from the head of the list: 0 when none is left,
 * 1 when one refused (it runs). */
static int unload_models(void)
{
    const vllifehooks *h = lifehooks;
    if (!h || !h->firstmodel)
        return 0;
    for (TRNMmodel *m = h->firstmodel(); m; m = h->firstmodel()) {
        /* A model that stays at the head after its unload would loop. */
        if (!h->unloadmodel || h->unloadmodel(m) != 0 || h->firstmodel() == m)
            return 1;
    }
    return 0;
}

static void unload_modules(void)
{
    if (lifehooks && lifehooks->unloadalldso)
        lifehooks->unloadalldso();
    vlcleardrivers();
}

static void close_domains(void)
{
    vlmsg_setdomain(nullptr);
    if (vlmcdomain)
        TNLSclosemsgdom(vlmcdomain);
    if (vlrtdomain)
        TNLSclosemsgdom(vlrtdomain);
    vlmcdomain = nullptr;
    vlrtdomain = nullptr;
}

/* The pieces kept in vlintdefs and on the heap, and the settings. */
static void drop_state(void)
{
    cleardsopath();
    freepathlist(&vlrwpath);
    freepathlist(&vlropath);
    vlclearmeman(&vlintdefs);
    vldefworkdir = nullptr;
    free(vllocaledir);
    vllocaledir = nullptr;
    vlrestrictions = 0;
    vlunrestricted = nullptr;
    vlautounload = 0;
    vlnbrunning = 0;
}

TRNM_API int TRNMfinish(void)
{
    vl_dblock();
    if (startcount != 1) {
        int result = startcount > 1 ? 0 : 1;
        if (startcount > 1)
            startcount--;
        vl_dbunlock();
        return result;
    }
    if (unload_models() != 0) {
        vl_dbunlock();
        return 1;
    }
    TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
    /* Streams first: each holds its driver's registry entry, and a module's
     * driver closes with the module's code, so both must still be there. */
    closeallstreams(nullptr);
    unload_modules();
    cleartmpdir();
    drop_state();
    close_domains();
    startcount = 0;
    TRNMfreelibpath();
    TNLSfinish();
    vlfinishdyntext();
    vl_dbunlock();
    return 0;
}
