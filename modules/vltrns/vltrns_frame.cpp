/*
 * The frame of the optimizer module: the module globals, the init entry
 * `vltrns_init` with the module's description (constants, functions,
 * types, services), and the small services: the per-model context's
 * creation and release (reset), version range and minimal version, run
 * restrictions, the hand-over of the runtime's matrix interface, the end
 * of a run and the unload.
 */
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "trnnls.h"
#include "vltrns.h"

// Builds the module's description for the runtime and keeps the process-wide state that the other
// sources read through these globals. vltrns_init opens the messages, starts the optimizer and
// then fills the version numbers, the parameter start and the attribute list; vltrns_unload takes
// the same things down again. Between the two, the runtime works through the services table, where
// vltrns_reset both creates and releases the context of a model. A non-null vltrns_ni also means
// that the optimizer is initialised, so it is set after TRNSinit has succeeded and cleared
// together with TRNSfree.
const TRNMnitable *vltrns_ni;
msgdom *vltrns_dom;
// Filled by vltrns_setmatif through the getter the runtime passes; null until then.
const vlmatrixif *vltrns_mx;
char vltrns_libversion[32];
int vltrns_libmajor, vltrns_libminor, vltrns_libpatch;
// These hold the masked bit itself, 4 or 0x40, not 1: test them for non-zero rather than comparing
// them with 1.
int vltrns_restrict4, vltrns_restrict40;
// The three lists come from TRNSgetcalist_n and run in parallel: entry i of each describes the
// same attribute. They are not freed here, vltrns_unload just forgets the pointers.
const int *vltrns_caids;
const char *const *vltrns_canames;
const int *vltrns_caflags;
int vltrns_cacount;
// Positions in the three lists above, ordered by name without regard to case. Allocated in
// vltrns_loadcalist and freed in vltrns_unload; null when the optimizer gave no list.
int *vltrns_casorted;
// A position in vltrns_nameindex, not in vltrns_params.
int vltrns_firstvisible;

