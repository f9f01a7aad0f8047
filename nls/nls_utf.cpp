/*
 * The UTF-16 and UTF-32 codecs, in both byte orders. Each direction is one
 * body that takes the byte order as a constant; the four exported wrappers
 * fix it, so the compiler builds a specialised loop for each.
 *
 * Decoders take whole units; a trailing partial unit is incomplete under
 * TNLS_CODEC_MORE and otherwise one invalid character. A UTF-16 high
 * surrogate must be followed by a low one; a lone surrogate (or, in UTF-32,
 * a surrogate or a value above U+10FFFF) is invalid and consumes one unit.
 * Encoders round the output end down to whole units counted from where the
 * output cursor stands, and write a surrogate pair only when both fit.
 */
#include "nls_utf8.h"

#include <stdint.h>
#include <string.h>

// Building the value byte by byte needs no alignment and gives the same result on either kind of
// host. Bytes 20 AC read with be set give 0x20AC, and with be clear 0xAC20. The caller must have
// checked that two bytes remain.
static NLS_ALWAYS_INLINE unsigned rd16(const unsigned char *p, int be)
{
    return be ? (unsigned)p[0] << 8 | p[1] : (unsigned)p[1] << 8 | p[0];
}

static NLS_ALWAYS_INLINE unsigned rd32(const unsigned char *p, int be)
{
    // The cast comes before each wide shift because a byte of 0x80 or more, promoted to int and
    // shifted by 24, would run into the sign bit.
    return be ? (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3]
              : (unsigned)p[3] << 24 | (unsigned)p[2] << 16 | (unsigned)p[1] << 8 | p[0];
}

// Swaps only when the wanted order differs from the host's, then copies with memcpy because p may
// be unaligned. Only the low 16 bits of u survive, so callers split code points above U+FFFF into
// surrogates first.
static NLS_ALWAYS_INLINE void wr16(unsigned char *p, unsigned u, int be)
{
    uint16_t v = (uint16_t)u;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (be) v = __builtin_bswap16(v);
#else
    if (!be) v = __builtin_bswap16(v);
#endif
    memcpy(p, &v, 2);
}

static NLS_ALWAYS_INLINE void wr32(unsigned char *p, unsigned u, int be)
{
    p[be ? 0 : 3] = (unsigned char)(u >> 24);
    p[be ? 1 : 2] = (unsigned char)(u >> 16);
    p[be ? 2 : 1] = (unsigned char)(u >> 8);
    p[be ? 3 : 0] = (unsigned char)u;
}

/* The output end usable for units of size unit: whole units from d on. */
static NLS_ALWAYS_INLINE unsigned char *unit_end(unsigned char *d, char *outend, int unit)
{
    ptrdiff_t room = (unsigned char *)outend - d;
    // The mask rounds down and works only for powers of two; the callers pass 2 and 4. With 7
    // bytes of room and unit 2, 7 & ~1 leaves 6. Without room the result is d itself, so the
    // encoders see an empty output and not a negative one.
    return room > 0 ? d + (room & ~(ptrdiff_t)(unit - 1)) : d;
}

/* Writes the code point of a decoded unit, or U+00B7 for cp ~0u; 0 when
 * it does not fit. */
static NLS_ALWAYS_INLINE int put_decoded(unsigned char **pd, unsigned char *oend, unsigned cp)
{
    unsigned char *d = *pd;
    // ~0u lies above U+10FFFF, so it cannot clash with a real code point. When 0 is returned, *pd
    // is untouched and the caller can leave the input unit unread.
    if (cp == ~0u) {
        if (oend - d < 2) return 0;
        d[0] = NLS_DOT_1;
        d[1] = NLS_DOT_2;
        *pd = d + 2;
        return 1;
    }
    if (oend - d < nls_u8size(cp)) return 0;
    *pd = d + nls_u8put(cp, d);
    return 1;
}

