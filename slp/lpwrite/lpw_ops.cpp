/* lpw_ops.cpp: what both text writers share: the table of optimizer
 * queries (global entities, quadratic objective) with its defaults, the
 * counted direct queries, names, formula text with a growing buffer, the
 * objective-row search and the quadratic part of a row. */
#include "lpwrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

/* The file subsystem's counted calls. */
extern int slp_counted_TRNSgetglobal(TSLPprob p, TRNSprob o, int *nent, int *nsets,
                                     char *types, int *cols, double *limits, char *settypes,
                                     int *setstarts, int *setcols, double *setweights);
extern int slp_counted_TRNSgetmqobj(TSLPprob p, TRNSprob o, int *starts, int *cols,
                                    int *owners, double *vals, int size, int *count, int first,
                                    int last);

static int lpw_getglobal_default(TSLPprob p, TRNSprob o, int *nent, int *nsets, char *types,
                                 int *cols, double *limits, char *settypes, int *setstarts,
                                 int *setcols, double *setweights) {
  return slp_counted_TRNSgetglobal(p, o, nent, nsets, types, cols, limits, settypes, setstarts,
                                   setcols, setweights);
}

static int lpw_getmqobj_default(TSLPprob p, TRNSprob o, int *starts, int *cols, int *owners,
                                double *vals, int size, int *count, int first, int last) {
  return slp_counted_TRNSgetmqobj(p, o, starts, cols, owners, vals, size, count, first, last);
}

// Both writers reach these two queries through this global table, so a replaced entry applies to
// whichever problem is being written. The defaults simply forward to the counted calls.
slp_lpwrite_ops slp_lpwrite_table = {lpw_getglobal_default, lpw_getmqobj_default};

// Puts both defaults back, undoing a replaced entry for the whole process.
void slp_lpwrite_reset_table() {
  slp_lpwrite_table = {lpw_getglobal_default, lpw_getmqobj_default};
}

