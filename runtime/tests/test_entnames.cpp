/*
 * The model's entities seen from modules, on a compiled model written with
 * the BIM writer and loaded by the real loader: setting global scalars by
 * name, the entity scan (names of scalars and array cells, filters,
 * handlers, stops, bad requests, names too long for the scan's own
 * buffer), and the matrix names it gives: an LP built in the model's named
 * variables and constraints is exported with those names in LP and MPS
 * form, and two independent solvers' command lines read the files to the
 * known optimum.
 */
#include <gtest/gtest.h>

#include <algorithm>

#ifdef VORLA_HAVE_BIMWRITER
#include "entfixture.h"

using namespace enttest;

namespace {

TEST_F(Entities, SetidentSetsBasicScalarsOnly)
{
    const TRNMnitable *ni = vlgetnifct();
    int32_t n = -7;
    double r = 2.5;
    int32_t b = 1;
    ASSERT_EQ(ni->vlsetident(ctx, "n", &n), 0);
    ASSERT_EQ(ni->vlsetident(ctx, "r", &r), 0);
    ASSERT_EQ(ni->vlsetident(ctx, "b", &b), 0);
    {
        char tmp[16];
        strcpy(tmp, "hello");
        const char *p = tmp;
        ASSERT_EQ(ni->vlsetident(ctx, "t", &p), 0);
        strcpy(tmp, "XXXXX"); /* the model kept its own copy */
    }
    vlcell v;
    ASSERT_NE(TRNMfindident(m, "n", &v), 0);
    EXPECT_EQ(v.i, -7);
    ASSERT_NE(TRNMfindident(m, "r", &v), 0);
    EXPECT_EQ(v.r, 2.5);
    ASSERT_NE(TRNMfindident(m, "b", &v), 0);
    EXPECT_EQ(v.i, 1);
    ASSERT_NE(TRNMfindident(m, "t", &v), 0);
    EXPECT_STREQ(v.s, "hello");
    const struct {
        const char *name;
        int want;
    } refused[] = {{"S", 2}, {"s", 2}, {"x", 2}, {"!parlst", 1}, {"nosuch", 1}, {"", 1}, {"hello", 1}};
    for (const auto &c : refused)
        EXPECT_EQ(ni->vlsetident(ctx, c.name, &n), c.want) << c.name;
}

TEST_F(Entities, ScanNamesScalarsAndCellsInTableOrder)
{
    build_lp();
    /* a dense array of constraints holds (empty) constraints in every cell */
    array("g", VLTY_LINCTR, {range(5, 6), range(1, 2)});
    Seen all = scan({VLTY_MPVAR, VLTY_LINCTR});
    EXPECT_EQ(last, 0);
    std::vector<std::pair<int, std::string>> want = {
        {5, "s"},      {5, "x(1)"},   {5, "x(2)"},   {5, "x(3)"},  {5, "alias"},
        {5, "y(a)"},   {5, "y(b)"},   {6, "cap"},    {6, "c(1)"},  {6, "c(2)"},
        {6, "g(5,1)"}, {6, "g(5,2)"}, {6, "g(6,1)"}, {6, "g(6,2)"}};
    EXPECT_EQ(all.hits, want);
    /* only the constraints; a filter refusing the second; a stop at the third */
    Seen ctrs = scan({VLTY_LINCTR}, true);
    std::vector<std::pair<int, std::string>> wantf = {
        {6, "cap"}, {6, "c(2)"}, {6, "g(5,1)"}, {6, "g(5,2)"}, {6, "g(6,1)"}, {6, "g(6,2)"}};
    EXPECT_EQ(ctrs.hits, wantf);
    Seen stopped = scan({VLTY_MPVAR}, false, 3);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(stopped.hits.size(), 3u);
}

TEST_F(Entities, ScanRefusesBadRequestsWithoutVisiting)
{
    build_lp();
    /* 10 is the model's problem type, its largest code */
    const std::vector<std::vector<int>> bad = {{4}, {VLTY_MPVAR, 11}, {0}, {-1}};
    for (const auto &types : bad) {
        Seen s = scan(types);
        EXPECT_EQ(last, -1) << types[0];
        EXPECT_TRUE(s.hits.empty());
    }
    /* the largest code is valid: its type definition holds no object */
    EXPECT_TRUE(scan({10}).hits.empty());
    EXPECT_EQ(last, 0);
    int types[1] = {VLTY_MPVAR};
    TRNMscanhandler none[1] = {nullptr};
    EXPECT_EQ(vlscanentities(ctx, 1, types, nullptr, none, nullptr), -1);
}

TEST_F(Entities, IndexTextsOfEverySetKindAndLongNames)
{
    vlset *ints = general(VLTY_INT), *reals = general(VLTY_REAL), *bools = general(VLTY_BOOL);
    vlset *texts = general(VLTY_STRING);
    vlcell v;
    v.r = 0;
    v.i = -4;
    int pi = add(ints, v);
    v.r = 2.5;
    int pr = add(reals, v);
    v.r = 0;
    v.i = 1;
    int pb = add(bools, v);
    std::string longtext(600, 'k');
    int pl = add_text(texts, longtext.c_str());
    int pe = add_text(texts, "e");
    vlarray *x = array("x", VLTY_MPVAR, {ints, reals, bools, range(7, 7), texts});
    ASSERT_NE(var_at(x, {pi, pr, pb, 7, pe}), nullptr);
    ASSERT_NE(var_at(x, {pi, pr, pb, 7, pl}), nullptr);
    Seen s = scan({VLTY_MPVAR});
    ASSERT_EQ(s.hits.size(), 2u);
    /* the long text is the first element: its cell comes first */
    EXPECT_EQ(s.hits[0].second, "x(-4,2.5,true,7," + longtext + ")");
    EXPECT_EQ(s.hits[1].second, "x(-4,2.5,true,7,e)");
}

/* Every tuple of a dense array in order, the cells left empty skipped
 * (the first tuple among them), each name written whole: the oracle
 * prints each tuple on its own. */
TEST_F(Entities, DenseCellsNamedInTupleOrderAroundEmptyCells)
{
    vlarray *x = array("x", VLTY_MPVAR, {range(-2, 0), range(9, 11), range(99, 101)});
    const std::vector<std::vector<int>> emptied = {{-2, 9, 99}, {-1, 11, 101}, {0, 10, 100}};
    for (const auto &t : emptied) {
        ASSERT_NE(var_at(x, t), nullptr);
        vlrefput(at(x, t), nullptr);
    }
    std::vector<std::pair<int, std::string>> want;
    for (int i = -2; i <= 0; i++)
        for (int j = 9; j <= 11; j++)
            for (int k = 99; k <= 101; k++) {
                if (std::find(emptied.begin(), emptied.end(), std::vector<int>{i, j, k}) !=
                    emptied.end())
                    continue;
                char name[64];
                snprintf(name, sizeof name, "x(%d,%d,%d)", i, j, k);
                want.push_back({VLTY_MPVAR, name});
            }
    Seen s = scan({VLTY_MPVAR});
    EXPECT_EQ(s.hits, want);
}

/* More column names than one chunk of the naming pass holds: each column
 * keeps its own text, and the exported file carries them all. */
TEST_F(Entities, ManyColumnNamesKeepTheirTexts)
{
    const int n = 5000;
    vlarray *x = array("x", VLTY_MPVAR, {range(1, n)});
    std::vector<std::pair<vlmpvar *, double>> terms;
    for (int i = 1; i <= n; i++)
        terms.push_back({var_at(x, {i}), (double)(i % 7 + 1)});
    terms.push_back({nullptr, -1.0 * n});
    push_p(cell("cap"));
    call(scsetnewctl);
    set_ctr(cell("cap"), expr(terms), CTR_LEQ);
    vllinctr *o = objective(expr({{var_at(x, {1}), 1}}));
    ASSERT_EQ(vlgenmatnames(ctx, o, nullptr, 0), 0);
    vlmpproblem *pb = vlcurprob(ctx);
    ASSERT_EQ(pb->ncols, n);
    std::vector<std::string> cols, want;
    for (int j = 0; j < n; j++) {
        cols.push_back(vlgetmatname(ctx, 0, j));
        want.push_back("x(" + std::to_string(j + 1) + ")");
    }
    EXPECT_EQ(cols, want);
    EXPECT_STREQ(vlgetmatname(ctx, 1, 0), "cap");
    ASSERT_EQ(export_prob(1, dir + "/many", o), 0);
    std::string lp = slurp(dir + "/many.lp");
    for (int i : {1, 2, 999, 1000, 2047, 4999, 5000})
        EXPECT_NE(lp.find(" x(" + std::to_string(i) + ")"), std::string::npos) << i;
    ctrdelref(ctx, o);
}

TEST_F(Entities, ExportedNamesComeFromTheModelAndSolversAgree)
{
    vllinctr *o = build_lp();
    ASSERT_EQ(export_prob(1, dir + "/p", o), 0);
    std::string lp = slurp(dir + "/p.lp");
    for (const char *nm : {"cap:", "c(1):", "c(2):", "_R", "x(1)", "alias", "x(3)", "y(a)",
                           "y(b)"})
        EXPECT_NE(lp.find(nm), std::string::npos) << nm << "\n" << lp;
    EXPECT_EQ(lp.find("x(2)"), std::string::npos) << lp;
    EXPECT_EQ(lp.find("_C"), std::string::npos) << lp;
    EXPECT_NEAR(cbc_optimum(dir + "/p.lp"), 26, 1e-6) << lp;
    EXPECT_NEAR(glpsol_optimum("--lp", dir + "/p.lp", dir), 26, 1e-6) << lp;
    /* MPS of the minimisation of the negated objective */
    push_r(-1);
    push_p(linexp_copy(ctx, o->exp));
    call(scmultlin);
    vllinctr *neg = objective((vllinexp *)pop_p());
    ASSERT_EQ(export_prob(2, dir + "/p", neg), 0);
    std::string mps = slurp(dir + "/p.mps");
    EXPECT_NE(mps.find("y(b)"), std::string::npos) << mps;
    EXPECT_NEAR(cbc_optimum(dir + "/p.mps"), -26, 1e-6) << mps;
    run("grep -v '^$' " + dir + "/p.mps > " + dir + "/p2.mps");
    EXPECT_NEAR(glpsol_optimum("--freemps", dir + "/p2.mps", dir), -26, 1e-6) << mps;
    ctrdelref(ctx, neg);
    ctrdelref(ctx, o);
}

TEST_F(Entities, AnonymousNamesAndTheRebuildAfterThem)
{
    vllinctr *o = build_lp();
    ASSERT_EQ(vlgenmatnames(ctx, o, nullptr, 1), 1);
    vlmpproblem *pb = vlcurprob(ctx);
    for (int j = 0; j < pb->ncols; j++)
        EXPECT_EQ(std::string(vlgetmatname(ctx, 0, j)), "_C" + std::to_string(j + 1));
    EXPECT_EQ(vlgenmatnames(ctx, o, nullptr, 0), 0);
    std::vector<std::string> cols;
    for (int j = 0; j < pb->ncols; j++)
        cols.push_back(vlgetmatname(ctx, 0, j));
    /* columns in creation order of the variables */
    std::vector<std::string> want = {"s", "x(1)", "alias", "x(3)", "y(a)", "y(b)"};
    EXPECT_EQ(cols, want);
    std::vector<std::string> rows;
    for (int i = 0; i < pb->nrows; i++)
        rows.push_back(vlgetmatname(ctx, 1, i));
    /* rows newest first: the anonymous one, c(2), c(1), cap */
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].substr(0, 2), "_R");
    EXPECT_EQ(rows[1], "c(2)");
    EXPECT_EQ(rows[3], "cap");
    /* names that came from identifiers are reused for a named request
     * only: an anonymous one rebuilds them */
    EXPECT_EQ(pb->status & (PB_ANONNAMES | PB_NOIDNAMES), 0u);
    EXPECT_EQ(vlgenmatnames(ctx, o, nullptr, 1), 1);
    EXPECT_STREQ(vlgetmatname(ctx, 0, 0), "_C1");
    ctrdelref(ctx, o);
}

