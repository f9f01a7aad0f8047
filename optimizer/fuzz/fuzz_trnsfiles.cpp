/* Fuzz target for the readers of solution, directive and state files: the
 * first byte chooses the reader, the rest is the file text, read against a
 * small named MIP with a set. Every refusal must carry a message; a state
 * text that parses is also restored into a problem and saved again. */
#include "trns_dirs.h"
#include "trns_textio.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

static TRNSprob trns_fuzz_problem() {
  TRNSprob p;
  if (TRNScreateprob(&p)) return nullptr;
  int start[] = {0, 1, 2, 3, 4, 5}, idx[] = {0, 0, 0, 1, 1}, ents[] = {0, 1, 2};
  int setstart[] = {0, 2}, setcol[] = {3, 4};
  double val[] = {1, 1, 1, 1, 1}, obj[] = {-1, -1, -1, -1, -2}, lb[5] = {0};
  double ub[] = {2, 2, 2, 1, 1}, rhs[] = {2.5, 1}, ref[] = {1, 2};
  TRNSloadglobal(p, "fz", 5, 2, "LL", rhs, nullptr, obj, start, nullptr, idx, val, lb, ub, 3, 1,
                 "III", ents, nullptr, "1", setstart, setcol, ref);
  TRNSaddnames(p, 2, std::string("a\0b\0c\0d\0e", 9).c_str(), 0, 4);
  TRNSaddnames(p, 1, std::string("cap\0pick", 8).c_str(), 0, 1);
  TRNSaddnames(p, 3, "sos", 0, 0);
  return p;
}

static void trns_fuzz_restore(const char *text, size_t len) {
  char path[64];
  snprintf(path, sizeof path, "/tmp/trns_fuzz_%d", (int)getpid());
  std::string err, svf = std::string(path) + ".svf";
  if (trns_text_write(nullptr, svf, std::string(text, len), &err)) return;
  TRNSprob q;
  if (TRNScreateprob(&q) == 0) {
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
    if (TRNSrestore(q, svf.c_str(), "")) __builtin_trap();  /* it parsed */
    TRNSsetprobname(q, path);
    TRNSsave(q);
    TRNSdestroyprob(q);
  }
  unlink(svf.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static bool ready = TRNSinit(nullptr) == 0;
  static TRNSprob p = ready ? trns_fuzz_problem() : nullptr;
  if (!p) return 0;
  const char *text = (const char *)data + 1;
  size_t len = size - 1;
  std::string err;
  int rc = 0;
  switch (data[0] % 3) {
    case 0: {
      std::vector<double> x;
      rc = trns_parse_slx(p, text, len, &x, &err);
      if (!rc && x.size() != 5) __builtin_trap();
      break;
    }
    case 1: {
      TrnsDirs d;
      rc = trns_parse_dirs(p, text, len, &d, &err);
      if (!rc) trns_format_dirs(p, d);
      break;
    }
    default:
      rc = trns_check_state_text(text, len, &err);
      if (!rc && len < 100000) trns_fuzz_restore(text, len);
      break;
  }
  if (rc && err.empty()) __builtin_trap();  /* every refusal carries a message */
  return 0;
}
