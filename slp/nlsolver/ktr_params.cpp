/* ktr_params.cpp: integer, double and named parameters. The ids this
 * library acts on change the settings of the next solve; every other id
 * of the three ranges is accepted and kept without effect, so a caller
 * may pass its whole parameter list; ids outside them are refused. */
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ktr_context.h"

static bool ktr_known_range(int id) {
  return (id > 1000 && id < 2000) || (id > 2000 && id < 3000) || (id > 3000 && id < 4000);
}

/* A value for an id, whichever setter it came through. */
static int ktr_apply(KTR_context *kc, int id, double v) {
  if (!kc) return KTR_RC_BAD_INPUT;
  if (!ktr_known_range(id)) return KTR_RC_BAD_INPUT;
  ktr_settings &s = kc->set;
  int iv = (int)v;
  switch (id) {
    case KTR_PARAM_MAXIT: if (iv < 0) return KTR_RC_BAD_INPUT; s.maxit = iv; return 0;
    case KTR_PARAM_OUTLEV: if (iv < 0) return KTR_RC_BAD_INPUT; s.outlev = iv; return 0;
    case KTR_PARAM_HESSOPT: if (iv < 1 || iv > 7) return KTR_RC_BAD_INPUT; s.hessopt = iv; return 0;
    case KTR_PARAM_LMSIZE: if (iv < 1) return KTR_RC_BAD_INPUT; s.lmsize = iv; return 0;
    case KTR_PARAM_HONORBNDS: s.honorbnds = iv; return 0;
    case KTR_PARAM_SCALE: s.scale = iv; return 0;
    case KTR_PARAM_FEASTOL:
    case KTR_PARAM_FEASTOLABS:
      if (!(v > 0)) return KTR_RC_BAD_INPUT;
      s.feastol = v;
      return 0;
    case KTR_PARAM_OPTTOL: if (!(v > 0)) return KTR_RC_BAD_INPUT; s.opttol = v; return 0;
    case KTR_PARAM_OPTTOLABS: if (v < 0) return KTR_RC_BAD_INPUT; s.opttolabs = v; return 0;
    case KTR_PARAM_MAXTIMECPU:
    case KTR_PARAM_MAXTIMEREAL:
      if (!(v > 0)) return KTR_RC_BAD_INPUT;
      s.maxtime = v;
      return 0;
    case KTR_PARAM_BAR_INITMU: if (!(v > 0)) return KTR_RC_BAD_INPUT; s.initmu = v; return 0;
    default: s.kept[id] = v; return 0;
  }
}

extern "C" KTR_API int KTR_set_int_param(KTR_context_ptr kc, int id, int value) {
  return ktr_apply(kc, id, value);
}

extern "C" KTR_API int KTR_set_double_param(KTR_context_ptr kc, int id, double value) {
  return ktr_apply(kc, id, value);
}

/* The names of the parameters acted on; the value is a number. */
namespace {
struct named { const char *name; int id; };
const named names[] = {
    {"newpoint", KTR_PARAM_NEWPOINT},       {"honorbnds", KTR_PARAM_HONORBNDS},
    {"hessopt", KTR_PARAM_HESSOPT},         {"maxit", KTR_PARAM_MAXIT},
    {"outlev", KTR_PARAM_OUTLEV},           {"scale", KTR_PARAM_SCALE},
    {"feastol", KTR_PARAM_FEASTOL},         {"feastol_abs", KTR_PARAM_FEASTOLABS},
    {"maxtime_cpu", KTR_PARAM_MAXTIMECPU},  {"bar_initmu", KTR_PARAM_BAR_INITMU},
    {"opttol", KTR_PARAM_OPTTOL},           {"opttol_abs", KTR_PARAM_OPTTOLABS},
    {"lmsize", KTR_PARAM_LMSIZE},           {"maxtime_real", KTR_PARAM_MAXTIMEREAL},
};
}  // namespace

extern "C" KTR_API int KTR_set_char_param_by_name(KTR_context_ptr kc, const char *name,
                                                  const char *value) {
  if (!kc || !name || !value) return KTR_RC_BAD_INPUT;
  for (const named &p : names) {
    if (strcmp(p.name, name) != 0) continue;
    char *end = nullptr;
    errno = 0;
    double v = strtod(value, &end);
    if (end == value || *end || errno) return KTR_RC_BAD_INPUT;
    return ktr_apply(kc, p.id, v);
  }
  return KTR_RC_BAD_INPUT;
}
