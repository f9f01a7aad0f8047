/* mpsread.h: the extended MPS reader (TSLPreadprob). The optimizer's MPS
 * reader parses the file and hands every formula coefficient and every
 * SLPDATA record to the two callbacks of mpsread_collect.cpp, which keep
 * them as runs of the record stream; once the linear problem is loaded,
 * mpsread_resolve.cpp resolves the words of the collected texts and
 * mpsread_load.cpp loads the SLP content. Everything the read collects
 * lives in the read arrays of mpsread_arrays.cpp. */
#ifndef SLP_MPSREAD_H
#define SLP_MPSREAD_H

#include "slp_internal.h"
#include "slp_revise.h"

#include <string>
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

/* The read arrays: managed arrays of the problem's memory list, registered
 * for one read (keep-contents off) and dropped at its end, so that growth,
 * clearing and the memory report cover them. Arrays indexed alike share a
 * dimension record. */
enum rp_array {
  RA_UPSTYPE, RA_UPSVALUE,               /* the record stream: (type, value) pairs */
  RA_TEMPSTR,                            /* the read's strings; offset 0 holds none */
  RA_COEFCOL, RA_COEFROW, RA_COEFSTAK,   /* per formula coefficient */
  RA_CVS, RA_XVS, RA_UFS,                /* names of the file's CVs, XVs, UFs (1-based) */
  RA_UNKS, RA_UNKTYP, RA_UNKVAL,         /* resolved words and their results */
  RA_HCVS, RA_HXVS, RA_HUFS, RA_HUNKS,   /* their hash tables */
  RA_MARKS,                              /* per column: the RP_MARK_ bits */
  RA_VARS, RA_VARSDR, RA_VARSEQ, RA_VARSTL, RA_VARSBM, RA_VARSLM, RA_VARSIV, RA_VARSSB,
  RA_DCROW, RA_DCDLAY, RA_DCSTRT,
  RA_TOLSET, RA_TOLTYP, RA_TOLCOL,
  RA_IVFCOL, RA_IVFSTT,
  RA_CCCOL1, RA_CCCOL2,
  RA_DELTTY, RA_DELTTI, RA_DELTTV,
  RA_COUNT
};
enum rp_dimension {
  RD_STREAM, RD_TEMPSTR, RD_COEF, RD_CVS, RD_XVS, RD_UFS, RD_UNKS,
  RD_HCVS, RD_HXVS, RD_HUFS, RD_HUNKS, RD_MARKS, RD_VARS, RD_DC, RD_TOL, RD_IVF, RD_CC,
  RD_DELT, RD_COUNT
};

/* A read array that cannot grow: the grower has reported; its code ends
 * the read (in a callback, it becomes the status). */
struct rp_grow_failed { int rc; };

/* Kinds of the runs in the record stream (the first pair's type) and the
 * codes of the value records (the first pair's value for RP_VALUE). */
enum {
  RP_VALUE = 81, RP_FORMULA = 82, RP_XV = 83, RP_UF = 84, RP_DC = 85, RP_EC = 88,
  RP_IVFORMULA = 89
};
enum {
  RP_CV = 1, RP_DR = 3, RP_WT = 5, RP_IV = 6, RP_SB = 7, RP_TOL0 = 10, RP_DL = 20, RP_CC = 21,
  RP_GR = 22, RP_SW = 23, RP_EX = 24
};
/* The pair that carries a run's text: its value is an offset in TempStr. */
enum { RP_TEXT = 5 };

/* One collected run, as read back from the stream: kind, code (the value
 * record's code, the array's or function's number), column and row
 * (0-based, -1 for none) and its text. A CV run gives the variable's
 * number as col + 1 and its value as text. */
struct rp_run {
  int kind, code, col, row;
  int text;        /* TempStr offset, 0: none */
};

/* The state of one read; it drops the read arrays it registered when it
 * goes, on every way out. The memory list holds the addresses of its
 * data pointers and dimension records, so it must not move. */
