/*
 * Test support for the nonlinear-expressions module: the code generator's
 * fixture with vlnl and vltrns registered statically, python3 as the
 * oracle (a script's standard output), and the parse of lines of numbers
 * that the models and the scripts print.
 */
#ifndef VORLA_VLNL_TEST_FIXTURE_H
#define VORLA_VLNL_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../compiler/gen/tests/genfixture.h"

DSO_INIT vlnl_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vltrns_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace nltest {

class NlTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vlnl", vlnl_init), 0);
        ASSERT_EQ(TRNMregstatdso("vltrns", vltrns_init), 0);
    }
    /* The standard output of python3 running the script. */
    std::string python(const std::string &script)
    {
        std::string f = dir + "/oracle.py";
        std::ofstream(f, std::ios::binary) << script;
        made.push_back(f);
        std::string out;
        if (FILE *p = popen(("python3 " + f + " 2>&1").c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            pclose(p);
        }
        return out;
    }
};

/* The lines of a text. */
inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

/* A relative comparison that accepts both values being huge or tiny. */
inline bool close(double a, double b, double rel)
{
    return std::fabs(a - b) <= rel * (1 + std::fabs(a) + std::fabs(b));
}

} // namespace nltest

#endif
