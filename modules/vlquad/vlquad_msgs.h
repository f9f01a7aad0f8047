/*
 * The messages the quadratic module prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLQUAD_MSGS_H
#define VLQUAD_MSGS_H

#define QMSG_NOMEM "Qexp: Out of memory error.\n"
#define QMSG_NONQUAD "Qexp: Non quadratic expression.\n"
#define QMSG_POWER "Qexp: Raise to the power of %d not supported.\n"
#define QMSG_DIVZERO "Qexp: Division by zero.\n"
#define QMSG_INTERNAL "Qexp: Internal error.\n"

#endif
