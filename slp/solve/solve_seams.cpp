/* solve_seams.cpp: replaceable stand-ins for the stages of the solve that
 * other parts of the library own and that are not built yet. Each is a
 * weak definition that the owner's definition replaces at link time. They
 * do the least the loop relies on: the stages change nothing. */
#include "solve.h"

#define SV_WEAK __attribute__((weak))

