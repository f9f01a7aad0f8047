/*
 * Conversion streams: a stream sits between a byte channel and a user of
 * UTF-8 text. A write stream converts UTF-8 into its encoding and hands the
 * bytes to the channel; a read stream pulls channel bytes, converts them into
 * UTF-8 and hands the text out. The stream writes and detects byte-order
 * marks, keeps characters that are split across calls, can give back text it
 * delivered but the caller did not use, and can change its encoding in the
 * middle. A stream costs one allocation: its buffer follows the record.
 */
#include <stdlib.h>
#include <string.h>

#include "nls_internal.h"

enum {
    CONV_READBUF = 2048, /* unconverted channel bytes a read stream keeps */
    CONV_WRITEBUF = 8,   /* pending bytes of a split UTF-8 character */
    CONV_LOCALOUT = 2048 /* output chunk of one write */
};

enum {
    ST_MARK_PENDING = 0, /* byte-order mark not yet handled */
    ST_NO_MARK = 1,      /* handled, none written or found */
    ST_MARK = 2,         /* a mark was written or found */
    ST_END = 3,          /* read: the channel reported its end */
    ST_CHANERR = 4,      /* read: the channel failed */
    ST_CONVERR = 5       /* read: a conversion error (final) */
};

struct nlsconv {
    int enc;           /* a real encoding id */
    int flags;         /* TNLS_CONV_* */
    int state;         /* ST_* */
    int bufsize;
    unsigned offset;   /* write: UTF-8 bytes consumed; read: channel bytes */
    void *handle;
    void *cstate;
    nlscodec codec;    /* encoder of a write stream, decoder of a read stream */
    TNLSchanfct chan;
    char *rpos, *epos; /* unconverted (read) or pending (write) bytes */
    char *buf;         /* bufsize bytes, just after the record */
    /* What the last read delivered, so that it can be given back. */
    char *base;        /* where its channel bytes start (after a skipped mark) */
    int lastlen;       /* UTF-8 bytes it delivered */
    int lastdirect;    /* 1 when a RAW read went straight into the caller's buffer */
    nlscodec lastcodec;
    void *lastcstate;
    int lastflags;
};

static int is_write(const nlsconv *s) { return (s->flags & TNLS_CONV_WRITE) != 0; }
static int strict_flag(const nlsconv *s) { return s->flags & TNLS_CONV_STRICT; }

static void take_codec(nlsconv *s, int id, const nlsenc *e)
{
    s->enc = id;
    s->cstate = e->state;
    s->codec = is_write(s) ? e->encode : e->decode;
}

TNLS_API nlsconv *TNLSopenconv(int enc, int flags, TNLSchanfct chan, void *handle)
{
    if (!chan || nls_beginuse() != 0)
        return NULL;
    int id = nls_realid(enc);
    nlsenc *e = id >= 0 ? nls_getenc(id) : NULL;
    int size = (flags & TNLS_CONV_WRITE) ? CONV_WRITEBUF : CONV_READBUF;
    nlsconv *s = e ? (nlsconv *)calloc(1, sizeof(nlsconv) + size) : NULL;
    if (!s) {
        nls_enduse();
        return NULL;
    }
    s->flags = flags;
    take_codec(s, id, e);
    s->state = ((flags & TNLS_CONV_NOBOM) || id == TNLS_ENC_RAW) ? ST_NO_MARK : ST_MARK_PENDING;
    s->bufsize = size;
    s->handle = handle;
    s->chan = chan;
    s->buf = (char *)(s + 1);
    s->rpos = s->epos = s->base = s->buf;
    return s;
}

/* ---- Writing ---------------------------------------------------------- */

/* Puts the mark of the stream's encoding at out; returns the new end. */
static char *put_mark(nlsconv *s, char *out)
{
    static const struct {
        int enc;
        unsigned char len, bytes[4];
    } marks[] = {
        {TNLS_ENC_UTF16LE, 2, {0xFF, 0xFE}},
        {TNLS_ENC_UTF16BE, 2, {0xFE, 0xFF}},
        {TNLS_ENC_UTF32LE, 4, {0xFF, 0xFE, 0x00, 0x00}},
        {TNLS_ENC_UTF32BE, 4, {0x00, 0x00, 0xFE, 0xFF}},
        {TNLS_ENC_UTF8, 3, {0xEF, 0xBB, 0xBF}},
    };
    for (const auto &m : marks) {
        if (m.enc != s->enc)
            continue;
        if (m.enc == TNLS_ENC_UTF8 && !(s->flags & TNLS_CONV_UTF8BOM))
            break;
        memcpy(out, m.bytes, m.len);
        s->state = ST_MARK;
        return out + m.len;
    }
    return out;
}

