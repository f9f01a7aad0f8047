/* slp_params.cpp: controls and attributes by code: the getters and
 * setters by type, the code ranges (optimizer codes below 11990, aliases
 * from 20000 mapped down by 10000, the external solver's controls above
 * 100000 kept by the link, other codes above 100000 taken as the code
 * less 100000), the side effects of particular codes,
 * the string store behind string controls, copying controls and resetting
 * them to the registry's defaults. */
#include "slp_internal.h"
#include "slp_revise.h"
#include "knitrolink/knitro_api.h"

#include <cstring>
#include <strings.h>

static const slp_param slp_params[] = {
#include "slp_registry.inc"
};

const slp_param *slp_param_rows(int *count) {
  *count = (int)(sizeof slp_params / sizeof slp_params[0]);
  return slp_params;
}

const slp_param *slp_param_row_of(int code) {
  int n = 0;
  const slp_param *rows = slp_param_rows(&n);
  for (int k = 0; k < n; ++k)
    if (rows[k].code == code && rows[k].kind != SLP_K_MARKER && !(rows[k].cls & SLP_C_SECOND))
      return &rows[k];
  return nullptr;
}

/* Rows that hold a value of their own (not range markers, not the second
 * names that range names give a control). */
static bool slp_value_row(const slp_param &q) {
  return q.kind != SLP_K_MARKER && !(q.cls & SLP_C_SECOND);
}

int &slp_ia(TSLPprob p, int code) { return p->ia[code - SLP_IA0]; }
int &slp_ic(TSLPprob p, int code) { return p->ic[code - SLP_IC0]; }
double &slp_dc(TSLPprob p, int code) { return p->dc[code - SLP_DC0]; }

static int slp_map(int code) { return code >= 20000 && code <= 100000 ? code - 10000 : code; }
static int slp_bad_code(TSLPprob p, int code) {
  slp_report(p, 12001, code);
  return SLP_ERR_CHECK;
}

int slp_setintcontrol(TSLPprob p, int code, int v) {
  if (int rc = slp_check_problem(p)) return rc;
  if (code == TSLP_TRACE_TRNS && v == 0 && p->guard != 0) slp_guard_remove(p);
  if (code > 100000) {
    if (slp_knitro_setintcontrol(p, code, v) == 0) return 0;
    code -= 100000;
  }
  code = slp_map(code);
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    return slp_trns(p, TRNSsetintcontrol((TRNSprob)p->trns, code, v));
  }
  if (code > SLP_MC0 && code < SLP_MC0 + SLP_NMC) {
    p->mc[code - SLP_MC0] = v;
    return 0;
  }
  if (code > SLP_IC0 && code <= 12414) {
    slp_ic(p, code) = v;
    switch (code) {
      case TSLP_EXTRACVS: p->dims[D_CVAR].step = (unsigned)v; break;
      case TSLP_EXTRAUFS: p->dims[D_UF].step = (unsigned)v; break;
      case TSLP_EXTRAXVS: p->dims[D_XV].step = (unsigned)v; break;
      case TSLP_EXTRAXVITEMS: p->dims[D_XVITEM].step = (unsigned)v; break;
      case TSLP_SOLVER: slp_ia(p, TSLP_SOLVERSELECTED) = v == 0 ? -1 : v; break;
    }
    return 0;
  }
  return slp_bad_code(p, code);
}

static int slp_getintcontrol(TSLPprob p, int code, int *v) {
  if (int rc = slp_check_problem(p)) return rc;
  int dummy;
  if (!v) v = &dummy;
  if (code > 100000) {
    if (slp_knitro_getintcontrol(p, code, v) == 0) return 0;
    code -= 100000;
  }
  code = slp_map(code);
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    return slp_trns(p, TRNSgetintcontrol((TRNSprob)p->trns, code, v));
  }
  if (code > SLP_MC0 && code < SLP_MC0 + SLP_NMC) {
    *v = p->mc[code - SLP_MC0];
    for (int d = 1; d < SLP_NDIMS; ++d)
      if ((int)p->dims[d].memcontrol == code) {
        if ((int)p->dims[d].capacity > *v) *v = (int)p->dims[d].capacity;
        break;
      }
    return 0;
  }
  if (code > SLP_IC0 && code <= 12414) {
    switch (code) {
      case TSLP_EXTRACVS: *v = (int)p->dims[D_CVAR].step; break;
      case TSLP_EXTRAUFS: *v = (int)p->dims[D_UF].step; break;
      case TSLP_EXTRAXVS: *v = (int)p->dims[D_XV].step; break;
      case TSLP_EXTRAXVITEMS: *v = (int)p->dims[D_XVITEM].step; break;
      default: *v = slp_ic(p, code);
    }
    return 0;
  }
  return slp_bad_code(p, code);
}

