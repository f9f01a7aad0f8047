/*
 * Analyses of a problem loaded through vlnl, which places the rows of its
 * own constraints before the model's linear rows in the optimizer: duals,
 * slacks, sensitivity ranges, the IIS and the repair of the linear
 * constraints must give what they give when the same constraint is a
 * linear one (no rows of vlnl, the layout the other analysis tests check
 * against glpsol). The first constraint is an nlctr whose quadratic term
 * vanishes, so the problem stays an LP with one vlnl row first.
 */
#include "nlfixture.h"

namespace {

using namespace nltest;

/* The model with its first constraint e as an nlctr through vlnl or as a
 * plain linear constraint. */
std::string model(bool through_vlnl, const std::string &decls, const std::string &first,
                  const std::string &body)
{
    return std::string("model Offset\nuses \"vltrns\"") + (through_vlnl ? ", \"vlnl\"" : "") +
           "\ndeclarations\n  x, y, z: mpvar\n  e: " + (through_vlnl ? "nlctr" : "linctr") +
           "\n" + decls + "end-declarations\ne := " + first + (through_vlnl ? " + 0*x*x" : "") +
           body + "end-model\n";
}

class Analyses : public NlTest {};

TEST_F(Analyses, LinearRowsAfterTheRowsOfVlnlAreAnalysedAsThemselves)
{
    static const struct {
        const char *what, *decls, *first, *body, *want;
    } cases[] = {
        {"duals, slacks and ranges", "  l1, l2, l3: linctr\n", "x + 2*y",
         " <= 4.5\nl1 := x + y <= 4\nl2 := x <= 3\nl3 := y - x <= 1\nmaximize(3*x + 2*y)\n"
         "writeln(getobjval, \" \", getdual(l1), \" \", getslack(l1), \" \", getslack(l3))\n"
         "writeln(getsensrng(TRNS_UP, l1), \" \", getsensrng(TRNS_DN, l1))\n"
         "writeln(getsensrng(TRNS_UP, l3), \" \", getsensrng(TRNS_DN, l3))\n",
         "10.5 0 0.25 3.25\n1e+20 3.75\n1e+20 -2.25\n"},
        {"IIS and repair", "  c1, c2, c3: linctr\n  V: set of mpvar\n  C: set of linctr\n",
         "x + 2*y",
         " <= 100\nc1 := x + y >= 10\nc2 := x + z <= 3\nc3 := y - z <= 4\n"
         "minimize(x + y + z)\nwriteln(getprobstat)\ngetiis(V, C)\n"
         "writeln(c1 in C, \" \", c2 in C, \" \", c3 in C, \" \", getsize(C))\n"
         "repairinfeas(\"cn\")\nwriteln(getprobstat, \" \", getsol(x) + getsol(y))\n",
         "6\ntrue true true 3\n2 7\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string plain = output(model(false, c.decls, c.first, c.body));
        EXPECT_EQ(plain, c.want);
        EXPECT_EQ(output(model(true, c.decls, c.first, c.body)), plain);
    }
}

} // namespace
