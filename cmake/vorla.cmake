# Helpers shared by the deliverables' CMake files.

# The options of the tests' own code (and of their precompiled header). It
# runs once per case: compiled without optimisation it builds in about half
# the time, while the libraries it tests keep the build's optimisation. The
# address checker instruments it as it does the libraries (a library writing
# past a test's buffer on the stack is caught only so); the undefined-
# behaviour checks stay on the libraries' code, whose behaviour they check,
# and are left out of the tests' own, which cost 40 % more to compile with
# them.
set(VORLA_TEST_OWN_OPTIONS -O0)
if(VORLA_SANITIZE AND VORLA_SANITIZERS MATCHES "undefined")
  list(APPEND VORLA_TEST_OWN_OPTIONS -fno-sanitize=undefined)
endif()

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
  vorla_test_paths(${name})
  target_compile_options(${name} PRIVATE ${VORLA_TEST_OWN_OPTIONS})
  vorla_test_no_pie(${name})
  vorla_test_pch(${name})
  vorla_test_unity(${name})
  set(labels)
  if(T_LABELS)
    set(labels LABELS ${T_LABELS})
  endif()
  # NO_PRETTY_VALUES: names without the printed parameter (an address for
  # some), so that a case keeps its name from build to build; the names of
  # the cases in vorla_cases_<program>, from which cmake/waiting-cases.cmake
  # gives each case its slot of the runs (the directory's other tests get
  # theirs from vorla_test_slots)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    TEST_LIST vorla_cases_${name}
    PROPERTIES ${labels} ENVIRONMENT "VORLA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  vorla_test_slots()
  # once a directory, after all its discovered cases: the cases' slots and
  # the known failures
  vorla_after_discovered_cases()
endfunction()

# vorla_after_discovered_cases(): CTest reads the cases' slots
# (cmake/waiting-cases.cmake) and the known failures after the cases
# discovered so far in the current directory, once each. A directory that
# discovers cases of a program of its own calls it after them.
function(vorla_after_discovered_cases)
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  foreach(file ${CMAKE_SOURCE_DIR}/cmake/waiting-cases.cmake
               ${CMAKE_SOURCE_DIR}/cmake/expected-failures.cmake)
    list(REMOVE_ITEM includes ${file})
    list(APPEND includes ${file})
  endforeach()
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()

# vorla_test_slots(): at the end of the current directory, each of its tests
# that asks for no resource of its own (the window tests ask for a display)
# asks for one slot of the "processors" resource, of which scripts/run-tests
# makes one per core. CTest then runs at most a core's worth of busy tests
# beside the waiting cases (cmake/waiting-cases.cmake), which hold a slot of
# the "waiters" resource instead. A run given no resource file (a plain
# ctest) ignores the slots. The cases GoogleTest discovers do not exist yet
# here: cmake/waiting-cases.cmake gives them their slots (vorla_test).
function(vorla_test_slots)
  get_property(scheduled DIRECTORY PROPERTY VORLA_TEST_SLOTS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY VORLA_TEST_SLOTS_SCHEDULED TRUE)
    cmake_language(DEFER CALL vorla_give_tests_a_processor)
  endif()
endfunction()

function(vorla_give_tests_a_processor)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} RESOURCE_GROUPS groups)
    if(NOT groups)
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS processors:1)
    endif()
  endforeach()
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

# vorla_test_no_pie(<target>): a test program of an address-checked build
# linked at a fixed address. CTest starts a process for every case, and the
# loader of a position-independent program first rewrites each address
# stored in its data: the address checker's descriptors of the globals and
# the undefined-behaviour checker's records of the libraries' check sites
# make that 100 000 to 530 000 relocations in a test program, each page of
# its data copied on its first write. A program at a fixed address has none
# of them. Its code still compiles with -fPIE (its objects and the shared
# precompiled header stay as they are); the libraries and modules it loads
# stay position-independent, and a program a user runs is no test program.
function(vorla_test_no_pie target)
  if(VORLA_SANITIZE AND VORLA_SANITIZERS MATCHES "address")
    target_link_options(${target} PRIVATE -no-pie)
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
    target_compile_options(vorla_test_pch PRIVATE ${VORLA_TEST_OWN_OPTIONS} -pthread)
    # named by its path from the source root (found through -iquote), not
    # by an absolute one in the file CMake writes around it: a clone in
    # another folder then makes the same header and takes it, and every
    # test object compiled with it, from ccache
    target_precompile_headers(vorla_test_pch PRIVATE "\"cmake/test_pch.h\"")
    target_compile_options(vorla_test_pch PRIVATE "SHELL:-iquote ${CMAKE_SOURCE_DIR}")
  endif()
  # -pthread (_REENTRANT) on every test's code: the toolkit's flags bring it
  # to the tests of the window modules, and the header must match them all
  target_compile_options(${target} PRIVATE -pthread "SHELL:-iquote ${CMAKE_SOURCE_DIR}")
  target_precompile_headers(${target} REUSE_FROM vorla_test_pch)
