/*
 * Writing the current problem as an LP or MPS text (built-ins 78-82 and
 * the module entry that reaches them). Both writers work from the
 * generated numbering and names; bounds and column kinds are recomputed
 * from the unary constraints, so no solver is needed. Output goes to the
 * current output stream, reals in the run's real format: the MPS writer
 * prints through the runtime's formatted output ("%r"), the LP writer
 * gathers its text in a buffer of its own (see below). Both texts keep to
 * what the common readers of the formats take: an LP objective constant
 * is a term of a column fixed at 1, infinite bounds are "+inf" and "-inf",
 * a problem without rows still has a constraint section, and the MPS text
 * has no blank lines and always an RHS section. Rows that a module hid
 * once the matrix was generated (constraints of its own the files cannot
 * carry, see vlexportkeep.cpp) are not written; the rows a module writes
 * itself (quadratic ones) follow the linear rows, their products in
 * brackets in LP and in QCMATRIX blocks after the bounds in MPS, as the
 * optimizer's readers take them.
 */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "vlexportkeep.h"
#include "vlmatrix.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlpath.h"
#include "vlrefcheck.h"
#include "vlstream.h"

enum { K_NONE, K_BIN, K_INT, K_PINT, K_SEMC, K_SEMI, K_CONT = 7 };

/* Bounds, kinds and SOS of the columns, folded from the constraints. */
typedef struct colinfo {
    vlmpproblem *pb;
    double *lb, *ub, *lim;
    unsigned char *kind;
    vllinctr **sos;
    int32_t nsos, nint, nbin;
    const char **names;
    uint32_t *namelen; /* LP: strlen of each column name, taken once */
    TRNMexportrow *xrows; /* rows the modules write themselves (vlexportkeep.cpp) */
    int32_t nxrows;
    char constname[24]; /* LP: the column that carries the objective constant */
} colinfo;

static int colof(const vlmpproblem *pb, const vlmpvar *v)
{
    return v && v->col >= 0 && v->col < pb->ncols ? v->col : -1;
}

/* A row of the matrix that goes into the file: a module hides, after the
 * generation, the rows of constraints the file cannot carry. */
static int written_row(const vlmpproblem *pb, const vllinctr *c)
{
    return c->row >= 0 && c->row < pb->nrows && !(c->type & CT_HIDDEN);
}

static int written_rows(const vlmpproblem *pb)
{
    int n = 0;
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        n += written_row(pb, c);
    return n;
}

static void set_kind(colinfo *ci, int j, int kind, double lim)
{
    if (ci->kind[j])
        return;
    ci->kind[j] = (unsigned char)kind;
    ci->lim[j] = lim;
    if (kind == K_INT)
        ci->nint++;
    if (kind == K_BIN) {
        ci->nbin++;
        if (ci->ub[j] > 1)
            ci->ub[j] = 1;
    }
}

static void writelp_ctr(colinfo *ci, vllinctr *c)
{
    uint32_t code = CT_CODE(c->type);
    if ((c->type & (CT_HIDDEN | CT_PENDING)) || code == 0 ||
        (c->type & CT_FORMMASK) == CT_CONSTFORM || !c->exp)
        return;
    if ((c->type & CT_FORMMASK) != CT_UNARY) {
        if ((code == CTR_SOS1 || code == CTR_SOS2) && !linexp_isconst(c->exp))
            ci->sos[ci->nsos++] = c;
        return;
    }
    vlterm *t = c->exp->first;
    while (t && !t->var)
        t = t->next;
    int j = t ? colof(ci->pb, t->var) : -1;
    if (j < 0)
        return;
    double b = -linexp_const(c->exp) / t->coef;
    if (t->coef < 0 && (code == CTR_GEQ || code == CTR_LEQ))
        code = code == CTR_GEQ ? CTR_LEQ : CTR_GEQ;
    switch (code) {
    case CTR_GEQ: if (b > ci->lb[j]) ci->lb[j] = b; break;
    case CTR_LEQ: if (b < ci->ub[j]) ci->ub[j] = b; break;
    case CTR_EQ: ci->lb[j] = ci->ub[j] = b; break;
    case CTR_CONT: set_kind(ci, j, K_CONT, 0); break;
    case CTR_INT: set_kind(ci, j, K_INT, 0); break;
    case CTR_BIN: set_kind(ci, j, K_BIN, 0); break;
    case CTR_PINT: set_kind(ci, j, K_PINT, b); break;
    case CTR_SEMC: set_kind(ci, j, K_SEMC, b); break;
    case CTR_SEMI: set_kind(ci, j, K_SEMI, b); break;
    case CTR_ISFREE: if (ci->lb[j] < VLMAT_FREELB) ci->lb[j] = VLMAT_FREELB; break;
    default: break;
    }
}

