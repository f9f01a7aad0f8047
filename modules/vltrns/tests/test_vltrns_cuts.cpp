/*
 * The cut manager of the optimizer module: the packed batch keeps the
 * terms of later cuts when one cut is rewritten; expressions become cuts
 * whose violations at a known LP point are those of the inequalities
 * written (so sense, coefficients and right-hand side are right); null
 * expressions, wrong types and variables outside the matrix; storing into
 * arrays and sets, listing and dropping pool cuts; and p0033 solved to its
 * optimum 3089 while a cut-manager callback adds valid cuts (the rows of
 * the problem) and loads pool cuts.
 */
#include <fstream>
#include <utility>
#include <vector>

#include "p0033data.h"
#include "trnsfixture.h"

using namespace trnstest;
using gentest::Result;

namespace {

typedef std::vector<std::pair<int, double>> terms;

std::vector<terms> unpack(const vltrns_cutbatch &b)
{
    std::vector<terms> all;
    for (int k = 0; k < b.n; k++) {
        terms t;
        for (int j = b.start[k]; j < b.start[k + 1]; j++)
            t.push_back({b.cols[j], b.coef[j]});
        all.push_back(t);
    }
    return all;
}

TEST(VltrnsCutBatch, RewritingOneCutKeepsTheOthers)
{
    std::vector<terms> want = {{{0, 1}, {1, 2}}, {{2, 3}}, {{3, 4}, {4, 5}}};
    vltrns_cutbatch b;
    ASSERT_EQ(vltrns_cutbatch_alloc(&b, 3, 5), 0);
    b.ncap = 3;
    for (const terms &t : want) {
        for (const auto &e : t) {
            b.cols[b.start[b.n + 1]] = e.first;
            b.coef[b.start[b.n + 1]++] = e.second;
        }
        b.rhs[b.n] = 0;
        if (++b.n < 3)
            b.start[b.n + 1] = b.start[b.n];
    }
    ASSERT_EQ(unpack(b), want);
    struct Case {
        int k;
        terms t;
    } cases[] = {
        {0, {{7, 1}, {8, 1}, {9, 1}, {10, 1}}}, /* grows past the room */
        {1, {}},                                /* shrinks to nothing */
        {2, {{5, -1}, {6, -2}, {11, -3}}},      /* the last cut grows */
        {1, {{12, 0.5}}},                       /* a middle cut grows again */
        {0, {{13, 2}}},                         /* the first cut shrinks */
    };
    for (const Case &c : cases) {
        std::vector<int> cols;
        std::vector<double> coef;
        for (const auto &e : c.t) {
            cols.push_back(e.first);
            coef.push_back(e.second);
        }
        ASSERT_EQ(vltrns_cutbatch_replace(&b, c.k, (int)cols.size(), cols.data(), coef.data(),
                                          c.k + 0.5),
                  0);
        want[c.k] = c.t;
        EXPECT_EQ(unpack(b), want) << "cut " << c.k;
        EXPECT_EQ(b.rhs[c.k], c.k + 0.5);
        EXPECT_LE(b.start[b.n], b.room);
    }
    vltrns_cutbatch_free(&b);
}

class VltrnsCuts : public TrnsTest {};

/* x and y with lower bounds 1, so the LP optimum is the point (1, 1); z is
 * no column; K is a stated constraint that does not bind. */
const char *k_point =
    "declarations\n"
    "  x, y, z: mpvar\n"
    "  K, Obj, E: linctr\n"
    "  C: array(1..4) of linctr\n"
    "  D: dynamic array(1..4) of linctr\n"
    "  cl, ty: array(1..4) of integer\n"
    "  ix: array(1..4) of integer\n"
    "  S, T: set of integer\n"
    "  V: array(1..10) of real\n"
    "  i, n: integer\n"
    "end-declarations\n"
    "x >= 1\ny >= 1\n"
    "K := x + y <= 10\n"
    "Obj := x + y\n"
    "minimize(Obj)\n";

TEST_F(VltrnsCuts, NullExpressionsWrongTypesAndForeignVariables)
{
    struct Case {
        const char *body, *out, *err;
        bool ok;
    } cases[] = {
        {"addcut(1, 1, C(2))\nwriteln(storecut(0, 1, 1, D(3)))\n", "-1\n", "", true},
        {"addcut(1, 4, 2*x + 3*y - 5)\nwriteln(\"no\")\n", "", "TRNS: Wrong cut type.\n", false},
        {"n := storecut(0, 1, 0, x - 1)\n", "", "TRNS: Wrong cut type.\n", false},
        {"addcut(1, 1, x + z)\n", "", "TRNS: Using a variable outside the matrix for a cut.\n", false},
        /* outside a search the node takes no cuts: the library's refusal */
        {"addcut(1, 1, x + y - 3)\n", "", "TRNS: Error when executing `addcuts'.\n", false},
    };
    for (const Case &c : cases) {
        Result r = run(trnsmodel(std::string(k_point) + c.body));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status == 0, c.ok) << c.body << r.err;
        EXPECT_EQ(r.out, c.out) << c.body;
        if (c.ok)
            EXPECT_EQ(r.err, "") << c.body;
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.body << r.err;
    }
}

