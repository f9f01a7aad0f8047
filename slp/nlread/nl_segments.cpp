/* nl_segments.cpp: the header and the segments of a .nl file. The same
 * code runs in both passes: the first counts (and decides which objective
 * is read), the second fills the arrays sized from those counts. Indices
 * are checked against what the header declares before they are used. */
#include "nlread.h"

namespace {

// Stands for an absent bound. It is the same 1e20 that slp_nl_allocate puts into ub, so a column
// with no upper limit looks alike whether or not a b segment was read.
const double NL_INF = 1e20;

// Returns 1, the code for a reported error, so that callers can return it directly or chain it
// with ||.
int index_error(TSLPprob p, int v) {
  ts_printf(p, "1Index %d out of range in NL file\n", v);
  return 1;
}

int format_error(TSLPprob p) {
  ts_printf(p, "1Unsupported NL file format\n");
  return 1;
}

// The limit is exclusive: with n_con = 2 the indices 0 and 1 pass, while 2 and -1 are reported. A
// limit of 0 refuses every index.
int check(TSLPprob p, int v, int limit) { return v < 0 || v >= limit ? index_error(p, v) : 0; }

// Leaves out the extra column that slp_nl_columns adds for an objective with an expression, so an
// index in the file can never name that column.
int declared_columns(const slp_nl_read_state *s) { return s->h.n_var + s->h.n_common; }

/* A line "index value" (text) or the two binary items. */
int read_pair(TSLPprob p, slp_nl_input *in, int limit, int *i, double *v) {
  // The order matters: the index is checked before the value is read, and after a failure *v may
  // be unset, so callers must leave at once.
  if (slp_nl_read_int(p, in, i) || check(p, *i, limit) || slp_nl_read_double(p, in, v))
    return 1;
  return slp_nl_skip_line(in);
}

// The first pass counts zeros too, while the second drops them, so entries is an upper bound for
// the size of matrix and not its exact length.
void add_entry(slp_nl_read_state *s, int row, int col, double v) {
  if (s->pass == 1) {
    ++s->entries;
  } else if (v != 0.0) {
    s->matrix.push_back({row, col, v});
  }
}

/* An expression that becomes a coefficient of row (kept: false reads and
 * drops it; a single 0 is dropped unless keep_zero). */
int expression(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s, int row, bool kept,
               bool keep_zero, bool *zero) {
  slp_nl_expr e;
  // The expression is read even when it will be dropped, because the input must stand behind it
  // before the next segment letter is read.
  if (slp_nl_read_expression(p, in, declared_columns(s), &e)) return 1;
  if (zero) *zero = e.zero;
  // This test must come out the same in both passes, otherwise coefs and tokens no longer match
  // what is stored.
  if (!kept || (e.zero && !keep_zero)) return 0;
  if (s->pass == 1) {
    ++s->coefs;
    s->tokens += (int)e.types.size();
    return 0;
  }
  s->coef_rows.push_back(row);
  // The start is the token count before this formula is appended: formulas of 5 and 3 tokens start
  // at 0 and 5.
  s->coef_starts.push_back((int)s->tok_types.size());
  s->tok_types.insert(s->tok_types.end(), e.types.begin(), e.types.end());
  s->tok_values.insert(s->tok_values.end(), e.values.begin(), e.values.end());
  return 0;
}

int seg_constraint(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s) {
  int i;
  if (slp_nl_read_int(p, in, &i) || check(p, i, s->h.n_con)) return 1;
  slp_nl_skip_line(in);
  return expression(p, in, s, i, true, false, nullptr);
}

// The row after the constraints and the common expression rows: 2 constraints and 3 common
// expressions give row 5. It exists only when obj_expr is set, since slp_nl_rows counts it only
// then.
int transfer_row(const slp_nl_read_state *s) { return s->h.n_con + s->h.n_common; }

// The first pass keeps the first objective whose expression is not the single 0, unless a G
// segment has already chosen one. Its tokens are noted apart from the other counts, and
// settle_objective adds them once the pass is over. The second pass stores that expression as a
// coefficient of the transfer row and drops those of other objectives.
int seg_objective(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s) {
  int i, sense;
  if (slp_nl_read_int(p, in, &i) || check(p, i, s->h.n_obj) || slp_nl_read_int(p, in, &sense))
    return 1;
  if (sense != 0 && sense != 1) {
    ts_printf(p, "1Unexpected objective sense '%i'\n", sense);
    return format_error(p);
  }
  slp_nl_skip_line(in);
  if (s->pass == 2) return expression(p, in, s, transfer_row(s), i == s->kept_obj, false, nullptr);
  slp_nl_expr e;
  if (slp_nl_read_expression(p, in, declared_columns(s), &e)) return 1;
  if (s->kept_obj < 0 && !e.zero) s->kept_obj = i;
  if (i == s->kept_obj && !e.zero && !s->obj_expr) {
    s->obj_expr = true;
    s->obj_tokens = (int)e.types.size();
  }
  // The sense is stored for each O segment, because the choice may fall later: with "O0 1" and a
  // zero expression, only a following G0 makes objective 0 the kept one, and settle_objective then
  // finds its sense 1 here.
  s->senses.push_back({i, sense});
  return 0;
}

// Turns a common expression into an equality row: linear part plus formula minus its own column
// equals 0. slp_nl_allocate has given these rows type E and right-hand side 0. The third number,
// k, is read but not used.
int seg_common(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s) {
  int i, j, k;
  if (slp_nl_read_int(p, in, &i) || slp_nl_read_int(p, in, &j) || slp_nl_read_int(p, in, &k))
    return 1;
  // The range tests stand first because common_seen is indexed by i - n_var. A second definition
  // of the same column is refused; read_pass clears the marks before each pass, so the second pass
  // does not trip over those of the first.
  if (i < s->h.n_var || i >= declared_columns(s) || s->common_seen[i - s->h.n_var])
    return index_error(p, i);
  s->common_seen[i - s->h.n_var] = 1;
  slp_nl_skip_line(in);
  // With 4 variables and 2 constraints, column 5 is the second common expression and gets row 2 +
  // (5 - 4) = 3.
  int row = s->h.n_con + (i - s->h.n_var);
  for (int t = 0; t < j; ++t) {
    int c;
    double v;
    if (read_pair(p, in, declared_columns(s), &c, &v)) return 1;
    add_entry(s, row, c, v);
  }
  add_entry(s, row, i, -1.0);
  if (s->pass == 1) ++s->commons;
  else {
    s->common_cols.push_back(i);
    s->common_rows.push_back(row);
  }
  // A zero formula is kept here, unlike in constraints, so a purely linear common expression still
  // gets its coefficient.
  return expression(p, in, s, row, true, true, nullptr);
}

int seg_linear(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s, bool gradient) {
  int i, k;
  if (slp_nl_read_int(p, in, &i) || check(p, i, gradient ? s->h.n_obj : s->h.n_con) ||
      slp_nl_read_int(p, in, &k))
    return 1;
  slp_nl_skip_line(in);
  // With no objective chosen so far, the first gradient decides; an O segment that comes later
  // cannot replace it.
  if (gradient && s->pass == 1 && s->kept_obj < 0) s->kept_obj = i;
  bool kept = !gradient || i == s->kept_obj;
  for (int t = 0; t < k; ++t) {
    int c;
    double v;
    if (read_pair(p, in, declared_columns(s), &c, &v)) return 1;
    if (!kept) continue;
    // The kept gradient goes to the transfer row when the objective has an expression, otherwise
    // to the objective vector. The first pass counts it in either case, as the O segment may still
    // follow.
    if (!gradient) add_entry(s, i, c, v);
    else if (s->pass == 1) ++s->entries;
    else if (s->obj_expr) add_entry(s, transfer_row(s), c, v);
    else if (v != 0.0) s->obj[c] = v;
  }
  return 0;
}

/* The code at the start of a b or r line: a text integer, or one byte in a
 * binary file (its value, or the digit's character). */
int read_code(TSLPprob p, slp_nl_input *in, int *code) {
  if (!in->binary) return slp_nl_read_int(p, in, code);
  if (!slp_nl_get(in, code)) return 1;
  if (*code >= '0' && *code <= '9') *code -= '0';
  return 0;
}

// The lines carry no index: line j belongs to variable j, and there must be one for each. Columns
// of common expressions have no line and keep the free bounds from slp_nl_allocate.
int seg_bounds(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s) {
  slp_nl_skip_line(in);
  for (int j = 0; j < s->h.n_var; ++j) {
    int code;
    double l = -NL_INF, u = NL_INF;
    if (read_code(p, in, &code)) return 1;
    int rc = 0;
    switch (code) {
      case 0: rc = slp_nl_read_double(p, in, &l) || slp_nl_read_double(p, in, &u); break;
      case 1: rc = slp_nl_read_double(p, in, &u); break;
      // Only the lower bound is read, so "2 0" gives 0 to 1e20.
      case 2: rc = slp_nl_read_double(p, in, &l); break;
      case 3: break;
      case 4: rc = slp_nl_read_double(p, in, &l); u = l; break;
      default:
        ts_printf(p, "1Unexpected variable type '%i'\n", code);
        return format_error(p);
    }
    if (rc) return 1;
    slp_nl_skip_line(in);
    if (s->pass == 2) {
      s->lb[j] = l;
      s->ub[j] = u;
    }
  }
  return 0;
}

// A range row stores its upper limit as right-hand side and the width as range: "0 2 10" becomes
// type R, rhs 10, range 8.
int seg_ranges(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s) {
  slp_nl_skip_line(in);
  for (int i = 0; i < s->h.n_con; ++i) {
    int code;
    if (read_code(p, in, &code)) return 1;
    double l = 0, u = 0;
    char type = 'N';
    int rc = 0, k1, k2;
    switch (code) {
      case 0: rc = slp_nl_read_double(p, in, &l) || slp_nl_read_double(p, in, &u); type = 'R'; break;
      case 1: rc = slp_nl_read_double(p, in, &u); type = 'L'; break;
      case 2: rc = slp_nl_read_double(p, in, &l); u = l; type = 'G'; break;
      case 3: break;
      case 4: rc = slp_nl_read_double(p, in, &u); type = 'E'; break;
      case 5:
        // The two integers are read only to move past them; the row stays free (N) and is just
        // counted, once, in the first pass.
        rc = slp_nl_read_int(p, in, &k1) || slp_nl_read_int(p, in, &k2);
        if (s->pass == 1) ++s->complements;
        break;
      default:
        ts_printf(p, "1Unexpected constraint type '%i'\n", code);
        return format_error(p);
    }
    if (rc) return 1;
    slp_nl_skip_line(in);
    if (s->pass == 2) {
      s->rowtype[i] = type;
      s->rhs[i] = u;
      s->range[i] = type == 'R' ? u - l : 0.0;
    }
  }
  return 0;
}

// The numbers are read and dropped, since the entries themselves come from the J segments. Their
// count must be one less than the variables, as in "k3" for 4 variables.
int seg_suffix_k(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s) {
  int m, v;
  if (slp_nl_read_int(p, in, &m)) return 1;
  if (m != s->h.n_var - 1) {
    ts_printf(p, "1Unexpected suffix for section 'k': '%i'\n", m);
    return format_error(p);
  }
  slp_nl_skip_line(in);
  for (int t = 0; t < m; ++t) {
    if (slp_nl_read_int(p, in, &v)) return 1;
    slp_nl_skip_line(in);
  }
  return 0;
}

/* x (primal guesses, kept) and d (dual guesses, read and dropped) */
int seg_guesses(TSLPprob p, slp_nl_input *in, slp_nl_read_state *s, bool primal) {
  int m;
  if (slp_nl_read_int(p, in, &m)) return 1;
  slp_nl_skip_line(in);
  if (!primal) s->duals = true;
  for (int t = 0; t < m; ++t) {
    int i;
    double v;
    if (read_pair(p, in, primal ? declared_columns(s) : s->h.n_con, &i, &v)) return 1;
    if (!primal) continue;
    if (s->pass == 1) ++s->initial;
    else {
      s->iv_cols.push_back(i);
      s->iv_values.push_back(v);
    }
  }
  return 0;
}

}  // namespace