/* Hands out[0..end) to the channel; 1 when taken (or nothing to write). */
static int put_channel(void *ctx, nlsconv *s, char *out, char *end)
{
    return end == out || s->chan(ctx, s->handle, out, (int)(end - out)) > 0;
}

/* Completes the pending character from the text and converts it into *out.
 * Pending bytes always start at the buffer's start. */
static int convert_pending(nlsconv *s, const char **in, const char *end, char **out,
                           char *outend, int flags)
{
    int need = 1 + nls_utf8_trail[(unsigned char)s->buf[0]];
    while (s->epos - s->buf < need && s->epos - s->buf < s->bufsize && *in < end)
        *s->epos++ = *(*in)++;
    const char *p = s->buf;
    int r = s->codec(s->cstate, &p, s->epos, out, outend, flags);
    s->offset += (unsigned)(p - s->buf);
    size_t left = (size_t)(s->epos - p);
    memmove(s->buf, p, left);
    s->epos = s->buf + left;
    return r;
}

/* Converts the pending character. The bytes taken from the text to complete
 * it may turn out to start another incomplete character (the pending lead was
 * invalid): when all of them came from the text they go back to it, so the
 * rest of the text is converted, not dropped. Returns DONE when the text is
 * to be converted from *in, INCOMPLETE when the text ran out with bytes still
 * pending, else the codec's failure. */
static int write_pending(nlsconv *s, const char **in, const char *end, char **out,
                         char *outend, int flags)
{
    for (;;) {
        const char *before = *in;
        int r = convert_pending(s, in, end, out, outend, flags);
        if (r != TNLS_CODEC_INCOMPLETE || *in == end)
            return r;
        int kept = (int)(s->epos - s->buf);
        if (kept <= (int)(*in - before)) {
            *in -= kept;
            s->epos = s->buf;
            return TNLS_CODEC_DONE;
        }
    }
}

/* Keeps the unconverted tail of a write; 1, or -1 when it cannot be the
 * start of one character. */
static int keep_pending(nlsconv *s, const char *in, const char *end)
{
    if (end - in > 4)
        return -1;
    memcpy(s->buf, in, (size_t)(end - in));
    s->rpos = s->buf;
    s->epos = s->buf + (end - in);
    return 1;
}

/* RAW: the bytes go to the channel as they are, pending ones first (they are
 * left when the stream was switched to RAW in the middle of a character). */
static int write_raw(void *ctx, nlsconv *s, const char *text, int length)
{
    if (s->state == ST_MARK_PENDING)
        s->state = ST_NO_MARK;
    if (s->epos > s->buf) {
        if (!put_channel(ctx, s, s->buf, s->epos))
            return 0;
        s->offset += (unsigned)(s->epos - s->buf);
        s->epos = s->buf;
    }
    if (length == 0)
        return 1;
    if (s->chan(ctx, s->handle, (void *)text, length) <= 0)
        return 0;
    s->offset += (unsigned)length;
    return 1;
}

TNLS_API int TNLSconvwrite(void *ctx, nlsconv *s, const char *text, int length)
{
    if (!s || !is_write(s) || (length > 0 && !text))
        return -1;
    if (length <= 0 || !text) {
        text = "";
        length = 0;
    }
    if (s->enc == TNLS_ENC_RAW)
        return write_raw(ctx, s, text, length);
    int flags = (length > 0 ? TNLS_CODEC_MORE : 0) | strict_flag(s);
    char local[CONV_LOCALOUT];
    char *out = local, *outend = local + sizeof local;
    const char *in = text, *end = text + length;
    if (s->state == ST_MARK_PENDING) {
        s->state = ST_NO_MARK;
        out = put_mark(s, out);
    } else if (s->epos > s->buf) {
        int r = write_pending(s, &in, end, &out, outend, flags);
        if (r != TNLS_CODEC_DONE) {
            if (!put_channel(ctx, s, local, out))
                return 0;
            return r == TNLS_CODEC_INCOMPLETE ? 1 : -1;
        }
    }
    while (in < end || out > local) {
        const char *from = in;
        int r = s->codec(s->cstate, &in, end, &out, outend, flags);
        s->offset += (unsigned)(in - from);
        int progress = in > from || out > local;
        if (!put_channel(ctx, s, local, out))
            return 0;
        out = local;
        if (r == TNLS_CODEC_INVALID)
            return -1;
        if (r == TNLS_CODEC_INCOMPLETE)
            return keep_pending(s, in, end);
        if (r == TNLS_CODEC_FULL && !progress)
            return -1; /* a character the local buffer cannot hold */
    }
    return 1;
}

