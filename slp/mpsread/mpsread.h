/* mpsread.h: the extended MPS reader (TSLPreadprob). The optimizer's MPS
 * reader parses the file and hands every formula coefficient and every
 * SLPDATA record to the two callbacks of mpsread_collect.cpp; once the
 * linear problem is loaded, mpsread_resolve.cpp resolves the words of the
 * collected texts and mpsread_load.cpp loads the SLP content. */
#ifndef SLP_MPSREAD_H
#define SLP_MPSREAD_H

#include "slp_internal.h"
#include "slp_revise.h"

#include <string>
#include <unordered_map>
#include <vector>

/* The .nl reader (slp/nlread/): a file name ending in ".nl" is handed to
 * it; the table keeps a clear error for a missing entry. */
int slp_read_nl_file(TSLPprob p, const char *file);

/* What the reader calls outside its folder; tests may put stand-ins in. */
struct slp_mpsread_ops {
  int (*read_nl)(TSLPprob p, const char *file);
};
extern slp_mpsread_ops slp_mpsread_api;

int slp_readprob(TSLPprob p, const char *file, const char *flags);

/* One collected formula coefficient or SLPDATA record. */
struct rp_formula {
  int col, row;
  std::string text;
};
struct rp_record {
  std::string type, name;
  int col, row;
  bool hastext;
  std::string text;
};

/* A token of an infix formula as the loaders take it. */
struct rp_tokens {
  std::vector<int> types;
  std::vector<double> values;
  int start() const { return (int)types.size(); }
  void add(int t, double v) { types.push_back(t); values.push_back(v); }
};

/* The state of one read. */
struct rp_state {
  TSLPprob p;
  std::vector<rp_formula> formulas;
  std::vector<rp_record> records;
  /* names of the file's character variables, arrays, user functions */
  std::vector<std::string> cvs, xvs, ufs;
  std::unordered_map<std::string, int> cvIndex, xvIndex, ufIndex;  /* 1-based */
  std::vector<std::string> cvValues;
  /* columns: the optimizer's, then the ones formulas create */
  int ncols0 = 0;
  std::vector<std::string> newCols;
  std::unordered_map<std::string, int> newColIndex;  /* 0-based column */
  std::vector<int> marks;                             /* per column */
  std::unordered_map<std::string, std::pair<int, double>> remembered;
  int severity = 0;
  int counts[8] = {0};   /* coefs, CVs, XVs, UFs, vars, DCs, ECs, tolsets */
};

enum { RP_MARK_COEF = 1, RP_MARK_VAR = 2, RP_MARK_STEP = 4 };
enum { RP_CTX_FORMULA = 0, RP_CTX_ENTITY = 1 };

/* mpsread_collect.cpp: the two callbacks of the optimizer's reader */
void slp_rp_formula_cb(TRNSprob o, void *data, int col, int row, const char *text, int *status);
void slp_rp_data_cb(TRNSprob o, void *data, const char *type, const char *name, int col, int row,
                    const char *text, int *status);

/* mpsread_resolve.cpp */
int slp_rp_column(rp_state &s, const std::string &name);   /* 0-based, -1 */
int slp_rp_formula_tokens(rp_state &s, const char *text, int ctx, rp_tokens &out);
int slp_rp_uf_tokens(rp_state &s, const std::string &def, rp_tokens &out);
int slp_rp_xv_tokens(rp_state &s, const std::string &item, rp_tokens &out);
double slp_rp_number(const char *text, bool *present);
int slp_rp_add_new_columns(rp_state &s);

/* mpsread_load.cpp */
int slp_rp_load(rp_state &s);

/* mpsread_tolsets.cpp: tolerance sets of the columns, merged */
struct rp_tolset { double tol[9]; int mask; };
void slp_rp_merge_tolsets(const std::vector<rp_tolset> &sets, std::vector<int> *number,
                          std::vector<rp_tolset> *kept);

#endif