int slp_nl_read_segment(TSLPprob p, slp_nl_input *in, int letter, slp_nl_read_state *s) {
  switch (letter) {
    case 'C': return seg_constraint(p, in, s);
    case 'O': return seg_objective(p, in, s);
    case 'V': return seg_common(p, in, s);
    case 'J': return seg_linear(p, in, s, false);
    case 'G': return seg_linear(p, in, s, true);
    case 'b': return seg_bounds(p, in, s);
    case 'r': return seg_ranges(p, in, s);
    case 'k': return seg_suffix_k(p, in, s);
    case 'x': return seg_guesses(p, in, s, true);
    case 'd': return seg_guesses(p, in, s, false);
    // An unknown letter ends the read: a segment does not state its length, so there is no way to
    // skip to the next one.
    default:
      ts_printf(p, "1Unsupported NL file section '%c'\n", letter);
      return format_error(p);
  }
}

static int read_line_ints(TSLPprob p, slp_nl_input *in, int n, int *v) {
  for (int i = 0; i < n; ++i)
    if (slp_nl_read_int(p, in, &v[i])) return 1;
  return slp_nl_skip_line(in);
}

/* n integers, then up to more that a line may leave out (the published
 * format lets files end line 6 after its first two fields) */
static int read_line_optional_ints(TSLPprob p, slp_nl_input *in, int n, int more, int *v) {
  for (int i = 0; i < n; ++i)
    if (slp_nl_read_int(p, in, &v[i])) return 1;
  for (int i = 0; i < more; ++i) {
    bool present;
    // Set first, so that a field the line leaves out counts as 0; after the first absent field the
    // rest are not tried.
    v[n + i] = 0;
    if (slp_nl_read_optional_int(p, in, &v[n + i], &present)) return 1;
    if (!present) break;
  }
  return slp_nl_skip_line(in);
}