static void collect(vlmpproblem *pb, colinfo *ci)
{
    int32_t n = pb->ncols;
    ci->pb = pb;
    ci->lb = (double *)calloc((size_t)n, 8);
    ci->ub = (double *)calloc((size_t)n, 8);
    ci->lim = (double *)calloc((size_t)n, 8);
    ci->kind = (unsigned char *)calloc((size_t)n, 1);
    ci->sos = (vllinctr **)calloc((size_t)pb->nsos + 1, sizeof(void *));
    for (int32_t j = 0; j < n; j++) {
        ci->lb[j] = -VLMAT_INF;
        ci->ub[j] = VLMAT_INF;
    }
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        if (c->row < 0 && (c->row == -1 || ci->nsos < pb->nsos))
            writelp_ctr(ci, c);
    for (int32_t j = 0; j < n; j++)
        if (ci->lb[j] == -VLMAT_INF)
            ci->lb[j] = 0;
}

static void release_info(colinfo *ci)
{
    free(ci->lb);
    free(ci->ub);
    free(ci->lim);
    free(ci->kind);
    free(ci->sos);
    free(ci->namelen);
    free(ci->xrows);
}

/* The rows the modules write themselves, their columns checked. */
static void module_rows(TRNMcontext *ctx, colinfo *ci)
{
    std::vector<TRNMexportrow> rows = vlexp_modulerows(ctx);
    int32_t n = ci->pb->ncols;
    auto cols_ok = [n](int cnt, const int *a, const int *b) {
        for (int k = 0; k < cnt; k++)
            if (a[k] < 0 || a[k] >= n || (b && (b[k] < 0 || b[k] >= n)))
                return false;
        return true;
    };
    ci->xrows = rows.empty() ? nullptr : (TRNMexportrow *)malloc(rows.size() * sizeof(TRNMexportrow));
    for (const TRNMexportrow &r : rows)
        if (ci->xrows && cols_ok(r.nlin, r.lincol, nullptr) && cols_ok(r.nquad, r.qcol1, r.qcol2))
            ci->xrows[ci->nxrows++] = r;
}

/* ---- LP -------------------------------------------------------------------------------- */

/* The LP text is gathered in a local buffer and handed to the output stream
 * in large pieces: a stream call per term was most of the writing time of
 * a big problem. Reals keep the run's real format: when it is "%g" or
 * "%.Ng" they are formatted here exactly as the stream's "%r" would (zero
 * below the tolerance), any other format goes through "%r" itself. */
enum { LPBUF = 16384 };

typedef struct lpout {
    TRNMcontext *ctx;
    int linelen;
    int len;
    const char *gfmt; /* the run's real format when formatted here, else null */
    double zerotol;
    double intlimit;  /* integers below this print as their digits */
    char buf[LPBUF];
} lpout;

static void lp_flush(lpout *o)
{
    if (o->len > 0)
        vlwrite_bytes(o->ctx, o->buf, o->len);
    o->len = 0;
}

/* Text that does not fit: what is gathered goes first, a piece larger
 * than the buffer goes on its own. */
static void lp_put_long(lpout *o, const char *text, size_t n)
{
    lp_flush(o);
    if (n > LPBUF) {
        vlwrite_bytes(o->ctx, text, (int)n);
    } else {
        memcpy(o->buf, text, n);
        o->len = (int)n;
    }
    o->linelen += (int)n;
}

static inline void lp_put(lpout *o, const char *text, size_t n)
{
    if (o->len + n > LPBUF) {
        lp_put_long(o, text, n);
        return;
    }
    memcpy(o->buf + o->len, text, n);
    o->len += (int)n;
    o->linelen += (int)n;
}

static inline void lp_puts(lpout *o, const char *text)
{
    lp_put(o, text, strlen(text));
}

/* The precision of "%g" or "%.Ng" (N up to 17), -1 for any other format:
 * those snprintf takes as they are. */
static int gformat_precision(const char *f)
{
    if (!f || *f++ != '%')
        return -1;
    int prec = 6;
    if (*f == '.') {
        f++;
        int digits = 0;
        for (prec = 0; *f >= '0' && *f <= '9' && digits < 3; f++, digits++)
            prec = prec * 10 + (*f - '0');
        if (digits == 0 || prec > 17)
            return -1;
    }
    return f[0] == 'g' && f[1] == 0 ? (prec ? prec : 1) : -1;
}

static void lp_start(lpout *o, TRNMcontext *ctx)
{
    o->ctx = ctx;
    o->linelen = 0;
    o->len = 0;
    const char *fmt = "%g";
    o->zerotol = 1e-13;
    const vlstreamhost *h = vlgetstreamhost();
    if (h && h->realfmt)
        h->realfmt(ctx, &fmt, &o->zerotol);
    int prec = gformat_precision(fmt);
    o->gfmt = prec > 0 ? fmt : nullptr;
    /* An integer of at most prec digits is printed by %g as its digits. */
    o->intlimit = 1;
    for (int k = 0; k < prec && k < 15; k++)
        o->intlimit *= 10;
}

/* Hands the rest over; a line-flushed stream (a console) gets it at once. */
static void lp_finish(lpout *o)
{
    lp_flush(o);
    vlstreamstate *st = vlgetstreamstate(o->ctx);
    if (st && st->curout && (st->curout->mode & VLF_LINEFLUSH))
        vlwrite_flush(o->ctx);
}

