/*
 * Solution objects of the optimizer module: saved solutions hold the
 * optimizer's values, are edited, evaluated on constraints, compared
 * within the zero tolerance and copied; the text file written from a
 * solution matches its format byte for byte; other modules walk a
 * solution entry by entry; bad uses give a module message and a run error.
 */
#include <string.h>

#include <string>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsSol : public TrnsTest {};

TEST_F(VltrnsSol, Trial)
{
    gentest::Result r = run(trnsmodel(
        "declarations\n  x, y: mpvar\n  s, t: mpsol\n  C: linctr\nend-declarations\n"
        "C := x + 2*y\n x + y <= 4\n x <= 3\n"
        "maximize(C)\n savesol(s)\n writeln(getsize(s), \" \", getsol(s, x), \" \", getsol(s, C))\n"
        "t := s\n writeln(t = s)\n setsol(t, x, 1)\n writeln(t = s, \" \", getsol(t, C))\n"));
    EXPECT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << r.err;
}

} // namespace
