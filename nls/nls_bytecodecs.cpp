/*
 * The single-byte built-in codecs: US-ASCII, ISO8859-1, ISO8859-15 and
 * CP1252. All four keep bytes 00-7F as the code points of the same value;
 * each is described by the code points of its bytes 80-FF (0 where the byte
 * is undefined) and by the list of its characters above U+00FF. A code
 * point 80-FF encodes as the byte of the same value exactly when that byte
 * decodes to it, so one table serves both directions.
 */
#include "nls_utf8.h"

// One encoding's map for both directions. The high array is indexed by byte minus 0x80 and must
// have 128 entries; 0 can mark a hole because no byte from 80 up stands for U+0000 here. Each wide
// pair must mirror an entry of high, or encoded text would decode to something else.
typedef struct nlsbytemap {
    const unsigned short *high;       /* code points of bytes 80-FF, 0 if undefined */
    const unsigned short (*wide)[2];  /* {code point above U+00FF, byte} */
    int nwide;
} nlsbytemap;

#define SEQ4(b) (b), (b) + 1, (b) + 2, (b) + 3
#define SEQ16(b) SEQ4(b), SEQ4((b) + 4), SEQ4((b) + 8), SEQ4((b) + 12)

// With every slot 0, bytes from 80 up are undefined when decoding, and no code point U+0080-U+00FF
// matches its own slot when encoding.
static const unsigned short ascii_high[128] = {0};

static const unsigned short latin1_high[128] = {
    SEQ16(0x80), SEQ16(0x90), SEQ16(0xA0), SEQ16(0xB0),
    SEQ16(0xC0), SEQ16(0xD0), SEQ16(0xE0), SEQ16(0xF0),
};

static const unsigned short latin9_high[128] = {
    SEQ16(0x80), SEQ16(0x90),
    0xA0, 0xA1, 0xA2, 0xA3, 0x20AC, 0xA5, 0x0160, 0xA7,
    0x0161, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0x017D, 0xB5, 0xB6, 0xB7,
    0x017E, 0xB9, 0xBA, 0xBB, 0x0152, 0x0153, 0x0178, 0xBF,
    SEQ16(0xC0), SEQ16(0xD0), SEQ16(0xE0), SEQ16(0xF0),
};

// The eight slots where latin9_high departs from identity, reversed. The characters they displace
// have no byte: U+00A4 finds 0x20AC in its slot and so is unmappable.
static const unsigned short latin9_wide[][2] = {
    {0x20AC, 0xA4}, {0x0160, 0xA6}, {0x0161, 0xA8}, {0x017D, 0xB4},
    {0x017E, 0xB8}, {0x0152, 0xBC}, {0x0153, 0xBD}, {0x0178, 0xBE},
};

// The holes are bytes 81, 8D, 8F, 90 and 9D; the other 27 of the first 32 slots each need a pair
// in cp1252_wide.
static const unsigned short cp1252_high[128] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
    SEQ16(0xA0), SEQ16(0xB0), SEQ16(0xC0), SEQ16(0xD0), SEQ16(0xE0), SEQ16(0xF0),
};

/* Ordered by frequency in ordinary text: punctuation first. */
static const unsigned short cp1252_wide[][2] = {
    {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x20AC, 0x80}, {0x2026, 0x85}, {0x2022, 0x95}, {0x201A, 0x82},
    {0x201E, 0x84}, {0x2020, 0x86}, {0x2021, 0x87}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x2122, 0x99}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98},
    {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x017D, 0x8E},
    {0x017E, 0x9E}, {0x0178, 0x9F},
};

static const nlsbytemap ascii_map = {ascii_high, 0, 0};
static const nlsbytemap latin1_map = {latin1_high, 0, 0};
// The last number must change together with the pair list: too small hides the final pairs from
// the encoder, too large reads past the array.
static const nlsbytemap latin9_map = {latin9_high, latin9_wide, 8};
static const nlsbytemap cp1252_map = {cp1252_high, cp1252_wide, 27};

// The local cursors move past a character only once it is stored, and they are written back
// however the loop ends, so a caller can resume exactly at the byte that stopped it.
static NLS_ALWAYS_INLINE int byte_decode(const nlsbytemap *map, const char **in,
                                         const char *inend, char **out, char *outend,
                                         int flags)
{
    const unsigned char *s = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *d = (unsigned char *)*out, *oend = (unsigned char *)outend;
    int res = TNLS_CODEC_DONE;
    while (s < end) {
        unsigned b = *s;
        if (b < 0x80) {
            const unsigned char *was = s;
            nls_ascii_copy(&s, end, &d, oend);
            // The byte at s is ASCII and inside the input, so no progress is taken to mean that
            // the output is full.
            if (s != was) continue;
            res = TNLS_CODEC_FULL;
            break;
        }
        unsigned cp = map->high[b - 0x80];
        if (cp == 0) {
            if (flags & TNLS_CODEC_STRICT) {
                res = TNLS_CODEC_INVALID;
                break;
            }
            // The replacement goes through the two-byte branch below and so gets the same room
            // check as a real character.
            cp = 0xB7;
        }
        // Two bytes reach up to U+07FF: CP1252 byte 8A gives U+0160, written as C5 A0. Larger
        // table values take three, as U+20AC does with E2 82 AC; 16-bit entries cannot need four.
        if (cp < 0x800) {
            if (oend - d < 2) {
                res = TNLS_CODEC_FULL;
                break;
            }
            d[0] = (unsigned char)(0xC0 | (cp >> 6));
            d[1] = (unsigned char)(0x80 | (cp & 0x3F));
            d += 2;
        } else {
            if (oend - d < 3) {
                res = TNLS_CODEC_FULL;
                break;
            }
            d += nls_u8put(cp, d);
        }
        s++;
    }
    *in = (const char *)s;
    *out = (char *)d;
    return res;
}

