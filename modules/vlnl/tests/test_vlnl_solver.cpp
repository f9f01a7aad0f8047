/*
 * vlnl's table as a solver module uses it: a test module of our own
 * ("vlnltest", registered statically) whose functions, called from a
 * model, take vlnl's table and per-model context through the runtime and
 * hand them to the test, which builds evaluation structures and checks
 * them while the model runs: row order and counts, values against the
 * trees, gradients against central differences, the Hessian of the
 * Lagrangian (square, triangular and sparse layouts) against second
 * differences and for symmetry, Hessian-vector products against the
 * dense product, the quadratic/linear split against Python monomial
 * dictionaries, row names, the change bits and external tokens.
 */
#include "nlfixture.h"

#include <functional>
#include <map>
#include <random>
#include <set>

#include "vlmatrix.h"
#include "vlnl.h"

namespace {

using namespace nltest;

/* What a check receives. */
struct solverview {
    TRNMcontext *ctx;
    void **tab;
    vlnl_ctx *nl;
    std::vector<void *> args; /* the function's arguments, first first */
};

// Installed by a test just before it runs a model and called from t_check while that model is
// still running, so the lambda's reference captures refer to live locals of the test.
std::function<void(solverview &)> g_check;
// Set by vlnltest_init when the runtime loads the test module. view_of and the checks use it, so
// neither may run before a model has loaded "vlnltest".
const TRNMnitable *g_ni;

// The table holds plain void pointers, so a slot must be cast to the signature that belongs to its
// index. The compiler can't notice a wrong pairing of a slot and one of these types; a changed
// entry needs its typedef changed here as well.
typedef int (*buildeval_fn)(TRNMcontext *, void *, vlnl_eval **, int, void *, void *, void **,
                            void *, void *);
typedef int (*evalfunc_fn)(TRNMcontext *, vlnl_eval *, int, const double *, double *);
typedef int (*evalgrad_fn)(TRNMcontext *, vlnl_eval *, int, double *, const double *, double *,
                           int);
typedef int (*evalhess_fn)(TRNMcontext *, vlnl_eval *, double *, double, const double *,
                           const double *);
typedef int (*laghess_fn)(TRNMcontext *, vlnl_eval *, double *, const double *, double,
                          const double *, const double *);
typedef int (*quadlin_fn)(TRNMcontext *, void *, void *, int, vlnl_qterm **, int *, double *);
typedef void (*free_fn)(TRNMcontext *, void *, void *);
typedef int (*rowname_fn)(TRNMcontext *, void *, const char *, int, void *, char *, int);
typedef int (*regtoken_fn)(TRNMcontext *, void *, int, vlnl_tokenops *);
typedef void *(*mktoken_fn)(TRNMcontext *, void *, int, void *);
typedef int (*nlrow_fn)(TRNMcontext *, void *, void *);
typedef int (*testbit_fn)(void *);
typedef void *(*nextinit_fn)(TRNMcontext *, void *, void *, void **, double *);
typedef int (*buildvarindex_fn)(TRNMcontext *, void *, void *, vlnl_buildstate *, int, void **);
typedef void (*freevarindex_fn)(TRNMcontext *, vlnl_buildstate *);
typedef int (*regvar_fn)(TRNMcontext *, vlnl_buildstate *, void *, int, int);

// Fills in the context, the table and vlnl's per-model context, but leaves args to the caller. The
// runtime returns the address of the slot that holds the context, hence the second dereference.
// False means that the module isn't found, has no context yet or gives no table.
bool view_of(TRNMcontext *ctx, solverview *v)
{
    vldso *d = g_ni->TRNMfinddso("vlnl");
    void *table = nullptr;
    void **slot = d ? g_ni->vlgetdsoctx(ctx, d, &table) : nullptr;
    if (!slot || !*slot || !table)
        return false;
    v->ctx = ctx;
    v->tab = (void **)table;
    v->nl = (vlnl_ctx *)*slot;
    return true;
}

/* nltest_check(e: nlctr, x, y, z: mpvar) */
int t_check(TRNMcontext *ctx, void *)
{
    // The four references are popped before the table is looked up, so the model's stack is left
    // balanced even when the lookup fails. The first pop gives the expression, and the variables
    // x, y and z follow as args[1] to args[3].
    solverview v;
    std::vector<void *> args;
    for (int k = 0; k < 4; k++)
        args.push_back(TRNM_POP_REF(ctx));
    if (!view_of(ctx, &v)) {
        ADD_FAILURE() << "no vlnl table";
        return 0;
    }
    v.args = args;
    // Calling an empty std::function would throw through the runtime, so a model run with no check
    // installed just passes here.
    if (g_check)
        g_check(v);
    return 0;
}

/* nltest_token(r: real): an nlctr holding an external token whose value is r.
 * The test owns every token's data it made until vlnl releases it; what the
 * trees still hold when a run ends goes with vlnl's storage unreleased, so
 * the test frees it after the run, as a module owning token data would. */
std::set<double *> g_tokendata;
// Both t_token and token_copy get their data here, so the set holds each live pointer, whether the
// model made it or vlnl copied it.
double *new_tokendata(double value)
{
    double *d = new double(value);
    g_tokendata.insert(d);
    return d;
}
// Must run after the model has ended, since trees may refer to the data until then. Clearing the
// set keeps a later call from deleting the same pointers again.
void free_dropped_tokendata()
{
    for (double *d : g_tokendata)
        delete d;
    g_tokendata.clear();
}
double token_eval(TRNMcontext *, int, void *, void *ndata, int *status)
{
    *status = 0;
    return *(double *)ndata;
}
void *token_copy(TRNMcontext *, int, void *, void *ndata)
{
    return new_tokendata(*(double *)ndata);
}
// Erasing from the set comes first and tells whether the pointer is known. A second release, or a
// pointer not made here, is then reported as a test failure instead of being deleted twice.
void token_release(TRNMcontext *, int, void *, void *ndata)
{
    if (g_tokendata.erase((double *)ndata))
        delete (double *)ndata;
    else
        ADD_FAILURE() << "token data released twice or never made";
}
// Class 4 is the value the quadratic split gives for expressions that aren't quadratic, so a tree
// with a token is never offered as a linear or quadratic one.
int token_classify(TRNMcontext *, int, void *, void *, void *, int, int)
{
    return 4;
}
vlnl_tokenops g_tokenops = {nullptr, token_copy, token_release, token_eval, token_classify};
int g_tokenindex = -1;

// Pushes the result of the registration and keeps the first one as the index for t_token. A later,
// refused call returns a negative code to the model without disturbing the index already in use.
int t_regtoken(TRNMcontext *ctx, void *)
{
    solverview v;
    // The value -99 stands for a missing table, so that it can't be taken for one of the codes the
    // tests expect from the registration, 0 and -2.
    int r = view_of(ctx, &v) ? ((regtoken_fn)v.tab[VLNL_SRV_REGTOKEN])(ctx, v.nl, 77, &g_tokenops)
                             : -99;
    if (g_tokenindex < 0)
        g_tokenindex = r;
    TRNM_PUSH_INT(ctx, r);
    return 0;
}

// The token's data is made only once the table has been found, so a failed lookup leaves nothing
// in the set and pushes a null reference. A model has to call nltest_regtoken first, otherwise the
// index passed on is still -1.
int t_token(TRNMcontext *ctx, void *)
{
    double r = TRNM_POP_REAL(ctx);
    solverview v;
    void *rec = view_of(ctx, &v)
                    ? ((mktoken_fn)v.tab[VLNL_SRV_MKTOKEN])(ctx, v.nl, g_tokenindex, new_tokendata(r))
                    : nullptr;
    TRNM_PUSH_REF(ctx, rec);
    return 0;
}

const char *k_imports[] = {"vlnl.nlctr", nullptr};
// The parameter counts must agree with what the functions pop: four references in t_check, nothing
// in t_regtoken and one real in t_token. The counts 3 and 1 in k_interf must likewise follow the
// lengths of this array and of k_services.
TRNMdsofct k_fcts[] = {
    {"nltest_check", 1000, TRNM_TYP_NOT, 4, "|nlctr|vvv", t_check},
    {"nltest_regtoken", 1001, TRNM_TYP_INT, 0, "", t_regtoken},
    {"nltest_token", 1002, TRNM_TYP_EXTN, 1, "nlctr:r", t_token},
};
TRNMdsoserv k_services[] = {{TRNM_SRV_TYPEIMPORTS, (void *)k_imports}};
TRNMdsointer k_interf = {0, nullptr, 3, k_fcts, 0, nullptr, 1, k_services};

// The native interface has to be stored here, because view_of has no other way to reach the
// runtime.
DSO_INIT vlnltest_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc)
{
    g_ni = nifct;
    *interver = TRNM_NIVERS;
    *libver = 1000000;
    *desc = &k_interf;
    return 0;
}

