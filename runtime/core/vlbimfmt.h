/*
 * The on-disk layout of compiled model (BIM) files, shared by the
 * compiler's file writer and the runtime's loader and "!bim" pseudo-driver.
 *
 * Every number in a file is a 32-bit word or an 8-byte real in the byte
 * order of the writing machine; the magic word tells a reader which order
 * was used. The file is, in order: the header (16 words in format 6, 14 in
 * format 5), the key-block section of an encrypted file, the text block,
 * the data sections, the code, the symbol table and the trailer (signature
 * word, signature block, 16-byte digest).
 *
 * Plain C with no dependency on the runtime: the constants that writer and
 * reader must agree on (the check constant, the digest rows) live here and
 * only here, with the few helpers that compute from them.
 */
#ifndef VORLA_VLBIMFMT_H
#define VORLA_VLBIMFMT_H

#include <stdint.h>
#include <string.h>

#include "vlmd5.h"

/* ---- Header ------------------------------------------------------------ */
#define BIM_MAGIC 0x655BC51Fu
#define BIM_MAGIC_SWAPPED 0x1FC55B65u /* the magic word read in the other order */

#define BIM_HDRWORDS 16  /* format 6 */
#define BIM_HDRWORDS5 14 /* format 5: no flags word, no check word */

/* The runtime's own format version; files above it get the code check. */
#define BIM_FORMAT_VERSION 6102
#define BIM_FMT_TRAILER 5004   /* from here on files end with the trailer */
#define BIM_FMT_TEXT8BIT 6100  /* below: text bytes >= 0x80 read as '_' */

/* Word 1: file type in bits 30-31, model version in bits 0-29. */
#define BIM_FILETYPE_MASK 0xC0000000u
#define BIM_FILETYPE_MODEL 0x00000000u
#define BIM_FILETYPE_PACKAGE 0x40000000u
#define BIM_MODVERSION_MASK 0x3FFFFFFFu
#define BIM_MKVERSION(major, minor, patch) \
    ((uint32_t)(major) * 1000000u + (uint32_t)(minor) * 1000u + (uint32_t)(patch))

/* Word indices of the header. */
enum bimhdrword {
    BIMH_MAGIC = 0,
    BIMH_TYPEVER = 1,   /* file type and model version */
    BIMH_FORMAT = 2,    /* format version 5000-5999 or 6000-6999 */
    BIMH_DAY = 3,       /* compile day since 1970-01-01 */
    BIMH_MS = 4,        /* milliseconds since the start of that day */
    BIMH_TEXTSIZE = 5,
    BIMH_NDATASECT = 6,
    BIMH_DATABYTES = 7,  /* first part of the data area */
    BIMH_DATAWORDS = 8,  /* 4-byte cells of its second part */
    BIMH_CODESIZE = 9,
    BIMH_GLOBBYTES = 10, /* first part of the global data area */
    BIMH_GLOBWORDS = 11, /* 4-byte cells of its second part */
    BIMH_NSYMS = 12,
    BIMH_COUNTS = 13,    /* bits 0-15 types, bits 16-31 problem types */
    BIMH_FLAGS = 14,     /* format 6 only */
    BIMH_CHECK = 15      /* format 6 only */
};

typedef struct bimheader {
    uint32_t magic;
    uint32_t typever;
    uint32_t format;
    uint32_t day;
    uint32_t ms;
    uint32_t textsize;
    uint32_t ndatasect;
    uint32_t databytes;
    uint32_t datawords;
    uint32_t codesize;
    uint32_t globbytes;
    uint32_t globwords;
    uint32_t nsyms;
    uint32_t counts;
    uint32_t flags;
    uint32_t check;
} bimheader;
typedef char bimheader_is_16_words[sizeof(bimheader) == 4 * BIM_HDRWORDS ? 1 : -1];

/* Flags word. */
#define BIMF_PLAIN 0x1     /* text block and code stored plainly (else coded) */
#define BIMF_SIGNED 0x2    /* a signature block is present */
#define BIMF_ENCRYPTED 0x4 /* a key-block section follows the header */
#define BIMF_MASKED 0x8    /* masking key used (coded tables, digest) */
#define BIMF_KNOWN 0xF     /* flags above this are refused */

/* The check constant of the check word: the sum, with wrap-around, of
 * header words 1 to 13, the flags word and this constant. */
#define BIM_CHECK_CONSTANT 0x3A5C96E1u

static inline uint32_t bim_checkword(const uint32_t w[BIM_HDRWORDS])
{
    uint32_t sum = BIM_CHECK_CONSTANT;
    for (int i = BIMH_TYPEVER; i <= BIMH_COUNTS; i++)
        sum += w[i];
    return sum + w[BIMH_FLAGS];
}