struct rp_state {
  TSLPprob p;
  void *arr[RA_COUNT] = {nullptr};
  TSLPdim dims[RD_COUNT] = {};
  bool registered[RD_COUNT] = {false};
  int collected = 0;      /* end of the collected runs in the stream */
  int ncols0 = 0;
  int nnew = 0;           /* columns that formula words created */
  int severity = 0;
  int counts[8] = {0};   /* coefs, CVs, XVs, UFs, vars, DCs, ECs, tolsets */

  explicit rp_state(TSLPprob prob) : p(prob) {}
  ~rp_state();
  rp_state(const rp_state &) = delete;
  rp_state &operator=(const rp_state &) = delete;
  int setup();            /* registers and sizes the arrays; 0 or the code */

  template <class T> T *at(int a) { return (T *)arr[a]; }
  unsigned used(int d) const { return dims[d].used; }
  void reserve(int d, unsigned n);          /* room for n more items; throws rp_grow_failed */
  unsigned add(int d);                      /* one more item (zeroed); its index */
  int intern(const char *text, size_t len); /* a string in TempStr: its offset */
  int intern(const std::string &t) { return intern(t.data(), t.size()); }
  /* a copy, since TempStr moves when it grows */
  std::string text(int h) { return h > 0 ? std::string(at<char>(RA_TEMPSTR) + h) : std::string(); }
  void pair(int type, double value);        /* one pair appended to the stream */
  int next_run(int pos, rp_run *r);         /* the run at pos; the next run's position */
};

/* Hashed name lists over the read arrays whose items are TempStr offsets
 * (exact comparison). */
enum rp_namelist { RN_CVS, RN_XVS, RN_UFS, RN_UNKS };
int slp_rp_find(rp_state &s, int list, const char *name);   /* 1-based, 0: none */
int slp_rp_find_or_add(rp_state &s, int list, const char *name);

/* Tokens of infix formulas, appended to the record stream where the
 * loaders take them from (starts are stream positions), or kept aside in
 * two vectors until they can be appended in one piece. */
struct rp_tokens {
  rp_state &s;
  std::vector<int> *types = nullptr;
  std::vector<double> *values = nullptr;
  explicit rp_tokens(rp_state &st) : s(st) {}
  rp_tokens(rp_state &st, std::vector<int> *t, std::vector<double> *v)
      : s(st), types(t), values(v) {}
  int start() const { return types ? (int)types->size() : (int)s.used(RD_STREAM); }
  void add(int t, double v) {
    if (!types) return s.pair(t, v);
    types->push_back(t);
    values->push_back(v);
  }
  int type(int at) const { return s.at<int>(RA_UPSTYPE)[at]; }
  double value(int at) const { return s.at<double>(RA_UPSVALUE)[at]; }
};

enum { RP_MARK_COEF = 1, RP_MARK_VAR = 2, RP_MARK_STEP = 4 };
enum { RP_CTX_FORMULA = 0, RP_CTX_ENTITY = 1 };

/* mpsread_collect.cpp: the two callbacks of the optimizer's reader */
void slp_rp_formula_cb(TRNSprob o, void *data, int col, int row, const char *text, int *status);
void slp_rp_data_cb(TRNSprob o, void *data, const char *type, const char *name, int col, int row,
                    const char *text, int *status);

/* mpsread_resolve.cpp */
int slp_rp_formula_tokens(rp_state &s, const char *text, int ctx, rp_tokens &out);
int slp_rp_uf_tokens(rp_state &s, const std::string &def, rp_tokens &out);
int slp_rp_xv_tokens(rp_state &s, const std::string &item, rp_tokens &out);
double slp_rp_number(const char *text, bool *present);
int slp_rp_add_new_columns(rp_state &s);
const char *slp_rp_new_column_name(rp_state &s, int col, std::string *buf);

/* mpsread_load.cpp */
int slp_rp_load(rp_state &s);

/* mpsread_tolsets.cpp: tolerance sets (rpTolSet, nine places each, with
 * their masks rpTolTyp) merged: number[k] is set k's final number
 * (1-based); kept[k] marks the sets that stay. */
void slp_rp_merge_tolsets(const double *tols, const int *masks, int n, std::vector<int> *number,
                          std::vector<char> *kept);

#endif