// Each pass settles cp and used first, writes next, and advances s last. Whatever ends the loop,
// the cursors handed back therefore stand on a character boundary, with the unit that stopped it
// still unread.
static NLS_ALWAYS_INLINE int utf16_decode(const char **in, const char *inend, char **out,
                                          char *outend, int flags, int be)
{
    const unsigned char *s = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *d = (unsigned char *)*out, *oend = (unsigned char *)outend;
    int res = TNLS_CODEC_DONE;
    while (s < end) {
        ptrdiff_t left = end - s;
        unsigned cp = ~0u;
        int used = left < 2 ? 1 : 2;
        if (left >= 2) {
            unsigned u = rd16(s, be);
            // The ASCII shortcut also needs room for one byte. With the output full, control falls
            // through to put_decoded, which reports the lack of space.
            if (u < 0x80 && d < oend) {
                *d++ = (unsigned char)u;
                s += 2;
                continue;
            }
            // The mask catches D800 to DFFF in one test. A low surrogate met here has no high one
            // before it, so it passes both branches with cp still ~0u and used at 2.
            if ((u & 0xF800) != 0xD800) {
                cp = u;
            } else if (u < 0xDC00) {
                if (left >= 4) {
                    unsigned low = rd16(s + 2, be);
                    // If the next unit is not a low surrogate, used stays 2 and that unit is read
                    // again on its own: D800 0041 yields one replacement and then the letter A.
                    if ((low & 0xFC00) == 0xDC00) {
                        // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                        cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                        used = 4;
                    }
                } else if (flags & TNLS_CODEC_MORE) {
                    res = TNLS_CODEC_INCOMPLETE;
                    break;
                }
            }
        } else if (flags & TNLS_CODEC_MORE) {
            res = TNLS_CODEC_INCOMPLETE;
            break;
        }
        // This comes before the room check, so strict mode reports an invalid unit even when the
        // output is full.
        if (cp == ~0u && (flags & TNLS_CODEC_STRICT)) {
            res = TNLS_CODEC_INVALID;
            break;
        }
        if (!put_decoded(&d, oend, cp)) {
            res = TNLS_CODEC_FULL;
            break;
        }
        s += used;
    }
    *in = (const char *)s;
    *out = (char *)d;
    return res;
}

/* Widens the ASCII run at *ps into 16-bit units, as far as input and
 * output allow. */
static NLS_ALWAYS_INLINE void ascii_widen16(const unsigned char **ps, const unsigned char *end,
                                            unsigned char **pd, unsigned char *oend, int be)
{
    const unsigned char *s = *ps;
    unsigned char *d = *pd;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    // Sixteen input bytes become 32 output bytes, so both sides are checked before each block.
    while (end - s >= 16 && oend - d >= 32) {
        __m128i v = _mm_loadu_si128((const __m128i *)s);
        // A byte with its high bit set somewhere in the block ends the fast loop; the scalar loop
        // below still converts the ASCII bytes ahead of it.
        if (_mm_movemask_epi8(v)) break;
        // Interleaving with zero widens each byte, and the operand order sets the byte order: 41
        // becomes 00 41 when be is set and 41 00 otherwise.
        __m128i lo = be ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
        __m128i hi = be ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero);
        _mm_storeu_si128((__m128i *)d, lo);
        _mm_storeu_si128((__m128i *)(d + 16), hi);
        s += 16;
        d += 32;
    }
#endif
    while (s < end && *s < 0x80 && oend - d >= 2) {
        wr16(d, *s++, be);
        d += 2;
    }
    *ps = s;
    *pd = d;
}

/* The bulk of a conversion into UTF-16: runs while every character lies
 * wholly before end and surely fits (a UTF-8 byte never gives more than
 * two output bytes), so no cut or room check is needed. Returns 1 when it
 * stops at an invalid unit under the strict flag. */
