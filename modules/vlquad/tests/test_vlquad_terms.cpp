/*
 * Arithmetic of quadratic expressions against an independent oracle: more
 * than a thousand random operations (terms in random key order, products
 * of linear expressions, powers, negations, scalings) are applied in a
 * model and, by a Python script, to a dictionary of monomials; the
 * model's expression, exported as MPS, must hold the same monomials.
 */
#include "quadfixture.h"

#include <random>

namespace {

using namespace quadtest;

// The two texts grow in step: what an operation appends to one has its equivalent appended to the
// other, so both programs should end with the same q.
struct script {
    std::string vorla, python;
};

std::string num(double v)
{
    // Seventeen significant digits read back as the same double, so the model and the oracle work
    // from equal numbers.
    char b[32];
    snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string xv(int i)
{
    return "x(" + std::to_string(i) + ")";
}

// The oracle's v(3) is the monomial named "x(3)", as the model's own variable is written, so keys
// of both sides compare as text.
std::string py(int i)
{
    return "v(" + std::to_string(i) + ")";
}

/* One random operation in both languages. */
void random_op(std::mt19937 &r, script *s)
{
    // The cast to int must precede the subtraction: r() is unsigned, and 3 - 10 would wrap.
    // Remainders 0..20 become -2.5..2.5 in quarters, so 3 gives -1.75, and zero coefficients occur
    // too.
    auto coef = [&] { return (double)((int)(r() % 21) - 10) / 4; };
    auto var = [&] { return 1 + (int)(r() % 40); };
    // Every value is drawn before the switch, used or not, so an operation takes six numbers from
    // the generator in a fixed order. Indices may coincide, which turns a product into a square.
    double c = coef(), a = coef();
    int i = var(), j = var(), k = var();
    switch (r() % 8) {
    case 0:
        s->vorla += "q += " + num(c) + "*" + xv(i) + "*" + xv(j) + "\n";
        s->python += "q = q + C(" + num(c) + ")*" + py(i) + "*" + py(j) + "\n";
        break;
    case 1:
        s->vorla += "q -= " + num(c) + "*" + xv(i) + "\n";
        s->python += "q = q - C(" + num(c) + ")*" + py(i) + "\n";
        break;
    case 2:
        s->vorla += "q += " + num(c) + "\n";
        s->python += "q = q + C(" + num(c) + ")\n";
        break;
    case 3:
        s->vorla += "q += (" + xv(i) + " + " + num(a) + ")*(" + xv(j) + " - " + num(c) + ")\n";
        s->python += "q = q + (" + py(i) + " + C(" + num(a) + "))*(" + py(j) + " - C(" +
                     num(c) + "))\n";
        break;
    case 4:
        s->vorla += "q := q + " + num(c) + "*" + xv(i) + "^2\n";
        s->python += "q = q + C(" + num(c) + ")*" + py(i) + "*" + py(i) + "\n";
        break;
    case 5:
        s->vorla += "q := q - (" + num(c) + "*" + xv(i) + " + " + xv(j) + ")*" + xv(k) + "\n";
        s->python += "q = q - (C(" + num(c) + ")*" + py(i) + " + " + py(j) + ")*" + py(k) + "\n";
        break;
    case 6:
        // The oracle needs no p: it subtracts in one step what the model assigns, negates and
        // adds.
        s->vorla += "p := " + xv(i) + "*" + xv(j) + " - " + num(a) + "*" + xv(k) +
                    "\nq += -p\n";
        s->python += "q = q - (" + py(i) + "*" + py(j) + " - C(" + num(a) + ")*" + py(k) +
                     ")\n";
        break;
    default:
        // Multiplying and dividing by 4 is exact in binary floating point, so the detour leaves
        // q's coefficients as they were and the oracle omits it.
        s->vorla += "q := (4*q)/4 + (" + xv(i) + " + 1)^2\n";
        s->python += "q = q + (" + py(i) + " + C(1))*(" + py(i) + " + C(1))\n";
        break;
    }
}

// A P maps a sorted tuple of names to a coefficient: () is the constant, one name a linear term,
// two a product. Sorting makes x*y and y*x one key.
const char *k_oracle = R"PY(
import sys
class P:
    def __init__(s, d=None): s.d = dict(d or {})
    def __add__(s, o):
        d = dict(s.d)
        for k, c in o.d.items(): d[k] = d.get(k, 0.0) + c
        return P(d)
    def __neg__(s): return P({k: -c for k, c in s.d.items()})
    def __sub__(s, o): return s + (-o)
    def __mul__(s, o):
        d = {}
        for k1, c1 in s.d.items():
            for k2, c2 in o.d.items():
                k = tuple(sorted(k1 + k2))
                assert len(k) <= 2
                d[k] = d.get(k, 0.0) + c1 * c2
        return P(d)
def C(c): return P({(): c})
def v(i): return P({("x(%d)" % i,): 1.0})
q = P()
)PY";

TEST_F(QuadTest, RandomArithmeticEqualsADictionaryOfMonomials)
{
    // The seed is fixed, so a failing sequence of operations comes back on the next run.
    std::mt19937 r(20261215);
    script s;
    s.vorla = "declarations\n x: array(1..40) of mpvar\n q, p: qexp\nend-declarations\n"
              "setparam(\"realfmt\", \"%.17g\")\n";
    s.python = k_oracle;
    for (int n = 0; n < 1200; n++)
        random_op(r, &s);
    // Each product is met twice with different coefficients: x(1)*x(40) gets 1/8 and later 40/8,
    // together 5.125.
    s.vorla += "q += sum(i in 1..40) (i/8)*x(i)*x(41 - i)\n";
    s.python += "for i in range(1, 41): q = q + C(i / 8) * v(i) * v(41 - i)\n";
    std::string mps = file("q.mps");
    s.vorla += "sum(i in 1..40) x(i) >= -1000\nexportprob(2, \"" + mps + "\", q)\n";
    // Zero coefficients are left out because the export drops them as well; otherwise the sizes
    // compared below would differ.
    s.python += "for k, c in sorted(q.d.items()):\n"
                "    if c != 0: print(repr(c), *k)\n";
    std::string src = "model t\nuses \"vlquad\"\n" + s.vorla + "end-model\n";
    EXPECT_EQ(output(src), "");
    std::string pyfile = file("oracle.py");
    write_file(pyfile, s.python);
    monomials want;
    for (const std::string &line : lines_of(command("python3 " + pyfile))) {
        std::istringstream w(line);
        double c;
        std::string a, b;
        w >> c >> a >> b;
        if (b.empty())
            std::swap(a, b); /* a linear term: ("", x) */
        want[{a, b}] = c;
    }
    // Without a floor, a script that printed nothing could match an empty export. 40 variables
    // allow 820 products, 40 linear terms and a constant.
    ASSERT_GT(want.size(), 500u);
    monomials got = mps_objective(slurp_file(mps));
    // Equal sizes, with each wanted key found below, mean that the export holds no extra monomial.
    ASSERT_EQ(got.size(), want.size());
    for (const auto &w : want) {
        auto it = got.find(w.first);
        ASSERT_NE(it, got.end()) << w.first.first << "*" << w.first.second;
        EXPECT_NEAR(it->second, w.second, 1e-9 * (1 + std::fabs(w.second)))
            << w.first.first << "*" << w.first.second;
    }
}

/* Long sums: 20000 products over 150 variables in scrambled key order
 * (pending runs far longer than 255 nodes, repeated keys, coefficients
 * that cancel), then sums of two long expressions whose key ranges
 * overlap, against the same arithmetic in Python. */
TEST_F(QuadTest, LongSumsInScrambledOrderEqualADictionary)
{
    std::string mps = file("long.mps"), pyfile = file("long.py");
    // For k = 1 this adds 2*x(38)*x(12). For k = 3 it adds 5*x(112)*x(100) and then subtracts the
    // same product with its factors swapped, which cancels only if both orders give one key.
    std::string src = "model t\nuses \"vlquad\"\n"
        "declarations\n x: array(1..150) of mpvar\n q, p, r: qexp\n i, j, c: integer\n"
        "end-declarations\n"
        "forall(k in 1..20000) do\n"
        "  i := 1 + (k*37) mod 150\n  j := 1 + ((k mod 150)*(k mod 150)*11 + k div 150) mod 150\n  c := (k*7) mod 11 - 5\n"
        "  q += c*x(i)*x(j)\n"
        "  if k mod 3 = 0 then q -= c*x(j)*x(i); end-if\n"
        "end-do\n"
        "p := sum(m in 1..150) (m mod 7 - 3)*x(m)*x(151 - m)\n"
        "r := p + q\n"
        "r := r + sum(m in 1..150) x(m)*x(m)\n"
        "sum(m in 1..150) x(m) >= -1000\n"
        "exportprob(2, \"" + mps + "\", r)\n"
        "end-model\n";
    // k and m are positive, so Python's % and // agree with the model's mod and div.
    write_file(pyfile,
        "d = {}\n"
        "def add(c, i, j):\n"
        "    k = tuple(sorted(('x(%d)' % i, 'x(%d)' % j)))\n"
        "    d[k] = d.get(k, 0.0) + c\n"
        "for k in range(1, 20001):\n"
        "    i = 1 + (k*37) % 150; j = 1 + ((k % 150)*(k % 150)*11 + k // 150) % 150; c = (k*7) % 11 - 5\n"
        "    add(c, i, j)\n"
        "    if k % 3 == 0: add(-c, j, i)\n"
        "for m in range(1, 151): add(m % 7 - 3, m, 151 - m)\n"
        "for m in range(1, 151): add(1, m, m)\n"
        "for k, c in sorted(d.items()):\n"
        "    if c != 0: print(repr(c), *k)\n");
    EXPECT_EQ(output(src), "");
    monomials want;
    for (const std::string &line : lines_of(command("python3 " + pyfile))) {
        std::istringstream w(line);
        double c;
        std::string a, b;
        w >> c >> a >> b;
        // This expression has products only, so each line carries two names and no swap is needed.
        want[{a, b}] = c;
    }
    ASSERT_GT(want.size(), 5000u);
    // All coefficients are small integers, which doubles hold exactly, so no tolerance is needed.
    EXPECT_EQ(mps_objective(slurp_file(mps)), want);
}

} // namespace
