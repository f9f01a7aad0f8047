/*
 * The message catalogue reader: finds the compiled catalogue (GNU MO format)
 * of a domain for the current language, reads it whole into two blocks of
 * texts, brings every translation into UTF-8 and drops translations that
 * would break the printf conversions of their source text.
 *
 * Catalogue files come from outside and may lie: every offset, count and
 * length is checked against the size of the file before anything is read or
 * allocated, sizes are computed in 64 bits, and any inconsistency rejects the
 * whole catalogue, so messages come back untranslated. The parser works on a
 * byte source (nls_catalogue.h) so that memory buffers take the same path as
 * files.
 */
#include "nls_catalogue.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define MO_MAGIC 0x950412DEu
#define MO_MAGIC_SWAPPED 0xDE120495u

/* ---- Byte sources ---- */

static int source_read(const nlsmosrc *src, uint32_t offset, void *bytes, uint32_t count)
{
    if ((uint64_t)offset + count > src->size)
        return -1;
    if (count == 0)
        return 0;
    return src->readat(src->ctx, offset, bytes, count);
}

typedef struct memsource {
    const unsigned char *data;
} memsource;

static int mem_readat(void *ctx, uint32_t offset, void *bytes, uint32_t count)
{
    memcpy(bytes, ((memsource *)ctx)->data + offset, count);
    return 0;
}