static int slp_setdblcontrol(TSLPprob p, int code, double v) {
  if (int rc = slp_check_problem(p)) return rc;
  if (code > 100000) {
    if (slp_knitro_setdblcontrol(p, code, v) == 0) return 0;
    code -= 100000;
  }
  code = slp_map(code);
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    return slp_trns(p, TRNSsetdblcontrol((TRNSprob)p->trns, code, v));
  }
  if (code > SLP_DC0 && code <= 12212) {
    slp_dc(p, code) = v;
    slp_update_working_tolerance(p, code);
    return 0;
  }
  return slp_bad_code(p, code);
}

static int slp_getdblcontrol(TSLPprob p, int code, double *v) {
  if (int rc = slp_check_problem(p)) return rc;
  double dummy;
  if (!v) v = &dummy;
  if (code > 100000) {
    if (slp_knitro_getdblcontrol(p, code, v) == 0) return 0;
    code -= 100000;
  }
  code = slp_map(code);
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    return slp_trns(p, TRNSgetdblcontrol((TRNSprob)p->trns, code, v));
  }
  if (code > SLP_DC0 && code <= 12212) {
    *v = slp_dc(p, code);
    return 0;
  }
  return slp_bad_code(p, code);
}

const char *slp_string(TSLPprob p, int handle) {
  if (handle < 0 || (unsigned)handle >= p->dims[D_STRING].used || !p->arr[A_STRING])
    return nullptr;
  return (const char *)p->arr[A_STRING] + handle;
}

int slp_setstring(TSLPprob p, int *handle, const char *text) {
  int h = slp_intern_string(p, text ? text : "", -1);
  if (handle) *handle = h;
  return 0;
}

static int slp_copy_string(TSLPprob p, int handle, char *buf) {
  slp_profile_start(p, 117, 4);
  const char *s = slp_string(p, handle);
  int rc = 0;
  if (!s) rc = slp_bad_code(p, handle);
  else if (buf) strcpy(buf, s);
  slp_profile_stop(p, 117, 4);
  return rc;
}

static int slp_setstrcontrol(TSLPprob p, int code, const char *text) {
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    return slp_trns(p, TRNSsetstrcontrol((TRNSprob)p->trns, code, text ? text : ""));
  }
  if (code > SLP_SC0 && code < SLP_SC0 + SLP_NSC) {
    p->sc[code - SLP_SC0] = text && *text ? slp_intern_string(p, text, -1) : 0;
    return 0;
  }
  return slp_bad_code(p, code);
}

static int slp_getstrparam(TSLPprob p, int code, char *buf, bool attr) {
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    /* the caller's buffer must hold the text, as for the library's own */
    int len = 0;
    TRNSprob o = (TRNSprob)p->trns;
    int rc = attr ? TRNSgetstrattrib(o, code, nullptr, 0, &len)
                  : TRNSgetstrcontrol(o, code, nullptr, 0, &len);
    if (!rc && buf)
      rc = attr ? TRNSgetstrattrib(o, code, buf, len, &len) : TRNSgetstrcontrol(o, code, buf, len, &len);
    return slp_trns(p, rc);
  }
  if (!attr && code > SLP_SC0 && code < SLP_SC0 + SLP_NSC)
    return slp_copy_string(p, p->sc[code - SLP_SC0], buf);
  if (attr && code > SLP_SA0 && code < SLP_SA0 + SLP_NSA)
    return slp_copy_string(p, p->sa[code - SLP_SA0], buf);
  return slp_bad_code(p, code);
}