namespace lpw {

// Asks twice: the first call, with no buffer, yields the length, the second fills a zeroed buffer
// with room for the terminator. *out changes only on success, and the text ends at the first zero
// byte.
int strattrib(TSLPprob p, TRNSprob o, int id, std::string *out) {
  int len = 0;
  if (int rc = slp_trns(p, TRNSgetstrattrib(o, id, nullptr, 0, &len))) return rc;
  std::vector<char> b((size_t)len + 2, 0);
  if (int rc = slp_trns(p, TRNSgetstrattrib(o, id, b.data(), len + 1, &len))) return rc;
  out->assign(b.data());
  return 0;
}

int row_index(TSLPprob p, TRNSprob o, const char *name, int *index) {
  *index = -1;
  // The -1 stored beforehand is what objective_row reads as not found if the query leaves the
  // index alone.
  return slp_trns(p, TRNSgetindex(o, 1, name, index));
}

// Takes the objective's name from named but looks for the row in the main problem p->trns. The
// name up to its first blank is tried first, then __OBJ___. *row is 1-based, and 0 with return
// code 0 means that neither is a row.
int objective_row(TSLPprob p, TRNSprob named, int *row, std::string *text) {
  TRNSprob o = (TRNSprob)p->trns;
  std::string name;
  if (int rc = strattrib(p, named, 3003, &name)) return rc;
  size_t cut = name.find(' ');
  if (cut != std::string::npos) name.resize(cut);
  int idx = -1, m = slp_nrows(p);
  if (!name.empty()) {
    if (slp_debug(p)) slp_ts_dprintf(p, "\nSearch for given OBJ %s - find = %d", name.c_str(), 0);
    if (int rc = row_index(p, o, name.c_str(), &idx)) return rc;
  }
  // The index is 0-based, so with m = 5 the values 0 to 4 are rows, while -1 or 5 leads to the
  // fallback name.
  if (idx < 0 || idx >= m)
    if (int rc = row_index(p, o, "__OBJ___", &idx)) return rc;
  if (idx < 0 || idx >= m) {
    *row = 0;
    *text = "__OBJ___";
    return 0;
  }
  *row = idx + 1;
  const char *s = slp_rowname(p, idx + 1);
  *text = s ? s : "";
  return 0;
}

// Result 1 from the converter means the buffer was too small, so it is enlarged and the conversion
// starts again from f; another code goes straight back. The buffer must be non-empty or
// grow_tokens positive, or the size would stay 0 and the loop would not end.
int formula_text(TSLPprob p, const slp_token *f, std::vector<char> &buf, int grow_tokens) {
  slpf::slpf_host *h = slp_formula_host(p);
  for (;;) {
    int rc = slpf::slp_formula_to_text(h, f, buf.data(), buf.size());
    if (rc != 1) return rc;
    // Doubling guarantees progress and the token count speeds it up: 1001 bytes and 500 tokens
    // give max(2002, 4000) = 4000.
    size_t next = std::max(2 * buf.size(), (size_t)(grow_tokens > 0 ? 8 * grow_tokens : 0));
    buf.assign(next, 0);
  }
}

// The buffer starts as an empty string, so an item for which nothing is written comes back empty.
std::string item(TSLPprob p, int type, int n) {
  char b[5000] = "";
  slpf::slp_itemtext(slp_formula_host(p), type, n, b, sizeof b);
  return b;
}

int io_error(TSLPprob p, const char *file) {
  slp_report(p, 12104, file);
  return 32;
}

// Takes a 1-based row but returns 0-based columns, so callers add 1 before naming them. The first
// query only counts the elements; the spare entry is cut off again at the end, and an empty row
// gives two empty vectors.
int row_elements(TSLPprob p, TRNSprob o, int row, std::vector<int> &cols,
                 std::vector<double> &vals) {
  int nz = 0, start[2] = {0, 0};
  if (int rc = slp_trns(p, TRNSgetrows(o, nullptr, nullptr, nullptr, 0, &nz, row - 1, row - 1)))
    return rc;
  cols.assign((size_t)nz + 1, 0);
  vals.assign((size_t)nz + 1, 0);
  if (nz > 0)
    if (int rc = slp_trns(p, TRNSgetrows(o, start, cols.data(), vals.data(), nz, &nz, row - 1,
                                         row - 1)))
      return rc;
  cols.resize((size_t)nz);
  vals.resize((size_t)nz);
  return 0;
}

// Works like row_elements: count, fetch, then trim to nz. Both column lists are 0-based.
int row_triplets(TSLPprob p, TRNSprob o, int row, std::vector<int> &c1, std::vector<int> &c2,
                 std::vector<double> &v) {
  int nz = 0;
  if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, row - 1, &nz, nullptr, nullptr, nullptr)))
    return rc;
  c1.assign((size_t)nz + 10, 0);
  c2.assign((size_t)nz + 10, 0);
  v.assign((size_t)nz + 10, 0);
  if (nz > 0)
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, row - 1, &nz, c1.data(), c2.data(),
                                                        v.data())))
      return rc;
  c1.resize((size_t)nz);
  c2.resize((size_t)nz);
  v.resize((size_t)nz);
  return 0;
}

// A triplet off the diagonal stands for both x * y and y * x, so its value is doubled: 1.5 on (x,
// y) is written as 3 * x * y, while 3 on (x, x) stays 3 * x ^ 2.
int write_row_quadratic(TSLPprob p, FILE *f, int *pos, const std::vector<int> &c1,
                        const std::vector<int> &c2, const std::vector<double> &v) {
  for (size_t t = 0; t < v.size(); ++t) {
    std::string a = item(p, slpf::TSLP_TOKEN_COLUMN, c1[t] + 1);
    std::string b = item(p, slpf::TSLP_TOKEN_COLUMN, c2[t] + 1);
    const char *sign = v[t] < 0 ? "-" : "+";
    // Room for two names of up to 4999 characters from item, plus the sign, operators and even the
    // longest fixed-point double.
    char text[12000];
    if (c1[t] == c2[t])
      slpf::slp_snprintf(text, sizeof text, " %s %f * %s ^ 2", sign, std::fabs(v[t]), a.c_str());
    else
      slpf::slp_snprintf(text, sizeof text, " %s %f * %s * %s", sign, 2 * std::fabs(v[t]),
                         a.c_str(), b.c_str());
    if (slpf::slp_fprintf(f, "%s", text)) return 32;
    *pos += (int)strlen(text);
    // A line is broken after a complete term, so a term is not split.
    if (*pos > 70) {
      if (slpf::slp_fprintf(f, "\n%*s", 10, "")) return 32;
      *pos = 0;
    }
  }
  return 0;
}

}  // namespace lpw
