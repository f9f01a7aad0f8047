/* slp_defaults.cpp: controls back to their defaults (one, or all), the
 * solve-state attributes cleared, the working values of the 24
 * convergence tolerances (a negative tolerance control means "derived from
 * the validation targets"), and the snapshot of the solve state that the
 * iteration loop keeps for its best iteration. */
#include "slp_internal.h"

#include <cstring>

/* The tolerance controls, in the order of the working-tolerance record. */
static const int slp_tolerance_codes[SLP_NWT] = {
    12124, 12125, 12126, 12127, 12128, 12129, 12130, 12131, 12132, 12133, 12134, 12135,
    12150, 12151, 12177, 12178, 12180, 12181, 12182, 12183, 12189, 12190, 12191, 12192};
/* The factor (a: validation target R, b: target K) and base of each. */
static const struct { char which; double base; } slp_tolerance_rule[SLP_NWT] = {
    {'a', 1e-3}, {'a', 1e-3}, {'a', 1e-3}, {'a', 1e-3}, {'a', 1e-3}, {'a', 1e-3},
    {'a', 1e-3}, {'a', 1e-3}, {'a', 1e-3}, {'a', 1e-3}, {'b', 1e-3}, {'b', 1e-3},
    {'b', 1e-3}, {'b', 1e-4}, {'b', 1e-3}, {'b', 1e-3}, {'a', 1e-4}, {'a', 1e-4},
    {'a', 1e-3}, {'a', 1e-3}, {'a', 1e-2}, {'a', 1e-2}, {'b', 1e-3}, {'b', 1e-4}};

// Both targets are read through slp_dc by slp_update_working_tolerance and scale the tolerances
// whose control is negative.
#define SLP_VALIDATIONTARGET_R 12209
#define SLP_VALIDATIONTARGET_K 12210

/* The templates that a reset of one string control stores. */
static const struct { int code; const char *text; } slp_string_templates[] = {
    {12452, "pD_\\%s"},  {12456, "pD-\\%s"},  {12457, "pE-\\%s"}, {12458, "pD+\\%s"},
    {12459, "pE+\\%s"},  {12462, "pU_\\%s"},  {12463, "pPR_\\%s"}, {12464, "pPC_\\%s"},
    {12467, "pSB-\\%s"}, {12468, "pSB+\\%s"}};

// A code outside slp_tolerance_codes is ignored, so callers may pass one without checking. The
// index found in that table also selects the rule and the wtol slot, so the three must keep the
// same order.
void slp_update_working_tolerance(TSLPprob p, int code) {
  int k = 0;
  while (k < SLP_NWT && slp_tolerance_codes[k] != code) ++k;
  if (k == SLP_NWT) return;
  double tr = slp_dc(p, SLP_VALIDATIONTARGET_R), tk = slp_dc(p, SLP_VALIDATIONTARGET_K);
  // A target of 1e-6 gives factor 1, as does one that is zero or negative. With target R at 1e-5,
  // a is 10, so a negative 12124 yields 10 * 1e-3 = 1e-2.
  double a = tr > 0 ? tr / 1e-6 : 1, b = tk > 0 ? tk / 1e-6 : 1;
  double v = slp_dc(p, code);
  // Zero counts as a value the user chose; just a negative control is derived.
  p->wtol[k] = v >= 0 ? v : (slp_tolerance_rule[k].which == 'a' ? a : b) * slp_tolerance_rule[k].base;
}

static bool slp_is_control(const slp_param &q) {
  return q.kind == SLP_K_INTCTL || q.kind == SLP_K_DBLCTL || q.kind == SLP_K_STRCTL ||
         q.kind == SLP_K_MEMCTL;
}

// Numbers are written straight into their slots, without the setter functions, so values mirrored
// elsewhere must be copied by the caller. The templates flag matters to string controls alone.
static void slp_default_one(TSLPprob p, const slp_param &q, bool templates) {
  switch (q.kind) {
    case SLP_K_INTCTL: slp_ic(p, q.code) = q.idef; break;
    case SLP_K_MEMCTL: p->mc[q.code - SLP_MC0] = q.idef; break;
    case SLP_K_DBLCTL: slp_dc(p, q.code) = q.ddef; break;
    case SLP_K_STRCTL: {
      // The string is first unset; a control without a template, or one reset with templates
      // false, stays that way.
      p->sc[q.code - SLP_SC0] = 0;
      if (!templates) break;
      for (auto &t : slp_string_templates)
        if (t.code == q.code) TSLPsetstrcontrol(p, q.code, t.text);
      break;
    }
  }
}

/* The extra-item counts also live in their dimension records. */
static void slp_copy_extras(TSLPprob p) {
  // Writing back the value just read is deliberate: the direct store in slp_default_one bypassed
  // the setter that keeps the dimension records in step.
  for (int a : {TSLP_EXTRACVS, TSLP_EXTRAUFS, TSLP_EXTRAXVS, TSLP_EXTRAXVITEMS})
    slp_setintcontrol(p, a, slp_ic(p, a));
}

