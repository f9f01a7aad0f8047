/* lpw_mod.cpp: the model writer: the problem as a model text in the style
 * of an algebraic modelling language: declarations with bounds and
 * integrality, the reformulation of semi-continuous and partial-integer
 * columns with auxiliary variables, the objective, the constraints (behind
 * their indicators) and the initial values. Written only. Item names follow
 * the name mode in force, which this writer does not change. */
#include "lpwrite.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

const double INF = 1e20;

struct mod_writer {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;
  const char *file = nullptr;
  FILE *f = nullptr;
  int n = 0, m = 0, eq = 0, objrow = 0, nq = 0;
  std::vector<char> text;
  std::vector<int> qcol, qowner;
  std::vector<double> qval;
  std::vector<int> ind_rows, ind_cols, ind_senses;
  slp_coef_pair_index pairs;

  int put(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    int rc = vfprintf(f, fmt, ap);
    va_end(ap);
    return rc < 0 ? lpw::io_error(p, file) : 0;
  }
  const slp_col &col(int j) const {
    static const slp_col none{};
    const slp_col *c = slp_items<slp_col>(p, A_COLS);
    return c && j >= 1 && (unsigned)j <= p->dims[D_COLS].used ? c[j] : none;
  }
  const slp_row &row(int i) const {
    static const slp_row none{};
    const slp_row *r = slp_items<slp_row>(p, A_ROWS);
    return r && i >= 1 && (unsigned)i <= p->dims[D_ROWS].used ? r[i] : none;
  }
  bool col_skipped(int j) const {
    return lpw::col_is_augmentation(col(j)) || lpw::col_is_penalty(col(j));
  }
  std::string name(int j) const { return lpw::item(p, slpf::TSLP_TOKEN_COLUMN, j); }
};

std::string compact(double v) {
  char t[64];
  slpf::slp_format_number(v, t, sizeof t);
  return t;
}

/* The declaration of a column by its bounds ("other" types). */
int declare_by_bounds(mod_writer &w, const std::string &name, double lb, double ub,
                      const char *tail) {
  bool lo = lb > -INF, up = ub < INF;
  if (lo && up) return w.put(" var %s >= %f, <= %f%s;\n", name.c_str(), lb, ub, tail);
  if (lo) return w.put(" var %s >= %f%s;\n", name.c_str(), lb, tail);
  if (up) return w.put(" var %s <= %f%s;\n", name.c_str(), ub, tail);
  return w.put(" var %s%s;\n", name.c_str(), tail);
}

int write_declarations(mod_writer &w) {
  TSLPprob p = w.p;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1001, &w.m)) return rc;
  for (int j = 1; j <= w.n; ++j) {
    double lb = 0, ub = 0;
    if (int rc = slp_counted_TRNSgetlb(p, w.o, &lb, j - 1, j - 1)) return rc;
    if (int rc = slp_counted_TRNSgetub(p, w.o, &ub, j - 1, j - 1)) return rc;
    if (j == w.eq || w.col_skipped(j)) continue;
    char t = 'C';
    if (int rc = slp_trns(p, TRNSgetcoltype(w.o, &t, j - 1, j - 1))) return rc;
    std::string name = w.name(j);
    int rc = 0;
    if (t == 'B') rc = w.put(" var %s, binary;\n", name.c_str());
    else if (t == 'I') rc = declare_by_bounds(w, name, lb, ub, ", integer");
    else if (t != 'S' && t != 'R' && t != 'P') rc = declare_by_bounds(w, name, lb, ub, "");
    if (rc) return rc;
  }
  return 0;
}

/* A semi-continuous column (integer with R): in the interval form when
 * both its bounds are finite, else with a 0-1 variable that switches it
 * off. The switch's other branch holds the column itself above its limit. */
int write_semicontinuous(mod_writer &w, char t, const std::string &name, double lb, double ub,
                         double limit, int *k) {
  if (t == 'S' && lb > -INF && ub < INF)
    return w.put(" var %s is {0} union interval[%f, %f];\n", name.c_str(), limit, ub);
  char b[1024];
  slpf::slp_snprintf(b, sizeof b, t == 'S' ? "binary_for_sc_var_%i" : "binary_for_sci_var_%i", *k);
  ++*k;
  if (int rc = w.put(t == 'S' ? " var %s >= 0;\n" : " var %s >= 0, integer;\n", name.c_str()))
    return rc;
  if (int rc = w.put(" var %s is binary;\n", b)) return rc;
  if (int rc = w.put(" %s = 0 ==> %s = 0;\n", b, name.c_str())) return rc;
  return w.put("       else %s > %f;\n", name.c_str(), limit);
}

