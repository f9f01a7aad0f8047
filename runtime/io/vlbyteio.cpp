/*
 * Byte-level I/O on the current streams of a stream state: refilling and
 * flushing the 2048-byte buffer through the stream's transfer function, the
 * one-character text lookahead that reads CR LF as LF (a CR at the end of a
 * block waits in the pushback byte, index -1 of the buffer), line reading,
 * binary reads and skips, and buffered writes. Drivers always see whole
 * blocks of 2048 bytes on input and at most 2048 bytes per call on output.
 */
#include <string.h>

#include "vlstream.h"

static vlstream *cur_in(TRNMcontext *ctx)
{
    return vlgetstreamstate(ctx)->curin;
}

static vlstream *cur_out(TRNMcontext *ctx)
{
    return vlgetstreamstate(ctx)->curout;
}

/* ---- Buffers ------------------------------------------------------------ */

int fill_inbuf(TRNMcontext *ctx, vlstream *s)
{
    char *b = VLS_DATA(s);
    b[0] = 0;
    vldrvframe f;
    drvframe_enter(ctx, s, &f);
    int r = s->rw(ctx, s->handle, b, VLSTREAM_BUFSIZE);
    drvframe_leave(&f);
    s->position = 0;
    if (r < 0) {
        report_readfail(ctx, s);
        s->count = 0;
        b[0] = 0;
        return -1;
    }
    s->count = r > VLSTREAM_BUFSIZE ? VLSTREAM_BUFSIZE : r;
    if (s->count == 0)
        b[0] = 0;
    return 0;
}

int flush_outbuf(TRNMcontext *ctx, vlstream *s)
{
    if (s->mode & VLF_FAILED) {
        s->position = 0;
        return -1;
    }
    if (s->position <= 0)
        return 0;
    vldrvframe f;
    drvframe_enter(ctx, s, &f);
    int r = s->rw(ctx, s->handle, VLS_DATA(s), s->position);
    drvframe_leave(&f);
    if (r > 0) {
        s->position = 0;
        return 0;
    }
    report_writefail(ctx, s);
    return -1;
}

/* ---- Text lookahead ------------------------------------------------------- */

/* A CR was the last byte of the buffer: refill, and fold it with an LF at
 * the start of the new data, else keep it in the pushback byte. */
static int cr_at_end(TRNMcontext *ctx, vlstream *s)
{
    char *b = VLS_DATA(s);
    fill_inbuf(ctx, s);
    if (s->count > 0 && b[0] == '\n')
        return '\n';
    s->position = -1;
    b[-1] = '\r';
    return '\r';
}

int nextchar_stream(TRNMcontext *ctx, vlstream *s)
{
    char *b = VLS_DATA(s);
    if (s->position < s->count) {
        char c = b[s->position];
        if (c != '\r')
            return (signed char)c;
        s->position++;
        if (s->position < s->count) {
            if (b[s->position] == '\n')
                return '\n';
            s->position--;
            return '\r';
        }
        return cr_at_end(ctx, s);
    }
    fill_inbuf(ctx, s);
    if (s->count == 0)
        return 0;
    if (b[0] != '\r')
        return (signed char)b[0];
    if (s->count >= 2) {
        if (b[1] != '\n')
            return '\r';
        s->position = 1;
        return '\n';
    }
    s->position = 1;
    return cr_at_end(ctx, s);
}

int vlnextchar(TRNMcontext *ctx)
{
    vlstream *s = cur_in(ctx);
    return s ? nextchar_stream(ctx, s) : 0;
}

static int is_continuation(char c)
{
    return ((unsigned char)c & 0xC0) == 0x80;
}

int vlread_char(TRNMcontext *ctx, int *next)
{
    vlstream *s = cur_in(ctx);
    return s ? readchar_stream(ctx, s, next) : 0;
}

int readchar_stream(TRNMcontext *ctx, vlstream *s, int *next)
{
    /* A caller that did not look first gets the lookahead done here, so the
     * position is never past the valid bytes. */
    if (s->position >= s->count)
        nextchar_stream(ctx, s);
    char c = 0;
    if (s->position < s->count) {
        c = VLS_DATA(s)[s->position];
        s->position++;
        if (c == '\n') {
            s->line++;
            s->column = 0;
        } else if (!is_continuation(c)) {
            s->column++;
        }
    }
    if (next)
        *next = nextchar_stream(ctx, s);
    return (signed char)c;
}

/* ---- Lines ---------------------------------------------------------------- */

/* The byte at the position, refilling when the buffer is used up; 0 at the
 * end of the data. */
static int peek_byte(TRNMcontext *ctx, vlstream *s)
{
    if (s->position >= s->count) {
        fill_inbuf(ctx, s);
        if (s->count == 0)
            return -1;
    }
    return (unsigned char)VLS_DATA(s)[s->position];
}