/* Seed of the masking key: check word - word 3 - word 4. */
static inline uint32_t bim_maskseed(uint32_t check, uint32_t day, uint32_t ms)
{
    return check - day - ms;
}

/* ---- Masking key and digest -------------------------------------------- */
#define BIM_MASKLEN 17
#define BIM_DIGEST_SIZE 16
#define BIM_SIGID_SIZE 16 /* leading bytes of the signature block kept */

/* The 17-byte masking key: MD5 of the seed's 4 bytes (least significant
 * first) followed by the seed's least significant byte. */
static inline void bim_maskkey(uint32_t seed, unsigned char key[BIM_MASKLEN])
{
    unsigned char b[4] = {(unsigned char)seed, (unsigned char)(seed >> 8),
                          (unsigned char)(seed >> 16), (unsigned char)(seed >> 24)};
    vlmd5 m;
    vlmd5_init(&m);
    vlmd5_update(&m, b, 4);
    vlmd5_final(&m, key);
    key[16] = b[0];
}

/* Start of the key cycle for a seed. */
static inline uint32_t bim_maskstart(uint32_t seed)
{
    return seed % BIM_MASKLEN;
}

/* The eight 8-byte rows appended to the digest, row = word 4 & 7. */
static const unsigned char bim_digestrows[8][8] = {
    {0x5b, 0x17, 0xe2, 0x90, 0x3c, 0x4f, 0xa8, 0x61},
    {0xc4, 0x08, 0x7d, 0x35, 0xee, 0x92, 0x1a, 0xb3},
    {0x27, 0xd9, 0x64, 0xf0, 0x81, 0x5e, 0x0b, 0xca},
    {0x9e, 0x43, 0xb6, 0x1f, 0x72, 0xad, 0xe8, 0x05},
    {0x38, 0xf7, 0x0c, 0x69, 0xd4, 0x21, 0x9a, 0x56},
    {0xe1, 0x6c, 0x33, 0xa7, 0x48, 0xfb, 0x70, 0x1d},
    {0x0a, 0xb2, 0x5f, 0xc8, 0x97, 0x34, 0xe6, 0x83},
    {0x76, 0x2d, 0xf9, 0x44, 0x1b, 0xc0, 0x58, 0xef}};

/* Finish a file digest: the masking key when masking is on (masklen 17),
 * then the row chosen by the compile milliseconds, then MD5's end. */
static inline void bim_digest_finish(vlmd5 *m, int masklen,
                                     const unsigned char *key, uint32_t ms,
                                     unsigned char out[BIM_DIGEST_SIZE])
{
    if (masklen == BIM_MASKLEN)
        vlmd5_update(m, key, BIM_MASKLEN);
    vlmd5_update(m, bim_digestrows[ms & 7], 8);
    vlmd5_final(m, out);
}

/* ---- Data sections ------------------------------------------------------- */
#define BIMSECT_WORDS 1 /* n 32-bit words */
#define BIMSECT_REALS 2 /* n 8-byte reals, 8-aligned in the data area */
#define BIMSECT_REFS 3  /* n reference words */
#define BIMSECT_REFS9 9 /* n reference words (second kind) */

/* ---- References ------------------------------------------------------------ */
#define BIMREF_TAGMASK 0x3u
#define BIMREF_TEXT 0   /* 0 null; (o + 1) * 4 byte o of the text block */
#define BIMREF_DATA 1   /* data area */
#define BIMREF_CODE 2   /* code; with bit 31: null in a package */
#define BIMREF_GLOBAL 3 /* global data area */
#define BIMREF_PART2 0x80000000u   /* offset from the area's second part */
#define BIMREF_PART2OFF 0x3FFFFFFCu /* bits 2-29: that offset */

static inline uint32_t bim_textref(uint32_t offset) { return (offset + 1) * 4; }
static inline uint32_t bim_dataref(uint32_t offset) { return (offset & ~3u) | BIMREF_DATA; }
static inline uint32_t bim_coderef(uint32_t offset) { return (offset & ~3u) | BIMREF_CODE; }
static inline uint32_t bim_globref(uint32_t offset) { return (offset & ~3u) | BIMREF_GLOBAL; }
/* A cell of an area's second part (cell index, 4 bytes each). */
static inline uint32_t bim_part2ref(int tag, uint32_t cell)
{
    return BIMREF_PART2 | ((cell * 4) & BIMREF_PART2OFF) | (uint32_t)tag;
}
#define BIMREF_PKGNULL (BIMREF_PART2 | BIMREF_CODE) /* null code ref, packages */