static int slp_getintattrib(TSLPprob p, int code, int *v) {
  int dummy;
  if (!v) v = &dummy;
  if (code == TSLP_REVISION || code == TSLP_REVISION + 10000) {
    *v = 43336;
    return 0;
  }
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    return slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, code, v));
  }
  if (code <= SLP_IA0 || code >= SLP_IA0 + SLP_NIA) return slp_bad_code(p, code);
  switch (code) {
    case TSLP_CVS: *v = (int)p->dims[D_CVAR].used; break;
    case TSLP_XVS: *v = (int)p->dims[D_XV].used; break;
    case TSLP_UFS: *v = (int)p->dims[D_UF].used; break;
    case TSLP_IFS: *v = (int)p->dims[D_IF].used; break;
    case TSLP_VARIABLES: *v = (int)p->dims[D_VARS].used; break;
    case TSLP_COEFFICIENTS: *v = (int)p->dims[D_COEF].used; break;
    case TSLP_TOLSETS: *v = (int)p->dims[D_TOLS].used; break;
    case TSLP_UFINSTANCES: *v = (int)p->dims[23].used; break;
    case TSLP_EQUALSCOLUMN:
      if (int rc = slp_ensure_equals_column(p)) return rc;
      *v = slp_ia(p, code) - 1;
      break;
    default: *v = slp_ia(p, code);
  }
  return 0;
}

int slp_coef_stepbound_active_share(TSLPprob p);
static int slp_getdblattrib(TSLPprob p, int code, double *v) {
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  double dummy;
  if (!v) v = &dummy;
  if (code < 11990) {
    if (!p->trns) return slp_bad_code(p, code);
    return slp_trns(p, TRNSgetdblattrib((TRNSprob)p->trns, code, v));
  }
  switch (code) {
    case 12146: case 12147: case 12153: case 12167: case 12168: case 12179:
      *v = slp_dc(p, code);
      return 0;
  }
  if (code == 12708) slp_coef_stepbound_active_share(p);  /* TSLP_VSOLINDEX */
  if (code > SLP_DA0 && code < SLP_DA0 + SLP_NDA) {
    *v = p->da[code - SLP_DA0];
    return 0;
  }
  return slp_bad_code(p, code);
}

static int slp_getptrattrib(TSLPprob p, int code, void **v) {
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  void *dummy;
  if (!v) v = &dummy;
  if (code <= SLP_PA0 || code >= SLP_PA0 + SLP_NPA) return slp_bad_code(p, code);
  switch (code) {
    case TSLP_TRNSPROBLEM: *v = p->trns; break;
    case TSLP_TSLPPROBLEM: *v = p->self; break;
    case TSLP_MIPPROBLEM:
      *v = p->ptrattr[code - SLP_PA0] ? p->ptrattr[code - SLP_PA0] : (void *)p->trns;
      break;
    default: *v = p->ptrattr[code - SLP_PA0];
  }
  return 0;
}

static int slp_setpointercontrol(TSLPprob p, int code, void *v) {
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  if (code == TSLP_TRNSPROBLEM) {
    if (!v && p->trns) {
      TRNScbmessage f = nullptr;
      void *d = nullptr;
      TRNSgetcbmessage((TRNSprob)p->trns, &f, &d);
      if (f == slp_forward_optimizer_message && d == p)
        TRNSremovecbmessage((TRNSprob)p->trns, f, d);
    }
    slp_begin_change(p);
    if (p->trns) TRNSsetTSLPproblem((TRNSprob)p->trns, nullptr);
    p->trns = (TSLPtrnsprob)v;
    if (p->trns) TRNSsetTSLPproblem((TRNSprob)p->trns, p);
    slp_ia(p, TSLP_STATE) &= ~4;
    slp_end_change(p);
    return 0;
  }
  if ((code >= 12603 && code <= 12610) || (code >= 12612 && code <= 12614)) {
    p->ptrattr[code - SLP_PA0] = v;
    return 0;
  }
  return slp_bad_code(p, code);
}