TEST_F(Entities, ConstraintsOfAnotherProblemNameNoRowOfThisOne)
{
    vllinctr *o = build_lp();
    vlarray *x = (vlarray *)cell_get("x");
    vlmpvar *x1 = var_at(x, {1}), *x3 = var_at(x, {3});
    vlarray *g = array("g", VLTY_LINCTR, {range(5, 6), range(1, 2)});
    /* in a problem of its own: g(5,1) is its row 0 */
    push_i(-10);
    call(scopenpb);
    vlmpproblem *other = vlcurprob(ctx);
    set_ctr(at(g, {5, 1}), expr({{x1, 1}, {x3, 1}, {nullptr, -7}}), CTR_LEQ);
    vllinctr *o2 = objective(expr({{x1, 1}}));
    ASSERT_EQ(vlgenmatnames(ctx, o2, nullptr, 0), 0);
    ASSERT_EQ(other->nrows, 1);
    EXPECT_STREQ(vlgetmatname(ctx, 1, 0), "g(5,1)");
    mpproblem_create(ctx, nullptr, other, 0); /* kept alive after closing */
    call(scpbclose);
    /* back in the main problem, whose row 0 is the anonymous constraint */
    ASSERT_EQ(vlgenmatnames(ctx, o, nullptr, 0), 0);
    EXPECT_STREQ(vlgetmatname(ctx, 1, 0), "_R1");
    EXPECT_STREQ(vlgetmatname(ctx, 1, 3), "cap");
    EXPECT_EQ(((vllinctr *)vlrefget(at(g, {5, 1})))->row, 0); /* still its row in the other */
    mpproblem_release(ctx, nullptr, other, 0);
    ctrdelref(ctx, o2);
    ctrdelref(ctx, o);
}