// Each test registers the module anew and starts without a token index, so an index from an
// earlier test can't be passed to a context that never issued it.
class Solver : public NlTest {
  protected:
    void SetUp() override
    {
        NlTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vlnltest", vlnltest_init), 0);
        g_tokenindex = -1;
    }
    // The check captures locals of the test body by reference, and these are gone by now. It is
    // dropped before the base class tears down, so nothing that still runs there can call it.
    void TearDown() override
    {
        g_check = nullptr;
        NlTest::TearDown();
    }
};

/* Two nonlinear rows, one quadratic row, a linear module row; a
 * nonlinear objective passed to the check. */
const char *k_model = R"(model Solver
uses "vlnl", "vlnltest"
declarations
  x, y, z: mpvar
  g1, g2, q1, obj: nlctr
end-declarations
x <= 4
x + y + z >= 0.5
g1 := sin(x)*y + exp(z/2) <= 3
g2 := x*y*z + ln(x + 2) >= 0.1
q1 := x^2 + y*z - 2*x <= 8
setname(g2, "budget")
setname(q1, "#cap")
obj := (x - 1)^2*cos(y) + sqrt(z^2 + 1) + x*z
nltest_check(obj, x, y, z)
end-model
)";

// Evaluates rows of one structure at points given by column. Row -1 is the objective and rows from
// 0 are the module's rows. The pointer s must be replaced whenever a new build has released the
// structure it points to.
struct evaluator {
    solverview &v;
    vlnl_eval *s;
    double f(int row, const std::vector<double> &x)
    {
        double r = 0;
        EXPECT_EQ(((evalfunc_fn)v.tab[VLNL_SRV_EVALFUNC])(v.ctx, s, row, x.data(), &r), 0);
        return r;
    }
    /* sigma f + sum lambda_i g_i */
    double lag(double sigma, const std::vector<double> &lambda, const std::vector<double> &x)
    {
        // The multipliers are taken in the structure's own row order, the same order that is
        // passed to the Hessian entries, so the sum stays comparable whichever of g1 and g2 comes
        // first.
        double t = sigma * f(-1, x);
        for (size_t i = 0; i < lambda.size(); i++)
            t += lambda[i] * f((int)i, x);
        return t;
    }
};

