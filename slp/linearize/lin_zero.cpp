/* lin_zero.cpp: placeholders that have stayed insignificant for a number
 * of linearizations are set to zero in the matrix sent to the optimizer,
 * unless the current basis makes them structural. The flag byte of each
 * placeholder keeps its age (consecutive linearizations without a
 * significant value) and whether it was zeroed; the rules are switched by
 * the bits of TSLP_ZEROCRITERION, and what was done is counted in three
 * attributes and, on request, printed as a small table. */
#include "linearize.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

enum { ZP_REASONS = 8 };

struct zp_pass {
  zp_pass(TSLPprob p_, int f_) : p(p_), flags(f_) {}
  TSLPprob p;
  int flags;
  int crit = 0;
  bool basis = false;
  std::vector<int> drow, rstat, cstat;
  std::vector<unsigned char> reason;
  int counts[ZP_REASONS + 1] = {0};
  int candidates = 0, retained = 0;

  bool basic_col(int c) const { return cstat[(size_t)c] == TRNS_BS_BASIC; }
  bool basic_row(int r) const { return rstat[(size_t)r] == TRNS_BS_BASIC; }
  void mark(int c, int why) {
    if (c < 1 || c > slp_ncols(p)) return;
    lin_cols(p)[c].flags |= LIN_C_ZEROMARK;
    if (!reason[(size_t)c]) reason[(size_t)c] = (unsigned char)why;
  }
  int work();
  void mark_columns();
  void mark_owners();
  void zero();
  void print();
};

