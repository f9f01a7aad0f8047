/* nl_reader.cpp: slp_read_nl_file, the .nl reader's driver. The file is
 * read twice: the first pass counts and chooses the objective, the second
 * fills arrays sized from those counts; nothing is loaded before the whole
 * file has been read, so an input error leaves the problem empty. A load
 * refused by the problem (an SLP variable given twice, say) empties both
 * problems again, so no half-loaded problem is left behind. */
#include "nlread.h"
#include "slp_revise.h"

#include <new>

int slp_nl_columns(const slp_nl_read_state *s) {
  return s->h.n_var + s->h.n_common + (s->obj_expr ? 1 : 0);
}
int slp_nl_rows(const slp_nl_read_state *s) {
  return s->h.n_con + s->h.n_common + (s->obj_expr ? 1 : 0);
}

namespace {

struct nl_file {
  slp_nl_input in;
  ~nl_file() {
    if (in.f) fclose(in.f);
  }
};

/* 1 after an input or format error (its message printed), 32 when the
 * file cannot be opened (12008 printed). */
int read_pass(TSLPprob p, const char *file, slp_nl_read_state *s) {
  nl_file nf;
  slp_nl_input &in = nf.in;
  in.f = fopen(file, "rb");
  if (!in.f) {
    slp_report(p, 12008, file);
    return 32;
  }
  int letter;
  if (!slp_nl_peek(&in, &letter)) return 1;
  if (letter != 'g' && letter != 'b') {
    ts_printf(p, "1Unsupported NL file format\n");
    return 1;
  }
  slp_nl_header h;
  if (slp_nl_read_header(p, &in, &h)) return 1;
  if (s->pass == 1) {
    s->h = h;
    s->common_seen.assign((size_t)h.n_common, 0);
  } else {
    s->common_seen.assign((size_t)h.n_common, 0);
  }
  in.binary = letter == 'b';
  for (;;) {
    if (slp_nl_at_end(&in)) break;
    int seg;
    if (!slp_nl_get(&in, &seg)) return 1;
    if (slp_nl_read_segment(p, &in, seg, s)) return 1;
  }
  return in.failed ? 1 : 0;
}

/* After the first pass: the sense of the objective read, when it has an
 * O segment. */
void settle_objective(slp_nl_read_state *s) {
  for (const auto &o : s->senses)
    if (o.first == s->kept_obj) s->obj_sense = o.second;
  if (s->obj_expr) {
    ++s->coefs;
    s->tokens += s->obj_tokens;
  }
}

}  // namespace

int slp_nl_allocate(TSLPprob p, slp_nl_read_state *s) {
  try {
    int n = slp_nl_columns(s), m = slp_nl_rows(s);
    s->matrix.reserve((size_t)s->entries + (size_t)s->commons + 1);
    s->obj.assign((size_t)n, 0.0);
    s->lb.assign((size_t)n, 0.0);
    s->ub.assign((size_t)n, 1e20);
    for (int j = s->h.n_var; j < n; ++j) s->lb[j] = -1e20;
    s->rhs.assign((size_t)m, 0.0);
    s->range.assign((size_t)m, 0.0);
    s->rowtype.assign((size_t)m, 'N');
    for (int i = s->h.n_con; i < m; ++i) s->rowtype[i] = 'E';
    s->coef_rows.reserve((size_t)s->coefs);
    s->coef_starts.reserve((size_t)s->coefs);
    s->tok_types.reserve((size_t)s->tokens);
    s->tok_values.reserve((size_t)s->tokens);
    s->iv_cols.reserve((size_t)s->initial);
    s->iv_values.reserve((size_t)s->initial);
    s->common_cols.reserve((size_t)s->commons);
    s->common_rows.reserve((size_t)s->commons);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  return 0;
}

int slp_read_nl_file(TSLPprob p, const char *file) {
  if (!file) return SLP_ERR_CHECK;
  slp_nl_read_state s;
  int rc = 0;
  try {
    for (s.pass = 1; s.pass <= 2 && !rc; ++s.pass) {
      rc = read_pass(p, file, &s);
      if (!rc && s.pass == 1) {
        settle_objective(&s);
        rc = slp_nl_allocate(p, &s);
        if (rc) return rc;
      }
    }
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  if (rc == 1) {
    slp_report(p, 12104, file);
    return 32;
  }
  if (rc) return rc;
  rc = slp_nl_load(p, file, &s);
  if (rc) {
    TRNSunloadprob((TRNSprob)p->trns);
    slp_empty_for_read(p);
  }
  return rc;
}
