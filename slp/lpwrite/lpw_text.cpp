/* lpw_text.cpp: the nonlinear LP text writer: options, preparation, the
 * header, the objective and the constraints; bounds, sets and the SLP data
 * follow in the files beside it. Written only; nothing reads it back. */
#include "lpw_text.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace lpw {

// Letters count in either case, unknown ones are ignored, and null means no options. "lh" turns on
// slp_data and hex.
text_options parse_text_options(const char *flags) {
  text_options o;
  for (const char *c = flags ? flags : ""; *c; ++c) switch (toupper((unsigned char)*c)) {
      case 'A': o.all = true; break;
      case 'E': o.no_penalty = true; break;
      case 'H': o.hex = true; break;
      case 'L': case 'R': o.slp_data = true; break;
      case 'M': o.secondary = true; break;
      case 'S': o.scramble = true; break;
      case 'U': o.no_marked = true; break;
      default: break;
    }
  return o;
}

int text_writer::put(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int rc = vfprintf(f, fmt, ap);
  va_end(ap);
  return rc < 0 ? io_error(p, file) : 0;
}

// Writes the high word first whatever the machine's byte order, so 1.0 becomes 3ff0000000000000.
// The memcpy reads the bits without breaking the aliasing rules.
static std::string hex_bits(double v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  char t[24];
  snprintf(t, sizeof t, "%8.8x%8.8x", (unsigned)(b >> 32), (unsigned)b);
  return t;
}

// Callers pass hex_allowed as false where the number must stay decimal even with H, as
// write_relation does for right-hand sides.
std::string text_writer::num(double v, bool drop_blank, bool hex_allowed) const {
  if (hex_allowed && opt.hex) return hex_bits(v);
  char t[64];
  slpf::slp_format_number(v, t, sizeof t);
  return drop_blank && t[0] == ' ' ? t + 1 : t;
}

std::string text_writer::field(double v) const {
  if (opt.hex) return hex_bits(v);
  char t[64];
  slpf::slp_format_double(v, t, sizeof t, 0);
  return t;
}

// These empty records are what col and row return for an index outside the problem, so callers can
// test flags without a null check.
static const slp_col no_col{};
static const slp_row no_row{};

// The index is 1-based. The range check matters because w.n is the column count of w.oc, which
// need not match the number of columns held in p.
const slp_col &text_writer::col(int j) const {
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  return c && j >= 1 && (unsigned)j <= p->dims[D_COLS].used ? c[j] : no_col;
}

const slp_row &text_writer::row(int i) const {
  const slp_row *r = slp_items<slp_row>(p, A_ROWS);
  return r && i >= 1 && (unsigned)i <= p->dims[D_ROWS].used ? r[i] : no_row;
}

// A lifts the rule on augmentation columns but not the one on penalty columns, so A and E together
// still leave penalty columns out.
bool text_writer::col_written(int j) const {
  if (!opt.all && col_is_augmentation(col(j))) return false;
  return !(opt.no_penalty && col_is_penalty(col(j)));
}

/* Preparation steps 3 to 9: options, file, entities, quadratic
 * objective, problem name, the pair index. */