TEST_F(VltrnsCuts, StoredCutsHaveTheViolationsOfTheirInequalities)
{
    /* At (1, 1): 2x + 3y >= 10 is violated by 5, 2x + 3y <= 10 not at
     * all, x + y >= 10 (the stated K taken with type 1) by 8, x = 3 by 2. */
    Result r = run(trnsmodel(std::string(k_point) +
        "writeln(storecut(0, 5, 1, 2*x + 3*y - 10), \" \", storecut(0, 5, 2, 2*x + 3*y - 10))\n"
        "i := storecut(0, 6, 1, K)\n"
        "getcplist(-1, TRNS_CM_ALL, 0, S, V)\n"
        "writeln(S, \" \", V(1), \" \", V(i))\n"
        "C(1) := x - 3\n C(4) := y - 1\n"
        "forall(k in 1..4) do cl(k) := 7; ty(k) := 3; end-do\n"
        "storecuts(0, cl, ty, C, ix)\n"
        "writeln(ix)\n"
        "S := {}\ngetcplist(7, TRNS_CM_NUM, 0, S, V)\n"
        "writeln(S, \" \", V(ix(1)))\n"
        "storecuts(0, cl, ty, C, T)\n"
        "writeln(getsize(T))\n"
        "dropcuts(7, TRNS_CM_NUM, {ix(1)})\n"
        "S := {}\ngetcplist(7, TRNS_CM_NUM, -1, S, V)\n"
        "writeln(getsize(S))\n"
        "dropcuts(5, TRNS_CM_NUM, {})\n"
        "S := {}\ngetcplist(-1, TRNS_CM_ALL, -1, S, V)\n"
        "writeln(getsize(S))\n"));
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 2\n{1,3} 5 8\n[4,-1,-1,5]\n{4} 2\n2\n3\n4\n");
    EXPECT_EQ(r.err, "TRNS Warning: using a normal constraint as a cut.\n");
}

