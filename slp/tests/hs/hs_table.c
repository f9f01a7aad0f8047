/* hs_table.c: the problems of the Hock-Schittkowski collection this suite
 * solves, with their published starting points and optimal objective
 * values, plus two small problems without an optimum (one infeasible, one
 * unbounded), and three unconstrained problems of the classic test set from
 * their standard starts. Numbering and data follow the published
 * collection. */
#include "hs_table.h"

#include <string.h>

/* Short name for an open bound, to keep the table's rows readable. It stays defined to the end of
   the file, so no variable below may be called I. */
#define I HS_INF
/* Each FREEn stands for two initializers, the lower and then the upper bounds of n columns, all
   open. It therefore fills two fields of an entry, and its n must equal the entry's column count:
   a shorter list would leave the remaining bounds at 0 and fix those columns there. */
#define FREE2 {-I, -I}, {I, I}
#define FREE3 {-I, -I, -I}, {I, I, I}
#define FREE4 {-I, -I, -I, -I}, {I, I, I, I}
#define FREE5 {-I, -I, -I, -I, -I}, {I, I, I, I, I}
/* Shared by HS001, HS015 and ROSENBROCK, which differ in bounds, rows and start. Its value is 0 at
   (1, 1) and 100 * (1 - 4)^2 + 3^2 = 909 at HS001's start (-2, 1). Tokens here and in all formulas
   below are set apart by spaces, because the host finds a column by looking for its name between
   spaces: in "(x1" it would miss x1. */
#define ROSEN "100 * ( x2 - x1 ^ 2 ) ^ 2 + ( 1 - x1 ) ^ 2"

/* An entry gives name, columns, rows, start, lower and upper bounds, objective formula, rows,
   optimal value, expected outcome and linear objective terms. A row is type, right-hand side,
   linear coefficients and nonlinear formula, 0 if it has none; the two parts are added. HS006's
   row reads 10 * x2 - 10 * x1^2 = 0. Constants of a row move to the right-hand side, those of an
   objective stay in its formula. Entries without rows hold a {{0}} filler. A start may lie outside
   the bounds, as HS021's x1 = -1 with lower bound 2. A formula changed here needs the same change
   in its C++ counterpart. */
