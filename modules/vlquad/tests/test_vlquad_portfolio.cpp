/*
 * A Markowitz portfolio through the quadratic road: twenty assets, a
 * covariance matrix and expected returns from a data file, three assets
 * bounded to zero. The QP's optimum must be the one clp finds for the same
 * problem written by this test as an MPS file with QUADOBJ, getsol of the
 * risk expression must be its value at the weights, and the weights must
 * be feasible. With at most five assets (binary choices, a MIQP) the
 * optimum must be that of the brute-force enumeration of five-asset
 * subsets, each subset's QP solved by clp.
 */
#include "quadfixture.h"

#include <algorithm>

namespace {

using namespace quadtest;

const int N = 20;
const double TARGET = 0.09;
const int ZERO[] = {4, 8, 12}; /* assets bounded to zero (1-based) */

struct data {
    double ret[N];
    double cov[N][N];
};

/* A factor model: three factors and a specific risk, rounded to 1e-6. */
data make_data()
{
    data d;
    uint32_t s = 12345;
    auto rnd = [&] {
        s = s * 1103515245u + 12345u;
        return (double)((s >> 8) & 0xFFFF) / 65535.0;
    };
    double b[N][3];
    for (int i = 0; i < N; i++) {
        for (int f = 0; f < 3; f++)
            b[i][f] = (rnd() - 0.5) * 0.6;
        d.ret[i] = std::round((0.02 + 0.13 * rnd()) * 1e4) / 1e4;
    }
    for (int i = 0; i < N; i++)
        for (int j = 0; j < N; j++) {
            double v = 0;
            for (int f = 0; f < 3; f++)
                v += b[i][f] * b[j][f];
            d.cov[i][j] = std::round(v * 1e6) / 1e6;
        }
    for (int i = 0; i < N; i++)
        d.cov[i][i] += std::round((0.01 + 0.04 * rnd()) * 1e6) / 1e6;
    return d;
}

std::string data_text(const data &d)
{
    std::ostringstream o;
    o.precision(17);
    o << "RET: [";
    for (int i = 0; i < N; i++)
        o << d.ret[i] << " ";
    o << "]\nCOV: [";
    for (int i = 0; i < N; i++)
        for (int j = 0; j < N; j++)
            o << "(" << i + 1 << " " << j + 1 << ") " << d.cov[i][j] << " ";
    o << "]\nZERO: [";
    for (int z : ZERO)
        o << z << " ";
    o << "]\n";
    return o.str();
}

const char *k_model = R"(model Portfolio
uses "vlquad", "vltrns"
parameters
  DATA = "port.dat"
  MAXN = 0
  TARGET = 0.09
end-parameters
declarations
  A = 1..20
  RET: array(A) of real
  COV: array(A, A) of real
  ZERO: set of integer
  w, b: array(A) of mpvar
  Risk: qexp
end-declarations
initializations from DATA
  RET COV ZERO
end-initializations
setparam("realfmt", "%.15g")
sum(i in A) w(i) = 1
sum(i in A) RET(i)*w(i) >= TARGET
forall(i in ZERO) w(i) <= 0
Risk := sum(i in A, j in A) COV(i, j)*w(i)*w(j)
if MAXN > 0 then
  forall(i in A) do
    b(i) is_binary
    w(i) <= b(i)
  end-do
  sum(i in A) b(i) <= MAXN
end-if
minimize(Risk)
writeln(getprobstat)
writeln(getobjval)
writeln(getsol(Risk))
forall(i in A) writeln(getsol(w(i)))
end-model
)";

/* The QP of the assets in `use' as MPS text (columns a1..a20). */
std::string portfolio_mps(const data &d, const std::vector<int> &use)
{
    std::ostringstream o;
    o.precision(17);
    o << "NAME          PORT\nROWS\n N  RISK\n E  BUDGET\n G  RETURN\nCOLUMNS\n";
    for (int i : use)
        o << "    a" << i + 1 << "  BUDGET  1\n    a" << i + 1 << "  RETURN  " << d.ret[i]
          << "\n";
    o << "RHS\n    RHS  BUDGET  1\n    RHS  RETURN  " << TARGET << "\nBOUNDS\n";
    for (int z : ZERO)
        if (std::find(use.begin(), use.end(), z - 1) != use.end())
            o << " UP BND  a" << z << "  0\n";
    /* w'Cw is 1/2 w'(2C)w; an entry below the diagonal stands for both */
    o << "QUADOBJ\n";
    for (size_t a = 0; a < use.size(); a++)
        for (size_t b = a; b < use.size(); b++)
            o << "    a" << use[a] + 1 << "  a" << use[b] + 1 << "  "
              << 2 * d.cov[use[a]][use[b]] << "\n";
    o << "ENDATA\n";
    return o.str();
}