TEST_F(VltrnsCuts, P0033SolvesWithACutManagerAddingValidCuts)
{
    std::string data = dir + "/p0033.dat";
    made.push_back(data);
    std::ofstream(data) << p0033_data();
    /* The callback adds the problem's own rows as cuts (valid for every
     * solution), stores them once in the pool and loads them all by class; the node's
     * list adds to what the set held.
     * Row 16 of the instance has no terms: its expression is null, so it
     * is no cut and its index entry is -1. */
    Result r = run(trnsmodel(std::string(p0033_model()) +
        "declarations\n"
        "  E: array(ROWS) of linctr\n"
        "  cl, ty, ix: array(ROWS) of integer\n"
        "  calls, stored: integer\n  N, EMPTY: set of integer\n"
        "end-declarations\n"
        "function cuts: boolean\n"
        "  calls += 1\n"
        "  addcuts(cl, ty, E)\n"
        "  if stored = 0 then\n"
        "    storecuts(0, cl, ty, E, ix)\n"
        "    stored := 1\n"
        "  end-if\n"
        "  loadcuts(2, TRNS_CM_NUM, EMPTY)\n"
        "  getcnlist(-1, TRNS_CM_ALL, N)\n"
        "  getcnlist(-1, TRNS_CM_ALL, N)\n"
        "  returned := false\n"
        "end-function\n"
        "forall(r in ROWS) E(r) := sum(c in COLS | exists(A(r,c))) A(r,c)*x(c) - RHS(r)\n"
        "forall(r in ROWS) do cl(r) := 2; ty(r) := 2; end-do\n"
        "N := {-5}\n"
        "setcallback(TRNS_CB_CUTMGR, \"cuts\")\n"
        "minimize(Cost)\n"
        "writeln(\"mip \", getprobstat, \" \", getobjval)\n"
        "writeln(\"called \", calls > 0, \" listed \", getsize(N) >= 16 and -5 in N, \" stored \","
        " and(r in 1..15) (ix(r) > 0), \" \", ix(16))\n"),
        ("DATA=" + data).c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "mip 2 3089\ncalled true listed true stored true -1\n");
    EXPECT_EQ(r.err, "");
}

/* The four cut-manager callbacks bound by a model on p0033: the
 * initialisation first, once, before any node's cut round; the node's cut
 * manager at the root's rounds, then the top node's once (it answers false)
 * at the end of the root's cut loop, before any node below the root; the
 * termination last, once, after nodes below the root; the search still
 * reaches 3089. */
TEST_F(VltrnsCuts, TheFourCutManagerCallbacksRunInTheirOrder)
{
    std::string data = dir + "/p0033.dat";
    made.push_back(data);
    std::ofstream(data) << p0033_data();
    Result r = run(trnsmodel(std::string(p0033_model()) +
        "declarations\n"
        "  inits, frees, tops, rootrounds, deeper: integer\n"
        "end-declarations\n"
        "procedure CutMgrInit\n"
        "  writeln(\"init \", inits, \" \", tops, \" \", rootrounds + deeper, \" \", frees)\n"
        "  inits += 1\n"
        "end-procedure\n"
        "function CutMgrNode: boolean\n"
        "  if rootrounds + deeper = 0 then\n"
        "    writeln(\"node \", getparam(\"trns_nodes\"))\n"
        "  end-if\n"
        "  if getparam(\"trns_nodes\") = 1 then\n"
        "    rootrounds += 1\n"
        "  else\n"
        "    deeper += 1\n"
        "  end-if\n"
        "  returned := false\n"
        "end-function\n"
        "function CutMgrTop: boolean\n"
        "  tops += 1\n"
        "  writeln(\"top \", tops, \" \", getparam(\"trns_nodes\"), \" \", rootrounds > 0, \" \", deeper)\n"
        "  returned := false\n"
        "end-function\n"
        "procedure CutMgrFree\n"
        "  frees += 1\n"
        "  writeln(\"free \", inits, \" \", tops, \" \", frees, \" \", deeper > 0)\n"
        "end-procedure\n"
        "setcallback(TRNS_CB_INITCUTMGR, \"CutMgrInit\")\n"
        "setcallback(TRNS_CB_CUTMGR, \"CutMgrNode\")\n"
        "setcallback(TRNS_CB_FREECUTMGR, \"CutMgrFree\")\n"
        "setcallback(TRNS_CB_TOPCUTMGR, \"CutMgrTop\")\n"
        "minimize(Cost)\n"
        "writeln(\"mip \", getprobstat, \" \", getobjval, \" \", inits, \" \", frees)\n"),
        ("DATA=" + data).c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "init 0 0 0 0\nnode 1\ntop 1 1 true 0\nfree 1 1 1 true\nmip 2 3089 1 1\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