// A negative code resets the whole set, any other code one control. Attributes and unknown codes
// are refused with message 12158.
static int slp_setdefaultcontrol(TSLPprob p, int code) {
  if (int rc = slp_check_problem(p)) return rc;
  // Codes from 20000 up are an alias range: 22124 is handled as 12124.
  if (code > 19999) code -= 10000;
  if (code >= 0) {
    const slp_param *q = slp_param_row_of(code);
    if (!q || !slp_is_control(*q)) {
      slp_report(p, 12158, code);
      return SLP_ERR_CHECK;
    }
    slp_default_one(p, *q, true);
    if (code >= TSLP_EXTRACVS && code <= TSLP_EXTRAXVITEMS) slp_copy_extras(p);
    return 0;
  }
  int n = 0;
  const slp_param *rows = slp_param_rows(&n);
  for (int k = 0; k < n; ++k) {
    const slp_param &q = rows[k];
    // Marker rows hold no value, and rows flagged SLP_C_SECOND are passed over.
    if (q.kind == SLP_K_MARKER || (q.cls & SLP_C_SECOND)) continue;
    // With templates false, string controls end up unset here, unlike in a single reset. The
    // branch below also restores the double attributes that share slp_dc storage, those with codes
    // under SLP_DA0.
    if (slp_is_control(q)) slp_default_one(p, q, false);
    else if (q.kind == SLP_K_DBLATTR && q.code < SLP_DA0) slp_dc(p, q.code) = q.ddef;
  }
  slp_copy_extras(p);
  return 0;
}

static int slp_resetattributes(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  // The error trap setting is carried across the clearing and put back at the end.
  int trap = slp_ia(p, TSLP_ERRORTRAP);
  auto zero = [&](int lo, int hi) {
    for (int c = lo; c <= hi; ++c) slp_ia(p, c) = 0;
  };
  // The gaps between these ranges are intentional boundaries: a code in a gap, such as 12082, is
  // not zeroed. Widening a range would wipe it.
  zero(11991, 12061);
  zero(12063, 12074);
  slp_ia(p, TSLP_SOLVERSELECTED) = -1;
  zero(12076, 12076);
  zero(12078, 12081);
  zero(12084, 12090);
  zero(12093, 12098);
  // For 12718, 12721 and 12723 the unset value is -1, not 0; slp_dumpattributes tests for the same
  // values.
  for (int c = 12701; c <= 12723; ++c)
    p->da[c - SLP_DA0] = c == 12718 || c == 12721 || c == 12723 ? -1.0 : 0.0;
  // Rederives all working tolerances from the controls and targets as they now stand, replacing
  // whatever wtol held.
  for (int c : slp_tolerance_codes) slp_update_working_tolerance(p, c);
  slp_ia(p, TSLP_ERRORTRAP) = trap;
  return 0;
}

// The record stores values by position, without codes: 12046 goes to ints[4], and 12701 to dbls[4]
// after the four slp_dc values. Any change to these lists must be repeated in
// slp_restore_settings, in the same order, and fit the array sizes.
void slp_save_settings(TSLPprob p, slp_settings_snapshot *s) {
  int k = 0;
  for (int c : {12002, 12003, 12004, 12035, 12046, 12048}) s->ints[k++] = slp_ia(p, c);
  k = 0;
  for (int c : {12153, 12167, 12168, 12179}) s->dbls[k++] = slp_dc(p, c);
  for (int c : {12701, 12702, 12704, 12705, 12706, 12707, 12708}) s->dbls[k++] = p->da[c - SLP_DA0];
}

// Needs a record filled by slp_save_settings.
void slp_restore_settings(TSLPprob p, const slp_settings_snapshot *s) {
  int k = 0;
  for (int c : {12002, 12003, 12004, 12035, 12046, 12048}) slp_ia(p, c) = s->ints[k++];
  k = 0;
  for (int c : {12153, 12167, 12168, 12179}) slp_dc(p, c) = s->dbls[k++];
  for (int c : {12701, 12702, 12704, 12705, 12706, 12707, 12708}) p->da[c - SLP_DA0] = s->dbls[k++];
}

/* An optimizer control kept while it is changed for a while, and put
 * back: to its default when it held the default, else to its value. */
int slp_save_optintcontrol(TSLPprob p, TRNSprob o, int id, slp_saved_control *s) {
  int status = 0, v = 0;
  if (int rc = slp_trns(p, TRNSgetparamstatus(o, id, &status))) return rc;
  // Status 0 means the control is at its default.
  s->atdefault = status == 0;
  if (int rc = slp_trns(p, TRNSgetintcontrol(o, id, &v))) return rc;
  s->ivalue = v;
  // The id is written last, so after a failed save the record is incomplete and must not be
  // restored.
  s->id = id;
  return 0;
}
// The value goes into dvalue, which the integer restore does not read, so pair this with
// slp_restore_optdblcontrol.
int slp_save_optdblcontrol(TSLPprob p, TRNSprob o, int id, slp_saved_control *s) {
  int status = 0;
  double v = 0;
  if (int rc = slp_trns(p, TRNSgetparamstatus(o, id, &status))) return rc;
  s->atdefault = status == 0;
  if (int rc = slp_trns(p, TRNSgetdblcontrol(o, id, &v))) return rc;
  s->dvalue = v;
  s->id = id;
  return 0;
}
int slp_restore_optintcontrol(TSLPprob p, TRNSprob o, const slp_saved_control *s) {
  // When atdefault is set the saved value is ignored and the optimizer supplies its own default.
  return slp_trns(p, s->atdefault ? TRNSsetdefaultcontrol(o, s->id)
                                  : TRNSsetintcontrol(o, s->id, s->ivalue));
}
int slp_restore_optdblcontrol(TSLPprob p, TRNSprob o, const slp_saved_control *s) {
  return slp_trns(p, s->atdefault ? TRNSsetdefaultcontrol(o, s->id)
                                  : TRNSsetdblcontrol(o, s->id, s->dvalue));
}

extern "C" TSLP_API int TSLPsetdefaultcontrol(TSLPprob p, int code) {
  SLP_WRAP(slp_setdefaultcontrol(p, code));
}
extern "C" TSLP_API int TSLPresetattributes(TSLPprob p) { SLP_WRAP(slp_resetattributes(p)); }
