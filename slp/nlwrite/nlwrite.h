/* nlwrite.h: the .nl writer of the SLP library (text variant of the
 * published nl format) and its working state, which the solution-file
 * writer reuses so that its values come in the .nl order.
 *
 * Rows and columns are 1-based in every working array (slot 0 of the
 * column arrays is unused; slot 0 of nl_row_terms is the optimizer's
 * objective when there is no objective transfer row); positions (.nl
 * indices) are 0-based. */
#ifndef SLP_NLWRITE_H
#define SLP_NLWRITE_H

#include "slp_internal.h"
#include "slp_util.h"

#include <cstdio>
#include <string>
#include <vector>

/* Marks of nl_col_marks. */
enum { NL_MARK_OBJ = 1, NL_MARK_CON = 2, NL_MARK_DISCRETE = 4 };

/* The working state of one write (or of one solution write). */
struct slp_nl_state {
  int ncols = 0, nrows = 0;
  int constructed = 0;       /* the file describes the linearization */
  int keep_free = 1;         /* 0 with the flag f: rows of written type N are left out */
  int objrow = 0;            /* the objective row number: transfer row, or 0 */
  int equals = 0;            /* the "=" column, 1-based, 0 when none */
  int transfercol = 0;       /* the objective transfer column, 1-based, 0 when none */
  double obj_scale = 1;      /* factor of the transfer row's terms in the objective */
  std::vector<int> nl_col_marks, nl_var_index, nl_con_index, nl_row_terms, nl_opcode_map,
      nl_col_jac_counts;
  std::vector<double> nl_obj_linear;
  /* per row (the objective at objrow, or 0), the written columns of its
   * nonlinear part: the format lists them in the row's Jacobian (or the
   * objective's gradient) with linear coefficient 0 when the row has no
   * linear entry for them, so that a reader knows where its derivatives
   * live */
  std::vector<std::vector<int>> nl_nonlinear_cols;
  /* per row, its written coefficients (1-based record numbers) in
   * coefficient order */
  std::vector<std::vector<int>> nl_row_coefs;
  int nl_cols_written = 0, nl_rows_written = 0;
  int nl_extra_binaries = 0, nl_extra_integers = 0, nl_partial_count = 0, nl_extra_rows = 0;
  int nl_jac_count = 0, nl_grad_count = 0;
  int obj_quad = 0;          /* quadratic triplets of the objective */
  int nl_cons = 0, nl_objs = 0, ranges = 0, eqns = 0;
  int nlvb = 0, nlvc_only = 0, nlvo_only = 0, nlvbi = 0, nlvci = 0, nlvoi = 0;
  int nbin = 0, nint = 0;
};

/* Seams to routines that live elsewhere (default: the real routine; tests
 * may put stand-ins in). getglobal is the counted global-entity read of
 * the optimizer problem; while it is absent from the build the writer sees
 * no entities and no sets. */
struct slp_nl_ops {
  int (*getglobal)(TSLPprob p, TRNSprob o, int *nent, int *nsets, char *types, int *cols,
                   double *limits, char *settypes, int *setstart, int *setcols,
                   double *refvals);
};
extern slp_nl_ops slp_nl_table;

/* Exactly as the problem writer and its dispatcher call it: 0 also after
 * the three refusals that only print their message. */
int slp_write_nl_file(TSLPprob p, const char *file, const char *flags);
/* the generated names of the reformulation's rows and variables, from a
 * format with two numbers, or a letter and a number (nl_segments.cpp) */
std::string slp_nl_name(const char *fmt, int a, int b = 0);
std::string slp_nl_name_c(const char *fmt, char c, int a);

/* Written columns and rows, entity counts (E, F, G, R and Jacobian count
 * are added to). keep_free is 1 without the flag f. */
int slp_nl_prepare_maps(TSLPprob p, int *nl_col_marks, int *rows_written, int *E, int *F, int *G,
                        int *R, int *jac, int *nl_var_index, int *nl_con_index, int keep_free);

/* The whole .nl order on a state whose constructed and keep_free fields
 * are set: counts, transfer row, prepare maps, quadratic and formula
 * marks, objective, classes, Jacobian counts, variable and constraint
 * positions (steps the writer and the solution writer share). */
int slp_nl_build_order(TSLPprob p, slp_nl_state &s);

/* Written column / written row tests of the order (1-based numbers). */
bool slp_nl_column_written(TSLPprob p, const slp_nl_state &s, int col);
bool slp_nl_row_candidate(TSLPprob p, const slp_nl_state &s, int row);

/* The formula check: 0 when every written coefficient can be written. */
bool slp_nl_formulas_writable(TSLPprob p, const slp_nl_state &s);

/* The static operator table and the lookup array built from it. */
struct slp_nl_operator { int op, key, operands; };
extern const slp_nl_operator nl_operator_table[70];
void slp_nl_build_opcode_map(std::vector<int> &map);

/* Expression writers (one C or O body part each). */
int slp_nl_write_formula_terms(TSLPprob p, FILE *f, int row, int terms, const int *nl_opcode_map,
                               const int *nl_var_index);
/* The same for the coefficients listed (record numbers of one row). */
int slp_nl_write_formula_list(TSLPprob p, FILE *f, const std::vector<int> &coefs,
                              const int *nl_opcode_map, const int *nl_var_index);
int slp_nl_write_quadratic_terms(TSLPprob p, FILE *f, int row, int count,
                                 const int *nl_var_index);
/* Everything after the O segment, and the whole name map. */
int slp_nl_write_segments(TSLPprob p, FILE *f, FILE *map, int nl_grad_count, int nl_jac_count,
                          int *nl_col_jac_counts, double *nl_obj_linear, const int *nl_var_index,
                          const int *nl_con_index, int E, int F, int G, int R,
                          int nl_rows_written, int nl_cols_written,
                          const std::vector<std::vector<int>> &nl_nonlinear_cols);
int slp_nl_write_bounds(FILE *f, double lower, double upper);
int slp_nl_write_binary_bounds(FILE *f);

/* A real number as the shortest decimal text that reads back exactly. */
const char *slp_nl_number(double v, char *buf);

/* Helpers shared by the files of this folder. */
int slp_nl_row_type(TSLPprob p, int row, char *type);  /* counted read + written type */
/* the extension test and the written row type of every writer (slp/mpsfile) */
int slp_file_has_extension(const char *name);
int slp_row_written_type(TSLPprob p, int row, char *type);
int slp_nl_entities(TSLPprob p, TRNSprob o, std::vector<char> &types, std::vector<int> &cols,
                    std::vector<double> &limits, std::vector<char> &settypes,
                    std::vector<int> &setstart, std::vector<int> &setcols);
int slp_nl_alloc_failed(TSLPprob p);   /* message 12005, -1 */

#endif
