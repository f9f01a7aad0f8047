/*
 * The module manager: loading modules from the search path, checking what
 * their init entries report, the list of module records with use counts and
 * numbers, ageing and unloading, static registration and preloading. Every
 * function here runs under dblock: the public ones take it, the vl ones
 * expect their caller to hold it. The manager lends its services to the
 * driver registry (module.driver names), to the model layer (module numbers,
 * dropping uses) and to start-up and shut-down through their seams.
 */
#include "vldso.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plat_dl.h"
#include "vlbimsig.h"
#include "vlbind.h"
#include "vldsopath.h"
#include "vlinit.h"
#include "vlmem.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlpath.h"
#include "vlrefcheck.h"
#include "vlstate.h"
#include "vlstream.h"

#define DSO_EXT "dso"
#define DSO_ERRTEXT_SIZE 512
#define DSO_OSNAME_SIZE 4096
#define VERSION_MASK 0x3FFFFFFF

vldso *vldsolist;

static void install_seams(void);

/* ---- Pieces of vlintdefs ------------------------------------------------- */

/* Texts take whole words, so that the records cut after them stay
 * aligned. */
static uint32_t text_size(const char *text)
{
    return ((uint32_t)strlen(text) + 4) & ~3u;
}

static char *copy_text(const char *text)
{
    char *copy = (char *)vlallocmem(&vlintdefs, text_size(text), 0);
    memcpy(copy, text, strlen(text) + 1);
    return copy;
}

static void free_text(char *text)
{
    if (text)
        vlrecyclemem(&vlintdefs, text, text_size(text));
}

/* ---- Services of an interface record ------------------------------------- */

/* The first entry of that code; a null value counts as not offered. */
static void *interf_service(const TRNMdsointer *interf, int code)
{
    if (!interf || !interf->services)
        return nullptr;
    for (int i = 0; i < interf->nbserv; i++)
        if (interf->services[i].code == code)
            return interf->services[i].value;
    return nullptr;
}

static void call_onunload(const TRNMdsointer *interf)
{
    TRNMsrvonunload fn = (TRNMsrvonunload)interf_service(interf, TRNM_SRV_ONUNLOAD);
    if (fn)
        fn();
}

void *vlfindsvc(vldso *dso, int code)
{
    if (!dso)
        return nullptr;
    if (code == TRNM_SRV_PARAM)
        return (void *)dso->paramsvc;
    return interf_service(dso->interf, code);
}

TRNMdsointer *vlgetdsointer(vldso *dso, TRNMdsotyp **types)
{
    if (!dso)
        return nullptr;
    if (types)
        *types = dso->types;
    return dso->interf;
}

TRNMdsotyp *vlfindtype(vldso *dso, int code)
{
    if (!dso || !dso->interf || !dso->types)
        return nullptr;
    for (int i = 0; i < dso->interf->nbtypes; i++)
        if (dso->types[i].code == code)
            return &dso->types[i];
    return nullptr;
}

/* ---- Calling an init entry ----------------------------------------------- */

typedef struct dsoreport {
    int interver;
    int libver;
    TRNMdsointer *interf;
} dsoreport;

/* 0 when init succeeded and left a description; the caller reports. */
static int call_init(TRNMdsoinitfct init, dsoreport *rep)
{
    rep->interver = 0;
    rep->libver = 0;
    rep->interf = nullptr;
    if (init(vlgetnifct(), &rep->interver, &rep->libver, &rep->interf) != 0)
        return 1;
    /* A module that succeeds without a description cannot be used. */
    return rep->interf ? 0 : 1;
}

static int interface_supported(int interver)
{
    return interver / 1000 == TRNM_NIVERS / 1000 && interver <= TRNM_NIVERS;
}

/* ---- Finding the file on the search path --------------------------------- */

/* A directory that held a file the system failed to load, and why. */
typedef struct loadfail {
    char *path;
    char *text;
    struct loadfail *next;
} loadfail;

static void keep_failure(loadfail ***tail, const char *path, const char *text)
{
    loadfail *f = (loadfail *)calloc(1, sizeof *f);
    if (!f)
        return;
    f->path = strdup(path);
    f->text = strdup(text);
    **tail = f;
    *tail = &f->next;
}

