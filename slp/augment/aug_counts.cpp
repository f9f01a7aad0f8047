/* aug_counts.cpp: the number of penalty error vectors and nonlinear
 * constraints, the augmentation statistics, and the name formats of the
 * new rows and columns. */
#include "augment.h"

#include <cstring>

/* The error columns a row of this type gets: bit 1 E+, bit 2 E-. */
static int slp_aug_error_kinds(const slp_aug &a, char type) {
  // With neither 0x8 nor 0x200 in the augmentation, inequality rows get no error column, while E
  // and R rows still get both. With either bit, a G row gets E+ alone and an L row E- alone.
  bool ineq = (a.aug & (0x8 | 0x200)) != 0;
  switch (type) {
    case 'E': case 'R': return 3;
    case 'G': return ineq ? 1 : 0;
    case 'L': return ineq ? 2 : 0;
    default: return 0;
  }
}

static bool slp_aug_errors_on(const slp_aug &a) { return (a.aug & (0x4 | 0x8 | 0x200)) != 0; }

// AR_NOERR wins over everything else. Without 0x200 a row needs AR_NONCONST or AR_ELIM, so rows
// with only constant coefficients are passed over.
static bool slp_aug_row_qualifies(const slp_aug &a, int flags) {
  if (flags & AR_NOERR) return false;
  return (a.aug & 0x200) || (flags & (AR_NONCONST | AR_ELIM));
}

// Relies on the row types from slp_aug_read_types, the row flags from slp_aug_classify and the
// pairs from slp_aug_decide_deltas, so it runs after all three. With 0x4 alone, a qualifying E row
// and a qualifying L row give plus 1 and minus 1; with 0x8 added, minus becomes 2.
void slp_aug_count_errors(slp_aug &a) {
  TSLPprob p = a.p;
  slp_row *rw = slp_aug_rows(p);
  for (int r = 1; r <= slp_nrows(p); ++r) {
    int f = slp_row_flags(rw[r]);
    char t = a.types[(size_t)r];
    // Counted ahead of the penalty tests, so that the number of constraints does not depend on the
    // augmentation bits.
    if ((f & AR_MARK) && t != 'N') a.nlcons++;
    if (!slp_aug_errors_on(a) || !slp_aug_row_qualifies(a, f)) continue;
    int k = slp_aug_error_kinds(a, t);
    if (k & 1) a.plus++;
    if (k & 2) a.minus++;
  }
  a.pen_delta = a.pairs > 0;
  a.pen_error = a.plus + a.minus > 0;
}

void slp_aug_statistics(slp_aug &a) {
  TSLPprob p = a.p;
  unsigned errors = a.plus + a.minus, kinds = (a.pen_delta ? 1u : 0u) + (a.pen_error ? 1u : 0u);
  bool cols = a.implicit || a.deltas || a.pairs || errors;
  bool rows = a.nlcons || a.deltas || a.sbrows || kinds;
  if (slp_ic(p, TSLP_LOG) >= 0 && (cols || rows)) {
    slp_report_info(p, 12047);
    if (cols) slp_report_info(p, 12087);
    if (a.implicit) slp_report_info(p, 12048, a.implicit);
    if (a.deltas) slp_report_info(p, 12049, a.deltas);
    if (a.pairs) slp_report_info(p, 12050, 2 * a.pairs);
    if (errors) slp_report_info(p, 12051, errors, a.plus, a.minus);
    if (rows) slp_report_info(p, 12052);
    if (a.nlcons) slp_report_info(p, 12083, a.nlcons);
    if (a.deltas) slp_report_info(p, 12053, a.deltas);
    if (a.sbrows) slp_report_info(p, 12054, a.sbrows);
    if (kinds) slp_report_info(p, 12055, kinds);
  }
  // The attributes are written whether or not the log is on. A pair stands for two columns, hence
  // 3 pairs are stored as 6.
  slp_ia(p, AUG_IMPLICIT) = (int)a.implicit;
  slp_ia(p, AUG_DELTAS) = (int)a.deltas;
  slp_ia(p, AUG_PENALTYDELTAS) = (int)(2 * a.pairs);
  slp_ia(p, AUG_PENALTYERRORS) = (int)errors;
  slp_ia(p, AUG_PLUSERRORS) = (int)a.plus;
  slp_ia(p, AUG_MINUSERRORS) = (int)a.minus;
  slp_ia(p, AUG_NLCONS) = (int)a.nlcons;
}

int slp_aug_formats(slp_aug &a) {
  TSLPprob p = a.p;
  // The order of codes and defaults must follow the F_ enumeration, since a.fmt is indexed by it.
  static const int codes[11] = {12452, 12458, 12456, 12459, 12457, 12464,
                                12462, 12463, 12467, 12468, 12469};
  static const char *defaults[11] = {"D_%s", "D+%s", "D-%s", "E+%s", "E-%s", "PC_%s",
                                     "U_%s", "PR_%s", "SB-%s", "SB+%s", "X_%s"};
  TSLPsetuniqueprefix(p);
  const char *prefix = slp_string(p, p->sa[TSLP_UNIQUEPREFIX - SLP_SA0]);
  for (int k = 0; k < 11; ++k) {
    int at = codes[k] - SLP_SC0;
    const char *own = at > 0 && at < SLP_NSC ? slp_string(p, p->sc[at]) : nullptr;
    // A format set by the user is taken as it stands; only a default gets the unique prefix in
    // front. A null or empty string counts as not set.
    a.fmt[k] = own && *own ? std::string(own) : std::string(prefix ? prefix : "") + defaults[k];
  }
  return 0;
}

/* The format's single %s takes base without its first offset characters
 * (an offset beyond the name leaves an empty part); the name is cut to
 * the name buffer. Formats with other conversions are taken as text. */
std::string slp_aug_name(slp_aug &a, int fmt, const char *base, int offset) {
  size_t len = strlen(base);
  // The offset is clamped to the range 0 to len, which keeps arg inside base or on its terminator.
  const char *arg = base + (offset > 0 ? ((size_t)offset < len ? (size_t)offset : len) : 0);
  const std::string &f = a.fmt[fmt];
  std::string out;
  bool used = false;
  for (size_t i = 0; i < f.size(); ++i) {
    // Only the first %s is replaced; a later one is copied as text. With "E+%s", base "ROW1" and
    // offset 1 the result is "E+OW1".
    if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 's' && !used) {
      out += arg;
      used = true;
      ++i;
    } else if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += f[i];
    }
  }
  // One byte of namelen is kept for the terminator.
  if (out.size() > (size_t)a.namelen - 1) out.resize((size_t)a.namelen - 1);
  return out;
}