int slp_setdefaults_core(TSLPprob p) {
  int trace = slp_ic(p, TSLP_TRACE_TRNS), control = slp_ic(p, TSLP_CONTROL);
  for (const slp_param &q : slp_params) {
    if (!slp_value_row(q)) continue;
    if (q.kind == SLP_K_INTCTL) slp_ic(p, q.code) = q.idef;
    else if (q.kind == SLP_K_DBLCTL) slp_dc(p, q.code) = q.ddef;
    else if (q.kind == SLP_K_DBLATTR && q.code < SLP_DA0) slp_dc(p, q.code) = q.ddef;
  }
  /* The tolerances in force follow their controls' defaults: a new problem
   * (zero-filled) would otherwise test convergence and bound its step
   * bounds' contraction with tolerances of 0. */
  for (const slp_param &q : slp_params)
    if (slp_value_row(q) && q.kind == SLP_K_DBLCTL) slp_update_working_tolerance(p, q.code);
  for (int c = 12801; c <= 12825; ++c) p->mc[c - SLP_MC0] = 1000;
  p->mc[TSLP_MEM_DERIVATIVES - SLP_MC0] = 1000;
  for (int a : {TSLP_EXTRACVS, TSLP_EXTRAUFS, TSLP_EXTRAXVS, TSLP_EXTRAXVITEMS})
    slp_setintcontrol(p, a, slp_ic(p, a));
  /* The solver control's default reaches the choice through its setter:
   * a problem starts with the solver not chosen (-1), so that its first
   * solve classifies it. */
  slp_setintcontrol(p, TSLP_SOLVER, slp_ic(p, TSLP_SOLVER));
  int rc = 0;
  if (!(control & (1 | 16)) && p->trns) rc = slp_trns(p, TRNSsetdefaults((TRNSprob)p->trns));
  slp_ic(p, TSLP_TRACE_TRNS) = trace;
  return rc;
}

int slp_copy_controls_raw(TSLPprob d, TSLPprob s) {
  memcpy(d->ic, s->ic, sizeof d->ic);
  memcpy(d->mc, s->mc, sizeof d->mc);
  memcpy(d->dc, s->dc, sizeof d->dc);
  for (int k = 0; k < SLP_NSC; ++k) {
    const char *t = slp_string(s, s->sc[k]);
    d->sc[k] = t && *t ? slp_intern_string(d, t, -1) : 0;
  }
  for (int a : {TSLP_EXTRACVS, TSLP_EXTRAUFS, TSLP_EXTRAXVS, TSLP_EXTRAXVITEMS})
    slp_setintcontrol(d, a, slp_ic(s, a));
  return 0;
}

static int slp_copycontrols(TSLPprob d, TSLPprob s) {
  if (int rc = slp_check_problem(d)) return rc;
  if (!s) {
    int rc = slp_setdefaults_core(d);
    if (d->trns) rc = slp_trns(d, TRNSsetdefaults((TRNSprob)d->trns));
    return rc;
  }
  if (int rc = slp_check_problem(s)) return rc;
  if (d->self == s->self) {
    slp_report(d, 12025, "TSLPcopycontrols");
    return SLP_ERR_CHECK;
  }
  slp_copy_controls_raw(d, s);
  if (!(slp_ic(s, TSLP_CONTROL) & (1 | 2)) && d->trns && s->trns)
    return slp_trns(d, TRNScopycontrols((TRNSprob)d->trns, (TRNSprob)s->trns));
  return 0;
}