/* The byte for code point cp, or -1 when the encoding lacks it. */
static NLS_ALWAYS_INLINE int byte_for(const nlsbytemap *map, unsigned cp)
{
    if (cp < 0x80) return (int)cp;
    if (cp < 0x100) return map->high[cp - 0x80] == cp ? (int)cp : -1;
    // A linear search, so the order of the pairs decides the cost but not the result. With nwide 0
    // the null wide pointer is not touched.
    for (int i = 0; i < map->nwide; i++)
        if (map->wide[i][0] == cp) return map->wide[i][1];
    return -1;
}

static NLS_ALWAYS_INLINE int byte_encode(const nlsbytemap *map, const char **in,
                                         const char *inend, char **out, char *outend,
                                         int flags)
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
        // A positive n is the length of a well-formed character, 0 means the input ends inside
        // one, and a negative n is minus the number of bytes to skip as invalid.
        int n = nls_u8read(s, end, more, &cp);
        if (n == 0) {
            res = TNLS_CODEC_INCOMPLETE;
            break;
        }
        // The code point is used only for a well-formed read; malformed input and characters
        // without a byte then share one path.
        int b = n > 0 ? byte_for(map, cp) : -1;
        if (b < 0) {
            if (flags & TNLS_CODEC_STRICT) {
                res = TNLS_CODEC_INVALID;
                break;
            }
            b = NLS_QUESTION;
        }
        // Tested after the strict check, so a bad character is reported as invalid even when no
        // room is left.
        if (d >= oend) {
            res = TNLS_CODEC_FULL;
            break;
        }
        *d++ = (unsigned char)b;
        // The whole sequence is consumed for one output byte: U+20AC into ISO8859-1 skips three
        // bytes and writes a single question mark.
        s += n > 0 ? n : -n;
    }
    *in = (const char *)s;
    *out = (char *)d;
    return res;
}

int nls_ascii_decode(void *state, const char **in, const char *inend, char **out,
                     char *outend, int flags)
{
    return byte_decode(&ascii_map, in, inend, out, outend, flags);
}

int nls_ascii_encode(void *state, const char **in, const char *inend, char **out,
                     char *outend, int flags)
{
    return byte_encode(&ascii_map, in, inend, out, outend, flags);
}

/* One ISO8859-1 byte as UTF-8 without a branch: the byte itself, or its
 * two-byte form; an ASCII byte is written twice at the same place, so
 * nothing lands past the character. */
static NLS_ALWAYS_INLINE unsigned char *latin1_put(unsigned char *d, unsigned b)
{
    // For E9, high is 1 and mask all ones, giving C3 A9 and an advance of 2. For 41 both are 0, so
    // both stores put 41 at d[0] and the advance is 1.
    unsigned high = b >> 7, mask = 0u - high;
    d[0] = (unsigned char)(b ^ ((b ^ (0xC0 | b >> 6)) & mask));
    d[high] = (unsigned char)(b ^ ((b ^ (0x80 | (b & 0x3F))) & mask));
    return d + 1 + high;
}

int nls_latin1_decode(void *state, const char **in, const char *inend, char **out,
                      char *outend, int flags)
{
    /* Bulk: as far as two output bytes per input byte surely fit. */
    const unsigned char *s = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *d = (unsigned char *)*out;
    // Halving the room lets the loops below run without output checks: 100 input bytes and 21
    // bytes of room give a limit of 10 bytes.
    ptrdiff_t left = end - s, half = ((unsigned char *)outend - d) / 2;
    const unsigned char *limit = s + (left < half ? left : half > 0 ? half : 0);
#ifdef __SSE2__
    // Sixteen bytes below the limit also guarantee 32 bytes of room, enough even if each one
    // doubles.
    while (limit - s >= 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)s);
        // The mask collects the top bit of each byte; zero means all sixteen are ASCII and can be
        // copied unchanged.
        if (!_mm_movemask_epi8(v)) {
            _mm_storeu_si128((__m128i *)d, v);
            d += 16;
        } else {
            for (int i = 0; i < 16; i++) d = latin1_put(d, s[i]);
        }
        s += 16;
    }
#endif
    while (s < limit) d = latin1_put(d, *s++);
    *in = (const char *)s;
    *out = (char *)d;
    // The cursors must be stored first, since this call reads them again. It converts what the
    // halved estimate left over, with exact room checks, and determines the result code.
    return byte_decode(&latin1_map, in, inend, out, outend, flags);
}

int nls_latin1_encode(void *state, const char **in, const char *inend, char **out,
                      char *outend, int flags)
{
    return byte_encode(&latin1_map, in, inend, out, outend, flags);
}

int nls_latin9_decode(void *state, const char **in, const char *inend, char **out,
                      char *outend, int flags)
{
    return byte_decode(&latin9_map, in, inend, out, outend, flags);
}

int nls_latin9_encode(void *state, const char **in, const char *inend, char **out,
                      char *outend, int flags)
{
    return byte_encode(&latin9_map, in, inend, out, outend, flags);
}

int nls_cp1252_decode(void *state, const char **in, const char *inend, char **out,
                      char *outend, int flags)
{
    return byte_decode(&cp1252_map, in, inend, out, outend, flags);
}

// The C1 code points are unmappable here: U+0081 meets a 0 in its slot and U+0080 meets 0x20AC, so
// neither passes through as a raw byte.
int nls_cp1252_encode(void *state, const char **in, const char *inend, char **out,
                      char *outend, int flags)
{
    return byte_encode(&cp1252_map, in, inend, out, outend, flags);
}
