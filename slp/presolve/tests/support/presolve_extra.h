/* presolve_extra.h: small problems in the test set's table form
 * (hs_table.h) that give the presolve something to find: redundant rows,
 * fixed columns, rows that fix or bound columns, eliminable equalities,
 * convex quadratic rows and cones. fstar is the optimum worked out by
 * hand, or PX_UNKNOWN when only the solve without presolve is the oracle.
 * Included by the one test that solves them. */
#ifndef PRESOLVE_EXTRA_H
#define PRESOLVE_EXTRA_H

#include "hs_table.h"

/* The table holds small optimization problems, each with linear and formula rows, bounds, a
   starting point and the optimum to compare a solve with. An entry's two leading numbers are its
   column and row counts, and the lists after them must match these counts. A row's left side is
   its linear coefficients times the columns plus the formula text, if there is one, so PX11's row
   reads x1 ^ 2 + x2 <= 4. The macro here marks an optimum that is not known by hand, as in PX04
   and PX11, and must not be compared as a real value. */
#define PX_UNKNOWN 1e30

/* A short name for an infinite bound that keeps the entries readable; it is undefined again after
   the table so that the single letter cannot replace identifiers in code that follows. */
#define I HS_INF

/* Changing a bound, coefficient or right-hand side means working out the optimum again. In PX13
   the least weighted sum of squares on x1 + x2 + x3 = 6 is 36 / (1 + 1/2 + 1/3) = 216/11, which is
   the 2376/121 given. In PX15 x4 is fixed at 1, which leaves (1 - 4) ^ 2 = 9, while 1, 2, 3 for
   the others meets the row with equality at 7. */
