/*
 * Test support: the sample instance p0033 (16 rows, 33 binary columns,
 * optimum 3089) as a data file indexed by number: OBJ(c), RHS(r) and the
 * matrix A(r, c) of its rows, all of type "<=". Row 16 has no terms.
 */
#ifndef VORLA_VLTRNS_TEST_P0033DATA_H
#define VORLA_VLTRNS_TEST_P0033DATA_H

#include <gtest/gtest.h>

#include <ctype.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace trnstest {

inline std::string p0033_data()
{
    std::ifstream f("/usr/share/coin/Data/Sample/p0033.mps");
    std::string line, sec, objrow;
    std::map<std::string, int> rown, coln;
    std::ostringstream obj, rhs, mat;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '*')
            continue;
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string s; in >> s;)
            w.push_back(s);
        if (!isspace((unsigned char)line[0])) {
            sec = w[0];
        } else if (sec == "ROWS" && w[0] != "N") {
            rown[w[1]] = (int)rown.size() + 1;
        } else if (sec == "ROWS") {
            objrow = w[1];
        } else if (sec == "COLUMNS" && w.size() >= 3 && w[1] != "'MARKER'") {
            if (!coln.count(w[0]))
                coln[w[0]] = (int)coln.size() + 1;
            for (size_t i = 1; i + 1 < w.size(); i += 2)
                (w[i] == objrow ? obj : mat)
                    << " (" << (w[i] == objrow ? "" : std::to_string(rown[w[i]]) + " ")
                    << coln[w[0]] << ") " << w[i + 1];
        } else if (sec == "RHS") {
            for (size_t i = 1; i + 1 < w.size(); i += 2)
                rhs << " (" << rown[w[i]] << ") " << w[i + 1];
        }
    }
    EXPECT_EQ(rown.size(), 16u);
    EXPECT_EQ(coln.size(), 33u);
    return "OBJ: [" + obj.str() + "]\nRHS: [" + rhs.str() + "]\nA: [" + mat.str() + "]\n";
}

/* Declarations and statements that read the data file named by the
 * parameter DATA and state the problem: x(c), Row(r), Cost. */
inline const char *p0033_model()
{
    return "parameters\n  DATA = \"\"\nend-parameters\n"
           "declarations\n"
           "  ROWS = 1..16\n  COLS = 1..33\n"
           "  OBJ: array(COLS) of real\n  RHS: array(ROWS) of real\n"
           "  A: dynamic array(ROWS, COLS) of real\n"
           "  x: array(COLS) of mpvar\n  Row: array(ROWS) of linctr\n  Cost: linctr\n"
           "end-declarations\n"
           "initializations from DATA\n  OBJ RHS A\nend-initializations\n"
           "forall(c in COLS) x(c) is_binary\n"
           "forall(r in ROWS) Row(r) := sum(c in COLS | exists(A(r,c))) A(r,c)*x(c) <= RHS(r)\n"
           "Cost := sum(c in COLS) OBJ(c)*x(c)\n";
}

} // namespace trnstest

#endif
