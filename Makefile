# The two commands of the project. Each does all its set-up on a fresh
# machine: scripts/install-deps installs the packages (as root) first.
#   make run   builds the system and runs the example job
#   make test  builds the test configuration and runs every test

BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
FUZZ_SECONDS ?= 10
# ccache (installed by scripts/install-deps) lets a clone in another folder
# reuse what an earlier build of the same sources compiled: paths below the
# clone are hashed relative to it and the working directory is not hashed.
CCACHE     := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 30G
# the test programs share a precompiled header, which ccache caches only so
export CCACHE_SLOPPINESS := pch_defines,time_macros
CMAKE_COMMON := -G Ninja $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
SANITIZERS := address,undefined
# The test tree's and the fuzz tree's builds run at a lower CPU priority:
# the window tests beside them mostly wait on the program they drive and
# get a processor as soon as they ask for one. The fuzz run and the
# threaded tests keep the normal priority: their tests measure wall-clock
# time, which a starved process overruns (scripts/test-threads builds its
# tree and runs its tests in one step).
NICE ?= nice -n 10

.PHONY: all deps run test test-steps test-side-by-side build test-configure test-build fuzz-build fuzz-smoke \
  test-threads test-windows test-probes test-cases bench clean fuzz-models

all: build

deps:
	@sh scripts/install-deps

# The release tree keeps line tables only (-g1) too: a backtrace or a
# debugger still names functions, files and lines, and its compile takes
# about a third less time than with full debug information. Its libraries',
# modules' and qen's window files compile LIB_UNITY at a time in units, the
# same units as the sanitizer trees' (see below), so that what ships is
# compiled as the tests exercise it; the runtime's files, the models'
# speed, compile one by one (VORLA_OPTIMISED_ALONE, cmake/vorla.cmake).
RELEASE_FLAGS := -O2 -g1 -DNDEBUG
build: deps
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_TESTS=OFF -DVORLA_WERROR=ON \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(RELEASE_FLAGS)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(RELEASE_FLAGS)" \
	  -DVORLA_LIB_UNITY=$(LIB_UNITY) >/dev/null
	cmake --build $(BUILD)

run: build
	sh scripts/run-example $(BUILD)

# The sanitizer builds (test, fuzz, threads) keep line tables only (-g1):
# their reports and backtraces name functions, files and lines, and
# compiling and linking take less time and half the disk. The test tree
# builds no benchmark (`make bench` runs those of the release tree) and
# not the IDE's own programs (its window tests drive the release tree's).
# A test program's files compile TEST_UNITY at a time in one unit
# (cmake/vorla.cmake, vorla_test_unity): the headers they share are read
# once per batch, and the tests' own code compiles in about half the time.
# Every tree (release, test, fuzz, threads) compiles the libraries' and
# modules' files, and qen's windows, LIB_UNITY at a time in the same way
# (VORLA_LIB_UNITY); LIB_UNITY=0 compiles them one by one.
TEST_UNITY ?= 8
LIB_UNITY ?= 8
export LIB_UNITY
test-configure: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DVORLA_SANITIZE=ON -DVORLA_SANITIZERS=$(SANITIZERS) -DVORLA_WERROR=ON \
	  -DVORLA_BENCH=OFF -DVORLA_TEST_UNITY=$(TEST_UNITY) -DVORLA_LIB_UNITY=$(LIB_UNITY) -DQEN_WINDOW_TESTS_TREE=$(CURDIR)/$(BUILD) >/dev/null

test-build: test-configure
	$(NICE) cmake --build $(TEST_BUILD)

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DVORLA_FUZZ=ON -DVORLA_TESTS=OFF -DVORLA_SANITIZERS=$(SANITIZERS) -DVORLA_LIB_UNITY=$(LIB_UNITY) >/dev/null
	$(NICE) cmake --build $(FUZZ_BUILD) --target fuzz_targets

fuzz-smoke: fuzz-build
	sh scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# the threaded tests under ThreadSanitizer, in a build of their own
test-threads: deps
	sh scripts/test-threads $(TSAN_BUILD)

# The test tree's CTest cases in three parts (scripts/run-tests): the
# window tests that drive the release tree's programs, which need the test
# tree configured only; the window tests of the test tree's own programs;
# every other case.
test-windows: build test-configure
	sh scripts/run-tests $(TEST_BUILD) --part windows --timeout 600

test-probes: test-build
	sh scripts/run-tests $(TEST_BUILD) --part probes --timeout 600

test-cases: build test-build
	sh scripts/run-tests $(TEST_BUILD) --part cases --timeout 600

# Every step runs under scripts/guard-devices, which notes /dev/null,
# /dev/zero and /dev/full before the first and fails the run naming each
# one that is no longer the character device it was after the last.
test:
	@sh scripts/guard-devices $(MAKE) --no-print-directory test-steps

# The steps side by side: the release tree first; then the window tests,
# which drive it, beside the sanitizer builds one after another (test tree
# and fuzz tree at the lower priority, then ThreadSanitizer); the other cases once
# the test tree is built; the window tests of the test tree's own programs
# once it is built and the other window tests have ended (scripts/run-tests
# lets the two take turns). Each step's output is printed whole when it
# ends; a step that fails fails the run, the steps that do not need it
# still run.
test-steps:
	@$(MAKE) --no-print-directory -k -j -Otarget test-side-by-side
	@sh scripts/skip-reasons $(TEST_BUILD)/ctest-windows
	@sh scripts/skip-reasons $(TEST_BUILD)/ctest-probes
	@sh scripts/skip-reasons $(TEST_BUILD)

test-side-by-side: test-windows test-probes test-cases fuzz-smoke test-threads
ifneq ($(filter test-side-by-side,$(MAKECMDGOALS)),)
test-configure: | build
fuzz-build: | test-build
test-threads: | fuzz-build
endif

bench: build
	sh scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)

# The differential tester on as many seeded models as asked (release tree):
#   make fuzz-models COUNT=1000 SEED=1 CLASS=all JOBS=4
COUNT ?= 100
SEED  ?= 1
CLASS ?= all
JOBS  ?= 4
fuzz-models: build
	python3 difftest/difftest.py --vorla $(BUILD)/bin/vorla --class $(CLASS) --seed $(SEED) \
	  --count $(COUNT) --jobs $(JOBS) --out $(BUILD)/difftest-mismatches
