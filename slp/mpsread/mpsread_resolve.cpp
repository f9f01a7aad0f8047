/* mpsread_resolve.cpp: the words of the collected texts resolved into the
 * tokens the loaders take. A formula word followed by "(" is a function
 * (the file's user functions in exact case, then the library's internal
 * functions and the user functions in any case); any other word is a
 * column, a character variable or an extended variable array of the file,
 * and an unknown word becomes a new column. Results are remembered per
 * word, so a word met in many formulas is looked up once. */
#include "mpsread.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

using namespace slpf;

bool has_prefix(const std::string &w, const char *pre) {
  return w.compare(0, strlen(pre), pre) == 0;
}

/* VORLASTR=, VORLAREF= and VORLAFRM= items of the modelling language. */
bool vorla_item(rp_state &s, const std::string &w, int *type, double *value) {
  const char *kinds[] = {"VORLASTR=", "VORLAREF=", "VORLAFRM="};
  for (int k = 0; k < 3; ++k) {
    if (!has_prefix(w, kinds[k])) continue;
    *type = k == 2 ? TSLP_TOKEN_VORLAFUNC : TSLP_TOKEN_VORLASTRING;
    *value = slp_intern_string(s.p, w.c_str() + 9, -1);
    return true;
  }
  return false;
}

/* A user function of the file in any case. */
int find_uf_ci(rp_state &s, const std::string &w) {
  const int *names = s.at<int>(RA_UFS);
  for (unsigned n = 1; n < s.used(RD_UFS); ++n)
    if (strcasecmp(s.at<char>(RA_TEMPSTR) + names[n], w.c_str()) == 0) return (int)n;
  return 0;
}

int function_of(rp_state &s, const std::string &w, int *type, double *value) {
  int n = slp_rp_find(s, RN_UFS, w.c_str());
  if (n) {
    *type = TSLP_TOKEN_USERFUNC;
    *value = n;
    return 0;
  }
  if (TSLPgetindex(s.p, 8, w.c_str(), &n) == 0 && n > 0) {
    *type = TSLP_TOKEN_INTLFUNC;
    *value = n;
    return 0;
  }
  if ((n = find_uf_ci(s, w))) {
    *type = TSLP_TOKEN_USERFUNC;
    *value = n;
    return 0;
  }
  slp_report(s.p, 12014, w.c_str());
  s.severity = SLP_ERR_CHECK;
  *type = TSLP_TOKEN_UNRESOLVED;
  *value = 0;
  return SLP_ERR_CHECK;
}

/* A column of the file's linear problem, exact case (0-based), or -1. */
int file_column(rp_state &s, const std::string &name) {
  int idx = -1;
  if (TRNSgetindex((TRNSprob)s.p->trns, 2, name.c_str(), &idx) == 0 && idx >= 0 &&
      idx < s.ncols0)
    return idx;
  return -1;
}

/* A column, character variable or array of the file, else a new column;
 * the result is remembered for the word (rpUnks). */
void entity_of(rp_state &s, const std::string &w, int *type, double *value) {
  if (int n = slp_rp_find(s, RN_UNKS, w.c_str())) {
    *type = s.at<int>(RA_UNKTYP)[n];
    *value = s.at<int>(RA_UNKVAL)[n];
  } else {
    int c = file_column(s, w), cv = 0, xv = 0;
    if (c >= 0) {
      *type = TSLP_TOKEN_COLUMN;
      *value = c + 1;
    } else if ((cv = slp_rp_find(s, RN_CVS, w.c_str()))) {
      *type = TSLP_TOKEN_CHARVAR;
      *value = cv;
    } else if ((xv = slp_rp_find(s, RN_XVS, w.c_str()))) {
      *type = TSLP_TOKEN_XV;
      *value = xv;
    } else {
      c = s.ncols0 + s.nnew++;
      s.add(RD_MARKS);
      *type = TSLP_TOKEN_COLUMN;
      *value = c + 1;
    }
    n = slp_rp_find_or_add(s, RN_UNKS, w.c_str());
    s.at<int>(RA_UNKTYP)[n] = *type;
    s.at<int>(RA_UNKVAL)[n] = (int)*value;
  }
  if (*type == TSLP_TOKEN_COLUMN) s.at<int>(RA_MARKS)[(int)*value - 1] |= RP_MARK_VAR;
}

struct words {
  std::vector<int> types;
  std::vector<double> values;
  std::vector<std::string> names;   /* the word of each unresolved token */
};

