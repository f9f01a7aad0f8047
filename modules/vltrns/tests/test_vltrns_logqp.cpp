/*
 * Models with logical constraints (expanded by the package auxpak) and a
 * quadratic objective, checked against an enumeration of every integer
 * point written here: each leaf is evaluated exactly on integer data, the
 * constraints' logic combined as the language defines it, and the best
 * objective taken. The table holds small cases that went wrong (a
 * consequent the bounds make impossible, minimised and maximised; a
 * maximisation whose node relaxations the QP solver got wrong), and a
 * linear model whose only feasible point the search's tolerance missed
 * has a test of its own; the random models are
 * drawn from a fixed seed: 3 or 4 integer columns bounded by 8 to 12, two
 * logical constraints (implies, or, xor, and, at times under not) over
 * bounds, sums and differences, impossible consequents and equality
 * leaves among them, columns shared between the constraints, a separable
 * quadratic objective with one cross term (convex when minimised, concave
 * when maximised) or, for some, a linear one. Two models of other draws,
 * on whose node QPs the QP engine aborts, run in child processes (an
 * expected failure until the nodes avoid those aborts).
 */
#include "test_paths.h"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

/* A leaf: a.x <= rhs, >= rhs or = rhs over at most two columns. */
struct Leaf {
    int col[2];
    int coef[2]; /* coef[1] 0: a single column */
    char type;   /* 'L', 'G', 'E' */
    int rhs;
};

/* A logical constraint: op over two leaves, possibly negated. */
struct Logic {
    std::string op; /* "implies", "or", "xor", "and" */
    Leaf left, right;
    bool negated;
};

struct Model {
    std::string what;
    int n;
    int ub[4];
    std::vector<Logic> logic;
    bool maximise, quadratic;
    int q[4], lin[4]; /* q_j x_j^2 + lin_j x_j, signs already for the sense */
    int cross[2], crossq; /* crossq x_i x_j */
};

bool holds(const Leaf &l, const int *x)
{
    int act = l.coef[0] * x[l.col[0]] + l.coef[1] * x[l.col[1]];
    return l.type == 'L' ? act <= l.rhs : l.type == 'G' ? act >= l.rhs : act == l.rhs;
}

bool holds(const Logic &c, const int *x)
{
    bool a = holds(c.left, x), b = holds(c.right, x), v;
    if (c.op == "implies")
        v = !a || b;
    else if (c.op == "or")
        v = a || b;
    else if (c.op == "xor")
        v = a != b;
    else
        v = a && b;
    return c.negated ? !v : v;
}

double objective(const Model &m, const int *x)
{
    double f = m.crossq * x[m.cross[0]] * x[m.cross[1]];
    for (int j = 0; j < m.n; ++j)
        f += (m.quadratic ? m.q[j] * x[j] * x[j] : 0) + m.lin[j] * x[j];
    return f;
}

bool feasible(const Model &m, const int *x)
{
    for (const Logic &c : m.logic)
        if (!holds(c, x))
            return false;
    return true;
}

/* The best objective over every integer point of the box; NAN when no
 * point is feasible. */
double enumerate(const Model &m)
{
    double best = NAN;
    int x[4] = {0, 0, 0, 0};
    for (;;) {
        if (feasible(m, x)) {
            double f = objective(m, x);
            if (std::isnan(best) || (m.maximise ? f > best : f < best))
                best = f;
        }
        int j = 0;
        while (j < m.n && x[j] == m.ub[j])
            x[j++] = 0;
        if (j == m.n)
            return best;
        x[j]++;
    }
}

std::string var(int j) { return "x(" + std::to_string(j + 1) + ")"; }

std::string text(const Leaf &l)
{
    std::string s = (l.coef[0] == 1 ? "" : std::to_string(l.coef[0]) + "*") + var(l.col[0]);
    if (l.coef[1] != 0)
        s += (l.coef[1] > 0 ? " + " : " - ") +
             (std::abs(l.coef[1]) == 1 ? "" : std::to_string(std::abs(l.coef[1])) + "*") +
             var(l.col[1]);
    return "(" + s + (l.type == 'L' ? " <= " : l.type == 'G' ? " >= " : " = ") +
           std::to_string(l.rhs) + ")";
}

