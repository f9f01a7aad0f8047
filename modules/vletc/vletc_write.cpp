/*
 * The writing half of the diskdata engine: scalars, sets of strings (one
 * element per line, or one line with ETC_TRANS), arrays in the dense
 * layout (every index tuple of the index sets, last index fastest, or
 * first with ETC_TRANS; one table row per line) and one or several arrays
 * of one dimension in the sparse layout (the index values, then one field
 * per array, sharing a line where the arrays' tuples agree). Decision
 * variables are written as their solution values, constraints as their
 * activities; with ETC_NOZEROS zero values are left out.
 */
#include <math.h>
#include <string.h>

#include <vector>

#include "vletc_int.h"

namespace {

// Prints a scalar, a set or arrays as text through vlprintf. vletc_write checks set and array
// handles, picks the routine by the request's flags and reports the result; write_dense walks the
// full index grid or hands the array to write_sparse, which merges the entries of one or more
// arrays. All text goes through writer::put, whose ok flag starts true and stays false after the
// first failed print. The loops over entries test it to stop early, and it decides between 0 and
// 13 at the end.
struct writer {
    TRNMcontext *ctx;
    int32_t flags;
    bool ok = true;
    // The hidden this pointer counts as argument 1, so the format is number 2 and the values start
    // at 3.
    void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
};

void writer::put(const char *fmt, ...)
{
    char buf[4096];
    va_list a;
    va_start(a, fmt);
    vsnprintf(buf, sizeof buf, fmt, a);
    va_end(a);
    // The finished text goes out as an argument of "%s", so a percent sign in the data is not
    // taken as a format. Printing an empty text may well give 0, so only a non-empty one can clear
    // ok.
    if (vletc_ni->vlprintf(ctx, "%s", buf) <= 0 && buf[0])
        ok = false;
}

// ETC_SGLQ is tested first and so wins over ETC_NOQ when both are set.
void put_string(writer &w, const char *s)
{
    if (!s)
        s = "";
    if (w.flags & ETC_SGLQ)
        w.put("'%s'", s);
    else if (w.flags & ETC_NOQ)
        w.put("%s", s);
    else
        w.put("\"%s\"", s);
}

void put_real(writer &w, double v)
{
    char b[64];
    vletc_ni->vlfmtreal(w.ctx, b, sizeof b, nullptr, v);
    w.put("%s", b);
}

// A null variable or constraint prints as 0 without a call for its value. A type not listed prints
// as a pointer.
void put_value(writer &w, int type, const TRNMcell &c)
{
    switch (type & 0xFFF) {
    case TRNM_TYP_INT: w.put("%d", c.i); break;
    case TRNM_TYP_REAL: put_real(w, c.r); break;
    case TRNM_TYP_STRING: put_string(w, c.s); break;
    case TRNM_TYP_BOOL: w.put("%s", c.i ? "true" : "false"); break;
    case TRNM_TYP_MPVAR: put_real(w, c.p ? vletc_ni->vlgetvsol(w.ctx, c.p) : 0); break;
    case TRNM_TYP_LINCTR: put_real(w, c.p ? vletc_ni->vlgetact(w.ctx, c.p) : 0); break;
    default: w.put("%p", c.p); break;
    }
}

// Reals, solution values and activities count as zero up to and including tol. A string does so
// only when null, so an empty text is still written, and booleans take the default, so false is
// written too.
bool is_zero(TRNMcontext *ctx, int type, const TRNMcell &c, double tol)
{
    switch (type & 0xFFF) {
    case TRNM_TYP_INT: return c.i == 0;
    case TRNM_TYP_REAL: return fabs(c.r) <= tol;
    case TRNM_TYP_STRING: return !c.s;
    case TRNM_TYP_MPVAR: return !c.p || fabs(vletc_ni->vlgetvsol(ctx, c.p)) <= tol;
    case TRNM_TYP_LINCTR: return !c.p || fabs(vletc_ni->vlgetact(ctx, c.p)) <= tol;
    default: return false;
    }
}

/* An index of the set: a string element quoted, any other its value. */
void put_index(writer &w, TRNMset set, int idx)
{
    TRNMcell c = {};
    int et = vletc_ni->TRNMgetsettype(set) & 0xFFF;
    // Without an element to show, the index number itself is written. Each branch ends with a
    // comma because an array field always follows the index fields.
    if (!vletc_ni->vlgetelsetval(w.ctx, set, idx, &c)) {
        w.put("%d,", idx);
        return;
    }
    if (et == TRNM_TYP_STRING) {
        put_string(w, c.s);
        w.put(",");
    } else if (et == TRNM_TYP_REAL) {
        put_real(w, c.r);
        w.put(",");
    } else {
        w.put("%d,", c.i);
    }
}

void write_sparse(writer &w, void **arrs, int n, int dim)
{
    double tol = 0;
    bool nozeros = w.flags & ETC_NOZEROS;
    if (nozeros)
        vletc_ni->vlgetctrlpar(w.ctx, 0, &tol);
    std::vector<std::vector<int>> cur((size_t)n, std::vector<int>((size_t)(dim > 0 ? dim : 1)));
    std::vector<bool> live((size_t)n);
    std::vector<TRNMcell> val((size_t)n);
    std::vector<int> type((size_t)n);
    // Moves array k to its next entry to be written and clears live[k] when there is none left.
    // cur[k] and val[k] may be used only while live[k] is true. first is cleared after one call,
    // so that skipping a zero steps on instead of starting again.
    auto advance = [&](int k, bool first) {
        for (;;) {
            int rc = first ? vletc_ni->TRNMgetfirstarrtruentry(arrs[k], cur[k].data())
                           : vletc_ni->TRNMgetnextarrtruentry(arrs[k], cur[k].data());
            first = false;
            if (rc != 0) {
                live[k] = false;
                return;
            }
            val[k] = TRNMcell{};
            vletc_ni->TRNMgetarrval(arrs[k], cur[k].data(), &val[k]);
            if (!nozeros || !is_zero(w.ctx, type[k], val[k], tol)) {
                live[k] = true;
                return;
            }
        }
    };
    for (int k = 0; k < n; k++) {
        type[k] = vletc_ni->TRNMgetarrtype(arrs[k]);
        live[k] = arrs[k] && vletc_ni->TRNMgetarrsize(arrs[k]) > 0;
        if (live[k])
            advance(k, true);
    }
    bool trans = w.flags & ETC_TRANS;
    // With ETC_TRANS the last index weighs most, matching the order in which the index fields are
    // printed.
    auto cmp = [&](const std::vector<int> &a, const std::vector<int> &b) {
        for (int i = 0; i < dim; i++) {
            int k = trans ? dim - 1 - i : i;
            if (a[(size_t)k] != b[(size_t)k])
                return a[(size_t)k] < b[(size_t)k] ? -1 : 1;
        }
        return 0;
    };
    std::vector<TRNMset> sets((size_t)(dim > 0 ? dim : 1));
    if (n > 0)
        vletc_ni->TRNMgetarrsets(arrs[0], sets.data());
    for (;;) {
        int low = -1;
        // Picks the lowest tuple among the live arrays. If A has entries at 1 and 3 and B at 1 and
        // 2, the lines are "1,a,b", "2,,b" and "3,a,": an array without the tuple leaves its field
        // empty.
        for (int k = 0; k < n; k++)
            if (live[k] && (low < 0 || cmp(cur[k], cur[low]) < 0))
                low = k;
        if (low < 0 || !w.ok)
            return;
        // A copy is needed because advance overwrites cur[low] while later arrays are still to be
        // compared with this tuple.
        std::vector<int> tuple = cur[low];
        for (int i = 0; i < dim; i++) {
            int k = trans ? dim - 1 - i : i;
            put_index(w, sets[(size_t)k], tuple[(size_t)k]);
        }
        for (int k = 0; k < n; k++) {
            if (live[k] && cmp(cur[k], tuple) == 0) {
                put_value(w, type[k], val[k]);
                advance(k, false);
            }
            w.put(k + 1 < n ? "," : "\n");
        }
    }
}

// Serves one array in either layout, the choice falling to sparse by flag or by type.
void write_dense(writer &w, TRNMarray arr, int dim)
{
    int type = vletc_ni->TRNMgetarrtype(arr);
    if ((w.flags & ETC_SPARSE) || (!(w.flags & ETC_DENSE) && (type & 0x60000))) {
        write_sparse(w, &arr, 1, dim);
        return;
    }
    std::vector<TRNMset> sets((size_t)dim);
    vletc_ni->TRNMgetarrsets(arr, sets.data());
    std::vector<int> first((size_t)dim), last((size_t)dim);
    for (int k = 0; k < dim; k++) {
        // One empty index set leaves no tuple at all, so nothing is written, not even a line end.
        if (vletc_ni->TRNMgetsetsize(sets[(size_t)k]) <= 0)
            return; /* no entries */
        first[(size_t)k] = vletc_ni->TRNMgetfirstsetndx(sets[(size_t)k]);
        last[(size_t)k] = vletc_ni->TRNMgetlastsetndx(sets[(size_t)k]);
    }
    bool trans = w.flags & ETC_TRANS;
    // For index sets 1..2 and 1..3 a row has 3 - 1 + 1 = 3 values, or 2 with ETC_TRANS. A
    // one-dimensional array gets one value per line, or a single line with ETC_TRANS.
    int rowlen = dim == 1 ? (trans ? last[0] - first[0] + 1 : 1)
                          : trans ? last[0] - first[0] + 1 : last[(size_t)dim - 1] - first[(size_t)dim - 1] + 1;
    std::vector<int> idx = first;
    long count = 0;
    for (;;) {
        TRNMcell c = {};
        vletc_ni->TRNMgetarrval(arr, idx.data(), &c);
        put_value(w, type, c);
        count++;
        /* the next tuple: last index fastest, or first with ETC_TRANS */
        bool more = false;
        // Counts like an odometer: with last indices 2 and 3, (1,3) resets its second index to 1
        // and raises the first, giving (2,1). After (2,3) both wrap and more stays false.
        for (int i = 0; i < dim; i++) {
            int k = trans ? i : dim - 1 - i;
            if (idx[(size_t)k] < last[(size_t)k]) {
                idx[(size_t)k]++;
                more = true;
                break;
            }
            idx[(size_t)k] = first[(size_t)k];
        }
        w.put(more && count % rowlen != 0 ? "," : "\n");
        if (!more || !w.ok)
            return;
    }
}

} // namespace

