/* slpa_difftool: reads lines "x y z|text" and prints, for the formula
 * parsed with the text parser, its value, its folded form's value, and for
 * each of x, y and z the values of the derivative as written, of the
 * folded derivative and a central difference of the formula:
 *   value folded | dx dxf cdx | dy dyf cdy | dz dzf cdz
 * or "error <code>". */
#include "analytic_fixture.h"

#include <cmath>
#include <cstdio>
#include <iostream>

using namespace slpf;

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    double p[3] = {0, 0, 0};
    sscanf(line.c_str(), "%lf %lf %lf", &p[0], &p[1], &p[2]);
    analytic_fixture f;
    int n = f.add(line.substr(bar + 1));
    if (n < 0) { printf("error %d\n", -n); fflush(stdout); continue; }
    std::vector<slp_token> toks(f.tokens(n), f.tokens(n) + f.store.formulas[n].length + 1);
    printf("%.17g %.17g", f.eval(toks, p[0], p[1], p[2]), f.eval(f.fold(toks), p[0], p[1], p[2]));
    for (int c = 1; c <= 3; ++c) {
      std::vector<slp_token> d = f.derive(n, c, false), df = f.derive(n, c, true);
      double a = d.empty() ? 0 : f.eval(d, p[0], p[1], p[2]);
      double b = df.empty() ? 0 : f.eval(df, p[0], p[1], p[2]);
      double q[3] = {p[0], p[1], p[2]}, hh = 1e-6 * (1 + fabs(p[c - 1]));
      q[c - 1] = p[c - 1] + hh;
      double up = f.eval(toks, q[0], q[1], q[2]);
      q[c - 1] = p[c - 1] - hh;
      double lo = f.eval(toks, q[0], q[1], q[2]);
      printf(" | %.17g %.17g %.17g", a, b, (up - lo) / (2 * hh));
    }
    printf("\n");
    fflush(stdout);
  }
  return 0;
}