static const hs_problem px_problems[] = {
    {"PX01 redundant rows", 2, 3, {0, 0}, {-I, -I}, {I, I}, "( x1 - 1 ) ^ 2 + ( x2 - 2 ) ^ 2",
     {{'L', 10, {1, 1}, 0}, {'L', 20, {1, 1}, 0}, {'G', -100, {1, -1}, 0}}, 0.0, HS_OPTIMAL, {0}},
    {"PX02 fixed column", 3, 1, {0, 0, 2}, {-I, -I, 2}, {I, I, 2},
     "( x1 - x3 ) ^ 2 + ( x2 + x3 ) ^ 2", {{'G', 1, {1, 1, 1}, 0}}, 0.0, HS_OPTIMAL, {0}},
    {"PX03 linear equality", 3, 1, {0, 0, 0}, {-I, -I, -I}, {I, I, I},
     "x1 ^ 2 + x2 ^ 2 + x3 ^ 2", {{'E', 1, {-1, -1, 1}, 0}}, 1.0 / 3.0, HS_OPTIMAL, {0}},
    {"PX04 nonlinear equality", 2, 1, {1, 1}, {-I, -I}, {I, I}, "( x1 - 2 ) ^ 2 + x2 ^ 2",
     {{'E', 0, {0, 1}, "0 - x1 ^ 2"}}, PX_UNKNOWN, HS_OPTIMAL, {0}},
    {"PX05 convex quadratic row", 2, 1, {0, 0}, {-I, -I}, {I, I}, "0 - x1 - x2",
     {{'L', 2, {0}, "x1 ^ 2 + x2 ^ 2"}}, -2.0, HS_OPTIMAL, {0}},
    {"PX06 cone", 3, 3, {1, 1, 2}, {-I, -I, 0}, {I, I, I}, "x3",
     {{'E', 1, {1, 0, 0}, 0}, {'E', 1, {0, 1, 0}, 0}, {'L', 0, {0}, "x1 ^ 2 + x2 ^ 2 - x3 ^ 2"}},
     1.4142135624, HS_OPTIMAL, {0}},
    {"PX07 zero right-hand side", 3, 1, {0.5, 0.5, 0}, {0, 0, -I}, {10, 10, I},
     "( x1 - 1 ) ^ 2 + ( x2 - 1 ) ^ 2 + ( x3 - 1 ) ^ 2", {{'L', 0, {1, 1, 0}, 0}}, 2.0,
     HS_OPTIMAL, {0}},
    {"PX08 linear singleton equality", 2, 1, {0, 0}, {-I, -I}, {I, I},
     "( x1 - x2 ) ^ 2 + x2 ^ 2", {{'E', 4, {2, 0}, 0}}, 2.0, HS_OPTIMAL, {0}},
    {"PX09 linear singleton bound", 2, 1, {0, 0}, {0, -I}, {10, I}, "( x1 - 5 ) ^ 2 + x2 ^ 2",
     {{'L', 3, {1, 0}, 0}}, 4.0, HS_OPTIMAL, {0}},
    {"PX10 product row", 2, 1, {2, 2}, {0.5, 0.5}, {4, 4}, "x1 + x2",
     {{'G', 1, {0}, "x1 * x2"}}, 2.0, HS_OPTIMAL, {0}},
    {"PX11 bounded by a quadratic row", 2, 1, {0, 0}, {-5, 0}, {5, 100},
     "( x1 - 10 ) ^ 2 + ( x2 - 10 ) ^ 2", {{'L', 4, {0, 1}, "x1 ^ 2"}}, PX_UNKNOWN, HS_OPTIMAL,
     {0}},
    {"PX12 two-sided sum", 2, 2, {0, 0}, {-I, -I}, {I, I}, "( x1 - 3 ) ^ 2 + ( x2 - 3 ) ^ 2",
     {{'G', 1, {1, 1}, 0}, {'L', 3, {1, 1}, 0}}, 4.5, HS_OPTIMAL, {0}},
    {"PX13 weighted squares on a plane", 3, 1, {1, 1, 1}, {-I, -I, -I}, {I, I, I},
     "x1 ^ 2 + 2 * x2 ^ 2 + 3 * x3 ^ 2", {{'E', 6, {1, 1, 1}, 0}}, 2376.0 / 121.0, HS_OPTIMAL,
     {0}},
    {"PX14 nonzero right-hand side", 3, 1, {0, 0, 0}, {0, 0, 0}, {10, 10, 10},
     "( x1 - 3 ) ^ 2 + ( x2 - 3 ) ^ 2 + ( x3 - 3 ) ^ 2", {{'L', 4, {1, 1, 1}, 0}}, 25.0 / 3.0,
     HS_OPTIMAL, {0}},
    {"PX15 fixed column in a redundant row", 4, 1, {0, 0, 0, 1}, {-I, -I, -I, 1}, {I, I, I, 1},
     "( x1 - 1 ) ^ 2 + ( x2 - 2 ) ^ 2 + ( x3 - 3 ) ^ 2 + ( x4 - 4 ) ^ 2",
     {{'L', 7, {1, 1, 1, 1}, 0}}, 9.0, HS_OPTIMAL, {0}},
    {"PX16 exponentials", 2, 1, {0, 0}, {-I, -I}, {I, I}, "EXP ( x1 ) + EXP ( x2 )",
     {{'G', 2, {1, 1}, 0}}, 5.4365636569, HS_OPTIMAL, {0}},
    {"PX17 logarithms", 2, 1, {0.5, 0.5}, {0.01, 0.01}, {10, 10},
     "0 - LN ( x1 ) - LN ( x2 )", {{'L', 2, {1, 1}, 0}}, 0.0, HS_OPTIMAL, {0}},
    {"PX18 chain of equalities", 4, 2, {0, 0, 0, 0}, {-I, -I, -I, -I}, {I, I, I, I},
     "( x3 - 2 ) ^ 2 + ( x4 - 1 ) ^ 2 + x1 ^ 2",
     {{'E', 0, {1, 1, -1, 0}, 0}, {'E', 0, {-1, 0, 1, -1}, 0}}, 1.0 / 3.0, HS_OPTIMAL, {0}},
    {"PX19 circle", 2, 1, {-0.5, -1}, {-I, -I}, {I, I}, "x1 + x2",
     {{'E', 2, {0}, "x1 ^ 2 + x2 ^ 2"}}, -2.0, HS_OPTIMAL, {0}},
    {"PX20 hyperbolic cone", 2, 1, {2, 2}, {0.1, 0.1}, {10, 10}, "2 * x1 + x2",
     {{'G', 2, {0}, "x1 * x2"}}, 4.0, HS_OPTIMAL, {0}},
};
/* Taken from the array itself, so an added or removed entry needs no second edit. */
static const int px_problem_count = sizeof px_problems / sizeof px_problems[0];
#undef I

#endif