std::string text(const Logic &c)
{
    std::string inner = c.op == "implies" || c.op == "xor"
                            ? c.op + "(" + text(c.left) + ", " + text(c.right) + ")"
                            : "(" + text(c.left) + " " + c.op + " " + text(c.right) + ")";
    return c.negated ? "not(" + inner + ")" : inner;
}

std::string term(int coef, const std::string &what)
{
    if (coef == 0)
        return "";
    return (coef > 0 ? " + " : " - ") + std::to_string(std::abs(coef)) + "*" + what;
}

/* The model's source: the columns, the logical constraints, the objective
 * and one line with the MIP status, the objective and the point. */
std::string source(const Model &m)
{
    std::ostringstream s;
    s << "uses \"vlquad\", \"auxpak\"\n"
      << "declarations\n  x: array(1.." << m.n << ") of mpvar\n  L: array(1.."
      << m.logic.size() << ") of logctr\nend-declarations\n";
    for (int j = 0; j < m.n; ++j)
        s << var(j) << " is_integer\n" << var(j) << " <= " << m.ub[j] << "\n";
    for (size_t k = 0; k < m.logic.size(); ++k)
        s << "L(" << k + 1 << ") := " << text(m.logic[k]) << "\n";
    std::string f = "0";
    for (int j = 0; j < m.n; ++j) {
        if (m.quadratic)
            f += term(m.q[j], var(j) + "*" + var(j));
        f += term(m.lin[j], var(j));
    }
    f += term(m.crossq, var(m.cross[0]) + "*" + var(m.cross[1]));
    s << "setparam(\"TRNS_MAXNODE\", 20000)\n"
      << (m.maximise ? "maximize(" : "minimize(") << f << ")\n"
      << "write(getparam(\"TRNS_MIPSTATUS\"), \" \", strfmt(getobjval, 0, 9))\n"
      << "forall(j in 1.." << m.n << ") write(\" \", strfmt(getsol(x(j)), 0, 9))\n"
      << "writeln\n";
    return s.str();
}

Leaf random_leaf(std::mt19937 &g, const Model &m)
{
    auto pick = [&](int lo, int hi) { return lo + (int)(g() % (uint32_t)(hi - lo + 1)); };
    Leaf l;
    l.col[0] = pick(0, m.n - 1);
    l.col[1] = (l.col[0] + pick(1, m.n - 1)) % m.n;
    l.coef[0] = 1;
    int shape = pick(0, 9);
    l.type = shape < 4 ? 'L' : shape < 8 ? 'G' : 'E';
    int ub = m.ub[l.col[0]];
    if (pick(0, 2) == 0) {
        /* a bound, a fifth of them beyond the column's range (a leaf that
         * can never hold, or always) */
        l.coef[1] = 0;
        l.rhs = pick(0, 4) == 0 ? ub + pick(1, 6) : pick(1, ub - 1);
    } else {
        l.coef[1] = pick(0, 1) ? 1 : -1;
        int hi = ub + m.ub[l.col[1]];
        l.rhs = l.coef[1] > 0 ? pick(2, hi - 2) : pick(-4, 4);
        if (pick(0, 5) == 0)
            l.rhs = l.coef[1] > 0 ? hi + pick(1, 5) : ub + pick(1, 5);
    }
    return l;
}

Model random_model(std::mt19937 &g, int k)
{
    auto pick = [&](int lo, int hi) { return lo + (int)(g() % (uint32_t)(hi - lo + 1)); };
    static const char *ops[] = {"implies", "or", "xor", "and"};
    Model m;
    m.what = "random model " + std::to_string(k);
    m.n = pick(3, 4);
    for (int j = 0; j < m.n; ++j)
        m.ub[j] = pick(8, 12);
    for (int c = 0; c < 2; ++c) {
        Logic l;
        l.op = ops[pick(0, 3)];
        l.left = random_leaf(g, m);
        l.right = random_leaf(g, m);
        l.negated = pick(0, 5) == 0;
        m.logic.push_back(l);
    }
    m.maximise = pick(0, 1) == 1;
    m.quadratic = pick(0, 4) != 0;
    int sign = m.maximise ? -1 : 1; /* convex when minimised, concave when maximised */
    for (int j = 0; j < m.n; ++j) {
        m.q[j] = sign * pick(1, 3);
        m.lin[j] = sign * -pick(0, 2 * std::abs(m.q[j]) * m.ub[j]);
    }
    m.cross[0] = pick(0, m.n - 1);
    m.cross[1] = (m.cross[0] + pick(1, m.n - 1)) % m.n;
    /* |crossq| <= min(|q_i|, |q_j|) keeps the objective's sign definite;
     * a linear model takes none */
    int most = std::min(std::abs(m.q[m.cross[0]]), std::abs(m.q[m.cross[1]]));
    m.crossq = m.quadratic ? (pick(0, 1) ? 1 : -1) * pick(1, most) : 0;
    return m;
}