endfunction()

# Units: the C++ files of a target compiled several at a time in one
# translation unit, so that the headers they share are read and their
# templates instantiated once per batch. Two options switch them on: a test
# program's files VORLA_TEST_UNITY at a time, and the files of the
# project's own libraries and modules, and of the programs that ask for it
# (vorla_program_units: qen's windows), VORLA_LIB_UNITY at a time (every
# tree the Makefile builds sets it: the release and test trees from the
# Makefile, the ThreadSanitizer and fuzz trees from their scripts, so that
# what ships is compiled in the units the tests exercise). 0 compiles every
# file alone. A file whose
# names clash with another's in the same unit (helpers of the same name, a
# header included inside its anonymous namespace, a macro or a file-level
# using) is listed in cmake/unity-alone.cmake and compiles alone, as does a
# file with compile options of its own.
# Each unit is a file of the build tree that includes its files by their
# path from the source root (found through -iquote), so that it reads the
# same in every clone of the sources and ccache gives a clone in another
# folder what an earlier one compiled (a unit naming its files by their
# absolute path puts the clone's folder in the preprocessed text and in
# every __FILE__). In such a unit the files are included files, so GCC's
# warning that a class there derives from a type of the anonymous namespace
# (meant for headers that several units read) does not apply: each file is
# read in one unit only.
set(VORLA_TEST_UNITY 0 CACHE STRING "Test files compiled together in one unit (0: each alone)")
set(VORLA_LIB_UNITY 0 CACHE STRING "Library files compiled together in one unit (0: each alone)")
include(${CMAKE_CURRENT_LIST_DIR}/unity-alone.cmake)

# vorla_test_unity(<target>): a test program's files in units of
# VORLA_TEST_UNITY.
function(vorla_test_unity target)
  vorla_unity(${target} "${VORLA_TEST_UNITY}" "test files")
endfunction()

