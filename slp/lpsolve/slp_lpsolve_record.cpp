/* slp_lpsolve_record.cpp: the letter that TSLP_ALGORITHMCHOICE gives an
 * iteration, and the iteration's log figures read from the optimizer
 * after each solve. */
#include "lpsolve.h"

#include <cstring>

// Picks the optimizer letter for iteration k from a string with one character per iteration, and
// after the solve stores status, counts and objective in records[k]. The string is fetched on the
// first try only, so the caller must keep text for later tries.
int slp_lpsolve_choice_letter(TSLPprob p, TRNSprob o, slp_lp_choice *c, int k, int first_try,
                              char *text, int room) {
  if (first_try) {
    char buf[1024] = "";
    text[0] = 0;
    if (TSLPgetstrcontrol(p, SLP_LPK_ALGORITHMCHOICE, buf) == 0) {
      strncpy(text, buf, (size_t)room - 1);
      text[room - 1] = 0;
    }
  }
  // With "b.d", iteration 2 and those after 3 keep the letters already chosen.
  if ((int)strlen(text) < k || text[k - 1] == '.') return 0;
  if (k >= 2)
    if (int rc = slp_trns(p, TRNSsetintcontrol(o, 8054, 1))) return rc;
  c->letters[0] = text[k - 1];
  c->letters[1] = 0;
  if (text[k - 1] == 'b' || text[k - 1] == 'B')
    if (int rc = slp_trns(p, TRNSsetintcontrol(o, 8054, 0))) return rc;
  return 0;
}

int slp_lpsolve_record_status(TSLPprob p, TRNSprob o, slp_lp_choice *c, slp_lp_record *records,
                              int k) {
  const slp_lpsolve_ops &op = slp_lpsolve_optimizer;
  int now = 0;
  if (int rc = slp_trns(p, TRNSgetintcontrol(o, SLP_OPT_PRESOLVE, &now))) return rc;
  // Kept before the saved setting goes back, because the retry decision needs the presolve value
  // this solve ran with.
  c->presolve_now = now;
  if (int rc = slp_trns(p, TRNSsetintcontrol(o, SLP_OPT_PRESOLVE, c->presolve_saved))) return rc;
  slp_lp_record &r = records[k];
  int mip = 0;
  if (int rc = slp_trns(p, op.getintattrib(o, 1011, &mip))) return rc;
  double obj = 0;
  if (mip == 0 || mip == 1 || mip == 2 || mip == 7) {
    if (mip == 7) r.lpstatus = 5;
    else if (int rc = slp_trns(p, op.getintattrib(o, SLP_OPT_LPSTATUS, &r.lpstatus))) return rc;
    if (int rc = slp_trns(p, op.getdblattrib(o, SLP_OPT_LPOBJVAL, &obj))) return rc;
  } else {
    if (int rc = slp_trns(p, op.getdblattrib(o, 2003, &obj))) return rc;
    // Here 5 becomes 2, 3 becomes 4, and the rest, such as 4 and 6, count as 1.
    r.lpstatus = mip == 5 ? 2 : mip == 3 ? 4 : 1;
  }
  if (int rc = slp_trns(p, op.getintattrib(o, SLP_OPT_SIMPLEXITER, &r.lpiter))) return rc;
  if (int rc = slp_trns(p, op.getintattrib(o, 5001, &r.bariter))) return rc;
  r.obj = obj;
  // Must precede the update of the stored objective: going from 100 to 97 gives -3.
  p->da[SLP_LPK_OBJCHANGE - SLP_DA0] = obj - slp_dc(p, SLP_LPK_OBJVAL);
  slp_dc(p, SLP_LPK_OBJVAL) = obj;
  r.netobj = obj;
  r.errsum = r.errcost = 0;
  r.unconverged = 0;
  return 0;
}
