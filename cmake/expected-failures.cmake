# Test cases that fail today, each with what it waits for. CTest reads this
# file after the cases of each test directory: a case listed here passes
# while it fails and fails once it passes, so that a mended fault shows and
# its line is taken out. Names that a directory does not have are ignored.
macro(vorla_expected_failure name waits_for)
  set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE LABELS expected-failure)
endmacro()
