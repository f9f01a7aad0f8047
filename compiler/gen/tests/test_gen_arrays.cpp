/*
 * Arrays in compiled models: declarations over constant and changing
 * index sets, entries read and written, exists, delcell and initialisers
 * (a table of model bodies with the exact text they print); a differential
 * run of random writes, deletions and reads of a dynamic two-index array
 * against a std::map; and wrong uses refused by the compiler or ended by
 * the runtime without a crash.
 */
#include <map>
#include <random>

#include "genfixture.h"

using namespace gentest;

namespace {

class GenArrays : public GenTest {};

struct Case {
    const char *src;
    const char *out;
};

TEST_F(GenArrays, EntriesOfEveryElementType)
{
    const Case cases[] = {
        {"declarations R = 1..4\n a: array(R) of integer end-declarations\n"
         "forall(i in R) a(i) := i * i\nforall(i in R) write(a(i), \" \")",
         "1 4 9 16 "},
        {"declarations S = {\"b\", \"a\", \"c\"}\n m: array(S, 1..2) of real end-declarations\n"
         "forall(s in S, j in 1..2) m(s, j) := j / 2\nwriteln(sum(s in S, j in 1..2) m(s, j), \" \", m(\"a\", 2))",
         "4.5 1\n"},
        {"declarations t: array(1..3) of string\n b: array(1..3) of boolean end-declarations\n"
         "t(2) := \"x\"; t(2) += 5; b(1) := true; b(3) := 2 > 1\n"
         "writeln(t(2), \"|\", t(1), \"|\", b(1), b(2), b(3))",
         "x5||truefalsetrue\n"},
        {"declarations a: array(1..3) of real end-declarations\n"
         "a(1) := 2; a(1) += 0.5; a(2) -= 1; writeln(a(1), \" \", a(2), \" \", a(3))",
         "2.5 -1 0\n"},
        /* an index set that grows with the writes: a dynamic array */
        {"declarations S: set of string\n d: array(S) of integer end-declarations\n"
         "d(\"u\") := 3; d(\"v\") := 4\nwriteln(getsize(S), \" \", d(\"v\"), \" \", exists(d(\"u\")), \" \", exists(d(\"w\")))",
         "2 4 true false\n"},
        {"declarations d: dynamic array(1..5, 1..5) of integer end-declarations\n"
         "d(2, 3) := 7; d(4, 1) := 1\nwriteln(exists(d(2, 3)), exists(d(3, 2)))\n"
         "delcell(d(2, 3))\nwriteln(exists(d(2, 3)), \" \", d(2, 3), \" \", sum(i in 1..5, j in 1..5 | exists(d(i, j))) 1)",
         "truefalse\nfalse 0 1\n"},
        /* initialisers with and without explicit indices */
        {"declarations a: array(1..4) of integer\n c: array(1..2, 1..2) of real end-declarations\n"
         "a :: [5, 6, 7, 8]\nc :: (1..2, 1..2) [1, 2, 3, 4]\na(2..3) :: [0, 1]\n"
         "forall(i in 1..4) write(a(i)); writeln(\" \", c(2, 1), c(1, 2))",
         "5018 32\n"},
        /* whole arrays print their existing entries */
        {"declarations a: array(1..3) of integer end-declarations\na :: [4, 5, 6]\nwriteln(\"a=\", a, \";\")",
         "a=[4,5,6];\n"},
        {"declarations d: dynamic array(1..3, 1..2) of real end-declarations\n"
         "d(2, 1) := 1.5; d(1, 2) := -2\nwriteln(d)",
         "[(1,2,-2),(2,1,1.5)]\n"},
        {"declarations S: set of string\n d: array(S) of integer end-declarations\n"
         "d(\"u\") := 3; d(\"v\") := 4\nwrite(d, \" \", getsize(S))",
         "[(`u',3),(`v',4)] 2"},
        /* entries of every element type made by their writes, written again */
        {"declarations S: set of string\n I: set of integer\n DS: dynamic array(S) of string\n"
         " DB: dynamic array(S, I) of boolean\n DR: dynamic array(I, I) of real end-declarations\n"
         "forall(k in 1..3) do\n DS(\"s\" + k) := \"v\" + k\n DB(\"s\" + k, k) := isodd(k)\n"
         " DR(k, k * 2) := k / 4\nend-do\nDS(\"s2\") := \"w\"; DB(\"s3\", 3) := false; DR(2, 4) := -1\n"
         "writeln(DS, DB)\nwriteln(DR, \" \", DR(3, 6), \" \", getsize(S), getsize(I))",
         "[(`s1',v1),(`s2',w),(`s3',v3)][(`s1',1,true),(`s2',2,false),(`s3',3,false)]\n"
         "[(1,2,0.25),(2,4,-1),(3,6,0.75)] 0.75 35\n"},
        /* the size of an array: its entries */
        {"declarations d: dynamic array(1..9, 1..9) of real\n a: array(1..3, 1..4) of integer end-declarations\n"
         "d(5, 7) := 1; d(9, 1) := 2; d(5, 7) := 3\nwrite(getsize(d), getsize(a))\n"
         "delcell(d(5, 7)); write(getsize(d))",
         "2121"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(output(model(c.src)), c.out) << c.src;
}

/* `::' over arrays indexed by named constant sets and ranges, with and
 * without explicit indices. */
TEST_F(GenArrays, InitialisersOverNamedConstantSets)
{
    const Case cases[] = {
        {"declarations R = 1..4\n a: array(R) of integer end-declarations\n"
         "a :: [5, 6, 7, 8]\nwriteln(a)",
         "[5,6,7,8]\n"},
        {"declarations S = {\"b\", \"a\"}\n T = S\n R = 1..2\n c: array(S, R) of real end-declarations\n"
         "c :: [1, 2, 3, 4]\nwriteln(c(\"b\", 2), \" \", c(\"a\", 1))\n"
         "c :: (T, 2..2) [9, 8]\nwriteln(c(\"b\", 2), \" \", c(\"a\", 2))",
         "2 3\n9 8\n"},
        {"declarations N = 3\n R = 1..N\n S = {\"x\", \"y\", \"x\"}\n d: dynamic array(S, R) of string end-declarations\n"
         "d :: (S, R)[\"a\", \"b\", \"c\", \"d\", \"e\", \"f\"]\nwriteln(d(\"y\", 1), d(\"x\", 3), getsize(d))",
         "dc6\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(output(model(c.src)), c.out) << c.src;
}

/* An initialiser whose indices are not known when the model is compiled
 * is refused at the statement, not at the declaration of its sets. */
TEST_F(GenArrays, InitialiserWithoutKnownIndicesNamesTheStatement)
{
    bimwriter *w = nullptr;
    Result r = compile(model("declarations I: set of integer\n a: array(I) of integer end-declarations\n"
                             "I := {1, 2}\n\na :: [1, 2]"),
                       vc_genopts{}, &w);
    bimw_destroy(w);
    ASSERT_EQ(r.rc, 2);
    ASSERT_EQ(r.numbers.size(), 1u) << r.msgs;
    EXPECT_EQ(r.numbers[0], 217);
    EXPECT_EQ(r.lines[0], 6) << r.msgs;
}

TEST_F(GenArrays, LocalArraysAreMadeAndReleasedPerCall)
{
    const char *src =
        "model t\n"
        "procedure p(n: integer)\n"
        "  declarations v: array(1..n) of integer end-declarations\n"
        "  forall(i in 1..n) v(i) := i\n"
        "  writeln(sum(i in 1..n) v(i))\n"
        "end-procedure\n"
        "forall(k in 1..3) p(k * 10)\n"
        "end-model\n";
    EXPECT_EQ(output(src), "55\n210\n465\n");
}

TEST_F(GenArrays, WrongUsesAreCompileErrors)
{
    struct Bad {
        const char *src;
        int number;
    } cases[] = {
        {"declarations a: array(1..3) of integer end-declarations\na(1, 2) := 1", 236},
        {"declarations a: array(1..3) of integer end-declarations\nwriteln(a(1, 2))", 236},
        {"declarations a: array(1..3) of integer end-declarations\na(\"x\") := 1", 221},
        {"declarations a: array(1..3) of integer end-declarations\na(1) := \"s\"", 203},
        {"declarations x: integer end-declarations\nwriteln(exists(x))", 237},
        {"declarations a: array(7) of integer end-declarations", 221},
        {"declarations a: array(1..3) of integer end-declarations\na :: [1, 2, 3, 4]", 238},
        {"declarations x: integer end-declarations\nx :: [1]", 237},
        {"declarations a: array(1..3) of integer end-declarations\na(4) := 1", 239},
        {"declarations a: array(1..3, 2..2) of integer end-declarations\nwriteln(a(1, 1 + 2))", 239},
    };
    for (const Bad &b : cases) {
        bimwriter *w = nullptr;
        Result r = compile(model(b.src), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(r.rc, 2) << b.src;
        ASSERT_FALSE(r.numbers.empty()) << b.src;
        EXPECT_EQ(r.numbers[0], b.number) << r.msgs;
    }
}

TEST_F(GenArrays, FaultsEndTheRunWithAMessage)
{
    /* an index outside a dense array's constant sets: the runtime's message */
    Result r = run(model("options noimplicit\ndeclarations a: array(1..3) of integer end-declarations\n"
                         "n := 5\na(n) := 1\nwriteln(\"not reached\")"));
    EXPECT_EQ(r.rc, 2); /* n is undeclared */
    r = run(model("declarations a: array(1..3) of integer\n n: integer end-declarations\n"
                  "n := 5\na(n) := 1\nwriteln(\"not reached\")"));
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    EXPECT_FALSE(r.err.empty());
    /* the same for an array over a constant set of texts, the write of an
     * entry taken by the entry built-in itself */
    r = run(model("declarations N = {\"a\", \"b\"}\n g: array(N) of integer\n s: string end-declarations\n"
                  "g(\"b\") := 4\ns := \"c\"\ng(s) := 1\nwriteln(\"not reached\")"));
    EXPECT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    EXPECT_NE(r.err.find("An index is out of range"), std::string::npos) << r.err;
}

/* Random writes, deletions and reads of a dynamic 2-index array, printed
 * in enumeration order, against a std::map. */
TEST_F(GenArrays, DynamicArrayMatchesAMap)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 3; round++) {
        std::map<std::pair<int, int>, int> ref;
        std::string body = "declarations d: dynamic array(1..6, 1..6) of integer end-declarations\n";
        std::string expect;
        for (int step = 0; step < 60; step++) {
            int i = 1 + (int)(rng() % 6), j = 1 + (int)(rng() % 6), op = (int)(rng() % 4);
            std::string at = "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
            if (op <= 1) {
                int v = (int)(rng() % 100) - 20;
                body += "d" + at + " := " + std::to_string(v) + "\n";
                ref[{i, j}] = v;
            } else if (op == 2) {
                body += "delcell(d" + at + ")\n";
                ref.erase({i, j});
            } else {
                body += "write(d" + at + ", \" \")\n";
                auto it = ref.find({i, j});
                expect += std::to_string(it == ref.end() ? 0 : it->second) + " ";
            }
        }
        body += "writeln\nforall(i in 1..6, j in 1..6 | exists(d(i, j))) write(i, \",\", j, \"=\", d(i, j), \" \")\n";
        expect += "\n";
        for (auto &e : ref)
            expect += std::to_string(e.first.first) + "," + std::to_string(e.first.second) + "=" +
                      std::to_string(e.second) + " ";
        EXPECT_EQ(output(model(body)), expect);
    }
}

/* Stencils over two-index dense arrays of integers, reals and booleans
 * (entries read at (i, j), (i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1)
 * of loop indices and written at (i, j)), over random sizes and first
 * indices, against the same sweeps in C++; and an index one past its set,
 * read and written, ends the run with the runtime's message. */
TEST_F(GenArrays, TwoIndexStencilsMatchAReference)
{
    std::mt19937 rng(20261231);
    for (int round = 0; round < 18; round++) {
        /* one row or two columns: the sweeps' ranges are empty */
        int n = 1 + (int)(rng() % 6), m = 2 + (int)(rng() % 5);
        int a0 = (int)(rng() % 7) - 3, b0 = (int)(rng() % 7) - 3;
        int kind = round % 3; /* integer, real, boolean */
        std::vector<std::vector<long long>> v(n, std::vector<long long>(m));
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++)
                v[i][j] = kind == 2 ? (i + 2 * j) % 3 == 0 : (a0 + i) * 7 + (b0 + j) * 3;
        std::string I = std::to_string(a0) + ".." + std::to_string(a0 + n - 1);
        std::string J = std::to_string(b0) + ".." + std::to_string(b0 + m - 1);
        std::string I1 = std::to_string(a0 + 1) + ".." + std::to_string(a0 + n - 1);
        std::string J1 = std::to_string(b0 + 1) + ".." + std::to_string(b0 + m - 2);
        const char *type = kind == 0 ? "integer" : kind == 1 ? "real" : "boolean";
        std::string src = "declarations A: array(" + I + ", " + J + ") of " + type +
                          " end-declarations\n";
        if (kind == 2) {
            src += "forall(i in " + I + ", j in " + J + ") A(i, j) := (i - " + std::to_string(a0) +
                   " + 2 * (j - " + std::to_string(b0) + ")) mod 3 = 0\n";
            src += "forall(k in 1..3, i in " + I1 + ", j in " + J1 +
                   ") A(i, j) := (A(i - 1, j) and not A(i, j - 1)) or A(i, j + 1)\n";
            src += "forall(i in " + I + ", j in " + J + ") if A(i, j) then write(1) else write(0) end-if\n";
        } else {
            src += "forall(i in " + I + ", j in " + J + ") A(i, j) := i * 7 + j * 3\n";
            std::string e = "A(i - 1, j) + 2 * A(i, j - 1) - A(i, j + 1) + k";
            src += "forall(k in 1..3, i in " + I1 + ", j in " + J1 + ") A(i, j) := " +
                   (kind == 0 ? "(" + e + ") mod 1000" : e) + "\n";
            /* reads at (i + 1, j) too: the sum of each column's differences */
            src += "forall(i in " + std::to_string(a0) + ".." + std::to_string(a0 + n - 2) +
                   ", j in " + J + ") write(" + (kind == 0 ? "" : "round") +
                   "(A(i + 1, j) - A(i, j)), \" \")\n";
            src += "forall(i in " + I + ", j in " + J + ") write(" + (kind == 0 ? "" : "round") +
                   "(A(i, j)), \" \")\n";
        }
        std::string expect;
        for (int k = 1; k <= 3; k++)
            for (int i = 1; i < n; i++)
                for (int j = 1; j + 1 < m; j++) {
                    if (kind == 2) {
                        v[i][j] = (v[i - 1][j] && !v[i][j - 1]) || v[i][j + 1];
                    } else {
                        long long x = v[i - 1][j] + 2 * v[i][j - 1] - v[i][j + 1] + k;
                        v[i][j] = kind == 0 ? x % 1000 : x;
                    }
                }
        if (kind != 2)
            for (int i = 0; i + 1 < n; i++)
                for (int j = 0; j < m; j++)
                    expect += std::to_string(v[i + 1][j] - v[i][j]) + " ";
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++)
                expect += kind == 2 ? std::to_string(v[i][j]) : std::to_string(v[i][j]) + " ";
        EXPECT_EQ(output(model(src)), expect) << src;
    }
    for (const char *access : {"writeln(A(i + 1, j))", "A(i, j + 1) := 1"}) {
        Result r = run(model(std::string("declarations A: array(1..3, 1..2) of integer end-declarations\n"
                                         "forall(i in 1..3, j in 1..2) ") +
                             access + "\nwriteln(\"not reached\")"));
        EXPECT_EQ(r.rc, 0) << access;
        EXPECT_NE(r.status, 0) << access;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos) << access;
        EXPECT_NE(r.err.find("index"), std::string::npos) << access << ": " << r.err;
    }
}

} // namespace

