/*
 * Matrix generation and the solver interface, seen from a test solver
 * that receives the matrix interface through the module-service getter and
 * binds its own solver table: the description it is given (column and row
 * order, bounds, types, SOS), when it is reloaded, the solution values read
 * back through it, and the soundness of numberings across problems when
 * variables are released and serials renumbered.
 */
#include <vector>

#include "linfixture.h"
#include "vldso.h"
#include "vlmatrix.h"

using namespace lintest;

namespace {

/* What the test solver received at its last load, copied out. */
struct Loaded {
    int loads = 0, releases = 0;
    bool objonly = false;
    int ncols = 0, nrows = 0, nnz = 0, nents = 0, nsos = 0;
    double objrhs = 0;
    std::vector<double> obj, rhs, lb, ub, coef, entlim, soswt;
    std::string rowtype, enttype, sostype;
    std::vector<int> start, len, rowind, entcol, sosstart, soscol;
    std::vector<double> x; /* primal values it will report, by column */
    std::vector<double> dual;
};

int ts_load(TRNMcontext *, void *handle, void *pd)
{
    Loaded &s = *(Loaded *)handle;
    const vlmatrixdesc *d = (const vlmatrixdesc *)pd;
    s.loads++;
    s.ncols = d->ncols;
    s.nrows = d->nrows;
    s.objrhs = d->objrhs;
    s.obj.assign(d->obj, d->obj + d->ncols);
    s.objonly = d->rowtype == nullptr;
    if (s.objonly)
        return 0;
    s.nnz = d->nnz;
    s.rowtype.assign(d->rowtype, d->nrows);
    s.rhs.assign(d->rhs, d->rhs + d->nrows);
    s.start.assign(d->colstart, d->colstart + d->ncols + 1);
    s.len.assign(d->collen, d->collen + d->ncols);
    s.rowind.assign(d->rowind, d->rowind + d->nnz);
    s.coef.assign(d->coef, d->coef + d->nnz);
    s.lb.assign(d->lb, d->lb + d->ncols);
    s.ub.assign(d->ub, d->ub + d->ncols);
    s.nents = d->nents;
    s.enttype.assign(d->enttype, d->nents);
    s.entcol.assign(d->entcol, d->entcol + d->nents);
    s.entlim.assign(d->entlim, d->entlim + d->nents);
    s.nsos = d->nsos;
    s.sostype.assign(d->sostype, d->nsos);
    s.sosstart.assign(d->sosstart, d->sosstart + d->nsos + 1);
    s.soscol.assign(d->soscol, d->soscol + d->nsosnnz);
    s.soswt.assign(d->soswt, d->soswt + d->nsosnnz);
    return 0;
}

void ts_release(TRNMcontext *, void *handle)
{
    ((Loaded *)handle)->releases++;
}

double ts_colvalue(TRNMcontext *, void *handle, int kind, int col)
{
    Loaded &s = *(Loaded *)handle;
    EXPECT_GE(col, 0);
    EXPECT_LT(col, (int)s.x.size());
    if (col < 0 || col >= (int)s.x.size())
        return -999;
    return kind == 0 ? s.x[col] : 10 * s.x[col];
}

double ts_rowvalue(TRNMcontext *, void *handle, int kind, int row)
{
    Loaded &s = *(Loaded *)handle;
    return kind == 1 ? s.dual.at(row) : -100.0 - row;
}

const vlsolverops k_ops = {"NGLER12+IBPSR", ts_load, ts_release, ts_colvalue, nullptr};
const vlsolverops k_opsrows = {"NGLER12+IBPSR", ts_load, ts_release, ts_colvalue, ts_rowvalue};
const vlsolverops k_opsnoplus = {"NGLER12-IBPSR", ts_load, ts_release, ts_colvalue, nullptr};

class Matrix : public LinTest {
  protected:
    const vlmatrixif *mif = nullptr;
    Loaded s;

