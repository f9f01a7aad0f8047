/* Where a test program finds the trees it was built from and what was
 * built for it: the source tree, the build tree, the module folder, and
 * the programs and libraries some tests run or load. The values are those
 * of one file generated per build tree (cmake/vorla.cmake,
 * vorla_test_paths_file) that every test program links. They are kept off
 * the compile command lines: a path there would make a clone in another
 * folder recompile every test, since ccache rewrites the paths of the
 * compiler's options but not the values of definitions. A path of
 * something the configuration did not build is empty. */
#ifndef VORLA_TEST_PATHS_H
#define VORLA_TEST_PATHS_H

#ifdef __cplusplus
extern "C" {
#endif

extern const char VORLA_SOURCE_DIR[];
extern const char VORLA_BINARY_DIR[];
/* the folder of the language modules (.dso) built for the tests */
extern const char VORLA_DSO_DIR[];
/* the libraries the platform's loader tests load */
extern const char PLATDL_TEST_DIR[];
/* the compiler command */
extern const char VORLA_PROGRAM[];
/* the router's node program */
extern const char ROUTER_NODE[];
/* the SLP library's user-function test library and its folder */
extern const char UFTEST_LIB[];
extern const char UFTEST_DIR[];
/* the folders of the external nonlinear solver library and of its stub */
extern const char TKNITRO_DIR[];
extern const char TKNITRO_STUB_DIR[];
/* the checker of written .nl files, and the oracle reading .nl files
 * through the AMPL solver library (empty when that library is missing) */
extern const char NLCHECK_TOOL[];
extern const char NL_ASL_CHECK[];

#ifdef __cplusplus
}
#endif

#endif