static int prepare(text_writer &w, const char *flags) {
  TSLPprob p = w.p;
  w.opt = parse_text_options(flags);
  slp_ic(p, SLP_LPW_SCRAMBLENAMES) = w.opt.scramble ? 1 : 0;
  std::string name = w.file ? w.file : "";
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // "model" becomes model.txt, or model.lp with L or R; a name that already has an extension is
  // kept.
  if (!slp_file_has_extension(name.c_str())) name += w.opt.slp_data ? ".lp" : ".txt";
  // The handle goes into w.f at once, so slp_write_lp_text can close the file whichever later step
  // fails.
  if (int rc = slpf::slp_fopen(slp_formula_host(p), name.c_str(), "w", &w.f)) return rc;
  w.oc = w.o;
  if (w.opt.secondary) {
    /* the secondary problem of the mixed-integer search, held in the
     * pointer attribute until the search's own accessor is linked */
    w.oc = slp_secondary_problem(p);
    if (!w.oc) w.oc = (TRNSprob)p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0];
    if (!w.oc) {
      ts_printf(p, "4Tarnel-SLP error: option M needs the secondary problem, which %s",
                "this problem does not have");
      return 32;
    }
  }
  if (int rc = slp_counted_TRNSgetintattrib(p, w.oc, 1018, &w.n)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.oc, 1001, &w.m)) return rc;
  // The entity data takes up to three calls: this one for the counts, one for types, limits and
  // set starts, and one for the set members.
  if (int rc = slp_lpwrite_table.getglobal(p, w.oc, &w.nent, &w.nsets, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr))
    return rc;
  w.enttype.assign((size_t)w.nent + 1, 0);
  w.entcol.assign((size_t)w.nent + 1, 0);
  w.entlimit.assign((size_t)w.nent + 1, 0);
  w.settype.assign((size_t)w.nsets + 1, 0);
  w.setstart.assign((size_t)w.nsets + 2, 0);
  if (w.nent > 0 || w.nsets > 0) {
    if (int rc = slp_lpwrite_table.getglobal(p, w.oc, &w.nent, &w.nsets, w.enttype.data(),
                                             w.entcol.data(), w.entlimit.data(),
                                             w.settype.data(), w.setstart.data(), nullptr,
                                             nullptr))
      return rc;
  }
  if (w.nsets > 0) {
    // The start after the last set is the total number of members, known only after the second
    // call. Starts 0, 3, 5 mean two sets with 5 members together.
    int members = w.setstart[(size_t)w.nsets];
    w.setcol.assign((size_t)members + 1, 0);
    w.setweight.assign((size_t)members + 1, 0);
    if (int rc = slp_lpwrite_table.getglobal(p, w.oc, &w.nent, &w.nsets, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, w.setcol.data(),
                                             w.setweight.data()))
      return rc;
  }
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  // The loop is held to both the optimizer's column count and the count in p, since either may be
  // the smaller.
  for (int j = 1; c && j <= w.n && (unsigned)j <= p->dims[D_COLS].used; ++j) c[j].flags &= ~0x10000;
  // slp_write_lp_text has already set w.nq from the main problem. It serves here as the array size
  // and then receives the count from the query, which write_objective loops over.
  if (w.nq > 0) {
    w.qcol.assign((size_t)w.nq + 1, 0);
    w.qowner.assign((size_t)w.nq + 1, 0);
    w.qval.assign((size_t)w.nq + 1, 0);
    std::vector<int> starts((size_t)w.n + 2, 0);
    if (int rc = slp_lpwrite_table.getmqobj(p, w.oc, starts.data(), w.qcol.data(),
                                            w.qowner.data(), w.qval.data(), w.nq, &w.nq, 1, w.n))
      return rc;
  }
  // With S a fixed name is used, so the real problem name does not get into the header.
  if (w.opt.scramble) w.probname = "TRNS_SLP";
  else if (int rc = strattrib(p, w.oc, 3001, &w.probname)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.oc, 1018, &w.n)) return rc;
  // The index must exist before the objective is written: row_has_coefs and the walks over a row's
  // coefficients read it.
  return slp_coef_pairs_build(p, slp_nrows(p), w.n, &w.pairs);
}

