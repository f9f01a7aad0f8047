/* presolve_seams.cpp: replaceable stand-ins for the presolve steps that
 * live in their own files and are not built yet. Each is a weak definition
 * that the real one replaces at link time; each leaves the problem as it
 * is and reports success. */
#include "presolve.h"

#define PS_WEAK __attribute__((weak))

/* (no stand-ins are left: every step of this folder is built) */