/* ---- Reading ---------------------------------------------------------- */

/* Moves the unconverted bytes to the buffer's start; the read that follows
 * delivers text from there. */
static void compact(nlsconv *s)
{
    size_t left = (size_t)(s->epos - s->rpos);
    if (left && s->rpos != s->buf)
        memmove(s->buf, s->rpos, left);
    s->rpos = s->base = s->buf;
    s->epos = s->buf + left;
    s->lastlen = 0;
    s->lastdirect = 0;
}

/* Looks for a byte-order mark in the first channel bytes. A mark selects the
 * built-in UTF encoding it names, whatever UTF encoding was declared. */
static void detect_mark(nlsconv *s, int got)
{
    s->state = ST_NO_MARK;
    if (got < 4 || s->enc < TNLS_ENC_UTF8 || s->enc > TNLS_ENC_UTF32BE)
        return;
    const unsigned char *b = (const unsigned char *)s->buf;
    int enc = -1, skip = 0;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        enc = TNLS_ENC_UTF32BE, skip = 4;
    else if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        enc = TNLS_ENC_UTF8, skip = 3;
    else if (b[0] == 0xFE && b[1] == 0xFF && (b[2] | b[3]))
        enc = TNLS_ENC_UTF16BE, skip = 2;
    else if (b[0] == 0xFF && b[1] == 0xFE && !(b[2] | b[3]))
        enc = TNLS_ENC_UTF32LE, skip = 4;
    else if (b[0] == 0xFF && b[1] == 0xFE)
        enc = TNLS_ENC_UTF16LE, skip = 2;
    if (enc < 0)
        return;
    take_codec(s, enc, &nls_builtin[enc]);
    s->state = ST_MARK;
    s->rpos += skip;
    s->base = s->rpos; /* a skipped mark is never delivered, nor given back */
    s->offset += (unsigned)skip;
}

/* Converts the unconverted bytes into buf; *produced gets the UTF-8 bytes. */
static int convert_out(nlsconv *s, char *buf, int room, int flags, int *produced)
{
    const char *in = s->rpos;
    char *out = buf;
    int r = s->codec(s->cstate, &in, s->epos, &out, buf + room, flags);
    s->offset += (unsigned)(in - s->rpos);
    s->rpos = (char *)in;
    s->lastcodec = s->codec;
    s->lastcstate = s->cstate;
    s->lastflags = flags;
    *produced = (int)(out - buf);
    return r;
}

/* After the channel ended or failed: the bytes left over are converted with
 * no more input to come; then the end (0) or the failure (-2) is reported. */
static int read_rest(nlsconv *s, char *buf, int room)
{
    int done = s->state == ST_END ? 0 : -2;
    if (s->rpos == s->epos)
        return done;
    int produced;
    int r = convert_out(s, buf, room, strict_flag(s), &produced);
    if (r == TNLS_CODEC_INVALID)
        s->state = ST_CONVERR;
    if (produced == 0)
        return r == TNLS_CODEC_INVALID || r == TNLS_CODEC_FULL ? -1 : done;
    s->lastlen = produced;
    return produced;
}

/* RAW with nothing buffered: the channel reads straight into buf. */
static int read_direct(void *ctx, nlsconv *s, char *buf, int room)
{
    int got = s->chan(ctx, s->handle, buf, room);
    if (got > room) {
        s->state = ST_CHANERR;
        return -2;
    }
    if (got <= 0) {
        s->state = got == 0 ? ST_END : ST_CHANERR;
        return got;
    }
    if (s->state == ST_MARK_PENDING)
        s->state = ST_NO_MARK; /* a mark is looked for only at the start */
    s->offset += (unsigned)got;
    s->lastlen = got;
    s->lastdirect = 1;
    return got;
}

/* Reads channel bytes into the free part of the buffer; 1 when some came,
 * 0 when the channel ended or failed (the state says which), 2 when the
 * buffer has no free part. */
static int fill(void *ctx, nlsconv *s)
{
    int room = s->bufsize - (int)(s->epos - s->buf);
    if (room <= 0)
        return 2;
    int got = s->chan(ctx, s->handle, s->epos, room);
    if (got <= 0 || got > room) {
        s->state = got == 0 ? ST_END : ST_CHANERR;
        return 0;
    }
    s->epos += got;
    if (s->state == ST_MARK_PENDING)
        detect_mark(s, got);
    return 1;
}

