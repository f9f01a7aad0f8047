/* Problem files of the matrix tools' tests: the sample MPS instances, an
 * infeasible LP of our own, a gzip compressed copy, and an independent
 * reading of an MPS file's COLUMNS and RHS sections (the oracle of the
 * statistics, the grid and the picture). */
#ifndef QEN_TESTS_MATRIX_FIXTURES_H
#define QEN_TESTS_MATRIX_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "trns.h"

namespace qen_test {

#define QEN_SAMPLES "/usr/share/coin/Data/Sample/"

/* infeasible: r1 needs x + y >= 4 while r2 and r3 hold x <= 1, y <= 2;
   r4 is a range row that takes no part */
inline const char *infeasibleLp() {
  return "\\ three rows that cannot hold together\n"
         "Minimize\n obj: x + 2 y + z\n"
         "Subject To\n r1: x + y >= 4\n r2: x <= 1\n r3: y <= 2\n r4: -5 <= x - z <= 5\n"
         "End\n";
}

struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/qen_matrix_XXXXXX";
    path = mkdtemp(t) ? t : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string write(const std::string &name, const std::string &text) const {
    std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string gzip(const std::string &name, const std::string &text) const {
    /* the gzip command line makes the compressed file */
    std::string plain = write(name + ".plain", text), p = path + "/" + name;
    EXPECT_EQ(std::system(("gzip -n -c '" + plain + "' > '" + p + "'").c_str()), 0);
    return p;
  }
};

inline std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

/* COLUMNS entries (column, row, value) and RHS values of a free-form MPS
   file without markers, read here line by line */
struct MpsEntries {
  std::vector<std::string> rows, cols;  /* in order of appearance */
  std::string objective;
  std::vector<std::pair<std::pair<int, int>, double>> coefs;  /* (col, row) */
  std::vector<double> objCoefs, rhs;
};

inline MpsEntries readMps(const std::string &path) {
  MpsEntries m;
  std::istringstream in(slurp(path));
  std::string line, section;
  std::map<std::string, int> rowAt, colAt;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '*') continue;
    std::istringstream f(line);
    std::vector<std::string> w;
    for (std::string t; f >> t;) w.push_back(t);
    if (line[0] != ' ') {
      section = w.empty() ? "" : w[0];
      continue;
    }
    if (section == "ROWS" && w.size() == 2) {
      if (w[0] == "N" && m.objective.empty()) m.objective = w[1];
      else {
        rowAt[w[1]] = (int)m.rows.size();
        m.rows.push_back(w[1]);
      }
    } else if (section == "COLUMNS") {
      if (!colAt.count(w[0])) {
        colAt[w[0]] = (int)m.cols.size();
        m.cols.push_back(w[0]);
      }
      for (size_t k = 1; k + 1 < w.size(); k += 2) {
        double v = std::atof(w[k + 1].c_str());
        if (w[k] == m.objective) m.objCoefs.push_back(v);
        else m.coefs.push_back({{colAt[w[0]], rowAt[w[k]]}, v});
      }
    } else if (section == "RHS") {
      for (size_t k = 1; k + 1 < w.size(); k += 2)
        if (w[k] != m.objective) m.rhs.push_back(std::atof(w[k + 1].c_str()));
    }
  }
  return m;
}

class TrnsLibrary : public ::testing::Test {
protected:
  TRNSprob p = nullptr;
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TRNScreateprob(&p), 0);
  }
  void TearDown() override {
    if (p) TRNSdestroyprob(p);
    TRNSfree();
  }
};

} // namespace qen_test

#endif
