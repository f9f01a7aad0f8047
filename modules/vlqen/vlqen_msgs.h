/*
 * The messages the IDE's drawing module prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLQEN_MSGS_H
#define VLQEN_MSGS_H

#define QENMSG_R_G_B "vlqen: R, G, B components must be between 0 and 255. Returning black.\n"

#endif
