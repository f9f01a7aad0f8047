/*
 * The messages the system module prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLSYSTEM_MSGS_H
#define VLSYSTEM_MSGS_H

#define SYSMSG_OUT_OF_MEMORY "SYS: Out of memory error.\n"

#endif