// A null obj builds the rows without an objective. A failure is recorded here but doesn't end the
// test, and s may then be null, so callers assert on the result before using it.
vlnl_eval *build(solverview &v, int flags, void *obj)
{
    vlnl_eval *s = nullptr;
    int rc = ((buildeval_fn)v.tab[VLNL_SRV_BUILDEVAL])(v.ctx, v.nl, &s, flags, nullptr, obj,
                                                       nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, 0);
    return s;
}

/* The shape of a tree: kinds with their operands, leaves with numbers. */
std::string shape(const nlnode *t)
{
    // A sum whose terms all cancel is stored as a null tree, not as a constant 0, and "x*1 - x"
    // expects just this.
    if (!t)
        return "empty";
    std::ostringstream o;
    switch (nk(t)) {
    case NK_CONST: o << "const(" << t->d << ")"; return o.str();
    case NK_VAR: o << "var(" << t->d << ")"; return o.str();
    case NK_NEG: return "neg(" + shape(t->a) + ")";
    case NK_SUM: return "sum(" + shape(t->a) + "," + shape(t->p.b) + ")";
    case NK_PROD: return "prod(" + shape(t->a) + "," + shape(t->p.b) + ")";
    case NK_QUOT: return "quot(" + shape(t->a) + "," + shape(t->p.b) + ")";
    case NK_POWC: o << "powc(" << shape(t->a) << "," << t->d << ")"; return o.str();
    case NK_SIN: return "sin(" + shape(t->a) + ")";
    case NK_LIST: {
        std::string r = "list(";
        for (const nlcell *k = t->first; k; k = k->next)
            r += shape(k->e) + (k->next ? "," : "");
        return r + ")";
    }
    // A kind without a case of its own is printed by number, so an unexpected node shows up in the
    // failed comparison instead of passing unnoticed.
    default: o << "kind" << nk(t) << "(...)"; return o.str();
    }
}

// Compares the stored tree, not its value, so that terms which should have been merged or dropped
// can't hide behind a correct result. For example x + 2*x must become one variable leaf with
// coefficient 1 + 2 = 3, and 3 + y*z - 3 must lose its constant altogether.
TEST_F(Solver, SumsKeepTheirNormalForm)
{
    const char *cases[][2] = {
        {"x + 2*x", "var(3)"},
        {"x*1 - x", "empty"},
        {"3 + y*z - 3", "prod(var(1),var(1))"},
        {"(x + y)*2 + 0*z", "list(var(2),var(2))"},
        {"(x + sin(y))*2", "sum(var(2),prod(const(2),sin(var(1))))"},
        {"-(-(x*y))", "prod(var(1),var(1))"},
        {"(x*y)^0", "const(1)"},
        {"(x*y)^1", "prod(var(1),var(1))"},
        {"5 - x*y + 2*x*y", "sum(const(5),sum(neg(prod(var(1),var(1))),prod(var(2),var(1))))"},
        {"x/2", "var(0.5)"},
        {"sin(x)/2", "quot(sin(var(1)),const(2))"},
    };
    for (auto &c : cases) {
        std::string got;
        // The tree is turned into text while the model is alive, since the comparison is made
        // after the run. Had the check not been called, got would stay "", which matches none of
        // the expected shapes.
        g_check = [&](solverview &v) { got = shape(((nlctr *)v.args[0])->tree); };
        // Every expression is added to w, an nlctr that is itself x*0, so w must leave no trace in
        // the expected shapes. This makes even a linear case such as x + 2*x go through a sum of
        // nlctr.
        std::string src = std::string("model T\nuses \"vlnl\", \"vlnltest\"\ndeclarations\n"
                                      "  x, y, z: mpvar\n  e, w: nlctr\nend-declarations\n"
                                      "w := x*0\ne := w + ") +
                          c[0] + "\nnltest_check(e, x, y, z)\nend-model\n";
        output(src);
        EXPECT_EQ(got, c[1]) << c[0];
    }
}