/* Frees the kept failures, reporting each first when report is set. */
static void drop_failures(loadfail *f, int report, TRNMcontext *ctx)
{
    while (f) {
        loadfail *next = f->next;
        if (report)
            vlerror(ctx, VLE_OS_LOAD, f->path ? f->path : "", f->text ? f->text : "");
        free(f->path);
        free(f->text);
        free(f);
        f = next;
    }
}

/* Module names name files inside the module directories only: a name with
 * a '/' would reach any file of the system, so it is never looked for. */
static int valid_module_name(const char *name)
{
    return name && name[0] && !strchr(name, '/');
}

/* Loads the first loadable file of the module on the path; null when none,
 * with the failures of the directories tried kept in *fails. */
static plat_dl *search_path(const char *fname, char **founddir, loadfail **fails)
{
    loadfail **tail = fails;
    size_t fnlen = strlen(fname);
    for (vldirrec *d = vldsodirs; d; d = d->next) {
        if (d->flags & VLDSODIR_EXCLUDED)
            continue;
        size_t n = strlen(d->dir) + fnlen + 2;
        char *path = (char *)malloc(n);
        if (!path)
            continue;
        snprintf(path, n, "%s%c%s", d->dir, '/', fname);
        if (!plat_dl_isfile(path)) {
            free(path);
            continue;
        }
        char err[DSO_ERRTEXT_SIZE];
        plat_dl *lib = plat_dl_open(path, err, sizeof err);
        if (lib) {
            free(path);
            *founddir = d->dir;
            return lib;
        }
        keep_failure(&tail, path, err);
        free(path);
    }
    return nullptr;
}

/* The outcome of a load from the search path. */
typedef struct dsoload {
    plat_dl *handle;
    const char *dir; /* inside the search path's text */
    dsoreport rep;
} dsoload;

static TRNMdsoinitfct find_init(plat_dl *lib, const char *name)
{
    size_t n = strlen(name) + sizeof "_init";
    char *sym = (char *)malloc(n);
    if (!sym)
        return nullptr;
    snprintf(sym, n, "%s_init", name);
    TRNMdsoinitfct init = (TRNMdsoinitfct)plat_dl_sym(lib, sym);
    free(sym);
    return init;
}

/* Init, interface and restriction checks of a library loaded from the
 * file path; a library without a module's init function is named by its
 * file, the other refusals by the module's name. */
static int check_library(TRNMcontext *ctx, const char *name, const char *path, dsoload *out)
{
    TRNMdsoinitfct init = find_init(out->handle, name);
    if (!init) {
        vlerror(ctx, VLE_NOT_DSO, path ? path : name);
        return VLDSO_NOTDSO;
    }
    if (call_init(init, &out->rep) != 0) {
        vlerror(ctx, VLE_MODULE_INIT, name);
        return VLDSO_INITFAILED;
    }
    if (!interface_supported(out->rep.interver)) {
        call_onunload(out->rep.interf);
        vlerror(ctx, VLE_MODULE_INTERFACE, name);
        return VLDSO_INTERFACE;
    }
    if (vlrestrictions != 0) {
        TRNMsrvrestrict fn =
            (TRNMsrvrestrict)interf_service(out->rep.interf, TRNM_SRV_RESTRICT);
        if (!fn || fn(vlrestrictions) != 0) {
            call_onunload(out->rep.interf);
            vlerror(ctx, VLE_MODULE_RESTRICTED, name);
            return VLDSO_RESTRICTED;
        }
    }
    return VLDSO_LOADED;
}

/* Loads a module from the search path: VLDSO_* with out filled on success.
 * A refused or failed module leaves no loaded library behind. */