/* ---- Description ----------------------------------------------------------------- */

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("TRNS_BAR", 4),
    TRNM_CST_INT("TRNS_DUAL", 2),
    TRNM_CST_INT("TRNS_LIN", 16),
    TRNM_CST_INT("TRNS_TOP", 16384),
    TRNM_CST_INT("TRNS_ENUM", 512),
    TRNM_CST_INT("TRNS_OPT", 2),
    TRNM_CST_INT("TRNS_UNF", 4),
    TRNM_CST_INT("TRNS_INF", 6),
    TRNM_CST_INT("TRNS_UNB", 8),
    TRNM_CST_INT("TRNS_OTH", 10),
    TRNM_CST_INT("TRNS_PRI", 32),
    TRNM_CST_INT("TRNS_GLB", 32768),
    TRNM_CST_INT("TRNS_NIG", 65536),
    TRNM_CST_INT("TRNS_NET", 256),
    TRNM_CST_INT("TRNS_LOCAL", 1024),
    TRNM_CST_INT("TRNS_COREPB", 2048),
    TRNM_CST_INT("TRNS_NOMINAL", 4096),
    TRNM_CST_INT("TRNS_LPSTOP", 8),
    TRNM_CST_INT("TRNS_CONT", 128),
    TRNM_CST_INT("TRNS_TUNE", 64),
    TRNM_CST_INT("TRNS_CB_LPLOG", 0),
    TRNM_CST_INT("TRNS_CB_IL", 0),
    TRNM_CST_INT("TRNS_CB_CUTLOG", 1),
    TRNM_CST_INT("TRNS_CB_GLOBALLOG", 2),
    TRNM_CST_INT("TRNS_CB_GL", 2),
    TRNM_CST_INT("TRNS_CB_BARLOG", 3),
    TRNM_CST_INT("TRNS_CB_BL", 3),
    TRNM_CST_INT("TRNS_CB_MIPTHREAD", 4),
    TRNM_CST_INT("TRNS_CB_DESTROYMT", 5),
    TRNM_CST_INT("TRNS_CB_CHGNODE", 6),
    TRNM_CST_INT("TRNS_CB_USN", 6),
    TRNM_CST_INT("TRNS_CB_PRENODE", 7),
    TRNM_CST_INT("TRNS_CB_UPN", 7),
    TRNM_CST_INT("TRNS_CB_OPTNODE", 8),
    TRNM_CST_INT("TRNS_CB_UON", 8),
    TRNM_CST_INT("TRNS_CB_INFNODE", 9),
    TRNM_CST_INT("TRNS_CB_UIN", 9),
    TRNM_CST_INT("TRNS_CB_INTSOL", 10),
    TRNM_CST_INT("TRNS_CB_UIS", 10),
    TRNM_CST_INT("TRNS_CB_NODECUTOFF", 11),
    TRNM_CST_INT("TRNS_CB_UCN", 11),
    TRNM_CST_INT("TRNS_CB_NEWNODE", 12),
    TRNM_CST_INT("TRNS_CB_BARITER", 13),
    TRNM_CST_INT("TRNS_CB_CUTMGR", 14),
    TRNM_CST_INT("TRNS_CB_CM", 14),
    TRNM_CST_INT("TRNS_CB_CHGBRANCH", 15),
    TRNM_CST_INT("TRNS_CB_UCB", 15),
    TRNM_CST_INT("TRNS_CB_PREINTSOL", 16),
    TRNM_CST_INT("TRNS_CB_GAPNOTIFY", 17),
    TRNM_CST_INT("TRNS_CB_SOLNOTIFY", 18),
    TRNM_CST_INT("TRNS_CB_INITCUTMGR", 19),
    TRNM_CST_INT("TRNS_CB_FREECUTMGR", 20),
    TRNM_CST_INT("TRNS_CB_TOPCUTMGR", 21),
    TRNM_CST_INT("TRNS_CM_ALL", -1),
    TRNM_CST_INT("TRNS_CM_NUM", 1),
    TRNM_CST_INT("TRNS_CM_BANY", 2),
    TRNM_CST_INT("TRNS_CM_BALL", 3),
    TRNM_CST_INT("TRNS_PR", 0),
    TRNM_CST_INT("TRNS_UP", 1),
    TRNM_CST_INT("TRNS_DN", 2),
    TRNM_CST_INT("TRNS_PU", 3),
    TRNM_CST_INT("TRNS_PD", 4),
    TRNM_CST_INT("TRNS_BR", 8),
    TRNM_CST_INT("TRNS_UPACT", 0),
    TRNM_CST_INT("TRNS_LOACT", 1),
    TRNM_CST_INT("TRNS_UUP", 2),
    TRNM_CST_INT("TRNS_UDN", 3),
    TRNM_CST_INT("TRNS_UCOST", 4),
    TRNM_CST_INT("TRNS_LCOST", 5),
    TRNM_CST_INT("TRNS_IIS_LEQ", 2),
    TRNM_CST_INT("TRNS_IIS_GEQ", 1),
    TRNM_CST_INT("TRNS_IIS_EQ", 3),
    TRNM_CST_INT("TRNS_IIS_RNG", 4),
    TRNM_CST_INT("TRNS_IIS_SOS1", 5),
    TRNM_CST_INT("TRNS_IIS_SOS2", 6),
    TRNM_CST_INT("TRNS_IIS_INDIC", 7),
    TRNM_CST_INT("TRNS_IIS_INT", 128),
    TRNM_CST_INT("TRNS_IIS_BIN", 144),
    TRNM_CST_INT("TRNS_IIS_PINT", 160),
    TRNM_CST_INT("TRNS_IIS_SEC", 176),
    TRNM_CST_INT("TRNS_IIS_SINT", 192),
    TRNM_CST_INT("TRNS_IIS_NONE", 0),
    TRNM_CST_INT("TRNS_LP_UNSTARTED", 0),
    TRNM_CST_INT("TRNS_LP_OPTIMAL", 1),
    TRNM_CST_INT("TRNS_LP_INFEAS", 2),
    TRNM_CST_INT("TRNS_LP_CUTOFF", 3),
    TRNM_CST_INT("TRNS_LP_UNFINISHED", 4),
    TRNM_CST_INT("TRNS_LP_UNBOUNDED", 5),
    TRNM_CST_INT("TRNS_LP_CUTOFF_IN_DUAL", 6),
    TRNM_CST_INT("TRNS_LP_UNSOLVED", 7),
    TRNM_CST_INT("TRNS_LP_NONCONVEX", 8),
    TRNM_CST_INT("TRNS_MIP_NOT_LOADED", 0),
    TRNM_CST_INT("TRNS_MIP_LP_NOT_OPTIMAL", 1),
    TRNM_CST_INT("TRNS_MIP_LP_OPTIMAL", 2),
    TRNM_CST_INT("TRNS_MIP_NO_SOL_FOUND", 3),
    TRNM_CST_INT("TRNS_MIP_SOLUTION", 4),
    TRNM_CST_INT("TRNS_MIP_INFEAS", 5),
    TRNM_CST_INT("TRNS_MIP_OPTIMAL", 6),
    TRNM_CST_INT("TRNS_MIP_UNBOUNDED", 7),
    TRNM_CST_INT("TRNS_BAR_DEFAULT", 0),
    TRNM_CST_INT("TRNS_BAR_MIN_DEGREE", 1),
    TRNM_CST_INT("TRNS_BAR_MIN_LOCAL_FILL", 2),
    TRNM_CST_INT("TRNS_BAR_NESTED_DISSECTION", 3),
    TRNM_CST_INT("TRNS_STOP_NONE", 0),
    TRNM_CST_INT("TRNS_STOP_TIMELIMIT", 1),
    TRNM_CST_INT("TRNS_STOP_CTRLC", 2),
    TRNM_CST_INT("TRNS_STOP_NODELIMIT", 3),
    TRNM_CST_INT("TRNS_STOP_ITERLIMIT", 4),
    TRNM_CST_INT("TRNS_STOP_MIPGAP", 5),
    TRNM_CST_INT("TRNS_STOP_SOLLIMIT", 6),
    TRNM_CST_INT("TRNS_STOP_USER", 9),
    TRNM_CST_INT("TRNS_ALG_DEFAULT", 1),
    TRNM_CST_INT("TRNS_ALG_DUAL", 2),
    TRNM_CST_INT("TRNS_ALG_PRIMAL", 3),
    TRNM_CST_INT("TRNS_ALG_BARRIER", 4),
    TRNM_CST_INT("TRNS_GN_RELTARGET", 0),
    TRNM_CST_INT("TRNS_GN_ABSTARGET", 1),
    TRNM_CST_INT("TRNS_GN_ABSOBJTARGET", 2),
    TRNM_CST_INT("TRNS_GN_ABSBOUNDTARGET", 3),
    TRNM_CST_INT("TRNS_SOLINFO_ABSPRIMALINFEAS", 0),
    TRNM_CST_INT("TRNS_SOLINFO_RELPRIMALINFEAS", 1),
    TRNM_CST_INT("TRNS_SOLINFO_MAXMIPFRACTIONAL", 4),
};