int zp_pass::work() {
  size_t nc = (size_t)slp_ncols(p) + 1, nr = (size_t)slp_nrows(p) + 1;
  try {
    drow.assign(nc, 0);
    reason.assign(nc, 0);
    if (flags & 0x08) {
      rstat.assign(nr, 0);
      cstat.assign(nc, 0);
    }
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  if (flags & 0x08) {
    int have = 0;
    slp_get_basis(p, (TRNSprob)p->trns, rstat.data(), cstat.data(), &have);
    /* without a usable basis the pass goes on as if none was offered */
    basis = have != 0;
    rstat[0] = TRNS_BS_BASIC;
  }
  return 0;
}

void zp_pass::mark_columns() {
  slp_col *cols = lin_cols(p);
  for (int c = 1; c <= slp_ncols(p); ++c) cols[c].flags &= ~LIN_C_ZEROMARK;
  slp_var *v = lin_vars(p);
  for (int i = 1; i <= lin_nvars(p); ++i) {
    int x = v[i].col, d = v[i].deltacol, u = v[i].updaterow, g = v[i].drow;
    if (!d) {
      mark(x, 6);
      continue;
    }
    if (d >= 1 && d <= slp_ncols(p)) drow[(size_t)d] = g;
    if (!basis) {
      mark(x, 6);
      mark(d, 6);
      continue;
    }
    bool xb = x >= 1 && x <= slp_ncols(p) && basic_col(x);
    bool db = d >= 1 && d <= slp_ncols(p) && basic_col(d);
    bool ub = u >= 0 && u <= slp_nrows(p) && basic_row(u);
    bool gb = g >= 0 && g <= slp_nrows(p) && basic_row(g);
    if ((crit & 0x01) && !xb) mark(x, 1);
    if ((crit & 0x02) && !db) mark(d, 2);
    if (!ub) {
      if ((crit & 0x04) && xb) mark(x, 3);
      if ((crit & 0x08) && !xb && db) mark(d, 4);
    }
    if ((crit & 0x10) && !gb && db) mark(d, 5);
  }
}

/* Which delta columns own placeholders and which of them received a
 * significant value; a delta column without a determining row keeps at
 * least one placeholder when none of them is significant. */
void zp_pass::mark_owners() {
  slp_col *cols = lin_cols(p);
  for (int c = 1; c <= slp_ncols(p); ++c)
    if (cols[c].flags & LIN_C_DELTA) cols[c].flags &= ~(LIN_C_OWNSPH | LIN_C_SIGNIFICANT);
  const int32_t *pc = lin_phcol(p);
  const unsigned char *b = lin_etyp(p);
  for (int i = 1; i <= lin_nph(p); ++i) {
    int c = pc[i];
    if (c < 1 || c > slp_ncols(p) || !(cols[c].flags & LIN_C_DELTA)) continue;
    cols[c].flags |= LIN_C_OWNSPH;
    if (b[i] & 0x80) cols[c].flags |= LIN_C_SIGNIFICANT;
  }
  for (int c = 1; c <= slp_ncols(p); ++c) {
    int f = cols[c].flags;
    if ((f & LIN_C_DELTA) && (f & LIN_C_OWNSPH) && !drow[(size_t)c] && (f & LIN_C_ZEROMARK) &&
        !(f & LIN_C_SIGNIFICANT)) {
      cols[c].flags &= ~LIN_C_ZEROMARK;
      if (slp_debug(p)) slp_ts_dprintf(p, "\nCannot zero all %s", slp_colname(p, c));
    }
  }
}

void zp_pass::zero() {
  slp_col *cols = lin_cols(p);
  const int32_t *pr = lin_phrow(p), *pc = lin_phcol(p);
  double *val = lin_phval(p);
  unsigned char *bytes = lin_etyp(p);
  int count = slp_ic(p, LIN_ZEROCRITERIONCOUNT);
  for (int i = 1; i <= lin_nph(p); ++i) {
    int c = pc[i], r = pr[i];
    if (c < 1 || c > slp_ncols(p)) continue;
    int cf = cols[c].flags;
    bool delta = (cf & LIN_C_DELTA) != 0;
    if (!delta && cols[c].var <= 0) continue;
    unsigned char b = bytes[i];
    if (b & 0x80) {
      bytes[i] = 0x80;
      continue;
    }
    double &v = val[i];
    if (slp_debug(p))
      slp_ts_dprintf(p, "\n%s %s %lg %x", slp_colname(p, c), slp_rowname(p, r), v, (unsigned)b);
    if (v != 0) ++candidates;
    unsigned char old = b;
    /* the age saturates below the zeroed bit, so that a placeholder kept
     * for the basis is never taken for one zeroed before */
    if (!(flags & 0x10)) b = (unsigned char)std::min((b & 0x3f) + 1, 0x3f);
    int age = b & 0x3f;
    if (old & 0x40) {
      if (v != 0) {
        ++counts[8];
        if (slp_debug(p)) slp_ts_dprintf(p, " -> zero 8");
      }
      v = 0;
      b = 0x40;
    } else if (v == 0) {
      b = 0x40;
    } else if ((flags & 0x10) || age >= count) {
      bool own_row = r == drow[(size_t)c];
      if (cf & LIN_C_ZEROMARK) {
        if (!own_row) {
          v = 0;
          ++counts[reason[(size_t)c]];
          if (slp_debug(p)) slp_ts_dprintf(p, " -> zero %d", reason[(size_t)c]);
          b = 0x40;
        } else {
          ++retained;
        }
      } else if (delta && (cf & LIN_C_OWNSPH) && !own_row &&
                 (!basis || (r >= 0 && r <= slp_nrows(p) && basic_row(r)))) {
        v = 0;
        ++counts[7];
        if (slp_debug(p)) slp_ts_dprintf(p, " -> zero 7");
        b = 0x40;
      } else {
        ++retained;
      }
    }
    bytes[i] = b;
  }
}

void zp_pass::print() {
  int zeroed = 0;
  for (int k = 1; k <= ZP_REASONS; ++k) zeroed += counts[k];
  if (zeroed + candidates > 0) {
    ts_printf(p, "1%s", "");
    slp_report_info(p, 12180, zeroed, candidates);
  }
  auto enabled = [&](int k) { return k > 6 || (crit & (1 << (k - 1))); };
  int w = 0;
  for (int n : {12181, 12188, 12189}) w = std::max(w, (int)strlen(slp_msgtext(n)));
  for (int k = 1; k <= 6; ++k)
    if (enabled(k)) w = std::max(w, (int)strlen(slp_msgtext(12181 + k)));
  bool any = false;
  for (int k = 1; k <= ZP_REASONS; ++k) {
    if (!counts[k] || !enabled(k)) continue;
    ts_printf(p, "1  %-*s %6d", w, slp_msgtext(12181 + k), counts[k]);
    any = true;
  }
  if (retained) {
    ts_printf(p, "1%-*s   %6d", w, slp_msgtext(12181), retained);
    any = true;
  }
  if (any) ts_printf(p, "1%s", "");
}

}  // namespace

int slp_coef_delete_zero_placeholders(TSLPprob p, int flags) {
  int crit = slp_ic(p, LIN_ZEROCRITERION);
  if (!crit || slp_ia(p, LIN_ITER) < slp_ic(p, LIN_ZEROCRITERIONSTART)) return 0;
  if (!lin_cols(p) || !lin_phcol(p) || !lin_etyp(p)) return 0;
  zp_pass z(p, flags);
  z.crit = crit;
  if (int rc = z.work()) return rc;
  z.mark_columns();
  z.mark_owners();
  z.zero();
  int zeroed = 0;
  for (int k = 1; k <= ZP_REASONS; ++k) zeroed += z.counts[k];
  slp_ia(p, LIN_ZEROESRESET) = zeroed;
  slp_ia(p, LIN_ZEROESTOTAL) = z.candidates;
  slp_ia(p, LIN_ZEROESRETAINED) = z.retained;
  if (crit & 0x20) z.print();
  return 0;
}
