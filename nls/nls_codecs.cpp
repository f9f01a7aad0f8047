/*
 * The built-in encodings: the table of the ten entries with ids 0-9, the
 * UTF-8 lead-byte tables every codec reads UTF-8 with, the UTF-8 codec (a
 * validating copy that serves both directions) and the RAW codec (a plain
 * copy). The UTF-16/UTF-32 codecs are in nls_utf.cpp, the single-byte ones
 * in nls_bytecodecs.cpp.
 *
 * Every codec follows one contract: it converts from *in up to inend into
 * *out up to outend, never reading at or past inend nor writing at or past
 * outend, advances both cursors past what it consumed and wrote, and returns
 * TNLS_CODEC_DONE (all input consumed), TNLS_CODEC_INCOMPLETE (flag
 * TNLS_CODEC_MORE set and the input ends inside a character, left
 * unconsumed), TNLS_CODEC_FULL (the next character does not fit) or
 * TNLS_CODEC_INVALID (flag TNLS_CODEC_STRICT set and an invalid or
 * unmappable character met, left unconsumed). Without the strict flag every
 * such character is replaced: by U+00B7 in UTF-8 output, by a question mark
 * in any other. Codecs keep no state and allocate nothing.
 */
#include "nls_utf8.h"

#include <string.h>

#define X4(...) __VA_ARGS__, __VA_ARGS__, __VA_ARGS__, __VA_ARGS__
#define X16(...) X4(__VA_ARGS__), X4(__VA_ARGS__), X4(__VA_ARGS__), X4(__VA_ARGS__)
#define X64(...) X16(__VA_ARGS__), X16(__VA_ARGS__), X16(__VA_ARGS__), X16(__VA_ARGS__)

/* Classic count of continuation bytes announced by a lead byte. */
const unsigned char nls_utf8_trail[256] = {
    X64(0), X64(0), X64(0),          /* 00-BF */
    X16(1), X16(1),                  /* C0-DF */
    X16(2),                          /* E0-EF */
    X4(3), X4(3), X4(4), X4(5),      /* F0-F7, F8-FB, FC-FF */
};

#define ASC {1, 0, 0, 0}
#define BAD(t) {0, 0, 0, t}
#define C2 {2, 0x80, 0x3F, 1}
#define E1 {3, 0x80, 0x3F, 2}
#define F1 {4, 0x80, 0x3F, 3}

/* Well-formed lengths and second-byte ranges (Unicode table 3-7). */
const nlsu8lead nls_utf8_lead[256] = {
    X64(ASC), X64(ASC),              /* 00-7F */
    X64(BAD(0)),                     /* 80-BF */
    BAD(1), BAD(1), C2, C2, X4(C2), X4(C2), X4(C2), /* C0-CF */
    X16(C2),                         /* D0-DF */
    {3, 0xA0, 0x1F, 2}, E1, E1, E1, X4(E1), X4(E1), E1, /* E0-EC */
    {3, 0x80, 0x1F, 2}, E1, E1,      /* ED-EF */
    {4, 0x90, 0x2F, 3}, F1, F1, F1, {4, 0x80, 0x0F, 3}, /* F0-F4 */
    BAD(3), BAD(3), BAD(3),          /* F5-F7 */
    X4(BAD(4)), X4(BAD(5)),          /* F8-FF */
};

int nls_utf8_valid(const char *text, int length)
{
    if (length < 0) return 0;
    const unsigned char *s = (const unsigned char *)text, *end = s + length;
    while (s < end) {
        if (*s < 0x80) {
            s++;
            continue;
        }
        unsigned cp;
        int n = nls_u8read(s, end, 0, &cp);
        if (n <= 0) return 0;
        s += n;
    }
    return 1;
}

int nls_utf8_codec(void *state, const char **in, const char *inend, char **out,
                   char *outend, int flags)
{
    const unsigned char *s = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *d = (unsigned char *)*out, *oend = (unsigned char *)outend;
    int more = flags & TNLS_CODEC_MORE, res = TNLS_CODEC_DONE;
    while (s < end) {
        if (*s < 0x80) {
            const unsigned char *was = s;
            nls_ascii_copy(&s, end, &d, oend);
            if (s != was) continue;
            res = TNLS_CODEC_FULL;
            break;
        }
        unsigned cp;
        int n = nls_u8read(s, end, more, &cp);
        if (n == 0) {
            res = TNLS_CODEC_INCOMPLETE;
            break;
        }
        if (n > 0) {
            if (oend - d < n) {
                res = TNLS_CODEC_FULL;
                break;
            }
            memcpy(d, s, n);
            d += n;
            s += n;
            continue;
        }
        if (flags & TNLS_CODEC_STRICT) {
            res = TNLS_CODEC_INVALID;
            break;
        }
        if (oend - d < 2) {
            res = TNLS_CODEC_FULL;
            break;
        }
        d[0] = NLS_DOT_1;
        d[1] = NLS_DOT_2;
        d += 2;
        s -= n;
    }
    *in = (const char *)s;
    *out = (char *)d;
    return res;
}

int nls_raw_codec(void *state, const char **in, const char *inend, char **out,
                  char *outend, int flags)
{
    ptrdiff_t have = inend - *in, room = outend - *out;
    ptrdiff_t n = have < room ? have : room;
    if (n > 0) {
        memcpy(*out, *in, n);
        *in += n;
        *out += n;
    }
    return *in < inend ? TNLS_CODEC_FULL : TNLS_CODEC_DONE;
}

nlsenc nls_builtin[NLS_BUILTIN_COUNT] = {
    {"UTF-8", nls_utf8_codec, nls_utf8_codec, 0},
    {"UTF-16LE", nls_utf16le_decode, nls_utf16le_encode, 0},
    {"UTF-16BE", nls_utf16be_decode, nls_utf16be_encode, 0},
    {"UTF-32LE", nls_utf32le_decode, nls_utf32le_encode, 0},
    {"UTF-32BE", nls_utf32be_decode, nls_utf32be_encode, 0},
    {"RAW", nls_raw_codec, nls_raw_codec, 0},
    {"US-ASCII", nls_ascii_decode, nls_ascii_encode, 0},
    {"ISO8859-1", nls_latin1_decode, nls_latin1_encode, 0},
    {"ISO8859-15", nls_latin9_decode, nls_latin9_encode, 0},
    {"CP1252", nls_cp1252_decode, nls_cp1252_encode, 0},
};