struct answer {
    int status = -1;
    double obj = 0, risk = 0;
    std::vector<double> w;
};

answer parse(const std::string &out)
{
    answer a;
    std::vector<std::string> l = lines_of(out);
    if (l.size() != 3 + N)
        return a;
    a.status = atoi(l[0].c_str());
    a.obj = atof(l[1].c_str());
    a.risk = atof(l[2].c_str());
    for (int i = 0; i < N; i++)
        a.w.push_back(atof(l[3 + (size_t)i].c_str()));
    return a;
}

class Portfolio : public QuadTest {
  protected:
    void SetUp() override
    {
        QuadTest::SetUp();
        d = make_data();
        datafile = file("port.dat");
        write_file(datafile, data_text(d));
    }
    answer solve(int maxn)
    {
        std::string params = "DATA=" + datafile + ",MAXN=" + std::to_string(maxn);
        return parse(output(k_model, params.c_str()));
    }
    /* Weights feasible, at most maxn of them positive, risk its value. */
    void check_point(const answer &a, int maxn)
    {
        double sum = 0, ret = 0, risk = 0;
        int used = 0;
        for (int i = 0; i < N; i++) {
            EXPECT_GE(a.w[i], -1e-7) << i;
            sum += a.w[i];
            ret += d.ret[i] * a.w[i];
            used += a.w[i] > 1e-7;
            for (int j = 0; j < N; j++)
                risk += d.cov[i][j] * a.w[i] * a.w[j];
        }
        for (int z : ZERO)
            EXPECT_NEAR(a.w[z - 1], 0, 1e-7);
        EXPECT_NEAR(sum, 1, 1e-6);
        EXPECT_GE(ret, TARGET - 1e-6);
        if (maxn) {
            EXPECT_LE(used, maxn);
        }
        EXPECT_NEAR(a.risk, risk, 1e-9 * (1 + risk)); /* getsol of the expression */
        EXPECT_NEAR(a.obj, risk, 1e-7 * (1 + risk));
    }
    data d;
    std::string datafile;
};

TEST_F(Portfolio, QpSolvesToTheOptimumClpFindsForItsMpsFile)
{
    answer a = solve(0);
    ASSERT_EQ(a.status, 2) << "optimal";
    check_point(a, 0);
    std::vector<int> all;
    for (int i = 0; i < N; i++)
        all.push_back(i);
    std::string mps = file("port.mps");
    write_file(mps, portfolio_mps(d, all));
    std::vector<double> clp = clp_objectives({mps});
    ASSERT_EQ(clp.size(), 1u);
    EXPECT_NEAR(a.obj, clp[0], 1e-6 * (1 + std::fabs(clp[0])));
}

TEST_F(Portfolio, CardinalityLimitSolvesToTheBestFiveAssetSubset)
{
    answer a = solve(5);
    ASSERT_EQ(a.status, 2) << "optimal";
    check_point(a, 5);
    /* a return target can only be easier with more assets, so the best
     * portfolio of at most five is the best of exactly five */
    std::vector<int> free;
    for (int i = 0; i < N; i++)
        if (std::find(std::begin(ZERO), std::end(ZERO), i + 1) == std::end(ZERO))
            free.push_back(i);
    std::vector<std::string> files;
    std::vector<bool> pick(free.size(), false);
    std::fill(pick.begin(), pick.begin() + 5, true);
    int n = 0;
    do {
        std::vector<int> use;
        for (size_t k = 0; k < free.size(); k++)
            if (pick[k])
                use.push_back(free[k]);
        std::string f = file("s" + std::to_string(n++) + ".mps");
        write_file(f, portfolio_mps(d, use));
        files.push_back(f);
    } while (std::prev_permutation(pick.begin(), pick.end()));
    double best = INFINITY;
    for (size_t k = 0; k < files.size(); k += 400) {
        std::vector<std::string> part(files.begin() + (long)k,
                                      files.begin() + (long)std::min(files.size(), k + 400));
        std::vector<double> obj = clp_objectives(part);
        for (double o : obj)
            if (!std::isnan(o))
                best = std::min(best, o);
    }
    ASSERT_TRUE(std::isfinite(best));
    EXPECT_NEAR(a.obj, best, 1e-6 * (1 + std::fabs(best)));
}

} // namespace
