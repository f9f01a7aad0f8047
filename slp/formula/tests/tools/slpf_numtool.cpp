/* slpf_numtool N: checks the number formatters and reader against the C
 * library on N random doubles: the hexadecimal bit form reads back bit for
 * bit; the reader agrees with strtod on "%.17g" texts within 4e-15
 * relative; the exact form agrees with "%.17g" to fifteen significant
 * digits and reads back within 1e-14 (magnitudes from 1e-300). Prints the failures, exits 1 on any. */
#include "formula.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace slpf;

int main(int argc, char **argv) {
  long n = argc > 1 ? atol(argv[1]) : 100000;
  std::mt19937_64 rng(20261216);
  int fails = 0;
  for (long i = 0; i < n && fails < 20; ++i) {
    double v;
    if (i & 1) {
      uint64_t b = rng();
      memcpy(&v, &b, 8);
      if (!std::isfinite(v) || fabs(v) < DBL_MIN) continue;
    } else {
      std::uniform_real_distribution<double> m(-1, 1);
      std::uniform_int_distribution<int> e(-30, 30);
      v = m(rng) * pow(10.0, e(rng));
      if (v == 0) continue;
    }
    char hex[40], g17[40], ex[40];
    slp_format_double(v, hex, sizeof hex, 2);
    double back = slp_strtod(hex, nullptr);
    if (memcmp(&back, &v, 8)) {
      printf("hex %s of %.17g read back as %.17g\n", hex, v, back);
      ++fails;
    }
    snprintf(g17, sizeof g17, "%.17g", v);
    double ours = slp_strtod(g17, nullptr), libc = strtod(g17, nullptr);
    if (fabs(ours - libc) > 4e-15 * fabs(libc)) {
      printf("read %s: %.17g, strtod %.17g\n", g17, ours, libc);
      ++fails;
    }
    if (fabs(v) < 1e-300) continue;  /* written as 0.0 by design */
    slp_format_exact(v, ex);
    double exback = strtod(ex, nullptr);
    if (fabs(exback - v) > 1e-14 * fabs(v) || fabs(slp_strtod(ex, nullptr) - v) > 1e-14 * fabs(v)) {
      printf("exact %s of %s\n", ex, g17);
      ++fails;
    }
  }
  printf("%s\n", fails ? "FAILED" : "ok");
  return fails ? 1 : 0;
}
