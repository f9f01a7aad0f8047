/*
 * Codecs of the system's code pages (encoding ids 10 and up). Each code-page
 * entry owns an nlscpstate made once when the entry is created: the UTF-8
 * form of every byte that stands alone, a mark on every lead byte of a
 * multi-byte sequence, and the reverse table from code points below 256 to
 * their byte. With these the decoder converts single bytes by table and asks
 * the system (platform/plat_codepage.h) only for multi-byte sequences; the
 * encoder asks it only for characters without a byte in the reverse table.
 */
#include "nls_internal.h"
#include "nls_utf8.h"
#include "plat_codepage.h"

#include <stdlib.h>
#include <string.h>

#define NLS_LEAD_MARK 0xFF

typedef struct nlscpstate {
    unsigned codepage;
    int flagstowide;   /* PLAT_MB_ERR_INVALID when the code page takes it */
    int flagsfromwide; /* PLAT_WC_NO_BEST_FIT when the code page takes it */
    int nodefaultreport; /* 1: the code page cannot tell it used its default */
    unsigned char cells[256][4];
    unsigned char reverse[256];
} nlscpstate;

/* The code point of a conversion result of n units, or -1. */
static long wide_code(const char16_t *w, int n)
{
    if (n == 1 && (w[0] < 0xD800 || w[0] > 0xDFFF))
        return w[0];
    if (n == 2 && w[0] >= 0xD800 && w[0] < 0xDC00 && w[1] >= 0xDC00 && w[1] < 0xE000)
        return 0x10000L + (((long)w[0] - 0xD800) << 10) + ((long)w[1] - 0xDC00);
    return -1;
}

static int code_page_supported(unsigned codepage, plat_cpinfo *info)
{
    if (plat_cp_info(codepage, info) != 0)
        return 0;
    return info->maxcharsize == 1 || (info->maxcharsize == 2 && info->nranges > 0) ||
           codepage == 54936;
}

static void probe_flags(nlscpstate *st)
{
    unsigned cp = st->codepage;
    char16_t w[4];
    char b[8];
    const char16_t a = u'A';
    int used = 0;
    if (plat_cp_to_wide(cp, PLAT_MB_ERR_INVALID, "A", 1, w, 4) == 1)
        st->flagstowide = PLAT_MB_ERR_INVALID;
    if (plat_cp_from_wide(cp, PLAT_WC_NO_BEST_FIT, &a, 1, b, sizeof b, NULL) == 1)
        st->flagsfromwide = PLAT_WC_NO_BEST_FIT;
    st->nodefaultreport = plat_cp_from_wide(cp, 0, &a, 1, b, sizeof b, &used) == 1 ? 0 : 1;
}

static void mark_lead_bytes(nlscpstate *st, const plat_cpinfo *info)
{
    if (st->codepage == 54936) {
        for (int b = 0x81; b <= 0xFE; b++)
            st->cells[b][0] = NLS_LEAD_MARK;
        return;
    }
    if (info->maxcharsize != 2)
        return;
    for (int r = 0; r < info->nranges && r < PLAT_CP_MAX_RANGES; r++)
        for (int b = info->leadbytes[2 * r]; b <= info->leadbytes[2 * r + 1]; b++)
            st->cells[b][0] = NLS_LEAD_MARK;
}

static void fill_cells(nlscpstate *st)
{
    for (int b = 1; b < 256; b++) {
        if (st->cells[b][0] == NLS_LEAD_MARK)
            continue;
        char byte = (char)b;
        char16_t w[4];
        int n = plat_cp_to_wide(st->codepage, st->flagstowide, &byte, 1, w, 4);
        long code = wide_code(w, n);
        if (code < 0)
            continue;
        nls_u8put((unsigned)code, st->cells[b]);
        if (code < 256)
            st->reverse[code] = (unsigned char)b;
    }
}

void *nls_cp_create(unsigned codepage)
{
    plat_cpinfo info;
    if (!code_page_supported(codepage, &info))
        return NULL;
    nlscpstate *st = (nlscpstate *)calloc(1, sizeof *st);
    if (!st)
        return NULL;
    st->codepage = codepage;
    probe_flags(st);
    mark_lead_bytes(st, &info);
    fill_cells(st);
    return st;
}

void nls_cp_free(void *state) { free(state); }

unsigned nls_cp_number(const void *state) { return ((const nlscpstate *)state)->codepage; }

/* Writes U+00B7 for invalid input; 0, or 2 when the output is full. */
static int put_dot(unsigned char **o, unsigned char *oend)
{
    if (oend - *o < 2)
        return TNLS_CODEC_FULL;
    (*o)[0] = NLS_DOT_1;
    (*o)[1] = NLS_DOT_2;
    *o += 2;
    return TNLS_CODEC_DONE;
}

/* Length of the multi-byte sequence that the lead byte at p starts. */
static int sequence_length(const nlscpstate *st, const unsigned char *p, const unsigned char *end)
{
    if (st->codepage == 54936 && end - p >= 2 && p[1] < 0x40)
        return 4;
    return 2;
}

