/* lpw_text_bounds.cpp: the Bounds and Special ordered sets sections of the
 * nonlinear LP text file. Infinite bounds are the optimizer's +-1e20; the
 * integer kinds take 2147483647 as their infinite upper bound. */
#include "lpw_text.h"

namespace lpw {

static const double INF = 1e20;
static const double INT_INF = 2147483647.0;

/* The entity of column j (1-based), or -1. */
static int entity_of(const text_writer &w, int j) {
  // Entity columns are 0-based, hence the added 1.
  for (int e = 0; e < w.nent; ++e)
    if (w.entcol[(size_t)e] + 1 == j) return e;
  return -1;
}

/* The entry of one column; empty when it has none. */
static std::string bound_entry(const text_writer &w, int j, double lb, double ub, char t) {
  std::string name = item(w.p, slpf::TSLP_TOKEN_COLUMN, j);
  // Equal bounds are tested before the kind, so a fixed column gets just this form, for example x
  // = 4, whatever its type.
  if (lb == ub) return "\n" + name + " = " + w.num(lb, false, true);
  double limit = 0;
  // The entity's own type replaces the one from the column query, and its limit is needed for the
  // partial integer and semicontinuous forms. If no entity is found, the type stays and the limit
  // is 0.
  if (t != 'C') {
    int e = entity_of(w, j);
    if (e >= 0) {
      t = w.enttype[(size_t)e];
      limit = w.entlimit[(size_t)e];
    }
  }
  // A lower bound of 0 is the default and is not written, nor is an infinite one; with bounds 2
  // and 8 the entry is 2 <= x <= 8.
  std::string low = lb > -INF && lb != 0 ? w.num(lb, true, true) + " <= " : "";
  switch (t) {
    case 'B': return "\n" + name + " binary";
    case 'C': {
      // The default range from 0 to infinity needs no entry; the empty string makes write_bounds
      // pass over the column.
      if (lb == 0 && ub >= INF) return "";
      std::string s = "\n";
      if (lb == -INF) {
        if (ub >= INF) return s + name + " free";
        // low is empty for an infinite lower bound, so this text takes its place, as in -INF <= x
        // <= 5.
        s += "-INF <= ";
      }
      s += low + name;
      if (ub < INF) s += " <= " + w.num(ub, true, true);
      return s;
    }
    case 'I': {
      std::string s = "\n" + low + name + " integer";
      // Bounds 0 and 10 give x integer <= 10; at 2147483647 or above the upper bound is left out.
      if (ub < INT_INF) s += " <= " + w.num(ub, true, true);
      return s;
    }
    case 'P': {
      std::string s = "\n" + low + name + " partial integer to " + w.num(limit, true, true);
      if (ub < INT_INF) s += " <= " + w.num(ub, true, true);
      return s;
    }
    case 'S': case 'R': {
      // The semicontinuous limit stands where the lower bound would: limit 5 and upper bound 40
      // give 5 <= x semicontinuous <= 40.
      std::string s = "\n" + w.num(limit, true, true) + " <= " + name + " semicontinuous";
      if (t == 'R') s += " integer";
      if (ub < INF) s += " <= " + w.num(ub, true, true);
      return s;
    }
    default: return "";
  }
}

int write_bounds(text_writer &w) {
  TSLPprob p = w.p;
  bool heading = false;
  for (int j = 1; j <= w.n; ++j) {
    if (j == w.eq || !w.col_written(j)) continue;
    double lb = 0, ub = 0;
    char t = 'C';
    if (int rc = slp_counted_TRNSgetlb(p, w.oc, &lb, j - 1, j - 1)) return rc;
    if (int rc = slp_counted_TRNSgetub(p, w.oc, &ub, j - 1, j - 1)) return rc;
    // Without entities the query is saved and the type stays C.
    if (w.nent > 0)
      if (int rc = slp_trns(p, TRNSgetcoltype(w.oc, &t, j - 1, j - 1))) return rc;
    std::string entry = bound_entry(w, j, lb, ub, t);
    if (entry.empty()) continue;
    // The heading waits for the first non-empty entry, so a problem with default bounds gets no
    // Bounds section.
    if (!heading)
      if (int rc = w.put("\n\nBounds:")) return rc;
    heading = true;
    if (int rc = w.put("%s", entry.c_str())) return rc;
  }
  return 0;
}

int write_sets(text_writer &w) {
  if (w.nsets <= 0) return 0;
  if (int rc = w.put("\n\nSpecial ordered sets:")) return rc;
  for (int s = 0; s < w.nsets; ++s) {
    if (int rc = w.put("\nSET%d : SOS type %c", s + 1, w.settype[(size_t)s])) return rc;
    // The members of set s run from its start up to the start of the next set; two equal starts
    // make an empty set with just its heading line.
    for (int k = w.setstart[(size_t)s]; k < w.setstart[(size_t)s + 1]; ++k) {
      std::string name = item(w.p, slpf::TSLP_TOKEN_COLUMN, w.setcol[(size_t)k] + 1);
      if (int rc = w.put("\n  %-8s  %s ", name.c_str(),
                         w.num(w.setweight[(size_t)k], false, true).c_str()))
        return rc;
    }
  }
  return 0;
}

}  // namespace lpw
