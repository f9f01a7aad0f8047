/* nl_small.h: small problems for the .nl writer tests, given by their
 * columns, rows and entries, loaded into the fixture's problem pair. */
#ifndef NL_SMALL_H
#define NL_SMALL_H

#include "nl_fixture.h"

#include <tuple>

struct nl_small {
  std::vector<std::string> cols, rows;
  std::vector<double> lb, ub, obj;
  std::string types;                 /* one row type letter a row */
  std::vector<double> rhs, range;    /* range: empty for none */
  std::vector<std::tuple<int, int, double>> entries;   /* row, column, value */
  std::vector<std::tuple<int, int, double>> qobj;      /* objective triplets as loaded */
  std::vector<std::tuple<int, int, int, double>> qrows; /* row, column, column, value */
  std::vector<std::pair<int, char>> kinds;             /* integer columns: column, 'I' or 'B' */
  std::vector<std::tuple<char, int, double>> entities; /* type, column, limit */
  std::vector<std::pair<char, std::vector<int>>> sets; /* '1' or '2', member columns */
};

/* Loads the problem into f's optimizer problem and creates the SLP problem. */
void nl_load(NlFixture &f, TRNSprob o, TSLPprob *p, std::string *log, const nl_small &s);

#endif
