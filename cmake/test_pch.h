/* The headers every test program reads, precompiled once for all of them
 * (cmake/vorla.cmake, vorla_test_pch): the test framework and the standard
 * library parts it pulls in. A C file of a test program gets the C
 * library's stdio only. */
#ifdef __cplusplus
#include <gtest/gtest.h>

#include <string>
#include <vector>
#else
#include <stdio.h>
#endif
