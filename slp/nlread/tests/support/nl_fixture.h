/* nl_fixture.h: the fixture of the .nl reader and solution-file tests: the
 * libraries initialised per test, an SLP problem on an empty optimizer
 * problem with its messages recorded, files in a fresh directory, and the
 * folder's routes table put back after each test. Also the fixtures: the
 * published HS071 problem and a small linear maximisation, as .nl text and
 * in the binary form (written by a builder from the same items). */
#ifndef NL_FIXTURE_H
#define NL_FIXTURE_H

#include "../../nlread.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class NlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string &name) const;
  std::string write(const std::string &name, const std::string &bytes) const;
  int read(const std::string &bytes, const std::string &name = "t.nl");
  int said(const std::string &part) const;   /* messages holding part */
  std::string messages() const;
  int cols() const;
  int rows() const;
  std::string rowtypes() const;
  std::vector<double> rhs() const;
  std::vector<double> range() const;
  std::vector<double> lb() const;
  std::vector<double> ub() const;
  std::vector<double> obj() const;
  std::string coltypes() const;
  double coef(int row, int col) const;
  /* the formula of the coefficient in row and the "=" column as text */
  std::string formula(int row) const;
  /* every coefficient (row, tokens) as parsed arrays */
  std::vector<std::pair<int, std::vector<double>>> coefficients() const;
  int iattr(int code) const;
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  std::string dir;
  slp_nlread_routes saved;
};

/* A binary .nl file: the text header, then items as stored. */
struct NlBinary {
  std::string bytes;
  explicit NlBinary(const std::string &header) : bytes(header) {}
  NlBinary &c(char ch) { bytes += ch; return *this; }
  NlBinary &i(int v) { bytes.append((const char *)&v, 4); return *this; }
  NlBinary &d(double v) { bytes.append((const char *)&v, 8); return *this; }
  NlBinary &s(short v) { bytes.append((const char *)&v, 2); return *this; }
};

extern const char *const hs071_header;   /* header lines, letter 'g' */
std::string hs071_text();
std::string hs071_binary();
std::string linear_text();
/* a header for n variables and m constraints with the letter given */
std::string nl_header(char letter, int n, int m, int common = 0, const char *line7 = "0 0 0 0 0");

/* The test stand-in of the .nl writer's map routine: the written columns
 * and rows of a problem that is not constructed and has no global
 * entities. */
int nl_stand_in_prepare_maps(TSLPprob p, int *marks, int *rows_written, int *, int *, int *, int *,
                             int *, int *var_index, int *con_index, int keep_free);

#endif