static int write_objective(text_writer &w) {
  TSLPprob p = w.p;
  // prepare set w.m from w.oc, but constraints are read from w.o, so the row count is taken again
  // from there.
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1001, &w.m)) return rc;
  if (int rc = objective_row(p, w.oc, &w.objrow, &w.objtext)) return rc;
  if (w.opt.scramble) w.objtext = "__OBJ___";
  if (int rc = w.put("\nOptimize %s :\n  ", w.objtext.c_str())) return rc;
  // Column 2 after the two blanks, negative because no term is on the line yet; a first term of +3
  // on x therefore gets no plus sign.
  int pos = -2;
  std::vector<double> obj((size_t)w.n + 1, 0);
  if (w.n > 0)
    if (int rc = slp_trns(p, TRNSgetobj(w.oc, obj.data(), 0, w.n - 1))) return rc;
  for (int j = 1; j <= w.n; ++j) {
    if (!w.col_written(j) || obj[(size_t)j - 1] == 0) continue;
    if (slp_write_linear_term(w.f, &pos, 80, 2, item(p, slpf::TSLP_TOKEN_COLUMN, j).c_str(),
                              obj[(size_t)j - 1]))
      return io_error(p, w.file);
  }
  // The quadratic objective is held in the one-half form, so a diagonal entry is halved: 6 on (x,
  // x) is written as 3 * x ^ 2. An entry off the diagonal keeps its value, so 4 on (x, y) gives 4
  // * x * y. The product text is passed as if it were a column name.
  for (int q = 0; q < w.nq; ++q) {
    std::string t = item(p, slpf::TSLP_TOKEN_COLUMN, w.qowner[(size_t)q]) + " ";
    double v = w.qval[(size_t)q];
    if (w.qowner[(size_t)q] == w.qcol[(size_t)q]) {
      t += "^ 2";
      v /= 2;
    } else {
      t += "* " + item(p, slpf::TSLP_TOKEN_COLUMN, w.qcol[(size_t)q]);
    }
    if (slp_write_linear_term(w.f, &pos, 80, 2, t.c_str(), v)) return io_error(p, w.file);
  }
  // This also ends the function when no objective row was found, since row 0 has no coefficients.
  if (!w.row_has_coefs(w.objrow)) return 0;
  const slp_coef *k = slp_coefs(p);
  const slp_token *tok = slp_coef_tokens(p);
  auto list = slp_coef_pairs_of_row(&w.pairs, w.objrow);
  for (const int *rp = list.first; rp != list.second; ++rp) {
    int r = *rp;
    // A coefficient in the equals column has no variable to multiply, so its name is empty and the
    // formula stands alone in its parentheses.
    std::string name = k[r].col == w.eq ? "" : item(p, slpf::TSLP_TOKEN_COLUMN, k[r].col);
    int s = slp_coef_formula_first(p, k[r].formula);
    // The buffer is shared by successive coefficients; without this reset, one without a formula
    // would repeat the previous text.
    w.value[0] = 0;
    if (s >= 0) {
      int count = slpf::slp_formula_length(tok + s);
      if (int rc = formula_text(p, tok + s, w.value, count)) return rc;
    }
    // The value is 1 because a constant factor stays inside the formula text here, unlike in
    // write_row_coefs.
    if (slp_write_formula_term(w.f, &pos, 80, 2, name.c_str(), w.value.data(), 1))
      return io_error(p, w.file);
  }
  return 0;
}

/* A row's SLP coefficients, each with its trailing constant factor taken
 * off as the term's value. The factor is split from a copy of the tokens,
 * so the stored formula itself is never changed. */
static int write_row_coefs(text_writer &w, int i, int *pos) {
  TSLPprob p = w.p;
  const slp_coef *k = slp_coefs(p);
  auto list = slp_coef_pairs_of_row(&w.pairs, i);
  for (const int *rp = list.first; rp != list.second; ++rp) {
    int r = *rp;
    std::string name = k[r].col == w.eq ? "" : item(p, slpf::TSLP_TOKEN_COLUMN, k[r].col);
    int s = slp_coef_formula_first(p, k[r].formula);
    double factor = 1;
    w.value[0] = 0;
    if (s >= 0) {
      const slp_token *f = slp_coef_tokens(p) + s;
      int len = slpf::slp_formula_length(f);
      // The copy includes the token after the counted ones, because formula_text is given no
      // length and relies on the formula's own end.
      std::vector<slp_token> copy(f, f + len + 1);
      slpf::slp_strip_constant_factor(copy, 0, &factor);
      if (int rc = formula_text(p, copy.data(), w.value, len)) return rc;
    }
    // If no factor was split off, it is still 1 and no number is written. A factor of -2 on column
    // x gives - 2 * x * ( formula ).
    if (slp_write_formula_term(w.f, pos, 80, 10, name.c_str(), w.value.data(), factor))
      return io_error(p, w.file);
  }
  return 0;
}