    void SetUp() override
    {
        LinTest::SetUp();
        /* The table a module receives through service 7. */
        void *t = nullptr;
        int dummy = 0;
        ASSERT_EQ(vlmatrixifgetter(&dummy, 0, 0, &t), 2);
        mif = (const vlmatrixif *)t;
        ASSERT_NE(mif, nullptr);
        open_main();
    }
    void TearDown() override
    {
        LinTest::TearDown();
    }
    int load(void *obj = (void *)1, const vlsolverops *ops = &k_ops, void **extra = nullptr,
             int flags = 0, Loaded *h = nullptr)
    {
        return mif->loadmat(ctx, obj, extra, flags, ops, h ? h : &s);
    }
    /* x (coefficient) + constant */
    vllinexp *lin1(vlmpvar *v, double a, double k = 0)
    {
        return k ? expr({{v, a}, {nullptr, k}}) : expr({{v, a}});
    }
    vllinctr *objective(const std::vector<std::pair<vlmpvar *, double>> &t)
    {
        vllinctr *o = make_ctr(expr(t), CTR_FREE);
        return o;
    }
    double bi(int (*fn)(TRNMcontext *), void *p)
    {
        push_p(p);
        call(fn);
        return pop().r;
    }
};

TEST_F(Matrix, SolverReceivesColumnsRowsBoundsEntitiesAndSos)
{
    vlmpvar *x = var(), *y = var(), *z = var(), *w = var();
    state_ctr(expr({{x, 1}, {y, 1}, {nullptr, -4}}), CTR_LEQ);          /* row 1 */
    state_ctr(expr({{x, 2}, {z, -1}, {nullptr, -1}}), CTR_GEQ);         /* row 0 */
    state_ctr(lin1(y, 1, -3), CTR_LEQ);                                 /* y <= 3 */
    state_ctr(lin1(x, -2, -4), CTR_GEQ);                                /* -2x >= 4: x <= -2 */
    state_ctr(lin1(z, 1), CTR_INT);
    state_ctr(expr({{w, 1}, {z, 2}}), CTR_SOS1);
    vllinctr *o = objective({{x, 1}, {y, 3}, {nullptr, 5}});
    ASSERT_EQ(load(o, &k_opsnoplus), 0);
    EXPECT_EQ(s.loads, 1);
    ASSERT_EQ(s.ncols, 4);
    EXPECT_EQ(s.nrows, 2);
    EXPECT_EQ(s.rowtype, "GL");
    EXPECT_EQ(s.rhs, (std::vector<double>{1, 4}));
    EXPECT_EQ(s.nnz, 4);
    EXPECT_EQ(s.start, (std::vector<int>{0, 2, 3, 4, 4}));
    EXPECT_EQ(s.rowind, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(s.coef, (std::vector<double>{2, 1, 1, -1}));
    EXPECT_EQ(s.obj, (std::vector<double>{1, 3, 0, 0}));
    EXPECT_EQ(s.objrhs, -5);
    EXPECT_EQ(s.lb[0], -VLMAT_INF);
    EXPECT_EQ(s.ub[0], -2);
    EXPECT_EQ(s.ub[1], 3);
    EXPECT_EQ(s.enttype, "I");
    EXPECT_EQ(s.entcol, (std::vector<int>{2}));
    EXPECT_EQ(s.sostype, "1");
    EXPECT_EQ(s.sosstart, (std::vector<int>{0, 2}));
    /* SOS terms come in expression order (by variable address). */
    ASSERT_EQ(s.soscol.size(), 2u);
    EXPECT_EQ(s.soswt[s.soscol[0] == 3 ? 0 : 1], 1);
    /* The interface numbering agrees with the description. */
    vlmpvar *cv = nullptr;
    int col = -1, ncols = 0, nrows = 0, nsos = 0, nents = 0;
    mif->getmatsizes(ctx, &ncols, &nrows, &nsos, &nents);
    EXPECT_EQ(ncols, 4);
    EXPECT_EQ(nsos, 1);
    std::vector<vlmpvar *> cols;
    for (int i = mif->getmatcol(ctx, 0, &cv, &col); i; i = mif->getmatcol(ctx, i, &cv, &col))
        cols.push_back(cv);
    EXPECT_EQ(cols, (std::vector<vlmpvar *>{x, y, z, w}));
    std::vector<int> rows;
    int row = -9;
    for (vllinctr *c = mif->nextmatrow(ctx, nullptr, nullptr, &row); c;
         c = mif->nextmatrow(ctx, c, nullptr, &row))
        rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    int sosn = -1;
    EXPECT_NE(mif->nextmatsos(ctx, nullptr, nullptr, &sosn), nullptr);
    EXPECT_EQ(sosn, 0);
    EXPECT_EQ(vlgetvarcol(ctx, z), 2);
    EXPECT_EQ(mif->getobjctr(ctx), o);
    ctrdelref(ctx, o);
}

TEST_F(Matrix, UnaryRulesAndDefaultLowerBound)
{
    vlmpvar *x = var(), *y = var(), *u = var();
    state_ctr(expr({{x, 1}, {y, 1}}), CTR_GEQ);
    state_ctr(lin1(u, 1), CTR_INT); /* u is in no row: neither column nor entity */
    state_ctr(lin1(y, 1), CTR_INT);
    state_ctr(lin1(y, 1), CTR_CONT); /* attached last: wins */
    state_ctr(lin1(x, 1, 2), CTR_ISFREE);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(s.ncols, 2);
    EXPECT_EQ(s.nents, 0);
    EXPECT_EQ(s.lb[0], VLMAT_FREELB);
    EXPECT_EQ(s.lb[1], 0); /* '+' gives lower bound 0 */
    EXPECT_LT(vlgetvarcol(ctx, u), 0);
}

TEST_F(Matrix, InconsistentBoundReportsTheVariable)
{
    vlmpvar *x = var(), *y = var();
    state_ctr(expr({{x, 1}, {y, 1}}), CTR_GEQ);
    state_ctr(lin1(x, 1, 1), CTR_LEQ); /* x <= -1 with the default lower bound 0 */
    EXPECT_EQ(load(), 6);
    EXPECT_EQ(s.loads, 0);
    EXPECT_EQ(mif->getmatstatus(ctx), (int)(intptr_t)x);
    EXPECT_EQ(bi(scgetobjval, nullptr), 0) << "no columns: objective value 0";
}

TEST_F(Matrix, ReloadsOnlyWhatChanged)
{
    vlmpvar *x = var(), *y = var();
    state_ctr(expr({{x, 1}, {y, 1}, {nullptr, -1}}), CTR_GEQ);
    vllinctr *o1 = objective({{x, 1}});
    vllinctr *o2 = objective({{y, 2}});
    ASSERT_EQ(load(o1), 0);
    ASSERT_EQ(load(o1), 0);
    EXPECT_EQ(s.loads, 1);
    ASSERT_EQ(load(o2), 0);
    EXPECT_EQ(s.loads, 2);
    EXPECT_TRUE(s.objonly);
    EXPECT_EQ(s.obj, (std::vector<double>{0, 2}));
    /* Another handle: the old one is released and everything reloaded. */
    Loaded other;
    ASSERT_EQ(load(o2, &k_ops, nullptr, 0, &other), 0);
    EXPECT_EQ(s.releases, 1);
    EXPECT_EQ(other.loads, 1);
    EXPECT_FALSE(other.objonly);
    std::string err = capture_stderr([&] { EXPECT_EQ(mif->loadmat(ctx, o2, nullptr, 0, nullptr, &s), -2); });
    EXPECT_NE(err.find("MIP solver specification not valid"), std::string::npos);
    ctrdelref(ctx, o1);
    ctrdelref(ctx, o2);
    mif->unloadmat(ctx);
    EXPECT_EQ(other.releases, 1);
}

TEST_F(Matrix, EmptyProblemIsRefused)
{
    std::string err = capture_stderr([&] { EXPECT_EQ(load(), -1); });
    EXPECT_NE(err.find("Empty problem"), std::string::npos);
}

TEST_F(Matrix, SolutionValuesComeFromTheSolver)
{
    vlmpvar *x = var(), *y = var();
    vllinctr *c = make_ctr(expr({{x, 2}, {y, 3}, {nullptr, -4}}), CTR_GEQ);
    ctraddref(ctx, c); /* posting consumes one reference */
    push_p(c);
    call(scpostctr);
    ASSERT_EQ(load(), 0);
    s.x = {1, 1};
    EXPECT_EQ(bi(scgetsol, x), 0) << "no solution yet";
    mif->setprobstat(ctx, 3, 42.5);
    EXPECT_EQ(bi(scgetobjval, nullptr), 42.5);
    EXPECT_EQ(bi(scgetsol, x), 1);
    EXPECT_EQ(bi(scgetrcost, y), 10);
    EXPECT_EQ(bi(scgetsol, nullptr), 0);
    /* Without a row operation: computed from the primal values. */
    EXPECT_EQ(bi(scgetdual, c), 0);
    EXPECT_EQ(bi(scgetact, c), 5);
    EXPECT_EQ(bi(scgetslack, c), -1);
    EXPECT_EQ(bi(scgetlinval, c), 1);
    /* With one: asked from the solver. */
    mif->setsolverbinding(ctx, &k_opsrows, nullptr);
    s.dual = {7};
    EXPECT_EQ(bi(scgetdual, c), 7);
    EXPECT_EQ(bi(scgetslack, c), -100);
    EXPECT_EQ(bi(scgetact, c), 4 + 100);
    /* A variable created after the generation is no column. */
    vlmpvar *late = var();
    EXPECT_EQ(bi(scgetsol, late), 0);
    EXPECT_EQ(vlgetctrrow(ctx, c), 0);
    ctrdelref(ctx, c);
}

/* A released column leaves a placeholder that is never handed out. */
TEST_F(Matrix, ReleasedColumnIsNotHandedOut)
{
    vlmpvar *x = var(), *y = var();
    state_ctr(expr({{y, 1}, {nullptr, -1}}), CTR_GEQ);
    void *extra[] = {x, nullptr};
    ASSERT_EQ(load((void *)1, &k_ops, extra), 0);
    ASSERT_EQ(vlgetvarcol(ctx, x), 0);
    release(x);
    vlmpvar *cv = (vlmpvar *)1;
    EXPECT_EQ(mif->getmatcol(ctx, 0, &cv, nullptr), 1);
    EXPECT_EQ(cv, nullptr);
    vlmpvar *n = var(); /* may reuse the freed record */
    EXPECT_LT(vlgetvarcol(ctx, n), 0);
}

/* A problem that is not active forgets released variables too, and its
 * numbering comes back when it is loaded again without changes. */
TEST_F(Matrix, InactiveProblemForgetsReleasedVariables)
{
    vlmpvar *a = var(), *x = var(), *y = var(), *keep = var();
    state_ctr(expr({{y, 1}, {keep, 1}}), CTR_GEQ);
    void *extra[] = {x, nullptr};
    ASSERT_EQ(load((void *)1, &k_ops, extra), 0);
    vlmpproblem *p1 = cur();
    open_new();
    Loaded s2;
    state_ctr(expr({{y, 1}, {a, 1}}), CTR_LEQ);
    ASSERT_EQ(load((void *)1, &k_ops, nullptr, 0, &s2), 0);
    release(x); /* a column of the inactive first problem */
    vlmpvar *n = var();
    close();
    ASSERT_EQ(cur(), p1);
    EXPECT_EQ(vlgetvarcol(ctx, n), -1);
    EXPECT_EQ(vlgetvarcol(ctx, keep), 2);
    ASSERT_EQ(load((void *)1, &k_ops, extra + 1), 0);
    EXPECT_EQ(s.loads, 1) << "switching back needs no regeneration";
    EXPECT_EQ(n->col, -1) << "no column number written into a reused record";
    EXPECT_EQ(keep->col, 2);
}

/* Compaction moves column variables into freed serials; another problem's
 * numbering follows the variables, not their old serials. */
TEST_F(Matrix, CompactionKeepsOtherProblemsNumbering)
{
    vlmpvar *a = var(), *b = var(), *c = var(), *d = var();
    (void)b;
    state_ctr(expr({{c, 1}, {d, 1}}), CTR_GEQ);
    ASSERT_EQ(load(), 0);
    vlmpproblem *p1 = cur();
    s.x = {3, 4};
    mif->setprobstat(ctx, 3, 0);
    open_new();
    release(a);
    Loaded s2;
    state_ctr(expr({{d, 1}, {nullptr, -1}}), CTR_LEQ);
    ASSERT_EQ(load((void *)1, &k_ops, nullptr, 0, &s2), 0);
    EXPECT_EQ(d->serial, 0) << "d moved into the freed serial";
    EXPECT_EQ(d->col, 0);
    vlmpproblem *p2 = cur();
    ctx->curprob = p1; /* read the first problem while the second is active */
    EXPECT_EQ(vlgetvarcol(ctx, d), 1);
    EXPECT_EQ(vlgetvarcol(ctx, c), 0);
    EXPECT_EQ(bi(scgetsol, d), 4);
    EXPECT_EQ(bi(scgetsol, c), 3);
    ctx->curprob = p2;
    close();
}

TEST_F(Matrix, ReorderPermutesColumnsEverywhere)
{
    vlmpvar *x = var(), *y = var(), *z = var();
    state_ctr(expr({{x, 1}, {y, 2}, {z, 3}, {nullptr, -1}}), CTR_GEQ);
    state_ctr(lin1(z, 1), CTR_INT);
    static int32_t order[3] = {2, 0, 1};
    static const vlmatrixif *smif;
    smif = mif;
    struct R {
        static int load(TRNMcontext *c, void *h, void *pd)
        {
            vlmatrixdesc *d = (vlmatrixdesc *)pd;
            EXPECT_EQ(smif->reordermat(c, d, order), 0);
            return ts_load(c, h, pd);
        }
    };
    static const vlsolverops ops = {"NGLER12+IBPSR", R::load, ts_release, ts_colvalue, nullptr};
    ASSERT_EQ(load((void *)1, &ops), 0);
    EXPECT_EQ(s.coef, (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(s.start, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s.entcol, (std::vector<int>{0}));
    EXPECT_EQ(vlgetvarcol(ctx, z), 0);
    EXPECT_EQ(vlgetvarcol(ctx, x), 1);
}

TEST_F(Matrix, GeneratedNames)
{
    vlmpvar *x = var(), *y = var();
    state_ctr(expr({{x, 1}, {y, 1}}), CTR_GEQ);
    state_ctr(expr({{x, 1}, {y, 2}}), CTR_SOS1);
    state_ctr(expr({{x, 1}, {y, 3}}), CTR_SOS1);
    state_ctr(expr({{x, 1}, {y, 4}}), CTR_SOS2);
    EXPECT_EQ(mif->getmatname(ctx, 0, 0), nullptr);
    EXPECT_EQ(mif->genmatnames(ctx, (void *)1, nullptr, 0), 1);
    EXPECT_STREQ(mif->getmatname(ctx, 0, 1), "_C2");
    EXPECT_STREQ(mif->getmatname(ctx, 1, 0), "_R1");
    EXPECT_STREQ(mif->getmatname(ctx, 2, 2), "_S3");
    EXPECT_STREQ(mif->getmatname(ctx, 2, -4), "_S3");
    EXPECT_EQ(mif->getmatname(ctx, 0, 2), nullptr);
    EXPECT_EQ(mif->getmatname(ctx, 2, 3), nullptr);
}

/* Rows are named after their recorded location: a text starting with '#',
 * any other text, or a line index that no table resolves. */
TEST_F(Matrix, RowNamesFromLocations)
{
    vlmpvar *x = var();
    /* location words as the code gives them: 4-byte text references of
     * the model's texts, or a line index */
    const uint32_t locs[] = {vlrefenc(intern("#cap")), vlrefenc(intern("mine")), 5};
    std::vector<vllinctr *> rows;
    for (uint32_t l : locs) {
        vllinctr *c = make_ctr(expr({{x, 1}, {nullptr, -1}}), CTR_GEQ);
        ctraddref(ctx, c);
        push_p(c);
        call(scpostctr);
        push_i((int32_t)l);
        push_p(c);
        call(scsetctrloc);
        rows.push_back(c);
    }
    EXPECT_EQ(mif->genmatnames(ctx, (void *)1, nullptr, 0), 1);
    ASSERT_EQ(rows[0]->row, 2);
    EXPECT_STREQ(mif->getmatname(ctx, 1, 2), "(3,cap)");
    EXPECT_STREQ(mif->getmatname(ctx, 1, 1), "mine");
    EXPECT_STREQ(mif->getmatname(ctx, 1, 0), "_R1");
    /* Names in which no model identifier came are reused for any request. */
    EXPECT_EQ(mif->genmatnames(ctx, (void *)1, nullptr, 1), 1) << "reused: the column count";
    EXPECT_EQ(cur()->status & PB_ANONNAMES, 0u);
    for (vllinctr *c : rows)
        ctrdelref(ctx, c);
}
} // namespace
