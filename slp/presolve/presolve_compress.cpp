/* presolve_compress.cpp: compression of the formula space before the
 * presolve. The formulas that coefficients use are moved to the front of
 * the token store in the order of their positions, the formulas no
 * coefficient uses are dropped and the formula numbers close up. */
#include "presolve.h"
#include "coef.h"

#include <algorithm>

using slpf::slp_formula_store;
using slpf::TSLP_TOKEN_ELIMINATED;

namespace {

struct token_range {
  int first, length, formula;   /* length counts the end token */
};

/* Why the formula numbers or token positions cannot move; null when they can. */
const char *compression_refused(TSLPprob p) {
  const slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  for (unsigned i = 1; x && i <= p->dims[D_XROWS].used; ++i)
    if (x[i].cond)
      return "1Warning: automatic formula space compression is not supported for models with "
             "delayed row formulas";
  const slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].ivf)
      return "1Warning: automatic formula space compression is not supported for models with "
             "initial value formulas";
  return nullptr;
}

/* The ranges of the formulas coefficients use, each once; false when one
 * holds an embedded formula (the compression then gives up). */
bool used_ranges(TSLPprob p, slp_formula_store &s, std::vector<token_range> &out,
                 std::vector<char> &used) {
  slp_coef *c = slp_coefs(p);
  used.assign(s.formulas.size(), 0);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    int f = c[k].formula;
    if (f < 1 || f > s.count() || used[(size_t)f]) continue;
    used[(size_t)f] = 1;
    /* the tokens up to the end token, whatever the record's length says
     * after edits in place */
    int start = s.formulas[(size_t)f].start;
    int length = slpf::slp_formula_length(&s.tokens[(size_t)start]);
    for (int i = start; i < start + length; ++i)
      if (s.tokens[(size_t)i].type == TSLP_TOKEN_ELIMINATED) return false;
    out.push_back({start, length + 1, f});
  }
  std::sort(out.begin(), out.end(),
            [](const token_range &a, const token_range &b) { return a.first < b.first; });
  return true;
}

/* Moves the ranges to the front (each copy moves toward the front, so a
 * range may overlap its old place) and gives each formula its new start. */
void move_ranges(slp_formula_store &s, const std::vector<token_range> &ranges) {
  size_t end = 1;
  for (const token_range &r : ranges) {
    if ((size_t)r.first != end)
      std::copy(s.tokens.begin() + r.first, s.tokens.begin() + r.first + r.length,
                s.tokens.begin() + (long)end);
    s.formulas[(size_t)r.formula].start = (int)end;
    s.formulas[(size_t)r.formula].length = r.length - 1;
    end += (size_t)r.length;
  }
  s.tokens.resize(end);
}

/* Keeps the used formulas in their order; coefficients follow the new numbers. */
int close_up_formulas(TSLPprob p, slp_formula_store &s, const std::vector<char> &used) {
  std::vector<int> map(s.formulas.size(), 0);
  size_t next = 1;
  for (size_t f = 1; f < s.formulas.size(); ++f) {
    if (!used[f]) continue;
    map[f] = (int)next;
    if (next != f) s.formulas[next] = s.formulas[f];
    ++next;
  }
  int removed = (int)(s.formulas.size() - next);
  s.formulas.resize(next);
  slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (c[k].formula >= 1 && (size_t)c[k].formula < map.size()) c[k].formula = map[(size_t)c[k].formula];
  return removed;
}

}  // namespace

int slp_presolve_compress_formulas(TSLPprob p) {
  slp_formula_store &s = slp_formula_store_of(p);
  if (s.count() <= slp_ncoefs(p) * slp_dc(p, SLP_C_PRESOLVE_COMPRESSTOL)) return 0;
  if (p->dims[D_XV].used > 0) {
    ts_printf(p, "1Warning: automatic formula space compression is not supported for models with "
                 "extended variable arrays");
    return 0;
  }
  slp_ia(p, TSLP_PRESOLVESTATE) = 2;
  if (const char *why = compression_refused(p)) {
    ts_printf(p, "%s", why);
    return 0;
  }
  try {
    std::vector<token_range> ranges;
    std::vector<char> used;
    if (!used_ranges(p, s, ranges, used)) return 0;
    long in_use = 0;
    for (const token_range &r : ranges) in_use += r.length;
    long total = (long)s.tokens.size();
    if (in_use * 1.1 >= (double)total) return 0;
    ts_printf(p, "1Compressing formula space (in use\\total : %li\\%li)", in_use, total);
    move_ranges(s, ranges);
    int removed = close_up_formulas(p, s, used);
    ts_printf(p, "1Removed %i formulas and %li formula tokens", removed,
              total - (long)s.tokens.size());
    return slp_clear_formula_hash(s);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}