/* ---- Code words ------------------------------------------------------------ */
#define BIMOP_MASK 0xFFu
#define BIMPK_MASK 0x300u /* parameter kind, bits 8-9 */
#define BIMPK_NONE 0x000u /* one word */
#define BIMPK_REF 0x100u  /* second word: a reference */
#define BIMPK_IMM 0x200u  /* second word: an immediate value */
#define BIMPK_REAL 0x300u /* next 8 bytes: a real */
#define BIM_PARAM(w) ((uint32_t)(w) >> 16)

#define BIMOP_INLINE_BYTES 172 /* n inline words of byte data, not converted */
#define BIMOP_INLINE_RAW 173   /* cannot be converted: other order refuses */
#define BIMOP_INLINE_WORDS 174 /* n inline 32-bit words */
#define BIMOP_INLINE_REALS 175 /* n inline words = n / 2 reals */

static inline int bim_is_typeop(uint32_t w) { return (w & 0xF8u) == 0x38u; }
static inline int bim_is_inline(uint32_t w)
{
    return (w & 0xFCu) == 0xACu && (w & BIMPK_MASK) == BIMPK_NONE;
}

/* Length in words of the instruction whose first word is w. */
static inline uint32_t bim_instrlen(uint32_t w)
{
    if (bim_is_typeop(w))
        return 1;
    if (bim_is_inline(w))
        return 1 + BIM_PARAM(w);
    switch (w & BIMPK_MASK) {
    case BIMPK_REF:
    case BIMPK_IMM:
        return 2;
    case BIMPK_REAL:
        return 3;
    default:
        return 1;
    }
}

/* ---- Symbol entries ----------------------------------------------------------- */
/* Type word: bits 0-11 type code, bits 12-16 kind, bits 20-31 extra. */
#define BIMT_CODEMASK 0xFFFu
#define BIMT_KINDMASK 0x1F000u
#define BIMT_EXTRA(t) ((uint32_t)(t) >> 20)

#define BIMT_NONE 0
#define BIMT_INTEGER 1
#define BIMT_REAL 2
#define BIMT_STRING 3
#define BIMT_BOOLEAN 4
#define BIMT_FIRSTUSER 10 /* type codes 10 + i: entry i of the type table */

#define BIMK_CONST 0x0000
#define BIMK_SCALAR 0x1000
#define BIMK_ARRAY 0x2000
#define BIMK_SET 0x3000
#define BIMK_LIST 0x4000
#define BIMK_SUBR 0x5000
#define BIMK_TABLE 0x7000   /* system table: {reference, size} */
#define BIMK_TYPEDEF 0x8000
#define BIMK_CHECKREF 0x9000 /* a checked reference, nothing kept */
#define BIMK_RECORD 0xA000  /* structures of type definitions */
#define BIMK_PROBLEM 0xB000
#define BIMK_ALIAS 0xC000

/* Table entries of type code 3 keep only the low 30 bits of their size. */
#define BIM_TABLESIZE_MASK 0x3FFFFFFFu

/* Value of a library-type slot not bound to a module type ("!libtyp"). */
#define BIM_LIBTYP_UNUSED 0xFFFF0000u

/* ---- Trailer -------------------------------------------------------------------- */
#define BIM_SIGBLOCK_LIMIT 4094 /* a signature block is shorter than this */

/* ---- Coded blocks (text block and code when BIMF_PLAIN is clear) --------------- */
/* A 4-byte count (least significant byte first, never converted; its
 * magnitude is the size from the table-length byte on, negative for
 * fixed-width codes), a table-length byte (symbols - 1), the symbol table
 * (XORed with the masking key when masking is on) and the code bits, taken
 * from each byte from bit 0 up. */
#define BIMCODE_MINCOUNT 3

/* ---- Key-block section ---------------------------------------------------------- */
#define BIMKEY_LENMASK 0x0FFFu  /* data bytes of a chunk */
#define BIMKEY_KINDMASK 0x3000u /* key kind (first chunk) */
#define BIMKEY_KIND1 0x1000u
#define BIMKEY_END 0x4000u      /* headers from here on end the sequence */
#define BIMKEY_ENDSOURCE 0x8000u /* end header at or above: no key source */

/* ---- Byte order ------------------------------------------------------------------ */
static inline uint32_t bim_swap32(uint32_t x)
{
    return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

/* Reverse an 8-byte real in place, as a whole. */
static inline void bim_swapreal(void *p)
{
    unsigned char *b = (unsigned char *)p;
    for (int i = 0; i < 4; i++) {
        unsigned char t = b[i];
        b[i] = b[7 - i];
        b[7 - i] = t;
    }
}

/* Non-zero when this machine stores words least significant byte first. */
static inline int bim_host_little(void)
{
    const uint32_t one = 1;
    unsigned char b;
    memcpy(&b, &one, 1);
    return b == 1;
}

#endif