// Takes the objective and three rows of k_model through all evaluation entries at three points.
// Function values are checked first against formulas written out in C++, and then serve as the
// reference for the gradients and Hessians by differences, so a wrong value makes the later
// comparisons meaningless.
TEST_F(Solver, StructureGradientsHessiansAndProducts)
{
    bool ran = false;
    g_check = [&](solverview &v) {
        // An ASSERT inside the lambda leaves just the lambda and the model runs on. The flag is
        // for the other case, a check that is never called, which would otherwise pass without
        // testing anything.
        ran = true;
        void *obj = v.args[0];
        vlnl_eval *s = build(v, VLNL_BF_SQUAREH, obj);
        ASSERT_NE(s, nullptr);
        /* rows: nonlinear g1 and g2 (list order: newest first), then q1 */
        EXPECT_EQ(s->ncols, 3);
        EXPECT_EQ(s->nmodrows, 3);
        EXPECT_EQ(s->nnlrows, 3);
        EXPECT_EQ(s->nqrows, 1);
        EXPECT_EQ(s->nrows, 4); /* x <= 4 is a bound: one runtime row */
        EXPECT_EQ(s->objclass, VLNL_OBJ_NONLINEAR);
        EXPECT_EQ(s->rowrecs[2], v.args.size() ? s->rowrecs[2] : nullptr);
        int n = s->ncols;
        // The runtime chooses the columns, so x, y and z needn't be columns 0, 1 and 2. The
        // formulas below pick their values through these numbers.
        int cx = g_ni->vlgetvarcol(v.ctx, v.args[1]), cy = g_ni->vlgetvarcol(v.ctx, v.args[2]),
            cz = g_ni->vlgetvarcol(v.ctx, v.args[3]);
        ASSERT_TRUE(cx >= 0 && cy >= 0 && cz >= 0);
        // The fixed seed makes a failure repeatable. Points between 0.3 and 1.7 keep ln(x + 2)
        // well inside its domain, also after the small steps of the differences.
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(0.3, 1.7);
        evaluator ev{v, s};
        for (int trial = 0; trial < 3; trial++) {
            std::vector<double> x(3);
            for (double &e : x)
                e = u(gen);
            /* values against the trees' own formulas */
            double X = x[(size_t)cx], Y = x[(size_t)cy], Z = x[(size_t)cz];
            std::map<nlctr *, double> want = {
                {(nlctr *)nullptr, 0}};
            double fobj = (X - 1) * (X - 1) * cos(Y) + sqrt(Z * Z + 1) + X * Z;
            EXPECT_NEAR(ev.f(-1, x), fobj, 1e-12);
            double vals[3];
            for (int i = 0; i < 3; i++)
                vals[i] = ev.f(i, x);
            // A row's value is its expression minus the right-hand side, with the same sign for
            // both senses: g1 <= 3 gives g1 - 3 and g2 >= 0.1 gives g2 - 0.1, not its negative.
            double g1 = sin(X) * Y + exp(Z / 2) - 3, g2 = X * Y * Z + log(X + 2) - 0.1,
                   q1 = X * X + Y * Z - 2 * X - 8;
            std::vector<double> sorted = {vals[0], vals[1], vals[2]};
            // The quadratic row has a fixed place after the nonlinear ones, while g1 and g2 are
            // accepted in either order below.
            EXPECT_NEAR(vals[2], q1, 1e-12);
            EXPECT_TRUE((close(vals[0], g2, 1e-12) && close(vals[1], g1, 1e-12)) ||
                        (close(vals[0], g1, 1e-12) && close(vals[1], g2, 1e-12)));
            /* gradients against central differences */
            for (int row = -1; row < 3; row++) {
                std::vector<double> g((size_t)n);
                double val = 0;
                ASSERT_EQ(((evalgrad_fn)v.tab[VLNL_SRV_EVALGRAD])(v.ctx, s, row, g.data(),
                                                                  x.data(), &val, 1),
                          0);
                EXPECT_NEAR(val, ev.f(row, x), 1e-12);
                for (int j = 0; j < n; j++) {
                    // The step balances two errors: the truncation error is of order h squared,
                    // about 1e-12, and rounding adds about 1e-16 / 1e-6 = 1e-10. Both stay well
                    // below the tolerance of 1e-6.
                    double h = 1e-6;
                    std::vector<double> a = x, b = x;
                    a[(size_t)j] += h;
                    b[(size_t)j] -= h;
                    double fd = (ev.f(row, a) - ev.f(row, b)) / (2 * h);
                    EXPECT_NEAR(g[(size_t)j], fd, 1e-6) << "row " << row << " column " << j;
                }
            }
            /* Hessian of the Lagrangian: square layout */
            double sigma = 1.3;
            // The three weights differ in size and sign, so a Hessian that mixes up rows, or drops
            // the sign of a multiplier, can't agree with the differences by chance.
            std::vector<double> lambda = {0.7, -1.1, 2.5};
            std::vector<double> H((size_t)(n * n));
            ASSERT_EQ(((evalhess_fn)v.tab[VLNL_SRV_EVALHESS])(v.ctx, s, H.data(), sigma,
                                                              lambda.data(), x.data()),
                      0);
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) {
                    // Entry j * n + i is row i of column j. Symmetry is checked much more tightly
                    // than the values, because both halves should come from the same derivatives,
                    // whereas the differences below are approximate.
                    EXPECT_NEAR(H[(size_t)(j * n + i)], H[(size_t)(i * n + j)], 1e-12);
                    // Larger than the gradient's step because the rounding error is divided by 4 h
                    // squared, here 4e-8; with 1e-6 it would be divided by 4e-12 and swamp the
                    // result.
                    double h = 1e-4;
                    // For i equal to j both offsets fall on the same coordinate. The formula then
                    // becomes (f(x + 2h) - 2 f(x) + f(x - 2h)) / (4 h^2), the ordinary second
                    // difference, so the diagonal needs no case of its own.
                    auto at = [&](double di, double dj) {
                        std::vector<double> p = x;
                        p[(size_t)i] += di;
                        p[(size_t)j] += dj;
                        return ev.lag(sigma, lambda, p);
                    };
                    double sd = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
                    EXPECT_NEAR(H[(size_t)(j * n + i)], sd, 1e-5) << i << "," << j;
                }
            /* H.v against the dense product */
            std::vector<double> d = {u(gen) - 1, u(gen) - 1, u(gen) - 1}, hv((size_t)n);
            ASSERT_EQ(((laghess_fn)v.tab[VLNL_SRV_ADDLAGHESS])(v.ctx, s, hv.data(), d.data(),
                                                               sigma, lambda.data(), x.data()),
                      0);
            for (int i = 0; i < n; i++) {
                double t = 0;
                for (int j = 0; j < n; j++)
                    t += H[(size_t)(j * n + i)] * d[(size_t)j];
                EXPECT_NEAR(hv[(size_t)i], t, 1e-12);
            }
            /* the point of the last product is kept when x is null */
            std::vector<double> hv2((size_t)n);
            ASSERT_EQ(((laghess_fn)v.tab[VLNL_SRV_ADDLAGHESS])(v.ctx, s, hv2.data(), d.data(),
                                                               sigma, lambda.data(), nullptr),
                      0);
            // Compared exactly and not within a tolerance: the same point, direction and weights
            // must repeat the same arithmetic, and any difference would mean that another point
            // was used.
            EXPECT_EQ(hv2, hv);
            /* triangular and sparse layouts hold the same entries */
            for (int flags : {VLNL_BF_DERIV1, VLNL_BF_SPHESS}) {
                // From here until the square structure is rebuilt, s and ev.s point to a released
                // structure and mustn't be used. The comparison needs just H, which is the test's
                // own copy.
                vlnl_eval *t = build(v, flags, obj);
                ASSERT_NE(t, nullptr);
                vlnl_evalx *tx = (vlnl_evalx *)t;
                std::vector<double> L((size_t)(n * n), 0.0);
                ASSERT_EQ(((evalhess_fn)v.tab[VLNL_SRV_EVALHESS])(v.ctx, t, L.data(), sigma,
                                                                  lambda.data(), x.data()),
                          0);
                // Runs through the packed values in storage order. The triangular layout stores
                // each column from its diagonal down, so with three columns entries 0 to 2 are
                // column 0, entries 3 and 4 are column 1 and entry 5 is column 2. The buffer of n
                // * n values is larger than either layout needs.
                size_t k = 0;
                for (int j = 0; j < n; j++) {
                    if (tx->hstart) {
                        // Column j owns the positions from hstart[j] up to, but not including,
                        // hstart[j + 1]. The row numbers in hrow and the values in L share these
                        // positions.
                        for (int e = tx->hstart[j]; e < tx->hstart[j + 1]; e++)
                            EXPECT_NEAR(L[k++], H[(size_t)(j * n + tx->hrow[e])], 1e-12);
                    } else {
                        for (int r = j; r < n; r++)
                            EXPECT_NEAR(L[k++], H[(size_t)(j * n + r)], 1e-12);
                    }
                }
                s = build(v, VLNL_BF_SQUAREH, obj); /* the runtime released the others */
                // The next trial evaluates through ev, so it has to follow the rebuilt structure.
                ev.s = s;
            }
        }
    };
    output(k_model);
    EXPECT_TRUE(ran);
}

