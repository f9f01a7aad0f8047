/*
 * vltrns: the cut manager. Models add cuts to the node being searched
 * (`addcut`, `addcuts`), store cuts in the optimizer's cut pool and get
 * their indices (`storecut`, `storecuts`), load pool cuts into the node
 * (`loadcuts`), delete cuts from the node (`delcuts`), drop them from the
 * pool (`dropcuts`) and list the cuts of the node or of the pool
 * (`getcnlist`, `getcplist`). A cut is a linear expression with a class
 * and a type (1 ">=", 2 "<=", 3 "="); it is translated into the
 * optimizer's packed row format over the columns of the current matrix and
 * handed to the record's active optimizer problem, which is the node's
 * problem inside a search callback. Whether a call is allowed where it is
 * made is the optimizer's decision; a refusal fails the call.
 */
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "vltrns.h"

#define CTR_TYPECODE(w) (((uint32_t)(w) >> 16) & 0xFu)

/* ---- Packed batches ------------------------------------------------------------------- */

void vltrns_cutbatch_free(vltrns_cutbatch *b)
{
    free(b->cls);
    free(b->type);
    free(b->rhs);
    free(b->start);
    free(b->cols);
    free(b->coef);
    memset(b, 0, sizeof *b);
}

int vltrns_cutbatch_alloc(vltrns_cutbatch *b, int ncuts, int nterms)
{
    memset(b, 0, sizeof *b);
    size_t c = (size_t)(ncuts > 0 ? ncuts : 1), t = (size_t)(nterms > 0 ? nterms : 1);
    b->cls = (int *)malloc(c * sizeof(int));
    b->type = (char *)malloc(c);
    b->rhs = (double *)malloc(c * sizeof(double));
    b->start = (int *)calloc(c + 1, sizeof(int));
    b->cols = (int *)malloc(t * sizeof(int));
    b->coef = (double *)malloc(t * sizeof(double));
    b->room = (int)t;
    if (b->cls && b->type && b->rhs && b->start && b->cols && b->coef)
        return 0;
    vltrns_cutbatch_free(b);
    return 1;
}

int vltrns_cutbatch_replace(vltrns_cutbatch *b, int k, int nnew, const int *cols,
                            const double *coef, double rhs)
{
    int first = b->start[k], diff = nnew - (b->start[k + 1] - first);
    int total = b->start[b->n] + diff;
    if (total > b->room) {
        int *nc = (int *)realloc(b->cols, sizeof(int) * (size_t)total);
        if (nc)
            b->cols = nc;
        double *nf = (double *)realloc(b->coef, sizeof(double) * (size_t)total);
        if (nf)
            b->coef = nf;
        if (!nc || !nf)
            return 1;
        b->room = total;
    }
    if (diff != 0) {
        int tail = b->start[b->n] - b->start[k + 1];
        memmove(b->cols + b->start[k + 1] + diff, b->cols + b->start[k + 1], sizeof(int) * (size_t)tail);
        memmove(b->coef + b->start[k + 1] + diff, b->coef + b->start[k + 1],
                sizeof(double) * (size_t)tail);
        for (int j = k + 1; j <= b->n; j++)
            b->start[j] += diff;
    }
    if (nnew > 0) {
        memcpy(b->cols + first, cols, sizeof(int) * (size_t)nnew);
        memcpy(b->coef + first, coef, sizeof(double) * (size_t)nnew);
    }
    b->rhs[k] = rhs;
    return 0;
}

/* ---- Translating expressions ---------------------------------------------------------- */

static int is_stated(void *ctr)
{
    return ctr && CTR_TYPECODE(vltrns_ni->vlgetctrtype(ctr)) != 0;
}

/* A null reference, or a constraint that never received an expression
 * (no term, no constant: an entry of an array of constraints that was
 * declared but not written), gives no cut. */
static int is_null_expr(TRNMcontext *ctx, void *ctr)
{
    if (!ctr)
        return 1;
    void *var;
    double coef;
    return !vltrns_ni->vlnextctrterm(ctx, ctr, nullptr, &var, &coef) && coef == 0;
}

