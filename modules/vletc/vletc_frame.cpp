/*
 * The frame of `vletc`: the init entry with the module's description (ten
 * constants, five functions, five services), the messages of the "vletc"
 * domain, the procedure `diskdata` (a list of arrays, one array, one set
 * of strings), the I/O driver "diskdata" that serves initialisations
 * blocks (option words in the driver's argument, option prefixes in each
 * item's label, which names the item's own file), `project` and `disc`.
 */
#include <ctype.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <vector>

#include "trnnls.h"
#include "vletc_int.h"

// Serves a model's `diskdata` calls and the initialisations blocks that name the driver; both ways
// in end as an etc_request handed to vletc_engine, while `project` and `disc` compute their
// results here. vletc_init must run first: it sets vletc_ni, through which the other functions
// call the host unchecked, and opens the message domain. It returns interf, whose tables lead the
// host to the functions, the driver and the services. Failures are reported through vletc_msg or
// by the engine and passed up as a nonzero status.
const TRNMnitable *vletc_ni;
static msgdom *vletc_dom;

void vletc_msg(TRNMcontext *ctx, const char *fmt, ...)
{
    // With no domain open, before init or after unload, the English text itself serves as the
    // format.
    const char *f = vletc_dom ? TNLSgettext(vletc_dom, fmt) : fmt;
    char buf[1024];
    va_list a;
    va_start(a, fmt);
    vsnprintf(buf, sizeof buf, f, a);
    va_end(a);
    // The finished text goes through "%s" so that a percent sign in, say, a file name is not read
    // as a format again.
    if (vletc_ni)
        vletc_ni->dispmsg(ctx, "%s", buf);
}

