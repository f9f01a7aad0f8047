# Helpers shared by the deliverables' CMake files.

# vorla_test(<name> SOURCES... LIBS...): a GoogleTest binary, its cases
# registered with CTest one by one.
function(vorla_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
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
  # NO_PRETTY_VALUES: names without the printed parameter (an address for
  # some), so that a case keeps its name from build to build
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "VORLA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  # once a directory, after all its discovered cases: marks the known failures
  set(xfail ${CMAKE_SOURCE_DIR}/cmake/expected-failures.cmake)
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(REMOVE_ITEM includes ${xfail})
  list(APPEND includes ${xfail})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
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

# vorla_test_dir(<prefix> <dir> LIBS...): one test binary per file of dir,
# named <prefix>_<file>, so that each concern's tests build on their own.
function(vorla_test_dir prefix dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    vorla_test(${prefix}_${name} SOURCES ${src} ${helpers} LIBS ${T_LIBS})
    if(TARGET ${prefix}_${name})
      target_include_directories(${prefix}_${name} PRIVATE ${dir} ${dir}/support)
    endif()
  endforeach()
endfunction()