// The header is text in binary files too: read_pass sets in->binary only after this has returned.
// The fields of h are assigned once all ten lines have been read.
int slp_nl_read_header(TSLPprob p, slp_nl_input *in, slp_nl_header *h) {
  slp_nl_skip_line(in);   /* line 1: its letter is taken by the caller */
  int l2[5], l3[2], l4[2], l5[3], l6[4], l7[5], l8[2], l9[2], l10[5];
  if (read_line_ints(p, in, 5, l2)) return 1;
  for (int i = 0; i < 2; ++i)
    if (slp_nl_read_int(p, in, &l3[i])) return 1;
  for (int i = 0; i < 2; ++i) {
    int extra;
    bool present;
    if (slp_nl_read_optional_int(p, in, &extra, &present)) return 1;
    if (!present) break;
  }
  slp_nl_skip_line(in);
  if (read_line_ints(p, in, 2, l4) || read_line_ints(p, in, 3, l5) ||
      read_line_optional_ints(p, in, 2, 2, l6) || read_line_ints(p, in, 5, l7) ||
      read_line_ints(p, in, 2, l8) || read_line_ints(p, in, 2, l9) ||
      read_line_ints(p, in, 5, l10))
    return 1;
  h->n_var = l2[0], h->n_con = l2[1], h->n_obj = l2[2], h->n_ranges = l2[3], h->n_eqns = l2[4];
  h->nlvc = l5[0], h->nlvo = l5[1], h->nlvb = l5[2];
  h->nbv = l7[0], h->niv = l7[1], h->nlvbi = l7[2], h->nlvci = l7[3], h->nlvoi = l7[4];
  // Summed in long long because five int counts can overflow an int; the limit of 16777216 is
  // tested before the sum is narrowed.
  long long common = 0;
  for (int c : l10) common += c;
  /* the arrays hold one entry per declared row and column */
  if (common + h->n_var > 0x1000000 || common + h->n_con > 0x1000000) {
    ts_printf(p, "1Integer value is too large\n");
    return 1;
  }
  h->n_common = (int)common;
  return 0;
}