# vorla_library_units(): every library and module of the project in units
# of VORLA_LIB_UNITY, and the programs named by vorla_program_units. Called
# once every target exists (a program's sources may be added after it is
# made); the other programs keep their files one by one.
function(vorla_library_units)
  if(NOT VORLA_LIB_UNITY GREATER 1)
    return()
  endif()
  vorla_library_targets(targets ${CMAKE_SOURCE_DIR})
  foreach(target ${targets})
    if(NOT target IN_LIST VORLA_OPTIMISED_ALONE OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
      vorla_unity(${target} "${VORLA_LIB_UNITY}" "library files")
    endif()
  endforeach()
  get_property(programs GLOBAL PROPERTY VORLA_UNITY_PROGRAMS)
  foreach(target ${programs})
    vorla_unity(${target} "${VORLA_LIB_UNITY}" "program files")
  endforeach()
endfunction()

# The libraries whose files an optimised tree (the release tree) compiles
# one by one all the same: the runtime, whose interpreter loop and the
# operations it calls are the models' speed. In a larger unit the
# compiler's growth limits of a unit leave more of those calls out of line:
# the interpreter's set and array cases ran 4 to 8 % slower (bench/micro,
# paired runs). The sanitizer trees still compile them in units.
set(VORLA_OPTIMISED_ALONE trnm_rt_objs)

# vorla_program_units(<target>): the program's files compiled in units of
# VORLA_LIB_UNITY like a library's, for a program whose own files are many
# and heavy (qen's windows, each reading the toolkit's headers).
function(vorla_program_units target)
  set_property(GLOBAL APPEND PROPERTY VORLA_UNITY_PROGRAMS ${target})
endfunction()

# vorla_library_targets(<var> <dir>): the library targets (static, shared,
# module, object) defined in dir and the folders below it.
function(vorla_library_targets var dir)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vorla_library_targets(below ${subdir})
    list(APPEND found ${below})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# vorla_unity(<target> <size> <kind>): <target>'s C++ files compiled <size>
# at a time in one unit (nothing when size is below 2); kind ("test files",
# "library files") opens each unit's text.
function(vorla_unity target size kind)
  if(NOT size GREATER 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept)
  set(batch)
  set(units)
  foreach(src ${sources})
    vorla_unity_member(member path ${target} ${source_dir} ${src})
    if(member)
      list(APPEND batch ${path})
      list(LENGTH batch count)
      if(count EQUAL size)
        vorla_unity_write(${target} ${binary_dir} "${kind}" units "${batch}")
        set(batch)
      endif()
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  if(batch)
    vorla_unity_write(${target} ${binary_dir} "${kind}" units "${batch}")
  endif()
  if(NOT units)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
  target_compile_options(${target} PRIVATE "SHELL:-iquote ${CMAKE_SOURCE_DIR}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# vorla_unity_member(<member-var> <path-var> <target> <source-dir> <source>):
# whether a target's source goes into a unit (a C++ file of the source
# tree, with no compile options of its own, not in the alone list), and its
# path from the source root.
function(vorla_unity_member member_var path_var target source_dir src)
  get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
  set(absolute ${path})
  file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
  file(RELATIVE_PATH in_binary ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/${path})
  set(member FALSE)
  if(path MATCHES "\\.(cpp|cc|cxx)$" AND NOT path MATCHES "^\\.\\./"
     AND in_binary MATCHES "^\\.\\./" AND NOT path IN_LIST VORLA_UNITY_ALONE)
    set(member TRUE)
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${absolute} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(member FALSE)
      endif()
    endforeach()
  endif()
  set(${member_var} ${member} PARENT_SCOPE)
  set(${path_var} ${path} PARENT_SCOPE)
endfunction()

# vorla_unity_write(<target> <binary-dir> <kind> <units-var> <paths>):
# writes the next unit of <target> including <paths> (rewritten only when its text
# changes, so that a new configuration rebuilds nothing) and appends it to
# <units-var>.
function(vorla_unity_write target binary_dir kind units_var paths)
  set(units ${${units_var}})
  list(LENGTH units index)
  set(unit ${binary_dir}/${target}_unity/unit_${index}.cpp)
  set(text "/* generated by cmake/vorla.cmake: ${kind} compiled in one unit */\n")
  foreach(path ${paths})
    string(APPEND text "#include \"${path}\"\n")
  endforeach()
  set(old "")
  if(EXISTS ${unit})
    file(READ ${unit} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${unit} "${text}")
  endif()
  list(APPEND units ${unit})
  set(${units_var} ${units} PARENT_SCOPE)
endfunction()

# vorla_test_paths(<target>): the paths of cmake/test_paths.h for a test
# program's code (the header and the one generated file that defines them).
function(vorla_test_paths target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  target_link_libraries(${target} PRIVATE vorla_test_paths)
endfunction()

# vorla_test_paths_file(): the library vorla_test_paths, the one generated
# file defining the paths declared in cmake/test_paths.h for this tree.
# Called once every target exists (a path of a target the configuration
# does not build is empty).
function(vorla_test_paths_file)
  set(file ${CMAKE_BINARY_DIR}/test-paths/vorla_test_paths.c)
  set(text "/* generated by cmake/vorla.cmake: the paths of cmake/test_paths.h in this tree */\n#include \"test_paths.h\"\n")
  vorla_test_path_line(text VORLA_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
  vorla_test_path_line(text VORLA_BINARY_DIR "${CMAKE_BINARY_DIR}")
  vorla_test_path_line(text VORLA_DSO_DIR "${VORLA_DSO_DIR}")
  vorla_test_path_line(text PLATDL_TEST_DIR "${CMAKE_BINARY_DIR}/platdltest")
  vorla_test_target_path(text VORLA_PROGRAM vorla TARGET_FILE)
  vorla_test_target_path(text ROUTER_NODE router_node TARGET_FILE)
  vorla_test_target_path(text UFTEST_LIB tslp_uftest TARGET_FILE)
  vorla_test_target_path(text UFTEST_DIR tslp_uftest TARGET_FILE_DIR)
  vorla_test_target_path(text TKNITRO_DIR tknitro TARGET_FILE_DIR)
  vorla_test_target_path(text TKNITRO_STUB_DIR tknitro_stub_nocomp TARGET_FILE_DIR)
  vorla_test_target_path(text NLCHECK_TOOL nlcheck TARGET_FILE)
  vorla_test_target_path(text NL_ASL_CHECK nl_asl_check TARGET_FILE)
  file(GENERATE OUTPUT ${file} CONTENT "${text}")
  add_library(vorla_test_paths STATIC ${file})
  target_include_directories(vorla_test_paths PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
endfunction()

# vorla_test_path_line(<text-var> <name> <value>): a path's line of the file
function(vorla_test_path_line text_var name value)
  set(${text_var} "${${text_var}}const char ${name}[] = \"${value}\";\n" PARENT_SCOPE)
endfunction()

# vorla_test_target_path(<text-var> <name> <target> TARGET_FILE|TARGET_FILE_DIR):
# the line of a path of a built target, empty when the target is not built
function(vorla_test_target_path text_var name target expression)
  set(value "")
  if(TARGET ${target})
    set(value "$<${expression}:${target}>")
  endif()
  set(${text_var} "${${text_var}}const char ${name}[] = \"${value}\";\n" PARENT_SCOPE)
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
