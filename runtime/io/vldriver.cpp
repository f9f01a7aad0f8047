/*
 * The registry of I/O drivers: the runtime's built-in drivers and those that
 * modules publish, kept in one list sorted by name. The stream layer finds a
 * driver by name ("name", "module.name" or ".name" for a built-in only) and
 * holds one use of the owning module while a stream is open on it; the
 * module manager reaches the registry through vlregdrivers/vlunregdrivers
 * and lends its module services through vldrvmodops.
 */
#include <stdlib.h>
#include <string.h>

#include "vlmsg.h"
#include "vlstate.h"
#include "vlstream.h"

// Keeps driver entries in one list that stays sorted by name, and the functions that change it or
// look a driver up hold the vl_dblock lock. Registration first completes a driver's operation list
// from its base driver, then checks it and links an entry. A successful find of a module's driver
// leaves that module opened once, and vlreleasedrv gives this use back. Some of these functions
// call each other with the lock already held, so the lock has to be reentrant.
static vldrvent *g_drivers;
static const vldrvmodops *g_modops;

void vlsetdrvmodops(const vldrvmodops *ops)
{
    g_modops = ops;
}

// Null for a built-in driver, and also while no module services have been set.
static const char *owner_name(vldso *owner)
{
    return (owner && g_modops && g_modops->name) ? g_modops->name(owner) : nullptr;
}

static vldso *open_module(const char *name)
{
    return (g_modops && g_modops->open) ? g_modops->open(name) : nullptr;
}

static void release_module(vldso *dso)
{
    if (dso && g_modops && g_modops->release)
        g_modops->release(dso);
}

/* ---- Lookup ------------------------------------------------------------------ */

/* First entry named name; with must_own, the first one owned by owner. */
static vldrvent *lookup(const char *name, int must_own, vldso *owner)
{
    vldrvent *e = g_drivers;
    while (e && strcmp(e->name, name) < 0)
        e = e->next;
    while (e && strcmp(e->name, name) == 0) {
        if (!must_own || e->owner == owner)
            return e;
        e = e->next;
    }
    return nullptr;
}

// Splits at the dot the caller found: "abc.drv" gives n = 3, module "abc" and driver "drv", while
// ".mem" has an empty module part and matches only an entry without owner. On success the module
// stays open for the caller.
static vldrvent *find_qualified(const char *name, const char *dot)
{
    if (dot == name)
        return lookup(dot + 1, 1, nullptr);
    size_t n = (size_t)(dot - name);
    char *modname = (char *)malloc(n + 1);
    if (!modname)
        return nullptr;
    memcpy(modname, name, n);
    modname[n] = 0;
    vldso *dso = open_module(modname);
    free(modname);
    if (!dso)
        return nullptr;
    vldrvent *e = lookup(dot + 1, 1, dso);
    // Without an entry the caller has nothing to hand to vlreleasedrv, so the use just taken is
    // returned here.
    if (!e)
        release_module(dso);
    return e;
}

vldrvent *vlfinddrv(TRNMcontext *, const char *name)
{
    vl_dblock();
    vldrvent *e;
    // A null or empty name selects the built-in registered under "", which is the driver for plain
    // file names.
    if (!name || !*name) {
        e = lookup("", 1, nullptr);
    } else if (const char *dot = strchr(name, '.')) {
        e = find_qualified(name, dot);
    } else {
        e = lookup(name, 0, nullptr);
        if (e && e->owner) {
            // An unqualified name can hit a module's driver; its module is opened by name to take
            // the same use a qualified lookup takes. If that fails, the driver counts as not
            // found.
            const char *mn = owner_name(e->owner);
            if (!mn || !open_module(mn))
                e = nullptr;
        }
    }
    vl_dbunlock();
    return e;
}

void vlreleasedrv(vldrvent *drv)
{
    if (!drv || !drv->owner)
        return;
    vl_dblock();
    release_module(drv->owner);
    vl_dbunlock();
}

static void *find_op(const vliodriver *ops, int code)
{
    for (const vliodriver *p = ops; p && p->code > 0; p++)
        if (p->code == code)
            return p->value;
    return nullptr;
}

// The main operations come from the entry's own fields; any other code is searched in the
// operation list, giving null when absent.
void *vlgetdrvfct(vldrvent *drv, int code)
{
    if (!drv)
        return nullptr;
    switch (code) {
    case VLDRV_OPLIST:
        return drv->ops;
    case VLDRV_OWNER:
        return drv->owner;
    case VLDRV_NAME:
        return (void *)drv->name;
    case VLDRV_OPEN:
        return (void *)drv->open;
    case VLDRV_CLOSE:
        return (void *)drv->close;
    case VLDRV_READ:
        return (void *)drv->read;
    case VLDRV_WRITE:
        return (void *)drv->write;
    default:
        return find_op(drv->ops, code);
    }
}