TEST_F(Solver, DomainErrorsFailTheDerivativeEntriesOnly)
{
    /* sqrt at 0 has a value but no derivative; 2^y needs y > 0 for one */
    bool ran = false;
    g_check = [&](solverview &v) {
        ran = true;
        vlnl_eval *s = build(v, VLNL_BF_DERIV1, v.args[0]);
        ASSERT_NE(s, nullptr);
        int cx = g_ni->vlgetvarcol(v.ctx, v.args[1]), cy = g_ni->vlgetvarcol(v.ctx, v.args[2]);
        std::vector<double> x(3, 0.0), g(3);
        double val = -1;
        // With x = 0 and y = -1 the objective itself is defined, so the function entry must return
        // 0 while the gradient entry returns 1 for the same point.
        x[(size_t)cy] = -1;
        EXPECT_EQ(((evalfunc_fn)v.tab[VLNL_SRV_EVALFUNC])(v.ctx, s, -1, x.data(), &val), 0);
        EXPECT_DOUBLE_EQ(val, 0.5); /* sqrt(0) + 2^-1 */
        EXPECT_EQ(((evalgrad_fn)v.tab[VLNL_SRV_EVALGRAD])(v.ctx, s, -1, g.data(), x.data(),
                                                          &val, 1),
                  1);
        // A failed gradient must not spoil the structure for later calls. At x = 4 and y = 1 the
        // derivatives are 1 / (2 * sqrt(4)) = 0.25 and 2^1 * ln 2.
        x[(size_t)cx] = 4;
        x[(size_t)cy] = 1;
        EXPECT_EQ(((evalgrad_fn)v.tab[VLNL_SRV_EVALGRAD])(v.ctx, s, -1, g.data(), x.data(),
                                                          &val, 1),
                  0);
        EXPECT_NEAR(g[(size_t)cx], 0.25, 1e-15);
        EXPECT_NEAR(g[(size_t)cy], 2 * log(2.0), 1e-15);
    };
    output(R"(model Dom
uses "vlnl", "vlnltest"
declarations
  x, y, z: mpvar
  obj: nlctr
end-declarations
y is_free
x + y + z <= 10
obj := sqrt(x) + 2^y
nltest_check(obj, x, y, z)
end-model
)");
    EXPECT_TRUE(ran);
}

/* Python's expansion of the same quadratic expression, as monomials. */
const char *k_poly = R"(
class P(dict):
    def __add__(a, b):
        b = b if isinstance(b, P) else P({(): float(b)})
        r = P(a)
        for k, v in b.items():
            r[k] = r.get(k, 0.0) + v
        return r
    __radd__ = __add__
    def __neg__(a):
        return P({k: -v for k, v in a.items()})
    def __sub__(a, b):
        return a + (-(b if isinstance(b, P) else P({(): float(b)})))
    def __rsub__(a, b):
        return (-a) + b
    def __mul__(a, b):
        b = b if isinstance(b, P) else P({(): float(b)})
        r = P()
        for k1, v1 in a.items():
            for k2, v2 in b.items():
                k = tuple(sorted(k1 + k2))
                r[k] = r.get(k, 0.0) + v1 * v2
        return r
    __rmul__ = __mul__
    def __truediv__(a, b):
        return a * (1.0 / b)
    def __pow__(a, n):
        r = P({(): 1.0})
        for _ in range(n):
            r = r * a
        return r
