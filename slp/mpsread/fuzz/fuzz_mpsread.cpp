/* Fuzz target for the extended MPS reader: the input is the file text,
 * read into a fresh problem pair through TSLPreadprob. Whatever the text,
 * the read must end with a code and a usable (possibly empty) problem:
 * the problem is then queried and destroyed. */
#include "tslp.h"
#include "trns.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

static void fuzz_quiet(TSLPprob, void *, const char *, int, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = TRNSinit(nullptr) == 0 && TSLPinit() == 0;
  if (!ready) return 0;
  char path[64];
  snprintf(path, sizeof path, "/tmp/tslp_fuzz_mpsread_%d.mps", (int)getpid());
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  if (TRNScreateprob(&o) == 0) {
    TRNSsetintcontrol(o, 8035, 4);
    if (TSLPcreateprob(&p, (TSLPtrnsprob *)&o) == 0) {
      TSLPsetcbmessage(p, fuzz_quiet, nullptr);
      TSLPreadprob(p, path, "");
      int n = 0;
      TSLPgetcoefs(p, &n, nullptr, nullptr);
      TSLPdestroyprob(p);
    }
    TRNSdestroyprob(o);
  }
  unlink(path);
  return 0;
}