static NLS_ALWAYS_INLINE int utf16_encode_bulk(const unsigned char **ps, const unsigned char *end,
                                               unsigned char **pd, unsigned char *oend,
                                               int strict, int be)
{
    const unsigned char *s = *ps;
    unsigned char *d = *pd;
    // While s is below limit, at least six input bytes remain, enough for a four-byte character,
    // and at least four output units, enough for a surrogate pair. With 20 input bytes and 40
    // output bytes, left is 15, units is 17 and count is 15.
    ptrdiff_t left = end - s - 5, units = (oend - d) / 2 - 3;
    ptrdiff_t count = left < units ? left : units;
    // Short buffers skip the bulk loop entirely and are left to the checked loop in utf16_encode.
    if (count <= 0) return 0;
    const unsigned char *limit = s + count;
    int stopped = 0;
    while (s < limit) {
        unsigned c = *s;
        if (c < 0x80) {
#ifdef __SSE2__
            if (limit - s >= 16) {
                __m128i v = _mm_loadu_si128((const __m128i *)s);
                if (!_mm_movemask_epi8(v)) {
                    const __m128i zero = _mm_setzero_si128();
                    __m128i lo = be ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
                    __m128i hi = be ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero);
                    _mm_storeu_si128((__m128i *)d, lo);
                    _mm_storeu_si128((__m128i *)(d + 16), hi);
                    s += 16;
                    d += 32;
                    continue;
                }
            }
#endif
            wr16(d, c, be);
            d += 2;
            s++;
            continue;
        }
        unsigned cp;
        // Passing 0 for more rules out a result of 0, which would leave s standing still in this
        // loop.
        int n = nls_u8read(s, end, 0, &cp);
        if (n < 0) {
            if (strict) {
                stopped = 1;
                break;
            }
            cp = NLS_QUESTION;
            // The negated length is how many bytes the one question mark replaces. E2 82 41 gives
            // -2, so two bytes are skipped and 41 is read next.
            n = -n;
        }
        if (cp < 0x10000) {
            wr16(d, cp, be);
            d += 2;
        } else {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, make D83D and the lower ten, 0x200,
            // make DE00.
            cp -= 0x10000;
            wr16(d, 0xD800 | (cp >> 10), be);
            wr16(d + 2, 0xDC00 | (cp & 0x3FF), be);
            d += 4;
        }
        s += n;
    }
    *ps = s;
    *pd = d;
    return stopped;
}

static NLS_ALWAYS_INLINE int utf16_encode(const char **in, const char *inend, char **out,
                                          char *outend, int flags, int be)
{
    const unsigned char *s = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *d = (unsigned char *)*out, *oend = unit_end(d, outend, 2);
    int more = flags & TNLS_CODEC_MORE, res = TNLS_CODEC_DONE;
    // The bulk pass moves s and d itself. The loop below finishes what it left near either end,
    // where a character may be cut or lack room.
    if (utf16_encode_bulk(&s, end, &d, oend, flags & TNLS_CODEC_STRICT, be)) {
        *in = (const char *)s;
        *out = (char *)d;
        return TNLS_CODEC_INVALID;
    }
    while (s < end) {
        if (*s < 0x80) {
            const unsigned char *was = s;
            ascii_widen16(&s, end, &d, oend, be);
            // The byte at s is ASCII, so no progress can only mean that fewer than two output
            // bytes are left. Without this test the loop would never end.
            if (s != was) continue;
            res = TNLS_CODEC_FULL;
            break;
        }
        unsigned cp;
        int n = nls_u8read(s, end, more, &cp);
        // Zero comes back only when more is set. The cut character stays unread, so it can be
        // presented again together with its remaining bytes.
        if (n == 0) {
            res = TNLS_CODEC_INCOMPLETE;
            break;
        }
        if (n < 0) {
            if (flags & TNLS_CODEC_STRICT) {
                res = TNLS_CODEC_INVALID;
                break;
            }
            cp = NLS_QUESTION;
            n = -n;
        }
        if (cp < 0x10000) {
            if (oend - d < 2) {
                res = TNLS_CODEC_FULL;
                break;
            }
            wr16(d, cp, be);
            d += 2;
        } else {
            // Room for both halves is checked before either is written, so a full output never
            // ends in a lone high surrogate.
            if (oend - d < 4) {
                res = TNLS_CODEC_FULL;
                break;
            }
            cp -= 0x10000;
            wr16(d, 0xD800 | (cp >> 10), be);
            wr16(d + 2, 0xDC00 | (cp & 0x3FF), be);
            d += 4;
        }
        s += n;
    }
    *in = (const char *)s;
    *out = (char *)d;
    return res;
}

