/*
 * Buffered output of the XML and JSON writers: bytes are gathered in a
 * buffer and handed to the run's output stream in large pieces, so that a
 * document of many small nodes costs few stream calls.
 */
#ifndef VORLA_VLXML_OUT_H
#define VORLA_VLXML_OUT_H

#include "vlxml.h"

#define VLXML_OUTBUF 16384

typedef struct vlxml_outbuf {
    TRNMcontext *ctx;
    int len;
    char buf[VLXML_OUTBUF];
} vlxml_outbuf;

/* The deepest indentation the writers make themselves (automatic mode,
 * continued attribute lists, JSON): deeper levels are written at this
 * column, so that each line adds at most this many blanks and a document
 * nested thousands of levels deep saves within a small factor of its size. */
#define VLXML_MAX_INDENT 40

/* The indentation one level below k with a step of skip, at most
 * VLXML_MAX_INDENT. */
int vlxml_indent_below(int k, int skip);

void vlxml_out_flush(vlxml_outbuf *o);
void vlxml_out(vlxml_outbuf *o, const char *s, int n);
void vlxml_out_spaces(vlxml_outbuf *o, int n);

#endif