/* A word written as the bits of a double: an optional sign, "0x" and 1 to
 * 16 hexadecimal digits. */
bool bits_word(const char *b, size_t n) {
  size_t i = n && (b[0] == '-' || b[0] == '+') ? 1 : 0;
  if (n < i + 3 || n > i + 18 || b[i] != '0' || (b[i + 1] != 'x' && b[i + 1] != 'X')) return false;
  for (i += 2; i < n; ++i)
    if (!isxdigit((unsigned char)b[i])) return false;
  return true;
}

/* The text with every bits word replaced by "0", and the exact value of
 * each such word by its word number: the tokenizer reads decimal numbers
 * only, and its tokens follow the words one for one. */
std::string bits_to_zero(const char *text, std::vector<std::pair<size_t, double>> *exact) {
  std::string out;
  size_t word = 0;
  for (const char *c = text; *c;) {
    if (*c == ' ' || *c == '\t') {
      out.push_back(*c++);
      continue;
    }
    const char *b = c;
    while (*c && *c != ' ' && *c != '\t') ++c;
    if (bits_word(b, (size_t)(c - b))) {
      exact->push_back({word, slp_rp_number(std::string(b, c).c_str(), nullptr)});
      out.push_back('0');
    } else {
      out.append(b, c);
    }
    ++word;
  }
  return out;
}

int preparse(rp_state &s, const char *given, words &out) {
  std::vector<std::pair<size_t, double>> exact;
  std::string plain = bits_to_zero(given, &exact);
  const char *text = plain.c_str();
  size_t len = strlen(text);
  int n = ::TSLPtokencount(text), count = 0, nbytes = 0;
  if (n < 0) n = 0;
  out.types.assign((size_t)n + 1, 0);
  out.values.assign((size_t)n + 1, 0.0);
  std::vector<char> names(2 * len + 2, 0);
  if (int rc = TSLPpreparseformula(s.p, text, &count, out.types.data(), out.values.data(),
                                   names.data(), &nbytes))
    return rc;
  out.types.resize((size_t)count);
  out.values.resize((size_t)count);
  out.names.assign((size_t)count, std::string());
  for (int i = 0; i < count; ++i)
    if (out.types[i] == TSLP_TOKEN_UNRESOLVED) out.names[i] = names.data() + (int)out.values[i];
  for (auto &e : exact)
    if (e.first < (size_t)count && out.types[e.first] == TSLP_TOKEN_CONSTANT)
      out.values[e.first] = e.second;
  return 0;
}

bool is_op(const words &w, size_t i, int op) {
  return w.types[i] == TSLP_TOKEN_OPERATOR && (int)w.values[i] == op;
}

/* Internal functions whose argument is a row (MV, SLACK, ...). */
bool takes_row(int n) {
  char name[64] = "";
  int flags = 0, nargs = 0;
  return TSLPgetinternalfunc(n, name, &flags, &nargs) == 0 && (flags & 0x04000000);
}

/* A row of the problem, exact case: its token value is the row + 1. */
bool row_of(rp_state &s, const std::string &name, double *value) {
  int r = -1;
  if (TRNSgetindex((TRNSprob)s.p->trns, 1, name.c_str(), &r) || r < 0) return false;
  *value = r + 1;
  return true;
}

/* Tokens i.. of a formula into out, names resolved in formula context. */
int resolve_formula(rp_state &s, const words &w, size_t from, rp_tokens &out) {
  bool rowNext = false;
  for (size_t i = from; i < w.types.size(); ++i) {
    int t = w.types[i];
    double v = w.values[i];
    if (t == TSLP_TOKEN_UNRESOLVED) {
      const std::string &name = w.names[i];
      bool call = i + 1 < w.types.size() && w.types[i + 1] == TSLP_TOKEN_LEFTBRACKET;
      bool afterColon = i > 0 && w.types[i - 1] == TSLP_TOKEN_SEPARATOR && w.values[i - 1] == 2;
      bool asRow = rowNext;
      rowNext = false;
      if (vorla_item(s, name, &t, &v)) {
      } else if (call) {
        if (int rc = function_of(s, name, &t, &v)) return rc;
        rowNext = t == TSLP_TOKEN_INTLFUNC && takes_row((int)v);
      } else if (asRow && row_of(s, name, &v)) {
        t = TSLP_TOKEN_ROW;
      } else if (afterColon) {
        t = TSLP_TOKEN_STRING;
        v = slp_intern_string(s.p, name.c_str(), -1);
      } else {
        entity_of(s, name, &t, &v);
      }
    }
    out.add(t, v);
  }
  out.add(TSLP_TOKEN_END, 0);
  return 0;
}

}  // namespace