TEST_F(Entities, LocalsOfTheScopesVisibleFromTheStatement)
{
    build_lp();
    ASSERT_EQ(m->nbblocks, 2);
    vlcell frame[8] = {};
    vlmpvar *z = newvar(), *ls = newvar();
    frame[2].p = z;
    frame[3].p = ls;
    vlset *wset = range(1, 2);
    vlarray *w = (vlarray *)vlnewarray(ctx, VLTY_MPVAR, 1, (void **)&wset);
    ASSERT_NE(w, nullptr);
    frame[4].p = w;
    ctx->frame = frame;
    auto names = [&](int lndx) {
        ctx->lndx = lndx;
        std::string all;
        for (auto &h : scan({VLTY_MPVAR}).hits)
            all += h.second + " ";
        return all;
    };
    const std::string globals = "s x(1) x(2) x(3) alias y(a) y(b) ";
    /* statement 2 lies in block 1 inside block 2; statement 4 in block 2
     * only; a local hiding a global is shown with '~' */
    EXPECT_EQ(names(2), globals + "z ~s w(1) w(2) ");
    EXPECT_EQ(names(4), globals + "w(1) w(2) ");
    EXPECT_EQ(names(-1), globals);
    ctx->frame = nullptr;
    EXPECT_EQ(names(2), globals);
}