// The codes run from 1 in table order. read_model_kind looks up "mpproblem.trns" by its name, so a
// renamed entry has to be renamed there as well.
static TRNMdsotyp types[] = {
    {"basis", 1, TRNM_DTYP_RFCNT, basis_create, basis_delete, nullptr, nullptr, basis_copy,
     basis_compare},
    {"mpproblem.trns", 2, TRNM_DTYP_PROB | TRNM_DTYP_COPY1, trnsprob_create, trnsprob_delete,
     nullptr, nullptr, trnsprob_copy, nullptr},
    {"logctr", 3, TRNM_DTYP_RFCNT | TRNM_DTYP_CTR, logctr_create, logctr_delete, nullptr, nullptr, logctr_copy,
     nullptr},
    {"mpsol", 4, TRNM_DTYP_RFCNT, mpsol_create, mpsol_delete, nullptr, nullptr, mpsol_copy,
     mpsol_compare},
};

/* The objectives of vlquad's and vlnl's types are taken by minimise and
 * maximise. */
static const char *type_imports[] = {"vlquad.qexp", "vlnl.nlctr", nullptr};

// The casts to void * hide the signatures from the compiler: a changed parameter list of one of
// these functions still compiles here and goes wrong only when the runtime calls it.
static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)vltrns_findparam},
    {TRNM_SRV_RESET, (void *)vltrns_reset},
    {TRNM_SRV_VERCHECK, (void *)vltrns_chkver},
    {TRNM_SRV_ONUNLOAD, (void *)vltrns_unload},
    {TRNM_SRV_PARLST, (void *)vltrns_nextparam},
    {TRNM_SRV_MODTABLE, (void *)vltrns_srvtab},
    {TRNM_SRV_MATRIXIF, (void *)vltrns_setmatif},
    {TRNM_SRV_ENDRUN, (void *)vltrns_updstatus},
    {TRNM_SRV_RESTRICT, (void *)vltrns_setrestr},
    {TRNM_SRV_MINVERSION, (void *)vltrns_minver},
    {TRNM_SRV_TYPEIMPORTS, (void *)type_imports},
    {TRNM_SRV_EXPORT, (void *)&vltrns_exportext},
};

