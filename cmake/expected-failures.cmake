# Test cases that fail today, each with what it waits for. CTest reads this
# file after the cases of each test directory: a case listed here passes
# while it fails and fails once it passes, so that a mended fault shows and
# its line is taken out. Names that a directory does not have are ignored.
macro(vorla_expected_failure name waits_for)
  set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE LABELS expected-failure)
endmacro()

# The SLP method on Rosenbrock's function (HS001 from its start under the
# defaults; the unbounded form from (-1.2, 1) and Powell's singular function
# with the curved-valley step acceptance of tests/hs/README.md). Each
# linearization of an unconstrained problem steps to a corner of the
# step-bound box; across a narrow valley the signs of the gradient flip from
# one side to the other, so both variables reverse, every reversal
# contracts their step bounds and every rejected trial shrinks them again:
# the iterates creep along the valley and the delta tests count them
# converged before the optimum (Rosenbrock: 0.003 at (0.944, 0.892) after
# 1000 iterations, 5e-6 at best after 4000; Powell's: 1.6e-5 at x1 = 0.054,
# its Hessian singular at the optimum). They wait for a step acceptance that
# brings a first-order method along a curved valley within the iteration
# limit.
vorla_expected_failure(SolveReal.Hs001FromItsStartingPoint
  "a step acceptance that follows a curved valley")
vorla_expected_failure(Hs/HsSlpMethod.ReachesThePublishedOptimum/ROSENBROCK
  "a step acceptance that follows a curved valley")
vorla_expected_failure(Hs/HsSlpMethod.ReachesThePublishedOptimum/POWELLSING
  "a step acceptance that follows a curved valley")

# The presolve's bound tightening and probing give sound bounds, but on two
# problems the solve that follows then misses the optimum. HS006: tightening
# derives x2 >= 0 from x2 = x1^2; the linearizations then halve the distance
# of x1 to 0 and the solve settles at the degenerate point (0, 0). PX16:
# probing bounds x1, x2 to [-9998, 1e4] (exp overflows beyond); the first
# linearization runs to that box and exp(1e4) ends the solve with a domain
# error, where without the bounds the step bounds hold the unbounded
# direction. Both follow the presolve's rules (slp/presolve/README.md).
vorla_expected_failure(All/PresolveSolve.SameOptimumAndSoundBounds/HS006
  "linearizations that keep x1 off 0 once tightening has bounded x2")
vorla_expected_failure(All/PresolveSolve.SameOptimumAndSoundBounds/PX16_exponentials
  "a first linearization that stays inside the range where exp is finite")

# A convex MIQP (a binary, two continuous columns held at their bounds by
# two rows, minimised): the search called optimal a point 4.5e-7 outside
# both rows, its objective 8.6e-6 below the optimum 6 (the differential
# tester's model state_wide 410170). It waits for the quadratic search to
# settle a node QP's answer on its active set.
vorla_expected_failure(difftest_found_state_wide_410170
  "the quadratic search settling a node QP's answer on its active set")

# A semi-continuous, semi-integer or partial-integer column in no row
# beside a free column: the search calls a point 2 below the maximum
# optimal, its bound there too (the differential tester's model
# status_wide 700058; the same with the free column bounded below, or the
# lot-size column an integer, finds the optimum; so does the search
# without CBC's probing, or without its Gomory cuts, or without its
# mixed-integer rounding cuts, any one of the three). It waits for the search
# over lot-size columns to keep the optimum beside free columns.
vorla_expected_failure(TrnsLotStarts.ALotSizeColumnBesideAFreeOneKeepsTheOptimum
  "the search over lot-size columns keeping the optimum beside a free column")
vorla_expected_failure(difftest_found_status_wide_700058
  "the search over lot-size columns keeping the optimum beside a free column")