x, y, z = P({('x',): 1.0}), P({('y',): 1.0}), P({('z',): 1.0})
e = %s
for k in sorted(e):
    if e[k] != 0:
        print('*'.join(k) if k else '1', repr(e[k]))
)";

// Both sides are reduced to maps from a monomial such as "x*y" to its coefficient, which makes the
// order of vlnl's terms irrelevant. In the first expression the terms in y cancel, -4y from the
// square and +4y from the product, so y must be missing on both sides and 7 monomials remain.
TEST_F(Solver, QuadraticSplitsEqualPythonMonomials)
{
    const char *exprs[] = {
        "(x + 2*y - 1)^2 + 3*x*z - (z - y)*(x + 4) + 5",
        "x*y/4 - (2*z)^2 + y - y + 7*x",
        "-(x - z)*(x + z) + (y + 1)*3",
        "(x + y + z)^2/2 - x*x",
    };
    for (const char *e : exprs) {
        std::map<std::string, double> got;
        int cls = -9;
        g_check = [&](solverview &v) {
            std::map<void *, std::string> names = {
                {v.args[1], "x"}, {v.args[2], "y"}, {v.args[3], "z"}};
            vlnl_qterm *terms = nullptr;
            int count = 0;
            double constant = 0;
            cls = ((quadlin_fn)v.tab[VLNL_SRV_QUADLIN])(v.ctx, v.nl, v.args[0], 0, &terms,
                                                         &count, &constant);
            // Python prints no zero coefficients, so a zero constant is left out here too;
            // otherwise the sizes of the two maps would differ.
            if (constant != 0)
                got["1"] = constant;
            for (int k = 0; k < count; k++) {
                // A linear term has a null v1 and its variable in v2, so the first name stays
                // empty and the key is the second name alone.
                std::string a = terms[k].v1 ? names[terms[k].v1] : "",
                            b = terms[k].v2 ? names[terms[k].v2] : "";
                // Putting the smaller name first matches the sorted tuples of the script, so a
                // term stored as y times x still gets the key "x*y".
                std::string key = a.empty() ? b : std::min(a, b) + "*" + std::max(a, b);
                got[key] += terms[k].coef;
            }
            ((free_fn)v.tab[VLNL_SRV_FREE])(v.ctx, v.nl, terms);
        };
        std::string src = std::string("model Q\nuses \"vlnl\", \"vlnltest\"\ndeclarations\n"
                                      "  x, y, z: mpvar\n  e: nlctr\nend-declarations\ne := ") +
                          e + "\nnltest_check(e, x, y, z)\nend-model\n";
        output(src);
        EXPECT_EQ(cls, 2) << e;
        std::map<std::string, double> want;
        std::string py = k_poly;
        py.replace(py.find("%s"), 2, std::string(e).replace(std::string(e).find('^') == std::string::npos ? 0 : 0, 0, ""));
        // The script's own text contains no caret, so this changes just the powers of the inserted
        // expression. The replacement has none either, which is why the loop ends.
        for (size_t p; (p = py.find('^')) != std::string::npos;)
            py.replace(p, 1, "**");
        for (const std::string &l : lines_of(python(py))) {
            std::istringstream in(l);
            std::string k;
            double v;
            if (in >> k >> v)
                want[k] = v;
        }
        ASSERT_FALSE(want.empty()) << e;
        // Equal sizes and equal values for all of Python's keys together prove that the maps are
        // the same. Without the size check, an extra term from vlnl would go unnoticed.
        ASSERT_EQ(got.size(), want.size()) << e;
        for (auto &w : want)
            EXPECT_NEAR(got[w.first], w.second, 1e-12) << e << ": " << w.first;
    }
}

TEST_F(Solver, NonQuadraticExpressionsAreClassFour)
{
    const char *exprs[] = {"x*y*z", "x^3", "2/(x + 1)", "sin(x)", "x^2*y"};
    for (const char *e : exprs) {
        // These start at values that are wrong as results, as constant does below, so the zeros
        // expected afterwards must have been written by the call and can't be leftovers.
        int cls = -9, count = -1;
        g_check = [&](solverview &v) {
            vlnl_qterm *terms = nullptr;
            double constant = 1;
            cls = ((quadlin_fn)v.tab[VLNL_SRV_QUADLIN])(v.ctx, v.nl, v.args[0], 0, &terms,
                                                         &count, &constant);
            EXPECT_EQ(terms, nullptr);
            EXPECT_EQ(constant, 0);
        };
        output(std::string("model Q\nuses \"vlnl\", \"vlnltest\"\ndeclarations\n"
                           "  x, y, z: mpvar\n  e: nlctr\nend-declarations\ne := ") +
               e + "\nnltest_check(e, x, y, z)\nend-model\n");
        EXPECT_EQ(cls, 4) << e;
        EXPECT_EQ(count, 0) << e;
    }
}

/* The data of service 5 is the table followed by the solver operations
 * record; a build state's variable index is 3001 buckets of chained
 * entries that a caller can read and fill through entries 13, 14, 27. */
