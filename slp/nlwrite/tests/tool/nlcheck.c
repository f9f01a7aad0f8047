/* nlcheck.c: the AMPL solver library's reading of a .nl file (see
 * nlcheck.h). The library's macros name its one ASL record "asl". */
#include "nlcheck.h"

#include <stdlib.h>
#include <string.h>

#include "nlp.h"
#include "asl.h"

/* Loads a .nl file into one static ASL record and answers queries from it. nlc_open must succeed
   before bounds, start or evaluation are asked for, because the library's macros reach their data
   through asl. Opening again, or nlc_close, frees that record. nlc_rewrite uses a separate record
   and leaves this one alone. */
static ASL *asl;

int nlc_open(const char *file, nlc_info *info) {
  FILE *nl;
  nlc_close();
  asl = ASL_alloc(ASL_read_fg);
  if (!asl) return 1;
  /* Makes jac0dim return null for a file it cannot open instead of ending the process. */
  return_nofile = 1;
  nl = jac0dim((char *)file, (ftnlen)strlen(file));
  if (!nl) return 2;
  /* Must be set before fg_read, which fills X0 only on request. */
  want_xpi0 = 1;
  if (fg_read(nl, ASL_return_read_err)) return 3;
  info->vars = n_var, info->cons = n_con, info->objs = n_obj;
  info->nl_cons = nlc, info->nl_objs = nlo;
  info->nlv_both = nlvb, info->nlv_cons = nlvc, info->nlv_objs = nlvo;
  info->nlv_both_int = nlvbi, info->nlv_cons_int = nlvci, info->nlv_objs_int = nlvoi;
  info->bin = nbv, info->intg = niv, info->nz_jac = nzc, info->nz_grad = nzo;
  info->ranges = nranges, info->eqns = n_eqn;
  info->maximise = n_obj > 0 && objtype[0] != 0;
  return 0;
}

void nlc_bounds(double *lv, double *uv, double *lc, double *uc) {
  int j;
  for (j = 0; j < n_var; ++j) {
    /* Without Uvx the bounds are interleaved in LUv: variable 3 has its lower at 6 and its upper
       at 7. */
    if (lv) lv[j] = LUv[Uvx ? j : 2 * j];
    if (uv) uv[j] = Uvx ? Uvx[j] : LUv[2 * j + 1];
  }
  for (j = 0; j < n_con; ++j) {
    if (lc) lc[j] = LUrhs[Urhsx ? j : 2 * j];
    if (uc) uc[j] = Urhsx ? Urhsx[j] : LUrhs[2 * j + 1];
  }
}

void nlc_start(double *x0) {
  int j;
  for (j = 0; j < n_var; ++j) x0[j] = X0 ? X0[j] : 0;
}

int nlc_eval(const double *x, double *obj, double *grad, double *con, double *jac) {
  fint ne = 0;
  int i;
  cgrad *cg;
  real *sparse;
  *obj = n_obj > 0 ? objval(0, (real *)x, &ne) : 0;
  if (ne) return 1;
  if (n_obj > 0) objgrd(0, (real *)x, grad, &ne);
  if (ne) return 2;
  if (n_con == 0) return 0;
  conval((real *)x, con, &ne);
  if (ne) return 3;
  /* The extra element keeps the size above zero, so null can only mean failure. */
  sparse = (real *)calloc((size_t)nzc + 1, sizeof(real));
  if (!sparse) return 4;
  jacval((real *)x, sparse, &ne);
  /* Cgrad lists only structural nonzeros, so the rest must be zeroed first. With 4 variables, row
     1, varno 2 lands in jac[6]. */
  memset(jac, 0, sizeof(double) * (size_t)n_con * (size_t)n_var);
  for (i = 0; i < n_con && !ne; ++i)
    for (cg = Cgrad[i]; cg; cg = cg->next) jac[(size_t)i * n_var + cg->varno] = sparse[cg->goff];
  free(sparse);
  return ne ? 5 : 0;
}

/* The library writes only expression trees read with operator numbers in
 * place of its evaluation routines: a record of its own, read that way. */
int nlc_rewrite(const char *file, const char *stub, int binary) {
  static efunc *op_numbers[128];
  /* Hides the static asl, so the macros below act on this record. */
  ASL *asl;
  FILE *nl;
  int i, rc;
  for (i = 0; i < 128; ++i) op_numbers[i] = (efunc *)(unsigned long)i;
  asl = ASL_alloc(ASL_read_fg);
  if (!asl) return 1;
  return_nofile = 1;
  nl = jac0dim((char *)file, (ftnlen)strlen(file));
  if (!nl) {
    ASL_free(&asl);
    return 2;
  }
  ((ASL_fg *)asl)->I.r_ops_ = op_numbers;
  want_xpi0 = 1;
  rc = fg_read(nl, ASL_return_read_err) ? 3
       : fg_write((char *)stub, 0, binary ? ASL_write_binary : ASL_write_ASCII);
  ASL_free(&asl);
  return rc;
}

void nlc_close(void) {
  if (asl) ASL_free(&asl);
  asl = 0;
}