// Without A, an element whose (row, column) pair has a coefficient record is left out, because
// write_row_coefs writes that pair as a formula. With A those formulas are not written, so the
// matrix value stays in.
static int write_row_linear(text_writer &w, int i, const std::vector<int> &cols,
                            const std::vector<double> &vals, int *pos) {
  TSLPprob p = w.p;
  bool coefs = w.row_has_coefs(i);
  for (size_t e = 0; e < cols.size(); ++e) {
    int j = cols[e] + 1;
    if (w.opt.no_penalty && col_is_penalty(w.col(j))) continue;
    if (!w.opt.all) {
      if (col_is_augmentation(w.col(j))) continue;
      // These two cheap tests avoid a hash lookup for rows or columns without coefficients.
      if (coefs && j < (int)w.pairs.first_of_column.size() && w.pairs.first_of_column[(size_t)j]) {
        int found = slp_coef_pairs_find(p, &w.pairs, i, j);
        // The lookup reports its error as -32; the sign is turned so that callers see the usual
        // positive code.
        if (found < 0) return -found;
        if (found) continue;
      }
    }
    std::string name = j == w.eq ? "" : item(p, slpf::TSLP_TOKEN_COLUMN, j);
    if (slp_write_linear_term(w.f, pos, 80, 10, name.c_str(), vals[e])) return io_error(p, w.file);
  }
  return 0;
}

// Ends the row with its relation and right-hand side, moved to a new line if they would pass
// column 80.
static int write_relation(text_writer &w, int i, double rhs, int pos) {
  TSLPprob p = w.p;
  char type = 'E';
  if (int rc = slp_counted_TRNSgetrowtype(p, w.o, &type, i - 1, i - 1)) return rc;
  // Gets the address of the type, so the relation below follows whatever type this call leaves
  // there.
  slp_row_written_type(p, i, &type);
  std::string t;
  if (type == 'R') {
    double range = 0;
    if (int rc = slp_trns(p, TRNSgetrhsrange(w.o, &range, i - 1, i - 1))) return rc;
    // The right-hand side is the upper end of a range row: rhs 10 with range 4 is written as >= 6
    // & <= 10.
    t = ">= " + w.num(rhs - range, false, false) + " & " + "<=";
  } else {
    t = type == 'L' ? "<=" : type == 'N' ? "<=>" : type == 'G' ? ">=" : "=";
  }
  t += " " + w.num(rhs, false, false);
  if (pos + (int)t.size() > 80)
    if (int rc = w.put("\n%*s", 10, "")) return rc;
  return w.put(" %s", t.c_str());
}

static int write_constraint(text_writer &w, int i) {
  TSLPprob p = w.p;
  std::vector<int> cols, c1, c2;
  std::vector<double> vals, qv;
  double rhs = 0;
  if (int rc = row_elements(p, w.o, i, cols, vals)) return rc;
  if (int rc = slp_trns(p, TRNSgetrhs(w.o, &rhs, i - 1, i - 1))) return rc;
  std::string name = item(p, slpf::TSLP_TOKEN_ROW, i);
  // The 5 counts the line feed and the four characters after the name. For row c1, c is 7 and the
  // position becomes -6: six characters are on the line and no term yet.
  int c = (int)name.size() + 5;  /* "\n%s :  " */
  if (int rc = w.put("\n%s :  ", name.c_str())) return rc;
  bool coefs = w.row_has_coefs(i);
  int pos = -(c - 1);
  // A row with neither elements nor coefficients gets a 0, so that something stands to the left of
  // its relation. The position grows by those two characters and stays negative.
  if (cols.empty() && !coefs) {
    if (int rc = w.put("0 ")) return rc;
    pos = -(c + 2 - 1);
  }
  if (int rc = write_row_linear(w, i, cols, vals, &pos)) return rc;
  if (int rc = row_triplets(p, w.o, i, c1, c2, qv)) return rc;
  if (!qv.empty()) {
    if (int rc = w.put(" + [ ")) return rc;
    if (write_row_quadratic(p, w.f, &pos, c1, c2, qv)) return io_error(p, w.file);
    if (int rc = w.put(" ] ")) return rc;
  }
  // With A the row has already been written with its matrix values, so the formulas are left out.
  if (!w.opt.all && coefs)
    if (int rc = write_row_coefs(w, i, &pos)) return rc;
  return write_relation(w, i, rhs, pos);
}