// Pass null to start and the previous result to continue. Names beginning with '!' are passed
// over, and the outputs are left untouched at the end of the list.
vldrvent *TRNMgetnextiodrv(vldrvent *prev, const char **name,
                           const char **module, const char **syntax)
{
    vldrvent *e = prev ? prev->next : g_drivers;
    while (e && e->name[0] == '!')
        e = e->next;
    if (!e)
        return nullptr;
    if (name)
        *name = e->name;
    if (module)
        *module = owner_name(e->owner);
    if (syntax)
        *syntax = e->syntax;
    return e;
}

/* ---- Registration --------------------------------------------------------- */

static int valid_module_driver_name(const char *name)
{
    // A dot must be refused because vlfinddrv splits names at the first one.
    return strlen(name) >= 3 && !strpbrk(name, ":.`'");
}

/* Fill the null entries of a list from its base driver (first pair code 11). */
static void fill_from_base(vliodriver *ops)
{
    if (ops[0].code != VLDRV_BASE)
        return;
    vldrvent *base = vlfinddrv(nullptr, (const char *)ops[0].value);
    if (!base)
        return;
    for (vliodriver *p = ops + 1; p->code > 0; p++)
        if (!p->value)
            p->value = vlgetdrvfct(base, p->code);
    vlreleasedrv(base);
}

// Stops before the first equal name, so a newer entry precedes older ones and wins an unqualified
// lookup. A module's "mem" hides the built-in, which ".mem" still reaches.
static void insert_sorted(vldrvent *e)
{
    vldrvent **p = &g_drivers;
    while (*p && strcmp((*p)->name, e->name) < 0)
        p = &(*p)->next;
    e->next = *p;
    *p = e;
}

/* Make an entry from a list; null (with message 66) when it lacks the
 * needed operations. Null values are absent entries, not list ends. */
static vldrvent *make_entry(vldso *owner, const char *ownername, const char *name,
                            vliodriver *ops)
{
    void *op[8] = {};
    // Only codes 1 to 7 have a slot in op; higher ones remain reachable through the kept list.
    for (const vliodriver *p = ops; p->code > 0; p++)
        if (p->code <= 7 && p->value)
            op[p->code] = p->value;
    if (!op[VLDRV_OPEN] || (!op[VLDRV_READ] && !op[VLDRV_WRITE] &&
                            !op[VLDRV_INITFROM] && !op[VLDRV_INITTO])) {
        vlerror(nullptr, VLE_DRIVER_REJECTED, ownername ? ownername : "", name,
                vlrttext("missing functions"));
        return nullptr;
    }
    vldrvent *e = (vldrvent *)calloc(1, sizeof(vldrvent));
    if (!e) {
        vlerror(nullptr, VLE_NOMEM);
        return nullptr;
    }
    // Name and list are kept by pointer, so both must outlive the entry.
    e->name = name;
    e->syntax = (const char *)op[VLDRV_SYNTAX];
    e->owner = owner;
    e->ops = ops;
    e->open = (vldrv_openfct)op[VLDRV_OPEN];
    e->close = (vldrv_closefct)op[VLDRV_CLOSE];
    e->read = (vliofct)op[VLDRV_READ];
    e->write = (vliofct)op[VLDRV_WRITE];
    return e;
}

void vlregdrivers(vldso *owner, const char *ownername, const vldrvdecl *list)
{
    if (!list)
        return;
    vl_dblock();
    for (const vldrvdecl *d = list; d->name && d->ops; d++) {
        // Built-ins skip the name check, which would refuse "" and "cb" as too short.
        if (owner && !valid_module_driver_name(d->name)) {
            vlerror(nullptr, VLE_DRIVER_REJECTED, ownername ? ownername : "",
                    d->name, vlrttext("name not valid"));
            continue;
        }
        // Must precede make_entry, so that inherited operations count when it checks for missing
        // ones.
        fill_from_base(d->ops);
        vldrvent *e = make_entry(owner, ownername, d->name, d->ops);
        if (e)
            insert_sorted(e);
    }
    vl_dbunlock();
}

void initdrivers(const vldrvdecl *builtins)
{
    vl_dblock();
    // A repeated call changes nothing while the list has entries.
    if (!g_drivers)
        vlregdrivers(nullptr, nullptr, builtins);
    vl_dbunlock();
}

void vlunregdrivers(vldso *owner)
{
    vl_dblock();
    for (vldrvent **p = &g_drivers; *p;) {
        vldrvent *e = *p;
        // After an unlink p stays put, since it already points at the following entry; adjacent
        // entries of one owner are thus all removed.
        if (e->owner == owner) {
            *p = e->next;
            free(e);
        } else {
            p = &e->next;
        }
    }
    vl_dbunlock();
}

void vlcleardrivers(void)
{
    vl_dblock();
    while (g_drivers) {
        vldrvent *e = g_drivers;
        g_drivers = e->next;
        free(e);
    }
    vl_dbunlock();
}
