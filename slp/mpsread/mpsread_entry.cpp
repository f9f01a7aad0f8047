/* mpsread_entry.cpp: TSLPreadprob. The problem is emptied, the optimizer
 * reads the file into its problem and meanwhile hands formula coefficients
 * and SLPDATA records to the callbacks; the collected content is then
 * loaded. A failed read leaves both problems empty; the optimizer's
 * controls that the read changes are restored on every way out. */
#include "mpsread.h"

#include <cstring>
#include <new>

slp_mpsread_ops slp_mpsread_api = {slp_read_nl_file};

namespace {

enum { C_MPSFORMAT = 8137, C_NAMELENGTH = 8071, IA_PROBLEMSOURCE = 12078 };

struct saved_strings {
  bool saved = false;
  std::string v[4];
};
const int kStrControls[4] = {6001, 6003, 6004, 6002};

void save_strings(TRNSprob o, saved_strings &s) {
  for (int k = 0; k < 4; ++k) {
    char buf[257] = "";
    int len = 0;
    if (TRNSgetstrcontrol(o, kStrControls[k], buf, sizeof buf, &len)) return;
    s.v[k] = buf;
  }
  s.saved = true;
}

void restore_strings(TRNSprob o, const saved_strings &s) {
  if (!s.saved) return;
  for (int k = 0; k < 4; ++k) TRNSsetstrcontrol(o, kStrControls[k], s.v[k].c_str());
}

bool nl_name(const char *file) {
  size_t n = strlen(file);
  return n >= 4 && file[n - 3] == '.' && (file[n - 2] | 32) == 'n' && (file[n - 1] | 32) == 'l';
}

/* The file read: ".mps" is added to a name without an extension. */
std::string mps_name(const char *file) {
  std::string f = file;
  size_t slash = f.rfind('/'), dot = f.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) f += ".mps";
  return f;
}

/* The record stream, one line per pair. */
void trace_stream(rp_state &s) {
  const int *t = s.at<int>(RA_UPSTYPE);
  const double *v = s.at<double>(RA_UPSVALUE);
  for (unsigned k = 0; k < s.used(RD_STREAM); ++k)
    slp_ts_dprintf(s.p, "\n[%u] %d %lf", k, t[k], v[k]);
}

/* Steps 9 to 17: the optimizer's read with the callbacks, then the loads. */
int read_with_callbacks(rp_state &s, const char *file, const char *flags, int *severity) {
  TSLPprob p = s.p;
  TRNSprob o = (TRNSprob)p->trns;
  TRNSsetcbSLPparseformula(o, slp_rp_formula_cb, &s);
  TRNSsetcbSLPparsedata(o, slp_rp_data_cb, &s);
  TRNSsetintcontrol(o, C_MPSFORMAT, 1);
  int rc = TRNSreadprob(o, file, flags ? flags : "");
  TRNSsetcbSLPparseformula(o, nullptr, nullptr);
  TRNSsetcbSLPparsedata(o, nullptr, nullptr);
  if (rc) return slp_trns(p, rc);
  s.collected = (int)s.used(RD_STREAM);
  int nrows = 0;
  if ((rc = slp_trns(p, TRNSgetintattrib(o, 1018, &s.ncols0)))) return rc;
  if ((rc = slp_trns(p, TRNSgetintattrib(o, 1001, &nrows)))) return rc;
  slp_ia(p, TSLP_STATE) &= ~4;   /* the records follow the file's problem */
  if ((rc = slp_sync_dimensions(p))) return rc;
  slp_ia(p, TSLP_ORIGINALROWS) = slp_ia(p, TSLP_MODELROWS) = nrows;
  slp_ia(p, TSLP_ORIGINALCOLS) = slp_ia(p, TSLP_MODELCOLS) = s.ncols0;
  s.reserve(RD_MARKS, (unsigned)std::max(0, s.ncols0));
  s.dims[RD_MARKS].used = (unsigned)std::max(0, s.ncols0);
  rc = slp_rp_load(s);
  *severity = s.severity;
  /* a refused word fails the read through its severity, not its code */
  if (s.severity) return 0;
  if (rc) return rc;
  if (slp_ic(p, 12310) == 1) trace_stream(s);
  slp_ia(p, IA_PROBLEMSOURCE) = 2;
  return 0;
}

/* The read arrays exist from here to the return, whichever way it goes. */
int read_mps(TSLPprob p, const char *file, const char *flags, int *severity) {
  rp_state s(p);
  try {
    if (int rc = s.setup()) return rc;
    return read_with_callbacks(s, file, flags, severity);
  } catch (const rp_grow_failed &g) {
    return g.rc;
  }
}

}  // namespace

static int slp_readprob_body(TSLPprob p, const char *file, const char *flags);

/* Allocation failures of the read's own containers end it like any other
 * failed allocation rather than leaving through the C interface. */
int slp_readprob(TSLPprob p, const char *file, const char *flags) {
  try {
    return slp_readprob_body(p, file, flags);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}

static int slp_readprob_body(TSLPprob p, const char *file, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!file || !*file) {
    slp_report(p, 12008, "");
    return 32;
  }
  TRNSprob o = (TRNSprob)p->trns;
  slp_saved_control fmt{}, len{};
  bool saved = !slp_save_optintcontrol(p, o, C_MPSFORMAT, &fmt) &&
               !slp_save_optintcontrol(p, o, C_NAMELENGTH, &len);
  int rc = 0, severity = 0;
  saved_strings strs;
  /* the optimizer's reader splits fields at blanks, so its default (0)
   * reads free format as 1 does; any other value asks for fixed format */
  if (saved && fmt.ivalue != 1 && fmt.ivalue != 0) {
    ts_printf(p, "1TSLP does not support fixed format MPS files");
    rc = -3;
  } else {
    slp_profile_start(p, 237, 3);
    slp_begin_change(p);
    rc = slp_empty_for_read(p);
    save_strings(o, strs);
    if (rc) {
    } else if (nl_name(file)) {
      slp_trns(p, TRNSsetprobname(o, file));
      severity = slp_mpsread_api.read_nl(p, file);
    } else {
      if (len.ivalue < 16) TRNSsetintcontrol(o, C_NAMELENGTH, 16);
      rc = read_mps(p, mps_name(file).c_str(), flags, &severity);
    }
    restore_strings(o, strs);
    int eq = -1;
    if (!rc && !severity && slp_ia(p, TSLP_EQUALSCOLUMN) == 0 &&
        TRNSgetindex(o, 2, "=", &eq) == 0 && eq >= 0)
      slp_ensure_equals_column(p);
    slp_end_change(p);
    slp_profile_stop(p, 237, 3);
  }
  if (severity > rc) {
    rc = slp_trns(p, TRNSunloadprob(o));
    if (!rc) {
      slp_begin_change(p);
      slp_empty_for_read(p);
      slp_end_change(p);
      slp_report(p, 12190);
    }
  }
  if (saved) {
    slp_restore_optintcontrol(p, o, &fmt);
    slp_restore_optintcontrol(p, o, &len);
  }
  return rc;
}

extern "C" TSLP_API int TSLPreadprob(TSLPprob p, const char *file, const char *flags) {
  SLP_WRAP(slp_readprob(p, file, flags));
}
