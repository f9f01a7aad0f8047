/*
 * Models that use the optimizer module and a second module ("vlprobe"),
 * with globals whose types hold module objects or index over sets of
 * decision variables and constraints: each compiles, runs, prints what
 * its loops read, and ends with its module objects released.
 */
#include "trnsprobe.h"

namespace {

using namespace trnsprobe;

class VltrnsTwoModules : public ProbeTest {};

TEST_F(VltrnsTwoModules, GlobalsOverSetsOfObjects)
{
    struct Case {
        const char *decls, *body, *out;
    } cases[] = {
        /* the loop index hides a global of the same name */
        {"x, y, v: mpvar\nV: set of mpvar\nT: dynamic array(V) of integer",
         "V := {x, y}\nT(x) := 3\nforall(v in V) writeln(T(v))\nprobe(0)", "3\n0\n"},
        /* arrays of a module type, and records holding one */
        {"x, y: mpvar\nV: set of mpvar\nU: dynamic array(V) of basis\n"
         "R = record\n b: basis\n n: integer\nend-record\nr: R\nRA: array(1..2) of R",
         "V := {x, y}\nr.n := 4\nRA(2).n := 5\nforall(v in V) writeln(getsize(V))\n"
         "writeln(r.n + RA(2).n)",
         "2\n2\n9\n"},
        /* over a set of constraints: solutions and numbers */
        {"x: mpvar\nc, d: linctr\nC: set of linctr\nA: dynamic array(C) of mpsol\n"
         "K: dynamic array(C) of real",
         "c := x >= 1\nd := x <= 4\nC := {c, d}\nforall(e in C) K(e) := 7\n"
         "forall(e in C) writeln(K(e) + getsize(C))",
         "9\n9\n"},
    };
    for (const Case &c : cases) {
        gentest::Result r = runprobe(c.decls, c.body);
        EXPECT_EQ(r.rc, 0) << c.decls << "\n" << r.msgs;
        EXPECT_EQ(r.status, 0) << c.decls << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.decls;
    }
}

} // namespace
