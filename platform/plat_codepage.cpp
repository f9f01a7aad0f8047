/*
 * Numbered code pages over iconv (see plat_codepage.h). A table maps each
 * known code page to the iconv name of its character set, its largest
 * character and, for double-byte pages, its lead-byte ranges: iconv does not
 * report those, so they are written here from the published layouts of the
 * character sets. Conversion descriptors are costly to open, so each thread
 * keeps the few it used last; they are closed when the thread ends.
 */
#include "plat_codepage.h"

#include "plat.h"

#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

typedef struct cpentry {
    unsigned codepage;
    const char *charset;
    unsigned char maxcharsize;
    unsigned char lead[6]; /* up to three ranges, first and last; 0 0 ends */
} cpentry;

static const cpentry cp_table[] = {
    {37, "IBM037", 1, {0}},
    {437, "IBM437", 1, {0}},
    {500, "IBM500", 1, {0}},
    {708, "ASMO-708", 1, {0}},
    {737, "CP737", 1, {0}},
    {775, "CP775", 1, {0}},
    {850, "IBM850", 1, {0}},
    {852, "IBM852", 1, {0}},
    {855, "IBM855", 1, {0}},
    {857, "IBM857", 1, {0}},
    {858, "IBM858", 1, {0}},
    {860, "IBM860", 1, {0}},
    {861, "IBM861", 1, {0}},
    {862, "IBM862", 1, {0}},
    {863, "IBM863", 1, {0}},
    {864, "IBM864", 1, {0}},
    {865, "IBM865", 1, {0}},
    {866, "IBM866", 1, {0}},
    {869, "IBM869", 1, {0}},
    {870, "IBM870", 1, {0}},
    {874, "CP874", 1, {0}},
    {932, "CP932", 2, {0x81, 0x9F, 0xE0, 0xFC}},
    {936, "CP936", 2, {0x81, 0xFE}},
    {949, "CP949", 2, {0x81, 0xFE}},
    {950, "CP950", 2, {0x81, 0xFE}},
    {1026, "IBM1026", 1, {0}},
    {1047, "IBM1047", 1, {0}},
    {1140, "IBM1140", 1, {0}},
    {1141, "IBM1141", 1, {0}},
    {1142, "IBM1142", 1, {0}},
    {1143, "IBM1143", 1, {0}},
    {1144, "IBM1144", 1, {0}},
    {1145, "IBM1145", 1, {0}},
    {1146, "IBM1146", 1, {0}},
    {1147, "IBM1147", 1, {0}},
    {1148, "IBM1148", 1, {0}},
    {1149, "IBM1149", 1, {0}},
    {1250, "CP1250", 1, {0}},
    {1251, "CP1251", 1, {0}},
    {1252, "CP1252", 1, {0}},
    {1253, "CP1253", 1, {0}},
    {1254, "CP1254", 1, {0}},
    {1255, "CP1255", 1, {0}},
    {1256, "CP1256", 1, {0}},
    {1257, "CP1257", 1, {0}},
    {1258, "CP1258", 1, {0}},
    {1361, "JOHAB", 2, {0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9}},
    {10000, "MACINTOSH", 1, {0}},
    {10007, "MAC-CYRILLIC", 1, {0}},
    {10017, "MAC-UK", 1, {0}},
    {10029, "MAC-CENTRALEUROPE", 1, {0}},
    {10079, "MAC-IS", 1, {0}},
    {20127, "ANSI_X3.4-1968", 1, {0}},
    {20273, "IBM273", 1, {0}},
    {20277, "IBM277", 1, {0}},
    {20278, "IBM278", 1, {0}},
    {20280, "IBM280", 1, {0}},
    {20284, "IBM284", 1, {0}},
    {20285, "IBM285", 1, {0}},
    {20290, "IBM290", 1, {0}},
    {20297, "IBM297", 1, {0}},
    {20420, "IBM420", 1, {0}},
    {20423, "IBM423", 1, {0}},
    {20424, "IBM424", 1, {0}},
    {20866, "KOI8-R", 1, {0}},
    {20871, "IBM871", 1, {0}},
    {20880, "IBM880", 1, {0}},
    {20905, "IBM905", 1, {0}},
    {20932, "EUC-JP", 2, {0x8E, 0x8E, 0xA1, 0xFE}},
    {20936, "GB2312", 2, {0xA1, 0xFE}},
    {20949, "EUC-KR", 2, {0xA1, 0xFE}},
    {21866, "KOI8-U", 1, {0}},
    {28591, "ISO-8859-1", 1, {0}},
    {28592, "ISO-8859-2", 1, {0}},
    {28593, "ISO-8859-3", 1, {0}},
    {28594, "ISO-8859-4", 1, {0}},
    {28595, "ISO-8859-5", 1, {0}},
    {28596, "ISO-8859-6", 1, {0}},
    {28597, "ISO-8859-7", 1, {0}},
    {28598, "ISO-8859-8", 1, {0}},
    {28599, "ISO-8859-9", 1, {0}},
    {28603, "ISO-8859-13", 1, {0}},
    {28605, "ISO-8859-15", 1, {0}},
    {38598, "ISO-8859-8", 1, {0}},
    /* Stateful and variable-length pages: known, but characters of up to
     * five bytes, which the text library's code-page codecs refuse. */
    {50220, "ISO-2022-JP", 5, {0}},
    {50221, "ISO-2022-JP", 5, {0}},
    {50222, "ISO-2022-JP", 5, {0}},
    {50225, "ISO-2022-KR", 5, {0}},
    {51932, "EUC-JP", 2, {0x8E, 0x8E, 0xA1, 0xFE}},
    {51936, "EUC-CN", 2, {0xA1, 0xFE}},
    {51949, "EUC-KR", 2, {0xA1, 0xFE}},
    {54936, "GB18030", 4, {0}},
    {65000, "UTF-7", 5, {0}},
    {65001, "UTF-8", 4, {0}},
};