namespace {

// Only the low 12 bits are compared, so higher type bits don't matter. A boolean array fails here,
// before its file is opened.
bool table_type_ok(int type)
{
    int e = type & 0xFFF;
    return e == TRNM_TYP_INT || e == TRNM_TYP_REAL || e == TRNM_TYP_STRING ||
           e == TRNM_TYP_MPVAR || e == TRNM_TYP_LINCTR;
}

/* A list of arrays of one dimension through the engine. */
int list_tables(TRNMcontext *ctx, const char *fname, int32_t flags, TRNMlist list, int *nread)
{
    // A null list counts as an empty one, and both are refused as a wrong type.
    int n = list ? vletc_ni->TRNMgetlistsize(list) : 0;
    if (n <= 0) {
        vletc_msg(ctx, ETCMSG_WRONGTYPE);
        return 11;
    }
    std::vector<void *> tabs;
    int dim = -1;
    void *elt = nullptr;
    for (int k = 0; k < n; k++) {
        int type = 0;
        TRNMcell v = {};
        // elt is the cursor: null asks for the first element, and each call returns the one to
        // pass next.
        elt = vletc_ni->TRNMgetnextlistelt(list, elt, &type, &v);
        if (ETC_KIND(type) != ETC_KARRAY || !v.p || !table_type_ok(vletc_ni->TRNMgetarrtype(v.p))) {
            vletc_msg(ctx, ETCMSG_WRONGTYPE);
            return 11;
        }
        int d = vletc_ni->TRNMgetarrdim(v.p);
        // dim stays -1 until the first array sets it. With [R, A], of one and two dimensions, the
        // second element is refused before the engine opens a file.
        if (dim >= 0 && d != dim) {
            vletc_msg(ctx, ETCMSG_TABLES_OF_DIFFERENT);
            return 11;
        }
        dim = d;
        tabs.push_back(v.p);
    }
    etc_request r = {flags | ETC_ARRAYFORM, fname, (int)tabs.size(), 0, tabs.data(), dim};
    int rc = vletc_engine(ctx, &r);
    // The count is handed back even when the engine failed; the caller must look at rc first.
    if (nread)
        *nread = r.nread;
    return rc;
}

// One array is passed as a list of one. The request points at the local tab, so it is valid only
// during the engine call.
int array_table(TRNMcontext *ctx, const char *fname, int32_t flags, TRNMarray arr, int *nread)
{
    if (!arr || !table_type_ok(vletc_ni->TRNMgetarrtype(arr))) {
        vletc_msg(ctx, ETCMSG_WRONGTYPE);
        return 11;
    }
    void *tab = arr;
    etc_request r = {flags | ETC_ARRAYFORM, fname, 1, 0, &tab, vletc_ni->TRNMgetarrdim(arr)};
    int rc = vletc_engine(ctx, &r);
    if (nread)
        *nread = r.nread;
    return rc;
}

/* ---- The procedure diskdata ------------------------------------------------------- */

int dd_list(TRNMcontext *ctx, void *)
{
    // Arguments are popped in the order of the signature letters in fcts ("isl": integer, string,
    // list); change the two together.
    int opts = TRNM_POP_INT(ctx);
    const char *fname = TRNM_POP_STRING(ctx);
    TRNMlist l = TRNM_POP_REF(ctx);
    // Clearing the low 17 bits keeps a model's integer from setting the type word; only the option
    // bits pass.
    return list_tables(ctx, fname, opts & ~ETC_TYPEMASK, l, nullptr);
}

int dd_array(TRNMcontext *ctx, void *)
{
    int opts = TRNM_POP_INT(ctx);
    const char *fname = TRNM_POP_STRING(ctx);
    TRNMarray a = TRNM_POP_REF(ctx);
    return array_table(ctx, fname, opts & ~ETC_TYPEMASK, a, nullptr);
}

int dd_set(TRNMcontext *ctx, void *)
{
    int opts = TRNM_POP_INT(ctx);
    const char *fname = TRNM_POP_STRING(ctx);
    void *set = TRNM_POP_REF(ctx);
    // A set has no array form: its kind and element type go into the type word that the mask has
    // just cleared.
    etc_request r = {(opts & ~ETC_TYPEMASK) | ETC_KSET | TRNM_TYP_STRING, fname, 1, 0, &set, 1};
    return vletc_engine(ctx, &r);
}

/* ---- project and disc ---------------------------------------------------------------- */

int f_project(TRNMcontext *ctx, void *)
{
    TRNMarray a = TRNM_POP_REF(ctx);
    TRNMarray b = TRNM_POP_REF(ctx);
    if (!a || !b) {
        vletc_msg(ctx, ETCMSG_TRYING_TO_ACCESS);
        return 11;
    }
    int da = vletc_ni->TRNMgetarrdim(a), db = vletc_ni->TRNMgetarrdim(b);
    int bt = vletc_ni->TRNMgetarrtype(b) & 0xFFF;
    std::vector<TRNMset> sa((size_t)da), sb((size_t)db);
    vletc_ni->TRNMgetarrsets(a, sa.data());
    vletc_ni->TRNMgetarrsets(b, sb.data());
    // b is either a plain list, for a one-dimensional a only, or a table with a row per entry and
    // a column per dimension of a.
    bool ok = (db == 1 && da == 1) || db == 2;
    ok = ok && (bt == TRNM_TYP_INT || bt == TRNM_TYP_REAL || bt == TRNM_TYP_STRING ||
                bt == TRNM_TYP_BOOL);
    // b is addressed below by plain counters from 1, so its index sets must be integer ones
    // without the 0x10000 bit.
    for (int k = 0; ok && k < db; k++)
        ok = (vletc_ni->TRNMgetsettype(sb[(size_t)k]) & 0xFFF) == TRNM_TYP_INT &&
             !(vletc_ni->TRNMgetsettype(sb[(size_t)k]) & 0x10000);
    // Every index of a lands in the same array b, so all its index sets must share b's element
    // type.
    for (int k = 0; ok && k < da; k++)
        ok = (vletc_ni->TRNMgetsettype(sa[(size_t)k]) & 0xFFF) == bt;
    if (!ok) {
        vletc_msg(ctx, ETCMSG_WRONG_TYPE_FOR);
        return 11;
    }
    if (vletc_ni->TRNMgetarrsize(a) <= 0) {
        vletc_msg(ctx, ETCMSG_PROJECTION_FROM_AN);
        return 11;
    }
    std::vector<int> idx((size_t)da);
    int k = 1;
    for (int rc = vletc_ni->TRNMgetfirstarrtruentry(a, idx.data()); rc == 0;
         rc = vletc_ni->TRNMgetnextarrtruentry(a, idx.data()), k++) {
        // Entry k fills row k. With entries at "b" and "c", B(1, 1) becomes "b" and B(2, 1)
        // becomes "c".
        for (int i = 0; i < da; i++) {
            int bi[2] = {k, i + 1};
            TRNMcell v = {};
            int st;
            // Here the index is itself the value; otherwise the set has to be asked which element
            // stands at that index.
            if (!(vletc_ni->TRNMgetsettype(sa[(size_t)i]) & 0x10000) && bt == TRNM_TYP_INT)
                st = vletc_ni->vlsetarrint(ctx, b, bi, idx[(size_t)i]);
            else if (!vletc_ni->vlgetelsetval(ctx, sa[(size_t)i], idx[(size_t)i], &v))
                st = 1;
            else
                st = vletc_ni->vlsetarrval(ctx, b, bi, &v);
            // Cells stored before a failure stay in b.
            if (st != 0) {
                vletc_msg(ctx, ETCMSG_ERROR_DURING_PROJECTION);
                return 11;
            }
        }
    }
    return 0;
}

// Computes 1 / (1 + a)^(b - 1), so period 1 is undiscounted: disc(0.1, 1) is 1 and disc(0.1, 3) is
// 1/1.21.
int f_disc(TRNMcontext *ctx, void *)
{
    double a = TRNM_POP_REAL(ctx);
    double b = TRNM_POP_REAL(ctx);
    // Stops a zero or negative base before pow. A result is pushed all the same, since the
    // function is declared to return a real.
    if (a <= -1) {
        vletc_msg(ctx, ETCMSG_DIVISION_BY_IN);
        TRNM_PUSH_REAL(ctx, 0);
        return 3;
    }
    TRNM_PUSH_REAL(ctx, 1 / pow(1 + a, b - 1));
    return 0;
}

/* ---- The driver ------------------------------------------------------------------------ */

const char *const k_options[] = {"dense", "sparse", "sglq", "noq", "append", "trans", "nozeros"};
// Runs parallel to k_options. A new option needs an entry in both, the limit of 7 raised in both
// search loops, and its name in the text in k_ops.
const int32_t k_bits[] = {ETC_DENSE, ETC_SPARSE, ETC_SGLQ, ETC_NOQ, ETC_APPEND, ETC_TRANS,
                          ETC_NOZEROS};

// The handle is the flag word itself, not allocated memory, so drv_close has nothing to free.
void *drv_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    if (!(*mode & 0x20))
        return nullptr; /* initialisations only */
    *mode &= ~0x20;
    // ETC_INTS is set in any case, which keeps the handle distinct from the null of a refused open
    // even when no option is given.
    intptr_t flags = ETC_INTS | ((*mode & 2) ? ETC_OUT : 0);
    for (const char *p = arg ? arg : ""; *p;) {
        if (!isalpha((unsigned char)*p)) {
            p++;
            continue;
        }
        const char *w = p;
        while (isalpha((unsigned char)*p))
            p++;
        int len = (int)(p - w);
        // Single letters are skipped silently. In "noz,tr,x,xyz" the first two select nozeros and
        // trans, x is dropped and xyz is reported.
        if (len < 2)
            continue;
        // Abbreviations match regardless of case and the first in table order wins: "no" means
        // noq, not nozeros.
        int k = 0;
        while (k < 7 && !((int)strlen(k_options[k]) >= len && !strncasecmp(w, k_options[k], (size_t)len)))
            k++;
        if (k < 7)
            flags |= k_bits[k];
        else
            vletc_msg(ctx, ETCMSG_OPTION_IGNORED, len, w);
    }
    return (void *)flags;
}

