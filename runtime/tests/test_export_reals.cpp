/*
 * Reals in the LP text: the LP writer formats the "%g" family itself and
 * leaves other real formats to the stream's "%r". Whatever the path, every
 * coefficient and right-hand side must read exactly as the C library
 * prints the value with the run's real format, zero below the tolerance.
 * The oracle is snprintf with that format.
 */
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "linfixture.h"
#include "vlmatrix.h"

using namespace lintest;

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> tokens(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

std::string printed(const char *fmt, double zerotol, double v)
{
    if (fabs(v) <= zerotol)
        v = 0;
    char b[512];
    snprintf(b, sizeof b, fmt, v);
    std::string t = b;
    size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? t : t.substr(first); /* as a token */
}

/* Coefficients (never +-1: those print without a number), the objective's
 * constant and the row's right-hand sides. */
const double k_coefs[] = {2,      3.5,         -7,   1e-20,    999999, 1e6,     123456789,
                          -0.1,   1.0 / 3,     0x1p40, 1e15,   1e300,  4.25e-7, 65536.5,
                          2147483647.0, 2147483648.0, -9007199254740993.0};
const double k_rhs[] = {1234567, -0.0, 2.5e-14, -42, 1e16};

class ExportReals : public LinTest {
  protected:
    std::string dir;
    void SetUp() override
    {
        LinTest::SetUp();
        char tmpl[] = "/tmp/vlexprealXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        open_main();
    }
    void TearDown() override
    {
        unlink((dir + "/p.lp").c_str());
        rmdir(dir.c_str());
        LinTest::TearDown();
    }
    int export_lp(const std::string &name, void *obj)
    {
        push_p(obj);
        push_p(name.c_str());
        push_i(4); /* generated names */
        return scexportprob(ctx);
    }
};

TEST_F(ExportReals, EveryRealReadsAsTheRunFormatPrintsIt)
{
    std::vector<vlmpvar *> x;
    std::vector<std::pair<vlmpvar *, double>> row;
    for (double c : k_coefs) {
        x.push_back(var());
        row.push_back({x.back(), c});
    }
    for (double r : k_rhs) {
        std::vector<std::pair<vlmpvar *, double>> t = row;
        t.push_back({nullptr, -r});
        state_ctr(expr(t), CTR_LEQ);
    }
    std::vector<std::pair<vlmpvar *, double>> objt = row;
    objt.push_back({nullptr, 17.75});
    vllinctr *obj = make_ctr(expr(objt), CTR_FREE);

    const char *formats[] = {"%g", "%.10g", "%.17g", "%.1g", "%.0g", "%8.3f", "%e", "%.3G"};
    const double tolerances[] = {1e-13, 1e-6};
    for (const char *fmt : formats)
        for (double tol : tolerances) {
            ctx->realfmt = fmt;
            ctx->zerotol = tol;
            SCOPED_TRACE(std::string(fmt) + " zerotol " + std::to_string(tol));
            ASSERT_EQ(export_lp(dir + "/p", obj), 0);
            std::string text = slurp(dir + "/p.lp");
            vlmpproblem *pb = cur();
            std::map<std::string, double> coef_of;
            for (int32_t j = 0; j < pb->ncols; j++)
                for (size_t k = 0; k < x.size(); k++)
                    if (pb->colmap[j] == x[k])
                        coef_of[pb->colnames[j]] = k_coefs[k];
            ASSERT_EQ(coef_of.size(), x.size());

            std::vector<std::string> tk = tokens(text);
            std::vector<std::string> rhs, want_rhs;
            for (double r : k_rhs)
                want_rhs.push_back(printed(fmt, tol, r));
            int terms = 0;
            bool objconst = false;
            for (size_t i = 1; i < tk.size(); i++) {
                auto c = coef_of.find(tk[i]);
                if (i >= 2 && c != coef_of.end()) {
                    /* The sign is a token of its own, or glued to the
                     * number of a row's first term. */
                    std::string num = tk[i - 1], sign = "+";
                    if (tk[i - 2] == "+" || tk[i - 2] == "-")
                        sign = tk[i - 2];
                    else if (num[0] == '-')
                        sign = "-", num = num.substr(1);
                    else if (num == "-")
                        sign = "-", num = "";
                    EXPECT_EQ(num, printed(fmt, tol, fabs(c->second))) << tk[i];
                    EXPECT_EQ(sign, c->second < 0 ? "-" : "+") << tk[i];
                    terms++;
                }
                if (tk[i - 1] == "<=")
                    rhs.push_back(tk[i]);
                if (tk[i] == "_OBJCONST" && tk[i - 2] == "+") {
                    EXPECT_EQ(tk[i - 1], printed(fmt, tol, 17.75));
                    objconst = true;
                }
            }
            EXPECT_EQ(terms, (int)(6 * x.size())) << text;
            std::sort(rhs.begin(), rhs.end());
            std::sort(want_rhs.begin(), want_rhs.end());
            EXPECT_EQ(rhs, want_rhs) << text;
            EXPECT_TRUE(objconst) << text;
        }
    ctx->realfmt = nullptr;
    ctrdelref(ctx, obj);
}

} // namespace
