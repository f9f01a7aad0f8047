/* amplsol_predicates.cpp: whether a column or a row belongs to the
 * augmentation the library adds to the user's problem (or, for rows, is
 * free), as the solution files, the .nl writer and the expression trees
 * need to know. Numbers are 1-based. */
#include "nlread.h"

bool slp_column_is_augmentation(TSLPprob p, int col, int flags, int mask) {
  if (slp_ia(p, TSLP_STATE) & 1) return false;
  if (col == slp_ia(p, TSLP_EQUALSCOLUMN) || col == slp_ia(p, TSLP_OBJTRANSFERCOL)) return true;
  if ((flags & mask) && !(flags & 0x100000)) return true;
  return (flags & 0x1e00) != 0;
}

int slp_row_is_augmentation_or_free(TSLPprob p, int row, int flags, int mask, int *out) {
  *out = 0;
  if (!(slp_ia(p, TSLP_STATE) & 1)) {
    if (row == slp_ia(p, TSLP_OBJTRANSFERROW) || ((flags & mask) && !(flags & 0x40000))) {
      *out = 1;
      return 0;
    }
  }
  char type = 'N';
  if (int rc = slp_trns(p, TRNSgetrowtype((TRNSprob)p->trns, &type, row - 1, row - 1))) return rc;
  if (flags & 0x100000) type = 'E';   /* the written type of such a row */
  if (type == 'N') *out = 1;
  return 0;
}