static NLS_ALWAYS_INLINE int utf32_decode(const char **in, const char *inend, char **out,
                                          char *outend, int flags, int be)
{
    const unsigned char *s = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *d = (unsigned char *)*out, *oend = (unsigned char *)outend;
    int res = TNLS_CODEC_DONE;
    while (s < end) {
        ptrdiff_t left = end - s;
        unsigned cp = ~0u;
        ptrdiff_t used = 4;
        if (left >= 4) {
            unsigned u = rd32(s, be);
            if (u < 0x80 && d < oend) {
                *d++ = (unsigned char)u;
                s += 4;
                continue;
            }
            // The mask keeps the bits above the low 16; a 16-bit mask such as 0xF800 would also
            // reject valid code points like U+1D800.
            if (u <= 0x10FFFF && (u & 0xFFFFF800) != 0xD800) cp = u;
        } else if (flags & TNLS_CODEC_MORE) {
            res = TNLS_CODEC_INCOMPLETE;
            break;
        } else {
            // The last one to three bytes are taken together as one invalid character, which
            // brings s exactly to end and not past it.
            used = left;
        }
        if (cp == ~0u && (flags & TNLS_CODEC_STRICT)) {
            res = TNLS_CODEC_INVALID;
            break;
        }
        if (!put_decoded(&d, oend, cp)) {
            res = TNLS_CODEC_FULL;
            break;
        }
        s += used;
    }
    *in = (const char *)s;
    *out = (char *)d;
    return res;
}

static NLS_ALWAYS_INLINE int utf32_encode(const char **in, const char *inend, char **out,
                                          char *outend, int flags, int be)
{
    const unsigned char *s = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *d = (unsigned char *)*out, *oend = unit_end(d, outend, 4);
    int more = flags & TNLS_CODEC_MORE, res = TNLS_CODEC_DONE;
    while (s < end) {
        unsigned cp;
        int n = nls_u8read(s, end, more, &cp);
        if (n == 0) {
            res = TNLS_CODEC_INCOMPLETE;
            break;
        }
        if (n < 0) {
            if (flags & TNLS_CODEC_STRICT) {
                res = TNLS_CODEC_INVALID;
                break;
            }
            cp = NLS_QUESTION;
            n = -n;
        }
        // One check is enough because each character, replacements included, takes one four-byte
        // unit. It follows the read, so incomplete or strictly invalid input is reported ahead of
        // a full output.
        if (oend - d < 4) {
            res = TNLS_CODEC_FULL;
            break;
        }
        wr32(d, cp, be);
        d += 4;
        s += n;
    }
    *in = (const char *)s;
    *out = (char *)d;
    return res;
}

// The state argument is unused here and in the other wrappers: nothing is carried between calls
// except the cursors.
int nls_utf16le_decode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf16_decode(in, inend, out, outend, flags, 0);
}

// The byte order is fixed by the entry point and not detected. A leading FE FF is decoded as an
// ordinary U+FEFF.
int nls_utf16be_decode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf16_decode(in, inend, out, outend, flags, 1);
}

// An output of twice the input length is always enough, since no UTF-8 byte yields more than two
// bytes.
int nls_utf16le_encode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf16_encode(in, inend, out, outend, flags, 0);
}

int nls_utf16be_encode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf16_encode(in, inend, out, outend, flags, 1);
}

// The output can outgrow the input only through a one-byte tail, whose replacement takes two
// bytes.
int nls_utf32le_decode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf32_decode(in, inend, out, outend, flags, 0);
}

int nls_utf32be_decode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf32_decode(in, inend, out, outend, flags, 1);
}

// ASCII is the worst case for space, as each input byte becomes four.
int nls_utf32le_encode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf32_encode(in, inend, out, outend, flags, 0);
}

int nls_utf32be_encode(void *state, const char **in, const char *inend, char **out,
                       char *outend, int flags)
{
    return utf32_encode(in, inend, out, outend, flags, 1);
}
