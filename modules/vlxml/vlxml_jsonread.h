/*
 * The module's JSON reader: checks JSON text read from the run's current
 * input stream and reports what it finds to five callbacks, without
 * building anything itself. Scalars are passed on as text (numbers as
 * written and zero-terminated, strings unescaped to UTF-8 with their
 * length, as they may hold a zero byte, and not terminated). The reader keeps an explicit stack of the open
 * containers instead of recursing, and refuses nesting deeper than
 * JSON_MAX_DEPTH with a message, so that no input can exhaust the stack.
 * Used by jsonload (vlxml_json.cpp) and jsonparse (vlxml_jsonparse.cpp).
 */
#ifndef VORLA_VLXML_JSONREAD_H
#define VORLA_VLXML_JSONREAD_H

#include "vlxml.h"

/* Scalar kinds handed to the value callback. */
enum { JSON_NULL = 0, JSON_STRING = 1, JSON_NUMBER = 2, JSON_BOOLEAN = 3 };

#define JSON_MAX_DEPTH VLXML_MAX_DEPTH
#define JSON_NAME_MAX 2048 /* member names are cut to this many bytes */

/* Each returns 0 to go on, nonzero to abort the parse. The member name
 * (zero-terminated, with its length) is null for array items and the
 * outermost value. */
typedef struct jsonreader_callbacks {
    int (*value)(void *user, const char *name, int namelen, int kind, const char *text, int len);
    int (*open_object)(void *user, const char *name, int namelen);
    int (*close_object)(void *user);
    int (*open_array)(void *user, const char *name, int namelen);
    int (*close_array)(void *user);
} jsonreader_callbacks;

typedef struct jsonreader {
    TRNMcontext *ctx;
    const jsonreader_callbacks *cb;
    void *user;
    char *in;              /* input block */
    int inlen, inpos;
    int at_end;
    int line, column;      /* of the last byte read, 1-based line */
    char *acc;             /* string or number being read */
    int acclen, acccap;
    const char *text;      /* the string read: in the input block or acc */
    int textlen;
    char name[JSON_NAME_MAX + 1];
    int namelen;
    const char *msg;       /* the reason of a failure; null when a callback aborted */
    unsigned char *open;   /* '[' or '{' per open container */
    int depth, opencap;
} jsonreader;

void jsonreader_init(jsonreader *r, TRNMcontext *ctx, const jsonreader_callbacks *cb, void *user);
void jsonreader_done(jsonreader *r);
/* Reads one value and the end of the input: 0 when the whole input was
 * one value, 1 after a failure (msg set), or after an abort (msg null),
 * or when text follows the value (msg null). */
int jsonreader_parse(jsonreader *r);
/* XMLMSG_JSON_PARSER_ERROR for a failed parse. */
void jsonreader_report(jsonreader *r);

#endif
