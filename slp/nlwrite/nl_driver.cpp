/* nl_driver.cpp: slp_write_nl_file, the .nl writer's driver: flags and
 * phase, the order of rows and columns, the formula check, the files, the
 * header, the C segments of the problem's rows and the O segment; the rest
 * goes to slp_nl_write_segments. */
#include "nlwrite.h"

#include <cstring>
#include <string>

namespace {

// Writes a problem as a text .nl file, with an optional .nmap file beside it. The entry point
// checks the problem and hands over to nl_write, which parses the flags and has slp_nl_build_order
// fill one slp_nl_state with the counts, positions and coefficient lists. That must be finished
// before any output, because the header comes first in the file and already states the totals. The
// writers then run in file order on the same state; the first nonzero code skips the later ones,
// but the files are still closed.
TRNSprob trns(TSLPprob p) { return (TRNSprob)p->trns; }

/* f, n and g in any order, or the capital G of the problem writer. */
int nl_flags(TSLPprob p, const char *flags, int *keep_free, int *map) {
  *keep_free = 1;
  *map = 1;
  // Null flags count as empty and leave both defaults on; "fn" drops the rows of type N and the
  // map file.
  for (const char *c = flags ? flags : ""; *c; ++c) {
    if (*c == 'f') *keep_free = 0;
    else if (*c == 'n') *map = 0;
    else if (*c != 'g' && *c != 'G') {
      ts_printf(p, "4Error: unknown flag \"-%c\"", *c);
      return 1;
    }
  }
  return 0;
}

int nl_header(TSLPprob p, FILE *f, const slp_nl_state &s) {
  int len = 0;
  std::string name;
  // The first call, with no buffer, only fetches the length; the second fills a buffer with room
  // for the terminator, and the name is then cut at its first null character.
  if (int rc = slp_trns(p, TRNSgetprobname(trns(p), nullptr, 0, &len))) return rc;
  name.assign((size_t)(len > 0 ? len : 0) + 2, '\0');
  if (int rc = slp_trns(p, TRNSgetprobname(trns(p), &name[0], (int)name.size(), &len))) return rc;
  name.resize(strlen(name.c_str()));
  // Reformulated entities add variables: with 3 written columns, one of them a partial integer, N
  // is 3 + 1 + 1 + 1 = 6.
  int N = s.nl_cols_written + s.nl_extra_binaries + s.nl_extra_integers + s.nl_partial_count;
  /* the first nlvo variables are those nonlinear in objectives: when some
   * are so in objectives only, they follow those in constraints only, and
   * the count covers both blocks */
  int nlvo = s.nlvo_only ? s.nlvb + s.nlvc_only + s.nlvo_only : s.nlvb;
  // With nlvb 2, nlvc_only 3 and nlvo_only 1, the line of nonlinear variables reads 5 6 2; with
  // nlvo_only 0 it reads 5 2 2.
  return slpf::slp_fprintf(
      f,
      "g3 1 1 0            \t# Problem \"%s\", standard header\n"
      "%d %d %d %d %d    \t\t# vars, constraints, objectives, ranges, eqns\n"
      "%d %d               \t# nonlinear constraints, objectives\n"
      "%d %d               \t# network constraints: nonlinear, linear\n"
      "%d %d %d          \t\t# nonlinear vars in constraints, objectives, both\n"
      "%d %d %d %d       \t\t# linear network variables; functions; arith, flags\n"
      "%d %d %d %d %d    \t\t# discrete variables: binary, integer, nonlinear (b,c,o)\n"
      "%d %d               \t# nonzeros in Jacobian, gradients\n"
      "%d %d               \t# max name lengths: constraints, variables\n"
      "%d %d %d %d %d    \t\t# common exprs: b,c,o,c1,o1\n",
      name.c_str(), N, s.nl_rows_written + s.nl_extra_rows, 1, s.ranges, s.eqns, s.nl_cons,
      s.nl_objs, 0, 0, s.nlvb + s.nlvc_only, nlvo, s.nlvb, 0, 0, 0, 0,
      s.nbin + s.nl_extra_binaries, s.nint + s.nl_extra_integers, s.nlvbi, s.nlvci, s.nlvoi,
      s.nl_jac_count, s.nl_grad_count, 0, 0, 0, 0, 0, 0, 0);
}

int nl_quad_count(TSLPprob p, int row, int *nq) {
  *nq = 0;
  // Null arrays ask for the count alone. Rows are 1-based here and 0-based in the optimizer.
  return slp_trns(p, TRNSgetqrowqmatrixtriplets(trns(p), row - 1, nq, nullptr, nullptr, nullptr));
}

/* The C segments of the problem's rows, in row order. */
int nl_constraints(TSLPprob p, FILE *f, slp_nl_state &s) {
  for (int i = 1; i <= s.nrows; ++i) {
    // Nonlinear rows hold the lowest positions, so the numbers need not ascend: a linear row 1 and
    // a nonlinear row 2 give C1, then C0.
    int pos = s.nl_con_index[(size_t)i];
    if (pos < 0) continue;
    int &terms = s.nl_row_terms[(size_t)i];
    // -1 marks a row that has quadratic terms but no formulas; as a count of formulas it is 0.
    if (terms == -1) terms = 0;
    int nq = 0;
    if (int rc = nl_quad_count(p, i, &nq)) return rc;
    if (int rc = slpf::slp_fprintf(f, "C%d\n", pos)) return rc;
    if (nq == 0 && terms == 0) {
      if (int rc = slpf::slp_fprintf(f, "n0\n")) return rc;
      continue;
    }
    // Prefix notation puts the plus before its two operands. Each part below wraps its own sum, so
    // one operator joins them.
    if (nq > 0 && terms > 0)
      if (int rc = slpf::slp_fprintf(f, "o%d\n", 0)) return rc;
    if (nq > 0)
      if (int rc = slp_nl_write_quadratic_terms(p, f, i, nq, s.nl_var_index.data())) return rc;
    if (terms > 0)
      if (int rc = slp_nl_write_formula_list(p, f, s.nl_row_coefs[(size_t)i],
                                             s.nl_opcode_map.data(), s.nl_var_index.data()))
        return rc;
  }
  return 0;
}

/* The O segment: sense, constant, then the quadratic and formula parts
 * (of the transfer row, times the transfer factor). */
int nl_objective(TSLPprob p, FILE *f, slp_nl_state &s) {
  // Without a transfer row objrow is 0, and entry 0 is -1 for a quadratic objective, hence the
  // clamp below.
  int terms = s.nl_objs ? s.nl_row_terms[(size_t)s.objrow] : 0;
  if (terms < 0) terms = 0;
  int nq = s.obj_quad;
  double sense = 1, objrhs = 0;
  if (int rc = slp_trns(p, TRNSgetdblattrib(trns(p), TRNS_OBJSENSE, &sense))) return rc;
  /* the optimizer holds the objective's right-hand side: the constant is
   * its negative */
  if (int rc = slp_trns(p, TRNSgetdblattrib(trns(p), TRNS_OBJRHS, &objrhs))) return rc;
  double constant = -objrhs;
  if (s.objrow) {
    double rhs = 0;
    if (int rc = slp_trns(p, TRNSgetrhs(trns(p), &rhs, s.objrow - 1, s.objrow - 1))) return rc;
    // The transfer row gives obj_scale * (rest - rhs): with scale 1 and rhs 5 the constant gains
    // -5.
    constant += -s.obj_scale * rhs;
  }
  char num[32];
  if (int rc = slpf::slp_fprintf(f, "O0 %d\n", sense < 0 ? 1 : 0)) return rc;
  if (nq == 0 && terms == 0) return slpf::slp_fprintf(f, "n%s\n", slp_nl_number(constant, num));
  // The constant already includes the factor, so it must stay outside the product opened next:
  // constant -5 and scale 2 give o0, n-5, o2, n2, then the expression, which is -5 + 2 *
  // expression.
  if (constant != 0)
    if (int rc = slpf::slp_fprintf(f, "o%d\nn%s\n", 0, slp_nl_number(constant, num))) return rc;
  if (s.obj_scale != 1)
    if (int rc = slpf::slp_fprintf(f, "o%d\nn%s\n", 2, slp_nl_number(s.obj_scale, num)))
      return rc;
  if (nq > 0 && terms > 0)
    if (int rc = slpf::slp_fprintf(f, "o%d\n", 0)) return rc;
  // An objrow of 0 selects the objective's own triplets, as the optimizer's row -1.
  if (nq > 0)
    if (int rc = slp_nl_write_quadratic_terms(p, f, s.objrow, nq, s.nl_var_index.data()))
      return rc;
  if (terms > 0)
    return slp_nl_write_formula_list(p, f, s.nl_row_coefs[(size_t)s.objrow],
                                     s.nl_opcode_map.data(), s.nl_var_index.data());
  return 0;
}

int nl_open(TSLPprob p, const char *file, bool with_map, FILE **nl, FILE **map) {
  std::string name = file ? file : "";
  if (!slp_file_has_extension(name.c_str())) name += ".nl";
  if (int rc = slpf::slp_fopen(slp_formula_host(p), name.c_str(), "w", nl)) return rc;
  if (!with_map) return 0;
  // The suffix goes on the name as given: "model" gives model.nmap, "model.nl" gives
  // model.nl.nmap.
  std::string mapname = std::string(file ? file : "") + ".nmap";
  return slpf::slp_fopen(slp_formula_host(p), mapname.c_str(), "w", map);
}

int nl_write(TSLPprob p, const char *file, const char *flags) {
  int keep_free = 1, with_map = 1;
  if (nl_flags(p, flags, &keep_free, &with_map)) return 0;
  slp_nl_state s;
  s.constructed = (slp_ia(p, TSLP_STATE) & 1) != 0;
  s.keep_free = keep_free;
  /* (ts_printf gives the length printed, not a status) */
  if (s.constructed)
    ts_printf(p, "1Warning: problem is in construct phase, the resulting .nl file represents the "
                 "linearization");
  int ncols = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(trns(p), TRNS_COLS, &ncols))) return rc;
  if (ncols < 1) {
    ts_printf(p, "4Error: problem has no variables");
    return 0;
  }
  if (int rc = slp_nl_build_order(p, s)) return rc;
  // This needs the row positions from slp_nl_build_order, and it runs before nl_open so that a
  // refused problem neither creates nor truncates a file. A constructed problem has no formulas
  // collected, so it skips the check.
  if (!s.constructed && !slp_nl_formulas_writable(p, s)) {
    ts_printf(p, "4Error: problem contains user functions or other features incompatible with "
                 "writing a .nl file");
    return 0;
  }
  FILE *nl = nullptr, *map = nullptr;
  int rc = nl_open(p, file, with_map != 0, &nl, &map);
  try {
    if (!rc && !s.constructed) slp_nl_build_opcode_map(s.nl_opcode_map);
    // Codes up to 34 index this array, hence 35 entries; in the construct phase the formula lists
    // are empty and it is not read.
    if (s.nl_opcode_map.empty()) s.nl_opcode_map.assign(35, -1);
  } catch (const std::bad_alloc &) {
    rc = slp_nl_alloc_failed(p);
  }
  if (!rc) rc = nl_header(p, nl, s);
  if (!rc) rc = nl_constraints(p, nl, s);
  if (!rc) rc = nl_objective(p, nl, s);
  if (!rc)
    rc = slp_nl_write_segments(p, nl, map, s.nl_grad_count, s.nl_jac_count,
                               s.nl_col_jac_counts.data(), s.nl_obj_linear.data(),
                               s.nl_var_index.data(), s.nl_con_index.data(), s.nl_extra_binaries,
                               s.nl_extra_integers, s.nl_partial_count, s.nl_extra_rows,
                               s.nl_rows_written, s.nl_cols_written, s.nl_nonlinear_cols);
  // Buffered output may fail only when flushed at close, so that counts as an error too, without
  // replacing an earlier code.
  if (nl && fclose(nl) != 0 && !rc) rc = 32;
  if (map && fclose(map) != 0 && !rc) rc = 32;
  return rc;
}

}  // namespace

int slp_write_nl_file(TSLPprob p, const char *file, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  try {
    return nl_write(p, file, flags);
  } catch (const std::bad_alloc &) {
    return slp_nl_alloc_failed(p);
  }
}
