/* lpwrite.h: the nonlinear LP text writer and the model writer, their two
 * line-wrapping term writers, the coefficient pair index they share and
 * the small table of optimizer queries they reach through it. */
#ifndef SLP_LPWRITE_H
#define SLP_LPWRITE_H

#include "slp_internal.h"
#include "coef/coef.h"
#include "slp_util.h"

#include <cstdio>
#include <string>
#include <vector>

/* The name mode control: 0 names as stored, 1 generic, 2 blank-free. */
#define SLP_LPW_SCRAMBLENAMES 12331

/* The writers, called by the problem-file dispatcher with its flags. */
int slp_write_lp_text(TSLPprob p, const char *file, const char *flags);
int slp_write_ampl_mod(TSLPprob p, const char *file, const char *flags);

/* One term "[+|-] [c *] name" at *pos (negative: first on its line),
 * wrapped at width to a line indented by indent; 0, or 32 when a write
 * fails. */
int slp_write_linear_term(FILE *f, int *pos, int width, int indent, const char *name,
                          double value);
/* One term "[+|-] [c *] [name *] ( formula )"; the formula text is cut up
 * in place at blanks to fit the lines. 0, or 32 when a write fails. */
int slp_write_formula_term(FILE *f, int *pos, int width, int indent, const char *name,
                           char *formula, double value);

/* Which (row, column) pairs carry a coefficient record: the first record
 * of every column, a mark for every row that has one, and an open
 * addressing table of the records keyed by row and column (all 1-based). */
struct slp_coef_pair_index {
  std::vector<int> first_of_column;  /* n + 1 entries */
  std::vector<int> row_has_coefs;    /* m + 1 entries */
  std::vector<int> table;            /* P + 2 entries, slots 1..P */
  unsigned P = 0;
  int rows = 0;
  /* the records of each row with a nonzero column, in record order:
   * row_records[row_start[r] .. row_start[r + 1]) */
  std::vector<int> row_start, row_records;
};
/* the records of row r (1-based) in record order, as [first, last) */
inline std::pair<const int *, const int *> slp_coef_pairs_of_row(const slp_coef_pair_index *x,
                                                                 int r) {
  if (r < 1 || r > x->rows || x->row_start.empty()) return {nullptr, nullptr};
  const int *b = x->row_records.data();
  return {b + x->row_start[(size_t)r], b + x->row_start[(size_t)r + 1]};
}
/* 0, or 32 after message 12002 when a probe wraps a third time */
int slp_coef_pairs_build(TSLPprob p, int rows, int cols, slp_coef_pair_index *x);
/* 1 found, 0 not found, or -32 after message 12002 */
int slp_coef_pairs_find(TSLPprob p, const slp_coef_pair_index *x, int row, int col);

/* Optimizer queries the writers need that the file subsystem's counted
 * calls provide; the defaults are those calls when linked, otherwise
 * equivalent direct queries (lpw_ops.cpp). Tests may replace entries. */
struct slp_lpwrite_ops {
  /* arrays given as null are not filled: a first call gives the counts */
  int (*getglobal)(TSLPprob p, TRNSprob o, int *nent, int *nsets, char *types, int *cols,
                   double *limits, char *settypes, int *setstarts, int *setcols,
                   double *setweights);
  /* the quadratic objective of columns first..last (1-based) as sorted
   * 1-based triplets (owner column, column, coefficient of 1/2 x'Qx) */
  int (*getmqobj)(TSLPprob p, TRNSprob o, int *starts, int *cols, int *owners, double *vals,
                  int size, int *count, int first, int last);
};
extern slp_lpwrite_ops slp_lpwrite_table;
void slp_lpwrite_reset_table();

/* The counted calls that already exist elsewhere in the library. */
int slp_counted_TRNSgetintattrib(TSLPprob p, TRNSprob o, int attribute, int *out);
int slp_counted_TRNSgetrowtype(TSLPprob p, TRNSprob o, char *types, int first, int last);
int slp_counted_TRNSgetlb(TSLPprob p, TRNSprob o, double *lb, int first, int last);
int slp_counted_TRNSgetub(TSLPprob p, TRNSprob o, double *ub, int first, int last);
TRNSprob slp_secondary_problem(TSLPprob p);

/* the extension test and the written row type of every writer (slp/mpsfile) */
int slp_file_has_extension(const char *name);
int slp_row_written_type(TSLPprob p, int row, char *type);

/* lpw_ops.cpp: shared pieces of both writers. */
namespace lpw {
/* a string attribute (3001 problem name, 3003 objective name), counted */
int strattrib(TSLPprob p, TRNSprob o, int id, std::string *out);
/* a 0-based row index by name, -1 when absent, counted */
int row_index(TSLPprob p, TRNSprob o, const char *name, int *index);
/* The objective row (1-based, 0 for none) and its text, found by the
 * objective name of `named` (cut at its first blank), then "__OBJ___",
 * among the rows of the main problem. */
int objective_row(TSLPprob p, TRNSprob named, int *row, std::string *text);
/* The text of one stored formula (first token at start) into buf, grown
 * while the text does not fit: to max(2 x size, grow_tokens) when that is
 * given, else to 2 x size. */
int formula_text(TSLPprob p, const slp_token *f, std::vector<char> &buf, int grow_tokens);
/* an item name by token type (4 column, 8 row, ...) and 1-based number */
std::string item(TSLPprob p, int type, int n);
/* a write failed: message 12104 with the file name as given; 32 */
int io_error(TSLPprob p, const char *file);
/* the row's linear elements (0-based columns) */
int row_elements(TSLPprob p, TRNSprob o, int row, std::vector<int> &cols,
                 std::vector<double> &vals);
/* the quadratic triplets of a row (1-based) in the shared scratch arrays'
 * room: 0-based columns */
int row_triplets(TSLPprob p, TRNSprob o, int row, std::vector<int> &c1, std::vector<int> &c2,
                 std::vector<double> &v);
/* the quadratic part of a row without brackets; 0 or 32 */
int write_row_quadratic(TSLPprob p, FILE *f, int *pos, const std::vector<int> &c1,
                        const std::vector<int> &c2, const std::vector<double> &v);
inline bool col_is_augmentation(const slp_col &c) {
  return (c.flags & 0xffff) && !(c.flags & 0x100000);
}
inline bool col_is_penalty(const slp_col &c) { return (c.flags & 0x1e00) != 0; }
inline bool row_is_augmentation(const slp_row &r) {
  return (r.status & 0xff) && !(r.status & 0x40000);
}
}  // namespace lpw

#endif