// The function count and table start as 0 and null because they are defined in another source and
// are filled in by vltrns_init. The other counts follow their arrays by sizeof, so a new entry
// needs no further change.
TRNMdsointer vltrns_interf = {
    (int32_t)(sizeof consts / sizeof consts[0]), consts, 0, nullptr,
    (int32_t)(sizeof types / sizeof types[0]), types,
    (int32_t)(sizeof services / sizeof services[0]), services,
};

/* ---- Init --------------------------------------------------------------------------- */

void vltrns_parseversion(const char *text)
{
    // Each strtol leaves end on the first character it did not take, and a '.' there announces the
    // next part: "8.13.2" gives 8, 13 and 2, while "8.13" leaves the patch number as it was. Base
    // 10 keeps a part with a leading zero, such as "08", from being read as octal.
    char *end;
    vltrns_libmajor = (int)strtol(text, &end, 10);
    if (*end == '.') {
        vltrns_libminor = (int)strtol(end + 1, &end, 10);
        if (*end == '.')
            vltrns_libpatch = (int)strtol(end + 1, &end, 10);
    }
    // A different major version is reported but does not stop the load. There is no model yet at
    // this point, hence the null context.
    if (vltrns_libmajor != VLTRNS_LIBMAJOR)
        vltrns_error(nullptr, TRNSMSG_WRONG_TRNS_VERSION,
                     vltrns_libmajor, VLTRNS_LIBMAJOR);
}

// Position of the first parameter, in name order, whose name is neither empty nor starts with '0'.
// The scan stops at the first such name, so the result separates hidden from visible names as long
// as the hidden ones stand first in vltrns_nameindex. It is VLTRNS_NBPARAMS when no name
// qualifies.
int vltrns_findfirstvisible(void)
{
    int i = 0;
    while (i < VLTRNS_NBPARAMS) {
        const char *n = vltrns_params[vltrns_nameindex[i]].name;
        if (n[0] && n[0] != '0')
            break;
        i++;
    }
    return i;
}

