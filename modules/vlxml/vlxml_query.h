/*
 * Path queries: the compiled form `xmlquery` that the compiler
 * (vlxml_qcomp.cpp) makes of a query text and that the evaluator
 * (vlxml_qeval.cpp) runs. One byte buffer holds everything: the predicate
 * code (32-bit instruction words) grows from its front, the constants and
 * the step records from its back, where they are addressed by their
 * distance from the end of the buffer, so that growing the buffer (the
 * back part moves to the new end) changes no address stored in it.
 */
#ifndef VORLA_VLXML_QUERY_H
#define VORLA_VLXML_QUERY_H

#include <stdint.h>

#include "vlxml.h"

/* Axis codes of a step. */
enum {
    AX_DEFAULT = 0, AX_CHILD, AX_SELF, AX_PARENT, AX_FOLLOWING, AX_DESC, AX_DESC_SELF, AX_ATTR
};
#define TEST_ANY 255

/* Instruction codes of predicate code. */
enum {
    OP_END = 0, OP_SWAP, OP_STR2BOOL, OP_STR2NUM, OP_NUM2STR, OP_BOOL2STR, OP_OR, OP_AND,
    OP_LT, OP_LE, OP_GT, OP_GE, OP_EQ_NUM, OP_EQ_STR, OP_NE_NUM, OP_NE_STR,
    OP_ADD, OP_SUB, OP_NEG, OP_MUL, OP_DIV, OP_MOD,
    OP_PUSH_NUM, OP_PUSH_STR, OP_ATTR_VAL, OP_ATTR_HAS, OP_NOT, OP_NAME, OP_TRUE, OP_FALSE,
    OP_STRING, OP_STRLEN, OP_STARTS, OP_CONTAINS, OP_NUMBER, OP_BOOLEAN, OP_POSITION,
    OP_ROUND, OP_FLOOR, OP_CEIL, OP_ABS, OP_LAST = OP_ABS
};

/* Compile-time value types. */
enum { QT_BOOL = 0, QT_STR, QT_NUM };

/* A step record (12 bytes in the back part). */
typedef struct xmlquery_step {
    uint8_t axis;
    uint8_t test;      /* node kind, or TEST_ANY */
    uint16_t next;     /* distance of the next step from the end, in 4-byte units */
    uint16_t pred;     /* first word of the predicate, or NO_PRED */
    uint16_t pad;
    const char *name;  /* dictionary word, or null for any name */
} xmlquery_step;
#define NO_PRED 0xFFFF
#define QUERY_LIMIT 262140 /* bytes of code or back part: 16-bit fields of 4-byte units */

typedef struct xmlquery {
    uint8_t *buf;
    int codelen;   /* bytes of code at the front */
    int backlen;   /* bytes of the back part */
    int size;      /* bytes of the buffer */
    int maxstack;  /* deepest evaluation stack of any predicate (cells) */
    int nslots;    /* number-to-string conversion slots */
    int nsteps;
    int first;     /* distance of the first step record from the end */
    int absolute;  /* the query began with "/" */
} xmlquery;

/* Address of an item of the back part from its distance to the end. */
#define QBACK(q, dist) ((q)->buf + (q)->size - (dist))
#define QCODE(q) ((uint32_t *)(q)->buf)

/* Compiles a query (text starts at its first non-blank character):
 * 0 with q filled, or 1 after the error message has been printed. */
int xmlquery_compile(TRNMcontext *ctx, const char *text, xmlquery *q);
void xmlquery_release(xmlquery *q);

#endif