int drv_close(TRNMcontext *, void *, int)
{
    return 0;
}

/* The label's option prefixes into *flags; the rest is the file name. */
const char *label_options(const char *label, int32_t *flags)
{
    // Passes repeat until one finds nothing, so prefixes may come in any order: in
    // "trans,sparse,r.txt" sparse is found on the second pass. Unlike in the driver's argument,
    // words must be complete and followed by a comma.
    for (bool again = true; again;) {
        again = false;
        for (int k = 0; k < 7; k++) {
            size_t n = strlen(k_options[k]);
            if (!strncasecmp(label, k_options[k], n) && label[n] == ',') {
                *flags |= k_bits[k];
                // The result points into the caller's label; nothing is copied.
                label += n + 1;
                again = true;
            }
        }
    }
    return label;
}

// Returns how many items were not completed: a failure at the second of three gives 2, full
// success 0.
int transfer(TRNMcontext *ctx, void *handle, int n, const char **labels, int32_t *types,
             void **refs, int32_t *counts)
{
    for (int i = 0; i < n; i++) {
        if (!labels[i] || !labels[i][0]) {
            vletc_msg(ctx, ETCMSG_DISKDATA_DOES_NOT);
            return n - i;
        }
        // Each item starts from the driver's flags, so a label's prefixes affect that item alone.
        // They can add options but not remove one.
        int32_t flags = (int32_t)(intptr_t)handle;
        const char *fname = label_options(labels[i], &flags);
        int kind = ETC_KIND(types[i]);
        int nread = 0, rc;
        if (kind == ETC_KLIST) {
            rc = list_tables(ctx, fname, flags, refs[i], &nread);
        } else if (kind == ETC_KARRAY) {
            rc = array_table(ctx, fname, flags, refs[i], &nread);
        } else {
            // Sets and scalars come this way, with the item's type word telling the engine which
            // it has.
            void *tab = refs[i];
            etc_request r = {flags | (types[i] & ETC_TYPEMASK), fname, 1, 0, &tab, 1};
            rc = vletc_engine(ctx, &r);
            nread = r.nread;
        }
        if (rc != 0)
            return n - i;
        if (counts)
            counts[i] = nread;
        // Cleared only on success; the failed item and those after it keep their references.
        refs[i] = nullptr;
    }
    return 0;
}

