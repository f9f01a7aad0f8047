/* Fuzz target for save files: the input is a save file, restored into an
 * SLP problem over a small LP. A refused file must leave a usable, empty
 * problem; an accepted one must survive every operation that follows the
 * indices it carries, and save again. */
#include "slp_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

static TRNSprob tslp_fuzz_lp() {
  TRNSprob o = nullptr;
  if (TRNScreateprob(&o)) return nullptr;
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  int start[] = {0, 2, 4, 6, 8}, rows[] = {0, 1, 0, 2, 1, 2, 0, 1};
  double vals[] = {1, 2, 1, 1, 3, 1, 1, 1}, rhs[] = {4, 5, 6};
  TRNSloadlp(o, "fz", 4, 3, "LGE", rhs, nullptr, nullptr, start, nullptr, rows, vals, nullptr,
             nullptr);
  return o;
}

static void tslp_fuzz_exercise(TSLPprob p, const std::string &base) {
  int ncols = slp_ncols(p);
  for (int j = 0; j < ncols; ++j) {
    double iv;
    int flags, tol;
    TSLPgetvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &iv, nullptr, &tol, nullptr,
               nullptr, &flags, nullptr, nullptr, nullptr, nullptr);
    int t[64];
    double v[64];
    TSLPgetivformula(p, j, 1, 64, nullptr, t, v);
  }
  for (int r = 0; r < slp_nrows(p); ++r) {
    char type;
    int t[64];
    double v[64];
    TSLPgetdcformula(p, r, &type, nullptr, nullptr, 1, 64, nullptr, t, v);
    TSLProwanswer a;
    TSLPgetrowinfo(p, 6, r, &a);
  }
  int n = 0;
  TSLPgetintattrib(p, TSLP_CVS, &n);
  for (int k = 1; k <= n; ++k) {
    char buf[4096];
    const char *s;
    TSLPgetname(p, 3, &s, k);
    const char *value = slp_string(p, slp_items<slp_cvar>(p, A_CVAR)[k].value);
    if (value && strlen(value) < sizeof buf) TSLPgetcvar(p, k, buf);
  }
  int change = 0;
  slp_update_delayed_rows(p, &change);
  TSLPsetuniqueprefix(p);
  TSLPfilesol(p, "/dev/null");
  int all[4] = {0, 1, 2, 3};
  TSLPdelvars(p, 4, all);
  TSLPsaveas(p, (base + "b").c_str());
  /* a restored control word may ask for the optimizer's save file too */
  remove((base + "b.svx").c_str());
  remove((base + "b.svf").c_str());
}

/* A save file carries the memory presets (items per array), the growth
 * step of each dimension and the growth factor, and the next change grows
 * the arrays by them, as asked: a file asking for millions of items per
 * array makes that change take gigabytes, which is no fault but would end
 * the run at the fuzzer's memory limit. Larger presets and steps are
 * lowered to a size that still makes the arrays grow by them. */
static void tslp_limit_memory_presets(TSLPprob p) {
  const int most = 100000;
  for (int code = TSLP_MEM_STRING; code <= TSLP_MEM_DERIVATIVES; ++code) {
    int v = 0;
    if (TSLPgetintcontrol(p, code, &v) == 0 && v > most) TSLPsetintcontrol(p, code, most);
  }
  for (TSLPdim &d : p->dims) d.step = std::min<unsigned>(d.step, most);
  double f = 0;
  if (TSLPgetdblcontrol(p, TSLP_MEMORYFACTOR, &f) == 0 && f > 4) TSLPsetdblcontrol(p, TSLP_MEMORYFACTOR, 4);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool init = [] {
    TRNSinit(nullptr);
    TSLPinit();
    return true;
  }();
  (void)init;
  std::string base = "/tmp/tslp_fuzz_" + std::to_string(getpid());
  FILE *f = fopen((base + ".svx").c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  TRNSprob o = tslp_fuzz_lp();
  TSLPprob p = nullptr;
  if (o && TSLPcreateprob(&p, &o) == 0) {
    TSLPsetintcontrol(p, TSLP_LOG, -10);
    TSLPsetintcontrol(p, TSLP_CONTROL, 0x40 | 0x20);
    int rc = TSLPrestore(p, base.c_str());
    if (rc) {
      int v = -1;
      TSLPgetintattrib(p, TSLP_VARIABLES, &v);
      if (v != 0) __builtin_trap();  /* a refused file left data behind */
    }
    tslp_limit_memory_presets(p);
    tslp_fuzz_exercise(p, base);
    TSLPdestroyprob(p);
  }
  if (o) TRNSdestroyprob(o);
  remove((base + ".svx").c_str());
  return 0;
}