int vlfgetsl(TRNMcontext *ctx, char *buf, int size)
{
    vlstream *s = cur_in(ctx);
    if (!s || size < 1)
        return 0;
    if (peek_byte(ctx, s) <= 0)
        return 0;
    if (size == 1) { /* no room for a byte: nothing is consumed */
        buf[0] = 0;
        return 0;
    }
    int n = 0;
    while (n < size - 1) {
        int c = peek_byte(ctx, s);
        if (c < 0) {
            buf[n] = 0;
            s->column += n - 1;
            return n;
        }
        s->position++;
        buf[n++] = (char)c;
        if (c == '\n')
            break;
    }
    int folded = 0;
    if (buf[n - 1] == '\r' && peek_byte(ctx, s) == '\n') {
        buf[n - 1] = '\n';
        s->position++;
        folded = 1;
    }
    if (buf[n - 1] == '\n') {
        /* Only a CR stored before the LF belongs to this line: an empty
         * line has no byte before its LF. */
        if (!folded && n >= 2 && buf[n - 2] == '\r') {
            buf[n - 2] = '\n';
            n--;
        }
        s->line++;
        s->column = 0;
    } else {
        s->column += n - 1;
    }
    buf[n] = 0;
    return n;
}

char *vlfgets(TRNMcontext *ctx, char *buf, int size)
{
    return vlfgetsl(ctx, buf, size) > 0 ? buf : nullptr;
}

int vlfeof(TRNMcontext *ctx)
{
    vlstream *s = cur_in(ctx);
    if (!s)
        return -1;
    if (s->position < s->count)
        return 0;
    if (s->count == 0 && VLS_DATA(s)[0] == 0)
        return 1;
    if (fill_inbuf(ctx, s) < 0 || s->count == 0)
        return 1;
    return 0;
}

/* ---- Binary input ----------------------------------------------------------- */

int vlread_bytes(TRNMcontext *ctx, void *buf, int length)
{
    vlstream *s = cur_in(ctx);
    if (!s)
        return -1;
    if (length <= 0)
        return 0;
    char *out = (char *)buf;
    if (s->count - s->position <= 0) {
        if (fill_inbuf(ctx, s) < 0)
            return -1;
        if (s->count == 0)
            return 0;
    }
    int done = 0;
    while (s->count - s->position < length - done) {
        int n = s->count - s->position;
        memcpy(out + done, VLS_DATA(s) + s->position, (size_t)n);
        done += n;
        s->column += n;
        s->position = s->count;
        if (fill_inbuf(ctx, s) < 0)
            return -1;
        if (s->count == 0)
            return done;
    }
    int n = length - done;
    memcpy(out + done, VLS_DATA(s) + s->position, (size_t)n);
    s->position += n;
    s->column += n;
    return length;
}

/* Skip by reading and dropping blocks (drivers that cannot skip). */
static int skip_by_reading(TRNMcontext *ctx, vlstream *s, int count)
{
    for (;;) {
        if (fill_inbuf(ctx, s) < 0) {
            s->position = s->count = 0;
            return -1;
        }
        if (s->count == 0)
            return 0;
        if (s->count >= count) {
            s->position = count;
            s->column += count;
            return 0;
        }
        s->column += s->count;
        count -= s->count;
        s->position = s->count;
    }
}

int vlskip_bytes(TRNMcontext *ctx, int count)
{
    vlstream *s = cur_in(ctx);
    if (!s)
        return -1;
    int left = s->count - s->position;
    if (left >= count) {
        if (count > 0) {
            s->position += count;
            s->column += count;
        }
        return 0;
    }
    s->column += left;
    count -= left;
    s->position = s->count;
    if (s->skip) {
        vldrvframe f;
        drvframe_enter(ctx, s, &f);
        int r = s->skip(ctx, s->handle, count);
        drvframe_leave(&f);
        if (r != -2) {
            if (r < 0) {
                report_readfail(ctx, s);
                return -1;
            }
            return r;
        }
    }
    s->skip = nullptr;
    return skip_by_reading(ctx, s, count);
}

/* ---- Output ------------------------------------------------------------------- */

int write_stream(TRNMcontext *ctx, vlstream *s, const void *bytes, int length)
{
    const char *in = (const char *)bytes;
    char *b = VLS_DATA(s);
    if (length <= 0)
        return 0;
    int room = VLSTREAM_BUFSIZE - s->position;
    if (length < room) {
        memcpy(b + s->position, in, (size_t)length);
        s->position += length;
        return 0;
    }
    if (s->position > 0) {
        memcpy(b + s->position, in, (size_t)room);
        s->position = VLSTREAM_BUFSIZE;
        in += room;
        length -= room;
        if (flush_outbuf(ctx, s) < 0)
            return -1;
    }
    while (length > VLSTREAM_BUFSIZE) {
        memcpy(b, in, VLSTREAM_BUFSIZE);
        s->position = VLSTREAM_BUFSIZE;
        if (flush_outbuf(ctx, s) < 0)
            return -1;
        in += VLSTREAM_BUFSIZE;
        length -= VLSTREAM_BUFSIZE;
    }
    memcpy(b, in, (size_t)length);
    s->position = length;
    return 0;
}

int vlwrite_bytes(TRNMcontext *ctx, const void *bytes, int length)
{
    vlstream *s = cur_out(ctx);
    return s ? write_stream(ctx, s, bytes, length) : -1;
}

int vlwrite_flush(TRNMcontext *ctx)
{
    vlstream *s = cur_out(ctx);
    if (!s)
        return 1;
    if (s->position <= 0)
        return 0;
    return flush_outbuf(ctx, s);
}
