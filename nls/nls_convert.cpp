/*
 * The everyday conversions: whole texts between UTF-8 and an encoding, built
 * in the calling thread's result buffer; one codec run over buffers that the
 * caller owns; single characters between code points and UTF-8; the
 * program's path; and the process arguments, wide texts turned into UTF-8
 * with wildcard patterns expanded into the file names they match.
 *
 * A whole-text conversion does not estimate its result: it converts into the
 * buffer as it is and, when the buffer is full, doubles it and starts over.
 */
#include "nls_internal.h"
#include "nls_utf8.h"

#include <glob.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

/* The constant empty text: four zero bytes, terminated for every unit size.
 * Read-only: a caller that writes into it faults instead of changing it. */
static const char nls_empty_text[4] = {0, 0, 0, 0};
#define nls_empty ((char *)nls_empty_text)

/* Runs codec over the whole text into buf, doubling buf until the result
 * fits; then makes room for and writes a terminator of zerobytes. Returns
 * the result length, or -1. */
static int convert_into(nlscodec codec, void *state, nlsbuf *buf, const char *text,
                        int length, int zerobytes)
{
    int used;
    for (;;) {
        const char *in = text;
        char *out = buf->data;
        int r = codec(state, &in, text + length, &out, buf->data + buf->size, 0);
        if (r == TNLS_CODEC_FULL) {
            if (nls_growbuf(buf) != 0)
                return -1;
            continue;
        }
        if (r != TNLS_CODEC_DONE)
            return -1;
        used = (int)(out - buf->data);
        break;
    }
    if (used + zerobytes >= buf->size && nls_growbuf(buf) != 0)
        return -1;
    memset(buf->data + used, 0, (size_t)zerobytes);
    return used;
}

/* convert_into, for a text that may be an earlier result of this thread:
 * such a text is copied first, since the conversion overwrites the buffer
 * and may move it. */
static int convert_whole(nlscodec codec, void *state, nlsbuf *buf, const char *text,
                         int length, int zerobytes)
{
    if (text + length <= buf->data || text >= buf->data + buf->size)
        return convert_into(codec, state, buf, text, length, zerobytes);
    char *copy = (char *)malloc((size_t)length);
    if (!copy)
        return -1;
    memcpy(copy, text, (size_t)length);
    int used = convert_into(codec, state, buf, copy, length, zerobytes);
    free(copy);
    return used;
}

TNLS_API char *TNLSconvstrto(int enc, const char *text, int length, int *rlength)
{
    if (rlength)
        *rlength = 0;
    if (!text)
        return nls_empty;
    if (length < 0)
        length = (int)strlen(text);
    if (length == 0)
        return nls_empty;
    nlsbuf *buf = nls_getbuf();
    nlsenc *e = buf ? nls_getenc(enc) : NULL;
    if (!e)
        return NULL;
    /* UTF-8 into UTF-8 is a plain copy, without validation. */
    nlscodec codec = e == &nls_builtin[TNLS_ENC_UTF8] ? nls_builtin[TNLS_ENC_RAW].encode
                                                      : e->encode;
    int used = convert_whole(codec, e->state, buf, text, length, 4);
    if (used < 0)
        return NULL;
    if (rlength)
        *rlength = used;
    return buf->data;
}

/* Length in bytes of a text of encoding id that ends at its terminator. */
static int terminated_length(int id, const char *text)
{
    if (id == TNLS_ENC_UTF16LE || id == TNLS_ENC_UTF16BE) {
        int n = 0;
        while (text[n] || text[n + 1])
            n += 2;
        return n;
    }
    if (id == TNLS_ENC_UTF32LE || id == TNLS_ENC_UTF32BE) {
        int n = 0;
        while (text[n] || text[n + 1] || text[n + 2] || text[n + 3])
            n += 4;
        return n;
    }
    return (int)strlen(text);
}

TNLS_API char *TNLSconvstrfrom(int enc, const char *text, int length, int *rlength)
{
    if (rlength)
        *rlength = 0;
    if (!text)
        return nls_empty;
    if (length < 0)
        length = terminated_length(nls_realid(enc), text);
    if (length == 0)
        return nls_empty;
    nlsbuf *buf = nls_getbuf();
    nlsenc *e = buf ? nls_getenc(enc) : NULL;
    if (!e)
        return NULL;
    int used = convert_whole(e->decode, e->state, buf, text, length, 1);
    if (used < 0)
        return NULL;
    if (rlength)
        *rlength = used;
    return buf->data;
}

TNLS_API int TNLSconvbufto(int enc, const char **in, const char *inend, char **out,
                           char *outend, int flags)
{
    nlsenc *e = nls_getenc(enc);
    if (!e)
        return TNLS_CODEC_INVALID;
    return e->encode(e->state, in, inend, out, outend, flags);
}

TNLS_API int TNLSconvbuffrom(int enc, const char **in, const char *inend, char **out,
                             char *outend, int flags)
{
    nlsenc *e = nls_getenc(enc);
    if (!e)
        return TNLS_CODEC_INVALID;
    return e->decode(e->state, in, inend, out, outend, flags);
}

/* ---- Single characters */