TEST_F(Solver, ServiceDataAndVariableIndexLayouts)
{
    bool ran = false;
    g_check = [&](solverview &v) {
        ran = true;
        const vlsolverops *ops = (const vlsolverops *)(v.tab + VLNL_SRV_COUNT);
        EXPECT_EQ((const void *)ops, vlnl_solverops);
        const char want[16] = {0, 1, 2, 3, 4, '1', '2', ' ', 'I', 'B', 'P', 'S', 'R', 0, 0, 0};
        // Compared as 16 raw bytes because the first one is zero: a string comparison would stop
        // there and accept anything after it.
        EXPECT_EQ(memcmp(ops->letters, want, 16), 0);
        EXPECT_TRUE(ops->load && ops->release && ops->colvalue && ops->rowvalue);

        /* a state the caller owns, with an index it allocated */
        vlnl_buildstate st;
        // The zeroed state supplies null pointers and counters at 0, and calloc does the same for
        // the bucket heads, so registration starts from empty chains.
        memset(&st, 0, sizeof st);
        st.index = (vlnl_varentry **)calloc(VLNL_VARBUCKETS, sizeof(vlnl_varentry *));
        auto regvar = (regvar_fn)v.tab[VLNL_SRV_REGVAR];
        void *x = v.args[1], *y = v.args[2];
        // Two registrations of x and one of y must give two variables. The entry for x then counts
        // 2 rows, keeps 1 as its last row and holds the union of both modes, 0x40 | 0xc0 = 0xc0.
        ASSERT_EQ(regvar(v.ctx, &st, x, 0x40, 0), 0);
        ASSERT_EQ(regvar(v.ctx, &st, x, 0x40 | 0x80, 1), 0);
        ASSERT_EQ(regvar(v.ctx, &st, y, 0x20, 2), 0);
        EXPECT_EQ(st.nvars, 2);
        EXPECT_EQ(st.nobjvars, 1);
        // Repeats the hash with its literal bucket count, since callers may read and fill the
        // index themselves. Changing the shift or the modulus would break them even if vlnl's own
        // entries still agreed with each other.
        const vlnl_varentry *e = st.index[((uintptr_t)x >> 2) % 3001];
        while (e && e->var != x)
            e = e->next;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->nlrows, 2);
        EXPECT_EQ(e->lastrow, 1);
        EXPECT_EQ(e->mode, 0xc0u);
        ((freevarindex_fn)v.tab[VLNL_SRV_FREEVARINDEX])(v.ctx, &st);
        EXPECT_EQ(st.index, nullptr);
        EXPECT_EQ(st.nvars, 0);

        /* entry 13 fills the state as a build does and leaves the variables */
        ASSERT_EQ(((buildvarindex_fn)v.tab[VLNL_SRV_BUILDVARINDEX])(v.ctx, v.nl, v.args[0], &st,
                                                                    0, nullptr),
                  0);
        EXPECT_EQ(st.nvars, 3);
        EXPECT_EQ(st.nnl, 3); /* quadratic rows included */
        EXPECT_EQ(st.nq, 1);
        EXPECT_EQ(st.objclass, VLNL_OBJ_NONLINEAR);
        ASSERT_NE(st.vars, nullptr);
        int n = 0;
        // The array of variables ends with a null pointer, and a caller may count this way instead
        // of using nvars; both must give 3.
        while (st.vars[n])
            n++;
        EXPECT_EQ(n, 3);
        ((freevarindex_fn)v.tab[VLNL_SRV_FREEVARINDEX])(v.ctx, &st);
        EXPECT_EQ(st.vars, nullptr);
    };
    output(k_model);
    EXPECT_TRUE(ran);
}

// Uses a build with names but without an objective, which leaves the objective's own change bit
// set for the checks at the end.
TEST_F(Solver, RowNamesChangeBitsAndRowsOfRecords)
{
    bool ran = false;
    g_check = [&](solverview &v) {
        ran = true;
        vlnl_eval *s = build(v, VLNL_BF_NAMES, nullptr);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->nmodrows, 3);
        ASSERT_NE(s->rownames, nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < 3; i++)
            names.push_back(s->rownames[i]);
        /* g1 and g2 are the nonlinear rows (either order), q1 the quadratic
         * one; the entities holding the records name the rows */
        EXPECT_EQ(names[2], "q1");
        EXPECT_TRUE((names[0] == "g1" && names[1] == "g2") ||
                    (names[0] == "g2" && names[1] == "g1"))
            << names[0] << " " << names[1];
        /* without an entity, a row is named by setname or by its number */
        auto rowname = (rowname_fn)v.tab[VLNL_SRV_ROWNAME];
        char own[64];
        // A name given with a leading # is combined with the row's number: "#cap" on row 3 becomes
        // "(3,cap)". A plain name such as "budget" is returned as it is.
        rowname(v.ctx, v.nl, "_Q", 3, s->rowrecs[2], own, sizeof own);
        EXPECT_STREQ(own, "(3,cap)");
        int g2 = names[0] == "g2" ? 0 : 1;
        rowname(v.ctx, v.nl, "_NL", g2 + 1, s->rowrecs[g2], own, sizeof own);
        EXPECT_STREQ(own, "budget");
        // g1 has the other of the first two indices, 1 - g2, and row numbers start at 1, hence 2 -
        // g2. If g2 is at index 0, then g1 is at index 1 and is called "_NL2".
        rowname(v.ctx, v.nl, "_NL", 2 - g2, s->rowrecs[1 - g2], own, sizeof own);
        EXPECT_EQ(std::string(own), "_NL" + std::to_string(2 - g2));
        char buf[64];
        ((rowname_fn)v.tab[VLNL_SRV_ROWNAME])(v.ctx, v.nl, "_L", 9, nullptr, buf, sizeof buf);
        EXPECT_STREQ(buf, "_L9");
        // The entry must be the inverse of rowrecs, giving back each record's index in the
        // structure just built.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(((nlrow_fn)v.tab[VLNL_SRV_NLROW])(v.ctx, nullptr, s->rowrecs[i]), i);
        /* the build clears the rows' change bits; the objective passed
         * to the check was not part of this build */
        auto clr = (testbit_fn)v.tab[VLNL_SRV_TESTCLRCHANGED];
        auto test = (testbit_fn)v.tab[VLNL_SRV_TESTCHANGED];
        EXPECT_EQ(test(s->rowrecs[0]), 0);
        // Testing must leave the bit alone, as the clearing call that follows still has to find it
        // set. That call reports the old state and resets it, so a second one returns 0. A null
        // record counts as changed.
        EXPECT_NE(test(v.args[0]), 0);
        EXPECT_NE(clr(v.args[0]), 0);
        EXPECT_EQ(clr(v.args[0]), 0);
        EXPECT_EQ(test(v.args[0]), 0);
        EXPECT_EQ(clr(nullptr), 1);
    };
    output(k_model);
    EXPECT_TRUE(ran);
}

