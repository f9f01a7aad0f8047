/* lpw_text.h: the working state of one nonlinear LP text write, shared by
 * the files of that writer (core, bounds and sets, SLP data). */
#ifndef SLP_LPW_TEXT_H
#define SLP_LPW_TEXT_H

#include "lpwrite.h"

namespace lpw {

struct text_options {
  bool all = false;        /* A */
  bool no_penalty = false; /* E */
  bool hex = false;        /* H */
  bool slp_data = false;   /* L, R */
  bool secondary = false;  /* M */
  bool scramble = false;   /* S */
  bool no_marked = false;  /* U */
};
text_options parse_text_options(const char *flags);

struct text_writer {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;   /* the main optimizer problem: rows, names */
  TRNSprob oc = nullptr;  /* the column side: the secondary problem with M */
  const char *file = nullptr;  /* as the caller gave it, for messages */
  FILE *f = nullptr;
  text_options opt;
  int n = 0, m = 0, eq = 0, objrow = 0;
  std::vector<char> value;  /* the value/formula buffer */
  int nent = 0, nsets = 0;
  std::vector<char> enttype, settype;
  std::vector<int> entcol, setstart, setcol;
  std::vector<double> entlimit, setweight;
  std::vector<int> qcol, qowner;
  std::vector<double> qval;
  int nq = 0;
  slp_coef_pair_index pairs;
  std::string probname, objtext;

  /* formatted writes: 0, or 32 after message 12104 */
  int put(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  /* numbers: compact (leading blank kept unless dropped), or the
   * 12-character field; hexadecimal bits with H where allowed */
  std::string num(double v, bool drop_blank, bool hex_allowed) const;
  std::string field(double v) const;
  const slp_col &col(int j) const;
  const slp_row &row(int i) const;
  bool col_written(int j) const;  /* bounds and objective rule */
  bool row_has_coefs(int i) const {
    return i >= 1 && i < (int)pairs.row_has_coefs.size() && pairs.row_has_coefs[(size_t)i];
  }
};

int write_bounds(text_writer &w);
int write_sets(text_writer &w);
int write_userfuncs(text_writer &w);
int write_cvars(text_writer &w);
int write_xvs(text_writer &w);
int write_slp_sections(text_writer &w);

}  // namespace lpw

#endif
