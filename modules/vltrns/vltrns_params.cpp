/*
 * Control parameters of the optimizer module by name and by number: the
 * lookup by name (the module's table through its name index, then the
 * optimizer library's own list by its names without regard to case), the
 * enumeration of the table's visible rows, and the getter and setter that
 * the runtime calls with a parameter number: module parameters kept in
 * the context or the current problem's record, optimizer controls and
 * attributes read and written on the record's active optimizer problem.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "vltrns.h"

// Turns a parameter name into a number and moves values between that number and the runtime's
// stack. A number below VLTRNS_NBPARAMS is a row of the module's table; one from LIBPARAM_BASE up
// is an optimizer id with that base added. The getter and setter both take the current record,
// then branch on the row's PR_MODULE flag or go to the optimizer's own list. The lookup and the
// setter share the same restriction tests, so a change to those affects both ways in.
#define PREFIX "trns_"
#define PREFIXLEN 5
// Keeps library ids apart from table rows: id 8005 is handed out as 18005 and the getter and
// setter subtract the base again. The table has to stay below 10000 rows, because the row range is
// tested first.
#define LIBPARAM_BASE 10000
#define PATHBUF 1024

/* Module parameter numbers. */
enum {
    // The values count from 0 in this order and are compared with a row's number field, not with
    // its index in the table.
    MP_LOADNAMES, MP_PROBLEM, MP_CBLOG, MP_PROBNAME, MP_COLORDER, MP_VERBOSE, MP_ENUMMAXSOL,
    MP_ENUMDUPLPOL, MP_ENUMSOLS, MP_IREFSLN, MP_ISELSOL, MP_ENUMSTORSLAK, MP_FULLVERSION,
    MP_TUNERMETHODFILE, MP_TUNEROUTPUTPATH, MP_TUNERMODE
};

static int table_typeword(const trnsparam *p)
{
    int w = p->type | TRNM_CPAR_READ;
    // The setter refuses rows with either of these flags, so the type word must not offer writing
    // for them.
    if (!(p->flags & (PR_ATTRIB | PR_READONLY)))
        w |= TRNM_CPAR_WRITE;
    return w;
}

/* Type word of an entry of the optimizer's list, 0 when it is no parameter. */
static int lib_typeword(int flags)
{
    int w = flags & TRNS_PF_INT ? PT_INT : flags & TRNS_PF_DBL ? PT_REAL
                                         : flags & TRNS_PF_STR ? PT_TEXT : 0;
    if (!w)
        return 0;
    if (flags & TRNS_PF_READ)
        w |= TRNM_CPAR_READ;
    if (flags & TRNS_PF_WRITE)
        w |= TRNM_CPAR_WRITE;
    return w;
}

/* Restricted runs also keep the host's solution reference away from the
 * model: the module would read through the address it holds. */
static int restricted_row(const trnsparam *p)
{
    // The solution reference is matched by number only on module rows, since an optimizer control
    // could carry the same number.
    return (p->flags & PR_RESTRICTED) ||
           ((p->flags & PR_MODULE) && p->number == MP_IREFSLN);
}

/* A restricted run of a model not compiled for debugging: the compiled
 * model reaches the setter by number, so the setter applies the same
 * refusal as the lookup by name. */
static int restricted_run(const trnsctx *tc)
{
    // All three conditions are needed; a null context counts as unrestricted.
    return vltrns_restrict40 && tc && (tc->flags & CF_NOTDEBUG);
}

