/* slp_solfile.cpp: the current SLP solution as text: one line per column
 * (TSLPfilesol), and the ".slx" layout with row slacks and duals and
 * column values and reduced costs (TSLPwriteslxsol). Columns and rows that
 * construction added are left out, except the objective transfer row and
 * column. */
#include "slp_internal.h"

#include <cstring>
#include <string>

extern "C" TSLP_API int TSLPfilesol(TSLPprob p, const char *file) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  FILE *f = file ? fopen(file, "w") : nullptr;
  if (!f) {
    slp_report(p, 12008, file ? file : "");
    slp_fold_errors(p);
    return SLP_ERR_CHECK;
  }
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  int rc = 0;
  for (int j = 1; j <= slp_ncols(p) && !rc; ++j) {
    if (c[j].flags & 0xffff) continue;
    slp_var *v = slp_var_of(p, j - 1);
    int w = v ? fprintf(f, "%-16s %le %le\n", slp_colname(p, j), c[j].value, v->iv)
              : fprintf(f, "%-16s %le\n", slp_colname(p, j), c[j].value);
    if (w < 0) rc = SLP_ERR_CHECK;
  }
  if (fclose(f)) rc = SLP_ERR_CHECK;
  slp_fold_errors(p);
  return rc;
}

/* A number in a field of at most 255 characters: plain (%g-like, as the
 * column of a listing) or exact (enough digits to read back the same). */
static void slp_format_double(double v, char *buf, int exact) {
  snprintf(buf, 256, exact ? "%.17g" : "%g", v);
}

static bool slp_has_extension(const char *name) {
  for (const char *s = name + strlen(name); s > name; --s) {
    if (s[-1] == '/') return false;
    if (s[-1] == '.') return true;
  }
  return false;
}

static int slp_writeslx(TSLPprob p, const char *name, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  if (!name) return SLP_ERR_CHECK;
  int exact = flags && strchr(flags, 'p') ? 1 : 0;
  std::string file = slp_has_extension(name) ? name : std::string(name) + ".slx";
  char pname[1024] = "";
  int len = 0;
  if (p->trns) {
    int rc = slp_trns(p, TRNSgetprobname((TRNSprob)p->trns, nullptr, 0, &len));
    if (!rc && len <= (int)sizeof pname) rc = slp_trns(p, TRNSgetprobname((TRNSprob)p->trns, pname, sizeof pname, &len));
    if (rc) return rc;
  }
  FILE *f = fopen(file.c_str(), "w");
  if (!f) {
    slp_report(p, 12008, file.c_str());
    return SLP_ERR_CHECK;
  }
  int bad = fprintf(f, "NAME %s\n", pname) < 0;
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  int objrow = slp_ia(p, TSLP_OBJTRANSFERROW), objcol = slp_ia(p, TSLP_OBJTRANSFERCOL);
  int eqcol = slp_ia(p, TSLP_EQUALSCOLUMN);
  char a[256], b[256];
  int rc = 0;
  if (slp_nrows(p) > 0) {
    bad |= fprintf(f, "SLACKS\n*SENSE  ROW         SLACK VALUE     DUAL VALUE\n") < 0;
    for (int i = 1; i <= slp_nrows(p) && !bad && !rc; ++i) {
      if (i != objrow && (r[i].status & 0xff)) continue;
      char t = 'N';
      if (p->trns) rc = slp_trns(p, TRNSgetrowtype((TRNSprob)p->trns, &t, i - 1, i - 1));
      slp_format_double(r[i].slack, a, exact);
      slp_format_double(r[i].dual, b, exact);
      bad |= fprintf(f, "  %c    %-8s   %12s  %12s\n", t, slp_rowname(p, i), a, b) < 0;
    }
  }
  if (slp_ncols(p) > 0 && !bad && !rc) {
    bad |= fprintf(f, "SOLUTION\n*      COLUMN    SOLTUION VALUE     REDUCED COST\n") < 0;
    for (int j = 1; j <= slp_ncols(p) && !bad; ++j) {
      if (j != objcol && ((c[j].flags & 0xffff) || j == eqcol)) continue;
      slp_format_double(c[j].value, a, exact);
      slp_format_double(c[j].dj, b, exact);
      bad |= fprintf(f, "  C    %-8s   %12s  %12s\n", slp_colname(p, j), a, b) < 0;
    }
  }
  if (!bad && !rc) bad |= fprintf(f, "END\n") < 0;
  if (fclose(f)) bad = 1;
  return rc ? rc : bad ? SLP_ERR_CHECK : 0;
}

extern "C" TSLP_API int TSLPwriteslxsol(TSLPprob p, const char *file, const char *flags) {
  SLP_WRAP(slp_writeslx(p, file, flags));
}
