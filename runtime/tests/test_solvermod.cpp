/*
 * A solver module end to end: the test module tmsolver, a real shared
 * object required by a compiled model written with the BIM writer,
 * receives the current problem's matrix through the matrix interface,
 * writes down what its load operation got (columns with names from the
 * model, objective, bounds, coefficients, rows, entities, ordered sets),
 * reverses the columns with the runtime's reordering and answers solution
 * queries with values derived from the positions. The test checks the
 * matrix, that the built-ins' solution values reach the right variables
 * and constraints after the reordering, the host's problem queries, the
 * wide form, objective-only reloads and the unload.
 */
#include <gtest/gtest.h>

#ifdef VORLA_HAVE_BIMWRITER
#include "entfixture.h"

using namespace enttest;

namespace {

enum { SOLVE = 1000, REPORT = 1001, UNLOAD = 1002 };

class SolverModule : public Entities {
  protected:
    vlmpvar *s, *x1, *x2, *x3, *ya, *yb;
    vllinctr *obj, *cap, *c1, *c2, *sos;

    /* The LP of the fixture, with bounds s >= 1 and x(1) <= 5, y(a)
     * integer, y(b) semi-continuous up to 7 and the SOS1 g(5,1) over x
     * weighted 1, 2, 3. The module's letter '+' gives every other column
     * the lower bound 0; entities come in constraint order, newest first. */
    void build()
    {
        obj = build_lp();
        s = (vlmpvar *)cell_get("s");
        vlarray *x = (vlarray *)cell_get("x"), *y = (vlarray *)cell_get("y");
        x1 = var_at(x, {1});
        x2 = var_at(x, {2});
        x3 = var_at(x, {3});
        ya = var_at(y, {1});
        yb = var_at(y, {2});
        cap = (vllinctr *)cell_get("cap");
        vlarray *c = (vlarray *)cell_get("c");
        c1 = (vllinctr *)vlrefget(at(c, {1}));
        c2 = (vllinctr *)vlrefget(at(c, {2}));
        anon_ctr(expr({{s, 1}, {nullptr, -1}}), CTR_GEQ);
        anon_ctr(expr({{x1, 1}, {nullptr, -5}}), CTR_LEQ);
        anon_ctr(expr({{ya, 1}}), CTR_INT);
        anon_ctr(expr({{yb, 1}, {nullptr, -7}}), CTR_SEMC);
        vlarray *g = array("g", VLTY_LINCTR, {range(5, 6), range(1, 2)});
        void *slot = at(g, {5, 1});
        set_ctr(slot, expr({{x1, 1}, {x2, 2}, {x3, 3}}), CTR_SOS1);
        sos = (vllinctr *)vlrefget(slot);
    }
    int solve(vllinctr *objective, int flags)
    {
        push_i(flags);
        push_p(objective);
        vlcell r;
        EXPECT_EQ(solver_call(SOLVE, &r), 0);
        return r.i;
    }
    std::string report()
    {
        vlcell r;
        EXPECT_EQ(solver_call(REPORT, &r), 0);
        return r.s ? r.s : "";
    }
    /* The lines of a report from the first one starting with what up to
     * the next one starting with a lower-case word. */
    static std::string section(const std::string &rep, const std::string &what)
    {
        size_t at = rep.find(what);
        if (at == std::string::npos)
            return "";
        size_t end = rep.find('\n', at);
        while (end != std::string::npos && end + 1 < rep.size() && isupper(rep[end + 1]))
            end = rep.find('\n', end + 1);
        return rep.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
};

TEST_F(SolverModule, LoadReceivesTheNamedMatrix)
{
    build();
    ASSERT_EQ(solve(obj, 0), 0);
    std::string rep = report();
    EXPECT_EQ(section(rep, "load "),
              "load cols=6 rows=4 nnz=11 all=11 ents=2 sos=1 sosnnz=3 objrhs=0\n"
              "C s obj=1 lb=1 ub=inf : _R1=1 c(2)=-1 cap=1\n"
              "C x(1) obj=1 lb=0 ub=5 : cap=1\n"
              "C alias obj=2 lb=0 ub=inf : c(1)=1 cap=1\n"
              "C x(3) obj=3 lb=0 ub=inf : c(1)=1 cap=1\n"
              "C y(a) obj=1 lb=0 ub=inf : _R1=1 c(2)=1\n"
              "C y(b) obj=2 lb=0 ub=inf : c(2)=1\n"
              "R _R1 L 3\n"
              "R c(2) L 1\n"
              "R c(1) L 4\n"
              "R cap L 10\n"
              "E S y(b) 7\n"
              "E I y(a) 0\n"
              "S g(5,1) 1 : x(1)=1 alias=2 x(3)=3\n")
        << rep;
    EXPECT_EQ(section(rep, "reversed "),
              "reversed cols=6 rows=4 nnz=11 all=11 ents=2 sos=1 sosnnz=3 objrhs=0\n"
              "C y(b) obj=2 lb=0 ub=inf : c(2)=1\n"
              "C y(a) obj=1 lb=0 ub=inf : _R1=1 c(2)=1\n"
              "C x(3) obj=3 lb=0 ub=inf : c(1)=1 cap=1\n"
              "C alias obj=2 lb=0 ub=inf : c(1)=1 cap=1\n"
              "C x(1) obj=1 lb=0 ub=5 : cap=1\n"
              "C s obj=1 lb=1 ub=inf : _R1=1 c(2)=-1 cap=1\n"
              "R _R1 L 3\n"
              "R c(2) L 1\n"
              "R c(1) L 4\n"
              "R cap L 10\n"
              "E S y(b) 7\n"
              "E I y(a) 0\n"
              "S g(5,1) 1 : x(1)=1 alias=2 x(3)=3\n")
        << rep;
    EXPECT_NE(rep.find("mismatches=0\n"), std::string::npos) << rep;
    EXPECT_NE(rep.find("loadmat=0 loads=1 sizes=6,4,1,2 status=0\n"), std::string::npos) << rep;
}

TEST_F(SolverModule, SolutionValuesReachTheReorderedColumns)
{
    build();
    ASSERT_EQ(solve(obj, 0), 0);
    const vlmpvar *vars[] = {s, x1, x2, x3, ya, yb};
    for (int k = 0; k < 6; k++) {
        int col = TRNMgetvarnum(m, (void *)vars[k]);
        EXPECT_EQ(col, 5 - k) << k; /* reversed by the module */
        EXPECT_EQ(vlgetvsol(ctx, (void *)vars[k]), col + 1) << k;
        EXPECT_DOUBLE_EQ(vlgetrcost(ctx, (void *)vars[k]), -(col + 1) / 10.0) << k;
    }
    const struct {
        vllinctr *c;
        int row;
        double constant;
    } rows[] = {{c2, 1, -1}, {c1, 2, -4}, {cap, 3, -10}};
    for (const auto &r : rows) {
        EXPECT_EQ(TRNMgetctrnum(m, r.c), r.row);
        EXPECT_EQ(vlgetslack(ctx, r.c), 100 + r.row);
        EXPECT_EQ(vlgetdual(ctx, r.c), 200 + r.row);
        EXPECT_EQ(vlgetact(ctx, r.c), -r.constant - (100 + r.row));
    }
    EXPECT_EQ(TRNMgetctrnum(m, sos), -1);
    EXPECT_EQ(vlgetobjval(ctx), 42.5);
    EXPECT_EQ(TRNMgetprobstat(m), 2);
    /* the objective's value from the primal values: s=6 x1=5 x2=4 x3=3 ya=2 yb=1 */
    EXPECT_EQ(vlgetcsol(ctx, obj), 6 + 5 + 2 * 4 + 3 * 3 + 2 + 2 * 1);
}

TEST_F(SolverModule, WideFormCarriesTheSameMatrix)
{
    build();
    ASSERT_EQ(solve(obj, 0), 0);
    std::string normal = report();
    ASSERT_EQ(solve(obj, 3), 0); /* forced, wide */
    std::string wide = report();
    EXPECT_NE(wide.find("load cols=6 rows=4 nnz=-1 all=11 ents=2 sos=1 sosnnz=-1"),
              std::string::npos)
        << wide;
    auto body = [](const std::string &sec) { return sec.substr(sec.find('\n')); };
    EXPECT_EQ(body(section(wide, "reversed ")), body(section(normal, "reversed ")));
    EXPECT_NE(wide.find("mismatches=0\n"), std::string::npos) << wide;
}

TEST_F(SolverModule, ReloadsSendOnlyWhatChangedAndUnloadReleases)
{
    build();
    ASSERT_EQ(solve(obj, 0), 0);
    report();
    ASSERT_EQ(solve(obj, 0), 0);
    EXPECT_EQ(report(), "loadmat=0 loads=1 sizes=6,4,1,2 status=0\n");
    /* another objective over columns: an objective-only description */
    vllinctr *obj2 = objective(expr({{s, 4}, {x3, -1}, {nullptr, 2}}));
    ASSERT_EQ(solve(obj2, 0), 0);
    std::string rep = report();
    EXPECT_EQ(section(rep, "load "),
              "load cols=6 rows=4 nnz=0 all=0 ents=0 sos=0 sosnnz=0 objrhs=-2\n"
              "C y(b) obj=0\n"
              "C y(a) obj=0\n"
              "C x(3) obj=-1\n"
              "C alias obj=0\n"
              "C x(1) obj=0\n"
              "C s obj=4\n")
        << rep;
    ASSERT_EQ(solver_call(UNLOAD), 0);
    EXPECT_EQ(report(), "released\n");
    EXPECT_EQ(TRNMgetvarnum(m, s), -1);
    EXPECT_EQ(vlgetvsol(ctx, s), 0);
    ctrdelref(ctx, obj2);
    ctrdelref(ctx, obj);
}

} // namespace

#else
TEST(SolverModule, NeedsTheBimWriter)
{
    FAIL() << "built without the BIM writer (compiler/bimwriter)";
}
#endif