// Binary search over the half-open range lo to hi of the name index, which must be in strcmp
// order. For "trns_verbose" the text compared is "verbose". Entries before vltrns_firstvisible are
// never reached, so hidden rows cannot be found by name.
static int find_in_table(const char *rest)
{
    int lo = vltrns_firstvisible, hi = VLTRNS_NBPARAMS;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int row = vltrns_nameindex[mid];
        int c = strcmp(rest, vltrns_params[row].name + PREFIXLEN);
        if (c == 0)
            return row;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

// The same search, but the order must be that of strcasecmp. The result is a position shared by
// vltrns_canames, vltrns_caflags and vltrns_caids, not the optimizer's id.
static int find_in_library(const char *rest)
{
    int lo = 0, hi = vltrns_cacount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int k = vltrns_casorted[mid];
        int c = strcasecmp(rest, vltrns_canames[k]);
        if (c == 0)
            return k;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

int vltrns_findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    // Only a lookup made for setting is restricted; other lookups still find the parameter.
    int restricted = why == TRNM_PARAM_SET && restricted_run(tc);
    if (!name || strncmp(name, PREFIX, PREFIXLEN) != 0)
        return -1;
    const char *rest = name + PREFIXLEN;
    // The table is asked first, so its row wins over a library entry of the same name.
    int row = find_in_table(rest);
    if (row >= 0) {
        if (restricted && restricted_row(&vltrns_params[row]))
            return -1;
        if (type)
            *type = table_typeword(&vltrns_params[row]);
        return row;
    }
    // No library parameter can be set in a restricted run, so the search is skipped; the setter
    // refuses the same range.
    if (restricted)
        return -1;
    int k = find_in_library(rest);
    if (k < 0)
        return -1;
    int w = lib_typeword(vltrns_caflags[k]);
    if (!w)
        return -1;
    if (type)
        *type = w;
    return LIBPARAM_BASE + vltrns_caids[k];
}

// The reference is a position disguised as a pointer: null starts the walk and each call returns
// the position plus one. With 50 rows the last one returns 50, and the call made with 50 returns
// null and ends it. Library parameters are not listed.
void *vltrns_nextparam(void *ref, const char **name, const char **desc, int *type)
{
    intptr_t pos = (intptr_t)ref;
    if (pos >= VLTRNS_NBPARAMS || pos < 0)
        return nullptr;
    if (pos == 0)
        pos = vltrns_firstvisible;
    const trnsparam *p = &vltrns_params[vltrns_nameindex[pos]];
    if (name)
        *name = p->name;
    if (desc)
        *desc = "";
    if (type)
        *type = table_typeword(p);
    return (void *)(pos + 1);
}

/* ---- Reading ------------------------------------------------------------------------- */

typedef int (*strgetter)(TRNSprob p, int id, char *buf, int size, int *len);

/* A text of the optimizer, read in two steps, as a dictionary text. */
static const char *read_text(TRNMcontext *ctx, TRNSprob p, int id, strgetter get)
{
    // The first call passes no buffer and only asks for the length, which counts the terminating
    // zero, so 1 means empty. A failed read or allocation also gives the empty word, and callers
    // cannot tell it from an empty value.
    int len = 0;
    if (get(p, id, nullptr, 0, &len) != 0 || len <= 1)
        return vltrns_ni->vldictword(ctx, "");
    char *buf = (char *)malloc((size_t)len);
    if (!buf)
        return vltrns_ni->vldictword(ctx, "");
    const char *s = get(p, id, buf, len, &len) == 0 ? vltrns_ni->vldictword(ctx, buf)
                                                    : vltrns_ni->vldictword(ctx, "");
    free(buf);
    return s;
}

// A null pointer is written as "0", because the # flag adds no 0x to zero; parse_hex accepts both
// forms.
static const char *hex_text(TRNMcontext *ctx, const void *p)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%#lx", (unsigned long)(uintptr_t)p);
    return vltrns_ni->vldictword(ctx, buf);
}

/* Selects the solution the host's reference record names (its first
 * integer), as selectsol does; -1 when there is none or it fails. */
static int read_iselsol(TRNMcontext *ctx, trnsctx *tc, trnsprob *rec)
{
    if (!tc->irefsln)
        return -1;
    // The host's address is read afresh each time, so the record behind it must still exist and
    // begin with a 32-bit integer.
    int n = *(const int32_t *)tc->irefsln;
    return vltrns_selectsol(ctx, rec, n) ? -1 : n;
}