extern "C" {
TSLP_API int TSLPsetintcontrol(TSLPprob p, int code, int value) {
  SLP_WRAP(slp_setintcontrol(p, code, value));
}
TSLP_API int TSLPgetintcontrol(TSLPprob p, int code, int *value) {
  SLP_WRAP(slp_getintcontrol(p, code, value));
}
TSLP_API int TSLPsetdblcontrol(TSLPprob p, int code, double value) {
  SLP_WRAP(slp_setdblcontrol(p, code, value));
}
TSLP_API int TSLPgetdblcontrol(TSLPprob p, int code, double *value) {
  SLP_WRAP(slp_getdblcontrol(p, code, value));
}
TSLP_API int TSLPsetstrcontrol(TSLPprob p, int code, const char *text) {
  SLP_WRAP(slp_setstrcontrol(p, code, text));
}
TSLP_API int TSLPgetstrcontrol(TSLPprob p, int code, char *buffer) {
  SLP_WRAP(slp_getstrparam(p, code, buffer, false));
}
TSLP_API int TSLPgetstrattrib(TSLPprob p, int code, char *buffer) {
  SLP_WRAP(slp_getstrparam(p, code, buffer, true));
}
TSLP_API int TSLPgetstring(TSLPprob p, int handle, char *buffer) {
  SLP_WRAP(slp_check_problem(p) ? slp_check_problem(p) : slp_copy_string(p, handle, buffer));
}
TSLP_API int TSLPgetstringptr(TSLPprob p, int handle, const char **text) {
  if (int rc = slp_check_problem(p)) return rc;
  const char *s = slp_string(p, handle);
  if (!s) return slp_bad_code(p, handle);
  if (text) *text = s;
  return 0;
}
TSLP_API int TSLPsetstring(TSLPprob p, int *handle, const char *text) {
  SLP_WRAP(slp_check_problem(p) ? slp_check_problem(p) : slp_setstring(p, handle, text));
}
TSLP_API int TSLPgetintattrib(TSLPprob p, int code, int *value) {
  if (code == TSLP_REVISION || code == TSLP_REVISION + 10000) return slp_getintattrib(p, code, value);
  SLP_WRAP(slp_getintattrib(p, code, value));
}
TSLP_API int TSLPsetintattrib(TSLPprob p, int code, int value) {
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  if (code <= SLP_IA0 || code >= SLP_IA0 + SLP_NIA) return slp_bad_code(p, code);
  slp_ia(p, code) = value;
  return 0;
}
TSLP_API int TSLPgetdblattrib(TSLPprob p, int code, double *value) {
  SLP_WRAP(slp_getdblattrib(p, code, value));
}
TSLP_API int TSLPsetdblattrib(TSLPprob p, int code, double value) {
  if (int rc = slp_check_problem(p)) return rc;
  code = slp_map(code);
  if (code != TSLP_CURRENTERRORCOST) {
    ts_printf(p, "4Attribute %i cannot be changed", code);
    return 1;
  }
  p->da[code - SLP_DA0] = value;
  return 0;
}
TSLP_API int TSLPgetptrattrib(TSLPprob p, int code, void **value) {
  SLP_WRAP(slp_getptrattrib(p, code, value));
}
TSLP_API int TSLPgetpointercontrol(TSLPprob p, int code, void **value) {
  SLP_WRAP(slp_getptrattrib(p, code, value));
}
TSLP_API int TSLPsetpointercontrol(TSLPprob p, int code, void *value) {
  return slp_setpointercontrol(p, code, value);
}
TSLP_API int TSLPcopycontrols(TSLPprob dest, TSLPprob src) {
  if (src && slp_wrap_check(src)) return SLP_ERR_CHECK;
  TSLPprob p = dest;
  SLP_WRAP(slp_copycontrols(dest, src));
}
TSLP_API int TSLPsetdefaults(TSLPprob p) {
  SLP_WRAP(slp_check_problem(p) ? slp_check_problem(p) : slp_setdefaults_core(p));
}
}

/* Code of a control or attribute by its registry name (letter case
 * ignored), or 0. */
int slp_param_code(const char *name) {
  for (const slp_param &q : slp_params)
    if (name && strcasecmp(q.name, name) == 0) return q.code;
  return 0;
}

/* Value row k of the registry (code order), false past the end. */
bool slp_param_at(int k, int *code, const char **name, int *kind) {
  if (k < 0) return false;
  for (const slp_param &q : slp_params)
    if (slp_value_row(q) && k-- == 0) {
      *code = q.code;
      *name = q.name;
      *kind = q.kind;
      return true;
    }
  return false;
}
