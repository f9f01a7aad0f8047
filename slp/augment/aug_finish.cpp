/* aug_finish.cpp: the hand-over at the end of the augment phase. The
 * initial linearization (first coefficient values, penalty weights, step
 * bound estimates, the starting point) follows here once it is built; for
 * now the hand-over clears the construction marks of rows and columns and
 * marks the problem as augmented, so that the layout is in force and a
 * second construction is refused with its warning. */
#include "augment.h"

int slp_construct_initial(TSLPprob p, int mode) {
  if (mode == 1) return 0;
  slp_row *rw = slp_aug_rows(p);
  for (int r = 1; r <= slp_nrows(p); ++r) slp_row_flags(rw[r]) &= ~(int)AR_MARK;
  slp_col *c = slp_aug_cols(p);
  for (int j = 1; j <= slp_ncols(p); ++j) c[j].flags &= ~(int)AC_MARK;
  slp_ia(p, TSLP_STATE) |= 1;
  return 0;
}
