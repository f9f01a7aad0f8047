/*
 * The check of an old text data file before update mode rewrites it. The
 * writer copies what it does not replace, entry by entry; in a file whose
 * brackets do not close it would copy everything up to the end into the
 * open bracket and append the new entries there, leaving a file that no
 * reader takes. So update mode first scans the old file: brackets must
 * nest and close outside quotes and comments ('!' to the end of the line;
 * a quote opens only at the start of a word and ends at its twin or the
 * line's end, as the reader's skip has it). Files in a wide encoding (a
 * UTF-16 or UTF-32 byte-order mark, or zero bytes) are left to the reader.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "vltxtdata.h"

namespace {

struct scan {
    int depth;
    int quote;   /* the open quote, or 0 */
    int comment; /* inside a '!' comment */
    int prev;    /* the byte before, for the start of a word */
    int wide;
    int unbalanced;
};

int starts_word(int prev)
{
    return prev == 0 || prev == ' ' || prev == '\t' || prev == '\n' || prev == '\r' ||
           prev == '[' || prev == ']' || prev == '(' || prev == ')' || prev == ':' ||
           prev == ',';
}

void step(scan *s, int c)
{
    if (c == 0) {
        s->wide = 1;
    } else if (s->comment) {
        s->comment = c != '\n';
    } else if (s->quote) {
        if (c == '\n' || c == s->quote)
            s->quote = 0;
        else if (s->quote == '"' && c == '\\')
            c = -1; /* the next byte is escaped: it cannot close the quote */
    } else if (c == '!') {
        s->comment = 1;
    } else if ((c == '\'' || c == '"') && starts_word(s->prev)) {
        s->quote = c;
    } else if (c == '[') {
        s->depth++;
    } else if (c == ']' && --s->depth < 0) {
        s->unbalanced = 1;
    }
    s->prev = c;
}

int wide_mark(const unsigned char *b, ssize_t n)
{
    return n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}

} // namespace

int txt_checkold(int fd, char *why, int size)
{
    scan s;
    memset(&s, 0, sizeof s);
    unsigned char buf[8192];
    off_t at = 0;
    int escaped = 0;
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0; /* the reader will say what is wrong */
        if (n == 0)
            break;
        if (at == 0 && wide_mark(buf, n))
            return 0;
        for (ssize_t i = 0; i < n && !s.wide && !s.unbalanced; i++) {
            if (escaped) {
                escaped = 0;
                s.prev = buf[i];
                continue;
            }
            step(&s, buf[i]);
            escaped = s.prev == -1;
        }
        if (s.wide)
            return 0;
        if (s.unbalanced) {
            snprintf(why, (size_t)size, "`[' expected");
            return 1;
        }
        at += n;
    }
    if (s.depth > 0) {
        snprintf(why, (size_t)size, "`]' expected");
        return 1;
    }
    return 0;
}
