/* nl_segments.cpp: everything of a .nl file after its O segment (the C
 * segments of the reformulation's rows, G, k, J, x, r, b) and the whole
 * name map; the reformulation of the global entities the format cannot
 * state (semi-continuous, semi-continuous integer and partial-integer
 * columns, SOS1 and SOS2 sets) as extra variables and linear rows. */
#include "nlwrite.h"

#include <algorithm>
#include <cmath>
#include <string>

// Writes the tail of a .nl file by first turning entities and sets into extra variables and rows
// in nl_work, then printing the segments from that one state. slp_nl_write_segments fills the
// state and hands it to nl_segments, which reads bounds and entities, builds the position table,
// runs nl_reformulate and then emits the segments in order. The reformulation has to come first,
// because it raises the Jacobian counts and assigns the positions that the later writers print.
// The name map grows alongside the r and b segments, so its lines follow the same positions.
std::string slp_nl_name(const char *fmt, int a, int b) {
  char buf[64];
  snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}
// The letter is passed before the number, so the format must use them in that order; text beyond
// 63 characters is cut.
std::string slp_nl_name_c(const char *fmt, char c, int a) {
  char buf[64];
  snprintf(buf, sizeof buf, fmt, c, a);
  return buf;
}

namespace {

using slpf::slp_fprintf;

/* One extra row: its entries (positions, values), bounds line, name. */
struct nl_extra_row {
  std::vector<std::pair<int, double>> entries;
  int code;          /* r code: 0 range, 1 upper, 2 lower, 3 free, 4 equal */
  double value;      /* the limit of codes 1, 2 and 4 */
  std::string name;
};

/* One extra variable: position, Jacobian count, bounds, name. */
struct nl_extra_var {
  int pos = -1, jac = 0;
  bool binary = true;
  double lo = 0, up = 1;
  std::string name;
};

/* Everything the segments need beyond the driver's arrays. */
struct nl_work {
  TSLPprob p;
  FILE *f, *map;
  // N and M are the totals including the extra variables and rows, while ncols and nrows count the
  // optimizer's own.
  int ncols, nrows, N, M;
  // Positions indexed by 1-based column or row number; a negative entry means the column or row is
  // not written.
  const int *var, *con;
  // The caller's array, changed in place: nl_reformulate adds the entries of the extra rows, so a
  // second run on the same counts would add them twice.
  int *jac;
  std::vector<char> types, settypes;
  // Column numbers in cols and setcols are 0-based, hence the + 1 wherever they are used. Set s
  // owns setcols[setstart[s]] up to, but not including, setcols[setstart[s + 1]], so setstart
  // needs one entry more than there are sets.
  std::vector<int> cols, setstart, setcols;
  std::vector<double> limits, lb, ub;
  std::vector<nl_extra_row> rows;
  std::vector<nl_extra_var> vars;
  std::vector<int> pos_col;   /* position -> column (1-based), or -(extra + 1) */
  const std::vector<std::vector<int>> *nlcols;
  int objrow;
};

TRNSprob trns(TSLPprob p) { return (TRNSprob)p->trns; }

std::string nl_fmt(const char *fmt, int a, int b = 0) { return slp_nl_name(fmt, a, b); }
std::string nl_fmtc(const char *fmt, char c, int a) { return slp_nl_name_c(fmt, c, a); }

// Gives -1 for a number out of range as well as for an unwritten column, so a result of 0 or more
// also shows that col1 - 1 may index lb and ub.
int nl_pos(const nl_work &w, int col1) {
  return col1 >= 1 && col1 <= w.ncols ? w.var[col1] : -1;
}

/* The free positions, in increasing order: the places the variable
 * layout leaves for the extra variables. */
std::vector<int> nl_free_positions(const nl_work &w) {
  std::vector<char> used((size_t)w.N, 0);
  for (int c = 1; c <= w.ncols; ++c)
    if (w.var[c] >= 0 && w.var[c] < w.N) used[(size_t)w.var[c]] = 1;
  std::vector<int> out;
  for (int k = 0; k < w.N; ++k)
    if (!used[(size_t)k]) out.push_back(k);
  return out;
}

/* The reformulation: extra variables (continuous parts of partial
 * integers, then binaries, then integer parts, each group in entity and
 * set order) and extra rows (entities in order, then sets). */
void nl_reformulate(nl_work &w, int G) {
  std::vector<int> freepos = nl_free_positions(w);
  // Three cursors into the free positions: continuous parts start at 0, binaries at G, and integer
  // parts after the binaries. With G = 1 and 4 binaries the groups start at 0, 1 and 5.
  size_t nz = 0, nb = (size_t)G, na = 0;
  int nbin_total = 0;
  // The binaries must be counted before any position is taken, because their total fixes where the
  // integer parts begin. The tests here have to match those of the creating loops below, or the
  // groups would overlap or leave gaps.
  for (size_t k = 0; k < w.types.size(); ++k) {
    int c = w.cols[k] + 1;
    if (nl_pos(w, c) < 0) continue;
    if (w.types[k] == 'S' || w.types[k] == 'R' || w.types[k] == 'P') ++nbin_total;
  }
  for (size_t s = 0; s < w.settypes.size(); ++s) {
    int k = w.setstart[s + 1] - w.setstart[s];
    // A set of type 2 with k members needs one binary per neighbouring pair, k - 1 in all; max
    // keeps an empty set from counting as -1.
    nbin_total += w.settypes[s] == '2' ? std::max(k - 1, 0) : k;
  }
  na = (size_t)G + (size_t)nbin_total;
  // Hands out -1 once the free positions are used up; the loop at the end of this function leaves
  // such a variable out of pos_col.
  auto take = [&](size_t &next) { return next < freepos.size() ? freepos[next++] : -1; };
  for (size_t k = 0; k < w.types.size(); ++k) {
    char t = w.types[k];
    int c = w.cols[k] + 1, x = nl_pos(w, c), j = (int)k;
    if (x < 0 || (t != 'S' && t != 'R' && t != 'P')) continue;
    double L = w.limits[k], U = w.ub[(size_t)c - 1], l = w.lb[(size_t)c - 1];
    // With binary y the two rows say L*y <= x <= U*y. For L = 2 and U = 10, y = 0 forces x to 0
    // and y = 1 lets x run from 2 to 10.
    if (t != 'P') {
      nl_extra_var y;
      y.pos = take(nb), y.jac = 2, y.name = nl_fmtc("supVar%c_%d", t, c);
      w.vars.push_back(y);
      w.rows.push_back({{{y.pos, L}, {x, -1}}, 1, 0, nl_fmtc("semi_0_%c_%d", t, j)});
      w.rows.push_back({{{y.pos, U}, {x, -1}}, 2, 0, nl_fmtc("semi_1_%c_%d", t, j)});
      // x stands in both rows, so its column count grows by the same 2 that y carries; the k
      // segment is summed from these counts.
      w.jac[c] += 2;
      continue;
    }
    // The column is split as x = a + z, and b picks the part in use. With l = 0, L = 5, U = 20, b
    // = 1 gives 0 <= a <= 5 and z = 0, while b = 0 gives a = 0 and 5 <= z <= 20.
    nl_extra_var z, b, a;
    // The part that is switched off has to be 0, so the bounds of z, and of a below, are widened
    // to include 0. The jac values count the rows below in which each variable stands: 3 for z, 4
    // for b, 3 for a.
    z.pos = take(nz), z.jac = 3, z.binary = false, z.lo = std::min(0.0, L), z.up = std::max(0.0, U);
    z.name = nl_fmt("supVarConP_%d", c);
    b.pos = take(nb), b.jac = 4, b.name = nl_fmt("supVarBinP_%d", c);
    a.pos = take(na), a.jac = 3, a.binary = false, a.lo = std::min(0.0, l), a.up = std::max(0.0, L);
    a.name = nl_fmt("supVarP_%d", c);
    w.vars.push_back(z), w.vars.push_back(b), w.vars.push_back(a);
    w.rows.push_back({{{x, 1}, {a.pos, -1}, {z.pos, -1}}, 4, 0, nl_fmt("partial_0_%d", j)});
    w.rows.push_back({{{b.pos, l}, {a.pos, -1}}, 1, 0, nl_fmt("partial_1_%d", j)});
    w.rows.push_back({{{b.pos, L}, {a.pos, -1}}, 2, 0, nl_fmt("partial_2_%d", j)});
    // Rows 3 and 4 rearrange L*(1 - b) <= z <= U*(1 - b) so that the constants -L and -U end up on
    // the right-hand side.
    w.rows.push_back({{{b.pos, -L}, {z.pos, -1}}, 1, -L, nl_fmt("partial_3_%d", j)});
    w.rows.push_back({{{b.pos, -U}, {z.pos, -1}}, 2, -U, nl_fmt("partial_4_%d", j)});
    w.jac[c] += 1;
  }
  for (size_t s = 0; s < w.settypes.size(); ++s) {
    bool two = w.settypes[s] == '2';
    int first = w.setstart[s], k = w.setstart[s + 1] - first, nbins = two ? k - 1 : k;
    std::vector<int> bins;
    for (int m = 0; m < std::max(nbins, 0); ++m) {
      nl_extra_var y;
      // A binary of a type 2 set stands in the rows of two neighbouring members and in the sum
      // row, which makes 3; in the other sets it stands in one member row and the sum, which makes
      // 2.
      y.pos = take(nb), y.jac = two ? 3 : 2;
      y.name = nl_fmt(two ? "sos2_%d_%d" : "sos1_%d_%d", (int)s, first + m);
      w.vars.push_back(y);
      bins.push_back(y.pos);
    }
    for (int m = 0; m < k; ++m) {
      int c = w.setcols[(size_t)(first + m)] + 1, x = nl_pos(w, c);
      double u = c >= 1 && c <= w.ncols ? w.ub[(size_t)c - 1] : 0;
      // Row names count down from k to 1 within the set, whereas the binaries are named by their
      // index in setcols.
      nl_extra_row r{{}, 1, 0, nl_fmt(two ? "sos2_%d_def_%d" : "sos1_%d_def_%d", (int)s, k - m)};
      // An unwritten member loses its x entry and count, but its row is still added, so a set of k
      // members yields k + 1 rows either way.
      if (x >= 0) r.entries.push_back({x, 1}), w.jac[c] += 1;
      if (!two) r.entries.push_back({bins[(size_t)m], -u});
      else if (k == 1) r.code = 3;  /* a single member is not restricted */
      else {
        // Member m is capped by the binaries on both sides. For three members: x0 <= u*y0, x1 <=
        // u*(y0 + y1), x2 <= u*y1; as the y sum to 1, only two neighbours can be above 0.
        if (m > 0) r.entries.push_back({bins[(size_t)m - 1], -u});
        if (m < k - 1) r.entries.push_back({bins[(size_t)m], -u});
      }
      w.rows.push_back(r);
    }
    // Without binaries the row is left free, since an empty sum that must equal 1 could not be
    // met.
    nl_extra_row sum{{}, bins.empty() ? 3 : 4, 1, nl_fmt(two ? "sos2_%d_sum" : "sos1_%d_sum", (int)s)};
    for (int y : bins) sum.entries.push_back({y, 1});
    w.rows.push_back(sum);
  }
  // Extras are stored as -(e + 1) rather than -e, so extra 0 becomes -1 and the value 0 still
  // means that nothing holds the position.
  for (size_t e = 0; e < w.vars.size(); ++e)
    if (w.vars[e].pos >= 0 && w.vars[e].pos < w.N) w.pos_col[(size_t)w.vars[e].pos] = -(int)e - 1;
}

int nl_name(nl_work &w, int type, int item, std::vector<char> &buf) {
  // Clearing the buffer first means that a lookup which writes nothing gives an empty line instead
  // of repeating the previous name.
  buf[0] = 0;
  slpf::slp_itemtext(slp_formula_host(w.p), type, item, buf.data(), buf.size());
  return slp_fprintf(w.map, "%s\n", buf.data());
}

int nl_gradient(nl_work &w, int count, const double *obj) {
  if (count < 1) return 0;
  if (int rc = slp_fprintf(w.f, "G0 %d\n", count)) return rc;
  char num[32];
  std::vector<char> nonlinear((size_t)w.ncols + 1, 0);
  if (w.objrow >= 0 && w.objrow < (int)w.nlcols->size())
    for (int c : (*w.nlcols)[(size_t)w.objrow]) nonlinear[(size_t)c] = 1;
  // The lines printed must add up to the count already written in the header, so that count has to
  // be made with the same rule: a nonzero linear coefficient or a place in the nonlinear part.
  for (int c = 1; c <= w.ncols; ++c)
    if (w.var[c] >= 0 && (obj[c - 1] != 0 || nonlinear[(size_t)c]))
      if (int rc = slp_fprintf(w.f, "%d %s\n", w.var[c], slp_nl_number(obj[c - 1], num)))
        return rc;
  return 0;
}

/* Also for a single variable: readers expect the segment ("k0") before
 * the J segments. */
int nl_jacobian_counts(nl_work &w) {
  if (w.N < 1) return 0;
  if (int rc = slp_fprintf(w.f, "k%d\n", w.N - 1)) return rc;
  long sum = 0;
  for (int k = 0; k < w.N - 1; ++k) {
    int c = w.pos_col[(size_t)k];
    sum += c > 0 ? w.jac[c] : c < 0 ? w.vars[(size_t)(-c - 1)].jac : 0;
    if (int rc = slp_fprintf(w.f, "%ld\n", sum)) return rc;
  }
  return 0;
}

int nl_jacobian(nl_work &w) {
  std::vector<int> start(2), idx((size_t)w.ncols + 1);
  std::vector<double> val((size_t)w.ncols + 1);
  char num[32];
  std::vector<char> seen((size_t)w.ncols + 1, 0);
  // Segments come out in the order of the optimizer's rows, each labelled with its own position.
  for (int i = 1; i <= w.nrows; ++i) {
    if (w.con[i] < 0) continue;
    int nz = 0;
    if (int rc = slp_trns(w.p, TRNSgetrows(trns(w.p), start.data(), idx.data(), val.data(),
                                           w.ncols + 1, &nz, i - 1, i - 1)))
      return rc;
    /* the linear entries, then the columns of the nonlinear part that
     * have none, with 0 */
    std::vector<std::pair<int, double>> e;
    for (int k = 0; k < nz; ++k) {
      int c = idx[(size_t)k] + 1;
      if (nl_pos(w, c) >= 0 && !seen[(size_t)c]) seen[(size_t)c] = 1, e.push_back({c, val[(size_t)k]});
    }
    if (i < (int)w.nlcols->size())
      for (int c : (*w.nlcols)[(size_t)i])
        if (nl_pos(w, c) >= 0 && !seen[(size_t)c]) seen[(size_t)c] = 1, e.push_back({c, 0.0});
    // Only the marks set for this row are cleared, which avoids wiping the whole array each time.
    // This must happen before the empty test, and a mark left behind would drop that column from
    // later rows.
    for (const auto &x : e) seen[(size_t)x.first] = 0;
    if (e.empty()) continue;
    if (int rc = slp_fprintf(w.f, "J%d %d\n", w.con[i], (int)e.size())) return rc;
    for (const auto &x : e)
      if (int rc = slp_fprintf(w.f, "%d %s\n", nl_pos(w, x.first), slp_nl_number(x.second, num)))
        return rc;
  }
  return 0;
}

int nl_extra_jacobian(nl_work &w, int first) {
  char num[32];
  // Extra row r gets number first + r, the same numbering as its C segment and its place in r.
  for (size_t r = 0; r < w.rows.size(); ++r) {
    const nl_extra_row &x = w.rows[r];
    if (x.entries.empty()) continue;
    if (int rc = slp_fprintf(w.f, "J%d %d\n", first + (int)r, (int)x.entries.size())) return rc;
    for (const auto &e : x.entries)
      if (int rc = slp_fprintf(w.f, "%d %s\n", e.first, slp_nl_number(e.second, num))) return rc;
  }
  return 0;
}

int nl_initial_values(nl_work &w) {
  const slp_var *v = slp_items<slp_var>(w.p, A_VARS);
  int nv = (int)w.p->dims[D_VARS].used, count = 0;
  // The header needs the count, so the list is walked twice with the same test. A null list gives
  // count 0 and returns before the second loop, which therefore needs no null check.
  for (int k = 1; v && k <= nv; ++k) count += (v[k].flags & 4) && nl_pos(w, v[k].col) >= 0;
  if (count == 0) return 0;
  if (int rc = slp_fprintf(w.f, "x%d\n", count)) return rc;
  char num[32];
  for (int k = 1; k <= nv; ++k)
    if ((v[k].flags & 4) && nl_pos(w, v[k].col) >= 0)
      if (int rc = slp_fprintf(w.f, "%d %s\n", nl_pos(w, v[k].col), slp_nl_number(v[k].iv, num)))
        return rc;
  return 0;
}

// Code 0 prints both numbers, code 3 none, and the other codes print a alone and ignore b.
int nl_bound_line(FILE *f, int code, double a, double b) {
  char n1[32], n2[32];
  switch (code) {
    case 0: return slp_fprintf(f, "0 %s %s\n", slp_nl_number(a, n1), slp_nl_number(b, n2));
    case 3: return slp_fprintf(f, "3\n");
    default: return slp_fprintf(f, "%d %s\n", code, slp_nl_number(a, n1));
  }
}

int nl_row_bounds(nl_work &w, int rows_written, std::vector<char> &name) {
  if (w.M < 1) return 0;
  if (int rc = slp_fprintf(w.f, "r\n")) return rc;
  // Inverts con so that rows are visited by position. Positions 0 to rows_written - 1 must all be
  // taken, as an unfilled slot would leave i = 0 and request row -1.
  std::vector<int> pos_row((size_t)rows_written, 0);
  for (int i = 1; i <= w.nrows; ++i)
    if (w.con[i] >= 0 && w.con[i] < rows_written) pos_row[(size_t)w.con[i]] = i;
  for (int k = 0; k < rows_written; ++k) {
    int i = pos_row[(size_t)k];
    char type = 'N';
    double rhs = 0, range = 0;
    if (int rc = slp_nl_row_type(w.p, i, &type)) return rc;
    if (int rc = slp_trns(w.p, TRNSgetrhs(trns(w.p), &rhs, i - 1, i - 1))) return rc;
    if (int rc = slp_trns(w.p, TRNSgetrhsrange(trns(w.p), &range, i - 1, i - 1))) return rc;
    int rc;
    switch (type) {
      case 'E': rc = nl_bound_line(w.f, 4, rhs, 0); break;
      case 'G': rc = nl_bound_line(w.f, 2, rhs, 0); break;
      case 'L': rc = nl_bound_line(w.f, 1, rhs, 0); break;
      case 'N': rc = nl_bound_line(w.f, 3, 0, 0); break;
      // The right-hand side is the upper end of a range row: rhs 10 with range 4 or -4 prints "0 6
      // 10".
      case 'R': rc = nl_bound_line(w.f, 0, rhs - fabs(range), rhs); break;
      default:
        ts_printf(w.p, "4Error: unknown type %d for constraint %d", (int)type, i);
        return -3;
    }
    if (rc) return rc;
    if (w.map)
      if (int rc2 = nl_name(w, slpf::TSLP_TOKEN_ROW, i, name)) return rc2;
  }
  for (const nl_extra_row &r : w.rows) {
    if (int rc = nl_bound_line(w.f, r.code, r.value, 0)) return rc;
    if (w.map)
      if (int rc = slp_fprintf(w.map, "%s\n", r.name.c_str())) return rc;
  }
  return 0;
}

int nl_var_bounds(nl_work &w, std::vector<char> &name) {
  if (w.N < 1) return 0;
  if (int rc = slp_fprintf(w.f, "b\n")) return rc;
  for (int k = 0; k < w.N; ++k) {
    int c = w.pos_col[(size_t)k];
    if (c > 0) {
      if (int rc = slp_nl_write_bounds(w.f, w.lb[(size_t)c - 1], w.ub[(size_t)c - 1])) return rc;
      if (w.map)
        if (int rc = nl_name(w, slpf::TSLP_TOKEN_COLUMN, c, name)) return rc;
      continue;
    }
    // A position held by neither a column nor an extra still gets binary bounds and an empty name,
    // so both the b segment and the map keep one line per position.
    const nl_extra_var *e = c < 0 ? &w.vars[(size_t)(-c - 1)] : nullptr;
    int rc = !e || e->binary ? slp_nl_write_binary_bounds(w.f) : slp_nl_write_bounds(w.f, e->lo, e->up);
    if (rc) return rc;
    if (w.map)
      if (int rc2 = slp_fprintf(w.map, "%s\n", e ? e->name.c_str() : "")) return rc2;
  }
  return 0;
}

/* Reads what the segments need and keeps only the entities to
 * reformulate. */
int nl_read(nl_work &w) {
  TRNSprob o = trns(w.p);
  if (int rc = slp_trns(w.p, TRNSgetintattrib(o, TRNS_COLS, &w.ncols))) return rc;
  if (int rc = slp_trns(w.p, TRNSgetintattrib(o, TRNS_ROWS, &w.nrows))) return rc;
  w.lb.assign((size_t)w.ncols + 1, 0);
  w.ub.assign((size_t)w.ncols + 1, 0);
  if (w.ncols) {
    if (int rc = slp_trns(w.p, TRNSgetlb(o, w.lb.data(), 0, w.ncols - 1))) return rc;
    if (int rc = slp_trns(w.p, TRNSgetub(o, w.ub.data(), 0, w.ncols - 1))) return rc;
  }
  if (int rc = slp_nl_entities(w.p, o, w.types, w.cols, w.limits, w.settypes, w.setstart,
                               w.setcols))
    return rc;
  // Sets without a single member column leave nothing to build rows from, so the write stops with
  // -3.
  if (!w.settypes.empty() && w.setcols.empty()) {
    ts_printf(w.p, "4Error: SOS data is empty");
    return -3;
  }
  return 0;
}

int nl_segments(nl_work &w, int grad, int jac_count, double *obj, int E, int F, int G, int R,
                int rows_written, int cols_written) {
  w.N = cols_written + E + F + G;
  w.M = rows_written + R;
  if (int rc = nl_read(w)) return rc;
  w.pos_col.assign((size_t)std::max(w.N, 0), 0);
  for (int c = 1; c <= w.ncols; ++c)
    if (w.var[c] >= 0 && w.var[c] < w.N) w.pos_col[(size_t)w.var[c]] = c;
  // Needs the bounds from nl_read and the sized pos_col, and must precede all output below, which
  // relies on its rows, positions and raised counts.
  nl_reformulate(w, G);
  // The extra rows are purely linear, so their nonlinear body is the constant 0.
  for (size_t r = 0; r < w.rows.size(); ++r)
    if (int rc = slp_fprintf(w.f, "C%d\nn0\n", rows_written + (int)r)) return rc;
  if (int rc = nl_gradient(w, grad, obj)) return rc;
  if (jac_count >= 1) {
    if (int rc = nl_jacobian_counts(w)) return rc;
    if (int rc = nl_jacobian(w)) return rc;
    if (int rc = nl_extra_jacobian(w, rows_written)) return rc;
  }
  if (int rc = nl_initial_values(w)) return rc;
  if (w.map)
    if (int rc = slp_fprintf(w.map, "%d\n%d\n", w.M, w.N)) return rc;
  int namelen = 0;
  if (int rc = slp_trns(w.p, TRNSgetintattrib(trns(w.p), 1028, &namelen))) return rc;
  // The floor of 8 keeps the buffer at 65 bytes or more, even for a name length of 0; nl_name
  // writes to its first byte unconditionally.
  std::vector<char> name((size_t)std::max(namelen, 8) * 8 + 1);
  if (int rc = nl_row_bounds(w, rows_written, name)) return rc;
  return nl_var_bounds(w, name);
}

}  // namespace