/* The smallest models users met. x1 <= 1 makes the consequent x1 >= 7
 * impossible, so x2 <= 10 must fail: x2 = 11 (121). */
std::vector<Model> reported()
{
    Model a;
    a.what = "implies(x2 <= 10, x1 >= 7), x1 <= 1, minimise x2^2";
    a.n = 2;
    a.ub[0] = 1, a.ub[1] = 12;
    a.logic = {{"implies", {{1, 0}, {1, 0}, 'L', 10}, {{0, 0}, {1, 0}, 'G', 7}, false}};
    a.maximise = false, a.quadratic = true;
    a.q[0] = 0, a.q[1] = 1, a.lin[0] = a.lin[1] = 0;
    a.cross[0] = 0, a.cross[1] = 1, a.crossq = 0;
    /* the same maximised with a concave objective: x2 is as near 3 as
     * the implication allows (x2 = 11, -64) */
    Model b = a;
    b.what = "the same maximising -(x2 - 3)^2";
    b.maximise = true;
    b.q[1] = -1, b.lin[1] = 6;
    /* a maximisation whose node relaxations the barrier could not solve
     * and the QP primal ended "optimal" far from their optimum: x3 = 9,
     * x1 + x2 <= 12, best at (0, 2, 9, 10), 79 */
    Model c;
    c.what = "(x3 = 9) and (x1 - x3 <= 10), implies(x3 <= 14, x1 + x2 <= 12), maximised";
    c.n = 4;
    c.ub[0] = 8, c.ub[1] = 8, c.ub[2] = 10, c.ub[3] = 10;
    c.logic = {{"and", {{2, 0}, {1, 0}, 'E', 9}, {{0, 2}, {1, -1}, 'L', 10}, false},
               {"implies", {{2, 0}, {1, 0}, 'L', 14}, {{0, 1}, {1, 1}, 'L', 12}, false}};
    c.maximise = true, c.quadratic = true;
    c.q[0] = -2, c.q[1] = -2, c.q[2] = -2, c.q[3] = -1;
    c.lin[0] = 0, c.lin[1] = 7, c.lin[2] = 15, c.lin[3] = 20;
    c.cross[0] = 2, c.cross[1] = 0, c.crossq = -1;
    return {a, b, c};
}

/* Two models from the same draw (other seeds) on whose node QPs the QP
 * engine itself stops the process: its barrier ("dual off to infinity")
 * and its QP primal (an assertion on its final status). */
std::vector<Model> engine_aborts()
{
    Model a;
    a.what = "xor(x2 + x1 >= 5, x4 + x1 <= 12), xor(x1 - x3 >= 13, x1 <= 3), maximised";
    a.n = 4;
    a.ub[0] = 8, a.ub[1] = 9, a.ub[2] = 10, a.ub[3] = 12;
    a.logic = {{"xor", {{1, 0}, {1, 1}, 'G', 5}, {{3, 0}, {1, 1}, 'L', 12}, false},
               {"xor", {{0, 2}, {1, -1}, 'G', 13}, {{0, 0}, {1, 0}, 'L', 3}, false}};
    a.maximise = true, a.quadratic = true;
    a.q[0] = -3, a.q[1] = -1, a.q[2] = -2, a.q[3] = -1;
    a.lin[0] = 21, a.lin[1] = 15, a.lin[2] = 8, a.lin[3] = 15;
    a.cross[0] = 2, a.cross[1] = 1, a.crossq = 1;
    Model b;
    b.what = "xor(x1 + x3 >= 8, x2 + x3 <= 16), not(xor(x1 + x3 >= 26, x1 = 7)), minimised";
    b.n = 3;
    b.ub[0] = 11, b.ub[1] = 8, b.ub[2] = 10;
    b.logic = {{"xor", {{0, 2}, {1, 1}, 'G', 8}, {{1, 2}, {1, 1}, 'L', 16}, false},
               {"xor", {{0, 2}, {1, 1}, 'G', 26}, {{0, 0}, {1, 0}, 'E', 7}, true}};
    b.maximise = false, b.quadratic = true;
    b.q[0] = 2, b.q[1] = 2, b.q[2] = 1;
    b.lin[0] = -37, b.lin[1] = -14, b.lin[2] = -8;
    b.cross[0] = 0, b.cross[1] = 1, b.crossq = 1;
    return {a, b};
}

