/* slp_describe.cpp: one-line descriptions of parameters, the dump of the
 * controls that differ from their defaults (printed, and as one line of
 * settings for the modelling language's nonlinear module), and the dump of
 * the attributes that hold a value. */
#include "slp_internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// The search takes the first match, and slp_blank_descriptions is consulted before this table, so
// a code in both is described as blank.
static const struct { int code; const char *text; } slp_descriptions[] = {
#include "slp_describe.inc"
};

/* Codes whose description is a line of blanks. */
static const int slp_blank_descriptions[] = {
    12039, 12040, 12043, 12101, 12102, 12111, 12115, 12144, 12147, 12148, 12149,
    12162, 12163, 12310, 12318, 12327, 12328, 12342, 12358, 12371, 12454, 12455,
    12465, 12466, 12469, 12470, 12471, 12473, 12703, 12709};

/* The stored form: one leading blank, blanks up to 80 characters. */
static std::string slp_padded(const char *words) {
  // The leading blank counts towards the 80: ten characters of text get 69 blanks after them.
  // Longer text is kept whole.
  std::string s = std::string(" ") + words;
  if (s.size() < 80) s.resize(80, ' ');
  return s;
}

// The result is 0 in every case, even for an unknown code, which is recognisable just by the empty
// buffer.
extern "C" TSLP_API int TSLPdescribeparam(int code, int length, char *buffer) {
  if (!buffer || length < 1) return 0;
  buffer[0] = 0;
  for (int c : slp_blank_descriptions)
    if (c == code) {
      slpf::slp_snprintf(buffer, (size_t)length, "%s", slp_padded("").c_str());
      return 0;
    }
  for (auto &d : slp_descriptions)
    if (d.code == code) {
      std::string t = slp_padded(d.text);
      // The prefix goes before the padded text, so these descriptions have at least 88 characters,
      // not 80.
      slpf::slp_snprintf(buffer, (size_t)length, code > 100000 ? "Knitro: %s" : "%s", t.c_str());
      return 0;
    }
  return 0;
}

// These codes are left out of the printed dump; the string dump leaves out the trace control
// alone.
static bool slp_dumped_int(int code) {
  return code != 12305 && code != 12313 && code != TSLP_TRACE_TRNS;
}

static int slp_dumpcontrols(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  for (int c = 12301; c <= 12414; ++c) {
    const slp_param *q = slp_param_row_of(c);
    // Codes without a parameter row are skipped, so the loop bounds may span unused numbers.
    if (q && slp_dumped_int(c) && slp_ic(p, c) != q->idef) ts_printf(p, "0%s = %i", q->name, slp_ic(p, c));
  }
  for (int c = 12101; c <= 12212; ++c) {
    const slp_param *q = slp_param_row_of(c);
    if (!q || c == 12117 || (c >= 12174 && c <= 12176)) continue;
    double v = slp_dc(p, c);
    // A NaN is printed whatever the default is.
    if (v != q->ddef || std::isnan(v)) ts_printf(p, "0%s = %g", q->name, v);
  }
  for (int c = 12801; c <= 12837; ++c) {
    const slp_param *q = slp_param_row_of(c);
    if (q && p->mc[c - SLP_MC0] != 1000) ts_printf(p, "0%s = %i", q->name, p->mc[c - SLP_MC0]);
  }
  return 0;
}

extern "C" TSLP_API int TSLPdumpcontrols(TSLPprob p) { SLP_WRAP(slp_dumpcontrols(p)); }

// The caller owns the returned text and releases it by calling again with a null problem and the
// same pointer, which frees it and sets it to null.
extern "C" TSLP_API int TSLPdumpcontrols_tostring(TSLPprob p, char **text) {
  if (!p) {
    if (text && *text) {
      free(*text);
      *text = nullptr;
    }
    return 0;
  }
  if (!text) return SLP_ERR_CHECK;
  *text = nullptr;
  if (int rc = slp_check_problem(p)) return rc;
  std::string s;
  for (int c = 12300; c <= 12415; ++c) {
    if (c == TSLP_TRACE_TRNS) continue;
    const slp_param *q = slp_param_row_of(c);
    // A code without a row is compared with 0.
    int def = q ? q->idef : 0;
    // These three codes get fixed names, whatever their row says; others need a row to be listed.
    const char *name = c == 12300 ? "TSLP_INTCONTROLSTART" : c == 12415 ? "TSLP_INTCONTROLEND"
                       : c == 12323 ? "TSLP_MEMORYSTART" : q ? q->name : nullptr;
    if (!name || slp_ic(p, c) == def) continue;
    // Separators go between entries, so if nothing differs the result is an allocated empty
    // string, not null.
    if (!s.empty()) s += ", ";
    s += std::string("vltnlp.") + name + "=" + std::to_string(slp_ic(p, c));
  }
  char *out = (char *)malloc(s.size() + 256);
  if (!out) {
    slp_report(nullptr, 12005);
    return -1;
  }
  // Copies the terminating zero as well.
  memcpy(out, s.c_str(), s.size() + 1);
  *text = out;
  return 0;
}

static int slp_dumpattributes(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  for (int c = 11991; c <= 12098; ++c) {
    // These four are never listed, whatever they hold.
    if (c == TSLP_STATE || c == 12082 || c == TSLP_REVISION || c == TSLP_MEMORY_BALANCE) continue;
    const slp_param *q = slp_param_row_of(c);
    // Minus one is the value slp_resetattributes gives to the selected solver, so it counts as
    // unset.
    int none = c == TSLP_SOLVERSELECTED ? -1 : 0;
    if (q && slp_ia(p, c) != none) ts_printf(p, "0%s = %i", q->name, slp_ia(p, c));
  }
  for (int c = 12701; c <= 12723; ++c) {
    const slp_param *q = slp_param_row_of(c);
    // Uses the same unset values as slp_resetattributes, so straight after a reset this loop
    // prints nothing.
    double v = p->da[c - SLP_DA0], none = c == 12718 || c == 12721 || c == 12723 ? -1.0 : 0.0;
    if (q && (v != none || std::isnan(v))) ts_printf(p, "0%s = %g", q->name, v);
  }
  return 0;
}

extern "C" TSLP_API int TSLPdumpattributes(TSLPprob p) { SLP_WRAP(slp_dumpattributes(p)); }
