/* Fuzz target for .nl files: the input is a .nl file (text or binary),
 * read into an SLP problem over an empty optimizer problem. A refused file
 * must leave the problem empty; an accepted one must evaluate every
 * coefficient it made without leaving the problem's arrays. */
#include "slp_internal.h"
#include "nlread/nlread.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = TRNSinit(nullptr) == 0 && TSLPinit() == 0;
  if (!ready) return 0;
  char name[] = "/tmp/fuzz_nlreadXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return 0;
  if (write(fd, data, size) != (ssize_t)size) {
    close(fd);
    unlink(name);
    return 0;
  }
  close(fd);
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  if (TRNScreateprob(&o) == 0) {
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    if (TSLPcreateprob(&p, (TSLPtrnsprob *)&o) == 0) {
      TSLPsetintcontrol(p, TSLP_LOG, -1);
      if (slp_read_nl_file(p, name) == 0) {
        int eq = 0;
        TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
        for (int r = 0; r < slp_nrows(p); ++r) {
          double v;
          TSLPevaluatecoef(p, r, eq, &v);
        }
      } else {
        int cols = 0;
        TRNSgetintattrib(o, 1018, &cols);
        if (cols != 0) __builtin_trap();
      }
      TSLPdestroyprob(p);
    }
    TRNSdestroyprob(o);
  }
  unlink(name);
  return 0;
}