// Limits of 1e20 or more in size count as infinite and are tested before equality. Examples: (0,
// 1e20) gives "2 0", (-1e20, 5) gives "1 5", (3, 3) gives "4 3" and (0, 4) gives "0 0 4".
int slp_nl_write_bounds(FILE *f, double lower, double upper) {
  bool nolo = lower <= -1e20, noup = upper >= 1e20;
  if (nolo && noup) return nl_bound_line(f, 3, 0, 0);
  if (nolo) return nl_bound_line(f, 1, upper, 0);
  if (noup) return nl_bound_line(f, 2, lower, 0);
  if (lower == upper) return nl_bound_line(f, 4, lower, 0);
  return nl_bound_line(f, 0, lower, upper);
}

int slp_nl_write_binary_bounds(FILE *f) { return nl_bound_line(f, 0, 0, 1); }

int slp_nl_write_segments(TSLPprob p, FILE *f, FILE *map, int nl_grad_count, int nl_jac_count,
                          int *nl_col_jac_counts, double *nl_obj_linear, const int *nl_var_index,
                          const int *nl_con_index, int E, int F, int G, int R,
                          int nl_rows_written, int nl_cols_written,
                          const std::vector<std::vector<int>> &nl_nonlinear_cols) {
  nl_work w{};
  w.nlcols = &nl_nonlinear_cols;
  // Row 0 stands for the optimizer's own objective; this index selects the nonlinear columns that
  // nl_gradient adds.
  w.objrow = slp_ia(p, TSLP_STATE) & 1 ? 0 : slp_ia(p, TSLP_OBJTRANSFERROW);
  w.p = p, w.f = f, w.map = map;
  w.var = nl_var_index, w.con = nl_con_index, w.jac = nl_col_jac_counts;
  // The vectors below may throw, and catching bad_alloc here turns that into a return code like
  // the other failures.
  try {
    return nl_segments(w, nl_grad_count, nl_jac_count, nl_obj_linear, E, F, G, R,
                       nl_rows_written, nl_cols_written);
  } catch (const std::bad_alloc &) {
    return slp_nl_alloc_failed(p);
  }
}