class VltrnsLogQp : public TrnsTest {
  protected:
    void SetUp() override
    {
        TrnsTest::SetUp();
        TRNMsetdsopath(VORLA_DSO_DIR);
    }
    /* Runs the model and checks its answer against the enumeration. */
    void check(const Model &m)
    {
        SCOPED_TRACE(m.what);
        std::string src = source(m);
        SCOPED_TRACE(src);
        double opt = enumerate(m);
        gentest::Result r = run(trnsmodel(src));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::istringstream in(r.out);
        int status = 0;
        double obj = 0, v[4] = {0, 0, 0, 0};
        in >> status >> obj;
        for (int j = 0; j < m.n; ++j)
            in >> v[j];
        ASSERT_FALSE(in.fail()) << r.out;
        if (std::isnan(opt)) {
            EXPECT_EQ(status, 5) << r.out; /* TRNS_MIP_INFEAS */
            return;
        }
        ASSERT_EQ(status, 6) << r.out; /* TRNS_MIP_OPTIMAL */
        EXPECT_NEAR(obj, opt, 1e-6 * std::max(1.0, std::fabs(opt))) << r.out;
        int x[4] = {0, 0, 0, 0};
        for (int j = 0; j < m.n; ++j) {
            x[j] = (int)std::lround(v[j]);
            EXPECT_NEAR(v[j], x[j], 1e-6) << r.out;
        }
        EXPECT_TRUE(feasible(m, x)) << r.out;
        EXPECT_NEAR(objective(m, x), obj, 1e-6 * std::max(1.0, std::fabs(opt))) << r.out;
    }
};

} // namespace

TEST_F(VltrnsLogQp, ReportedModelsReachTheEnumerationsOptimum)
{
    for (const Model &m : reported())
        check(m);
}

/* Each model in a child process of its own, since the engine's abort
 * ends the process: the child's checks decide its exit status. */
TEST_F(VltrnsLogQp, ModelsWhoseNodeQpsStopTheQpEngineReachTheOptimum)
{
    for (const Model &m : engine_aborts()) {
        SCOPED_TRACE(m.what);
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            check(m);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        /* the child's run took the next output file's name: the next
         * child takes the one after (it would read this child's output
         * before its own) */
        ++runs;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
}

TEST_F(VltrnsLogQp, RandomModelsReachTheEnumerationsOptimum)
{
    std::mt19937 g(98);
    for (int k = 0; k < 150; ++k)
        check(random_model(g, k));
}

/* A linear model whose only feasible point is (1, 0, 0) (x2 = 1 would need
 * x1 >= 1.5; then the equality leaves x3 = 0), where the exclusive or
 * holds: the search ends optimal there, never without a solution. */
TEST_F(VltrnsLogQp, FeasibleLinearModelEndsOptimalAtItsOnlyPoint)
{
    gentest::Result r = run(trnsmodel(
        "uses \"auxpak\"\n"
        "declarations\n  x: array(1..3) of mpvar\n  L: logctr\nend-declarations\n"
        "x(1) <= 1\nx(2) is_binary\nx(3) <= 4\n2*x(1) - 3*x(2) >= 0\n"
        "x(1) + x(2) - 3*x(3) = 1\n"
        "L := xor(implies(3*x(1) + 2*x(2) - 3*x(3) <= 3, - x(1) - 2*x(2) - x(3) >= 1), "
        "(x(1) - x(3) <= 5) or (x(1) + 2*x(2) + 2*x(3) = 1))\n"
        "minimize(3*x(1) - 4*x(2) + 3*x(3))\n"
        "writeln(getparam(\"TRNS_MIPSTATUS\"), \" \", getobjval, \" \", getsol(x(1)), \" \", "
        "getsol(x(2)), \" \", getsol(x(3)))\n"));
    ASSERT_EQ(r.rc, 0) << r.msgs;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "6 3 1 0 0\n");
}