static void lp_integer(lpout *o, int64_t k)
{
    char text[24];
    char *p = text + sizeof text;
    uint64_t u = k < 0 ? (uint64_t)0 - (uint64_t)k : (uint64_t)k;
    do {
        *--p = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (k < 0)
        *--p = '-';
    lp_put(o, p, (size_t)(text + sizeof text - p));
}

static void lp_real(lpout *o, double v)
{
    if (!o->gfmt || !isfinite(v) || (v == 0 && !(fabs(v) <= o->zerotol))) {
        lp_flush(o);
        int n = vlprintf(o->ctx, "%r", v);
        o->linelen += n > 0 ? n : 0;
        return;
    }
    if (fabs(v) <= o->zerotol)
        v = 0.0;
    if (v > -o->intlimit && v < o->intlimit && v != 0) {
        /* The 32-bit conversion is one instruction, the 64-bit one a call. */
        int64_t k = fabs(v) < 2147483647.0 ? (int64_t)(int32_t)v : (int64_t)v;
        if ((double)k == v) {
            lp_integer(o, k);
            return;
        }
    }
    char text[64];
    int n = snprintf(text, sizeof text, o->gfmt, v);
    if (n > 0)
        lp_put(o, text, (size_t)(n < (int)sizeof text ? n : (int)sizeof text - 1));
}

static void newline(lpout *o, const char *text)
{
    lp_puts(o, text);
    o->linelen = 0;
}

static void wrap(lpout *o)
{
    if (o->linelen > 75)
        newline(o, "\n");
}

static void lp_term_n(lpout *o, double coef, const char *name, size_t len)
{
    wrap(o);
    if (fabs(coef) != 1) {
        lp_real(o, fabs(coef));
        lp_put(o, " ", 1);
    }
    lp_put(o, name, len);
}

static void lp_term(lpout *o, double coef, const char *name)
{
    lp_term_n(o, coef, name, strlen(name));
}

/* The name of column j, its length known. */
static void lp_colname(lpout *o, const colinfo *ci, int j)
{
    lp_put(o, ci->names[j], ci->namelen[j]);
}

/* The variable terms of an expression, signs as separators; returns the
 * number written. */
static int lp_terms(lpout *o, const colinfo *ci, const vllinexp *e, int first_sign)
{
    int n = 0;
    for (vlterm *t = e ? e->first : nullptr; t; t = t->next) {
        int j = t->var ? colof(ci->pb, t->var) : -1;
        if (j < 0)
            continue;
        if (n || !first_sign)
            lp_puts(o, t->coef < 0 ? " - " : " + ");
        else
            lp_puts(o, t->coef < 0 ? " -" : " ");
        lp_term_n(o, t->coef, ci->names[j], ci->namelen[j]);
        n++;
    }
    return n;
}

static const vlterm *first_varterm(const vllinexp *e)
{
    for (vlterm *t = e ? e->first : nullptr; t; t = t->next)
        if (t->var)
            return t;
    return nullptr;
}

/* A name for the constant's column that no column of the problem has. */
static void lp_objconst_name(colinfo *ci)
{
    for (int k = 0;; k++) {
        if (k)
            snprintf(ci->constname, sizeof ci->constname, "_OBJCONST%d", k);
        else
            snprintf(ci->constname, sizeof ci->constname, "_OBJCONST");
        int32_t j = 0;
        while (j < ci->pb->ncols && strcmp(ci->names[j], ci->constname) != 0)
            j++;
        if (j == ci->pb->ncols)
            return;
    }
}

static void lp_objective(lpout *o, colinfo *ci, const char *used, int maximise)
{
    vlmpproblem *pb = ci->pb;
    vllinctr *obj = pb->objective;
    const vllinexp *e = obj ? obj->exp : nullptr;
    const vlterm *ft = first_varterm(e);
    int nunused = 0;
    for (int32_t j = 0; j < pb->ncols; j++)
        nunused += !used[j];
    if (!ft && !nunused) {
        newline(o, "\\ No objective defined\n");
        newline(o, "\nSubject To\n");
        return;
    }
    newline(o, maximise ? "Maximize\n" : "Minimize\n");
    int nterms = lp_terms(o, ci, e, 1);
    /* LP readers refuse a constant in the objective or drop it: it is
     * written as the coefficient of a column fixed at 1 (see lp_bounds). */
    if (ft && linexp_const(e) != 0) {
        lp_objconst_name(ci);
        lp_puts(o, linexp_const(e) < 0 ? " - " : " + ");
        lp_term(o, linexp_const(e), ci->constname);
        nterms++;
    }
    int k = 0;
    for (int32_t j = 0; j < pb->ncols; j++) {
        if (used[j])
            continue;
        /* Unused columns are zero terms; a '+' joins them to the terms
         * before so that every reader sees one expression. */
        if (k == 0 && nterms) {
            newline(o, "\n");
            lp_puts(o, " + ");
        } else if (k == 0) {
            lp_puts(o, " ");
        } else {
            lp_puts(o, " + ");
        }
        wrap(o);
        lp_puts(o, "0 ");
        lp_colname(o, ci, j);
        k++;
    }
    newline(o, "\n\nSubject To\n");
}

/* A module's row: its linear terms, then its products in brackets
 * ("[ 2 x^2 - x * y ]", the coefficients as the constraint holds them). */
static void lp_modulerow(lpout *o, const colinfo *ci, const TRNMexportrow *r)
{
    lp_puts(o, r->name);
    lp_put(o, ":", 1);
    int n = 0;
    for (int k = 0; k < r->nlin; k++, n++) {
        lp_puts(o, r->linval[k] < 0 ? (n ? " - " : " -") : (n ? " + " : " "));
        lp_term_n(o, r->linval[k], ci->names[r->lincol[k]], ci->namelen[r->lincol[k]]);
    }
    for (int k = 0; k < r->nquad; k++) {
        if (k == 0)
            lp_puts(o, n ? " + [ " : " [ ");
        if (k || r->qval[k] < 0)
            lp_puts(o, r->qval[k] < 0 ? (k ? " - " : "- ") : " + ");
        lp_term_n(o, r->qval[k], ci->names[r->qcol1[k]], ci->namelen[r->qcol1[k]]);
        if (r->qcol1[k] == r->qcol2[k]) {
            lp_puts(o, "^2");
        } else {
            lp_puts(o, " * ");
            lp_colname(o, ci, r->qcol2[k]);
        }
        if (k == r->nquad - 1)
            lp_puts(o, " ]");
    }
    if (!r->nlin && !r->nquad) {
        lp_puts(o, " 0 ");
        lp_colname(o, ci, 0);
    }
    lp_puts(o, r->type == CTR_GEQ ? " >= " : r->type == CTR_EQ ? " = " : " <= ");
    lp_real(o, r->rhs);
    newline(o, "\n");
}

/* Readers want at least one constraint: a problem without rows gets one
 * that every value satisfies (row names cannot clash: there are none). */
static void lp_rows(lpout *o, colinfo *ci)
{
    vlmpproblem *pb = ci->pb;
    if (written_rows(pb) == 0 && ci->nxrows == 0) {
        lp_puts(o, "_R0: 0 ");
        lp_puts(o, ci->names[0]);
        newline(o, " >= 0\n");
    }
    for (vllinctr *c = pb->ctrs; c; c = c->next) {
        if (!written_row(pb, c))
            continue;
        lp_puts(o, pb->rownames[c->row]);
        lp_put(o, ":", 1);
        /* A row without terms still needs one term to be a constraint. */
        if (!lp_terms(o, ci, c->exp, 1)) {
            lp_puts(o, " 0 ");
            lp_puts(o, ci->names[0]);
        }
        double rhs = c->exp ? -linexp_const(c->exp) : 0;
        uint32_t code = CT_CODE(c->type);
        lp_puts(o, code == CTR_GEQ ? " >= " : code == CTR_EQ ? " = " : " <= ");
        lp_real(o, rhs);
        newline(o, "\n");
    }
    for (int32_t k = 0; k < ci->nxrows; k++)
        lp_modulerow(o, ci, &ci->xrows[k]);
}

static void lp_sos(lpout *o, colinfo *ci)
{
    if (!ci->nsos)
        return;
    newline(o, "\n\\Special Ordered Sets\n");
    for (int32_t i = 0; i < ci->nsos; i++) {
        vllinctr *c = ci->sos[i];
        int n = -(c->row + 2);
        lp_puts(o, n >= 0 && n < ci->pb->nsos ? ci->pb->sosnames[n] : "_S");
        lp_put(o, ":", 1);
        int k = 0;
        for (vlterm *t = c->exp->first; t; t = t->next) {
            int j = t->var ? colof(ci->pb, t->var) : -1;
            if (j < 0)
                continue;
            lp_puts(o, k ? (t->coef < 0 ? " - " : " + ") : (t->coef < 0 ? " -" : " "));
            lp_term_n(o, t->coef, ci->names[j], ci->namelen[j]);
            k++;
        }
        newline(o, CT_CODE(c->type) == CTR_SOS1 ? " = S1\n" : " = S2\n");
    }
}

/* Infinite bounds are signed "inf": the readers disagree on "infinity"
 * (taken as a name by one, refused without its sign by another). */
static void lp_value(lpout *o, double v)
{
    if (v >= VLMAT_INF)
        lp_puts(o, "+inf");
    else if (v <= VLMAT_FREELB)
        lp_puts(o, "-inf");
    else
        lp_real(o, v);
}

static void lp_bounds(lpout *o, colinfo *ci)
{
    lp_puts(o, "\nBounds\n");
    for (int32_t j = 0; j < ci->pb->ncols; j++) {
        /* Only binaries have an implied upper bound of 1 for every reader. */
        double ref = ci->kind[j] == K_BIN ? 1 : VLMAT_INF;
        double lo = ci->lb[j], up = ci->ub[j];
        const char *nm = ci->names[j];
        if (lo == up) {
            lp_put(o, nm, ci->namelen[j]);
            lp_puts(o, " = ");
            lp_value(o, up);
        } else if (lo == 0) {
            if (up == ref)
                continue;
            lp_put(o, nm, ci->namelen[j]);
            lp_puts(o, " <= ");
            lp_value(o, up);
        } else if (lo <= VLMAT_FREELB && up >= VLMAT_INF) {
            lp_put(o, nm, ci->namelen[j]);
            lp_puts(o, " Free");
        } else {
            lp_value(o, lo);
            lp_puts(o, " <= ");
            lp_put(o, nm, ci->namelen[j]);
            if (up != ref) {
                lp_puts(o, " <= ");
                lp_value(o, up);
            }
        }
        lp_put(o, "\n", 1);
    }
    if (ci->constname[0]) {
        lp_puts(o, ci->constname);
        lp_puts(o, " = 1\n");
    }
}

static void lp_names_of_kind(lpout *o, colinfo *ci, int kind, const char *title)
{
    newline(o, title);
    for (int32_t j = 0; j < ci->pb->ncols; j++)
        if (ci->kind[j] == kind) {
            wrap(o);
            lp_colname(o, ci, j);
            lp_put(o, " ", 1);
        }
    newline(o, "\n");
}

static void lp_kinds(lpout *o, colinfo *ci)
{
    if (ci->nint)
        lp_names_of_kind(o, ci, K_INT, "\nIntegers\n");
    if (ci->nbin)
        lp_names_of_kind(o, ci, K_BIN, "\nBinaries\n");
    static const struct { int kind; const char *title; } lim[] = {
        {K_PINT, "\nPartial Integers\n"}, {K_SEMC, "\nSemi Continuous\n"},
        {K_SEMI, "\nSemi Integers\n"}};
    for (const auto &l : lim) {
        int any = 0;
        for (int32_t j = 0; j < ci->pb->ncols; j++)
            if (ci->kind[j] == l.kind) {
                if (!any++)
                    lp_puts(o, l.title);
                lp_colname(o, ci, j);
                lp_puts(o, " > ");
                lp_real(o, ci->lim[j]);
                lp_put(o, "\n", 1);
            }
    }
}

static void used_columns(colinfo *ci, char *used)
{
    vlmpproblem *pb = ci->pb;
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        if (written_row(pb, c))
            for (vlterm *t = c->exp ? c->exp->first : nullptr; t; t = t->next)
                if (colof(pb, t->var) >= 0)
                    used[t->var->col] = 1;
    vllinctr *o = pb->objective;
    for (vlterm *t = o && o->exp ? o->exp->first : nullptr; t; t = t->next)
        if (colof(pb, t->var) >= 0)
            used[t->var->col] = 1;
    for (int32_t k = 0; k < ci->nxrows; k++) {
        const TRNMexportrow *r = &ci->xrows[k];
        for (int i = 0; i < r->nlin; i++)
            used[r->lincol[i]] = 1;
        for (int i = 0; i < r->nquad; i++)
            used[r->qcol1[i]] = used[r->qcol2[i]] = 1;
    }
}

static int prepare(TRNMcontext *ctx, void *obj, int anon, void **extra, colinfo *ci)
{
    vlmpproblem *pb = vlcurprob(ctx);
    if (!pb)
        return -1;
    vlgenmatnames(ctx, obj, extra, anon);
    if (pb->ncols == 0 || !(pb->status & PB_NAMES))
        return -1;
    vlexp_modulesready(ctx);
    memset(ci, 0, sizeof *ci);
    collect(pb, ci);
    ci->names = pb->colnames;
    module_rows(ctx, ci);
    return 0;
}

static int extension_line(const vlmpproblem *pb)
{
    return !(pb->status & (PB_ANONNAMES | PB_NOIDNAMES));
}

int writelp(TRNMcontext *ctx, void *obj, int anon, int maximise, void **extra)
{
    colinfo ci;
    if (prepare(ctx, obj, anon, extra, &ci))
        return 0;
    lpout *o = (lpout *)malloc(sizeof(lpout));
    char *used = (char *)calloc((size_t)ci.pb->ncols, 1);
    /* A column's name is written once per term: its length is taken once. */
    ci.namelen = (uint32_t *)malloc((size_t)ci.pb->ncols * sizeof(uint32_t));
    if (ci.namelen)
        for (int32_t j = 0; j < ci.pb->ncols; j++)
            ci.namelen[j] = (uint32_t)strlen(ci.names[j]);
    if (!o || !used || !ci.namelen) {
        free(o);
        free(used);
        release_info(&ci);
        vlerror(ctx, VLE_NOMEM);
        return 0;
    }
    lp_start(o, ctx);
    if (extension_line(ci.pb))
        newline(o, "\\ Using Tarnel-MP extensions\n");
    used_columns(&ci, used);
    lp_objective(o, &ci, used, maximise);
    free(used);
    lp_rows(o, &ci);
    lp_sos(o, &ci);
    lp_bounds(o, &ci);
    lp_kinds(o, &ci);
    lp_puts(o, "\nEnd\n");
    lp_finish(o);
    free(o);
    release_info(&ci);
    return 0;
}

/* ---- MPS -------------------------------------------------------------------------------- */

typedef struct mpsentry {
    const char *row;
    double coef;
} mpsentry;

static const char *mps_rowtag(uint32_t code)
{
    switch (code) {
    case CTR_GEQ: return " G  %s\n";
    case CTR_EQ: return " E  %s\n";
    case CTR_FREE: return " N  %s\n";
    default: return " L  %s\n";
    }
}

#define BND(tag) "\n " tag " *BND*     %-8s  %r"

static void mps_general(TRNMcontext *ctx, const char *nm, double lo, double up)
{
    if (lo == 0) {
        if (up == 0)
            vlprintf(ctx, "\n FX *BND*     %-8s  0", nm);
        else if (up < VLMAT_INF)
            vlprintf(ctx, BND("UP"), nm, up);
    } else if (lo == up) {
        vlprintf(ctx, BND("FX"), nm, up);
    } else if (lo <= VLMAT_FREELB && up >= VLMAT_INF) {
        vlprintf(ctx, "\n FR *BND*     %s", nm);
    } else if (lo <= VLMAT_FREELB) {
        /* No lower bound: MI says so, where the marker value would read as
         * a finite bound far beyond any solver's scaling. */
        vlprintf(ctx, "\n MI *BND*     %s", nm);
        vlprintf(ctx, BND("UP"), nm, up);
    } else {
        vlprintf(ctx, BND("LO"), nm, lo);
        if (up < VLMAT_INF)
            vlprintf(ctx, BND("UP"), nm, up);
    }
}

static void mps_bound(TRNMcontext *ctx, colinfo *ci, int32_t j)
{
    const char *nm = ci->names[j];
    double lo = ci->lb[j], up = ci->ub[j], lim = ci->lim[j];
    switch (ci->kind[j]) {
    case K_BIN:
        vlprintf(ctx, "\n BV *BND*     %s", nm);
        if (lo == 0) {
            if (up != 1)
                vlprintf(ctx, BND("UP"), nm, up);
        } else if (lo == up) {
            vlprintf(ctx, BND("FX"), nm, up);
        } else {
            vlprintf(ctx, BND("LO"), nm, lo);
        }
        return;
    case K_INT:
        if (up >= VLMAT_INF) {
            vlprintf(ctx, BND("LI"), nm, lo);
        } else {
            vlprintf(ctx, BND("UI"), nm, up);
            if (lo <= VLMAT_FREELB)
                vlprintf(ctx, "\n MI *BND*     %s", nm);
            else if (lo != 0)
                vlprintf(ctx, BND("LO"), nm, lo);
        }
        return;
    case K_PINT:
        vlprintf(ctx, BND("PI"), nm, lim);
        break;
    case K_SEMC:
        if (lo > 0) {
            vlprintf(ctx, BND("LO"), nm, lim > lo ? lim : lo);
            if (up < VLMAT_INF)
                vlprintf(ctx, BND("UP"), nm, up);
        } else {
            vlprintf(ctx, BND("SC"), nm, up);
            if (lim != 0) /* without it a reader takes the limit as 0 */
                vlprintf(ctx, BND("LO"), nm, lim);
        }
        return;
    case K_SEMI:
        if (lo > 0) {
            vlprintf(ctx, BND("UI"), nm, up);
            vlprintf(ctx, BND("LO"), nm, lim > lo ? lim : lo);
        } else {
            vlprintf(ctx, BND("SI"), nm, up < VLMAT_INF ? up : 2147483647.0);
            if (lim != 0)
                vlprintf(ctx, BND("LO"), nm, lim);
        }
        return;
    default:
        break;
    }
    mps_general(ctx, nm, lo, up);
}

/* Entries per column: the objective first, then the rows in list order;
 * printed from the last recorded to the first. */
static void mps_columns(TRNMcontext *ctx, colinfo *ci)
{
    vlmpproblem *pb = ci->pb;
    int32_t n = pb->ncols;
    int32_t *cnt = (int32_t *)calloc((size_t)n + 1, 4);
    vllinctr *obj = pb->objective;
    auto visit = [&](vllinctr *c, const char *row, mpsentry **cols) {
        for (vlterm *t = c && c->exp ? c->exp->first : nullptr; t; t = t->next) {
            int j = colof(pb, t->var);
            if (j < 0)
                continue;
            if (cols)
                cols[j][cnt[j]] = mpsentry{row, t->coef};
            cnt[j]++;
        }
    };
    visit(obj, "*OBJ*", nullptr);
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        if (written_row(pb, c))
            visit(c, pb->rownames[c->row], nullptr);
    mpsentry **cols = (mpsentry **)calloc((size_t)n + 1, sizeof(void *));
    for (int32_t j = 0; j < n; j++) {
        cols[j] = (mpsentry *)calloc((size_t)cnt[j] + 1, sizeof(mpsentry));
        cnt[j] = 0;
    }
    visit(obj, "*OBJ*", cols);
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        if (written_row(pb, c))
            visit(c, pb->rownames[c->row], cols);
    /* the modules' rows after the column's own entries */
    std::vector<std::vector<mpsentry>> xcols((size_t)n);
    for (int32_t k = 0; k < ci->nxrows; k++)
        for (int i = 0; i < ci->xrows[k].nlin; i++)
            xcols[(size_t)ci->xrows[k].lincol[i]].push_back(
                mpsentry{ci->xrows[k].name, ci->xrows[k].linval[i]});
    vlprintf(ctx, "COLUMNS");
    for (int32_t j = 0; j < n; j++) {
        if (!cnt[j] && xcols[(size_t)j].empty())
            vlprintf(ctx, "\n    %-8s  %-8s  %r", ci->names[j], "*OBJ*", 0.0);
        for (int32_t k = cnt[j] - 1; k >= 0; k--)
            vlprintf(ctx, "\n    %-8s  %-8s  %r", ci->names[j], cols[j][k].row, cols[j][k].coef);
        for (const mpsentry &e : xcols[(size_t)j])
            vlprintf(ctx, "\n    %-8s  %-8s  %r", ci->names[j], e.row, e.coef);
        free(cols[j]);
    }
    free(cols);
    free(cnt);
}

static void mps_sets(TRNMcontext *ctx, colinfo *ci)
{
    if (!ci->nsos)
        return;
    vlprintf(ctx, "\nSETS");
    for (int32_t i = 0; i < ci->nsos; i++) {
        vllinctr *c = ci->sos[i];
        int n = -(c->row + 2);
        const char *nm = n >= 0 && n < ci->pb->nsos ? ci->pb->sosnames[n] : "_S";
        vlprintf(ctx, "\n S%c %s", CT_CODE(c->type) == CTR_SOS1 ? '1' : '2', nm);
        for (vlterm *t = c->exp->first; t; t = t->next) {
            int j = colof(ci->pb, t->var);
            if (j >= 0)
                vlprintf(ctx, "\n    %-8s  %-8s  %r", nm, ci->names[j],
                         t->coef == 1e-250 ? 0.0 : t->coef);
        }
    }
}

/* The section is written even when empty: a reader refuses a BOUNDS
 * section that follows COLUMNS directly. */
static void mps_rhs(TRNMcontext *ctx, const colinfo *ci)
{
    vlmpproblem *pb = ci->pb;
    vllinctr *obj = pb->objective;
    double objk = obj && obj->exp ? linexp_const(obj->exp) : 0;
    vlprintf(ctx, "\nRHS");
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        if (written_row(pb, c) && c->exp && linexp_const(c->exp) != 0)
            vlprintf(ctx, "\n    *RHS*     %-8s  %r", pb->rownames[c->row], -linexp_const(c->exp));
    for (int32_t k = 0; k < ci->nxrows; k++)
        if (ci->xrows[k].rhs != 0)
            vlprintf(ctx, "\n    *RHS*     %-8s  %r", ci->xrows[k].name, ci->xrows[k].rhs);
    if (objk != 0)
        vlprintf(ctx, "\n    *RHS*     *OBJ*     %r", -objk);
}

/* The products of the modules' rows: per row the symmetric matrix of
 * x'Qx, a product a*x*y as the value a/2 in both orders, a*x^2 as a. */
static void mps_qcmatrix(TRNMcontext *ctx, const colinfo *ci)
{
    for (int32_t k = 0; k < ci->nxrows; k++) {
        const TRNMexportrow *r = &ci->xrows[k];
        if (!r->nquad)
            continue;
        vlprintf(ctx, "\nQCMATRIX   %s", r->name);
        for (int i = 0; i < r->nquad; i++) {
            const char *a = ci->names[r->qcol1[i]], *b = ci->names[r->qcol2[i]];
            if (r->qcol1[i] == r->qcol2[i]) {
                vlprintf(ctx, "\n    %-8s  %-8s  %r", a, b, r->qval[i]);
            } else {
                vlprintf(ctx, "\n    %-8s  %-8s  %r", a, b, r->qval[i] / 2);
                vlprintf(ctx, "\n    %-8s  %-8s  %r", b, a, r->qval[i] / 2);
            }
        }
    }
}

int showprob_mps(TRNMcontext *ctx, void *objarg, int anon, int maximise, void **extra)
{
    colinfo ci;
    if (prepare(ctx, objarg, anon, extra, &ci))
        return 0;
    vlmpproblem *pb = ci.pb;
    if (extension_line(pb))
        vlprintf(ctx, "* Using Tarnel-MP extensions\n");
    vlprintf(ctx, "NAME          vorlaP\n");
    vlprintf(ctx, maximise ? "OBJSENSE\n MAXIMIZE\nROWS\n" : "ROWS\n");
    /* The objective row is always declared: columns without entries refer
     * to it. */
    vlprintf(ctx, " N  %s\n", "*OBJ*");
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        if (written_row(pb, c))
            vlprintf(ctx, mps_rowtag(CT_CODE(c->type)), pb->rownames[c->row]);
    for (int32_t k = 0; k < ci.nxrows; k++)
        vlprintf(ctx, mps_rowtag((uint32_t)ci.xrows[k].type), ci.xrows[k].name);
    mps_columns(ctx, &ci);
    mps_sets(ctx, &ci);
    mps_rhs(ctx, &ci);
    vlprintf(ctx, "\nBOUNDS");
    for (int32_t j = 0; j < pb->ncols; j++)
        mps_bound(ctx, &ci, j);
    mps_qcmatrix(ctx, &ci);
    vlprintf(ctx, "\nENDATA\n");
    release_info(&ci);
    return 0;
}

/* ---- Built-ins ------------------------------------------------------------------------------ */

/* The modules' rows are taken in for the file and put back after it (the
 * solution the problem had comes back with the names when the file's
 * matrix is the one the solver holds, vlsol_back). */
static int run_writer(TRNMcontext *ctx, void *obj, int flags, const std::vector<void *> &keep)
{
    vlexpmods mods;
    int rc = vlexp_modulesbegin(ctx, &mods);
    std::vector<void *> cols = keep;
    for (void **p = mods.extra; p && *p; p++)
        cols.push_back(*p);
    cols.push_back(nullptr);
    void **extra = cols.size() > 1 ? cols.data() : nullptr;
    if (rc == 0)
        rc = (flags & 2) ? showprob_mps(ctx, obj, flags & 4, flags & 1, extra)
                         : writelp(ctx, obj, flags & 4, flags & 1, extra);
    vlexp_modulesend(ctx, &mods);
    return rc;
}

/* The columns of the current problem's matrix: a module that writes the
 * objective itself (vlquad's quadratic one) names its variables as
 * columns before it asks for the file, and they stay columns when the
 * other modules' rows make the export generate the matrix anew (they
 * were dropped, the file then named no column for them, and the solution
 * was lost with the numbering). */
static std::vector<void *> named_columns(TRNMcontext *ctx)
{
    std::vector<void *> cols;
    vlmpproblem *pb = vlcurprob(ctx);
    for (int32_t j = 0; pb && pb->colmap && j < pb->ncols; j++)
        if (pb->colmap[j] && pb->colmap[j] != &pb->placeholder)
            cols.push_back(pb->colmap[j]);
    return cols;
}

static int export_to(TRNMcontext *ctx, int flags, const char *fname, void *obj,
                     const std::vector<void *> &keep = {})
{
    /* The name comes from the stack: a crafted model's integer is none. */
    if (fname && !vlrefstr(fname)) {
        vlerror(ctx, VLE_GENERAL, "exportprob", "invalid file name");
        return VLST_ERROR;
    }
    vlstreamstate *st = vlgetstreamstate(ctx);
    if ((!fname || !*fname) && st && st->curout)
        return run_writer(ctx, obj, flags, keep) ? VLST_ERROR : 0;
    char *name = nullptr;
    if (fname && *fname) {
        size_t n = strlen(fname);
        name = (char *)malloc(n + 8);
        memcpy(name, fname, n + 1);
        vlnormfname(name, (flags & 2) ? "mps" : "lp", 0);
    }
    /* a named file is written as a whole: a failed export keeps the old one */
    int rc = vlopenfile(ctx, VLF_WRITE | (name ? VLF_REPLACE : 0), name);
    free(name);
    if (rc < 0) {
        ctx->iostatus |= 2;
        return VLST_IO;
    }
    int failed = run_writer(ctx, obj, flags, keep) != 0;
    if (vlclosefile(ctx, VLF_CLOSEDEF | VLF_WRITE | (failed ? VLF_DISCARD : 0)))
        return VLST_IO;
    return failed ? VLST_ERROR : 0;
}

/* 78: flags (top), file name, objective. */
int scexportprob(TRNMcontext *ctx)
{
    int flags = ctx->top->i;
    const char *fname = ctx->top[-1].s;
    void *obj = ctx->top[-2].p;
    ctx->top -= 3;
    return export_to(ctx, flags, fname, obj);
}

int scexportprob2(TRNMcontext *ctx)
{
    if (ctx->top + 3 > ctx->limit)
        return 4;
    return export_to(ctx, 0, nullptr, (void *)1);
}

int scexportprob3(TRNMcontext *ctx)
{
    if (ctx->top + 2 > ctx->limit)
        return 4;
    const char *fname = ctx->top->s;
    ctx->top--;
    return export_to(ctx, 0, fname, (void *)1);
}

int scexportprob4(TRNMcontext *ctx)
{
    if (ctx->top + 1 > ctx->limit)
        return 4;
    const char *fname = ctx->top->s;
    void *obj = ctx->top[-1].p;
    ctx->top -= 2;
    return export_to(ctx, 0, fname, obj);
}

int scexportprob5(TRNMcontext *ctx)
{
    if (ctx->top + 1 > ctx->limit)
        return 4;
    int flags = ctx->top->i;
    const char *fname = ctx->top[-1].s;
    ctx->top -= 2;
    return export_to(ctx, flags, fname, (void *)1);
}

/* Module entry: option letters p (maximise), m (MPS), s (generated names). */
int vlexportprob(TRNMcontext *ctx, const char *options, const char *fname, void *obj)
{
    int flags = 0;
    for (const char *p = options ? options : ""; *p; p++)
        flags |= *p == 'p' ? 1 : *p == 'm' ? 2 : *p == 's' ? 4 : 0;
    if (!ctx || !vlcurprob(ctx))
        return VLST_ERROR;
    return export_to(ctx, flags, fname, obj, obj ? std::vector<void *>() : named_columns(ctx));
}