TEST_F(Entities, LocationsThroughTheInterfaceAndRowsNamedByThem)
{
    const TRNMnitable *ni = vlgetnifct();
    int line = 0;
    const char *file = nullptr;
    ASSERT_EQ(ni->vlgetlocation(ctx, 3, &line, &file), 0);
    EXPECT_EQ(line, 12);
    EXPECT_STREQ(file, "/a/b/prod.vrl");
    ASSERT_EQ(ni->vlgetlocation(ctx, -2, &line, nullptr), 0);
    EXPECT_EQ(line, 4);
    ctx->lndx = 1;
    ASSERT_EQ(ni->vlgetlocation(ctx, -1, &line, &file), 0);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(ni->vlgetlocation(ctx, 5, &line, &file), 1);
    /* an anonymous constraint stated at line 12 with location recording
     * on; another with the location text "#lim" */
    vllinctr *o = build_lp();
    vlmpvar *s = (vlmpvar *)cell_get("s");
    vlmpvar *x1 = var_at((vlarray *)cell_get("x"), {1});
    ctx->flags |= VLCTX_RECLOC;
    ctx->lndx = 3;
    anon_ctr(expr({{s, 1}, {x1, 2}, {nullptr, -8}}), CTR_LEQ);
    ctx->flags &= ~VLCTX_RECLOC;
    vlmpproblem *pb = vlcurprob(ctx);
    vllinctr *located = pb->ctrs;
    anon_ctr(expr({{x1, 1}, {s, -1}}), CTR_GEQ);
    vllinctr *texted = pb->ctrs;
    push_i((int32_t)(uintptr_t)vldictword(ctx, "#lim"));
    push_p(texted);
    call(scsetctrloc);
    ASSERT_EQ(vlgenmatnames(ctx, o, nullptr, 0), 0);
    EXPECT_STREQ(vlgetmatname(ctx, 1, texted->row),
                 ("(" + std::to_string(texted->row + 1) + ",lim)").c_str());
    EXPECT_STREQ(vlgetmatname(ctx, 1, located->row),
                 ("(" + std::to_string(located->row + 1) + ",prod,12)").c_str());
    ctrdelref(ctx, o);
}

} // namespace

#else
TEST(Entities, NeedsTheBimWriter)
{
    FAIL() << "built without the BIM writer (compiler/bimwriter)";
}
#endif