static int load_from_path(TRNMcontext *ctx, const char *name, dsoload *out)
{
    memset(out, 0, sizeof *out);
    loadfail *fails = nullptr;
    char *fname = nullptr;
    if (valid_module_name(name)) {
        fname = (char *)malloc(strlen(name) + sizeof "." DSO_EXT);
        if (fname) {
            strcpy(fname, name);
            vlnormfname(fname, DSO_EXT, 0);
        }
    }
    char *dir = nullptr;
    out->handle = fname ? search_path(fname, &dir, &fails) : nullptr;
    if (!out->handle) {
        free(fname);
        drop_failures(fails, 1, ctx);
        vlerror(ctx, VLE_MODULE_NOT_FOUND, name ? name : "");
        return VLDSO_NOTFOUND;
    }
    drop_failures(fails, 0, ctx); /* a later directory loaded it */
    out->dir = dir;
    size_t n = strlen(dir) + strlen(fname) + 2;
    char *path = (char *)malloc(n);
    if (path)
        snprintf(path, n, "%s%c%s", dir, '/', fname);
    free(fname);
    int result = check_library(ctx, name, path, out);
    free(path);
    if (result != VLDSO_LOADED) {
        plat_dl_close(out->handle);
        out->handle = nullptr;
    }
    /* The library and what its start loaded brought static data of their
     * own, which the checks of the code's cells must know. */
    vlmaps_changed();
    return result;
}

/* ---- Records ------------------------------------------------------------ */