static void get_module(TRNMcontext *ctx, trnsctx *tc, trnsprob *rec, int num, TRNMcell *c)
{
    switch (num) {
    case MP_LOADNAMES: c->i = (rec->flags & PF_LOADNAMES) != 0; break;
    case MP_VERBOSE: c->i = (rec->flags & PF_VERBOSE) != 0; break;
    case MP_PROBLEM:
    {
        /* the problem, the last enumeration's enumerator and its pool ("0"
           for none); written anew whenever one of them changed */
        char buf[80];
        snprintf(buf, sizeof buf, "%#lx %#lx %#lx", (unsigned long)(uintptr_t)rec->activeprob,
                 (unsigned long)(uintptr_t)rec->mse, (unsigned long)(uintptr_t)rec->msp);
        // Comparing with the kept text lets an unchanged state return the same word again. With no
        // enumeration the last two fields are "0".
        if (!rec->problemtext || strcmp(rec->problemtext, buf) != 0)
            rec->problemtext = vltrns_ni->vldictword(ctx, buf);
        c->s = rec->problemtext;
        break;
    }
    case MP_CBLOG: c->s = hex_text(ctx, tc->cblog); break;
    case MP_IREFSLN: c->s = hex_text(ctx, tc->irefsln); break;
    case MP_PROBNAME:
        // The default name is made on first reading and kept, so later reads and set_probname see
        // the same one.
        if (!rec->probname)
            rec->probname = vltrns_defprobname(ctx, rec);
        c->s = rec->probname;
        break;
    case MP_COLORDER: c->i = rec->colorder; break;
    case MP_ENUMMAXSOL: c->i = rec->enummaxsol; break;
    case MP_ENUMDUPLPOL: c->i = rec->enumduplpol; break;
    case MP_ENUMSTORSLAK: c->i = rec->enumstorslak; break;
    case MP_ENUMSOLS: c->i = vltrns_enumsols(rec); break;
    case MP_ISELSOL: c->i = read_iselsol(ctx, tc, rec); break;
    case MP_FULLVERSION: c->s = vltrns_ni->vldictword(ctx, vltrns_libversion); break;
    case MP_TUNERMETHODFILE:
        c->s = read_text(ctx, rec->activeprob, CTL_TUNERMETHOD, TRNSgetstrcontrol);
        break;
    case MP_TUNEROUTPUTPATH: c->s = vltrns_ni->vldictword(ctx, tc->tuneroutputpath); break;
    case MP_TUNERMODE: c->i = tc->tunermode; break;
    }
}

static void get_optimizer(TRNMcontext *ctx, TRNSprob p, const trnsparam *row, TRNMcell *c)
{
    int attrib = row->flags & PR_ATTRIB;
    int v = 0;
    switch (row->type) {
    case PT_INT:
    case PT_BOOL:
        if (attrib)
            TRNSgetintattrib(p, row->number, &v);
        else
            TRNSgetintcontrol(p, row->number, &v);
        // Booleans are reduced to 0 or 1 on reading, so a control holding 5 reads as 1.
        c->i = row->type == PT_BOOL ? v != 0 : v;
        break;
    case PT_REAL:
        if (attrib)
            TRNSgetdblattrib(p, row->number, &c->r);
        else
            TRNSgetdblcontrol(p, row->number, &c->r);
        break;
    default:
        c->s = read_text(ctx, p, row->number, attrib ? TRNSgetstrattrib : TRNSgetstrcontrol);
        break;
    }
}

/* A parameter of the optimizer's own list; 0 or 1 when it cannot be read. */
static int get_library(TRNMcontext *ctx, TRNSprob p, int id, TRNMcell *c)
{
    int f = 0;
    // The flags come from the problem itself, not from the list used by the lookup, so a number
    // that did not come from the lookup is checked too.
    if (TRNSgetparamflags(p, nullptr, id, &f) != 0 || !(f & TRNS_PF_READ))
        return 1;
    int control = f & TRNS_PF_CONTROL;
    if (f & TRNS_PF_INT) {
        if (control)
            TRNSgetintcontrol(p, id, &c->i);
        else
            TRNSgetintattrib(p, id, &c->i);
    } else if (f & TRNS_PF_DBL) {
        if (control)
            TRNSgetdblcontrol(p, id, &c->r);
        else
            TRNSgetdblattrib(p, id, &c->r);
    } else if (f & TRNS_PF_STR) {
        c->s = read_text(ctx, p, id, control ? TRNSgetstrcontrol : TRNSgetstrattrib);
    } else {
        return 1;
    }
    return 0;
}

// Replaces the number on top of the stack by the value. On an error the number is gone and nothing
// is pushed.
int vltrns_getpar(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    int n = TRNM_POP_INT(ctx);
    trnsprob *rec = vltrns_current(ctx, tc);
    TRNMcell c;
    // Clears the whole cell, so a getter that fills only one member leaves no stray bytes in the
    // rest.
    memset(&c, 0, sizeof c);
    int bad = !rec;
    // Negative numbers and those between the table's end and LIBPARAM_BASE match neither branch
    // and end as errors.
    if (!bad && n >= 0 && n < VLTRNS_NBPARAMS) {
        const trnsparam *row = &vltrns_params[n];
        if (row->flags & PR_MODULE)
            get_module(ctx, tc, rec, row->number, &c);
        else
            get_optimizer(ctx, rec->activeprob, row, &c);
    } else if (!bad && n >= LIBPARAM_BASE) {
        bad = get_library(ctx, rec->activeprob, n - LIBPARAM_BASE, &c);
    } else {
        bad = 1;
    }
    if (bad) {
        vltrns_error(ctx, TRNSMSG_WRONG_CONTROL_PARAMETER);
        return TRNM_RT_ERROR;
    }
    *++TRNM_TOP(ctx) = c;
    return TRNM_RT_OK;
}

