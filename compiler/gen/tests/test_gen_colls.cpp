/*
 * Sets, lists, loops over them and aggregates in compiled models: tables
 * of model bodies with the exact text they print, wrong uses that the
 * compiler refuses, and run-time faults that end the run with the
 * runtime's message instead of a crash.
 */
#include "genfixture.h"

using namespace gentest;

namespace {

class GenColls : public GenTest {};

// src is a model body, which model() completes into a program, and out is everything the run
// prints, newlines included. A body whose output ends without a newline would need an expectation
// without one too.
struct Case {
    const char *src;
    const char *out;
};

// Expands to a loop over an array in the caller's scope. It uses EXPECT_EQ, so one failing body
// does not hide the rest of the table, and the body is added to the failure text because all rows
// share one source line.
#define CHECK_TABLE(cases)                                                         \
    for (const Case &c : cases)                                                    \
        EXPECT_EQ(output(model(c.src)), c.out) << c.src

TEST_F(GenColls, SetDeclarationsAndConstants)
{
    // Several rows fix the form of printed sets as well as their contents: a range prints as
    // bounds (1..4), a set in braces, and texts inside a set between ` and '. E is never assigned
    // and must behave as an empty set of size 0. The last row shows that order is that of arrival,
    // not of value: {7, 3} has first element 7 and last element 3.
    const Case cases[] = {
        {"declarations S = {\"b\", \"a\", \"c\"}\n R = 1..4 end-declarations\n"
         "writeln(getsize(S), \" \", getfirst(R), \" \", getlast(R), \" \", R)",
         "3 1 4 1..4\n"},
        {"declarations T: set of integer end-declarations\nT := {3, 1, 2}\nT += {5}\n"
         "writeln(getsize(T), \" \", 2 in T, \" \", 4 in T, \" \", 4 not in T)",
         "4 true false true\n"},
        {"declarations N = 3\n R = 1..N\n E: set of string end-declarations\n"
         "writeln(R, \" \", E, \" \", getsize(E), \" \", {\"x\"})",
         "1..3 {} 0 {`x'}\n"},
        {"declarations S: set of real end-declarations\nS := {1.5, 2}\nwriteln(S, \" \", 2 in S)",
         "{1.5,2} true\n"},
        /* literals of integers where reals are expected */
        {"declarations S: set of real end-declarations\nS := {1, 2}\nS += {3}\nwriteln(S = {1, 2, 3}, \" \", S - {1})",
         "true {2,3}\n"},
        {"declarations B: set of boolean end-declarations\nB += {true}\nwriteln(true in B, false in B)",
         "truefalse\n"},
        {"declarations R: range end-declarations\nR := 2..5\nwriteln(R, \" \", getsize(R))",
         "2..5 4\n"},
        {"declarations S: set of integer end-declarations\nS := {7, 3}\n"
         "writeln(getfirst(S), \" \", getlast(S))",
         "7 3\n"},
    };
    CHECK_TABLE(cases);
}

TEST_F(GenColls, SetOperators)
{
    // Results written without separators run together. In the first row the sizes are 4 for
    // {1,2,3,4}, 4 again for the same union, 1 for {1} and 2 for {2,3}, hence 4412. The row on
    // ranges expects the union of 1..3 and 4..6 to print as the interval 1..6, and the common part
    // of 1..10 and 5..20 to be 5..10, which has 6 elements.
    const Case cases[] = {
        {"declarations A, B: set of integer end-declarations\nA := {1, 2, 3}\nB := {2, 3, 4}\n"
         "writeln(getsize(A + B), getsize(A union B), getsize(A - B), getsize(A inter B))",
         "4412\n"},
        {"declarations A, B: set of integer end-declarations\nA := {1, 2, 3}\nB := {2, 3}\n"
         "writeln(B <= A, A <= B, A >= B, A = B, A <> B, A = {3, 2, 1})",
         "truefalsetruefalsetruetrue\n"},
        {"declarations A: set of string end-declarations\nA := {\"a\", \"b\"}\nA -= {\"a\"}\n"
         "writeln(A, \" \", A = {\"b\"}, \" \", {\"b\", \"c\"} - A)",
         "{`b'} true {`c'}\n"},
        /* the operands of an operator are left as they were */
        {"declarations A, B: set of integer end-declarations\nA := {1, 2}\nB := {2, 5}\n"
         "writeln(A + B = {1, 2, 5}, \" \", A, \" \", B, \" \", (A - B) + (B - A) = {1, 5})",
         "true {1,2} {2,5} true\n"},
        {"writeln((1..3) + (4..6), \" \", getsize((1..10) inter (5..20)), \" \", (2..4) <= (1..9))",
         "1..6 6 true\n"},
        {"declarations A: set of integer end-declarations\nA := {}\nA += {4}\nA := A + {}\n"
         "writeln(A, \" \", {} <= A)",
         "{4} true\n"},
    };
    CHECK_TABLE(cases);
}

/* `+=' of a set of values on every kind of set variable: globals, ranges
 * (which must stay intervals), entries of arrays of sets, record fields,
 * sets of booleans, duplicates in the values; computed values and
 * constants alike. */
TEST_F(GenColls, AdditionsToEveryKindOfSetVariable)
{
    // One block of declarations serves all rows, each in a run of its own, so no row sees
    // another's additions. z is never assigned and counts as 0: z + 4 has the value 4 but is an
    // expression over a variable, which sends the addition through the path for computed values
    // instead of the one for constants.
    const char *decls = "declarations\n R: range\n A: array(1..2) of set of integer\n"
                        " T = record\n  s: set of integer\n end-record\n r: T\n z: integer\n"
                        " S: set of integer\n B: set of boolean\nend-declarations\n";
    // R starts at 4 and then gets 5 and 3, which touch it on both sides, so it can remain the
    // interval 3..5. In the row on S, {2, 2, 1} leaves 2,1, and {1, 2, 3} then adds just the 3 at
    // the end, giving {2,1,3}. A(1) is printed next to A(2) to show that an addition to one entry
    // leaves its neighbour empty.
    const Case cases[] = {
        {"R += {z + 4}\nR += {z + 5, z + 3}\nR += {4}\nwriteln(R, \" \", getsize(R))", "3..5 3\n"},
        {"A(2) += {z + 3, z + 1}\nA(2) += {z + 1, 7}\nwriteln(A(1), A(2))", "{}{3,1,7}\n"},
        {"r.s += {z + 2}\nr.s += {z + 2, 1}\nwriteln(r.s)", "{2,1}\n"},
        {"S += {z + 2, z + 2, z + 1}\nS += {1, 2, 3}\nwriteln(S, \" \", getsize(S))", "{2,1,3} 3\n"},
        {"B += {z = 0}\nB += {z = 0, z > 0}\nwriteln(B)", "{true,false}\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(output(model(std::string(decls) + c.src)), c.out) << c.src;
}

TEST_F(GenColls, Lists)
{
    // Subtracting a list takes it off the end and does not remove each matching value: [1,2,3,2,3]
    // less [2,3] is [1,2,3], with the earlier 2 and 3 still there. maxlist and minlist take either
    // separate values or a single list, and integers and reals may be mixed, as in minlist(3,
    // 1.5), which gives 1.5.
    const Case cases[] = {
        {"declarations L: list of integer end-declarations\nL := [3, 1, 4]\nL += [1, 5]\n"
         "writeln(getsize(L), \" \", getfirst(L), \" \", getlast(L), \" \", L)",
         "5 3 5 [3,1,4,1,5]\n"},
        {"declarations L, M: list of string end-declarations\nL := [\"a\", \"b\"]\nM := L + [\"c\"]\n"
         "writeln(L, M, \" \", M = [\"a\", \"b\", \"c\"], \" \", L = M)",
         "[`a',`b'][`a',`b',`c'] true false\n"},
        {"declarations L: list of integer end-declarations\nL := [1, 2, 3, 4, 5]\n"
         "cuthead(L, 2)\nwriteln(L)\ncuttail(L, 1)\nwriteln(L)\nreverse(L)\nwriteln(L)",
         "[3,4,5]\n[3,4]\n[4,3]\n"},
        {"declarations L: list of integer end-declarations\nL := [1, 2, 3, 2, 3]\nL -= [2, 3]\n"
         "writeln(L, \" \", [1, 2] + [3] - [3])",
         "[1,2,3] [1,2]\n"},
        {"declarations L: list of real end-declarations\nL := [1, 2.5]\nwriteln(L, \" \", getlast(L) * 2, \" \", [])",
         "[1,2.5] 5 []\n"},
        {"writeln(maxlist(3, 9, 4), \" \", minlist(3, 1.5), \" \", maxlist([2, 7, 5]), \" \", minlist([2.5, -1] + [0]))",
         "9 1.5 7 -1\n"},
    };
    CHECK_TABLE(cases);
}

/* Functions of lists that give a new list or a position, leaving their
 * argument alone (splithead and splittail move the elements out of it). */
TEST_F(GenColls, ListFunctionsWithResults)
{
    // A negative count says how many elements to leave out: with [1,2,3,2], gethead by -1 drops
    // the last element and gettail by -3 drops the first three, leaving [2]. A count past the
    // length gives the whole list. Positions found start at 1 and 0 means absent, so the four
    // searches printed together read 1301. In the split row L goes from five elements to [3,4,5],
    // [3,4] and then [], and splitting the empty list again gives [].
    const Case cases[] = {
        {"declarations L: list of integer end-declarations\nL := [1, 2, 3, 2]\n"
         "writeln(getreverse(L), \" \", L, \" \", getreverse([]))",
         "[2,3,2,1] [1,2,3,2] []\n"},
        {"declarations L: list of integer end-declarations\nL := [1, 2, 3, 2]\n"
         "writeln(gethead(L, 2), gethead(L, -1), gethead(L, 9), gethead(L, -4), \" \", L)",
         "[1,2][1,2,3][1,2,3,2][] [1,2,3,2]\n"},
        {"declarations L: list of integer end-declarations\nL := [1, 2, 3, 2]\n"
         "writeln(gettail(L, 2), gettail(L, -3), gettail(L, 0), \" \", getsize(gettail(L, 4)))",
         "[3,2][2][] 4\n"},
        {"declarations L: list of integer end-declarations\nL := [2, 5, 2]\n"
         "writeln(findfirst(L, 2), findlast(L, 2), findfirst(L, 7), findlast([4], 4))",
         "1301\n"},
        {"declarations L: list of string\n R: list of real end-declarations\n"
         "L := [\"a\", \"b\", \"a\"]\nR := [0.5, 1.5]\n"
         "writeln(findlast(L, \"a\"), findfirst(L, \"b\"), findfirst(R, 1.5), findfirst(R, 1))",
         "3220\n"},
        {"declarations L, M: list of integer end-declarations\nL := [1, 2, 3, 4, 5]\n"
         "M := splithead(L, 2)\nwriteln(M, L)\nM := splittail(L, 1)\nwriteln(M, L)\n"
         "M := splithead(L, 5)\nwriteln(M, L, splittail(L, 1))",
         "[1,2][3,4,5]\n[5][3,4]\n[3,4][][]\n"},
        {"declarations L: list of integer end-declarations\nL := [1, 2, 3]\n"
         "writeln(getreverse(gethead(L, 2) + gettail(L, 1)))",
         "[3,2,1]\n"},
    };
    CHECK_TABLE(cases);
}

TEST_F(GenColls, LoopsAndAggregates)
{
    // Covers the values of aggregates without any pass: max over 1..0 is 0 and inter over 1..0 is
    // the empty set. With two indices every pair counts, so the sum of i * j is (1 + 2) * (10 +
    // 20) = 90. In the row with next and break, x is written, y is skipped and z ends the loop;
    // the sum after it counts y and z, which gives 2.
    const Case cases[] = {
        {"declarations S = {\"b\", \"a\"} end-declarations\nforall(s in S) write(s, \";\")\nwriteln",
         "b;a;\n"},
        {"forall(i in {3, 1}, j in 1..2 | i > j) write(i, j, \" \")\nwriteln", "31 32 \n"},
        {"declarations L: list of integer end-declarations\nL := [5, 6]\n"
         "forall(e in L) write(e, \" \")\nforall(e in L + [7]) write(e)\nwriteln",
         "5 6 567\n"},
        {"writeln(sum(i in 1..10) i, \" \", prod(i in 1..5) i, \" \", sum(i in {1, 2}, j in [10, 20]) i * j)",
         "55 120 90\n"},
        {"writeln(min(i in {4, 2, 9}) i, \" \", max(i in {4, 2, 9}) i * 1.5, \" \", max(i in 1..0) i)",
         "2 13.5 0\n"},
        {"writeln(and(i in 1..5) i > 0, \" \", or(i in 1..5) i > 4, \" \", and(i in 1..5 | isodd(i)) i < 4)",
         "true true false\n"},
        {"writeln(union(i in 1..3) {i * 2}, \" \", inter(i in 1..3) (i..5), \" \", inter(i in 1..0) {i})",
         "{2,4,6} 3..5 {}\n"},
        {"declarations S: set of string end-declarations\nS := {\"x\", \"y\", \"z\"}\n"
         "forall(s in S) do\n if s = \"y\" then next end-if\n if s = \"z\" then break end-if\n write(s)\nend-do\n"
         "forall(i in {1, 2}, s in S + {\"w\"}) if s = \"y\" then break end-if\nwriteln(\" \", sum(s in S | s <> \"x\") 1)",
         "x 2\n"},
        {"writeln(sum(s in {\"a\", \"bb\"}) strlen(s), \" \", or(i in {1} + {}) false)", "3 false\n"},
        /* a list changed by the loop that walks it: the walk sees it as it was */
        {"declarations L: list of integer end-declarations\nL := [1, 2, 3]\n"
         "forall(e in L) do\n cuthead(L, 1)\n reverse(L)\n write(e)\nend-do\nwriteln(\" \", L)",
         "123 []\n"},

    };
    CHECK_TABLE(cases);
}

TEST_F(GenColls, SubroutinesTakeReferences)
{
    // In the first row grow(A, 5) changes the caller's set, while grow(A + {9}, 2) changes a
    // temporary that is then lost, so A ends as {1,5}. In the row with q, V must be empty again on
    // each pass: a list kept between passes would print [1][1,2] instead of [1][2]. The two
    // functions called has differ only in the type of their first parameter, and the argument
    // decides which one runs.
    const Case cases[] = {
        {"declarations A: set of integer end-declarations\n"
         "procedure grow(S: set of integer, x: integer)\n S += {x}\nend-procedure\n"
         "A := {1}\ngrow(A, 5)\ngrow(A + {9}, 2)\nwriteln(A)",
         "{1,5}\n"},
        {"function total(L: list of integer): integer\n forall(e in L) returned += e\nend-function\n"
         "writeln(total([1, 2, 3]), \" \", total([]))",
         "6 0\n"},
        {"procedure show(s: set of string, msg: string)\n"
         " declarations\n  T: set of string\n  M: list of string\n end-declarations\n"
         " T := s + {msg}\n M := [msg]\n writeln(T, M)\nend-procedure\n"
         "forall(i in 1..2) show({\"a\"}, \"m\" + i)",
         "{`a',`m1'}[`m1']\n{`a',`m2'}[`m2']\n"},
        /* locals in loops and branches: slots of their own, made again on each pass */
        {"procedure q(n: integer)\n forall(i in 1..n) write(i)\n"
         " while (n > 0) do\n  declarations W: set of integer end-declarations\n  W += {n}\n  write(W)\n  n -= 1\n end-do\n"
         " if n > 5 then\n  declarations U: list of integer end-declarations\n end-if\n"
         " forall(i in 1..2) do\n  declarations V: list of integer end-declarations\n  V += [i]\n  write(V)\n end-do\n"
         " writeln\nend-procedure\nq(2)\nq(1)",
         "12{2}{1}[1][2]\n1{1}[1][2]\n"},
        {"function has(S: set of integer, x: integer): boolean\n returned := x in S\nend-function\n"
         "function has(L: list of integer, x: integer): boolean\n forall(e in L | e = x) returned := true\nend-function\n"
         "writeln(has({1, 2}, 2), has([1, 2], 3))",
         "truefalse\n"},
    };
    CHECK_TABLE(cases);
}

TEST_F(GenColls, WrongUsesAreRefused)
{
    // number is the first diagnostic expected from the compiler. Each body holds a single wrong
    // use, so that the first number reported can only belong to it.
    const struct {
        const char *src;
        int number;
    } cases[] = {
        {"declarations S: set of integer end-declarations\nS += {\"a\"}", 203},
        {"declarations S: set of integer end-declarations\nS := [1]", 203},
        {"declarations S: set of integer end-declarations\nwriteln(\"a\" in S)", 202},
        {"declarations L: list of string end-declarations\nL += [1]", 203},
        {"writeln({1, \"a\"})", 221},
        {"declarations S = {1} end-declarations\nS += {2}", 222},
        {"declarations S: set of integer end-declarations\nwriteln(S + [1])", 202},
        {"declarations S: set of integer end-declarations\nwriteln(S < S)", 202},
        {"declarations L: list of integer end-declarations\nwriteln(L <= L)", 202},
        {"declarations S: set of integer end-declarations\ncuthead(S, 1)", 221},
        {"declarations S: set of integer end-declarations\nwriteln(gethead(S, 1))", 221},
        {"declarations L: list of integer end-declarations\nwriteln(findfirst(L, \"a\"))", 221},
        {"declarations L: list of integer end-declarations\nwriteln(gettail(L, 1.5))", 210},
        {"declarations L: list of integer end-declarations\nwriteln(splithead(L))", 205},
        {"declarations x: integer end-declarations\nforall(i in x) writeln(i)", 221},
        {"writeln(sum(i in 1..3) \"a\")", 221},
        {"writeln(maxlist(1, \"a\"))", 221},
        {"declarations S: set of integer end-declarations\nwriteln(S:5)", 217},
        {"declarations a: array(1..2) of set of mpvar end-declarations", 217},
    };
    // These models are compiled and never run. The list of numbers has to be checked for emptiness
    // before its first entry is read, and since that check is an ASSERT, a body that gives no
    // diagnostic ends the test with the later rows untried.
    for (const auto &c : cases) {
        bimwriter *w = nullptr;
        Result r = compile(model(c.src), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(r.rc, 2) << c.src;
        ASSERT_FALSE(r.numbers.empty()) << c.src;
        EXPECT_EQ(r.numbers[0], c.number) << c.src << "\n" << r.msgs;
    }
}

TEST_F(GenColls, RunTimeFaultsEndTheRun)
{
    // All of these bodies must compile; the fault appears only when they run. The additions to a
    // finalized set come once with a constant and once with z + 2, so that both ways of adding are
    // seen to refuse. The range holds 4 and is given 9: the two do not form an interval, so the
    // addition fails instead of turning R into an ordinary set.
    const struct {
        const char *src;
        const char *msg;
    } cases[] = {
        {"declarations L: list of integer end-declarations\nwriteln(getfirst(L))", "E-1017"},
        {"declarations L: list of integer end-declarations\nwriteln(maxlist(L))", "E-1017"},
        {"declarations S: set of integer end-declarations\nwriteln(getlast(S))",
         "Trying to get an element in an empty set"},
        {"declarations S: set of integer end-declarations\nS := {1}\nfinalize(S)\nS += {2}",
         "Trying to modify a finalized or fixed set"},
        {"declarations S: set of integer\n z: integer end-declarations\nS := {1}\nfinalize(S)\n"
         "S += {z + 2}",
         "Trying to modify a finalized or fixed set"},
        /* a range variable stays an interval */
        {"declarations R: range\n z: integer end-declarations\nR += {z + 4}\nR += {z + 9}",
         "Conflicting types in set operation (+)"},
        /* a set that shrinks under the loop over it */
        {"declarations S: set of integer end-declarations\nS := {1, 2, 3}\nforall(e in S) S -= {e}",
         "An index is out of range"},
        /* a literal is a constant set, also when a subroutine receives it */
        {"procedure grow(S: set of integer)\n S += {1}\nend-procedure\ngrow({9})",
         "Trying to modify a finalized or fixed set"},
    };
    // A nonzero status alone would also fit some other failure, so the message is looked for as
    // well. It is searched as a part of the error text, which leaves room for a location or other
    // words around it.
    for (const auto &c : cases) {
        Result r = run(model(c.src));
        EXPECT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.src;
        EXPECT_NE(r.err.find(c.msg), std::string::npos) << c.src << "\n" << r.err;
    }
}

/* Bytes of the model's value memory after a run of the model with n
 * passes: temporaries, parameters and locals that are not released make
 * it grow with n. */
static uint32_t value_memory(GenTest *t, const std::string &dir, int n)
{
    // n appears only as the bound of the loop, so two models differ in the number of passes and in
    // nothing else. k takes part in nearly every operand, which makes the temporaries different on
    // each pass. The sum in x grows by roughly 6 * k a pass, some 12 million after 2000 passes,
    // far from the limit at which integer overflow would stop the run.
    std::string src = model(
        "declarations\n A, B: set of integer\n L: list of integer\n x: integer\nend-declarations\n"
        "procedure p(S: set of integer, M: list of integer)\n"
        " declarations\n  T: set of integer\n  K: list of integer\n end-declarations\n"
        " T := S + {1}\n K := M + [2]\n x += getsize(T) + getsize(K)\nend-procedure\n"
        "A := {1, 2}\nB := {2, 3}\nL := [1]\n"
        "forall(k in 1.." + std::to_string(n) + ") do\n"
        " x += getsize(A + B) + getsize(A inter {k}) + getsize(L + [k])\n"
        " forall(s in A + {k}, e in L + [k]) x += s + e\n"
        " x += sum(i in [1, 2] + [k]) i + getsize(union(i in 1..3) {i, k})\n"
        " if {k} <= A + B or [k] = L + [] then x += 1 end-if\n"
        " p(A - {k}, L + [k])\n"
        " writeln(A + {k}, L + [k])\n"
        " declarations W: set of integer\n  M: list of integer end-declarations\n"
        " W := A + {k}\n M := [k]\n"
        "end-do\n");
    // This function returns a value, and the ASSERT macros of the test library work only in
    // functions returning void. Hence EXPECT is used throughout, and the model pointer is tested
    // by hand before use.
    bimwriter *w = nullptr;
    Result r = compile(src, vc_genopts{}, &w);
    EXPECT_EQ(r.rc, 0) << r.msgs;
    std::string bim = dir + "/mem" + std::to_string(n) + ".bim", out = dir + "/mem.txt";
    bimwopts wo = {};
    EXPECT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0);
    bimw_destroy(w);
    // The model writes two collections on each pass, so its output is sent to a file. The
    // redirection names no model and is therefore taken back below, before that file is deleted.
    TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str());
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    EXPECT_NE(m, nullptr);
    uint32_t size = 0;
    if (m) {
        int code = 0;
        EXPECT_EQ(TRNMrunmod(m, &code, ""), 0);
        // Both memory managers belong to the loaded model, so their sizes must be read after the
        // run has ended and before the model is unloaded.
        size = vlsizememan(&m->valmem1) + vlsizememan(&m->valmem2);
        TRNMunloadmod(m);
    }
    TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
    unlink(bim.c_str());
    unlink(out.c_str());
    (void)t;
    // Stays 0 if the model could not be loaded, which the caller tells apart from a real
    // measurement.
    return size;
}

TEST_F(GenColls, NothingIsLeftBehindByLoops)
{
    // The second run makes 1980 passes more than the first and may end with at most 8192 bytes
    // more. That is about 4 bytes a pass, so even one small block lost on every pass goes over the
    // limit, while a fixed amount of growth is tolerated. The check that few is above 0 is needed
    // because two failed loads would give 0 and 0 and satisfy the comparison.
    uint32_t few = value_memory(this, dir, 20), many = value_memory(this, dir, 2000);
    EXPECT_GT(few, 0u);
    EXPECT_LE(many, few + 8192) << few << " bytes after 20 passes, " << many << " after 2000";
}

} // namespace