static void warn_stated(TRNMcontext *ctx, void *ctr)
{
    if (is_stated(ctr))
        vltrns_error(ctx, TRNSMSG_NORMAL_CONSTRAINT_AS_CUT);
}

/* Number of variable terms of an expression. */
static int count_terms(TRNMcontext *ctx, void *ctr)
{
    void *var;
    double coef;
    int n = 0;
    for (void *c = vltrns_ni->vlnextctrterm(ctx, ctr, nullptr, &var, &coef); c;
         c = vltrns_ni->vlnextctrterm(ctx, ctr, c, &var, &coef))
        n++;
    return n;
}

/* Appends the cut of ctr as cut number b->n; 0, or 1 after a message. */
static int translate(TRNMcontext *ctx, vltrns_cutbatch *b, void *ctr, int cls, int type)
{
    static const char letters[] = "GLE";
    if (type < 1 || type > 3) {
        vltrns_error(ctx, TRNSMSG_WRONG_CUT_TYPE);
        return 1;
    }
    int k = b->n, t = b->start[k];
    void *var;
    double coef;
    void *c = vltrns_ni->vlnextctrterm(ctx, ctr, nullptr, &var, &coef);
    b->cls[k] = cls;
    b->type[k] = letters[type - 1];
    b->rhs[k] = -coef;
    while (c) {
        c = vltrns_ni->vlnextctrterm(ctx, ctr, c, &var, &coef);
        int col = var ? vltrns_ni->vlgetvarcol(ctx, var) : -1;
        if (col < 0) {
            vltrns_error(ctx, TRNSMSG_USING_A_VARIABLE);
            return 1;
        }
        if (t >= b->room) /* counted before: only a changed expression gets here */
            return 1;
        b->cols[t] = col;
        b->coef[t++] = coef;
    }
    b->start[k + 1] = t;
    b->n = k + 1;
    return 0;
}

static int exec_error(TRNMcontext *ctx, const char *what)
{
    vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, what);
    return 1;
}

static int out_of_memory(TRNMcontext *ctx)
{
    vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
    return 1;
}

/* Rewrites a batch into the presolved problem; 0, or 1 after a message. */
static int presolvecut(TRNMcontext *ctx, trnsprob *rec, vltrns_cutbatch *b)
{
    int state = 0, ncols = 0;
    TRNSgetintattrib(rec->activeprob, ATT_PRESOLVESTATE, &state);
    if (!(state & 3))
        return 0;
    TRNSgetintattrib(rec->activeprob, TRNS_COLS, &ncols);
    std::vector<int> cols((size_t)(ncols > 0 ? ncols : 1));
    std::vector<double> coef(cols.size());
    for (int k = 0; k < b->n; k++) {
        int nout = 0, status = 0;
        double rhs = 0;
        int first = b->start[k];
        if (TRNSpresolverow(rec->activeprob, b->type[k], b->start[k + 1] - first, b->cols + first,
                            b->coef + first, b->rhs[k], (int)cols.size(), &nout, cols.data(),
                            coef.data(), &rhs, &status) != 0 ||
            status < 0 || nout < 0 || nout > (int)cols.size())
            return exec_error(ctx, "presolvecut");
        if (vltrns_cutbatch_replace(b, k, nout, cols.data(), coef.data(), rhs))
            return out_of_memory(ctx);
    }
    return 0;
}

static trnsprob *cut_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    return rec && rec->activeprob ? rec : nullptr;
}

/* ---- One cut ------------------------------------------------------------------------- */