// Direction is not decided here but by the ETC_OUT bit that drv_open put into the handle; this
// entry differs from drv_to only in returning counts.
int drv_from(TRNMcontext *ctx, void *h, int n, const char **labels, int32_t *types, void **refs,
             int32_t *counts)
{
    return transfer(ctx, h, n, labels, types, refs, counts);
}

int drv_to(TRNMcontext *ctx, void *h, int n, const char **labels, int32_t *types, void **refs)
{
    return transfer(ctx, h, n, labels, types, refs, nullptr);
}

struct drvop {
    int32_t code;
    void *value;
};

// Pairs each operation code with its entry point, or for 7 with the option text; code 0 ends the
// table.
drvop k_ops[] = {
    {1, (void *)drv_open},
    {2, (void *)drv_close},
    {5, (void *)drv_from},
    {6, (void *)drv_to},
    {7, (void *)"[dense,sparse,sglq,noq,append,trans,nozeros]"},
    {0, nullptr},
};

struct drvdecl {
    const char *name;
    void *ops;
};

drvdecl k_drivers[] = {{"diskdata", k_ops}, {nullptr, nullptr}};

/* ---- Description ------------------------------------------------------------------------ */

TRNMdsoconst consts[] = {
    TRNM_CST_INT("ETC_DENSE", ETC_DENSE),     TRNM_CST_INT("ETC_SPARSE", ETC_SPARSE),
    TRNM_CST_INT("ETC_SGLQ", ETC_SGLQ),       TRNM_CST_INT("ETC_NOQ", ETC_NOQ),
    TRNM_CST_INT("ETC_OUT", ETC_OUT),         TRNM_CST_INT("ETC_APPEND", ETC_APPEND),
    TRNM_CST_INT("ETC_TRANS", ETC_TRANS),     TRNM_CST_INT("ETC_NOZEROS", ETC_NOZEROS),
    TRNM_CST_INT("ETC_INTS", ETC_INTS),       TRNM_CST_INT("ETC_IN", ETC_IN),
};

// The three `diskdata` entries differ only in the last argument of their signature: list, array or
// set of strings.
TRNMdsofct fcts[] = {
    {"project", 1001, TRNM_TYP_NOT, 2, "aa", f_project},
    {"disc", 1004, TRNM_TYP_REAL, 2, "rr", f_disc},
    {"diskdata", 2001, TRNM_TYP_NOT, 3, "isl", dd_list},
    {"diskdata", 2002, TRNM_TYP_NOT, 3, "isa", dd_array},
    {"diskdata", 2003, TRNM_TYP_NOT, 3, "isEs", dd_set},
};

// Returns 0 to accept: 1006000 up to and including VLETC_VERSION passes, 1008006 does not.
int vletc_chkver(int version)
{
    return version < 1006000 || version > VLETC_VERSION ? 1 : 0;
}

// The pointer is reset so that a later vletc_msg falls back to the untranslated text instead of
// using a closed domain.
void vletc_unload(void)
{
    TNLSclosemsgdom(vletc_dom);
    vletc_dom = nullptr;
}

int vletc_setrestr(int)
{
    return 0;
}

// Raises the required version to 1008000 for kind 0 and never lowers a higher one.
void vletc_minver(int kind, int, int *version)
{
    if (kind == 0 && *version < 1008000)
        *version = 1008000;
}

TRNMdsoserv services[] = {
    {TRNM_SRV_VERCHECK, (void *)vletc_chkver},
    {TRNM_SRV_ONUNLOAD, (void *)vletc_unload},
    {TRNM_SRV_DRIVERS, (void *)k_drivers},
    {TRNM_SRV_RESTRICT, (void *)vletc_setrestr},
    {TRNM_SRV_MINVERSION, (void *)vletc_minver},
};

// The counts come from the array sizes, so an entry added to a table is picked up without a change
// here.
TRNMdsointer interf = {
    (int32_t)(sizeof consts / sizeof consts[0]), consts,
    (int32_t)(sizeof fcts / sizeof fcts[0]),     fcts,
    0,                                           nullptr,
    (int32_t)(sizeof services / sizeof services[0]), services,
};

} // namespace

DSO_INIT vletc_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc)
{
    vletc_ni = nifct;
    *interver = VLETC_NIVERSION;
    *libver = VLETC_VERSION;
    *desc = &interf;
    // The domain is opened with a null directory when the host offers no function for it.
    vletc_dom = TNLSopenmsgdom("vletc", nifct && nifct->TRNMgetlocaledir
                                            ? nifct->TRNMgetlocaledir() : nullptr);
    return 0;
}
