/* slp_lin_tool: reads lines "x y z | formula" (a coefficient formula in
 * text over the columns x, y, z, standing in column x of row r1) and, for
 * each, runs the linearization update of an augmented problem made by hand
 * (delta columns dx, dy, dz, update rows, the placeholders of r1) twice:
 * with automatic derivatives and with central differences. It prints the
 * result code, the entry at (r1, x) and the entries under dx, dy, dz of
 * both updates, all read back from the optimizer:
 * "rc v ax ay az cx cy cz". Used by check_lin_sympy.py. */
#include "../../linearize.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

double entry(TRNSprob o, int row0, int col0) {
  int start[2], nz = 0, idx[16];
  double val[16];
  if (TRNSgetcols(o, start, idx, val, 16, &nz, col0, col0)) return NAN;
  for (int k = 0; k < nz; ++k)
    if (idx[k] == row0) return val[k];
  return 0;
}

/* x y z, their deltas, r1 and the update rows x - dx, y - dy, z - dz */
TSLPprob make(TRNSprob *o) {
  TRNScreateprob(o);
  int start[7] = {0, 1, 2, 3, 4, 5, 6}, rows[6] = {1, 2, 3, 1, 2, 3};
  double vals[6] = {1, 1, 1, -1, -1, -1}, obj[6] = {0}, rhs[4] = {0}, lb[6], ub[6];
  for (int j = 0; j < 6; ++j) lb[j] = -1e20, ub[j] = 1e20;
  TRNSloadlp(*o, "lin", 6, 4, "LEEE", rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub);
  TRNSaddnames(*o, 2, "x\0y\0z\0dx\0dy\0dz", 0, 5);
  TSLPprob p = nullptr;
  TSLPcreateprob(&p, o);
  slp_sync_dimensions(p);
  TSLPsetdblcontrol(p, 12106, 1e-6);   /* DELTA_A */
  TSLPsetdblcontrol(p, 12107, 1e-5);   /* DELTA_R */
  TSLPsetdblcontrol(p, 12108, 0.0);    /* DELTA_Z: no small-value handling */
  for (int i = 1; i <= 3; ++i) {
    slp_make_var(p, i - 1);
    slp_var &v = lin_vars(p)[i];
    v.deltacol = 3 + i;
    v.updaterow = 1 + i;
    v.damp = 1;
    lin_var_rhsslot(v) = i;
    lin_cols(p)[3 + i].flags |= LIN_C_DELTA;
    lin_cols(p)[3 + i].var = i;
  }
  slp_grow_to(p, D_FORMVALUE, 8);
  p->dims[D_FORMVALUE].used = 4;
  for (int k = 1; k <= 3; ++k) lin_fv(p)[1 + k].column = k;
  slp_grow_to(p, D_PLACEHOLDER, 8);
  p->dims[D_PLACEHOLDER].used = 4;
  for (int i = 1; i <= 4; ++i) {
    lin_phrow(p)[i] = 1;
    lin_phcol(p)[i] = i == 1 ? 1 : 2 + i;
  }
  slp_set_row_first_placeholder(lin_rows(p)[1], 1);
  slp_grow_to(p, D_PHCACHE, 8);
  p->dims[D_PHCACHE].used = 5;
  const int run[] = {0, 1, 2, 2, 3, 4};
  for (int i = 1; i <= 5; ++i) lin_phcache(p)[i] = run[i];
  slp_grow_to(p, 19, 4);
  p->dims[19].used = 3;
  for (int i = 1; i <= 3; ++i) slp_items<int32_t>(p, A_RHRW)[i] = 1 + i;
  slp_ia(p, TSLP_STATE) |= 0x01;
  return p;
}

}  // namespace

int main() {
  TRNSinit(nullptr);
  TSLPinit();
  TRNSprob o = nullptr;
  TSLPprob p = make(&o);
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::istringstream in(line.substr(0, bar));
    double x[3] = {0, 0, 0};
    in >> x[0] >> x[1] >> x[2];
    int rc = TSLPchgccoef(p, 0, 0, nullptr, line.substr(bar + 1).c_str());
    if (rc) {
      printf("parse %d\n", rc);
      continue;
    }
    slp_coef &c = slp_coefs(p)[1];
    c.phrun = 1;
    slpf::slp_formula *f = lin_formula(p, c.formula);
    f->ncols = 3;
    f->fvstart = 1;
    double got[2][4];
    for (int route = 0; route < 2 && !rc; ++route) {
      for (int j = 1; j <= 3; ++j) lin_cols(p)[j].value = x[j - 1];
      slp_ia(p, LIN_USEDERIVATIVES) = route == 0 ? 1 : 0;
      slp_ia(p, LIN_JACOBIANMODE) = route == 0 ? 3 : 0;
      rc = TSLPupdatelinearization(p);
      got[route][0] = entry(o, 0, 0);
      for (int j = 1; j <= 3; ++j) got[route][j] = entry(o, 0, 2 + j);
    }
    printf("%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", rc, got[0][0], got[0][1], got[0][2],
           got[0][3], got[1][1], got[1][2], got[1][3]);
    fflush(stdout);
  }
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
  return 0;
}
