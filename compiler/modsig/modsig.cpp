/*
 * What the compiler learns of a language module (placeholder until the
 * module reader lands).
 */
#include "modsig.h"
