/*
 * Infeasibility analysis of the optimizer module. A model with three
 * independent infeasible subsystems is solved; each IIS the module hands
 * back is checked with glpsol: the subsystem alone is infeasible, and it
 * becomes feasible when any one of its rows or bounds is dropped. Arrays of
 * type codes, duals and isolation flags, the merge of column codes, the
 * small functions and the infeasible entries of a solution are checked too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "trnsprobe.h"

using namespace trnsprobe;

namespace {

/* Rows of two variables: a constraint on one variable becomes a bound. */
const char *const DECLS = "x, y, z, u, v, w, t: mpvar\nc1, c2, c3, c4, c5, c6: linctr";
const char *const BODY = "c1 := x + y >= 10\nc2 := x + z <= 3\nc3 := y - z <= 4\n"
                         "c4 := u + v >= 5\nc5 := u + v <= 2\nc6 := w + t <= -1\n"
                         "minimize(x + y + z + u + v + w + t)\n";
const std::map<std::string, std::string> ROWS = {
    {"c1", "x + y >= 10"}, {"c2", "x + z <= 3"}, {"c3", "y - z <= 4"},
    {"c4", "u + v >= 5"},  {"c5", "u + v <= 2"}, {"c6", "w + t <= -1"}};
const char *const VARS[] = {"x", "y", "z", "u", "v", "w", "t"};

/* One IIS by model names: rows, and variables whose lower bound 0 is in it. */
struct Iis {
    std::set<std::string> rows, bounds;
};

/* Whether glpsol finds rows and bounds (every other variable free) feasible. */
bool feasible(const std::string &dir, const std::set<std::string> &rows,
              const std::set<std::string> &bounds)
{
    std::string lp = dir + "/iis.lp", out = dir + "/iis.out";
    FILE *f = fopen(lp.c_str(), "w");
    fprintf(f, "Minimize\n obj: 0 x\nSubject To\n");
    fprintf(f, " dummy: x + y + z + u + v + w + t >= -1e30\n");
    for (const std::string &r : rows)
        fprintf(f, " %s: %s\n", r.c_str(), ROWS.at(r).c_str());
    fprintf(f, "Bounds\n");
    for (const char *v : VARS)
        fprintf(f, bounds.count(v) ? " %s >= 0\n" : " %s free\n", v);
    fprintf(f, "End\n");
    fclose(f);
    std::string cmd = "glpsol --lp " + lp + " > " + out + " 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::string text = gentest::slurp(out);
    remove(lp.c_str());
    remove(out.c_str());
    return text.find("NO PRIMAL FEASIBLE") == std::string::npos;
}

void expect_irreducible(const std::string &dir, const Iis &s)
{
    EXPECT_FALSE(feasible(dir, s.rows, s.bounds)) << "the IIS itself is infeasible";
    for (const std::string &r : s.rows) {
        std::set<std::string> less = s.rows;
        less.erase(r);
        EXPECT_TRUE(feasible(dir, less, s.bounds)) << "without row " << r;
    }
    for (const std::string &b : s.bounds) {
        std::set<std::string> less = s.bounds;
        less.erase(b);
        EXPECT_TRUE(feasible(dir, s.rows, less)) << "without the bound of " << b;
    }
}

/* The model's name of each of its globals by reference. */
std::map<void *, std::string> names_of(TRNMcontext *ctx)
{
    std::map<void *, std::string> n;
    for (const char *v : VARS)
        n[global(ctx, v)] = v;
    for (const auto &r : ROWS)
        n[global(ctx, r.first.c_str())] = r.first;
    return n;
}

class VltrnsIis : public ProbeTest {};

