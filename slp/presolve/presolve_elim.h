/* presolve_elim.h: the files of the eliminations by substitution among
 * themselves: the chosen eliminations and the steps that act on them. */
#ifndef SLP_PRESOLVE_ELIM_H
#define SLP_PRESOLVE_ELIM_H

#include "presolve.h"
#include "../coef/coef.h"

#include <vector>

/* Codes of the controls and attributes read or written here. */
enum {
  SLP_E_ELIMTOL = 12206, SLP_E_ELIMINATIONS = 12090, SLP_E_PRESOLVELEVEL = 12402,
  SLP_E_STATE = 12062
};
/* Marks of the eliminations in the records. */
#define SLP_ELIM_FORMULA 0x10000   /* formula: substitution formula of a column */
#define SLP_ELIM_ROW 0x100000      /* row status: eliminated row */
#define SLP_ELIM_COL 0x80000       /* column flags: eliminated column */

/* One chosen elimination: column col1 defined through row row1 (both
 * 1-based) with the pivot coefficient of the column in that row. */
struct slp_elim_choice {
  int row1, col1;
  double pivot;
  int formula = 0;    /* the substitution formula, once stored */
};

/* The work of one call. */
struct slp_elim_work {
  std::vector<slp_elim_choice> chosen;
  std::vector<int> subst;        /* per column: substitution formula, 0 none */
  std::vector<char> elim_row;    /* per row: eliminated */
  int formula_size = 0;          /* tokens of the substitution formulas */
  int linear_subst = 0;          /* linear entries moved into formulas */
  int formula_subst = 0;         /* column tokens replaced */
};

/* the choice of the eliminations in cascade order (presolve_elim_choice.cpp) */
int slp_elim_choose(TSLPprob p, slp_elim_work *w);
/* the substitution formulas, linear and formula substitutions, and the
 * removal of the eliminated rows and columns (presolve_elim_subst.cpp) */
int slp_elim_define(TSLPprob p, slp_elim_work *w);
int slp_elim_substitute(TSLPprob p, slp_elim_work *w);
int slp_elim_release_vars(TSLPprob p, slp_elim_work *w);
int slp_elim_remove(TSLPprob p, slp_elim_work *w);
/* the row as a postfix formula in store tokens (presolve_elim_row.cpp) */
int slp_row_formula_tokens(TSLPprob p, int row1, std::vector<ftok> &out);
/* the SLP-variable property removed from columns, 0-based (slp_vars.cpp) */
int slp_delvars(TSLPprob p, int count, const int *cols);
/* the row as a postfix formula in the user token form, ended by an end
 * token at *count (presolve_elim_row.cpp) */
int slp_get_row_matrix(TSLPprob p, int row1, int *types, double *values, int *count);
/* store tokens as user arrays (type, value) ended by an end token */
void slp_elim_user_tokens(const std::vector<ftok> &t, std::vector<int> &types,
                          std::vector<double> &values);

#endif