vldso *vlfinddsorec(const char *name)
{
    if (!name)
        return nullptr;
    for (vldso *r = vldsolist; r; r = r->next)
        if (strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

static int number_in_use(int number)
{
    for (vldso *r = vldsolist; r; r = r->next)
        if (r->number == number)
            return 1;
    return 0;
}

/* The number of a new module: below the smallest when that is above 0,
 * above the largest when 0 to the largest are all taken, else the smallest
 * free one. */
static int next_number(void)
{
    if (!vldsolist)
        return 0;
    int lo = vldsolist->number, hi = vldsolist->number, count = 0;
    for (vldso *r = vldsolist; r; r = r->next) {
        if (r->number < lo)
            lo = r->number;
        if (r->number > hi)
            hi = r->number;
        count++;
    }
    if (lo > 0)
        return lo - 1;
    if (hi == count - 1)
        return hi + 1;
    int n = 0;
    while (number_in_use(n))
        n++;
    return n;
}

/* The service-7 getter: the runtime's matrix interface for a module. */
static void *matrixif_table;

void vlsetmatrixif(void *table)
{
    matrixif_table = table;
}

int vlmatrixifgetter(void *user, int, int, void **table)
{
    vldso *dso = (vldso *)user;
    if (!dso)
        return 0;
    if (table)
        *table = matrixif_table;
    return 2;
}

static void publish_services(vldso *r)
{
    TRNMsrvmatrixif mif = (TRNMsrvmatrixif)vlfindsvc(r, TRNM_SRV_MATRIXIF);
    if (mif)
        mif(vlmatrixifgetter, r);
    const vldrvdecl *drivers = (const vldrvdecl *)vlfindsvc(r, TRNM_SRV_DRIVERS);
    if (drivers)
        vlregdrivers(r, r->name, drivers);
}

/* A new record at the head of the list, its services published. */
static vldso *create_record(TRNMcontext *ctx, const char *name, const char *dir,
                            plat_dl *handle, const dsoreport *rep)
{
    install_seams();
    vldso *r = (vldso *)vlallocmem(&vlintdefs, sizeof(vldso), 1);
    r->name = copy_text(name);
    r->dir = dir ? copy_text(dir) : nullptr;
    r->version = rep->libver & VERSION_MASK;
    if (r->version != rep->libver)
        vlerror(ctx, VLW_VERSION_TRUNCATED, name);
    r->handle = handle;
    r->users = 0;
    r->pinned = 0;
    r->interf = rep->interf;
    r->types = rep->interf->types;
    r->number = next_number();
    r->paramsvc = (TRNMsrvparam)interf_service(rep->interf, TRNM_SRV_PARAM);
    r->next = vldsolist;
    vldsolist = r;
    publish_services(r);
    return r;
}

/* Unload a record that is already out of the list. */
static void unload_record(vldso *r)
{
    if (vlfindsvc(r, TRNM_SRV_DRIVERS))
        vlunregdrivers(r);
    call_onunload(r->interf);
    if (r->handle) {
        plat_dl_close(r->handle);
        vlmaps_changed();
    }
    free_text(r->dir);
    free_text(r->name);
    vlrecyclemem(&vlintdefs, r, sizeof(vldso));
}

void vlunloadalldso(void)
{
    while (vldsolist) {
        vldso *r = vldsolist;
        vldsolist = r->next;
        unload_record(r);
    }
}

/* ---- Opening and closing ------------------------------------------------ */

/* Walks the list to the record of that name, ageing the unused records
 * passed on the way (a pinned module keeps its use and never ages). */
static vldso *find_and_age(const char *name)
{
    vldso **link = &vldsolist;
    while (*link) {
        vldso *r = *link;
        if (strcmp(r->name, name) == 0)
            return r;
        if (vlautounload && r->users < 1 && !r->pinned && --r->users < VLDSO_AGE_LIMIT) {
            *link = r->next;
            unload_record(r);
            continue;
        }
        link = &r->next;
    }
    return nullptr;
}

static int version_refused(vldso *r, int required)
{
    TRNMsrvvercheck check = (TRNMsrvvercheck)vlfindsvc(r, TRNM_SRV_VERCHECK);
    if (check)
        return check(required) != 0;
    return r->version / 1000000 != required / 1000000 || required > r->version;
}

static void report_version(TRNMcontext *ctx, const vldso *r, int required)
{
    vlerror(ctx, VLE_MODULE_VERSION, r->name, r->version / 1000000,
            r->version / 1000 % 1000, r->version % 1000, required / 1000000,
            required / 1000 % 1000, required % 1000);
}

vldso *vlopendso(TRNMcontext *ctx, const char *name, int *reqver)
{
    if (!name || !vlisstarted())
        return nullptr;
    vldso *r = find_and_age(name);
    if (!r) {
        dsoload ld;
        if (load_from_path(ctx, name, &ld) != VLDSO_LOADED)
            return nullptr;
        r = create_record(ctx, name, ld.dir, ld.handle, &ld.rep);
    }
    r->users = (r->users > 0 ? r->users : 0) + 1;
    int required = reqver ? *reqver : 0;
    if (required == 0) {
        if (reqver)
            *reqver = r->version;
        return r;
    }
    if (!version_refused(r, required))
        return r;
    report_version(ctx, r, required);
    vlclosedso(name); /* the check may have run module code: find it again */
    return nullptr;
}

void vlclosedso(const char *name)
{
    vldso *r = vlfinddsorec(name);
    if (r)
        r->users--;
}

vldso *vlopendso_locked(TRNMcontext *ctx, const char *name, void **table)
{
    vl_dblock();
    int required = 0;
    vldso *r = vlopendso(ctx, name, &required);
    if (table)
        *table = r ? vlfindsvc(r, TRNM_SRV_MODTABLE) : nullptr;
    vl_dbunlock();
    return r;
}

void vlclosedso_locked(const char *name)
{
    vl_dblock();
    vlclosedso(name);
    vl_dbunlock();
}

/* ---- Public entries ------------------------------------------------------ */

static void pin(vldso *r)
{
    r->users = (r->users > 0 ? r->users : 0) + 1;
    r->pinned = 1;
}

static int register_static(const char *name, TRNMdsoinitfct init)
{
    dsoreport rep;
    if (call_init(init, &rep) != 0) {
        vlerror(nullptr, VLE_MODULE_INIT, name);
        return 2;
    }
    if (!interface_supported(rep.interver)) {
        call_onunload(rep.interf);
        vlerror(nullptr, VLE_MODULE_INTERFACE, name);
        return 3;
    }
    pin(create_record(nullptr, name, nullptr, nullptr, &rep));
    return 0;
}

static int pin_from_path(const char *name)
{
    dsoload ld;
    switch (load_from_path(nullptr, name, &ld)) {
    case VLDSO_LOADED:
        break;
    case VLDSO_NOTFOUND:
    case VLDSO_NOTDSO:
        return 4;
    case VLDSO_INTERFACE:
        return 3;
    default:
        return 2;
    }
    pin(create_record(nullptr, name, ld.dir, ld.handle, &ld.rep));
    return 0;
}

TRNM_API int TRNMregstatdso(const char *name, TRNMdsoinitfct init)
{
    if (!name || !name[0])
        return 4;
    vl_dblock();
    int result;
    vldso *r = vlfinddsorec(name);
    if (!vlisstarted()) {
        result = 2;
    } else if (r && init) {
        vlerror(nullptr, VLE_STATIC_REREGISTER, name);
        result = 1;
    } else if (r) {
        if (!r->pinned)
            pin(r);
        result = 0;
    } else {
        result = init ? register_static(name, init) : pin_from_path(name);
    }
    vl_dbunlock();
    return result;
}

TRNM_API vldso *TRNMpreloaddso(const char *name)
{
    if (!name)
        return nullptr;
    vl_dblock();
    int required = 0;
    vldso *r = vlopendso(nullptr, name, &required);
    if (r)
        vlclosedso(name);
    vl_dbunlock();
    return r;
}

TRNM_API void TRNMautounloaddso(int flag)
{
    vl_dblock();
    vlautounload = flag;
    vl_dbunlock();
}

TRNM_API void TRNMflushdso(void)
{
    vl_dblock();
    for (vldso **link = &vldsolist; *link;) {
        vldso *r = *link;
        if (r->users <= 0 && !r->pinned) {
            *link = r->next;
            unload_record(r);
        } else {
            link = &r->next;
        }
    }
    vl_dbunlock();
}

TRNM_API vldso *TRNMfinddso(const char *name)
{
    vl_dblock();
    vldso *r = vlfinddsorec(name);
    vl_dbunlock();
    return r;
}

TRNM_API vldso *TRNMgetnextdso(vldso *prev)
{
    return prev ? prev->next : vldsolist;
}

/* ---- Seams ------------------------------------------------------------- */

static vldso *drv_open(const char *name)
{
    int required = 0;
    return vlopendso(nullptr, name, &required);
}

static void drv_release(vldso *dso)
{
    vlclosedso(dso->name);
}

static const char *drv_name(vldso *dso)
{
    return dso->name;
}

static const vldrvmodops drvmodops = {drv_open, drv_release, drv_name};

static int model_dsonumber(const char *name, int len)
{
    for (vldso *r = vldsolist; r; r = r->next)
        if (strncmp(r->name, name, (size_t)len) == 0 && r->name[len] == '\0')
            return r->number;
    return -1;
}

static const vlmodelmodops modelmodops = {model_dsonumber, vlclosedso, vlcallfct};

static int life_anydso(void)
{
    return vldsolist != nullptr;
}

/* The life-cycle table is shared with the model layer: copy what is there
 * and fill in the module entries. */
static void install_lifehooks(void)
{
    static vllifehooks hooks;
    const vllifehooks *cur = vlgetlifehooks();
    if (cur == &hooks && hooks.unloadalldso)
        return;
    if (cur && cur != &hooks)
        hooks = *cur;
    hooks.anydso = life_anydso;
    hooks.unloadalldso = vlunloadalldso;
    vlsetlifehooks(&hooks);
}

/* Called under dblock before the first record exists. */
static void install_seams(void)
{
    install_lifehooks();
    vlsetdrvmodops(&drvmodops);
    vlsetmodelmodops(&modelmodops);
}

/* Names "module.driver" must reach the manager before any module is
 * loaded; the setter only stores the table. */
PLAT_ON_LOAD(dso_install_drvmodops)
{
    vlsetdrvmodops(&drvmodops);
}

/* ---- The signature module's seam ------------------------------------------------- */

/* What compiled-model files need of the module manager: the signature
 * module opened by name with no version requirement, its table for other
 * modules, and the end of that use. */
static void *seam_open(TRNMcontext *ctx, const char *name)
{
    vl_dblock();
    int required = 0;
    vldso *r = vlopendso(ctx, name, &required);
    vl_dbunlock();
    return r;
}

static void **seam_table(TRNMcontext *, void *dso)
{
    return (void **)vlfindsvc((vldso *)dso, TRNM_SRV_MODTABLE);
}

static void seam_close(TRNMcontext *, void *dso)
{
    vl_dblock();
    vlclosedso(((vldso *)dso)->name);
    vl_dbunlock();
}

void vlinstallsslseam(void)
{
    static const vlsslseam seam = {seam_open, seam_table, seam_close};
    vlsetsslseam(&seam);
}
