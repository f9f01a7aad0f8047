/* mem_problem.h: an in-memory problem for the graph tests: columns with
 * bounds and types, rows with type, right-hand side, range, linear
 * coefficients and quadratic terms, SLP coefficients whose formulas are
 * written in postfix words ("x 2 ^", ") x EXP"), controls, initial values
 * and a message log, all behind the graph's host table. */
#ifndef SLPG_MEM_PROBLEM_H
#define SLPG_MEM_PROBLEM_H

#include "graph.h"

#include <map>
#include <string>
#include <vector>

struct mem_problem {
  struct col { std::string name; double lb, ub; char type; int aug; };
  struct row {
    char type; double rhs, range;
    std::vector<std::pair<int, double>> lin;             /* 0-based column */
    std::vector<std::pair<std::pair<int, int>, double>> quad;
    int skip;                                              /* augmentation/free */
  };
  struct coef { int row, col, start; };                    /* 1-based, token start */
  std::vector<col> cols;
  std::vector<row> rows;
  std::vector<coef> coefs;
  std::vector<slpf::slp_token> tokens{slpf::slp_token{}};  /* position 0 unused */
  std::map<int, int> ints;
  std::map<int, double> dbls;
  std::map<int, double> ivs;                               /* 1-based column: value */
  std::map<int, int> vars;                                 /* 1-based column: has iv */
  double feastol = 1e-6;
  double clock = 0;
  std::vector<std::string> log;
  std::vector<std::string> changes;                        /* "c L v" */
  int fail_coltype = 0;
  slpg::slpg_host host;
  slpg::slpg_problem prob;

  mem_problem();
  ~mem_problem();
  int add_col(const std::string &name, double lb, double ub, char type = 'C');
  int add_row(char type, double rhs, double range = 0);   /* 1-based row */
  void lin(int row, const std::string &col, double a);
  void quad(int row, const std::string &c1, const std::string &c2, double q);
  /* postfix words: numbers, column names, operators + - * / ^ ~ (negate),
   * ")" (argument marker), "," and internal function names in capitals */
  int add_coef(int row, const std::string &col, const std::string &postfix);
  int colno(const std::string &name) const;                /* 1-based, 0 absent */
  bool logged(const std::string &text) const;
};

/* postfix tokens (ended by an end token) of the words, columns by name */
std::vector<slpf::slp_token> postfix(const mem_problem &m, const std::string &words);

#endif
