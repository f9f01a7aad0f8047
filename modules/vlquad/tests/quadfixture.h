/*
 * Test support for the quadratic-expressions module: the code generator's
 * fixture with vlquad and vltrns registered statically, files in the
 * test's scratch directory, the clp command line as the independent QP
 * solver (its barrier: the objective of an MPS file with QUADOBJ), and a
 * reader of the objective of MPS files (linear entries, constant, QUADOBJ)
 * as a dictionary of monomials.
 */
#ifndef VORLA_VLQUAD_TEST_FIXTURE_H
#define VORLA_VLQUAD_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../compiler/gen/tests/genfixture.h"

DSO_INIT vlquad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vltrns_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace quadtest {

/* Monomials: (a, b) with "" for none; ("", "") the constant. */
typedef std::map<std::pair<std::string, std::string>, double> monomials;

class QuadTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vlquad", vlquad_init), 0);
        ASSERT_EQ(TRNMregstatdso("vltrns", vltrns_init), 0);
    }
    std::string file(const std::string &name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
    static std::string slurp_file(const std::string &f)
    {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void write_file(const std::string &f, const std::string &text)
    {
        std::ofstream(f, std::ios::binary) << text;
    }
    /* The command's standard output. */
    static std::string command(const std::string &cmd)
    {
        std::string out;
        if (FILE *p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    /* The optimal objectives clp's barrier finds for the MPS files, in
     * order (NAN for a file without an optimum), from one run. */
    std::vector<double> clp_objectives(const std::vector<std::string> &mps)
    {
        std::string cmd = "clp";
        for (const std::string &m : mps)
            cmd += " -import " + m + " -barrier";
        cmd += " 2>&1";
        std::string out = command(cmd);
        std::vector<double> obj;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            const char *key = "Optimal objective ";
            if (line.compare(0, strlen(key), key) == 0)
                obj.push_back(atof(line.c_str() + strlen(key)));
            else if (line.find("nfeasible objective") != std::string::npos ||
                     line.find("Primal infeasible") != std::string::npos)
                obj.push_back(NAN);
        }
        return obj;
    }
};

/* The objective of an MPS text as monomials: entries of the row *OBJ* in
 * COLUMNS, minus its right-hand side, and QUADOBJ entries (x, y, v) as the
 * monomial x*y with v (a square with v/2). */
inline monomials mps_objective(const std::string &text)
{
    monomials m;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ' ' && line[0] != '*') {
            section = line.substr(0, line.find(' '));
            continue;
        }
        std::istringstream w(line);
        std::string a, b;
        double v = 0;
        if (!(w >> a >> b >> v))
            continue;
        if (section == "COLUMNS" && b == "*OBJ*")
            m[{"", a}] += v;
        else if (section == "RHS" && b == "*OBJ*")
            m[{"", ""}] -= v;
        else if (section == "QUADOBJ")
            m[{std::min(a, b), std::max(a, b)}] += a == b ? v / 2 : v;
    }
    for (auto it = m.begin(); it != m.end();)
        it = it->second == 0 ? m.erase(it) : std::next(it);
    return m;
}

inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

} // namespace quadtest

#endif
