/*
 * Output of the BIM writer: the checked program turned into the bytes of a
 * file in the chosen byte order. Words and reals are converted as a reader
 * of the other order converts them back (every word reversed, reals as a
 * whole, instruction operands by the code-word rules, text bytes never);
 * the text block and code go out plainly or as coded blocks; the trailer
 * ends with the digest over everything before it.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bimwprog.h"

struct outbuf {
    std::vector<unsigned char> b;
    int swap;
    void bytes(const void *p, size_t n)
    {
        const unsigned char *q = (const unsigned char *)p;
        b.insert(b.end(), q, q + n);
    }
    void word(uint32_t v)
    {
        if (swap)
            v = bim_swap32(v);
        bytes(&v, 4);
    }
    void real(double d)
    {
        unsigned char r[8];
        memcpy(r, &d, 8);
        if (swap)
            bim_swapreal(r);
        bytes(r, 8);
    }
};

static int out_order_swaps(int order)
{
    int little = bim_host_little();
    if (order == BIMW_ORDER_LITTLE)
        return !little;
    if (order == BIMW_ORDER_BIG)
        return little;
    return 0;
}

/* ---- Header ------------------------------------------------------------------ */

static void make_header(const bimwriter *w, const bimwopts *o, int format,
                        uint32_t h[BIM_HDRWORDS])
{
    memset(h, 0, 4 * BIM_HDRWORDS);
    h[BIMH_MAGIC] = BIM_MAGIC;
    h[BIMH_TYPEVER] = (w->package ? BIM_FILETYPE_PACKAGE : 0) | w->version;
    h[BIMH_FORMAT] = (uint32_t)format;
    h[BIMH_DAY] = w->day;
    h[BIMH_MS] = w->ms;
    h[BIMH_TEXTSIZE] = bimw_textsize(w);
    h[BIMH_NDATASECT] = (uint32_t)w->sects.size();
    h[BIMH_DATABYTES] = w->datafill + ((o->breaks & BIMW_BREAK_DATAEND) ? 8 : 0);
    h[BIMH_DATAWORDS] = 0;
    h[BIMH_CODESIZE] = bimw_codesize(w);
    h[BIMH_GLOBBYTES] = w->globbytes;
    h[BIMH_GLOBWORDS] = w->globwords;
    h[BIMH_NSYMS] = (uint32_t)w->syms.size();
    h[BIMH_COUNTS] = (uint32_t)w->ntypes | (uint32_t)w->nprobtypes << 16;
    h[BIMH_FLAGS] = (o->coded ? 0 : BIMF_PLAIN) | (o->masked ? BIMF_MASKED : 0);
    for (int i = 0; i < BIM_HDRWORDS - 1; i++)
        if (o->setmask & (1u << i))
            h[i] = o->setwords[i];
    h[BIMH_CHECK] = (o->setmask & (1u << BIMH_CHECK)) ? o->setwords[BIMH_CHECK]
                                                     : bim_checkword(h);
}

/* ---- Blocks ---------------------------------------------------------------------- */

/* Text block or code: plainly, or as a coded block with the table masked. */
static int put_block(outbuf &out, const unsigned char *p, size_t n, const bimwopts *o,
                     const unsigned char *key)
{
    if (!o->coded) {
        out.bytes(p, n);
        return 0;
    }
    unsigned char *cb = nullptr;
    size_t len = 0;
    if (bimw_codeblock(p, (int)n, o->fixedcodes, o->masked ? key : nullptr, &cb, &len))
        return -1;
    out.bytes(cb, len);
    free(cb);
    return 0;
}

static void put_sections(const bimwriter *w, outbuf &out)
{
    for (const bimwsect &s : w->sects) {
        out.word((uint32_t)s.kind);
        if (s.kind == BIMSECT_REALS) {
            out.word((uint32_t)s.reals.size());
            for (double d : s.reals)
                out.real(d);
            continue;
        }
        out.word((uint32_t)s.words.size());
        for (uint32_t v : s.words) {
            if (s.kind != BIMSECT_WORDS)
                bimw_resolve(w, v, &v);
            out.word(v);
        }
    }
}

/* The code in file order: labels resolved, then each instruction converted
 * for the other byte order when asked. */
static std::vector<uint32_t> file_code(const bimwriter *w, int swap)
{
    std::vector<uint32_t> c = w->code;
    for (size_t i = 0, len; i < c.size(); i += len) {
        uint32_t first = c[i];
        len = bim_instrlen(first);
        if (len > c.size() - i)
            break;
        if (!bim_is_typeop(first) && (first & BIMPK_MASK) == BIMPK_REF)
            bimw_resolve(w, c[i + 1], &c[i + 1]);
        if (!swap)
            continue;
        c[i] = bim_swap32(first);
        if (bim_is_inline(first)) {
            uint32_t type = first & 3;
            for (uint32_t k = 1; type == 2 && k < len; k++)
                c[i + k] = bim_swap32(c[i + k]);
            for (uint32_t k = 1; type == 3 && k + 1 < len; k += 2)
                bim_swapreal(&c[i + k]);
        } else if (!bim_is_typeop(first) && (first & BIMPK_MASK) == BIMPK_REAL) {
            bim_swapreal(&c[i + 1]);
        } else if (len == 2) {
            c[i + 1] = bim_swap32(c[i + 1]);
        }
    }
    return c;
}

