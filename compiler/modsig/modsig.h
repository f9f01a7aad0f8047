/*
 * What the compiler learns of a language module (placeholder).
 */
#ifndef VORLA_MODSIG_H
#define VORLA_MODSIG_H
#endif
