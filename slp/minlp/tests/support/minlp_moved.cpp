/* minlp_moved.cpp: the table of minlp_moved.h. */
#include "minlp_moved.h"

#include <string>

static double sq(double v) { return v * v; }

// Each function must match its case's objective row with the signs reversed. For intquad, (3, 1)
// gives 0.16 + 0.09 = 0.25.
const std::vector<minlp_moved_objective> &minlp_moved_objectives() {
  static const std::vector<minlp_moved_objective> moved = {
      {"intquad", [](const double *x) { return sq(x[0] - 2.6) + sq(x[1] - 1.3); }},
      {"twoint", [](const double *x) { return sq(x[0] - 1.4) + sq(x[1] - 2.6) + sq(x[2]); }},
      {"onoff", [](const double *x) {
         return sq(x[0] - 0.3) + sq(x[1] - 0.7) + sq(x[2] - 0.6) + 0.1 * (x[3] + x[4] + x[5]);
       }},
  };
  return moved;
}

const minlp_case *minlp_case_named(const char *name) {
  // Iterating by reference matters: the returned pointer refers into the static table and stays
  // valid.
  for (const minlp_case &c : minlp_cases())
    if (std::string(c.name) == name) return &c;
  return nullptr;
}