static int write_constraints(text_writer &w) {
  if (int rc = w.put("\n\nSubject To:")) return rc;
  for (int i = 1; i <= w.m; ++i) {
    // The objective row was written by write_objective. If none was found, objrow is 0 and no row
    // is skipped here.
    if (i == w.objrow) continue;
    if (!w.opt.all && row_is_augmentation(w.row(i))) continue;
    if (w.opt.no_marked && (w.row(i).status & 0x2)) continue;
    if (int rc = write_constraint(w, i)) return rc;
  }
  return 0;
}

// The order matters: prepare opens the file and builds the index, w.eq must be set before terms
// are named, and write_objective supplies the objrow and w.m that write_constraints uses.
static int write_body(text_writer &w, const char *flags) {
  if (int rc = prepare(w, flags)) return rc;
  if (int rc = w.put("\\Nonlinear LP file\n\\Problem name: %s\n", w.probname.c_str())) return rc;
  w.eq = slp_ia(w.p, TSLP_EQUALSCOLUMN);
  if (int rc = write_objective(w)) return rc;
  if (int rc = write_constraints(w)) return rc;
  if (int rc = write_bounds(w)) return rc;
  if (int rc = write_sets(w)) return rc;
  // A ends the file here, so the SLP sections are left out even when L or R is given too.
  if (w.opt.all) return w.put("\nEnd\n\n");
  if (int rc = write_userfuncs(w)) return rc;
  if (int rc = write_cvars(w)) return rc;
  if (int rc = write_xvs(w)) return rc;
  if (w.opt.slp_data)
    if (int rc = write_slp_sections(w)) return rc;
  return w.put("\nEnd\n\n");
}

}  // namespace lpw

/* Closes the file; a write that failed only when the buffered text went
 * out counts as a failed write. */
static int lpw_close(TSLPprob p, FILE *f, const char *file, int rc) {
  // No file is open if the run stopped before or at slp_fopen; the earlier code is then passed on.
  if (!f) return rc;
  bool failed = fflush(f) != 0 || ferror(f);
  if (fclose(f) != 0) failed = true;
  // An earlier error is kept, as it tells more than the failed close.
  if (failed && !rc) rc = lpw::io_error(p, file);
  return rc;
}

int slp_write_lp_text(TSLPprob p, const char *file, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  int units = 0;
  lpw::text_writer w;
  w.p = p;
  w.o = (TRNSprob)p->trns;
  w.file = file ? file : "";
  // Errors up to here return directly. Once profiling has started, the code runs through to the
  // single exit, so start and stop stay paired and the file gets closed.
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1028, &units)) return rc;
  slp_profile_start(p, 300, 3);
  int rc = slp_sync_dimensions(p);
  if (!rc) {
    // The added 1001 keeps the buffer non-empty even with 0 units, which the writes to w.value[0]
    // and the doubling in formula_text need. 100 units give 2601 bytes.
    w.value.assign((size_t)16 * units + 1001, 0);
    rc = slp_counted_TRNSgetintattrib(p, w.o, 1030, &w.nq);
  }
  if (!rc) rc = lpw::write_body(w, flags);
  rc = lpw_close(p, w.f, w.file, rc);
  slp_profile_stop(p, 300, 3);
  return rc;
}