int slp_rp_formula_tokens(rp_state &s, const char *text, int, rp_tokens &out) {
  words w;
  if (int rc = preparse(s, text, w)) return rc;
  return resolve_formula(s, w, 0, out);
}

/* A user function's definition (the text after its name) in the seven
 * places the loader takes: external name, library, item, template,
 * argument word, linkage word, end. */
int slp_rp_uf_tokens(rp_state &s, const std::string &def, rp_tokens &out) {
  static const char *argtypes[] = {"NULL", "INTEGER", "DOUBLE", "VARIANT", "XVARIANT", "CHAR"};
  static const char *links[] = {"DLL", "XLS", "XLF", "NET", "VORLA", "VB", "COM"};
  static const struct { char c; int bit; } opts[] = {
      {'A', 4}, {'R', 3}, {'1', 7}, {'2', 6}, {'C', 8}, {'D', 10}, {'I', 9},
      {'M', 24}, {'N', 28}, {'T', 29}, {'V', 12}, {'P', 13}, {'W', 11}};
  int ptype[7] = {0};
  double pval[7] = {0};
  int place = 0, commas = 0, argword = 0;
  bool hasArg = false, hasLink = false;
  const char *c = def.c_str();
  while (*c) {
    while (*c == ' ' || *c == '\t') ++c;
    if (!*c) break;
    const char *b = c;
    while (*c && *c != ' ' && *c != '\t') ++c;
    std::string w(b, c);
    if (w == "=") {
      place = place == 6 ? 2 : place + 1;
    } else if (w == "(") {
      place = 5;
    } else if (w == ")") {
      place = 6;
    } else if (w == "," && place == 5) {
      ++commas;
    } else if (place == 5) {
      int code = 0;
      for (int k = 0; k < 6 && !code; ++k)
        if (w == argtypes[k]) code = k + 1;
      if (!code) {
        slp_report(s.p, 12012, w.c_str());
        s.severity = SLP_ERR_CHECK;
        return SLP_ERR_CHECK;
      }
      if (commas < 10) argword |= code << (3 * commas);
      hasArg = true;
    } else if (place == 6) {
      int code = 0;
      size_t at = 0;
      for (int k = 0; k < 7 && !code; ++k)
        if (has_prefix(w, links[k])) code = k + 1, at = strlen(links[k]);
      if (!code) {
        slp_report(s.p, 12013, w.c_str());
        s.severity = SLP_ERR_CHECK;
        return SLP_ERR_CHECK;
      }
      int word = code - 1;
      for (size_t i = at; i < w.size(); ++i)
        for (auto &o : opts)
          if (w[i] == o.c) word |= 1 << o.bit;
      ptype[6] = 87;
      pval[6] = word + 1;
      hasLink = true;
    } else if (place >= 1 && place <= 4) {
      int cv = slp_rp_find(s, RN_CVS, w.c_str());
      int k = place - 1;
      if (cv) {
        ptype[k] = TSLP_TOKEN_CHARVAR;
        pval[k] = cv;
      } else {
        ptype[k] = TSLP_TOKEN_STRING;
        pval[k] = slp_intern_string(s.p, w.c_str(), -1);
      }
    }
  }
  /* places 1..3 are always present (an empty string), the template only
   * when given */
  for (int k = 0; k < 4; ++k) {
    if (k < 3 && !ptype[k]) ptype[k] = TSLP_TOKEN_STRING;
    if (ptype[k]) out.add(ptype[k], pval[k]);
  }
  if (hasArg) out.add(86, argword);
  if (hasLink) out.add(ptype[6], pval[6]);
  out.add(TSLP_TOKEN_END, 0);
  return 0;
}

/* One item of an extended variable array: entity (71, 72), name (73),
 * values (74, 75) and a formula, ended by the end token. */
