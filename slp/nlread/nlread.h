/* nlread.h: the .nl reader (text and binary), the AMPL solution file and
 * its name map, and the augmentation predicates. Rows and columns of the
 * reader's working data are 0-based; the predicates take 1-based numbers
 * like the records they look at. */
#ifndef SLP_NLREAD_H
#define SLP_NLREAD_H

#include "slp_internal.h"

#include <cstdio>
#include <string>
#include <vector>

/* ---- entry points ---- */
int slp_read_nl_file(TSLPprob p, const char *file);
int slp_writeamplsol(TSLPprob p, const char *file, const char *flags);
int slp_readamplsol(TSLPprob p, const char *file, const char *flags);
bool slp_column_is_augmentation(TSLPprob p, int col, int flags, int mask);
int slp_row_is_augmentation_or_free(TSLPprob p, int row, int flags, int mask, int *out);

/* ---- the input window (nl_input.cpp) ---- */
struct slp_nl_input {
  FILE *f = nullptr;
  unsigned char buf[1000];
  int pos = 0, fill = 0;
  bool binary = false;
  bool failed = false;   /* a read error of the file */
};
/* Next byte without taking it; false at the end of the data. */
bool slp_nl_peek(slp_nl_input *in, int *c);
bool slp_nl_get(slp_nl_input *in, int *c);
/* Tokenizers: 0, or 1 after an error (message printed where the reader
 * names one). */
int slp_nl_read_int(TSLPprob p, slp_nl_input *in, int *v);
int slp_nl_read_double(TSLPprob p, slp_nl_input *in, double *v);
int slp_nl_read_char(TSLPprob p, slp_nl_input *in, int *c);
int slp_nl_skip_line(slp_nl_input *in);
int slp_nl_read_optional_int(TSLPprob p, slp_nl_input *in, int *v, bool *present);
bool slp_nl_at_end(slp_nl_input *in);
/* binary items of the segments */
int slp_nl_read_short(slp_nl_input *in, int *v);
/* white space, line ends included in text mode */
void slp_nl_skip_space(slp_nl_input *in);

/* ---- expressions (nl_expr.cpp) ---- */
struct slp_nl_expr {
  std::vector<int> types;      /* postfix tokens of the formula, end token last */
  std::vector<double> values;
  bool zero = false;           /* the single constant 0 */
};
/* Reads one prefix expression and gives its postfix formula; columns past
 * ncols are refused. 0, 1 after an error (message printed). */
int slp_nl_read_expression(TSLPprob p, slp_nl_input *in, int ncols, slp_nl_expr *e);
/* The first pass: the same reading, telling only the token count. */
int slp_nl_count_expression(TSLPprob p, slp_nl_input *in, int ncols, int *tokens, bool *zero);

/* ---- the reader's state (nl_reader.cpp, nl_segments.cpp, nl_load.cpp) ---- */
struct slp_nl_header {
  int n_var = 0, n_con = 0, n_obj = 0, n_ranges = 0, n_eqns = 0;
  int nlvc = 0, nlvo = 0, nlvb = 0;
  int nbv = 0, niv = 0, nlvbi = 0, nlvci = 0, nlvoi = 0;
  int n_common = 0;            /* the five common-expression counts added */
};

struct slp_nl_triplet { int row, col; double value; };

struct slp_nl_read_state {
  int pass = 1;
  slp_nl_header h;
  /* decided by the first pass */
  int kept_obj = -1;           /* the objective read, -1 when none */
  bool obj_expr = false;       /* it has an expression (not the single 0) */
  int obj_sense = -1;          /* 0 min, 1 max; -1 without its O segment */
  int obj_tokens = 0;          /* tokens of its expression */
  std::vector<std::pair<int, int>> senses;   /* (objective, sense) of the O segments */
  /* counts */
  int coefs = 0, tokens = 0, commons = 0, entries = 0, initial = 0, complements = 0;
  bool duals = false;
  std::vector<char> common_seen;
  /* filled by the second pass */
  std::vector<slp_nl_triplet> matrix;
  std::vector<double> obj, lb, ub, rhs, range;
  std::vector<char> rowtype;
  std::vector<int> coef_rows, coef_starts, tok_types;
  std::vector<double> tok_values;
  std::vector<int> iv_cols, common_cols, common_rows;
  std::vector<double> iv_values;
};

