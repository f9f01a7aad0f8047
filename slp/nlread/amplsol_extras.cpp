/* amplsol_extras.cpp: the reformulation of the global entities that the
 * .nl format cannot state (semi-continuous, semi-continuous integer and
 * partial-integer columns, SOS1 and SOS2 sets), laid out in the solution
 * file as the .nl writer lays it out: the same places and names of the
 * extra variables, their values derived from the solution, and the extra
 * rows after the written ones (their duals are 0). */
#include "nlread.h"
#include "../nlwrite/nlwrite.h"

#include <algorithm>
#include <cmath>

namespace {

std::string fmt(const char *f, int a, int b = 0) { return slp_nl_name(f, a, b); }
std::string fmtc(const char *f, char c, int a) { return slp_nl_name_c(f, c, a); }

struct places {
  std::vector<int> free;   /* the places no written column takes, increasing */
  size_t cont = 0, bin = 0, part = 0;
  int take(size_t &next) const { return next < free.size() ? free[next++] : -1; }
};

void put_var(slp_nl_order *out, int at, const std::string &name, slp_nl_extra e) {
  if (at < 0 || at >= (int)out->var_col.size()) return;
  out->var_name[(size_t)at] = name;
  out->var_extra[(size_t)at] = e;
}
void put_row(slp_nl_order *out, const std::string &name) {
  out->con_row.push_back(0);
  out->con_name.push_back(name);
}

}  // namespace

int slp_amplsol_extras(TSLPprob p, const std::vector<int> &var_index, int partial_count,
                       int extra_binaries, slp_nl_order *out) {
  if (!slp_nlread_route.nl_entities) return 0;
  std::vector<char> types, settypes;
  std::vector<int> cols, setstart, setcols;
  std::vector<double> limits;
  if (int rc = slp_nlread_route.nl_entities(p, (TRNSprob)p->trns, types, cols, limits, settypes,
                                            setstart, setcols))
    return rc;
  size_t N = out->var_col.size();
  out->var_extra.resize(N);
  places pl;
  for (size_t k = 0; k < N; ++k)
    if (out->var_col[k] == 0) pl.free.push_back((int)k);
  pl.bin = (size_t)partial_count;
  pl.part = (size_t)partial_count + (size_t)extra_binaries;
  auto written = [&](int c1) { return c1 >= 1 && c1 < (int)var_index.size() && var_index[(size_t)c1] >= 0; };
  for (size_t k = 0; k < types.size(); ++k) {
    char t = types[k];
    int c = cols[k] + 1, j = (int)k;
    if (!written(c) || (t != 'S' && t != 'R' && t != 'P')) continue;
    double L = limits[k];
    if (t != 'P') {
      put_var(out, pl.take(pl.bin), fmtc("supVar%c_%d", t, c), {'S', c, 0, L});
      put_row(out, fmtc("semi_0_%c_%d", t, j));
      put_row(out, fmtc("semi_1_%c_%d", t, j));
      continue;
    }
    put_var(out, pl.take(pl.cont), fmt("supVarConP_%d", c), {'C', c, 0, L});
    put_var(out, pl.take(pl.bin), fmt("supVarBinP_%d", c), {'B', c, 0, L});
    put_var(out, pl.take(pl.part), fmt("supVarP_%d", c), {'A', c, 0, L});
    for (int r = 0; r < 5; ++r) put_row(out, fmt("partial_%d_%d", r, j));
  }
  for (size_t s = 0; s + 1 < setstart.size() && s < settypes.size(); ++s) {
    bool two = settypes[s] == '2';
    int first = setstart[s], k = setstart[s + 1] - first, nbins = two ? k - 1 : k;
    for (int m = 0; m < std::max(nbins, 0); ++m) {
      int c1 = setcols[(size_t)(first + m)] + 1;
      int c2 = two ? setcols[(size_t)(first + m + 1)] + 1 : 0;
      put_var(out, pl.take(pl.bin), fmt(two ? "sos2_%d_%d" : "sos1_%d_%d", (int)s, first + m),
              {two ? '2' : '1', c1, c2, 0});
    }
    for (int m = 0; m < k; ++m)
      put_row(out, fmt(two ? "sos2_%d_def_%d" : "sos1_%d_def_%d", (int)s, k - m));
    put_row(out, fmt(two ? "sos2_%d_sum" : "sos1_%d_sum", (int)s));
  }
  return 0;
}

double slp_amplsol_extra_value(const slp_nl_extra &e, const std::vector<double> &x, double t) {
  auto at = [&](int c1) { return c1 >= 1 && c1 <= (int)x.size() ? x[(size_t)c1 - 1] : 0.0; };
  double v = at(e.col1);
  switch (e.kind) {
    case 'S': case '1': return std::fabs(v) > t ? 1 : 0;
    case '2': return std::fabs(v) > t || std::fabs(at(e.col2)) > t ? 1 : 0;
    case 'A': return v < e.limit ? v : 0;
    case 'B': return v < e.limit ? 1 : 0;
    case 'C': return v >= e.limit ? v : 0;
    default: return 0;
  }
}