static void put_symbols(const bimwriter *w, outbuf &out)
{
    for (int pass = 1; pass >= 0; pass--)
        for (const bimwsym &s : w->syms) {
            if (s.system != pass)
                continue;
            out.word(s.nameref);
            out.word(s.type);
            for (const bimwitem &it : s.items) {
                uint32_t v = it.word;
                if (it.kind == ITEM_REAL) {
                    out.real(it.real);
                    continue;
                }
                if (it.kind == ITEM_REF)
                    bimw_resolve(w, v, &v);
                out.word(v);
            }
        }
}

static void put_trailer(outbuf &out, const bimwopts *o, int format,
                        const uint32_t h[BIM_HDRWORDS], const unsigned char *key)
{
    out.word((o->breaks & BIMW_BREAK_SIGWORD) ? 0x00100004u : 0);
    vlmd5 m;
    vlmd5_init(&m);
    vlmd5_update(&m, out.b.data(), out.b.size());
    unsigned char d[BIM_DIGEST_SIZE];
    int masklen = format >= 6000 && (h[BIMH_FLAGS] & BIMF_MASKED) ? BIM_MASKLEN : 0;
    bim_digest_finish(&m, masklen, key, h[BIMH_MS], d);
    if (o->breaks & BIMW_BREAK_DIGEST)
        d[5] ^= 0x10;
    out.bytes(d, sizeof d);
    if (o->breaks & BIMW_BREAK_TRAILING)
        out.bytes("\n", 1);
}

/* ---- Whole file --------------------------------------------------------------------- */

static int assemble(bimwriter *w, const bimwopts *o, outbuf &out)
{
    int format = o->format ? o->format : BIM_FORMAT_VERSION;
    if (format / 1000 == 5 && (o->coded || o->masked)) {
        w->error = "format 5 files are plain and unmasked";
        return -1;
    }
    uint32_t h[BIM_HDRWORDS];
    make_header(w, o, format, h);
    unsigned char key[BIM_MASKLEN];
    bim_maskkey(bim_maskseed(h[BIMH_CHECK], h[BIMH_DAY], h[BIMH_MS]), key);
    int nhdr = format / 1000 == 5 ? BIM_HDRWORDS5 : BIM_HDRWORDS;
    for (int i = 0; i < nhdr; i++)
        out.word(h[i]);
    std::string text = w->lead + w->texts;
    if (o->breaks & BIMW_BREAK_TEXTNUL)
        text.back() = 'x';
    if (put_block(out, (const unsigned char *)text.data(), text.size(), o, key))
        return -1;
    put_sections(w, out);
    std::vector<uint32_t> code = file_code(w, out.swap);
    if (!code.empty() &&
        put_block(out, (const unsigned char *)code.data(), 4 * code.size(), o, key))
        return -1;
    put_symbols(w, out);
    if (format >= BIM_FMT_TRAILER)
        put_trailer(out, o, format, h, key);
    return 0;
}

int bimw_write(bimwriter *w, const bimwopts *opts, unsigned char **out, size_t *len)
{
    bimwopts none = {};
    const bimwopts *o = opts ? opts : &none;
    if (!(o->breaks & BIMW_BREAK_UNCHECKED) && bimw_check(w))
        return -1;
    outbuf b;
    b.swap = out_order_swaps(o->byteorder);
    if (assemble(w, o, b))
        return -1;
    size_t n = b.b.size();
    if (o->truncate > 0 && (size_t)o->truncate < n)
        n = (size_t)o->truncate;
    *out = (unsigned char *)malloc(n ? n : 1);
    if (!*out) {
        w->error = "out of memory";
        return -1;
    }
    memcpy(*out, b.b.data(), n);
    *len = n;
    return 0;
}

int bimw_writefile(bimwriter *w, const bimwopts *opts, const char *path)
{
    unsigned char *p = nullptr;
    size_t n = 0;
    if (bimw_write(w, opts, &p, &n))
        return -1;
    FILE *f = fopen(path, "wb");
    int ok = f && fwrite(p, 1, n, f) == n;
    if (f && fclose(f) != 0)
        ok = 0;
    free(p);
    if (!ok) {
        w->error = std::string("cannot write ") + path;
        return -1;
    }
    return 0;
}