/* The code point of the n bytes at p, or -1 when they are not one
 * character of the code page. */
static long convert_sequence(const nlscpstate *st, const unsigned char *p, int n)
{
    char16_t w[2];
    int k = plat_cp_to_wide(st->codepage, st->flagstowide, (const char *)p, n, w, 2);
    return wide_code(w, k);
}

int nls_cp_decode(void *state, const char **in, const char *inend, char **out, char *outend,
                  int flags)
{
    const nlscpstate *st = (const nlscpstate *)state;
    const unsigned char *p = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *o = (unsigned char *)*out, *oend = (unsigned char *)outend;
    int result = TNLS_CODEC_DONE;
    while (p < end && result == TNLS_CODEC_DONE) {
        const unsigned char *cell = st->cells[*p];
        if (cell[0] == 0) {
            if (flags & TNLS_CODEC_STRICT)
                result = TNLS_CODEC_INVALID;
            else if ((result = put_dot(&o, oend)) == TNLS_CODEC_DONE)
                p++;
            continue;
        }
        if (cell[0] != NLS_LEAD_MARK) {
            int n = nls_utf8_trail[cell[0]] + 1;
            if (oend - o < n) {
                result = TNLS_CODEC_FULL;
                continue;
            }
            memcpy(o, cell, (size_t)n);
            o += n;
            p++;
            continue;
        }
        int n = sequence_length(st, p, end);
        if (end - p < n) {
            if (flags & TNLS_CODEC_MORE)
                result = TNLS_CODEC_INCOMPLETE;
            else if (flags & TNLS_CODEC_STRICT)
                result = TNLS_CODEC_INVALID;
            else if ((result = put_dot(&o, oend)) == TNLS_CODEC_DONE)
                p = end;
            continue;
        }
        long code = convert_sequence(st, p, n);
        if (code < 0) {
            if (flags & TNLS_CODEC_STRICT)
                result = TNLS_CODEC_INVALID;
            else if ((result = put_dot(&o, oend)) == TNLS_CODEC_DONE)
                p += n;
            continue;
        }
        if (oend - o < nls_u8size((unsigned)code)) {
            result = TNLS_CODEC_FULL;
            continue;
        }
        o += nls_u8put((unsigned)code, o);
        p += n;
    }
    *in = (const char *)p;
    *out = (char *)o;
    return result;
}

/* Converts one character through the system into [*o, oend). */
static int encode_by_system(const nlscpstate *st, unsigned code, unsigned char **o,
                            unsigned char *oend, int flags)
{
    char16_t w[2];
    int nw = 1;
    if (code > 0xFFFF) {
        w[0] = (char16_t)(0xD800 + ((code - 0x10000) >> 10));
        w[1] = (char16_t)(0xDC00 + ((code - 0x10000) & 0x3FF));
        nw = 2;
    } else {
        w[0] = (char16_t)code;
    }
    int used = 0;
    int k = plat_cp_from_wide(st->codepage, st->flagsfromwide, w, nw, (char *)*o,
                              (int)(oend - *o), st->nodefaultreport ? NULL : &used);
    if (k > 0) {
        if (used && (flags & TNLS_CODEC_STRICT))
            return TNLS_CODEC_INVALID;
        *o += k;
        return TNLS_CODEC_DONE;
    }
    if (k == PLAT_CP_ENOSPACE)
        return TNLS_CODEC_FULL;
    if (flags & TNLS_CODEC_STRICT)
        return TNLS_CODEC_INVALID;
    if (*o >= oend)
        return TNLS_CODEC_FULL;
    *(*o)++ = NLS_QUESTION;
    return TNLS_CODEC_DONE;
}

int nls_cp_encode(void *state, const char **in, const char *inend, char **out, char *outend,
                  int flags)
{
    const nlscpstate *st = (const nlscpstate *)state;
    const unsigned char *p = (const unsigned char *)*in, *end = (const unsigned char *)inend;
    unsigned char *o = (unsigned char *)*out, *oend = (unsigned char *)outend;
    int result = TNLS_CODEC_DONE;
    while (p < end) {
        unsigned code = 0;
        int n = nls_u8read(p, end, flags & TNLS_CODEC_MORE, &code);
        if (n == 0) {
            result = TNLS_CODEC_INCOMPLETE;
            break;
        }
        if (n < 0) {
            if (flags & TNLS_CODEC_STRICT) {
                result = TNLS_CODEC_INVALID;
                break;
            }
            code = '?';
            n = -n;
        }
        if (code < 256 && st->reverse[code]) {
            if (o >= oend) {
                result = TNLS_CODEC_FULL;
                break;
            }
            *o++ = st->reverse[code];
        } else if ((result = encode_by_system(st, code, &o, oend, flags)) != TNLS_CODEC_DONE) {
            break;
        }
        p += n;
    }
    *in = (const char *)p;
    *out = (char *)o;
    return result;
}
