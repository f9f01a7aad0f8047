#!/bin/sh
# Runs the router's thread tests under valgrind: helgrind for data races
# and lock-order faults, memcheck for leaks. Usage: helgrind.sh TEST_BINARY
# Exits 77 (skipped) when valgrind is missing or cannot run the 32-bit
# binary on this machine (as under user-mode emulation).
bin=$1
filter='--gtest_filter=RouterThreads.*:RouterQueries.*'
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed: skipped"; exit 77; }
if ! valgrind --tool=none -q "$bin" --gtest_list_tests >/dev/null 2>&1; then
    echo "valgrind cannot run $bin here: skipped"
    exit 77
fi
valgrind --tool=helgrind --error-exitcode=1 -q "$bin" "$filter" || exit 1
valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
    --error-exitcode=1 -q "$bin" "$filter" || exit 1
