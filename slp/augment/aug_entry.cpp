/* aug_entry.cpp: slp_construct_augment, the augment phase of construction.
 * Mode 0 builds the augmentation around the analysed problem, lays out
 * the placeholders and hands over to the initial linearization; mode 1
 * (reinitialize) runs only the hand-over on an augmented problem. The
 * optimizer's change callbacks stay suspended for the whole call and are
 * restored on every path. */
#include "augment.h"

#include <new>

static int slp_aug_entry(slp_aug &a) {
  TSLPprob p = a.p;
  /* the optimizer's name length in units of 8 characters; an optimizer
   * that does not report one (its names have no fixed length) is not
   * counted as failing, and names are then kept up to 8 x 64 + 10 */
  int n = 0;
  if (TRNSgetintattrib(a.o, 1028, &n) || n <= 0) n = 64;
  a.namelen = 8 * n + 11;
  if (int rc = slp_ensure_equals_column(p)) return rc;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (eq < 1) return 0;
  int v = slp_make_var(p, eq - 1);
  if (!v) return -1;
  slp_aug_vars(p)[v].flags |= AV_NODELTA;
  return 0;
}

/* Steps 1 to 18 of the construction in mode 0. */
static int slp_aug_construct(slp_aug &a) {
  TSLPprob p = a.p;
  if (slp_ia(p, TSLP_STATE) & 1) {
    slp_report(p, 12028);
    return 0;
  }
  a.aug = slp_ic(p, SLP_C_AUGMENTATION);
  slp_row *rw = slp_aug_rows(p);
  for (int r = 1; r <= slp_nrows(p); ++r) slp_row_flags(rw[r]) &= (int)(AR_NOERR | AR_ELIM);
  if (int rc = slp_aug_complementarity(a)) return rc;
  slp_aug_column_marks(a);
  if (int rc = slp_construct_analyse(p, 0)) return rc;
  if (int rc = slp_aug_integer_deltas(a)) return rc;
  if (int rc = slp_aug_classify(a)) return rc;
  if (int rc = slp_aug_decide_deltas(a)) return rc;
  if (int rc = slp_aug_read_types(a)) return rc;
  slp_aug_count_errors(a);
  slp_aug_statistics(a);
  if (int rc = slp_aug_formats(a)) return rc;
  if (int rc = slp_aug_build(a)) return rc;
  if (int rc = slp_aug_layout(a)) return rc;
  return slp_construct_initial(p, 0);
}

int slp_construct_augment(TSLPprob p, int mode) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  slp_profile_start(p, 65, 1);
  if (slp_debug(p)) slp_ts_dprintf(p, "\nTSLPconstruct");
  slp_begin_change(p);
  int rc = 0;
  try {
    slp_aug a;
    a.p = p;
    a.o = (TRNSprob)p->trns;
    rc = slp_aug_entry(a);
    if (!rc) rc = mode == 1 ? slp_construct_initial(p, 1) : slp_aug_construct(a);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  slp_end_change(p);
  slp_profile_stop(p, 65, 1);
  return rc;
}