const hs_problem hs_problems[] = {
    {"HS001", 2, 0, {-2, 1}, {-I, -1.5}, {I, I}, ROSEN, {{0}}, 0.0, HS_OPTIMAL, {0}},
    {"HS004", 2, 0, {1.125, 0.125}, {1, 0}, {I, I}, "( x1 + 1 ) ^ 3 / 3 + x2", {{0}},
     8.0 / 3.0, HS_OPTIMAL, {0}},
    {"HS005", 2, 0, {0, 0}, {-1.5, -3}, {4, 3},
     "SIN ( x1 + x2 ) + ( x1 - x2 ) ^ 2 - 1.5 * x1 + 2.5 * x2 + 1", {{0}}, -1.9132229549,
     HS_OPTIMAL, {0}},
    {"HS006", 2, 1, {-1.2, 1}, FREE2, "( 1 - x1 ) ^ 2",
     {{'E', 0, {0, 10}, "0 - 10 * x1 ^ 2"}}, 0.0, HS_OPTIMAL, {0}},
    {"HS007", 2, 1, {2, 2}, FREE2, "LN ( 1 + x1 ^ 2 ) - x2",
     {{'E', 4, {0}, "( 1 + x1 ^ 2 ) ^ 2 + x2 ^ 2"}}, -1.7320508076, HS_OPTIMAL, {0}},
    {"HS010", 2, 1, {-10, 10}, FREE2, "x1 - x2",
     {{'G', -1, {0}, "0 - 3 * x1 ^ 2 + 2 * x1 * x2 - x2 ^ 2"}}, -1.0, HS_OPTIMAL, {0}},
    {"HS011", 2, 1, {4.9, 0.1}, FREE2, "( x1 - 5 ) ^ 2 + x2 ^ 2 - 25",
     {{'G', 0, {0, 1}, "0 - x1 ^ 2"}}, -8.498464223, HS_OPTIMAL, {0}},
    {"HS012", 2, 1, {0, 0}, FREE2, "0.5 * x1 ^ 2 + x2 ^ 2 - x1 * x2 - 7 * x1 - 7 * x2",
     {{'G', -25, {0}, "0 - 4 * x1 ^ 2 - x2 ^ 2"}}, -30.0, HS_OPTIMAL, {0}},
    {"HS014", 2, 2, {2, 2}, FREE2, "( x1 - 2 ) ^ 2 + ( x2 - 1 ) ^ 2",
     {{'G', -1, {0}, "0 - 0.25 * x1 ^ 2 - x2 ^ 2"}, {'E', -1, {1, -2}, 0}}, 1.3934649806,
     HS_OPTIMAL, {0}},
    {"HS015", 2, 2, {-2, 1}, {-I, -I}, {0.5, I}, ROSEN,
     {{'G', 1, {0}, "x1 * x2"}, {'G', 0, {1, 0}, "x2 ^ 2"}}, 306.5, HS_OPTIMAL, {0}},
    {"HS018", 2, 2, {2, 2}, {2, 0}, {50, 50}, "0.01 * x1 ^ 2 + x2 ^ 2",
     {{'G', 25, {0}, "x1 * x2"}, {'G', 25, {0}, "x1 ^ 2 + x2 ^ 2"}}, 5.0, HS_OPTIMAL, {0}},
    {"HS021", 2, 1, {-1, -1}, {2, -50}, {50, 50}, "0.01 * x1 ^ 2 + x2 ^ 2 - 100",
     {{'G', 10, {10, -1}, 0}}, -99.96, HS_OPTIMAL, {0}},
    {"HS023", 2, 5, {3, 1}, {-50, -50}, {50, 50}, "x1 ^ 2 + x2 ^ 2",
     {{'G', 1, {1, 1}, 0},
      {'G', 1, {0}, "x1 ^ 2 + x2 ^ 2"},
      {'G', 9, {0}, "9 * x1 ^ 2 + x2 ^ 2"},
      {'G', 0, {0, -1}, "x1 ^ 2"},
      {'G', 0, {-1, 0}, "x2 ^ 2"}},
     2.0, HS_OPTIMAL, {0}},
    {"HS028", 3, 1, {-4, 1, 1}, FREE3, "( x1 + x2 ) ^ 2 + ( x2 + x3 ) ^ 2",
     {{'E', 1, {1, 2, 3}, 0}}, 0.0, HS_OPTIMAL, {0}},
    {"HS035", 3, 1, {0.5, 0.5, 0.5}, {0, 0, 0}, {I, I, I},
     "9 - 8 * x1 - 6 * x2 - 4 * x3 + 2 * x1 ^ 2 + 2 * x2 ^ 2 + x3 ^ 2 + 2 * x1 * x2 + 2 * x1 * x3",
     {{'L', 3, {1, 1, 2}, 0}}, 1.0 / 9.0, HS_OPTIMAL, {0}},
    {"HS040", 4, 3, {0.8, 0.8, 0.8, 0.8}, FREE4, "0 - x1 * x2 * x3 * x4",
     {{'E', 1, {0}, "x1 ^ 3 + x2 ^ 2"},
      {'E', 0, {0, 0, -1, 0}, "x1 ^ 2 * x4"},
      {'E', 0, {0, -1, 0, 0}, "x4 ^ 2"}},
     -0.25, HS_OPTIMAL, {0}},
    {"HS043", 4, 3, {0, 0, 0, 0}, FREE4,
     "x1 ^ 2 + x2 ^ 2 + 2 * x3 ^ 2 + x4 ^ 2 - 5 * x1 - 5 * x2 - 21 * x3 + 7 * x4",
     {{'G', -8, {-1, 1, -1, 1}, "0 - x1 ^ 2 - x2 ^ 2 - x3 ^ 2 - x4 ^ 2"},
      {'G', -10, {1, 0, 0, 1}, "0 - x1 ^ 2 - 2 * x2 ^ 2 - x3 ^ 2 - 2 * x4 ^ 2"},
      {'G', -5, {-2, 1, 0, 1}, "0 - 2 * x1 ^ 2 - x2 ^ 2 - x3 ^ 2"}},
     -44.0, HS_OPTIMAL, {0}},
    {"HS044", 4, 6, {0, 0, 0, 0}, {0, 0, 0, 0}, {I, I, I, I},
     "x1 - x2 - x3 - x1 * x3 + x1 * x4 + x2 * x3 - x2 * x4",
     {{'L', 8, {1, 2, 0, 0}, 0},
      {'L', 12, {4, 1, 0, 0}, 0},
      {'L', 12, {3, 4, 0, 0}, 0},
      {'L', 8, {0, 0, 2, 1}, 0},
      {'L', 8, {0, 0, 1, 2}, 0},
      {'L', 5, {0, 0, 1, 1}, 0}},
     -15.0, HS_OPTIMAL, {0}},
    {"HS048", 5, 2, {3, 5, -3, 2, -2}, FREE5,
     "( x1 - 1 ) ^ 2 + ( x2 - x3 ) ^ 2 + ( x4 - x5 ) ^ 2",
     {{'E', 5, {1, 1, 1, 1, 1}, 0}, {'E', -3, {0, 0, 1, -2, -2}, 0}}, 0.0, HS_OPTIMAL, {0}},
    {"HS051", 5, 3, {2.5, 0.5, 2, -1, 0.5}, FREE5,
     "( x1 - x2 ) ^ 2 + ( x2 + x3 - 2 ) ^ 2 + ( x4 - 1 ) ^ 2 + ( x5 - 1 ) ^ 2",
     {{'E', 4, {1, 3, 0, 0, 0}, 0},
      {'E', 0, {0, 0, 1, 1, -2}, 0},
      {'E', 0, {0, 1, 0, 0, -1}, 0}},
     0.0, HS_OPTIMAL, {0}},
    {"HS065", 3, 1, {-5, 5, 0}, {-4.5, -4.5, -5}, {4.5, 4.5, 5},
     "( x1 - x2 ) ^ 2 + ( x1 + x2 - 10 ) ^ 2 / 9 + ( x3 - 5 ) ^ 2",
     {{'G', -48, {0}, "0 - x1 ^ 2 - x2 ^ 2 - x3 ^ 2"}}, 0.9535288567, HS_OPTIMAL, {0}},
    {"HS071", 4, 2, {1, 5, 5, 1}, {1, 1, 1, 1}, {5, 5, 5, 5}, "x1 * x4 * ( x1 + x2 + x3 ) + x3",
     {{'G', 25, {0}, "x1 * x2 * x3 * x4"}, {'E', 40, {0}, "x1 ^ 2 + x2 ^ 2 + x3 ^ 2 + x4 ^ 2"}},
     17.0140173, HS_OPTIMAL, {0}},
    {"HS076", 4, 3, {0.5, 0.5, 0.5, 0.5}, {0, 0, 0, 0}, {I, I, I, I},
     "x1 ^ 2 + 0.5 * x2 ^ 2 + x3 ^ 2 + 0.5 * x4 ^ 2 - x1 * x3 + x3 * x4 - x1 - 3 * x2 + x3 - x4",
     {{'L', 5, {1, 2, 1, 1}, 0}, {'L', 4, {3, 1, 2, -1}, 0}, {'G', 1.5, {0, 1, 4, 0}, 0}},
     -4.681818181, HS_OPTIMAL, {0}},
    {"HS100", 7, 4, {1, 2, 0, 4, 0, 1, 1}, {-I, -I, -I, -I, -I, -I, -I},
     {I, I, I, I, I, I, I},
     "( x1 - 10 ) ^ 2 + 5 * ( x2 - 12 ) ^ 2 + x3 ^ 4 + 3 * ( x4 - 11 ) ^ 2 + 10 * x5 ^ 6"
     " + 7 * x6 ^ 2 + x7 ^ 4 - 4 * x6 * x7 - 10 * x6 - 8 * x7",
     {{'G', -127, {0, 0, -1, 0, -5, 0, 0}, "0 - 2 * x1 ^ 2 - 3 * x2 ^ 4 - 4 * x4 ^ 2"},
      {'G', -282, {-7, -3, 0, -1, 1, 0, 0}, "0 - 10 * x3 ^ 2"},
      {'G', -196, {-23, 0, 0, 0, 0, 0, 8}, "0 - x2 ^ 2 - 6 * x6 ^ 2"},
      {'G', 0, {0, 0, 0, 0, 0, -5, 11},
       "0 - 4 * x1 ^ 2 - x2 ^ 2 + 3 * x1 * x2 - 2 * x3 ^ 2"}},
     680.6300573, HS_OPTIMAL, {0}},
    /* Three unconstrained problems from their standard starts, optimum 0:
     * Rosenbrock's function without HS001's bound on x2, Powell's singular
     * function (its Hessian is singular at the optimum (0, 0, 0, 0)) and
     * Wood's function (HS038 without its bounds) */
    {"ROSENBROCK", 2, 0, {-1.2, 1}, FREE2, ROSEN, {{0}}, 0.0, HS_OPTIMAL, {0}},
    {"POWELLSING", 4, 0, {3, -1, 0, 1}, FREE4,
     "( x1 + 10 * x2 ) ^ 2 + 5 * ( x3 - x4 ) ^ 2 + ( x2 - 2 * x3 ) ^ 4"
     " + 10 * ( x1 - x4 ) ^ 4",
     {{0}}, 0.0, HS_OPTIMAL, {0}},
    {"WOOD", 4, 0, {-3, -1, -3, -1}, FREE4,
     "100 * ( x2 - x1 ^ 2 ) ^ 2 + ( 1 - x1 ) ^ 2 + 90 * ( x4 - x3 ^ 2 ) ^ 2 + ( 1 - x3 ) ^ 2"
     " + 10.1 * ( ( x2 - 1 ) ^ 2 + ( x4 - 1 ) ^ 2 ) + 19.8 * ( x2 - 1 ) * ( x4 - 1 )",
     {{0}}, 0.0, HS_OPTIMAL, {0}},
    /* no point satisfies both rows: the disc of radius 1 and x1 + x2 >= 3 */
    {"INFEAS", 2, 2, {0.5, 0.5}, {-10, -10}, {10, 10}, "x1 ^ 2 + x2 ^ 2",
     {{'L', 1, {0}, "x1 ^ 2 + x2 ^ 2"}, {'G', 3, {1, 1}, 0}}, 0.0, HS_INFEASIBLE, {0}},
    /* x2 has no upper bound and lowers the objective without limit */
    /* x2 only in the objective's linear part: no step bound holds it, so
     * every linearization stays unbounded */
    {"UNBND", 2, 1, {1, 1}, {-10, 0}, {10, I}, "x1 ^ 2",
     {{'L', 4, {1, 0}, "x1 ^ 2"}}, 0.0, HS_UNBOUNDED, {0, -1}},
};