TNLS_API int TNLSutf8tocode(const char **cursor, const char *end)
{
    const unsigned char *s = (const unsigned char *)*cursor;
    if (s >= (const unsigned char *)end)
        return -1;
    unsigned code;
    int n = nls_u8read(s, (const unsigned char *)end, 0, &code);
    *cursor += n < 0 ? -n : n;
    return n > 0 ? (int)code : -1;
}

TNLS_API int TNLScodetoutf8(int code, char *out)
{
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return nls_u8put((unsigned)code, (unsigned char *)out);
}

/* ---- Program path */

TNLS_API const char *TNLSprogpath(const char *deflt)
{
    char path[PATH_MAX];
    if (plat_exe_path(path, sizeof path) <= 0)
        return deflt;
    /* File names are bytes in the file-name encoding. */
    return TNLSconvstrfrom(TNLS_ENC_FNAME, path, -1, NULL);
}

/* ---- Arguments */

/* A malloc'ed UTF-8 copy of a wide text, or null. */
static char *wide_to_utf8(const char16_t *wide)
{
    int len;
    const char *u = TNLSconvstrfrom(TNLS_ENC_WCHAR, (const char *)wide, -1, &len);
    if (!u)
        return NULL;
    char *copy = (char *)malloc((size_t)len + 1);
    if (copy)
        memcpy(copy, u, (size_t)len + 1);
    return copy;
}

/* A malloc'ed UTF-8 copy of a file name, or null. */
static char *fname_to_utf8(const char *fname)
{
    int len;
    const char *u = TNLSconvstrfrom(TNLS_ENC_FNAME, fname, -1, &len);
    if (!u)
        return NULL;
    char *copy = (char *)malloc((size_t)len + 1);
    if (copy)
        memcpy(copy, u, (size_t)len + 1);
    return copy;
}

static void free_texts(char **texts, int count)
{
    for (int i = 0; i < count; i++)
        free(texts[i]);
    free(texts);
}

/* The names that the pattern matches, as UTF-8 texts in a malloc'ed array of
 * *count (0 when nothing matches or memory runs out). Each name carries the
 * pattern's directory part, as the directory search returns it. */
static char **expand_pattern(const char *pattern, int *count)
{
    *count = 0;
    int len;
    const char *f = TNLSconvstrto(TNLS_ENC_FNAME, pattern, -1, &len);
    char *fpattern = f ? (char *)malloc((size_t)len + 1) : NULL;
    if (!fpattern)
        return NULL;
    memcpy(fpattern, f, (size_t)len + 1);
    glob_t g;
    int rc = glob(fpattern, GLOB_NOESCAPE, NULL, &g);
    free(fpattern);
    if (rc != 0) {
        globfree(&g);
        return NULL;
    }
    char **matches = NULL;
    int n = 0, cap = 0;
    for (size_t i = 0; i < g.gl_pathc; i++) {
        if (n == cap) {
            char **grown = (char **)realloc(matches, (size_t)(cap + 16) * sizeof *grown);
            if (!grown)
                break;
            matches = grown;
            cap += 16;
        }
        if (!(matches[n] = fname_to_utf8(g.gl_pathv[i])))
            break;
        n++;
    }
    int complete = matches && (size_t)n == g.gl_pathc;
    globfree(&g);
    if (!complete) {
        free_texts(matches, n);
        return NULL;
    }
    *count = n;
    return matches;
}

static int has_wildcard(const char16_t *arg)
{
    for (; arg && *arg; arg++)
        if (*arg == u'*' || *arg == u'?')
            return 1;
    return 0;
}

/* Puts the matches of the argument at texts[*pos...], enlarging *texts as
 * needed; 1 when it did, 0 when the argument stays as it is. */
static int place_matches(char ***texts, int *total, int *pos, const char16_t *arg)
{
    char *pattern = wide_to_utf8(arg);
    if (!pattern)
        return 0;
    int n;
    char **matches = expand_pattern(pattern, &n);
    free(pattern);
    if (!matches)
        return 0;
    if (n > 1) {
        char **grown = (char **)realloc(*texts, (size_t)(*total + n) * sizeof *grown);
        if (!grown) {
            free_texts(matches, n);
            return 0;
        }
        *texts = grown;
        *total += n - 1;
    }
    memcpy(*texts + *pos, matches, (size_t)n * sizeof *matches);
    *pos += n;
    free(matches);
    return 1;
}

TNLS_API char **TNLSconvargv(int *argc, char16_t **wargv)
{
    if (nls_beginuse() != 0)
        return NULL;
    int count = argc && wargv && *argc > 0 ? *argc : 0;
    int total = count; /* texts the array will hold, terminator excluded */
    char **texts = (char **)malloc((size_t)(count + 1) * sizeof *texts);
    if (!texts) {
        nls_enduse();
        return NULL;
    }
    int pos = 0;
    for (int i = 0; i < count; i++) {
        const char16_t *arg = wargv[i] ? wargv[i] : u"";
        if (has_wildcard(arg) && place_matches(&texts, &total, &pos, arg))
            continue;
        if (!(texts[pos] = wide_to_utf8(arg))) {
            free_texts(texts, pos);
            nls_enduse();
            return NULL;
        }
        pos++;
    }
    texts[pos] = NULL;
    if (argc)
        *argc = pos;
    return texts;
}

TNLS_API void TNLSfreeargv(char **argv)
{
    if (!argv)
        return;
    for (char **p = argv; *p; p++)
        free(*p);
    free(argv);
    nls_enduse();
}
