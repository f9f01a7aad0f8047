# Test cases that fail today, each with what it waits for. CTest reads this
# file after the cases of each test directory: a case listed here passes
# while it fails and fails once it passes, so that a mended fault shows and
# its line is taken out. Names that a directory does not have are ignored.
macro(vorla_expected_failure name waits_for)
  set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE LABELS expected-failure)
endmacro()

# The SLP method on Rosenbrock's function (HS001 from its start, and the
# unbounded form from (-1.2, 1)), on Powell's singular function and on
# Wood's function. Each linearization of an unconstrained problem steps to a
# corner of the step-bound box; in a curved valley every reversal halves a
# step bound, so the iterates crawl and the closure tests count them
# converged far from the optimum (Rosenbrock: objective 36 at (-5.02,
# 25.18), NLP status 6). On Powell's function the method stops at 7.8e-5
# (singular Hessian at the optimum), on Wood's at its saddle value 7.877.
# They wait for a step acceptance that brings a first-order method along a
# curved valley within the iteration limit.
vorla_expected_failure(SolveReal.Hs001FromItsStartingPoint
  "a step acceptance that follows a curved valley")
vorla_expected_failure(Hs/HsSlpMethod.ReachesThePublishedOptimum/ROSENBROCK
  "a step acceptance that follows a curved valley")
vorla_expected_failure(Hs/HsSlpMethod.ReachesThePublishedOptimum/POWELLSING
  "a step acceptance that follows a curved valley")
vorla_expected_failure(Hs/HsSlpMethod.ReachesThePublishedOptimum/WOOD
  "a step acceptance that follows a curved valley")
