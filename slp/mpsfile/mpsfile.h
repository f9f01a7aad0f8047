/* mpsfile.h: the problem writer of the SLP library. slp_writeprob reads
 * the flag letters and either hands the call to one of the other writers
 * (nonlinear LP text, model file, .nl file) through the table
 * slp_file_writer, or writes the extended MPS file itself. Beside it: the
 * counted optimizer calls of the file subsystem, the file-name extension
 * test and the ordering of key pairs of the .nl writer.
 *
 *   mps_counted.cpp  counted optimizer calls (one line each)
 *   mps_util.cpp     slp_file_has_extension, slp_compare_key_pairs
 *   mps_writers.cpp  the table of the other writers and its defaults
 *   mps_write.cpp    flags, the dispatcher, TSLPwriteprob, the file
 *   mps_linear.cpp   ROWS to QCMATRIX
 *   mps_slpdata.cpp  the SLPDATA section */
#ifndef SLP_MPSFILE_H
#define SLP_MPSFILE_H

#include "slp_internal.h"

#include <string>
#include <vector>

/* ---- counted optimizer calls: the optimizer's result unchanged, a
 * failure added to TSLP_ERRORTRAP ---- */
int slp_counted_TRNSsetstrcontrol(TSLPprob p, TRNSprob o, int control, const char *text);
int slp_counted_TRNSgetstrcontrol(TSLPprob p, TRNSprob o, int control, char *buf, int size,
                                  int *len);
int slp_counted_TRNSgetindex(TSLPprob p, TRNSprob o, const char *name, int *index);
int slp_counted_TRNSgetrhsrange(TSLPprob p, TRNSprob o, double *range, int first, int last);
int slp_counted_TRNSgetstrattrib(TSLPprob p, TRNSprob o, int attribute, char *buf, int size,
                                 int *len);
int slp_counted_TRNSgetrows(TSLPprob p, TRNSprob o, int *start, int *index, double *value,
                            int size, int *nz, int first, int last);
int slp_counted_TRNSgetqrows(TSLPprob p, TRNSprob o, int *count, int *rows);
int slp_counted_TRNSsetdblattrib(TSLPprob p, TRNSprob o, double value);
/* the quadratic objective of columns first..last (1-based) as triplets
 * (column, owner column, value), 1-based, ascending by column then owner */
int slp_counted_TRNSgetmqobj(TSLPprob p, TRNSprob o, int *start, int *colind, int *owner,
                             double *value, int size, int *nz, int first, int last);
int slp_counted_TRNSgetobj(TSLPprob p, TRNSprob o, double *obj, int first, int last);
int slp_counted_TRNSgetrhs(TSLPprob p, TRNSprob o, double *rhs, int first, int last);
int slp_counted_TRNSgetqrowqmatrixtriplets(TSLPprob p, TRNSprob o, int row, int *nz, int *col1,
                                           int *col2, double *value);
int slp_counted_TRNSgetglobal(TSLPprob p, TRNSprob o, int *nent, int *nsets, char *enttype,
                              int *entcol, double *limit, char *settype, int *setstart,
                              int *setcol, double *refval);
int slp_counted_TRNSgetcoltype(TSLPprob p, TRNSprob o, char *type, int first, int last);
/* defined beside the construction and the linearization solve */
int slp_counted_TRNSgetintattrib(TSLPprob p, TRNSprob o, int attribute, int *out);
int slp_counted_TRNSpostsolve(TSLPprob p, TRNSprob o);
int slp_counted_TRNSgetrowtype(TSLPprob p, TRNSprob o, char *types, int first, int last);
int slp_counted_TRNSgetlb(TSLPprob p, TRNSprob o, double *lb, int first, int last);
int slp_counted_TRNSgetub(TSLPprob p, TRNSprob o, double *ub, int first, int last);

/* ---- small routines (mps_util.cpp) ---- */
/* 1 when a "." comes before any "/" or "\" scanning back from the end */
int slp_file_has_extension(const char *name);
/* the row type letter as written: 'E' for a row held as an equality (row
 * flag 0x100000), otherwise the letter given; row 1-based; returns 0 */
int slp_row_written_type(TSLPprob p, int row, char *type);
/* qsort comparison of {item, key} records: negative keys sort last */
struct slp_key_pair { int item, key; };
int slp_compare_key_pairs(const void *a, const void *b);

/* ---- the other writers (built in their own folders) ---- */
int slp_write_lp_text(TSLPprob p, const char *file, const char *flags);
int slp_write_ampl_mod(TSLPprob p, const char *file, const char *flags);
int slp_write_nl_file(TSLPprob p, const char *file, const char *flags);
TRNSprob slp_secondary_problem(TSLPprob p);
struct slp_file_writers {
  int (*lp_text)(TSLPprob p, const char *file, const char *flags);
  int (*ampl_mod)(TSLPprob p, const char *file, const char *flags);
  int (*nl_file)(TSLPprob p, const char *file, const char *flags);
  /* the secondary problem of the mixed-integer search (flag "M"), or null */
  TRNSprob (*secondary)(TSLPprob p);
};
/* the library's writers, or a test's stand-ins */
extern slp_file_writers slp_file_writer;
void slp_file_writers_defaults();

/* ---- the writer ---- */
int slp_writeprob(TSLPprob p, const char *file, const char *flags);

struct mps_flags {
  char format = 0;            /* 0 extended MPS, 'T', '=', 'G' */
  bool all = false, unflag = false, nopen = false, secondary = false;
  bool one = false, generic = false, trace = false;
  int nummode = 1;
  std::string skip;           /* the list after "C" */
  bool has_skip = false;
};
mps_flags slp_mps_flags(const char *flags);

/* Column flag bits the writer sets. */
#define MPS_COL_WRITTEN 0x10000
#define MPS_COL_ENTITY 0x800000

struct mps_writer {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;       /* main problem: names, sizes, quadratic rows */
  TRNSprob d = nullptr;       /* the linear data: main or secondary */
  mps_flags fl;
  slpf::slpf_host h;
  FILE *f = nullptr;
  std::string given;          /* the file name as the caller gave it */
  bool ioerr = false;
  size_t bufsize = 5001;
  std::vector<char> val;      /* value buffer (formula texts) */
  int nrows = 0, ncols = 0;
  std::string obj;            /* objective name */
  int objrow = -1;            /* 0-based objective row, -1 none */
  int nent = 0, nsets = 0;
  std::vector<char> enttype, settype;
  std::vector<int> entcol, setstart, setcol, entof;
  std::vector<double> limit, refval;
  std::vector<int> q1, q2;    /* quadratic objective, 1-based */
  std::vector<double> qv;
  std::vector<int> slots, colfirst;
  std::vector<char> rowflag;
  unsigned prime = 0;
  int perline = 2, onl = 0;   /* entries a line; entries on the open line */
  void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  std::string num(double v) const;
  std::string colname(int col1) ;  /* 1-based */
  std::string rowname(int row1) ;
  bool row_out(int r0) const;      /* left out of ROWS/RHS/entries */
  bool col_out(int c0) const;      /* left out of COLUMNS/BOUNDS */
  void entry(const char *head, const std::string &name, const std::string &value);
  void close_line();
};
int slp_mps_linear(mps_writer &w);
int slp_mps_slpdata(mps_writer &w);
/* the text of the formula at token position start (into w.val, grown) */
int slp_mps_formula_text(mps_writer &w, int start, bool coef, double *factor);
int slp_mps_string_control(TSLPprob p, int code, const char *dflt, std::string *out);

#endif