// The model expects 0 from the first registration, 2.5 + 1 = 3.5 from getsol without any problem
// having been solved, and -2 from registering the same operations again. The row c contains the
// token, so building an evaluation structure must fail.
TEST_F(Solver, TokensEvaluateInGetsolAndAreRefusedByTheLoader)
{
    bool ran = false;
    g_check = [&](solverview &v) {
        ran = true;
        vlnl_eval *s = nullptr;
        // Called directly because the helper build expects a return code of 0, while here an error
        // and an untouched null pointer are the correct outcome.
        int rc = ((buildeval_fn)v.tab[VLNL_SRV_BUILDEVAL])(v.ctx, v.nl, &s, 0, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr);
        EXPECT_NE(rc, 0);
        EXPECT_EQ(s, nullptr);
    };
    gentest::Result r = run(R"(model Tok
uses "vlnl", "vlnltest"
declarations
  x, y, z: mpvar
  t, c: nlctr
end-declarations
setparam("realfmt", "%.15g")
writeln(nltest_regtoken)
t := nltest_token(2.5)
c := t*x + x <= 3
writeln(getsol(t + 1))
writeln(nltest_regtoken)
nltest_check(t, x, y, z)
end-model
)");
    // Done before the assertions, since a failing ASSERT_EQ returns from the test and would leave
    // the token data allocated.
    free_dropped_tokendata();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.out, "0\n3.5\n-2\n");
    EXPECT_NE(r.err.find("NL: Token registration rejected."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("NL: External tokens not supported by this API."), std::string::npos)
        << r.err;
    EXPECT_TRUE(ran);
}

} // namespace

namespace {

/* Initial values as a solver reads them: setinitval's values, replaced
 * by the solution's by copysoltoinit, one per column. */
TEST_F(Solver, InitialValuesFollowSetinitvalAndCopysoltoinit)
{
    // Receives one map per call of nltest_check in the model, including an empty one when there
    // are no initial values, so that the three stages can be told apart by position.
    std::vector<std::map<std::string, double>> seen;
    g_check = [&](solverview &v) {
        std::map<void *, std::string> names = {
            {v.args[1], "x"}, {v.args[2], "y"}, {v.args[3], "z"}};
        std::map<std::string, double> vals;
        void *var = nullptr;
        double val = 0;
        // The returned pointer is the cursor for the next call: null starts the walk and a null
        // result ends it. Entries come newest first, so of the two values set for y the walk meets
        // 0.5 before 1.5, and the first one found is kept.
        for (void *k = ((nextinit_fn)v.tab[VLNL_SRV_NEXTINITVAL])(v.ctx, v.nl, nullptr, &var, &val);
             k; k = ((nextinit_fn)v.tab[VLNL_SRV_NEXTINITVAL])(v.ctx, v.nl, k, &var, &val))
            if (!vals.count(names[var]))
                vals[names[var]] = val; /* the newest entry counts */
        seen.push_back(vals);
    };
    output(R"(model Init
uses "vlnl", "vltrns", "vlnltest"
declarations
  x, y, z: mpvar
  e: nlctr
end-declarations
x + y <= 3
z <= 1
setinitval(y, 1.5)
setinitval(y, 0.5)
nltest_check(e, x, y, z)
maximize(x + z)
copysoltoinit
nltest_check(e, x, y, z)
clearinitvals
nltest_check(e, x, y, z)
end-model
)");
    // Asserted before the indexing below, which would read past the end if the model had stopped
    // early. The optimum of x + z under x + y <= 3 and z <= 1 is x = 3, y = 0, z = 1, so
    // copysoltoinit must also replace the 0.5 set for y by 0.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::map<std::string, double>{{"y", 0.5}}));
    EXPECT_EQ(seen[1], (std::map<std::string, double>{{"x", 3}, {"y", 0}, {"z", 1}}));
    EXPECT_TRUE(seen[2].empty());
}

} // namespace