int vletc_write(TRNMcontext *ctx, etc_request *req)
{
    writer w;
    w.ctx = ctx;
    w.flags = req->flags;
    int kind = ETC_KIND(req->flags);
    if (req->ntab == 1 && !(req->flags & ETC_ARRAYFORM) && kind == ETC_KSET) {
        TRNMset set = req->tabs[0];
        if (!set) {
            vletc_msg(ctx, ETCMSG_TRYING_TO_ACCESS_AN);
            return 11;
        }
        int n = vletc_ni->TRNMgetsetsize(set);
        // ETC_SPARSE puts a number before each element, so it keeps one element per line whatever
        // ETC_TRANS says.
        bool oneline = (req->flags & ETC_TRANS) && !(req->flags & ETC_SPARSE);
        for (int i = 1; i <= n && w.ok; i++) {
            TRNMcell c = {};
            if (req->flags & ETC_SPARSE)
                w.put("%d,", i);
            int first = vletc_ni->TRNMgetfirstsetndx(set);
            // i counts from 1 but the set's indices from first, so i = 1 fetches index first.
            vletc_ni->vlgetelsetval(ctx, set, first + i - 1, &c);
            put_string(w, c.s);
            if (i < n)
                w.put(oneline ? "," : "\n");
        }
        // The loop separates elements but does not end the last one. An empty set gives just this
        // line end.
        w.put("\n");
    } else if (req->ntab == 1 && !(req->flags & ETC_ARRAYFORM) && kind == ETC_KARRAY) {
        TRNMarray arr = req->tabs[0];
        if (!arr) {
            vletc_msg(ctx, ETCMSG_TRYING_TO_ACCESS);
            return 11;
        }
        write_dense(w, arr, vletc_ni->TRNMgetarrdim(arr));
    } else if (!(req->flags & ETC_ARRAYFORM) && req->ntab == 1) {
        TRNMcell c = {};
        // For a scalar tabs[0] is the address of the value, not a handle, so the bytes are copied
        // into a cell for put_value.
        memcpy(&c, req->tabs[0], (req->flags & 0xFFF) == TRNM_TYP_REAL ? 8 : sizeof(void *));
        put_value(w, req->flags & 0xFFF, c);
        w.put("\n");
    } else {
        // Every handle is checked before anything is printed, so a null one cannot leave half a
        // table behind.
        for (int k = 0; k < req->ntab; k++)
            if (!req->tabs[k]) {
                vletc_msg(ctx, ETCMSG_TRYING_TO_ACCESS);
                return 11;
            }
        if (req->ntab == 1)
            write_dense(w, req->tabs[0], req->dim);
        else
            write_sparse(w, req->tabs, req->ntab, req->dim);
    }
    return w.ok ? 0 : 13;
}
