/* slpg_uptool: runs the up rule of one node for the interval oracle. Each
 * input line is "<postfix formula over x and y> xl xu yl yu"; the output
 * line is the node's interval after its up rule from [-inf, inf]. */
#include "mem_problem.h"

#include <cstdio>
#include <iostream>
#include <sstream>

using namespace slpg;

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::istringstream nums(line.substr(bar + 1));
    double xl, xu, yl, yu;
    nums >> xl >> xu >> yl >> yu;
    mem_problem m;
    m.add_col("x", xl, xu);
    m.add_col("y", yl, yu);
    m.ints[G_LINQUADBR] = 0;
    m.add_coef(m.add_row('N', 0), "", line.substr(0, bar));
    if (slp_build_etrntrees(&m.prob) || !m.prob.trees) {
      printf("error\n");
      continue;
    }
    slp_etrn *row = m.prob.trees->nodes[2];
    slp_etrn *n = row->children[0];
    slp_etrn_walk(&m.prob, row, slp_etrn_reset_interval, nullptr);
    m.prob.trees->nodes[0]->lb = xl, m.prob.trees->nodes[0]->ub = xu;
    m.prob.trees->nodes[1]->lb = yl, m.prob.trees->nodes[1]->ub = yu;
    int st = 0;
    slp_etrn_ops[n->type].propagate_up(&m.prob, n, nullptr, &st);
    printf("%.17g %.17g %d\n", n->lb, n->ub, st);
    fflush(stdout);
  }
  return 0;
}
