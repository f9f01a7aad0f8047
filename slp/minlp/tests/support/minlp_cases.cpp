/* minlp_cases.cpp: the small mixed-integer nonlinear problems of the
 * tests. Every continuous subproblem (the integers fixed) is convex or has
 * its optimum where the SLP solve finds it, so that the brute-force
 * enumeration is a sound oracle. Objectives are defined by the row
 * objrow: obj - f(x) = 0 (the formula gives -f, or the linear terms -c).
 * The last field says whether the continuous relaxation is convex; the
 * comments name what makes the others nonconvex. */
#include "minlp_cases.h"

#include <cmath>

const std::vector<minlp_case> &minlp_cases() {
  static const std::vector<minlp_case> cases = {
      /* a small synthesis problem with a published optimum of 2 at
       * (0.5, 1): min 2x + y, x^2 + y >= 1.25, x + y <= 1.6, y binary.
       * The row x^2 >= 1.25 - y is reverse convex: the relaxation has a
       * second, integral local optimum (1.118, 0) of value 2.236 */
      {"synth1", 2, {0, 0}, {1.6, 1}, {1, 0}, "CB",
       {{'G', 1.25, {0, 1}, "x1 ^ 2"}, {'L', 1.6, {1, 1}, nullptr}, {'E', 0, {-2, -1}, nullptr}},
       2, 1, 2.0, "", false, {}},
      /* a process synthesis problem with three binaries, published
       * optimum 7.6672 at y = (0, 1, 1); nonlinear equality rows */
      {"synth3", 5, {0, 0, 0, 0, 0}, {10, 10, 1, 1, 1}, {1, 1, 0, 0, 0}, "CCBBB",
       {{'E', 1.25, {0, 0, 1}, "x1 ^ 2"},
        {'E', 3, {0, 0, 0, 1.5}, "x2 ^ 1.5"},
        {'L', 1.6, {1, 0, 1}, nullptr},
        {'L', 3, {0, 1.333, 0, 1}, nullptr},
        {'L', 0, {0, 0, -1, -1, 1}, nullptr},
        {'E', 0, {-2, -3, -1.5, -2, 0.5}, nullptr}},
       5, 1, 7.6672, "SMR", false, {}},
      /* an integer in a convex objective: (3, 1), 0.25 */
      {"intquad", 2, {0, 0}, {5, 5}, {2, 1}, "IC",
       {{'L', 4, {1, 1}, nullptr}, {'E', 0, {}, "0 - ( x1 - 2.6 ) ^ 2 - ( x2 - 1.3 ) ^ 2"}},
       1, 1, NAN, "", true, {}},
      /* two integers and a continuous column: (2, 3, 0), 0.52 */
      {"twoint", 3, {0, 0, 0}, {4, 4, 5}, {1, 1, 1}, "IIC",
       {{'G', 4.5, {1, 1, 1}, nullptr},
        {'E', 0, {}, "0 - ( x1 - 1.4 ) ^ 2 - ( x2 - 2.6 ) ^ 2 - x3 ^ 2"}},
       1, 1, NAN, "", true, {}},
      /* a binary in a product row: x1 x2 + 3b >= 4, min x1 + x2 + 1.5b: 3.5;
       * the row is not convex in (x1, x2, b) */
      {"product", 3, {0.1, 0.1, 0}, {10, 10, 1}, {1, 1, 0}, "CCB",
       {{'G', 4, {0, 0, 3}, "x1 * x2"}, {'E', 0, {-1, -1, -1.5}, nullptr}},
       1, 1, NAN, "SMR", false, {}},
      /* maximisation: 2 ln(1 + x1) + ln(1 + x2) - 0.5b, x1 + x2 <= 2 + 2b:
       * b = 1, (3, 1), 2 ln 4 + ln 2 - 0.5 */
      {"maxlog", 3, {0, 0, 0}, {5, 5, 1}, {0.5, 0.5, 0}, "CCB",
       {{'L', 2, {1, 1, -2}, nullptr},
        {'E', 0, {0, 0, 0.5}, "0 - 2 * LN ( 1 + x1 ) - LN ( 1 + x2 )"}},
       1, -1, NAN, "SMR", true, {}},
      /* an integer in an exponential: x1 = 1, x2 = 0.8 */
      {"expint", 2, {0, 0}, {4, 5}, {0, 0}, "IC",
       {{'G', 0, {-0.8, 1}, nullptr}, {'E', 0, {3}, "0 - EXP ( x1 ) - ( x2 - 0.5 ) ^ 2"}},
       1, 1, NAN, "M", true, {}},
      /* an integer in a reverse convex row: x1^2 + x2^2 >= 10, min x1 + 2 x2:
       * (4, 0) */
      {"circle", 2, {0, 0}, {6, 10}, {3, 1}, "IC",
       {{'G', 10, {}, "x1 ^ 2 + x2 ^ 2"}, {'E', 0, {-1, -2}, nullptr}},
       1, 1, NAN, "SMR", false, {}},
      /* an integer in a denominator: x1 + 8 / x1 + (x2 - x1)^2, x2 <= 2.5: (3, 2.5) */
      {"ratio", 2, {1, 0}, {6, 2.5}, {2, 1}, "IC",
       {{'E', 0, {}, "0 - x1 - 8 / x1 - ( x2 - x1 ) ^ 2"}},
       0, 1, NAN, "M", true, {}},
      /* three on/off terms: x_i <= b_i, sum (x_i - c_i)^2 + 0.1 sum b_i: 0.29 */
      {"onoff", 6, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, "CCCBBB",
       {{'L', 0, {1, 0, 0, -1}, nullptr},
        {'L', 0, {0, 1, 0, 0, -1}, nullptr},
        {'L', 0, {0, 0, 1, 0, 0, -1}, nullptr},
        {'E', 0, {0, 0, 0, -0.1, -0.1, -0.1},
         "0 - ( x1 - 0.3 ) ^ 2 - ( x2 - 0.7 ) ^ 2 - ( x3 - 0.6 ) ^ 2"}},
       3, 1, NAN, "", true, {}},
      /* maximisation of a product (not concave) with an integer:
       * x1 + 2 x2 <= 7: 6 */
      {"maxprod", 2, {0, 0}, {7, 7}, {1, 1}, "IC",
       {{'L', 7, {1, 2}, nullptr}, {'E', 0, {}, "0 - x1 * x2"}},
       1, -1, NAN, "M", false, {}},
      /* a synthesis problem with three binaries and logarithms, published
       * optimum 6.0098 at y = (0, 1, 0): the objective convex, the
       * logarithms concave in the >= rows, so the relaxation is convex.
       * Columns x1, x2, x3, y1, y2, y3 */
      {"synthes1", 6, {0, 0, 0, 0, 0, 0}, {2, 2, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, "CCCBBB",
       {{'G', 0, {0, 0, -0.8}, "0.8 * LN ( 1 + x2 ) + 0.96 * LN ( 1 + x1 - x2 )"},
        {'G', -2, {0, 0, -1, 0, 0, -2}, "LN ( 1 + x2 ) + 1.2 * LN ( 1 + x1 - x2 )"},
        {'L', 0, {-1, 1}, nullptr},
        {'L', 0, {0, 1, 0, -2}, nullptr},
        {'L', 0, {1, -1, 0, 0, -2}, nullptr},
        {'L', 1, {0, 0, 0, 1, 1}, nullptr},
        {'E', 10, {-10, 0, 7, -5, -6, -8}, "18 * LN ( 1 + x2 ) + 19.2 * LN ( 1 + x1 - x2 )"}},
       6, 1, 6.009759, "", true, {}},
  };
  return cases;
}