// The sorted elements are positions, so the names are looked up through the global list, which
// must be set before qsort runs.
static int cmp_caname(const void *a, const void *b)
{
    return strcasecmp(vltrns_canames[*(const int *)a], vltrns_canames[*(const int *)b]);
}

// Returns 1 only for lack of memory. A failing or empty answer from the optimizer counts as
// success and leaves vltrns_casorted null and the count at its former value, so the module loads
// without the list.
int vltrns_loadcalist(void)
{
    if (TRNSgetcalist_n(&vltrns_caids, &vltrns_canames, &vltrns_caflags) != 0 || !vltrns_caids)
        return 0;
    int n = 0;
    // The id list carries no length; an id of 0 ends it.
    while (vltrns_caids[n])
        n++;
    // At least one element is requested, because malloc(0) may return null and would then look
    // like a lack of memory.
    vltrns_casorted = (int *)malloc(sizeof(int) * (size_t)(n > 0 ? n : 1));
    if (!vltrns_casorted)
        return 1;
    for (int i = 0; i < n; i++)
        vltrns_casorted[i] = i;
    // With the names "b", "A", "c" the positions 0, 1, 2 become 1, 0, 2; the optimizer's own lists
    // keep their order.
    qsort(vltrns_casorted, (size_t)n, sizeof(int), cmp_caname);
    vltrns_cacount = n;
    return 0;
}

// Returns 0 when the module is ready and 1 after a message when it is not. The failure paths undo
// what was done before them, so nothing stays open after a 1.
DSO_INIT vltrns_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf)
{
    // Opened before everything else because the failures below already need messages. The
    // interface table or its locale function may be missing; the directory is then passed as null.
    vltrns_dom = TNLSopenmsgdom("vltrns", nifct && nifct->TRNMgetlocaledir
                                              ? nifct->TRNMgetlocaledir() : nullptr);
    vltrns_interf.nbfct = vltrns_nbfcts;
    vltrns_interf.fcts = vltrns_fcts;
    *interver = VLTRNS_NIVERSION;
    *libver = VLTRNS_VERSION;
    *interf = &vltrns_interf;
    int rc = TRNSinit(nullptr);
    // Status 32 is accepted like 0 and the load goes on.
    if (rc != 0 && rc != 32) {
        vltrns_error(nullptr, TRNSMSG_I_CANNOT_INITIALIZE);
        TNLSclosemsgdom(vltrns_dom);
        vltrns_dom = nullptr;
        return 1;
    }
    // Set only now: vltrns_unload takes a non-null vltrns_ni as the sign that TRNSfree is due.
    vltrns_ni = nifct;
    vltrns_libversion[0] = 0;
    // vltrns_parseversion leaves the parts missing from the text untouched, so they must be zero
    // beforehand.
    vltrns_libmajor = vltrns_libminor = vltrns_libpatch = 0;
    TRNSgetversion(vltrns_libversion);
    vltrns_parseversion(vltrns_libversion);
    vltrns_firstvisible = vltrns_findfirstvisible();
    if (vltrns_loadcalist() != 0) {
        vltrns_error(nullptr, TRNSMSG_OUT_OF_MEMORY);
        // The optimizer is already running here, unlike in the failure above, so it has to be
        // released too. Clearing vltrns_ni keeps a later vltrns_unload from releasing it twice.
        TRNSfree();
        vltrns_ni = nullptr;
        TNLSclosemsgdom(vltrns_dom);
        vltrns_dom = nullptr;
        return 1;
    }
    return 0;
}

/* ---- Per-model context ---------------------------------------------------------- */