/* A partial-integer column: its integer part y below the limit, its
 * continuous part z above it, chosen by b. */
int write_partial_integer(mod_writer &w, const std::string &name, double lb, double ub,
                          double limit, int *k) {
  char b[1024], y[1024], z[1024], c[3072];
  slpf::slp_snprintf(b, sizeof b, "binary_for_pi_var_%i", *k);
  slpf::slp_snprintf(y, sizeof y, "int_for_pi_var_%i_y", *k);
  slpf::slp_snprintf(z, sizeof z, "cont_for_pi_var_%i_z", *k);
  ++*k;
  if (int rc = declare_by_bounds(w, name, lb, ub, "")) return rc;
  slpf::slp_snprintf(c, sizeof c, "decompCon_%s_%s", b, y);
  if (int rc = w.put(" var %s is binary;\n var %s integer;\n var %s;\n", b, y, z)) return rc;
  if (int rc = w.put(" subject to %s: %s = %s + %s;\n", c, name.c_str(), y, z)) return rc;
  if (int rc = w.put(" %s = 0 ==> %s  = 0;\n", b, z)) return rc;
  if (int rc = w.put(" %s = 0 ==> %s <= %f;\n", b, y, limit)) return rc;
  if (int rc = w.put(" %s = 1 ==> %s >= %f;\n", b, z, limit)) return rc;
  return w.put(" %s = 1 ==> %s  = 0;\n", b, y);
}

int write_reformulations(mod_writer &w) {
  TSLPprob p = w.p;
  int nent = 0, nsets = 0;
  if (int rc = slp_lpwrite_table.getglobal(p, w.o, &nent, &nsets, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr))
    return rc;
  if (nent <= 0) return 0;
  std::vector<char> types((size_t)nent + 1);
  std::vector<int> cols((size_t)nent + 1);
  std::vector<double> limits((size_t)nent + 1);
  if (int rc = slp_lpwrite_table.getglobal(p, w.o, &nent, &nsets, types.data(), cols.data(),
                                           limits.data(), nullptr, nullptr, nullptr, nullptr))
    return rc;
  int k = 1;
  for (int e = 0; e < nent; ++e) {
    int j = cols[(size_t)e] + 1;
    double lb = 0, ub = 0;
    if (int rc = slp_counted_TRNSgetlb(p, w.o, &lb, j - 1, j - 1)) return rc;
    if (int rc = slp_counted_TRNSgetub(p, w.o, &ub, j - 1, j - 1)) return rc;
    std::string name = w.name(j);
    char t = types[(size_t)e];
    int rc = 0;
    if (t == 'S' || t == 'R') rc = write_semicontinuous(w, t, name, lb, ub, limits[(size_t)e], &k);
    else if (t == 'P') rc = write_partial_integer(w, name, lb, ub, limits[(size_t)e], &k);
    if (rc) return rc;
  }
  return 0;
}

int write_coef_terms(mod_writer &w, int row, int *pos, int indent) {
  TSLPprob p = w.p;
  const slp_coef *k = slp_coefs(p);
  const slp_token *tok = slp_coef_tokens(p);
  auto list = slp_coef_pairs_of_row(&w.pairs, row);
  for (const int *rp = list.first; rp != list.second; ++rp) {
    int r = *rp;
    std::string name = k[r].col == w.eq ? "" : w.name(k[r].col);
    int s = slp_coef_formula_first(p, k[r].formula);
    w.text[0] = 0;
    if (s >= 0)
      if (int rc = lpw::formula_text(p, tok + s, w.text, slpf::slp_formula_length(tok + s)))
        return rc;
    if (slp_write_formula_term(w.f, pos, 80, indent, name.c_str(), w.text.data(), 1))
      return lpw::io_error(p, w.file);
  }
  return 0;
}

bool row_has_coefs(const mod_writer &w, int i) {
  return i >= 1 && i < (int)w.pairs.row_has_coefs.size() && w.pairs.row_has_coefs[(size_t)i];
}