int slp_rp_xv_tokens(rp_state &s, const std::string &item, rp_tokens &out) {
  words w;
  if (int rc = preparse(s, item.c_str(), w)) return rc;
  int state = 0;
  for (size_t i = 0; i < w.types.size(); ++i) {
    int t = w.types[i];
    double v = w.values[i];
    if (state == 2 || state == 3) return resolve_formula(s, w, i, out);
    if (is_op(w, i, TSLP_OPERATOR_EQUALS)) {
      ++state;
      continue;
    }
    if (t == TSLP_TOKEN_OPERATOR) {
      state = 3;
      return resolve_formula(s, w, i, out);
    }
    if (t == TSLP_TOKEN_SEPARATOR && v == 1 && (state == 0 || state == 1 || state == 4)) {
      state = 5;
      continue;
    }
    if (t == TSLP_TOKEN_CONSTANT && (state == 0 || state == 1)) {
      out.add(74, v);
      state = 4;
    } else if (state == 0) {
      if (t == TSLP_TOKEN_UNRESOLVED && !vorla_item(s, w.names[i], &t, &v))
        entity_of(s, w.names[i], &t, &v);
      out.add(71, t);
      out.add(72, v);
    } else if (state == 1) {
      const std::string &name = t == TSLP_TOKEN_UNRESOLVED ? w.names[i] : std::string();
      out.add(73, slp_intern_string(s.p, name.c_str(), -1));
    } else if (state == 4 || state == 5) {
      out.add(state == 4 ? 74 : 75, v);
    }
  }
  out.add(TSLP_TOKEN_END, 0);
  return 0;
}

/* The library's number reader: blanks skipped, an optional sign, "0x" and
 * up to 16 hexadecimal digits as the raw bits of a double, or a decimal
 * number; a missing number reads as 0. */
double slp_rp_number(const char *text, bool *present) {
  if (present) *present = false;
  if (!text) return 0;
  const char *c = text;
  while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') ++c;
  bool neg = false;
  const char *sign = c;
  if (*c == '-' || *c == '+') neg = *c++ == '-';
  if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) {
    uint64_t bits = 0;
    int n = 0;
    for (c += 2; n < 16 && isxdigit((unsigned char)*c); ++c, ++n)
      bits = bits << 4 | (uint64_t)(isdigit((unsigned char)*c) ? *c - '0' : (*c | 32) - 'a' + 10);
    double d;
    memcpy(&d, &bits, sizeof d);
    if (present) *present = n > 0;
    return neg ? -d : d;
  }
  char *end = nullptr;
  double d = strtod(sign, &end);
  if (end == sign) return 0;
  if (present) *present = true;
  return d;
}

/* The words that created new columns, in the order of their columns
 * (the order in which they were remembered). */
static std::vector<int> new_column_words(rp_state &s) {
  std::vector<int> words;
  const int *type = s.at<int>(RA_UNKTYP), *value = s.at<int>(RA_UNKVAL);
  for (unsigned n = 1; n < s.used(RD_UNKS); ++n)
    if (type[n] == TSLP_TOKEN_COLUMN && value[n] > s.ncols0) words.push_back(s.at<int>(RA_UNKS)[n]);
  return words;
}

const char *slp_rp_new_column_name(rp_state &s, int col, std::string *buf) {
  int k = col - s.ncols0;
  if (k < 0 || k >= s.nnew) return nullptr;
  *buf = s.text(new_column_words(s)[(size_t)k]);
  return buf->c_str();
}

/* The columns that formula words created, appended to the optimizer
 * problem in one call: no coefficients, objective 0, bounds 0 and 1e20. */
int slp_rp_add_new_columns(rp_state &s) {
  int n = s.nnew;
  if (!n) return 0;
  TRNSprob o = (TRNSprob)s.p->trns;
  std::vector<double> zero((size_t)n, 0.0), up((size_t)n, 1e20);
  std::vector<int> start((size_t)n + 1, 0), idx((size_t)n);
  std::vector<char> names, bt((size_t)n, 'U');
  std::vector<int> words = new_column_words(s);
  for (int k = 0; k < n; ++k) {
    idx[k] = s.ncols0 + k;
    std::string w = s.text(words[(size_t)k]);
    names.insert(names.end(), w.begin(), w.end());
    names.push_back(0);
  }
  if (int rc = slp_trns(s.p, TRNSaddcols(o, n, 0, zero.data(), start.data(), nullptr, nullptr,
                                         zero.data(), zero.data())))
    return rc;
  if (int rc = slp_trns(s.p, TRNSaddnames(o, 2, names.data(), s.ncols0, s.ncols0 + n - 1)))
    return rc;
  return slp_trns(s.p, TRNSchgbounds(o, n, idx.data(), bt.data(), up.data()));
}