static void read_model_kind(TRNMcontext *ctx, trnsctx *tc)
{
    // The property value is an integer wide enough to carry a pointer, here to a string. The model
    // counts as a debug one only if that string can be read and contains ",debug"; a failing call
    // or a null string sets CF_NOTDEBUG.
    uintptr_t comment = 0;
    if (vltrns_ni->vlgetmodprop(ctx, 3, &comment) != 0 || !comment ||
        !strstr((const char *)comment, ",debug"))
        tc->flags |= CF_NOTDEBUG;
    // -1 stays in place when the type code or its property cannot be had, and means that no slot
    // is known.
    tc->probslot = -1;
    int code = vltrns_ni->vlfindtypecode(ctx, "mpproblem.trns");
    uintptr_t slot = 0;
    if (code >= 0 && vltrns_ni->vlgettypeprop(ctx, code, 3, &slot) == 0)
        tc->probslot = (int32_t)slot;
}

static trnsctx *create_context(TRNMcontext *ctx)
{
    // calloc makes the lists, pointers and flags start as zero, so the lines below set just the
    // values that differ.
    trnsctx *tc = (trnsctx *)calloc(1, sizeof(trnsctx));
    if (!tc) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return nullptr;
    }
    // Done before the mutex is created, so that this failure path has nothing but the memory to
    // give back.
    if (trnsprob_init(tc, &tc->mainprob, ctx) != 0) {
        free(tc);
        return nullptr;
    }
    pthread_mutex_init(&tc->lock, nullptr);
    tc->mainprob.enummaxsol = 10;
    tc->mainprob.enumduplpol = 3;
    tc->mainprob.enumstorslak = 0;
    // A string literal: whoever replaces this pointer must not free the old value.
    tc->tuneroutputpath = "tuneroutput";
    read_model_kind(ctx, tc);
    return tc;
}

// Takes the context down in dependency order: first the references into objects that are already
// gone, then the lists hanging on the context, then the created problem records, and last the main
// record together with the context that contains it.
static void release_context(TRNMcontext *ctx, trnsctx *tc)
{
    /* the run has released the objects the cells refer to */
    for (trnsprob *r = tc->probs; r; r = r == &tc->mainprob ? nullptr : r->next)
        r->logctrs = nullptr;
    // Repeated for the main record because it need not be linked into tc->probs, in which case the
    // loop above did not reach it.
    tc->mainprob.logctrs = nullptr;
    vltrns_freecells(tc);
    vltrns_freebases(tc);
    vltrns_freesols(tc);
    vltrns_dropdecls(tc);
    tc->cblog = nullptr;
    trnsprob *rec = tc->probs;
    while (rec && rec != &tc->mainprob) {
        // Read before the record is released; rec->next must not be touched afterwards.
        trnsprob *next = rec->next;
        tc->lastoptprob = nullptr;
        trnsprob_fini(ctx, rec);
        vltrns_ni->vlfreeobj(ctx, rec, sizeof(trnsprob));
        rec = next;
    }
    // The walk should end on the main record. If it ran to null although the list was not empty,
    // the chain is broken and this is reported; an empty list passes silently.
    if (rec != &tc->mainprob && tc->probs)
        vltrns_error_raw(ctx, TRNSMSG_INTERNAL_ERROR_MARKS);
    tc->lastoptprob = nullptr;
    // The main record is a member of the context, so it is finished but not freed on its own;
    // free(tc) below takes its memory.
    trnsprob_fini(ctx, &tc->mainprob);
    tc->probs = nullptr;
    pthread_mutex_destroy(&tc->lock);
    free(tc);
}

// One entry for both ends of a context's life: a null libctx asks for a new context, which is null
// when creation fails, and a non-null one is released with null returned. The version is not
// looked at.
void *vltrns_reset(TRNMcontext *ctx, void *libctx, int version)
{
    if (!libctx)
        return create_context(ctx);
    release_context(ctx, (trnsctx *)libctx);
    return nullptr;
}

/* ---- Small services --------------------------------------------------------------- */

int vltrns_chkver(int version)
{
    // 0 accepts the version and 1 refuses it. Both ends belong to the range: 2002000 is accepted,
    // 2001999 is not.
    return version < 2002000 || version > VLTRNS_VERSION ? 1 : 0;
}