namespace {

/* A := B copies every entry (a missing one empties the destination's),
 * A = B and A <> B compare entry by entry (a missing entry counts as 0),
 * over named sets, over constant ranges written in each declaration, in
 * dense and dynamic storage, and for local and parameter arrays. */
TEST_F(GenArrays, WholeArraysAreAssignedAndCompared)
{
    const Case cases[] = {
        {"declarations a, b: array(1..3) of integer end-declarations\n"
         "b :: [4, 5, 6]\na := b\nb(2) := 0\nwriteln(a, b, a = b, a <> b)",
         "[4,5,6][4,0,6]falsetrue\n"},
        {"declarations a: array(1..3) of integer\n b: array(1..3) of integer end-declarations\n"
         "a(1) := 1; b(1) := 1\nwriteln(a = b)\nb(3) := 2\nwriteln(a = b)\na := b\nwriteln(a = b, a)",
         "true\nfalse\ntrue[1,0,2]\n"},
        {"declarations S: set of string\n d, e: dynamic array(S, 1..2) of real end-declarations\n"
         "d(\"x\", 1) := 1.5; e(\"y\", 2) := 2\nd := e\nwriteln(d, \" \", exists(d(\"x\", 1)), \" \", d = e)\n"
         "e(\"y\", 2) := 0\ndelcell(e(\"y\", 2))\nwriteln(d = e)",
         "[(`y',2,2)] false true\nfalse\n"},
        {"declarations R = 1..2\n a, b: array(R) of string end-declarations\n"
         "b(2) := \"s\"\na := b\nwriteln(a(2), a = b)",
         "strue\n"},
        {"declarations R = 1..2\n a: array(R) of boolean end-declarations\n"
         "procedure p(x: array(I: range) of boolean)\n"
         " declarations y: array(I) of boolean end-declarations\n"
         " y(2) := true\n writeln(x = y)\n x := y\nend-procedure\n"
         "p(a)\nwriteln(a)",
         "false\n[false,true]\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(output(model(c.src)), c.out) << c.src;

    /* arrays over equal but different sets: the runtime's message */
    Result r = run(model("declarations S, T: set of integer\n a: array(S) of integer\n"
                         " b: array(T) of integer end-declarations\n"
                         "b(1) := 2\na := b\nwriteln(\"not reached\")"));
    EXPECT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Conflicting types in array operation"), std::string::npos) << r.err;

    struct Bad {
        const char *src;
        int number;
    } bad[] = {
        {"declarations a: array(1..2) of integer\n b: array(1..2) of real end-declarations\na := b", 203},
        {"declarations a: array(1..2) of integer\n b: array(1..2, 1..2) of integer end-declarations\na := b", 203},
        {"declarations a: array(1..2) of integer\n b: array({\"x\"}) of integer end-declarations\nwriteln(a = b)", 202},
        {"declarations a: array(1..2) of integer end-declarations\na := 3", 203},
        {"declarations a: array(1..2) of integer end-declarations\nwriteln(a = 3)", 202},
        {"declarations a, b: array(1..2) of integer end-declarations\na += b", 202},
        {"declarations x, y: array(1..2) of mpvar end-declarations\nx := y", 204},
        /* variables have no comparison: the message names their type */
        {"declarations x, y: array(1..2) of mpvar end-declarations\nwriteln(x = y)", 258},
    };
    for (const Bad &b : bad) {
        bimwriter *w = nullptr;
        Result rb = compile(model(b.src), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(rb.rc, 2) << b.src;
        ASSERT_FALSE(rb.numbers.empty()) << b.src;
        EXPECT_EQ(rb.numbers[0], b.number) << b.src << "\n" << rb.msgs;
    }
}

/* Arrays of sets and of lists: entries assigned, extended and reduced,
 * read as values that stay independent of the entry, looped over,
 * printed, local ones made per call, and written and read back through
 * an initialisations block. */
TEST_F(GenArrays, ArraysOfSetsAndLists)
{
    const std::string f = dir + "/sl.txt";
    made.push_back(f);
    const std::string src = model(
        "declarations S: array(1..3) of set of integer\n"
        " L: dynamic array(1..2) of list of string\n N: array(string) of set of string\n"
        "end-declarations\n"
        "procedure p(n: integer)\n declarations T: array(1..n) of list of real end-declarations\n"
        " T(n) += [0.5]\n writeln(T)\nend-procedure\n"
        "S(1) := {3, 1}; S(2) += {5}; S(2) += {6}; S(1) -= {1}\n"
        "L(2) := [\"a\"]; L(2) += [\"b\", \"c\"]; N(\"k\") += {\"x\"}\n"
        "writeln(S, \" \", L, \" \", N, \" \", getsize(S(2)), 5 in S(2))\n"
        "forall(i in S(2)) write(i, \";\")\n"
        "writeln(S(1) + S(2), S(1), \" \", sum(i in 1..3) getsize(S(i)))\n"
        "S(3) := S(2); S(2) += {7}\nwriteln(S(3), S(2), S(3) = S(2), S(3) <= S(2))\n"
        "p(2); p(1)\n"
        "initializations to \"" + f + "\"\n S L\n end-initializations\n"
        "S(1) := {}; L(2) := []\n"
        "initializations from \"" + f + "\"\n S L\n end-initializations\n"
        "writeln(S, L)\n"
        "initializations to \"bin:mem:sl\"\n S L\n end-initializations\n"
        "S(2) := {}; L(2) := []\n"
        "initializations from \"bin:mem:sl\"\n S L\n end-initializations\n"
        "writeln(S, L)");
    EXPECT_EQ(output(src),
              "[{3},{5,6},{}] [(2,[`a',`b',`c'])] [(`k',{`x'})] 2true\n"
              "5;6;{3,5,6}{3} 3\n"
              "{5,6}{5,6,7}falsetrue\n"
              "[(2,[0.5])]\n[(1,[0.5])]\n"
              "[{3},{5,6,7},{5,6}][(2,[`a',`b',`c'])]\n"
              "[{3},{5,6,7},{5,6}][(2,[`a',`b',`c'])]\n");

    struct Bad {
        const char *src;
        int number;
    } bad[] = {
        {"declarations S: array(1..2) of set of integer end-declarations\nS(1) := {\"a\"}", 203},
        {"declarations S: array(1..2) of set of integer end-declarations\nS(1) := 3", 203},
        {"declarations L: array(1..2) of list of integer end-declarations\nwriteln(L(1) + 1)", 202},
    };
    for (const Bad &b : bad) {
        bimwriter *w = nullptr;
        Result r = compile(model(b.src), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(r.rc, 2) << b.src;
        ASSERT_FALSE(r.numbers.empty()) << b.src;
        EXPECT_EQ(r.numbers[0], b.number) << b.src << "\n" << r.msgs;
    }
}

TEST_F(GenArrays, ArraysAsParametersKeepTheirIndexSets)
{
    const char *src =
        "model t\n"
        "declarations R = 1..4\n v: array(R) of real\n S: set of string\n"
        " w: array(S, 1..2) of integer end-declarations\n"
        "procedure fill(a: array(I: range) of real, f: real)\n"
        "  forall(i in I) a(i) := i * f\n"
        "end-procedure\n"
        "function total(b: array(K: set of string, J: range) of integer): integer\n"
        "  returned := sum(k in K, j in J) b(k, j)\n"
        "end-function\n"
        "fill(v, 0.5)\nforall(i in R) write(v(i), \" \")\n"
        "w(\"x\", 1) := 3; w(\"y\", 2) := 4\nwriteln(total(w), \" \", getsize(S))\n"
        "end-model\n";
    EXPECT_EQ(output(src), "0.5 1 1.5 2 7 2\n");
}

TEST_F(GenArrays, WholeArrayUsesNotBuiltAreRefused)
{
    const char *bad[] = {
        "declarations a: array(1..2) of integer end-declarations\nwriteln(a:8)",
        /* an argument over other index sets */
        "declarations a: array(1..2, 1..2) of real end-declarations\n"
        "procedure p(x: array(I: range) of real)\nend-procedure\np(a)",
        "declarations a: array(1..2) of integer end-declarations\n"
        "procedure p(x: array(I: range) of real)\nend-procedure\np(a)",
    };
    for (const char *b : bad) {
        bimwriter *w = nullptr;
        Result r = compile(model(b), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(r.rc, 2) << b;
        EXPECT_FALSE(r.msgs.empty()) << b;
    }
}

} // namespace
