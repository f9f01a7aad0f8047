/* slp_deps.cpp: the columns a formula depends on and the kinds of
 * operation it holds. Formulas of eliminated columns are scanned once per
 * scan, however often they are referred to; column references (the column
 * itself handed to a problem-data function) are not dependencies. */
#include "formula.h"

#include <algorithm>
#include <set>

namespace slpf {

namespace {

struct scan {
  slp_formula_store &s;
  std::set<int> seen;
  std::set<int> visited;
  std::vector<int> order;
  int bits = 0;

  /* returns the expanded length: the tokens scanned, nested ones included */
  int run(const slp_token *f) {
    int len = 0, nested = 0;
    for (; f[len].type != TSLP_TOKEN_END; ++len) {
      const slp_token &t = f[len];
      switch (t.type) {
        case TSLP_TOKEN_COLUMN:
          if (seen.insert(t.v.w.index).second) order.push_back(t.v.w.index);
          break;
        case TSLP_TOKEN_USERFUNC: case TSLP_TOKEN_INTLFUNC: bits |= 256; break;
        case TSLP_TOKEN_OPERATOR:
          if (t.v.w.index == 3) bits |= 32;
          if (t.v.w.index == 4) bits |= 64;
          if (t.v.w.index == 2) bits |= 128;
          break;
        case TSLP_TOKEN_ELIMINATED: {
          int k = t.v.w.index;
          if (k >= 1 && k <= s.count() && visited.insert(k).second)
            nested += run(&s.tokens[s.formulas[k].start]);
          break;
        }
      }
    }
    return len + nested;
  }
};

}  // namespace

/* Writes the distinct columns (1-based, ascending) and the operation bits;
 * with a formula number, that record's length and expanded length. */
int slp_formula_columns(slp_formula_store &s, const slp_token *f, int number,
                        std::vector<int> &columns, int *bits) {
  scan sc{s, {}, {}, {}, 0};
  int expanded = sc.run(f);
  columns = sc.order;
  std::sort(columns.begin(), columns.end());
  if (bits) *bits = sc.bits;
  if (number >= 1 && number <= s.count()) {
    s.formulas[number].length = slp_formula_length(f);
    s.formulas[number].expanded = expanded;
  }
  return 0;
}

}  // namespace slpf