/* Taken from the initializer, so a new entry is counted without a second edit. The cast gives the
   int that hs_find's loop compares with. */
const int hs_problem_count = (int)(sizeof hs_problems / sizeof hs_problems[0]);

/* Looks a problem up by its exact name, case included, and returns a pointer into the static
   table, which the caller must not free. Names have to be unique, since the first match wins. They
   also serve as the key for hs_funcs_find, so a renamed entry loses its C++ functions unless they
   are renamed too. */
const hs_problem *hs_find(const char *name) {
  for (int i = 0; i < hs_problem_count; ++i)
    if (strcmp(hs_problems[i].name, name) == 0) return &hs_problems[i];
  /* Unknown name: callers have to check for null before using the result. */
  return 0;
}

/* Returns 1 for the problems listed by name below, 0 for the rest. The test looks at the name
   alone and not at the problem's shape: HS004 and HS005 have no rows either, yet give 0. A problem
   added to the table counts as not stalling until its name is put in this list. */
int hs_slp_method_stalls(const hs_problem *pb) {
  /* All four have no rows and an optimal value of 0. HS001 and ROSENBROCK share one objective and
     differ in the bound on x2 and the start. The spelling must match the table's exactly, or the
     entry has no effect. */
  static const char *const stalls[] = {"HS001", "ROSENBROCK", "POWELLSING", "WOOD"};
  for (size_t i = 0; i < sizeof stalls / sizeof stalls[0]; ++i)
    if (strcmp(pb->name, stalls[i]) == 0) return 1;
  return 0;
}
