/*
 * Buffered output of the XML and JSON writers (see vlxml_out.h).
 */
#include <string.h>

#include "vlxml_out.h"

void vlxml_out_flush(vlxml_outbuf *o)
{
    // The precision bounds the read, so the buffer needs no terminating zero; an empty buffer
    // makes no stream call.
    if (o->len > 0)
        vlxml_ni->vlprintf(o->ctx, "%.*s", o->len, o->buf);
    o->len = 0;
}

void vlxml_out(vlxml_outbuf *o, const char *s, int n)
{
    while (n > 0) {
        // A buffer that has just become full stays pending until more bytes arrive, so the last
        // piece needs an explicit vlxml_out_flush.
        if (o->len == VLXML_OUTBUF)
            vlxml_out_flush(o);
        int k = VLXML_OUTBUF - o->len < n ? VLXML_OUTBUF - o->len : n;
        memcpy(o->buf + o->len, s, (size_t)k);
        o->len += k;
        s += k;
        n -= k;
    }
}

void vlxml_out_spaces(vlxml_outbuf *o, int n)
{
    static const char blanks[] = "                                        ";
    while (n > 0) {
        int k = n > 40 ? 40 : n;
        vlxml_out(o, blanks, k);
        n -= k;
    }
}

int vlxml_indent_below(int k, int skip)
{
    // Comparing with the room left avoids overflowing k + skip: 38 and 4 give 40; a negative skip
    // counts as 0.
    if (k >= VLXML_MAX_INDENT || skip >= VLXML_MAX_INDENT - k)
        return VLXML_MAX_INDENT;
    return k + (skip > 0 ? skip : 0);
}