/* addcut (store 0) or storecut (store 1); *index gets the pool index. */
static int one_cut(TRNMcontext *ctx, void *libctx, int store, int flag, int cls, int type,
                   void *ctr, int *index)
{
    *index = -1;
    if (is_null_expr(ctx, ctr))
        return 0;
    trnsprob *rec = cut_record(ctx, libctx);
    if (!rec)
        return exec_error(ctx, store ? "storecuts" : "addcuts");
    warn_stated(ctx, ctr);
    vltrns_cutbatch b;
    if (vltrns_cutbatch_alloc(&b, 1, count_terms(ctx, ctr)))
        return out_of_memory(ctx);
    int rc = translate(ctx, &b, ctr, cls, type) || presolvecut(ctx, rec, &b);
    if (!rc && store)
        rc = TRNSstorecuts(rec->activeprob, 1, flag, b.cls, b.type, b.rhs, b.start, index, b.cols,
                           b.coef) != 0 && exec_error(ctx, "storecuts");
    else if (!rc)
        rc = TRNSaddcuts(rec->activeprob, 1, b.cls, b.type, b.rhs, b.start, b.cols, b.coef) != 0 &&
             exec_error(ctx, "addcuts");
    vltrns_cutbatch_free(&b);
    return rc;
}

int vltrns_addcut(TRNMcontext *ctx, void *libctx)
{
    int cls = TRNM_POP_INT(ctx);
    int type = TRNM_POP_INT(ctx);
    void *ctr = TRNM_POP_REF(ctx);
    int index;
    return one_cut(ctx, libctx, 0, 0, cls, type, ctr, &index) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int vltrns_storecut(TRNMcontext *ctx, void *libctx)
{
    int flag = TRNM_POP_INT(ctx);
    int cls = TRNM_POP_INT(ctx);
    int type = TRNM_POP_INT(ctx);
    void *ctr = TRNM_POP_REF(ctx);
    int index;
    if (one_cut(ctx, libctx, 1, flag, cls, type, ctr, &index))
        return TRNM_RT_ERROR;
    TRNM_PUSH_INT(ctx, index);
    return TRNM_RT_OK;
}

/* ---- Batches from arrays -------------------------------------------------------------- */

/* The position in `to` of the element at position pos of `from` (added
 * to a modifiable `to` when create is set); -1 when it has none. */
static int map_position(TRNMcontext *ctx, TRNMset from, int pos, TRNMset to, int create)
{
    if (from == to)
        return pos;
    TRNMcell v;
    v.r = 0;
    if (!vltrns_ni->vlgetelsetval(ctx, from, pos, &v))
        return -1;
    if (!create)
        return vltrns_ni->vlgetsetpos(ctx, to, &v);
    int at = -1;
    return vltrns_ni->vlsetaddelt(ctx, to, &v, &at) == 0 ? at : -1;
}

static TRNMset first_set(TRNMarray arr)
{
    TRNMset sets[8] = {nullptr};
    if (!arr || vltrns_ni->TRNMgetarrdim(arr) != 1 || vltrns_ni->TRNMgetarrsets(arr, sets) != 0)
        return nullptr;
    return sets[0];
}

/* Reads the integer of arr at the element of position pos of `from`. */
static int read_int(TRNMcontext *ctx, TRNMarray arr, TRNMset from, int pos, int *value)
{
    TRNMset own = first_set(arr);
    int at = own ? map_position(ctx, from, pos, own, 0) : -1;
    TRNMcell v;
    v.i = 0;
    if (at < 0 || vltrns_ni->TRNMgetarrval(arr, &at, &v) != 0)
        return 1;
    *value = v.i;
    return 0;
}

typedef struct cutarrays {
    int flag;
    TRNMarray classes, types, ctrs;
    TRNMarray resarr; /* storecuts into an array, or null */
    TRNMset resset;   /* storecuts into a set, or null */
    int store;
} cutarrays;

/* Counts the cuts and terms of the expressions array (warning on stated
 * constraints); 0 when there is nothing to do. */
static int count_batch(TRNMcontext *ctx, TRNMarray ctrs, int *nterms)
{
    int t = 0, n = 0;
    *nterms = 0;
    for (int r = vltrns_ni->TRNMgetfirstarrtruentry(ctrs, &t); r == 0;
         r = vltrns_ni->TRNMgetnextarrtruentry(ctrs, &t)) {
        TRNMcell v;
        v.p = nullptr;
        if (vltrns_ni->TRNMgetarrval(ctrs, &t, &v) != 0 || is_null_expr(ctx, v.p))
            continue;
        warn_stated(ctx, v.p);
        n++;
        *nterms += count_terms(ctx, v.p);
    }
    return n;
}

/* Second walk: the cuts into b, -1 into the result array for null
 * expressions, the result position of each cut into where[]. */
static int fill_batch(TRNMcontext *ctx, const cutarrays *a, vltrns_cutbatch *b, int *where)
{
    TRNMset exprset = first_set(a->ctrs), resset = a->resarr ? first_set(a->resarr) : nullptr;
    int t = 0;
    for (int r = vltrns_ni->TRNMgetfirstarrtruentry(a->ctrs, &t); r == 0;
         r = vltrns_ni->TRNMgetnextarrtruentry(a->ctrs, &t)) {
        TRNMcell v;
        v.p = nullptr;
        if (vltrns_ni->TRNMgetarrval(a->ctrs, &t, &v) != 0)
            return 1;
        int at = resset ? map_position(ctx, exprset, t, resset, 1) : -1;
        if (is_null_expr(ctx, v.p)) {
            if (a->resarr && (at < 0 || vltrns_ni->vlsetarrint(ctx, a->resarr, &at, -1) != 0))
                return 1;
            continue;
        }
        int cls = 0, type = 0;
        if (b->n >= b->ncap || read_int(ctx, a->classes, exprset, t, &cls) ||
            read_int(ctx, a->types, exprset, t, &type))
            return 1;
        where[b->n] = at;
        if (translate(ctx, b, v.p, cls, type))
            return 1;
    }
    return 0;
}

/* Stores each index of a stored batch into the result array or set. */
static int hand_out_indices(TRNMcontext *ctx, const cutarrays *a, const int *idx, const int *where,
                            int n)
{
    for (int k = 0; k < n; k++) {
        if (a->resarr) {
            int at = where[k];
            if (at < 0 || vltrns_ni->vlsetarrint(ctx, a->resarr, &at, idx[k]) != 0)
                return 1;
        } else if (a->resset && vltrns_ni->vlsetaddelt(ctx, a->resset, (void *)&idx[k], nullptr) != 0) {
            return 1;
        }
    }
    return 0;
}

static int send_batch(TRNMcontext *ctx, trnsprob *rec, const cutarrays *a, vltrns_cutbatch *b,
                      const int *where)
{
    if (!a->store)
        return TRNSaddcuts(rec->activeprob, b->n, b->cls, b->type, b->rhs, b->start, b->cols,
                           b->coef) != 0 &&
               exec_error(ctx, "addcuts");
    std::vector<int> idx((size_t)b->n, 0);
    if (TRNSstorecuts(rec->activeprob, b->n, a->flag, b->cls, b->type, b->rhs, b->start, idx.data(),
                      b->cols, b->coef) != 0)
        return exec_error(ctx, "storecuts");
    return hand_out_indices(ctx, a, idx.data(), where, b->n);
}

static int batch_cuts(TRNMcontext *ctx, void *libctx, const cutarrays *a)
{
    if (!a->ctrs || vltrns_ni->TRNMgetarrsize(a->ctrs) <= 0)
        return 0;
    if (!first_set(a->ctrs) || (a->resarr && !first_set(a->resarr)))
        return 1;
    int nterms = 0;
    int ncuts = count_batch(ctx, a->ctrs, &nterms);
    if (ncuts == 0)
        return 0;
    trnsprob *rec = cut_record(ctx, libctx);
    if (!rec)
        return exec_error(ctx, a->store ? "storecuts" : "addcuts");
    vltrns_cutbatch b;
    if (vltrns_cutbatch_alloc(&b, ncuts, nterms))
        return out_of_memory(ctx);
    b.ncap = ncuts;
    std::vector<int> where((size_t)(ncuts > 0 ? ncuts : 1), -1);
    int rc = fill_batch(ctx, a, &b, where.data());
    if (!rc && b.n > 0)
        rc = presolvecut(ctx, rec, &b) || send_batch(ctx, rec, a, &b, where.data());
    vltrns_cutbatch_free(&b);
    return rc;
}

static int pop_batch(TRNMcontext *ctx, cutarrays *a, int store)
{
    memset(a, 0, sizeof *a);
    a->store = store;
    if (store)
        a->flag = TRNM_POP_INT(ctx);
    a->classes = TRNM_POP_REF(ctx);
    a->types = TRNM_POP_REF(ctx);
    a->ctrs = TRNM_POP_REF(ctx);
    return 0;
}

int vltrns_addcuts(TRNMcontext *ctx, void *libctx)
{
    cutarrays a;
    pop_batch(ctx, &a, 0);
    return batch_cuts(ctx, libctx, &a) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int vltrns_storecuts_a(TRNMcontext *ctx, void *libctx)
{
    cutarrays a;
    pop_batch(ctx, &a, 1);
    a.resarr = TRNM_POP_REF(ctx);
    return batch_cuts(ctx, libctx, &a) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int vltrns_storecuts_e(TRNMcontext *ctx, void *libctx)
{
    cutarrays a;
    pop_batch(ctx, &a, 1);
    a.resset = TRNM_POP_REF(ctx);
    return batch_cuts(ctx, libctx, &a) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

/* ---- Pool and node operations by class ---------------------------------------------------- */

enum { OP_LOAD, OP_DEL, OP_DROP };

/* The elements of a set of cut indices; empty for a null or empty set. */
static int set_elements(TRNMcontext *ctx, TRNMset set, std::vector<int> *out)
{
    int n = set ? vltrns_ni->TRNMgetsetsize(set) : 0;
    if (n <= 0)
        return 0;
    int first = vltrns_ni->TRNMgetfirstsetndx(set);
    for (int p = first; p < first + n; p++) {
        TRNMcell v;
        v.i = 0;
        if (!vltrns_ni->vlgetelsetval(ctx, set, p, &v))
            return 1;
        out->push_back(v.i);
    }
    return 0;
}

static int by_class(TRNMcontext *ctx, void *libctx, int op, int keep, int cls, int mode,
                    double tol, TRNMset set)
{
    static const char *const names[] = {"loadcuts", "delcuts", "dropcuts"};
    std::vector<int> idx;
    if (set_elements(ctx, set, &idx))
        return 1;
    int n = idx.empty() ? -1 : (int)idx.size();
    const int *list = idx.empty() ? nullptr : idx.data();
    trnsprob *rec = cut_record(ctx, libctx);
    int rc = !rec;
    if (rec && op == OP_LOAD)
        rc = TRNSloadcuts(rec->activeprob, cls, mode, n, list);
    else if (rec && op == OP_DEL)
        rc = TRNSdelcuts(rec->activeprob, keep ? 1 : 0, cls, mode, tol, n, list);
    else if (rec)
        rc = TRNSdelcpcuts(rec->activeprob, cls, mode, n, list);
    return rc != 0 && exec_error(ctx, names[op]);
}

static int class_op(TRNMcontext *ctx, void *libctx, int op, int withset)
{
    int keep = op == OP_DEL ? TRNM_POP_INT(ctx) : 0;
    int cls = TRNM_POP_INT(ctx);
    int mode = TRNM_POP_INT(ctx);
    double tol = op == OP_DEL ? TRNM_POP_REAL(ctx) : 0;
    TRNMset set = withset ? TRNM_POP_REF(ctx) : nullptr;
    return by_class(ctx, libctx, op, keep, cls, mode, tol, set) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int vltrns_loadcuts_e(TRNMcontext *ctx, void *libctx) { return class_op(ctx, libctx, OP_LOAD, 1); }
int vltrns_loadcuts(TRNMcontext *ctx, void *libctx) { return class_op(ctx, libctx, OP_LOAD, 0); }
int vltrns_delcuts_e(TRNMcontext *ctx, void *libctx) { return class_op(ctx, libctx, OP_DEL, 1); }
int vltrns_delcuts(TRNMcontext *ctx, void *libctx) { return class_op(ctx, libctx, OP_DEL, 0); }
int vltrns_dropcuts_e(TRNMcontext *ctx, void *libctx) { return class_op(ctx, libctx, OP_DROP, 1); }
int vltrns_dropcuts(TRNMcontext *ctx, void *libctx) { return class_op(ctx, libctx, OP_DROP, 0); }

/* ---- Cut lists ----------------------------------------------------------------------- */

/* Node list (values null) or pool list: first the count and one index,
 * then all of them; the indices (and values) are left in idx/val. */
static int list_cuts(TRNMcontext *ctx, trnsprob *rec, int cls, int mode, double tol, int pool,
                     std::vector<int> *idx, std::vector<double> *val)
{
    const char *what = pool ? "getcpcutlist" : "getcutlist";
    int n = 0, one = 0;
    double oneval = 0;
    int rc = pool ? TRNSgetcpcutlist(rec->activeprob, cls, mode, tol, &n, 1, &one, &oneval)
                  : TRNSgetcutlist(rec->activeprob, cls, mode, &n, 1, &one);
    if (rc != 0)
        return exec_error(ctx, what);
    if (n <= 0)
        return 0;
    if (n == 1) {
        idx->assign(1, one);
        val->assign(1, oneval);
        return 0;
    }
    idx->assign((size_t)n, 0);
    val->assign((size_t)n, 0);
    int got = n;
    rc = pool ? TRNSgetcpcutlist(rec->activeprob, cls, mode, tol, &got, n, idx->data(), val->data())
              : TRNSgetcutlist(rec->activeprob, cls, mode, &got, n, idx->data());
    if (rc != 0)
        return exec_error(ctx, what);
    if (got >= 0 && got < n) {
        idx->resize((size_t)got);
        val->resize((size_t)got);
    }
    return 0;
}

static int store_value(TRNMcontext *ctx, TRNMarray arr, int index, double value)
{
    TRNMset s = first_set(arr);
    int at = -1;
    if (!s || vltrns_ni->vlsetaddelt(ctx, s, &index, &at) != 0 || at < 0)
        return 1;
    return vltrns_ni->vlsetarrreal(ctx, arr, &at, value) != 0;
}

static int cut_list(TRNMcontext *ctx, void *libctx, int pool, int cls, int mode, double tol,
                    TRNMset set, TRNMarray values)
{
    trnsprob *rec = cut_record(ctx, libctx);
    if (!rec)
        return exec_error(ctx, pool ? "getcpcutlist" : "getcutlist");
    std::vector<int> idx;
    std::vector<double> val;
    if (list_cuts(ctx, rec, cls, mode, tol, pool, &idx, &val))
        return 1;
    for (size_t k = 0; k < idx.size(); k++) {
        if (idx[k] == 0)
            continue;
        if (!set || vltrns_ni->vlsetaddelt(ctx, set, &idx[k], nullptr) != 0)
            return 1;
        if (pool && values && store_value(ctx, values, idx[k], val[k]))
            return 1;
    }
    return 0;
}

int vltrns_getcnlist(TRNMcontext *ctx, void *libctx)
{
    int cls = TRNM_POP_INT(ctx);
    int mode = TRNM_POP_INT(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    return cut_list(ctx, libctx, 0, cls, mode, 0, set, nullptr) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int vltrns_getcplist(TRNMcontext *ctx, void *libctx)
{
    int cls = TRNM_POP_INT(ctx);
    int mode = TRNM_POP_INT(ctx);
    double tol = TRNM_POP_REAL(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    TRNMarray values = TRNM_POP_REF(ctx);
    return cut_list(ctx, libctx, 1, cls, mode, tol, set, values) ? TRNM_RT_ERROR : TRNM_RT_OK;
}
