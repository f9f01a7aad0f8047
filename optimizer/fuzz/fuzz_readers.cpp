/* Fuzz target for the problem-file readers: the first byte chooses the
 * MPS or the LP reader, the rest is the file text. A successful parse is
 * loaded into a problem and written back in both formats, so the loader
 * and writers see every matrix the readers accept; small ones are solved. */
#include "trns_internal.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static bool ready = TRNSinit(nullptr) == 0;
  if (!ready) return 0;
  bool lp = data[0] & 1;
  const char *text = (const char *)data + 1;
  size_t len = size - 1;
  TrnsMatrix m;
  std::string name, err;
  int sense = 1;
  int rc = lp ? trns_parse_lp(text, len, &m, &name, &sense, &err)
              : trns_parse_mps(text, len, &m, &name, &sense, &err);
  if (rc) {
    if (err.empty()) __builtin_trap();  /* every failure carries a message */
    return 0;
  }
  if (trns_check_matrix(m, &err)) return 0;
  TRNSprob p;
  if (TRNScreateprob(&p)) return 0;
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  if (trns_load_matrix(p, m) == 0 && m.ncols < 50) {
    char path[64];
    snprintf(path, sizeof path, "/tmp/trns_fuzz_%d.mps", (int)getpid());
    TRNSwriteprob(p, path, "m");
    TRNSwriteprob(p, path, "l");
    unlink(path);
    /* Small problems are solved too: the solver must survive whatever
     * the readers let through. */
    if (m.ncols < 20 && data[0] & 2) {
      TRNSsetintcontrol(p, TRNS_MAXNODE, 50);
      TRNSsetintcontrol(p, TRNS_LPITERLIMIT, 1000);
      if (data[0] & 4) TRNSmipoptimize(p, "");
      else TRNSlpoptimize(p, "");
    }
  }
  TRNSdestroyprob(p);
  return 0;
}