/* ---- Writing ------------------------------------------------------------------------- */

static void *parse_hex(const char *s)
{
    // Base 16 accepts text with or without 0x. A null text or "0" gives a null pointer, which is
    // how a reference is cleared.
    return s ? (void *)(uintptr_t)strtoul(s, nullptr, 16) : nullptr;
}

static void set_cblog(trnsctx *tc, TRNMcontext *ctx, void *h)
{
    int had = tc->cblog != nullptr;
    // Stored before the loop below, because vltrns_callhook reads the hook from the context.
    tc->cblog = h;
    // Only the change from no hook to a hook announces the existing problems as created; replacing
    // or clearing one calls nothing.
    if (had || !h)
        return;
    for (trnsprob *rec = tc->probs; rec; rec = rec->next)
        vltrns_callhook(tc, ctx, rec->optprob, HOOK_CREATED);
}

static int is_loaded(trnsprob *rec)
{
    // Stays 0 if the attribute cannot be read, so the problem then counts as not loaded.
    int st = 0;
    TRNSgetintattrib(rec->activeprob, ATT_PRESOLVESTATE, &st);
    return st & TRNS_PS_LOADED;
}

static void remove_named(TRNMcontext *ctx, const char *name)
{
    static const char *const exts[] = {".glb", ".ctp", ".sol"};
    // The 8 spare bytes hold the extension: a name of 1023 characters, 4 more and the terminator
    // take 1028 of 1032.
    char buf[PATHBUF + 8];
    for (const char *ext : exts) {
        snprintf(buf, sizeof buf, "%s%s", name, ext);
        vltrns_ni->vlfremove(ctx, buf);
    }
}

static void set_probname(TRNMcontext *ctx, trnsprob *rec, const char *t)
{
    const char *c = rec->probname;
    // Setting the name already in use must stop here, or the removal further down would delete
    // that name's files.
    if (t && c && strcmp(t, c) == 0)
        return;
    if (!t || !t[0]) {
        // Without a name there is nothing to undo; the getter or vltrns_loadempty makes the
        // default when it is needed.
        if (!c)
            return;
        const char *d = vltrns_defprobname(ctx, rec);
        if (d && strcmp(d, c) != 0) {
            remove_named(ctx, c);
            // A problem not yet loaded gets its name later, as vltrns_loadempty passes the
            // record's name when loading.
            if (is_loaded(rec))
                TRNSsetprobname(rec->activeprob, d);
        }
        rec->probname = d;
        return;
    }
    char parent[PATHBUF + 8], checked[PATHBUF];
    snprintf(parent, sizeof parent, "%s/..", t);
    // Both the parent ("run1/.." for "run1") and the name must pass. The name goes second because
    // both calls write to checked, and the steps below use the name's path. A refusal leaves the
    // old name and its files untouched.
    if (vltrns_ni->vlpathcheck(ctx, parent, checked, PATHBUF, 2) != 0 ||
        vltrns_ni->vlpathcheck(ctx, t, checked, PATHBUF, 2) != 0)
        return;
    if (c)
        remove_named(ctx, c);
    if (is_loaded(rec))
        TRNSsetprobname(rec->activeprob, checked);
    rec->probname = vltrns_ni->vldictword(ctx, checked);
}

static void set_tunermethod(TRNMcontext *ctx, trnsprob *rec, const char *t)
{
    // Null clears the control without a path check; any other text must pass the check, and a
    // refused one leaves the control as it was.
    if (!t) {
        TRNSsetstrcontrol(rec->activeprob, CTL_TUNERMETHOD, "");
        return;
    }
    char checked[PATHBUF];
    if (vltrns_ni->vlpathcheck(ctx, t, checked, PATHBUF, 6) == 0)
        TRNSsetstrcontrol(rec->activeprob, CTL_TUNERMETHOD, checked);
}

