/* inst_test_util.h: the fixture of the instance tests: the libraries
 * initialised per test, a small optimizer problem with named columns, an
 * SLP problem over it, user functions of the test library, token runs put
 * into the token store by hand, and recorded messages. */
#ifndef INST_TEST_UTIL_H
#define INST_TEST_UTIL_H

#include "../../instances.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace itest {
using slpf::slp_token;
slp_token col(int c);                 /* column, 1-based */
slp_token num(double v);
slp_token op(int code);
slp_token br();                       /* the bracket before a call's arguments */
slp_token colon();
slp_token sep();                      /* a delimiter other than the colon */
slp_token uf(int n);
slp_token ifn(int n);
slp_token xv(int n);
slp_token str(int handle);
enum { NEG = 1, POW = 2, TIMES = 3, DIVIDE = 4, PLUS = 5, MINUS = 6 };
/* argument-type word: 3 in slot s (bits 3s..3s+2; slot 0 the values) */
inline int slot3(int s) { return 3 << (3 * s); }
}  // namespace itest

struct InstMessage {
  std::string text;
  int type;
};

class InstTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* ncols columns x1.. (or the given names) and nrows rows r1.. of type N */
  void make(int ncols, int nrows = 1, const std::vector<std::string> &names = {});
  /* a coefficient of the formula text at 0-based row and column */
  int coef(int row, int col, const char *text);
  /* the column list of every coefficient formula in "FormValue", as the
   * analyse phase of construction leaves it (item start + k: k-th column) */
  void column_lists();
  double eval(int formula);                 /* at the columns' current values */
  void set_x(int col1, double v);
  /* a user function of the test library (entry name) with the given
   * argument-type word and flags ORed into its type word; its number */
  int function(const char *entry, int argtype, int flags = 0);
  /* the tokens appended to the token store with an end token; the
   * position of the first */
  int put(const std::vector<slpf::slp_token> &t);
  /* the token at a position */
  slpf::slp_token &tok(int pos);
  int find();                           /* slp_construct_find_instances */
  int string_handle(const char *s);     /* a text in the string store */
  bool logged(const std::string &part) const;
  std::vector<InstMessage> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