int slp_nl_columns(const slp_nl_read_state *s);   /* n_var + q (+ 1) */
int slp_nl_rows(const slp_nl_read_state *s);      /* n_con + q (+ 1) */
int slp_nl_read_header(TSLPprob p, slp_nl_input *in, slp_nl_header *h);
/* One segment after its letter; 0 or 1 after an error (message printed). */
int slp_nl_read_segment(TSLPprob p, slp_nl_input *in, int letter, slp_nl_read_state *s);
/* Sizes the second pass's arrays from the first pass's counts. */
int slp_nl_allocate(TSLPprob p, slp_nl_read_state *s);
/* Loads the optimizer problem and the SLP data. */
int slp_nl_load(TSLPprob p, const char *file, slp_nl_read_state *s);

/* ---- solution files (amplsol_*.cpp) ---- */
std::string slp_amplsol_name(const char *file, const char *ext);
bool slp_amplsol_getline(FILE *f, std::string *line);
/* The .nl order of the problem's rows and columns: the 1-based row or
 * column (0 for a reformulation item) of every constraint and variable
 * position, with the generated names of the reformulation's items. */
/* A reformulation variable's value follows from the solution: kind 'S'
 * the binary of a semi-continuous entity on col1 (1 when |x| exceeds the
 * tolerance), '1' the binary of an SOS1 member col1 (likewise), '2' the
 * binary of the SOS2 segment of col1 and col2 (1 when either exceeds it),
 * and the split of a partial-integer column col1 with limit L: 'A' its
 * integer part (x when x < L), 'B' its binary (1 when x < L), 'C' its
 * continuous part (x when x >= L). Kind 0: a user column. */
struct slp_nl_extra {
  char kind = 0;
  int col1 = 0, col2 = 0;
  double limit = 0;
};
struct slp_nl_order {
  std::vector<int> con_row, var_col;
  std::vector<std::string> con_name, var_name;
  std::vector<slp_nl_extra> var_extra;   /* per variable position */
};
int slp_amplsol_order(TSLPprob p, bool free_rows, slp_nl_order *out);
/* amplsol_extras.cpp: the reformulation's variables in the places the
 * .nl writer gives them (the free places of the variable order: the
 * continuous parts of partial integers, then every extra binary, then the
 * integer parts), and its rows after the written ones; var_index maps the
 * 1-based columns to their places (-1 when not written). */
int slp_amplsol_extras(TSLPprob p, const std::vector<int> &var_index, int partial_count,
                       int extra_binaries, slp_nl_order *out);
/* the value of a reformulation variable at the solution x (0-based), with
 * the feasibility tolerance t */
double slp_amplsol_extra_value(const slp_nl_extra &e, const std::vector<double> &x, double t);

/* ---- what this folder reaches of other parts (nlread_routes.cpp) ---- */
struct slp_nlread_routes {
  int (*ensure_equals_column)(TSLPprob p);
  int (*find_objective_row)(TSLPprob p, int report);
  /* the .nl writer's order for the solution file (slp/nlwrite) */
  int (*nl_prepare_maps)(TSLPprob p, int *nl_col_marks, int *rows_written, int *extra_binaries,
                         int *extra_integers, int *partial_count, int *extra_rows,
                         int *jac_count, int *nl_var_index, int *nl_con_index,
                         int keep_free_rows);
  /* the optimizer's global entities and sets as the .nl writer reads them */
  int (*nl_entities)(TSLPprob p, TRNSprob o, std::vector<char> &types, std::vector<int> &cols,
                     std::vector<double> &limits, std::vector<char> &settypes,
                     std::vector<int> &setstart, std::vector<int> &setcols);
};
extern slp_nlread_routes slp_nlread_route;
slp_nlread_routes slp_nlread_default_routes();

#endif
