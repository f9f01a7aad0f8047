/* test_validate_merit.cpp: the merit test, case by case. */
#include "validate_test_util.h"

class ValidateMerit : public ValidateTest {};

TEST_F(ValidateMerit, DecidesInItsOrder) {
  Model m;
  m.cols = 1;
  m.rows = 1;
  m.types = "N";
  make(m);
  dbl(SLP_V_ECFTOL_A, 0.1);
  dbl(SLP_V_ECFTOL_R, 0.1);
  struct Case {
    const char *what;
    double lambda, sense, a0, s0, f0, a1, s1, f1;
    int accept;
  } cases[] = {
      {"objective alone: 2 % better accepted", 0, 1, 0, 0, 100, 0, 0, 97.9, 1},
      {"objective alone: exactly 2 % rejected", 0, 1, 0, 0, 100, 0, 0, 98, 0},
      {"maximising: larger objective", 0, -1, 0, 0, 100, 0, 0, 102.1, 1},
      {"negative objective: 1.5 % worse rejected", 0, 1, 0, 0, -100, 0, 0, -98.5, 0},
      {"negative objective: 2 % better accepted", 0, 1, 0, 0, -100, 0, 0, -102.1, 1},
      {"negative objective: 1 % better rejected", 0, 1, 0, 0, -100, 0, 0, -101, 0},
      {"maximising a negative objective: 1.5 % smaller rejected", 0, -1, 0, 0, -100, 0, 0, -101.5, 0},
      {"maximising a negative objective: 2 % larger accepted", 0, -1, 0, 0, -100, 0, 0, -97.9, 1},
      {"objective at 0: any improvement accepted", 0, 1, 0, 0, 0, 0, 0, -1e-9, 1},
      {"scaled sum clearly lower", 0, 1, 1, 1, 0, 1, 0.5, 1000, 1},
      {"scaled sum clearly higher", 0, 1, 1, 1, 1000, 1, 1.5, 0, 0},
      {"scaled sum even, absolute sum decides", 0, 1, 1, 1, 0, 0.5, 1.01, 1000, 1},
      {"absolute sum higher", 0, 1, 1, 0.05, 1000, 1.5, 0.05, 0, 0},
      {"both within tolerance: objective", 0, 1, 0.05, 0.05, 10, 0.09, 0.09, 9, 1},
      {"lambda: merit strictly lower", 1, 1, 0, 2, 10, 0, 1, 10.5, 1},
      {"lambda: merit equal", 1, 1, 0, 2, 10, 0, 1, 11, 0},
  };
  for (auto &k : cases) {
    dbl(SLP_V_MERITLAMBDA, k.lambda);
    dbl(SLP_V_OBJSENSE, k.sense);
    EXPECT_EQ(slp_merit_accepts(p, k.a0, k.s0, k.f0, k.a1, k.s1, k.f1), k.accept) << k.what;
  }
}

/* The tolerances in force come from the effective record: a negative
 * control takes its default derived from the validation target. */
TEST_F(ValidateMerit, ReadsTheEffectiveTolerances) {
  Model m;
  m.cols = 1;
  m.rows = 1;
  m.types = "N";
  make(m);
  dbl(SLP_V_ECFTOL_R, -1);
  dbl(SLP_V_ECFTOL_A, -1);
  dbl(SLP_V_MERITLAMBDA, 0);
  dbl(SLP_V_OBJSENSE, 1);
  double e = slp_effective_tolerance(p, SLP_V_ECFTOL_R);
  EXPECT_GT(e, 0);
  /* scaled sums just above the effective tolerance decide */
  EXPECT_EQ(slp_merit_accepts(p, 0, 2 * e, 0, 0, e, 100), 1);
  EXPECT_EQ(slp_merit_accepts(p, 0, e / 4, 0, 0, e / 8, 100), 0);
}