int write_objective(mod_writer &w) {
  TSLPprob p = w.p;
  std::string text;
  if (int rc = lpw::objective_row(p, w.o, &w.objrow, &text)) return rc;
  if (int rc = w.put("\nmaximize obj:\n  ")) return rc;
  int pos = -2;
  std::vector<double> obj((size_t)w.n + 1, 0);
  if (w.n > 0)
    if (int rc = slp_trns(p, TRNSgetobj(w.o, obj.data(), 0, w.n - 1))) return rc;
  for (int j = 1; j <= w.n; ++j) {
    if (w.col_skipped(j) || obj[(size_t)j - 1] == 0) continue;
    if (slp_write_linear_term(w.f, &pos, 80, 2, w.name(j).c_str(), obj[(size_t)j - 1]))
      return lpw::io_error(p, w.file);
  }
  if (w.objrow && row_has_coefs(w, w.objrow))
    if (int rc = write_coef_terms(w, w.objrow, &pos, 2)) return rc;
  if (w.nq > 0) {
    if (int rc = w.put(" + ")) return rc;
    for (int q = 0; q < w.nq; ++q) {
      std::string t = w.name(w.qowner[(size_t)q]) + " ";
      double v = w.qval[(size_t)q];
      if (w.qowner[(size_t)q] == w.qcol[(size_t)q]) {
        t += " ^ 2";
        v /= 2;
      } else {
        t += " *" + w.name(w.qcol[(size_t)q]);
      }
      if (slp_write_linear_term(w.f, &pos, 80, 2, t.c_str(), v)) return lpw::io_error(p, w.file);
    }
  }
  return w.put(";\n  ");
}

/* The indicator of row i (1-based): its column (1-based) and complement
 * flag, 0 for a row without indicator. */
int indicator_of(const mod_writer &w, int i, int *col) {
  for (size_t k = 0; k < w.ind_rows.size(); ++k)
    if (w.ind_rows[k] + 1 == i) {
      *col = w.ind_cols[k] + 1;
      return w.ind_senses[k];
    }
  return 0;
}

int write_relation(mod_writer &w, int i, char type, double rhs, int pos) {
  std::string t;
  if (type == 'R') {
    double range = 0;
    if (int rc = slp_trns(w.p, TRNSgetrhsrange(w.o, &range, i - 1, i - 1))) return rc;
    t = ">= " + compact(rhs - range) + " , " + "<=";
  } else {
    t = type == 'L' ? "<=" : type == 'G' ? ">=" : "=";
  }
  t += " " + compact(rhs);
  if (pos + (int)t.size() > 80)
    if (int rc = w.put("\n%*s", 10, "")) return rc;
  return w.put(" %s;", t.c_str());
}

int write_constraint(mod_writer &w, int i, char type) {
  TSLPprob p = w.p;
  std::vector<int> cols, c1, c2;
  std::vector<double> vals, qv;
  double rhs = 0;
  if (int rc = lpw::row_elements(p, w.o, i, cols, vals)) return rc;
  if (int rc = slp_trns(p, TRNSgetrhs(w.o, &rhs, i - 1, i - 1))) return rc;
  bool coefs = row_has_coefs(w, i);
  if (cols.empty() && !coefs && rhs == 0) return 0;
  std::string rname = lpw::item(p, slpf::TSLP_TOKEN_ROW, i);
  int pos = (int)rname.size() + 15;  /* "\nsubject to %s:  " */
  if (int rc = w.put("\nsubject to %s:  ", rname.c_str())) return rc;
  if (cols.empty() && !coefs) {
    if (int rc = w.put("0 ")) return rc;
    pos += 2;
  }
  int icol = 0, flag = indicator_of(w, i, &icol);
  if (flag) {
    std::string s = w.name(icol) + " = ";
    if (int rc = w.put("%s", s.c_str())) return rc;
    int wlen = (int)s.size();
    if (flag == 1 || flag == -1) {
      if (int rc = w.put(flag == 1 ? "1 ==> " : "0 ==> ")) return rc;
      wlen = 6;
    }
    pos = -(wlen - 1);
  } else {
    pos = -(pos - 1);
  }
  for (size_t e = 0; e < cols.size(); ++e) {
    int j = cols[e] + 1;
    if (w.col_skipped(j)) continue;
    if (coefs && j < (int)w.pairs.first_of_column.size() && w.pairs.first_of_column[(size_t)j]) {
      int found = slp_coef_pairs_find(p, &w.pairs, i, j);
      if (found < 0) return -found;
      if (found) continue;
    }
    std::string name = j == w.eq ? "" : w.name(j);
    if (slp_write_linear_term(w.f, &pos, 80, 10, name.c_str(), vals[e])) return lpw::io_error(p, w.file);
  }
  if (int rc = lpw::row_triplets(p, w.o, i, c1, c2, qv)) return rc;
  if (lpw::write_row_quadratic(p, w.f, &pos, c1, c2, qv)) return lpw::io_error(p, w.file);
  if (coefs)
    if (int rc = write_coef_terms(w, i, &pos, 10)) return rc;
  return write_relation(w, i, type, rhs, pos);
}

