/*
 * The messages the module of data tools (diskdata, projections) prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLETC_MSGS_H
#define VLETC_MSGS_H

#define ETCMSG_WRONGTYPE "ETC: Wrong type for `diskdata'.\n"
#define ETCMSG_TABLES_OF_DIFFERENT "ETC: Tables of different dimensions for `diskdata'.\n"
#define ETCMSG_TRYING_TO_ACCESS "ETC: Trying to access an uninitialised array.\n"
#define ETCMSG_WRONG_TYPE_FOR "ETC: Wrong type for a projection.\n"
#define ETCMSG_PROJECTION_FROM_AN "ETC: Projection from an empty array not supported.\n"
#define ETCMSG_ERROR_DURING_PROJECTION "ETC: Error during projection.\n"
#define ETCMSG_DIVISION_BY_IN "ETC: Division by 0 in function `disc'.\n"
#define ETCMSG_OPTION_IGNORED "ETC: option `%.*s' ignored.\n"
#define ETCMSG_DISKDATA_DOES_NOT "ETC: `diskdata' does not support empty strings as label.\n"
#define ETCMSG_NUMBER_EXPECTED_AT "ETC: Number expected at (%d,%d) of `%s'.\n"
#define ETCMSG_UNFINISHED_STRING_AT "ETC: Unfinished string at (%d,%d) of `%s'.\n"
#define ETCMSG_RE_INITIALISING_A "ETC: Re-initialising a finalised set.\n"
#define ETCMSG_THE_TEXT_NOT "ETC: The text `%s' not found in the set (%d:%d of `%s').\n"
#define ETCMSG_NBTAB_NOT_FOR "ETC: `nbtab' not 1 for a scalar (`diskdata').\n"
#define ETCMSG_UNEXPECTED_TOKEN_AT "ETC: Unexpected token at %d:%d of `%s'.\n"
#define ETCMSG_TRYING_TO_ACCESS_AN "ETC: Trying to access an uninitialised set.\n"

#endif