/* A read never answers 0 unless the text has ended: when the caller's room
 * cannot hold the next character it answers -1 and consumes nothing, so a
 * later read with more room goes on. */
TNLS_API int TNLSconvread(void *ctx, nlsconv *s, char *buf, int room)
{
    if (!s || is_write(s) || !buf || room <= 0)
        return -1;
    for (;;) {
        compact(s);
        if (s->state == ST_CONVERR)
            return -1;
        if (s->state == ST_END || s->state == ST_CHANERR)
            return read_rest(s, buf, room);
        if (s->enc == TNLS_ENC_RAW && s->rpos == s->epos)
            return read_direct(ctx, s, buf, room);
        int filled = fill(ctx, s);
        if (filled == 0)
            return read_rest(s, buf, room);
        int produced;
        int r = convert_out(s, buf, room, TNLS_CODEC_MORE | strict_flag(s), &produced);
        if (r == TNLS_CODEC_INVALID) {
            s->state = ST_CONVERR; /* reported now, or by the next read */
            if (produced == 0)
                return -1;
        } else if (produced == 0) {
            if (r == TNLS_CODEC_FULL)
                return -1; /* the caller's room is too small */
            if (filled == 2) {
                s->state = ST_CONVERR; /* a full buffer that makes no text */
                return -1;
            }
            continue; /* only part of a character, or only a mark, so far */
        }
        s->lastlen = produced;
        return produced;
    }
}

/* Only the first count bytes of the last read were used: the next read
 * starts with the first character not delivered within them. The cut must
 * fall between characters; the offset goes back by the bytes given back. */
TNLS_API int TNLSbackconvread(nlsconv *s, int count)
{
    if (!s || is_write(s))
        return 1;
    if (s->lastdirect)
        return count == s->lastlen ? 0 : 1;
    if (count < 1) {
        s->offset -= (unsigned)(s->rpos - s->base);
        s->rpos = s->base;
        s->lastlen = 0;
        return 0;
    }
    if (count > s->lastlen)
        return 1;
    if (count == s->lastlen)
        return 0;
    const char *in = s->base;
    char scratch[256];
    for (int left = count; left > 0;) {
        char *out = scratch;
        int limit = left < (int)sizeof scratch ? left : (int)sizeof scratch;
        int r = s->lastcodec(s->lastcstate, &in, s->epos, &out, scratch + limit, s->lastflags);
        int made = (int)(out - scratch);
        left -= made;
        if (made == 0 || (left > 0 && r != TNLS_CODEC_FULL))
            return 1;
    }
    s->offset -= (unsigned)(s->rpos - in);
    s->rpos = (char *)in;
    s->lastlen = count;
    return 0;
}

/* ---- Encoding, queries and closing ------------------------------------ */

TNLS_API int TNLSsetenc(nlsconv *s, int enc)
{
    if (!s)
        return -1;
    int id = nls_realid(enc);
    if (id < 0)
        return -1;
    if (id == s->enc)
        return 0;
    nlsenc *e = nls_getenc(id);
    if (!e)
        return -1;
    take_codec(s, id, e);
    return 0;
}

TNLS_API int TNLSgetenc(nlsconv *s, int *state)
{
    if (!s)
        return -1;
    if (state)
        *state = s->state;
    return s->enc;
}

TNLS_API void *TNLSgetfd(nlsconv *s) { return s ? s->handle : NULL; }

TNLS_API unsigned TNLSgetoffset(nlsconv *s) { return s ? s->offset : 0; }

/* Converts a write stream's pending bytes with no more input to come and
 * hands them to the channel; 0, or 1 on a conversion or channel failure. */
static int flush_pending(void *ctx, nlsconv *s)
{
    if (!is_write(s) || s->epos == s->buf)
        return 0;
    char out[64];
    char *o = out;
    const char *p = s->buf;
    int r = s->codec(s->cstate, &p, s->epos, &o, out + sizeof out, strict_flag(s));
    s->offset += (unsigned)(p - s->buf);
    int sent = put_channel(ctx, s, out, o);
    return r == TNLS_CODEC_DONE && sent ? 0 : 1;
}

TNLS_API int TNLScloseconv(void *ctx, nlsconv *s)
{
    if (!s)
        return 1;
    int res = flush_pending(ctx, s);
    free(s);
    nls_enduse();
    return res;
}