int write_constraints(mod_writer &w) {
  TSLPprob p = w.p;
  int nind = 0;
  if (int rc = slp_trns(p, TRNSgetindicators(w.o, &nind, nullptr, nullptr, nullptr, 0))) return rc;
  w.ind_rows.assign((size_t)nind, 0);
  w.ind_cols.assign((size_t)nind, 0);
  w.ind_senses.assign((size_t)nind, 0);
  if (nind > 0)
    if (int rc = slp_trns(p, TRNSgetindicators(w.o, &nind, w.ind_rows.data(), w.ind_cols.data(),
                                                w.ind_senses.data(), nind)))
      return rc;
  for (int i = 1; i <= w.m; ++i) {
    char type = 'E';
    if (int rc = slp_counted_TRNSgetrowtype(p, w.o, &type, i - 1, i - 1)) return rc;
    slp_row_written_type(p, i, &type);
    if (type == 'N' || i == w.objrow || lpw::row_is_augmentation(w.row(i)) ||
        (w.row(i).status & 0x2))
      continue;
    if (int rc = write_constraint(w, i, type)) return rc;
  }
  return 0;
}

int write_lets(mod_writer &w) {
  TSLPprob p = w.p;
  if (int rc = w.put("\n\n\n")) return rc;
  const slp_var *v = slp_items<slp_var>(p, A_VARS);
  int V = v ? (int)p->dims[D_VARS].used : 0;
  const std::vector<slp_token> &t = slp_formula_store_of(p).tokens;
  for (int k = 1; k <= V; ++k) {
    if (v[k].col == w.eq) continue;
    std::string name = w.name(v[k].col);
    int s = v[k].ivf ? slp_formula_start(p, v[k].ivf) : 0;
    if (s > 0 && (size_t)s < t.size()) {
      if (int rc = lpw::formula_text(p, &t[(size_t)s], w.text, 0)) return rc;
      if (int rc = w.put("let %s  := %s;\n", name.c_str(), w.text.data())) return rc;
    }
    if (v[k].flags & 0x4) {
      char e[64];
      slpf::slp_format_double(v[k].iv, e, sizeof e, 1);
      if (int rc = w.put("let %s := %s;\n", name.c_str(), e)) return rc;
    }
  }
  return w.put("\n\n\n");
}

int prepare(mod_writer &w) {
  TSLPprob p = w.p;
  std::string name = w.file;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!slp_file_has_extension(name.c_str())) name += ".mod";
  if (int rc = slpf::slp_fopen(slp_formula_host(p), name.c_str(), "w", &w.f)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1018, &w.n)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1001, &w.m)) return rc;
  w.eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  std::string probname;
  if (int rc = lpw::strattrib(p, w.o, 3001, &probname)) return rc;
  if (w.nq > 0) {
    w.qcol.assign((size_t)w.nq + 1, 0);
    w.qowner.assign((size_t)w.nq + 1, 0);
    w.qval.assign((size_t)w.nq + 1, 0);
    std::vector<int> starts((size_t)w.n + 2, 0);
    if (int rc = slp_lpwrite_table.getmqobj(p, w.o, starts.data(), w.qcol.data(), w.qowner.data(),
                                            w.qval.data(), w.nq, &w.nq, 1, w.n))
      return rc;
  }
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1018, &w.n)) return rc;
  if (int rc = slp_coef_pairs_build(p, slp_nrows(p), w.n, &w.pairs)) return rc;
  return w.put("# Generated file for \n# Problem name: %s\n\n", probname.c_str());
}

int write_body(mod_writer &w) {
  if (int rc = prepare(w)) return rc;
  if (int rc = write_declarations(w)) return rc;
  if (int rc = write_reformulations(w)) return rc;
  if (int rc = write_objective(w)) return rc;
  if (int rc = write_constraints(w)) return rc;
  return write_lets(w);
}

}  // namespace

int slp_write_ampl_mod(TSLPprob p, const char *file, const char *) {
  if (int rc = slp_check_problem(p)) return rc;
  mod_writer w;
  w.p = p;
  w.o = (TRNSprob)p->trns;
  w.file = file ? file : "";
  int rc = slp_sync_dimensions(p);
  if (!rc) {
    w.text.assign(5000, 0);
    rc = slp_counted_TRNSgetintattrib(p, w.o, 1030, &w.nq);
  }
  if (!rc) rc = write_body(w);
  if (w.f) {
    bool failed = fflush(w.f) != 0 || ferror(w.f);
    if (fclose(w.f) != 0) failed = true;
    if (failed && !rc) rc = lpw::io_error(p, w.file);
  }
  return rc;
}