TEST_F(VltrnsIis, EveryIisIsInfeasibleAndIrreducible)
{
    std::vector<Iis> found;
    std::vector<int> statuses;
    steps().push_back([&](TRNMcontext *ctx) {
        auto names = names_of(ctx);
        for (int n = 1; n <= 4; ++n) {
            void *vars = newset(ctx, VLTY_MPVAR), *ctrs = newset(ctx, VLTY_LINCTR);
            void *cv = newset(ctx, VLTY_MPVAR);
            void *codes = newarray(ctx, VLTY_INT, cv);
            statuses.push_back(call(ctx, 1175, {ci(n), cp(vars), cp(ctrs)}));
            statuses.push_back(call(ctx, 1180, {ci(n), cp(codes)}));
            Iis s;
            for (void *c : elements(ctx, ctrs))
                s.rows.insert(names[c]);
            for (void *v : elements(ctx, cv))
                if ((intat(ctx, codes, cv, v) & 15) == 1)
                    s.bounds.insert(names[v]);
            if (n == 4) {
                EXPECT_TRUE(s.rows.empty() && elements(ctx, vars).empty()) << "only three exist";
                continue;
            }
            found.push_back(s);
        }
    });
    gentest::Result r = runprobe(DECLS, std::string(BODY) + "probe(0)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.err, "");
    for (int st : statuses)
        EXPECT_EQ(st, 0);
    ASSERT_EQ(found.size(), 3u);
    std::set<std::set<std::string>> rowsets;
    for (const Iis &s : found) {
        expect_irreducible(dir, s);
        rowsets.insert(s.rows);
    }
    std::set<std::set<std::string>> expected = {{"c1", "c2", "c3"}, {"c4", "c5"}, {"c6"}};
    EXPECT_EQ(rowsets, expected);
}

TEST_F(VltrnsIis, ArraysOfTypesDualsAndIsolation)
{
    std::map<std::string, int> rowcode, colcode;
    std::map<std::string, bool> iso0, iso;
    std::map<std::string, double> dual;
    int st[6] = {-1, -1, -1, -1, -1, -1};
    steps().push_back([&](TRNMcontext *ctx) {
        auto names = names_of(ctx);
        void *cs = newset(ctx, VLTY_LINCTR), *vs = newset(ctx, VLTY_MPVAR);
        void *rc = newarray(ctx, VLTY_INT, cs), *vc = newarray(ctx, VLTY_INT, vs);
        void *du = newarray(ctx, VLTY_REAL, cs), *is = newarray(ctx, VLTY_BOOL, cs);
        void *cs0 = newset(ctx, VLTY_LINCTR), *is0 = newarray(ctx, VLTY_BOOL, cs0);
        /* before any search, 0 starts it and names the initial subsystem */
        st[4] = call(ctx, 1178, {ci(0), cp(is0)});
        /* the subsystem with bounds is searched for by number: all three */
        st[0] = call(ctx, 1177, {ci(3), cp(rc)});
        st[1] = call(ctx, 1180, {ci(3), cp(vc)});
        st[2] = call(ctx, 1176, {ci(3), cp(du)});
        st[3] = call(ctx, 1178, {ci(3), cp(is)});
        for (void *c : elements(ctx, cs)) {
            rowcode[names[c]] = intat(ctx, rc, cs, c);
            dual[names[c]] = realat(ctx, du, cs, c);
            iso[names[c]] = boolat(ctx, is, cs, c);
        }
        for (void *v : elements(ctx, vs))
            colcode[names[v]] = intat(ctx, vc, vs, v);
        for (void *c : elements(ctx, cs0))
            iso0[names[c]] = boolat(ctx, is0, cs0, c);
        /* a constant indexing set lacking an IIS row: status 11, no message */
        void *fixed = newset(ctx, VLTY_LINCTR);
        set_finalize(ctx, (vlset *)fixed);
        st[5] = call(ctx, 1177, {ci(1), cp(newarray(ctx, VLTY_INT, fixed))});
    });
    gentest::Result r = runprobe(DECLS, std::string(BODY) + "probe(0)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(st[k], 0) << k;
    EXPECT_EQ(st[5], TRNM_RT_ERROR);
    EXPECT_EQ(r.err, "");
    /* IIS 3 is the one of c6 (w + t <= -1 with the lower bounds of w, t) */
    ASSERT_EQ(rowcode.size(), 1u) << "IIS 3 holds one row";
    std::string row = rowcode.begin()->first;
    std::map<std::string, int> expect_cols;
    if (row == "c6") {
        EXPECT_EQ(rowcode["c6"], 2);
        expect_cols = {{"w", 1}, {"t", 1}};
        EXPECT_LT(dual["c6"], 0) << "an upper limit carries a negative multiplier";
    }
    EXPECT_EQ(colcode, expect_cols);
    for (const auto &e : iso)
        EXPECT_TRUE(e.second) << e.first << " lies in no other IIS";
    for (const auto &e : iso0)
        EXPECT_FALSE(e.second) << "the initial subsystem has no isolated entries";
    EXPECT_FALSE(iso0.empty());
}

TEST_F(VltrnsIis, SmallFunctionsFromTheModel)
{
    gentest::Result r = runprobe(DECLS, std::string(BODY) +
                                            "writeln(isiisvalid(2), ' ', isiisvalid(4), ' ', "
                                            "isiisvalid(0))\n"
                                            "resetiis\nwriteln(isiisvalid(1))\n"
                                            "writeln(getiissense(129), ' ', getiistype(129), ' ', "
                                            "getiissense(TRNS_IIS_LEQ))\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "true false false\ntrue\n1 128 2\n");
}

TEST_F(VltrnsIis, TypeCodesIntoAModelArray)
{
    /* the third IIS holds the lower bounds of w and t */
    gentest::Result r = runprobe(std::string(DECLS) + "\nV: set of mpvar\nT: dynamic array(V) of integer",
                                 std::string(BODY) + "getiis(3, T)\nwriteln(getsize(V))\n"
                                                     "writeln(T(w), ' ', T(t))\n"
                                                     "getiis(4, T)\nwriteln(getsize(V))\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "2\n1 1\n2\n") << "IIS 4 does not exist: the array stays";
}

TEST_F(VltrnsIis, ColumnCodesMerge)
{
    struct Case {
        std::vector<int> cols, codes, merged;
    } cases[] = {
        {{4, 4}, {1, 2}, {4}},            /* L, U of one column */
        {{4, 4}, {128, 1}, {129}},        /* I, L */
        {{4, 4, 4}, {1, 2, 128}, {132}},  /* L, U, I */
        {{1, 2, 2}, {2, 2, 1}, {2, 4}},   /* other columns stay apart */
        {{3}, {3}, {3}},
    };
    for (Case &c : cases) {
        int n = vltrns_mergecoltypes((int)c.cols.size(), c.cols.data(), c.codes.data());
        c.codes.resize(n);
        EXPECT_EQ(c.codes, c.merged);
    }
}

TEST_F(VltrnsIis, RepeatedAllAndInfeasibleEntries)
{
    std::vector<std::set<std::string>> last;
    std::set<std::string> primalrows;
    steps().push_back([&](TRNMcontext *ctx) {
        auto names = names_of(ctx);
        for (int k = 0; k < 2; ++k) {
            void *vars = newset(ctx, VLTY_MPVAR), *ctrs = newset(ctx, VLTY_LINCTR);
            EXPECT_EQ(call(ctx, 1175, {ci(-1), cp(vars), cp(ctrs)}), 0);
            std::set<std::string> s;
            for (void *c : elements(ctx, ctrs))
                s.insert(names[c]);
            last.push_back(s);
        }
        void *s[4] = {newset(ctx, VLTY_MPVAR), newset(ctx, VLTY_LINCTR),
                      newset(ctx, VLTY_LINCTR), newset(ctx, VLTY_MPVAR)};
        EXPECT_EQ(call(ctx, 1162, {cp(s[0]), cp(s[1]), cp(s[2]), cp(s[3])}), 0);
        for (void *c : elements(ctx, s[1]))
            primalrows.insert(names[c]);
    });
    gentest::Result r = runprobe(DECLS, std::string(BODY) + "probe(0)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0], last[1]) << "both give the last IIS found";
    EXPECT_FALSE(last[0].empty());
    /* the LP stopped infeasible: whatever it reports names only model rows */
    for (const std::string &n : primalrows)
        EXPECT_TRUE(ROWS.count(n)) << n;
}

TEST_F(VltrnsIis, CauseOfInconsistentBounds)
{
    std::vector<void *> vars, ctrs;
    void *x = nullptr;
    int rc = -1;
    steps().push_back([&](TRNMcontext *ctx) {
        void *vs = newset(ctx, VLTY_MPVAR), *cs = newset(ctx, VLTY_LINCTR);
        rc = call(ctx, 1196, {cp(vs), cp(cs)});
        vars = elements(ctx, vs);
        ctrs = elements(ctx, cs);
        x = global(ctx, "x");
    });
    gentest::Result r = runprobe("x, y: mpvar\nc, d: linctr",
                                 "c := x <= -1\nd := x + y >= 1\nminimize(x + y)\n"
                                 "writeln(getprobstat)\nprobe(0)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "6\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(vars, std::vector<void *>{x});
    EXPECT_TRUE(ctrs.empty());
}

} // namespace
