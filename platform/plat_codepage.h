/*
 * The system's code-page services, built on the C library's iconv: facts
 * about a numbered code page (largest character, lead-byte ranges), and
 * conversions of short texts between a code page and UTF-16 (char16_t
 * units). The text library builds its code-page codecs on these, so they
 * behave as the conversion services of a system with numbered code pages:
 * code page 0 is the locale's code page, conversions stop or replace at
 * invalid characters by a flag, and the encoder reports when it had to write
 * the code page's default character.
 *
 * Known code pages are those of a fixed table that maps each number to the
 * iconv name of its character set; every other number is unknown.
 */
#ifndef VORLA_PLAT_CODEPAGE_H
#define VORLA_PLAT_CODEPAGE_H

#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PLAT_CP_MAX_RANGES 5

typedef struct plat_cpinfo {
    int maxcharsize;  /* bytes of the longest character */
    int nranges;      /* lead-byte ranges that follow (double-byte pages) */
    unsigned char leadbytes[2 * PLAT_CP_MAX_RANGES]; /* first, last of each */
} plat_cpinfo;

/* Conversion flags. */
#define PLAT_MB_ERR_INVALID 1 /* into wide: fail on invalid characters */
#define PLAT_WC_NO_BEST_FIT 1 /* from wide: no look-alike replacements */

/* Negative results of the conversions. */
#define PLAT_CP_EINVAL (-1)   /* unknown code page, bad flags or invalid text */
#define PLAT_CP_ENOSPACE (-2) /* the output does not hold the result */

/* The code page of the locale's character set (UTF-8 65001, ISO-8859-1
 * 28591, CP1252 1252, KOI8-R 20866, ...); 65001 for ASCII, for no character
 * set and for character sets without a number. */
unsigned plat_locale_codepage(void);

/* The iconv name of a code page's character set, or null when unknown. */
const char *plat_cp_charset(unsigned codepage);

/* Facts about a code page: 0, or -1 when it is unknown. */
int plat_cp_info(unsigned codepage, plat_cpinfo *info);

/* Converts inlen bytes of the code page into UTF-16 units at out (room for
 * outcap). Without PLAT_MB_ERR_INVALID every invalid byte becomes U+FFFD.
 * Returns the number of units (0 for empty input) or a negative result. */
int plat_cp_to_wide(unsigned codepage, int flags, const char *in, int inlen, char16_t *out,
                    int outcap);

/* Converts inlen UTF-16 units into the code page at out (room for outcap
 * bytes). A character that the code page lacks is written as its default
 * character; *useddefault (when not null) tells whether that happened. Code
 * pages 65000 and 65001 cannot report it and refuse a non-null useddefault
 * and the no-best-fit flag. This stand-in never writes look-alikes, so the
 * no-best-fit flag changes nothing else. Returns the number of bytes or a
 * negative result. */
int plat_cp_from_wide(unsigned codepage, int flags, const char16_t *in, int inlen, char *out,
                      int outcap, int *useddefault);

#ifdef __cplusplus
}
#endif

#endif
