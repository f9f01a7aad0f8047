# Helpers shared by the deliverables' CMake files.

# vorla_test(<name> SOURCES... LIBS... [LABELS...]): a GoogleTest binary,
# its cases registered with CTest one by one under their own names (the
# program's name is no part of them).
function(vorla_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT VORLA_TESTS OR VORLA_FUZZ OR NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VORLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORLA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A test's own code runs once per case: compiled without optimisation it
  # builds in about half the time, while the libraries it tests keep the
  # build's optimisation (and the sanitizers check both alike).
  target_compile_options(${name} PRIVATE -O0)
  vorla_test_pch(${name})
  vorla_test_unity(${name})
  set(labels)
  if(T_LABELS)
    set(labels LABELS ${T_LABELS})
  endif()
  # NO_PRETTY_VALUES: names without the printed parameter (an address for
  # some), so that a case keeps its name from build to build
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ${labels} ENVIRONMENT "VORLA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  # once a directory, after all its discovered cases: marks the known failures
  set(xfail ${CMAKE_SOURCE_DIR}/cmake/expected-failures.cmake)
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(REMOVE_ITEM includes ${xfail})
  list(APPEND includes ${xfail})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()

# The test files of a folder share one program, <prefix>_tests: a program
# links once, its support files compile once, and CTest still runs each
# case alone in a process of its own (gtest_discover_tests gives every case
# its filter), so that a case sees what it saw in a program of its own file.
# A file that sets something up for every case of its program at start-up
# (a global test environment, registered directly or through a helper
# named *_for_all_tests; sanitizer options of its own; its own main) keeps a
# program of its own, <prefix>_<file>, so that the other cases do not run
# under it. The ThreadSanitizer build (VORLA_TEST_PROGRAM_PER_FILE, set by
# scripts/test-threads) builds a few files' tests only: there every file
# keeps its own program, as it costs the least to compile.
option(VORLA_TEST_PROGRAM_PER_FILE "One test program per test file" OFF)
set(VORLA_TEST_ALONE_PATTERN
  "AddGlobalTestEnvironment|_for_all_tests\\(|__(a|t|l|ub)san_default_options|int main\\(")

# vorla_test_file_alone(<var> <file>): whether <file> needs a program of its
# own (see above).
function(vorla_test_file_alone var file)
  set(alone FALSE)
  if(VORLA_TEST_PROGRAM_PER_FILE)
    set(alone TRUE)
  else()
    file(STRINGS ${file} hits REGEX "${VORLA_TEST_ALONE_PATTERN}" LIMIT_COUNT 1)
    if(hits)
      set(alone TRUE)
    endif()
  endif()
  set(${var} ${alone} PARENT_SCOPE)
endfunction()

# vorla_test_programs(<prefix> FILES... [SUPPORT...] LIBS... [LABELS...]
# [ALONE names...]): the programs of a folder's test files (see above), each
# linked with the SUPPORT sources; the files named in ALONE (without .cpp)
# keep programs of their own too (a suite name that two files give to
# different fixtures: GoogleTest refuses it within one program). Sets <prefix>_TEST_PROGRAMS in the caller to the programs
# made, and records for every file <prefix>_<file> the program holding its
# cases, which vorla_test_target gives.
function(vorla_test_programs prefix)
  cmake_parse_arguments(T "" "" "FILES;SUPPORT;LIBS;LABELS;ALONE" ${ARGN})
  set(programs)
  set(shared)
  foreach(src ${T_FILES})
    get_filename_component(name ${src} NAME_WE)
    vorla_test_file_alone(alone ${src})
    if(name IN_LIST T_ALONE)
      set(alone TRUE)
    endif()
    if(alone)
      vorla_test(${prefix}_${name} SOURCES ${src} ${T_SUPPORT} LIBS ${T_LIBS} LABELS ${T_LABELS})
      set(program ${prefix}_${name})
    else()
      list(APPEND shared ${src})
      set(program ${prefix}_tests)
    endif()
    set_property(GLOBAL PROPERTY VORLA_TEST_PROGRAM_OF_${prefix}_${name} ${program})
    if(TARGET ${program})
      list(APPEND programs ${program})
    endif()
  endforeach()
  if(shared)
    vorla_test(${prefix}_tests SOURCES ${shared} ${T_SUPPORT} LIBS ${T_LIBS} LABELS ${T_LABELS})
  endif()
  if(TARGET ${prefix}_tests)
    list(APPEND programs ${prefix}_tests)
  endif()
  list(REMOVE_DUPLICATES programs)
  set(${prefix}_TEST_PROGRAMS ${programs} PARENT_SCOPE)
endfunction()

# vorla_test_target(<var> <prefix>_<file>): the program holding the cases of
# that test file, or empty when there is none (tests not built), for the
# settings a file's cases need (libraries, definitions, programs and modules
# built first). A setting given for one file holds for every case of its
# program.
function(vorla_test_target var file_target)
  get_property(program GLOBAL PROPERTY VORLA_TEST_PROGRAM_OF_${file_target})
  if(program AND TARGET ${program})
    set(${var} ${program} PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()

# vorla_test_pch(<target>): the test framework's header, parsed once for
# every test program (a test file takes half its compile time to read it
# otherwise). The programs reuse one precompiled header, made with the
# same options as their own code.
function(vorla_test_pch target)
  if(NOT TARGET vorla_test_pch)
    # a program, as the tests are, so that its code has their -fPIE
    add_executable(vorla_test_pch ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp ${CMAKE_SOURCE_DIR}/cmake/test_pch.c)
    target_link_libraries(vorla_test_pch PRIVATE GTest::gtest)
    target_compile_options(vorla_test_pch PRIVATE -O0 -pthread)
    target_compile_definitions(vorla_test_pch PRIVATE
      VORLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORLA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_precompile_headers(vorla_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/test_pch.h)
  endif()
  # -pthread (_REENTRANT) on every test's code: the toolkit's flags bring it
  # to the tests of the window modules, and the header must match them all
  target_compile_options(${target} PRIVATE -pthread)
  target_precompile_headers(${target} REUSE_FROM vorla_test_pch)
endfunction()

# vorla_test_unity(<target>): a test program's files compiled VORLA_TEST_UNITY
# at a time in one translation unit (0: each alone), so that the headers
# they share are read and their templates instantiated once per batch. A
# file whose names clash with another's in the same unit (helpers of the
# same name, a header included inside its anonymous namespace) is listed in
# cmake/test-unity-alone.cmake and compiles alone. In such a unit the test
# files are included files, so GCC's warning that a class there derives from
# a type of the anonymous namespace (meant for headers that several units
# read) does not apply: each file is read in one unit only.
set(VORLA_TEST_UNITY 0 CACHE STRING "Test files compiled together in one unit (0: each alone)")
include(${CMAKE_CURRENT_LIST_DIR}/test-unity-alone.cmake)
function(vorla_test_unity target)
  if(NOT VORLA_TEST_UNITY GREATER 1)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${VORLA_TEST_UNITY})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(src ${sources})
    get_filename_component(path ${src} ABSOLUTE)
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
    if(path IN_LIST VORLA_TEST_UNITY_ALONE)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# vorla_fuzz(<name> SOURCES... LIBS...): a libFuzzer target, built only in the
# fuzz configuration.
function(vorla_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VORLA_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VORLA_FUZZ_TARGETS ${name})
endfunction()

# vorla_test_dir(<prefix> <dir> LIBS... [ALONE names...]): the test programs
# of the files of dir (see vorla_test_programs), the files of dir/support linked into each
# and both folders on their include path. Sets <prefix>_TEST_PROGRAMS in the
# caller.
function(vorla_test_dir prefix dir)
  cmake_parse_arguments(T "" "" "LIBS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  vorla_test_programs(${prefix} FILES ${sources} SUPPORT ${helpers} LIBS ${T_LIBS}
                      ALONE ${T_ALONE})
  foreach(program ${${prefix}_TEST_PROGRAMS})
    target_include_directories(${program} PRIVATE ${dir} ${dir}/support)
  endforeach()
  set(${prefix}_TEST_PROGRAMS ${${prefix}_TEST_PROGRAMS} PARENT_SCOPE)
endfunction()
