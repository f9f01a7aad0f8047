/*
 * Reading and writing one UTF-8 character, shared by every built-in codec:
 * each encoder reads UTF-8 and each decoder writes it. The reader follows
 * the Unicode table of well-formed sequences and, on ill-formed input,
 * measures the maximal subpart that one replacement character stands for.
 * Everything here is inline because it sits in the codecs' inner loops.
 */
#ifndef VORLA_NLS_UTF8_H
#define VORLA_NLS_UTF8_H

#include "nls_internal.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif

/* What a lead byte says: len is the length of a well-formed sequence it
 * starts (1 for ASCII, 0 when it starts none); the second byte is in range
 * when (unsigned char)(b - lo) <= span; trail is the classic count of
 * continuation bytes, which decides when a cut character is incomplete. */
typedef struct nlsu8lead {
    unsigned char len, lo, span, trail;
} nlsu8lead;

extern const nlsu8lead nls_utf8_lead[256];

#define NLS_ALWAYS_INLINE inline __attribute__((always_inline))

/* The replacements: U+00B7 written by decoders and the UTF-8 codec, the
 * question mark written by encoders. */
#define NLS_DOT_1 0xC2
#define NLS_DOT_2 0xB7
#define NLS_QUESTION 0x3F

/* Reads the character at s (s < end). Returns its length and sets *cp when
 * it is well formed; returns minus the length of the maximal ill-formed
 * subpart otherwise; returns 0 when more is set and fewer bytes remain than
 * the lead announces by the classic table (unless it announces five). */
static NLS_ALWAYS_INLINE int nls_u8read(const unsigned char *s, const unsigned char *end,
                                        int more, unsigned *cp)
{
    unsigned c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    const nlsu8lead *ld = &nls_utf8_lead[c];
    ptrdiff_t left = end - s;
    /* The common whole two- and three-byte characters first; a character
     * cut by end cannot reach these. */
    if (ld->len == 2 && left >= 2) {
        if ((s[1] & 0xC0) != 0x80) return -1;
        *cp = ((c & 0x1F) << 6) | (s[1] & 0x3F);
        return 2;
    }
    if (ld->len == 3 && left >= 3) {
        if ((unsigned char)(s[1] - ld->lo) > ld->span) return -1;
        if ((s[2] & 0xC0) != 0x80) return -2;
        *cp = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        return 3;
    }
    if (more && left <= ld->trail && ld->trail < 5) return 0;
    if (ld->len == 0 || left < 2) return -1;
    unsigned c1 = s[1];
    if ((unsigned char)(c1 - ld->lo) > ld->span) return -1;
    if (ld->len == 2) {
        *cp = ((c & 0x1F) << 6) | (c1 & 0x3F);
        return 2;
    }
    if (left < 3) return -2;
    unsigned c2 = s[2];
    if ((c2 & 0xC0) != 0x80) return -2;
    if (ld->len == 3) {
        *cp = ((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
        return 3;
    }
    if (left < 4) return -3;
    unsigned c3 = s[3];
    if ((c3 & 0xC0) != 0x80) return -3;
    *cp = ((c & 0x07) << 18) | ((c1 & 0x3F) << 12) | ((c2 & 0x3F) << 6) | (c3 & 0x3F);
    return 4;
}

/* Length of the UTF-8 form of a code point (at most U+10FFFF). */
static inline int nls_u8size(unsigned cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

/* Writes the UTF-8 form of cp at d; returns its length. */
static inline int nls_u8put(unsigned cp, unsigned char *d)
{
    if (cp < 0x80) {
        d[0] = (unsigned char)cp;
        return 1;
    }
    if (cp < 0x800) {
        d[0] = (unsigned char)(0xC0 | (cp >> 6));
        d[1] = (unsigned char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        d[0] = (unsigned char)(0xE0 | (cp >> 12));
        d[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        d[2] = (unsigned char)(0x80 | (cp & 0x3F));
        return 3;
    }
    d[0] = (unsigned char)(0xF0 | (cp >> 18));
    d[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
    d[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    d[3] = (unsigned char)(0x80 | (cp & 0x3F));
    return 4;
}

/* Copies the run of ASCII bytes at *ps to *pd, as far as input and output
 * allow, advancing both cursors. */
static NLS_ALWAYS_INLINE void nls_ascii_copy(const unsigned char **ps,
                                             const unsigned char *end, unsigned char **pd,
                                             unsigned char *oend)
{
    const unsigned char *s = *ps;
    unsigned char *d = *pd;
    ptrdiff_t n = end - s < oend - d ? end - s : oend - d;
    const unsigned char *stop = s + (n > 0 ? n : 0);
#ifdef __SSE2__
    while (stop - s >= 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)s);
        int high = _mm_movemask_epi8(v);
        if (high) {
            stop = s + __builtin_ctz(high);
            break;
        }
        _mm_storeu_si128((__m128i *)d, v);
        s += 16;
        d += 16;
    }
#endif
    while (s < stop && *s < 0x80) *d++ = *s++;
    *ps = s;
    *pd = d;
}

/* The codecs of the built-in entries, by file. */
int nls_utf8_codec(void *, const char **, const char *, char **, char *, int);
int nls_raw_codec(void *, const char **, const char *, char **, char *, int);
int nls_utf16le_decode(void *, const char **, const char *, char **, char *, int);
int nls_utf16le_encode(void *, const char **, const char *, char **, char *, int);
int nls_utf16be_decode(void *, const char **, const char *, char **, char *, int);
int nls_utf16be_encode(void *, const char **, const char *, char **, char *, int);
int nls_utf32le_decode(void *, const char **, const char *, char **, char *, int);
int nls_utf32le_encode(void *, const char **, const char *, char **, char *, int);
int nls_utf32be_decode(void *, const char **, const char *, char **, char *, int);
int nls_utf32be_encode(void *, const char **, const char *, char **, char *, int);
int nls_ascii_decode(void *, const char **, const char *, char **, char *, int);
int nls_ascii_encode(void *, const char **, const char *, char **, char *, int);
int nls_latin1_decode(void *, const char **, const char *, char **, char *, int);
int nls_latin1_encode(void *, const char **, const char *, char **, char *, int);
int nls_latin9_decode(void *, const char **, const char *, char **, char *, int);
int nls_latin9_encode(void *, const char **, const char *, char **, char *, int);
int nls_cp1252_decode(void *, const char **, const char *, char **, char *, int);
int nls_cp1252_encode(void *, const char **, const char *, char **, char *, int);

#endif
