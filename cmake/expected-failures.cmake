# Test cases that fail today, each with what it waits for. CTest reads this
# file after the cases of each test directory: a case listed here passes
# while it fails and fails once it passes, so that a mended fault shows and
# its line is taken out. Names that a directory does not have are ignored.
macro(vorla_expected_failure name waits_for)
  set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE LABELS expected-failure)
endmacro()

# The SLP method on HS001 from its start under the defaults, with the
# tolerances at 1e-9: the valley step carries the point along Rosenbrock's
# valley to (0.99997, 0.99994), objective 1e-9, where the variables pass
# the extended convergence criteria (the linearization predicts the tiny
# steps of the contracted step bounds) and the first-order target resumes
# the iterations five times (its check limit) with the index falling from
# 6e-4 to 5e-5, then gives up: the point is 3e-5 from the optimum, where the
# test asks 1e-5. It waits for convergence tests that do not count a
# variable converged on the extended criteria while its delta is held by
# its step bound.
vorla_expected_failure(SolveReal.Hs001FromItsStartingPoint
  "convergence tests that do not pass a variable held by its step bound")

# PX16: the presolve's probing bounds x1, x2 to [-9998, 1e4] (exp overflows
# beyond); the first linearization runs to that box and exp(1e4) ends the
# solve with a domain error, where without the bounds the step bounds hold
# the unbounded direction. Cutting the step back until the optimizer takes
# the coefficients (below 1e20) leaves exp(39) = 9e16 in the LP, which CLP
# then calls unbounded: the class wants a first step that stays where the
# linearization is meaningful, not only representable.
vorla_expected_failure(All/PresolveSolve.SameOptimumAndSoundBounds/PX16_exponentials
  "a first linearization that stays inside the range where exp is finite")