static int fd_readat(void *ctx, uint32_t offset, void *bytes, uint32_t count)
{
    int fd = *(int *)ctx;
    if (offset > 0x7fffffffu || lseek(fd, (off_t)offset, SEEK_SET) != (off_t)offset)
        return -1;
    char *out = (char *)bytes;
    while (count > 0) {
        ssize_t got = read(fd, out, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        out += got;
        count -= (uint32_t)got;
    }
    return 0;
}

/* ---- Header and tables ---- */

typedef struct moheader {
    int swapped;
    uint32_t count, srcoff, troff;
} moheader;

static uint32_t read_le32(const unsigned char *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static uint32_t read_word(const unsigned char *b, int swapped)
{
    uint32_t w = read_le32(b);
    return swapped ? __builtin_bswap32(w) : w;
}

static int read_header(const nlsmosrc *src, moheader *h)
{
    unsigned char b[20];
    if (source_read(src, 0, b, sizeof b) != 0)
        return -1;
    uint32_t magic = read_le32(b);
    if (magic != MO_MAGIC && magic != MO_MAGIC_SWAPPED)
        return -1;
    h->swapped = magic == MO_MAGIC_SWAPPED;
    if (read_le32(b + 4) != 0)
        return -1;
    h->count = read_word(b + 8, h->swapped);
    h->srcoff = read_word(b + 12, h->swapped);
    h->troff = read_word(b + 16, h->swapped);
    if (h->count < 1 || h->count > NLS_CAT_MAXSTRINGS)
        return -1;
    return 0;
}

/* Reads a table of count (length, offset) pairs into pairs[2*count]. */
static int read_pairs(const nlsmosrc *src, const moheader *h, uint32_t offset, uint32_t *pairs)
{
    unsigned char *raw = (unsigned char *)malloc((size_t)h->count * 8);
    if (!raw)
        return -1;
    int rc = source_read(src, offset, raw, h->count * 8);
    for (uint32_t i = 0; rc == 0 && i < 2 * h->count; i++)
        pairs[i] = read_word(raw + 4 * i, h->swapped);
    free(raw);
    return rc;
}

/* ---- Text blocks ---- */

static size_t padded(uint32_t length)
{
    return (length & ~3u) + 4;
}

/* Reads the texts of a table of pairs into one block: count pointers, then
 * the padded texts. Null when a text is too long, lies past the end of the
 * source or memory runs out. */
static char **read_block(const nlsmosrc *src, uint32_t count, const uint32_t *pairs)
{
    uint64_t size = (uint64_t)count * sizeof(char *);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t length = pairs[2 * i], offset = pairs[2 * i + 1];
        if (length > NLS_CAT_MAXTEXT)
            return nullptr;
        if (length != 0 && (uint64_t)offset + length > src->size)
            return nullptr;
        size += padded(length);
    }
    if (size > SIZE_MAX)
        return nullptr;
    char **block = (char **)malloc((size_t)size);
    if (!block)
        return nullptr;
    char *text = (char *)(block + count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t length = pairs[2 * i];
        if (length != 0 && source_read(src, pairs[2 * i + 1], text, length) != 0) {
            free(block);
            return nullptr;
        }
        text[length] = 0;
        block[i] = text;
        text += padded(length);
    }
    return block;
}

/* ---- Encoding of the translations ---- */

/* The encoding named by the header's "charset=", 0 (UTF-8) when there is no
 * header or no charset in it, negative when the name is unknown. Cuts the
 * header text after the name. */
static int header_charset(nlscat *cat)
{
    if (cat->src[0][0] != 0)
        return TNLS_ENC_UTF8;
    char *name = strstr(cat->tr[0], "charset=");
    if (!name)
        return TNLS_ENC_UTF8;
    name += 8;
    char *end = name;
    while ((*end >= 'A' && *end <= 'Z') || (*end >= 'a' && *end <= 'z') ||
           (*end >= '0' && *end <= '9') || *end == '-' || *end == '_')
        end++;
    *end = 0;
    return TNLSgetencid(name);
}

static int translations_valid_utf8(const nlscat *cat, const uint32_t *trpairs)
{
    for (int i = 0; i < cat->count; i++)
        if (!nls_utf8_valid(cat->tr[i], (int)trpairs[2 * i]))
            return 0;
    return 1;
}

/* Converts every translation from enc into UTF-8, into a new block that
 * replaces the old one. trpairs[2*i] holds the lengths; the offsets slots
 * are reused for the texts' places in the new block. */
static int convert_translations(nlscat *cat, int enc, uint32_t *trpairs)
{
    size_t head = (size_t)cat->count * sizeof(char *);
    size_t cap = head, used = head;
    for (int i = 0; i < cat->count; i++)
        cap += padded(trpairs[2 * i]);
    char *block = (char *)malloc(cap);
    if (!block)
        return -1;
    for (int i = 0; i < cat->count; i++) {
        int rlength = 0;
        const char *utf8 = TNLSconvstrfrom(enc, cat->tr[i], (int)trpairs[2 * i], &rlength);
        if (!utf8 || rlength < 0) {
            free(block);
            return -1;
        }
        size_t need = padded((uint32_t)rlength);
        if (used + need > cap) {
            size_t grow = need > 2048 ? need : 2048;
            char *bigger = (char *)realloc(block, cap + grow);
            if (!bigger) {
                free(block);
                return -1;
            }
            block = bigger;
            cap += grow;
        }
        memcpy(block + used, utf8, (size_t)rlength);
        block[used + rlength] = 0;
        trpairs[2 * i] = (uint32_t)rlength;
        trpairs[2 * i + 1] = (uint32_t)used;
        used += need;
    }
    char *shrunk = (char *)realloc(block, used);
    if (shrunk)
        block = shrunk;
    char **tr = (char **)block;
    for (int i = 0; i < cat->count; i++)
        tr[i] = block + trpairs[2 * i + 1];
    free(cat->tr);
    cat->tr = tr;
    return 0;
}

static int bring_to_utf8(nlscat *cat, uint32_t *trpairs)
{
    int enc = header_charset(cat);
    if (enc < 0)
        return -1;
    if (enc == TNLS_ENC_UTF8)
        return translations_valid_utf8(cat, trpairs) ? 0 : -1;
    return convert_translations(cat, enc, trpairs);
}

/* Translations that are empty or change the printf conversions of their
 * source text fall back to the source text; the header entry is kept. */
static void drop_bad_translations(nlscat *cat)
{
    int first = cat->src[0][0] == 0 ? 1 : 0;
    for (int i = first; i < cat->count; i++)
        if (cat->tr[i][0] == 0 || TNLScmpprtfmt(cat->src[i], cat->tr[i]) != 0)
            cat->tr[i] = cat->src[i];
}

/* ---- Parsing ---- */

nlscat *nls_catalogue_parse(const nlsmosrc *src)
{
    moheader h;
    if (read_header(src, &h) != 0)
        return nullptr;
    uint32_t *pairs = (uint32_t *)malloc((size_t)h.count * 16);
    nlscat *cat = (nlscat *)calloc(1, sizeof *cat);
    if (!pairs || !cat) {
        free(pairs);
        free(cat);
        return nullptr;
    }
    uint32_t *srcpairs = pairs, *trpairs = pairs + 2 * h.count;
    cat->count = (int)h.count;
    int ok = read_pairs(src, &h, h.srcoff, srcpairs) == 0 &&
             read_pairs(src, &h, h.troff, trpairs) == 0 &&
             (cat->src = read_block(src, h.count, srcpairs)) != nullptr &&
             (cat->tr = read_block(src, h.count, trpairs)) != nullptr &&
             bring_to_utf8(cat, trpairs) == 0;
    free(pairs);
    if (!ok) {
        nls_catalogue_release(cat);
        return nullptr;
    }
    drop_bad_translations(cat);
    return cat;
}

nlscat *nls_catalogue_frommem(const void *data, size_t size)
{
    memsource mem = {(const unsigned char *)data};
    nlsmosrc src = {mem_readat, &mem, size};
    return nls_catalogue_parse(&src);
}

const char *nls_catalogue_find(const nlscat *cat, const char *msg)
{
    int low = 0, high = cat->count;
    while (low < high) {
        int middle = (low + high) / 2;
        int cmp = strcmp(msg, cat->src[middle]);
        if (cmp == 0)
            return cat->tr[middle];
        if (cmp < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

void nls_catalogue_release(nlscat *cat)
{
    if (!cat)
        return;
    free(cat->src);
    free(cat->tr);
    free(cat);
}

/* ---- Catalogue files of domains ---- */

char *nls_catalogue_path(const msgdom *dom)
{
    const char *dir = dom->dir ? dom->dir : nls_state.localedir ? nls_state.localedir : ".";
    const char *fmt = "%s/%s/LC_MESSAGES/%s.mo";
    int length = snprintf(nullptr, 0, fmt, dir, nls_state.lang, dom->name);
    if (length < 0)
        return nullptr;
    char *path = (char *)malloc((size_t)length + 1);
    if (path)
        snprintf(path, (size_t)length + 1, fmt, dir, nls_state.lang, dom->name);
    return path;
}

/* Opens the catalogue file of dom: the path in the file-name encoding (an
 * empty name when it cannot be converted, so the open fails). Only regular
 * files are read; a FIFO or device must not block the library's lock. */
static int open_catalogue(const msgdom *dom, uint64_t *size)
{
    char *path = nls_catalogue_path(dom);
    if (!path)
        return -1;
    const char *name = TNLSconvstrto(TNLS_ENC_FNAME, path, -1, nullptr);
    int fd = open(name ? name : "", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    free(path);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd >= 0)
        *size = (uint64_t)st.st_size;
    return fd;
}

/* The catalogue in use moves to the retired chain: lookups that started
 * before may still be reading it. */
static void retire_catalogue(msgdom *dom)
{
    nlscat *cat = dom->cat;
    if (!cat)
        return;
    __atomic_store_n(&dom->cat, (nlscat *)nullptr, __ATOMIC_RELEASE);
    cat->older = dom->retired;
    dom->retired = cat;
}

void nls_catalogue_read(msgdom *dom)
{
    retire_catalogue(dom);
    uint64_t size = 0;
    int fd = open_catalogue(dom, &size);
    nlscat *cat = nullptr;
    if (fd >= 0) {
        nlsmosrc src = {fd_readat, &fd, size};
        cat = nls_catalogue_parse(&src);
        close(fd);
    }
    if (cat)
        __atomic_store_n(&dom->cat, cat, __ATOMIC_RELEASE);
    __atomic_store_n(&dom->loadstate, cat ? 2 : 1, __ATOMIC_RELEASE);
}

void nls_catalogue_free(msgdom *dom)
{
    nls_catalogue_release(dom->cat);
    dom->cat = nullptr;
    while (dom->retired) {
        nlscat *older = dom->retired->older;
        nls_catalogue_release(dom->retired);
        dom->retired = older;
    }
}