static void set_flagbit(trnsprob *rec, uint32_t bit, int on)
{
    if (on)
        rec->flags |= bit;
    else
        rec->flags &= ~bit;
}

// The numbers for the problem text, solution count, selected solution and version have no case
// here, so their refusal must come from the row's flags in vltrns_setpar.
static void set_module(TRNMcontext *ctx, trnsctx *tc, trnsprob *rec, int num, TRNMcell v)
{
    switch (num) {
    case MP_LOADNAMES: set_flagbit(rec, PF_LOADNAMES, v.i != 0); break;
    case MP_VERBOSE: set_flagbit(rec, PF_VERBOSE, v.i != 0); break;
    case MP_CBLOG: set_cblog(tc, ctx, parse_hex(v.s)); break;
    case MP_PROBNAME: set_probname(ctx, rec, v.s); break;
    // Clamped to 0 through 4: -3 is stored as 0 and 7 as 4.
    case MP_COLORDER: rec->colorder = v.i < 0 ? 0 : v.i > 4 ? 4 : v.i; break;
    case MP_ENUMMAXSOL: rec->enummaxsol = v.i < 0 ? 0 : v.i; break;
    case MP_ENUMDUPLPOL: rec->enumduplpol = v.i; break;
    case MP_ENUMSTORSLAK: rec->enumstorslak = v.i; break;
    case MP_IREFSLN: tc->irefsln = parse_hex(v.s); break;
    case MP_TUNERMETHODFILE: set_tunermethod(ctx, rec, v.s); break;
    // Only the pointer is stored, so the text must outlive its use through the context.
    case MP_TUNEROUTPUTPATH: tc->tuneroutputpath = v.s; break;
    // Keeps the low byte: 256 becomes 0 and -1 becomes 255.
    case MP_TUNERMODE: tc->tunermode = (uint8_t)(v.i & 0xFF); break;
    }
}

static void set_optimizer(TRNSprob p, const trnsparam *row, TRNMcell v)
{
    switch (row->type) {
    case PT_INT:
    case PT_BOOL: TRNSsetintcontrol(p, row->number, v.i); break;
    case PT_REAL: TRNSsetdblcontrol(p, row->number, v.r); break;
    // A null text is passed on as the empty text.
    default: TRNSsetstrcontrol(p, row->number, v.s ? v.s : ""); break;
    }
}

static int set_library(TRNSprob p, int id, TRNMcell v)
{
    int f = 0;
    // An entry must be both writable and a control; attributes are refused whatever their write
    // flag says.
    if (TRNSgetparamflags(p, nullptr, id, &f) != 0 || !(f & TRNS_PF_WRITE) ||
        !(f & TRNS_PF_CONTROL))
        return 1;
    if (f & TRNS_PF_INT)
        TRNSsetintcontrol(p, id, v.i);
    else if (f & TRNS_PF_DBL)
        TRNSsetdblcontrol(p, id, v.r);
    else if (f & TRNS_PF_STR)
        TRNSsetstrcontrol(p, id, v.s ? v.s : "");
    else
        return 1;
    return 0;
}

int vltrns_setpar(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    int n = TRNM_POP_INT(ctx);
    // The value lies under the number, so it is popped second. Both are taken before any test,
    // which leaves the stack the same on success and on error.
    TRNMcell v = *TRNM_TOP(ctx)--;
    trnsprob *rec = vltrns_current(ctx, tc);
    int bad = !rec;
    if (!bad && n >= 0 && n < VLTRNS_NBPARAMS) {
        const trnsparam *row = &vltrns_params[n];
        if (row->flags & (PR_ATTRIB | PR_READONLY))
            bad = 1;
        else if (restricted_run(tc) && restricted_row(row))
            bad = 1;
        else if (row->flags & PR_MODULE)
            set_module(ctx, tc, rec, row->number, v);
        else
            set_optimizer(rec->activeprob, row, v);
    } else if (!bad && n >= LIBPARAM_BASE) {
        // The restriction is tested first, so a restricted run never reaches set_library.
        bad = restricted_run(tc) || set_library(rec->activeprob, n - LIBPARAM_BASE, v);
    } else {
        bad = 1;
    }
    if (bad) {
        vltrns_error(ctx, TRNSMSG_WRONG_CONTROL_PARAMETER);
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}