// Only ever raises, so the requirements of several items can be gathered in one variable in
// whatever order they come.
static void raise_to(int *version, int v)
{
    if (*version < v)
        *version = v;
}

// Raises the version to what a function code needs. The code ranges do not overlap, so one call
// raises at most once: code 1197 takes 2002000 to 2002004, code 1205 takes it to 2006000. A new
// function code needs its range added here.
static void minver_code(int code, int *version)
{
    if (*version < 2004000) {
        if (code == 1199 || code == 1200)
            raise_to(version, 2004000);
        else if (code == 1197 || code == 1198)
            raise_to(version, 2002004);
        else if (code == 1196 && *version < 2002002)
            raise_to(version, 2002002);
    }
    if (*version < 2006000 && code >= 1201 && code <= 1213)
        raise_to(version, 2006000);
    if (*version < 2007000 && ((code >= 1214 && code <= 1233) || (code >= 1550 && code <= 1552)))
        raise_to(version, 2007000);
    if (*version < 2008001 && code >= 1234 && code <= 1238)
        raise_to(version, 2008001);
    if (*version < 2010001 && code == 1239)
        raise_to(version, 2010001);
}

// version is read and written: it comes in with the minimum so far and goes out the same or
// higher. Kind 0 has a flat minimum, kind 1 goes by function code, kinds 3 and 4 share one table
// of codes, and other kinds change nothing. For instance, kind 3 with code 220 turns 2002001 into
// 2002004.
void vltrns_minver(int kind, int code, int *version)
{
    if (!version)
        return;
    if (kind == 0) {
        raise_to(version, 2002000);
    } else if (kind == 1) {
        minver_code(code, version);
    } else if ((kind == 3 || kind == 4) && *version < 2004000) {
        if (code >= 228 && code <= 233)
            raise_to(version, 2004000);
        else if (code >= 219 && code <= 227)
            raise_to(version, 2002004);
        else if ((code == 39 || code == 56) && *version < 2002001)
            raise_to(version, 2002001);
    }
}

// Returns 1 to refuse. That test comes before the assignments, so a refused call leaves the former
// restrictions in force. Flags 0x44 store 4 and 0x40.
int vltrns_setrestr(int flags)
{
    if (flags & 0x10)
        return 1;
    vltrns_restrict4 = flags & 4;
    vltrns_restrict40 = flags & 0x40;
    return 0;
}

// Without a getter this succeeds and leaves vltrns_mx as it was, so users of vltrns_mx must be
// ready for null.
int vltrns_setmatif(TRNMmatrixgetter getter, void *user)
{
    return getter ? getter(user, 0, 0, (void **)&vltrns_mx) : 0;
}

// The records live on until vltrns_reset, but the context pointer they hold is dropped at the end
// of the run. The main record is cleared separately because it may not be in the list. The third
// parameter is not used.
void vltrns_updstatus(TRNMcontext *ctx, void *libctx, int zero)
{
    trnsctx *tc = (trnsctx *)libctx;
    if (!tc)
        return;
    for (trnsprob *rec = tc->probs; rec; rec = rec->next)
        rec->ctx = nullptr;
    tc->mainprob.ctx = nullptr;
    /* Without solution enumeration no pool solution can be selected, so
     * the stored status stays as the last optimisation left it. */
}

// May be called twice, or after a failed vltrns_init: each pointer is tested or harmless to free
// when null, and is cleared afterwards.
void vltrns_unload(void)
{
    if (vltrns_ni) {
        TRNSfree();
        vltrns_ni = nullptr;
    }
    free(vltrns_casorted);
    vltrns_casorted = nullptr;
    vltrns_caids = nullptr;
    vltrns_canames = nullptr;
    vltrns_caflags = nullptr;
    vltrns_cacount = 0;
    if (vltrns_dom)
        TNLSclosemsgdom(vltrns_dom);
    vltrns_dom = nullptr;
}