static const cpentry *cp_find(unsigned codepage)
{
    if (codepage == 0)
        codepage = plat_locale_codepage();
    for (size_t i = 0; i < sizeof cp_table / sizeof cp_table[0]; i++)
        if (cp_table[i].codepage == codepage)
            return &cp_table[i];
    return NULL;
}

/* ---- The locale's code page */

typedef struct csname {
    const char *name; /* upper-case letters and digits only */
    unsigned codepage;
} csname;

static const csname locale_charsets[] = {
    {"UTF8", 65001},      {"ISO88591", 28591},  {"ISO885915", 28605},
    {"ISO885913", 28603}, {"KOI8R", 20866},     {"KOI8U", 21866},
    {"EUCJP", 20932},     {"EUCKR", 51949},     {"EUCCN", 936},
    {"GB2312", 936},      {"GBK", 936},         {"GB18030", 54936},
    {"BIG5", 950},        {"BIG5HKSCS", 950},   {"SJIS", 932},
    {"SHIFTJIS", 932},    {"TIS620", 874},      {"ANSIX341968", 65001},
    {"ASCII", 65001},     {"USASCII", 65001},
};

/* Keeps the ASCII letters and digits of text, upper-cased. */
static void normalise(const char *text, char *out, size_t size)
{
    size_t n = 0;
    for (; *text && n + 1 < size; text++) {
        char c = *text;
        if (c >= 'a' && c <= 'z')
            out[n++] = (char)(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out[n++] = c;
    }
    out[n] = 0;
}

/* The number after prefix in name ("CP850", "ISO88592"), or 0. */
static unsigned number_after(const char *name, const char *prefix)
{
    size_t n = strlen(prefix);
    if (strncmp(name, prefix, n) != 0 || !name[n])
        return 0;
    unsigned v = 0;
    for (const char *p = name + n; *p; p++) {
        if (*p < '0' || *p > '9' || v > 100000)
            return 0;
        v = v * 10 + (unsigned)(*p - '0');
    }
    return v;
}

unsigned plat_locale_codepage(void)
{
    char name[64];
    normalise(plat_locale_charset(), name, sizeof name);
    for (size_t i = 0; i < sizeof locale_charsets / sizeof locale_charsets[0]; i++)
        if (!strcmp(name, locale_charsets[i].name))
            return locale_charsets[i].codepage;
    unsigned part = number_after(name, "ISO8859");
    if (part >= 2 && part <= 9)
        return 28590 + part;
    unsigned cp = number_after(name, "CP");
    if (!cp)
        cp = number_after(name, "WINDOWS");
    if (!cp)
        cp = number_after(name, "IBM");
    if (cp && cp_find(cp))
        return cp;
    return 65001;
}

/* ---- Per-thread conversion descriptors */

enum { TO_WIDE, FROM_WIDE, CACHE_SLOTS = 4 };

typedef struct cpconv {
    const char *charset; /* null: slot unused */
    int direction;
    iconv_t cd;
    char defchar[8]; /* the default character in the code page */
    int deflen;
} cpconv;

struct cpcache {
    cpconv slot[CACHE_SLOTS];
    int next;
    /* Leaves the slots empty: a conversion made by a later exit hook of the
     * same thread opens what it needs again instead of using closed ones. */
    ~cpcache()
    {
        for (int i = 0; i < CACHE_SLOTS; i++)
            if (slot[i].charset) {
                iconv_close(slot[i].cd);
                slot[i].charset = NULL;
            }
    }
};

static thread_local cpcache cp_cache;

/* The code page's question mark, or the ASCII one when it has none. */
static void find_default_char(cpconv *c)
{
    char16_t q = u'?';
    char *in = (char *)&q, *out = c->defchar;
    size_t inleft = sizeof q, outleft = sizeof c->defchar;
    if (iconv(c->cd, &in, &inleft, &out, &outleft) == (size_t)-1 ||
        iconv(c->cd, NULL, NULL, &out, &outleft) == (size_t)-1 || out == c->defchar) {
        c->defchar[0] = '?';
        c->deflen = 1;
    } else {
        c->deflen = (int)(out - c->defchar);
    }
    iconv(c->cd, NULL, NULL, NULL, NULL);
}

/* A descriptor for charset in direction, reset to its initial state. */
static cpconv *get_conv(const char *charset, int direction)
{
    cpcache *cache = &cp_cache;
    for (int i = 0; i < CACHE_SLOTS; i++) {
        cpconv *c = &cache->slot[i];
        if (c->charset == charset && c->direction == direction) {
            iconv(c->cd, NULL, NULL, NULL, NULL);
            return c;
        }
    }
    iconv_t cd = direction == TO_WIDE ? iconv_open("UTF-16LE", charset)
                                      : iconv_open(charset, "UTF-16LE");
    if (cd == (iconv_t)-1)
        return NULL;
    cpconv *c = &cache->slot[cache->next];
    cache->next = (cache->next + 1) % CACHE_SLOTS;
    if (c->charset)
        iconv_close(c->cd);
    c->charset = charset;
    c->direction = direction;
    c->cd = cd;
    if (direction == FROM_WIDE)
        find_default_char(c);
    return c;
}

/* ---- Facts */

const char *plat_cp_charset(unsigned codepage)
{
    const cpentry *e = cp_find(codepage);
    return e ? e->charset : NULL;
}

int plat_cp_info(unsigned codepage, plat_cpinfo *info)
{
    const cpentry *e = cp_find(codepage);
    if (!e || !info)
        return -1;
    /* A code page is known only when this C library converts it both ways. */
    if (!get_conv(e->charset, TO_WIDE) || !get_conv(e->charset, FROM_WIDE))
        return -1;
    memset(info, 0, sizeof *info);
    info->maxcharsize = e->maxcharsize;
    for (int i = 0; i < 3 && e->lead[2 * i]; i++) {
        info->leadbytes[2 * i] = e->lead[2 * i];
        info->leadbytes[2 * i + 1] = e->lead[2 * i + 1];
        info->nranges++;
    }
    return 0;
}

/* ---- Conversions */

int plat_cp_to_wide(unsigned codepage, int flags, const char *in, int inlen, char16_t *out,
                    int outcap)
{
    const char *charset = plat_cp_charset(codepage);
    if (!charset || !in || inlen < 0 || outcap < 0 || (flags & ~PLAT_MB_ERR_INVALID))
        return PLAT_CP_EINVAL;
    if (inlen == 0)
        return 0;
    cpconv *c = get_conv(charset, TO_WIDE);
    if (!c)
        return PLAT_CP_EINVAL;
    char *ip = (char *)in, *op = (char *)out;
    size_t inleft = (size_t)inlen, outleft = (size_t)outcap * 2;
    while (inleft > 0) {
        if (iconv(c->cd, &ip, &inleft, &op, &outleft) != (size_t)-1)
            break;
        if (errno == E2BIG)
            return PLAT_CP_ENOSPACE;
        if (flags & PLAT_MB_ERR_INVALID)
            return PLAT_CP_EINVAL;
        if (outleft < 2)
            return PLAT_CP_ENOSPACE;
        const char16_t bad = 0xFFFD;
        memcpy(op, &bad, 2);
        op += 2;
        outleft -= 2;
        ip++;
        inleft--;
        iconv(c->cd, NULL, NULL, NULL, NULL);
    }
    if (iconv(c->cd, NULL, NULL, &op, &outleft) == (size_t)-1)
        return errno == E2BIG ? PLAT_CP_ENOSPACE : PLAT_CP_EINVAL;
    return (int)((op - (char *)out) / 2);
}

/* Units of the character at p: 2 for a surrogate pair, else 1. */
static size_t char_units(const char *p, size_t left)
{
    char16_t u[2];
    if (left < 4)
        return 1;
    memcpy(u, p, 4);
    return (u[0] >= 0xD800 && u[0] < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000) ? 2 : 1;
}

int plat_cp_from_wide(unsigned codepage, int flags, const char16_t *in, int inlen, char *out,
                      int outcap, int *useddefault)
{
    const char *charset = plat_cp_charset(codepage);
    unsigned real = codepage ? codepage : plat_locale_codepage();
    if (!charset || !in || inlen < 0 || outcap < 0 || (flags & ~PLAT_WC_NO_BEST_FIT))
        return PLAT_CP_EINVAL;
    if ((real == 65000 || real == 65001) && (useddefault || flags))
        return PLAT_CP_EINVAL;
    if (useddefault)
        *useddefault = 0;
    if (inlen == 0)
        return 0;
    cpconv *c = get_conv(charset, FROM_WIDE);
    if (!c)
        return PLAT_CP_EINVAL;
    char *ip = (char *)in, *op = out;
    size_t inleft = (size_t)inlen * 2, outleft = (size_t)outcap;
    while (inleft > 0) {
        if (iconv(c->cd, &ip, &inleft, &op, &outleft) != (size_t)-1)
            break;
        if (errno == E2BIG)
            return PLAT_CP_ENOSPACE;
        /* A character the code page lacks, or a lone surrogate. */
        if (outleft < (size_t)c->deflen)
            return PLAT_CP_ENOSPACE;
        memcpy(op, c->defchar, (size_t)c->deflen);
        op += c->deflen;
        outleft -= (size_t)c->deflen;
        size_t skip = 2 * char_units(ip, inleft);
        ip += skip;
        inleft -= skip;
        if (useddefault)
            *useddefault = 1;
    }
    if (iconv(c->cd, NULL, NULL, &op, &outleft) == (size_t)-1)
        return errno == E2BIG ? PLAT_CP_ENOSPACE : PLAT_CP_EINVAL;
    return (int)(op - out);
}
