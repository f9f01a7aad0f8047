/*
 * The compiled-model loader: the entries TRNMloadmod, TRNMloadmodsec and
 * vlloadmod, and load_bim_body, which reads a BIM file through the "!bim"
 * pseudo-driver into a new model record: header, memory image, text block,
 * data sections, code, symbol table (vlloadsym.cpp, with the requirements
 * of vlloadreq.cpp between its passes), trailer, code fix-up, type check,
 * debug tables, then the reset to the loaded state.
 *
 * Every size and reference from the file is checked before it is used; a
 * load that fails prints its message, closes the stream, gives back the
 * module uses it took and frees the partial model.
 */
#include "vlloader.h"

#include <stdio.h>
#include <exception>
#include <string.h>

#include "vlinit.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlstate.h"
#include "vlstream.h"
#include "vltypetab.h"

#define WORKBUF_SIZE 4096
#define KEYDATA_LIMIT 1024
#define CONTENT_LIMIT 0x7FFFFF00u

/* ---- Reader flags and key argument ---------------------------------------- */

static int flag_of(char c)
{
    switch (c) {
    case 'c': return VLRF_CHECK;
    case 'V': return VLRF_VERIFY;
    case 'T': return VLRF_TRUSTED;
    case 'F': return VLRF_KEYFILE;
    default: return 0;
    }
}

static int is_separator(char c)
{
    return c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int vlparsereaderflags(TRNMcontext *ctx, const char *text)
{
    char unknown[64];
    int nunknown = 0, word = 0;
    for (const char *p = text ? text : ""; *p; p++) {
        if (is_separator(*p))
            continue;
        int f = flag_of(*p);
        if (f)
            word |= f;
        else if (nunknown < (int)sizeof unknown - 1)
            unknown[nunknown++] = *p;
    }
    if (nunknown) {
        unknown[nunknown] = '\0';
        vlerror(ctx, VLW_READER_FLAGS, unknown);
    }
    return word;
}

const char *vlkeyargument(const char *key, int flagword, char *buf, int size)
{
    if (!key || !*key)
        return nullptr;
    size_t len = strlen(key);
    if ((flagword & VLRF_KEYFILE) || len >= KEYDATA_LIMIT)
        return key;
    snprintf(buf, (size_t)size, "mem:%#zx/%d", (size_t)(uintptr_t)key, (int)len);
    return buf;
}

/* ---- Reading ------------------------------------------------------------------- */

int vlload_read(vlload *ld, void *buf, int n)
{
    if (n <= 0)
        return 0;
    return vlread_bytes(ld->ctx, buf, n) == n ? 0 : -1;
}

int vlload_word(vlload *ld, uint32_t *w)
{
    if (vlload_read(ld, w, 4))
        return -1;
    if (ld->h.swapped)
        *w = bim_swap32(*w);
    return 0;
}

/* A plain or coded block of exactly n bytes. */
static int read_block(vlload *ld, void *dest, uint32_t n)
{
    if (n == 0)
        return 0;
    if (ld->h.flags & BIMF_PLAIN)
        return vlload_read(ld, dest, (int)n);
    int keylen = ld->rd.masklen == BIM_MASKLEN ? BIM_MASKLEN : 0;
    int got = vlblkdecode(ld->ctx, dest, (int)n, ld->rd.maskkey, keylen);
    return got == (int)n ? 0 : -1;
}

/* ---- References ------------------------------------------------------------------ */

/* The address of offset off of an area of size bytes, or null past its end. */
static int area_addr(char *base, uint32_t size, uint32_t off, uint32_t *ref)
{
    if (off >= size)
        return -1;
    *ref = vlrefenc(base + off);
    return 2;
}

int relocref(TRNMmodel *m, uint32_t *ref, const vlreflimits *lim)
{
    uint32_t w = *ref, part2 = w & BIMREF_PART2, off = w & ~BIMREF_TAGMASK;
    switch (w & BIMREF_TAGMASK) {
    case BIMREF_TEXT:
        if (w == 0)
            return 2;
        /* byte k - 1 for the word k * 4: it must lie inside the block */
        return area_addr(lim->text, lim->textsize, (w >> 2) - 1, ref);
    case BIMREF_DATA:
        if (part2)
            off = lim->datapart2 + (w & BIMREF_PART2OFF);
        return area_addr(lim->data, lim->datasize, off, ref);
    case BIMREF_CODE:
        if (part2) {
            if (!lim->package)
                return -1;
            *ref = 0;
            return 2;
        }
        return area_addr(lim->code, lim->codesize, off, ref);
    default:
        if (part2)
            off = lim->globpart2 + (w & BIMREF_PART2OFF);
        return area_addr(lim->glob, lim->globsize, off, ref);
    }
}

/* ---- Tables of the dictionary ---------------------------------------------------- */

const vltablepair *vlload_table(TRNMmodel *m, const char *name)
{
    htentry *e = vlfindword(&m->dict, name, VLLEV_LOOKUP);
    if (!e || (e->type & BIMT_KINDMASK) != BIMK_TABLE || !e->value)
        return nullptr;
    return (const vltablepair *)e->value;
}

/* Tables live in the data area, where the loader may also rewrite them
 * (the block table) without touching the rest of the image. */
void *vlload_tabledata(vlload *ld, const vltablepair *t)
{
    const vlreflimits *l = &ld->lim;
    char *start = l->data;
    char *end = l->data + l->datasize;
    char *p = (char *)t->addr;
    if (!p || ((uintptr_t)p & 3) || p < start || p > end || t->size > (uint32_t)(end - p))
        return nullptr;
    return p;
}

int vlload_istext(const vlload *ld, const void *p)
{
    const char *c = (const char *)p;
    return c && c >= ld->lim.text && c < ld->lim.text + ld->lim.textsize;
}

/* ---- Memory image ------------------------------------------------------------------- */

static uint64_t round4(uint64_t n) { return (n + 3) & ~(uint64_t)3; }
static uint64_t round8(uint64_t n) { return (n + 7) & ~(uint64_t)7; }

typedef struct imagelayout {
    uint64_t data, code, glob, entries, text, total;
} imagelayout;

/* Offsets of the areas: data, code, globals (8-aligned), the entry table
 * (the entries' addresses, 8-aligned), the text block. -1 when a size is negative or the whole too large. */
static int layout_image(const bimhdrinfo *h, imagelayout *L, vlreflimits *lim)
{
    const int32_t sizes[] = {h->textsize, h->codesize, h->nsyms, h->databytes,
                             h->datawords, h->globbytes, h->globwords};
    for (int32_t s : sizes)
        if (s < 0)
            return -1;
    if (h->codesize % 4)
        return -1;
    uint64_t datasize = round8(round4((uint64_t)h->databytes) + 4 * (uint64_t)h->datawords);
    uint64_t globsize = round8(round4((uint64_t)h->globbytes) + 4 * (uint64_t)h->globwords);
    L->data = 0;
    L->code = datasize;
    L->glob = round8(L->code + (uint64_t)h->codesize);
    L->entries = L->glob + globsize;
    L->text = L->entries + sizeof(htentry *) * ((uint64_t)h->nsyms + 1);
    L->total = L->text + (uint64_t)h->textsize;
    if (L->total > CONTENT_LIMIT)
        return -1;
    lim->datasize = (uint32_t)datasize;
    lim->datapart2 = (uint32_t)round4((uint64_t)h->databytes);
    lim->codesize = (uint32_t)h->codesize;
    lim->globsize = (uint32_t)globsize;
    lim->globpart2 = (uint32_t)round4((uint64_t)h->globbytes);
    lim->textsize = (uint32_t)h->textsize;
    lim->package = h->filetype == (int32_t)BIM_FILETYPE_PACKAGE;
    return 0;
}

static void place_areas(vlload *ld, char *base, const imagelayout *L)
{
    TRNMmodel *m = ld->m;
    vlreflimits *lim = &ld->lim;
    lim->data = base + L->data;
    lim->code = base + L->code;
    lim->glob = base + L->glob;
    lim->text = base + L->text;
    m->data = lim->data;
    m->code = (uint32_t *)lim->code;
    m->globals = lim->glob;
    m->globlen = (int32_t)lim->globsize;
    m->entries = (htentry **)(base + L->entries);
    m->nbentries = ld->h.nsyms;
    m->imageend = base + L->total;
}

/* The record, the content block, the type and problem-type tables. */
static int make_model(vlload *ld)
{
    imagelayout L;
    if (layout_image(&ld->h, &L, &ld->lim))
        return -1;
    void *base = nullptr;
    TRNMmodel *m = allocmodel((uint32_t)L.total, &base);
    if (!m)
        return -1;
    ld->m = m;
    if (!base) /* an empty image still needs its entry table's null word */
        base = vlallocmem(&m->own, 8, 1);
    place_areas(ld, (char *)base, &L);
    m->version = ld->h.version;
    m->ispackage = ld->lim.package;
    m->comptime = (int32_t)ld->h.ctime;
    m->nbtypes = ld->h.ntypes;
    m->nbpbtypes = ld->h.nprobtypes;
    if (m->nbtypes > 0) {
        m->typetable = (uint32_t *)vlallocmem(&m->own, (uint32_t)sizeof(vltypeentry) * (uint32_t)m->nbtypes, 1);
        for (int i = 0; i < m->nbtypes; i++)
            vltypeentries(m)[i].pbentry = -1;
    }
    if (m->nbpbtypes > 0) {
        uint32_t n = (uint32_t)m->nbpbtypes;
        m->pbtypetable = (uint32_t *)vlallocmem(&m->own, (uint32_t)sizeof(vlpbtypeentry) * n, 1);
        m->curprobs = (void **)vlallocmem(&m->own, (uint32_t)sizeof(void *) * n, 1);
    }
    ld->work = (char *)vlallocmem(&vlintdefs, WORKBUF_SIZE, 0);
    return 0;
}

/* ---- Text block ---------------------------------------------------------------------- */

/* The next text of the block from *p, or "" past its end. */
static const char *next_text(const vlload *ld, const char **p)
{
    const char *end = ld->lim.text + ld->lim.textsize;
    if (*p >= end)
        return "";
    const char *s = *p;
    *p += strlen(s) + 1;
    return s;
}

static int read_text(vlload *ld)
{
    char *text = ld->lim.text;
    uint32_t n = ld->lim.textsize;
    if (n == 0 || read_block(ld, text, n) || text[n - 1] != '\0')
        return -1;
    if (ld->h.format < BIM_FMT_TEXT8BIT)
        for (uint32_t i = 0; i < n; i++)
            if ((unsigned char)text[i] >= 0x80)
                text[i] = '_';
    TRNMmodel *m = ld->m;
    const char *p = text;
    const char *decl = next_text(ld, &p);
    m->declname = *decl ? decl : "(none)";
    m->syscomment = next_text(ld, &p);
    m->usrcomment = next_text(ld, &p);
    while (p < text + n)
        vlfindword(&m->dict, next_text(ld, &p), VLLEV_INPLACE);
    return 0;
}

/* ---- Data sections ------------------------------------------------------------------------ */

static int read_section(vlload *ld, uint32_t kind, uint32_t n, uint32_t *pos)
{
    uint32_t room = ld->lim.datasize - *pos;
    char *at = ld->lim.data + *pos;
    uint32_t i;
    switch (kind) {
    case BIMSECT_WORDS:
    case BIMSECT_REFS:
    case BIMSECT_REFS9:
        if (n > room / 4 || vlload_read(ld, at, (int)(4 * n)))
            return -1;
        for (i = 0; i < n; i++) {
            uint32_t *w = (uint32_t *)at + i;
            if (ld->h.swapped)
                *w = bim_swap32(*w);
            if (kind != BIMSECT_WORDS && relocref(ld->m, w, &ld->lim) != 2)
                return -1;
        }
        *pos += 4 * n;
        return 0;
    case BIMSECT_REALS:
        if (*pos % 8) {
            *pos += 4;
            return *pos > ld->lim.datasize ? -1 : read_section(ld, kind, n, pos);
        }
        if (n > room / 8 || vlload_read(ld, at, (int)(8 * n)))
            return -1;
        if (ld->h.swapped)
            for (i = 0; i < n; i++)
                bim_swapreal(at + 8 * i);
        *pos += 8 * n;
        return 0;
    default:
        return -1;
    }
}

static int read_data(vlload *ld)
{
    uint32_t pos = 0;
    int32_t i = 0;
    while (i < ld->h.ndatasect) {
        uint32_t kind, n;
        if (vlload_word(ld, &kind) || vlload_word(ld, &n) || read_section(ld, kind, n, &pos))
            return -1;
        i++;
        if (n == 0 || pos >= ld->lim.datasize)
            break;
    }
    pos = (uint32_t)round8(pos);
    return (pos == ld->lim.datasize && i == ld->h.ndatasect) ? 0 : -1;
}

/* ---- Code --------------------------------------------------------------------------------- */

static int read_code(vlload *ld)
{
    uint32_t n = ld->lim.codesize;
    if (n == 0)
        return 0;
    if (read_block(ld, ld->lim.code, n))
        return -1;
    if (ld->h.swapped && vlrevcdblk(ld->lim.code, (int)n))
        return -1;
    if (ld->h.format > BIM_FORMAT_VERSION &&
        vlchkcdblk(ld->ctx, ld->lim.code, (int)n, ld->fname, ld->h.format))
        return -1;
    return vlload_checkcode(ld);
}

/* Field operations and kind-1 operands; the walk must end at the code's
 * end. */
static int fix_code(vlload *ld)
{
    uint32_t *c = (uint32_t *)ld->lim.code;
    uint32_t n = ld->lim.codesize / 4;
    for (uint32_t i = 0; i < n;) {
        uint32_t len = bim_instrlen(c[i]);
        if (len > n - i)
            return -1;
        if (bim_is_typeop(c[i])) {
            if (vlload_fieldop(ld, &c[i]))
                return -1;
        } else if ((c[i] & BIMPK_MASK) == BIMPK_REF && !bim_is_inline(c[i])) {
            if (relocref(ld->m, &c[i + 1], &ld->lim) != 2)
                return -1;
        }
        i += len;
    }
    return 0;
}

/* ---- Trailer ------------------------------------------------------------------------------ */

/* The signature block of nonzero word bytes b; 0, -1 or -2 (after its own
 * messages). */
static int read_signature(vlload *ld, const unsigned char b[4])
{
    if (!(ld->h.flags & BIMF_SIGNED))
        return -1;
    uint16_t len;
    memcpy(&len, b, 2);
    if (ld->h.swapped)
        len = (uint16_t)((len >> 8) | (len << 8));
    if (len < 2 || len >= BIM_SIGBLOCK_LIMIT)
        return -1;
    unsigned char block[BIM_SIGBLOCK_LIMIT];
    block[0] = b[2];
    block[1] = b[3];
    if (vlload_read(ld, block + 2, len - 2))
        return -1;
    bimunmask(block, len, &ld->rd);
    TRNMmodel *m = ld->m;
    memcpy(m->sigid, block, len < BIM_SIGID_SIZE ? len : BIM_SIGID_SIZE);
    m->secflags |= VLSEC_SIGBLOCK;
    if (ld->rd.siglevel < 1)
        return 0;
    int32_t answer = 0;
    const char *err = nullptr;
    vlbim_extn(ld->ctx, &ld->rd, BIMX_VERIFY, block, len, &answer, &err);
    if (answer == 1) {
        m->secflags |= VLSEC_VERIFIED;
        return 0;
    }
    if (answer == 0) {
        vlerror(ld->ctx, VLE_BIM_CORRUPT, ld->fname);
        return -1;
    }
    if (ld->flagword & VLRF_VERIFY) {
        vlerror(ld->ctx, VLE_SIGNATURE_VERIFY, err ? err : "");
        return -1;
    }
    m->secflags |= VLSEC_UNVERIFIED;
    return 0;
}

static int read_trailer(vlload *ld)
{
    if (ld->h.format < BIM_FMT_TRAILER) {
        if (ld->flagword & VLRF_VERIFY)
            vlerror(ld->ctx, VLE_SIGNATURE_VERIFY, vlrttext("model not signed"));
        return 0;
    }
    ld->rd.signend = bimtell(ld->ctx, &ld->rd);
    unsigned char b[4];
    if (vlload_read(ld, b, 4))
        return -1;
    if ((b[0] | b[1] | b[2] | b[3]) != 0) {
        int r = read_signature(ld, b);
        if (r)
            return r;
    }
    ld->rd.digestend = bimtell(ld->ctx, &ld->rd);
    return vlload_read(ld, ld->rd.digest, BIM_DIGEST_SIZE);
}

/* ---- Type check --------------------------------------------------------------------------- */

static int check_types(vlload *ld)
{
    TRNMmodel *m = ld->m;
    for (int i = 0; i < m->nbtypes; i++) {
        uint32_t b = vltypeentries(m)[i].bound;
        if (b != VLTE_MODULE && b != VLTE_MODEL) {
            vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
            return -1;
        }
    }
    return 0;
}

/* ---- The load ------------------------------------------------------------------------------ */

static int open_input(vlload *ld)
{
    char name[48];
    bimstreamname(&ld->rd, name, (int)sizeof name);
    return vlopenfile(ld->ctx, VLF_BINARY, name) >= 0 ? 0 : -1;
}

/* Close the pseudo stream when it is the current input; its result. */
static int close_input(vlload *ld)
{
    vlstreamstate *st = vlgetstreamstate(ld->ctx);
    if (!st->curin || st->curin->handle != &ld->rd)
        return 0;
    return vlclosefile(ld->ctx, 0);
}

static void give_back_work(vlload *ld)
{
    if (ld->work)
        vlrecyclemem(&vlintdefs, ld->work, WORKBUF_SIZE);
    ld->work = nullptr;
}

/* The key-block section, the text block and the model's name. */
static int read_head(vlload *ld, const char *mname, const char *key, const char *dectext)
{
    TRNMmodel *m = ld->m;
    if (ld->h.flags & BIMF_ENCRYPTED) {
        char keybuf[64];
        const char *src = vlkeyargument(key, ld->flagword, keybuf, (int)sizeof keybuf);
        if (vlstrbimdec(ld->ctx, ld->h.swapped, &ld->rd, src, dectext, ld->work))
            return -1;
        m->secflags |= VLSEC_ENCRYPTED;
    }
    if (read_text(ld))
        return -1;
    const char *name = (mname && *mname) ? mname : m->declname;
    if (namemodel(ld->ctx, m, name)) {
        vlerror(ld->ctx, VLE_BIM_RENAME, ld->fname);
        return -1;
    }
    return 0;
}

/* Data, code and the symbol table with the requirements between its
 * passes. */
static int read_sections(vlload *ld)
{
    int next = 0, r;
    uint32_t name = 0, type = 0;
    if (read_data(ld) || read_code(ld))
        return -1;
    if ((r = vlload_firstpass(ld, &next, &name, &type)) != 0)
        return r;
    if ((r = check_bim_requirements(ld, ld->m->nbpbtypes)) != 0)
        return r;
    return vlload_secondpass(ld, next, name, type);
}

/* The trailer, bytes after it, and the close that compares the digest. */
static int read_end(vlload *ld)
{
    int r = read_trailer(ld);
    if (r)
        return r;
    give_back_work(ld);
    char extra;
    if (vlread_bytes(ld->ctx, &extra, 1) == 1)
        vlerror(ld->ctx, VLW_TRAILING_DATA, ld->fname);
    if (close_input(ld) != 0 && ld->h.format >= BIM_FMT_TRAILER) {
        vlerror(ld->ctx, VLE_BIM_CORRUPT, ld->fname);
        return -2;
    }
    return 0;
}

/* Everything after the header: 0, -1 (the file cannot be loaded: message
 * 10 follows) or -2 (the message given was the last). */
static int read_body(vlload *ld, const char *mname, const char *key, const char *dectext)
{
    int r = read_head(ld, mname, key, dectext);
    if (r == 0)
        r = read_sections(ld);
    if (r == 0)
        r = read_end(ld);
    return r;
}

/* Code fix-up, type check, debug tables, loaded state. */
static int finish_model(vlload *ld)
{
    vlload_dropcodemap(ld);
    int r = fix_code(ld);
    if (r)
        return r;
    if (check_types(ld))
        return -2;
    if (vlload_debug(ld))
        return -1;
    setloadmark(ld->m);
    TRNMresetmod(ld->m);
    return 0;
}

static void fail_load(vlload *ld, int r)
{
    give_back_work(ld);
    vlload_dropcodemap(ld);
    if (r == -1)
        vlerror(ld->ctx, VLE_BIM_NOLOAD, ld->fname);
    close_input(ld);
    vlload_release(ld);
    freemodel(ld->m);
}

/* The steps of a load on a fresh ld: the model, or null after the
 * messages. */
static TRNMmodel *load_steps(vlload *ld, const char *mname, const char *key, const char *dectext)
{
    if (open_input(ld))
        return nullptr;
    int hdr = bimreadheader(ld->ctx, &ld->rd, &ld->h);
    if (hdr < 0) {
        /* a file too short for its header gets its one message here */
        if (hdr == BIMHDR_NOMAGIC)
            vlerror(ld->ctx, VLE_NOT_BIM, ld->fname);
        else if (hdr == BIMHDR_SHORT)
            vlerror(ld->ctx, VLE_BIM_CORRUPT, ld->fname);
        close_input(ld);
        return nullptr;
    }
    if (make_model(ld)) {
        vlerror(ld->ctx, VLE_BIM_NOLOAD, ld->fname);
        close_input(ld);
        return nullptr;
    }
    int r = read_body(ld, mname, key, dectext);
    if (r == 0)
        r = finish_model(ld);
    if (r) {
        fail_load(ld, r);
        ld->m = nullptr;
        return nullptr;
    }
    return ld->m;
}

TRNMmodel *load_bim_body(TRNMcontext *ctx, const char *fname, const char *mname,
                         int flagword, const char *key, const char *dectext,
                         const char *vtext)
{
    if (!fname || !vlisstarted())
        return nullptr;
    vlregbimdriver();
    vlload ld;
    memset(&ld, 0, sizeof ld);
    ld.ctx = ctx;
    ld.fname = fname;
    ld.flagword = flagword;
    int siglevel = (flagword & VLRF_TRUSTED) == VLRF_TRUSTED ? 2 : (flagword & 3) ? 1 : 0;
    bimreader_init(&ld.rd, fname, siglevel, vtext);
    /* Nothing thrown below (by a driver, a module's code, memory for a
     * count the file names) leaves the loader's C interface: the load
     * fails with a message, the lock held as before, the model freed. */
    int depth = vl_dbdepth();
    /* the exception's text is copied: the exception ends with its handler */
    char why[128];
    snprintf(why, sizeof why, "%s", "unexpected exception");
    try {
        return load_steps(&ld, mname, key, dectext);
    } catch (const std::exception &e) {
        snprintf(why, sizeof why, "%s", e.what());
    } catch (...) {
    }
    vl_dbrestore(depth);
    vlerror(ctx, VLE_GENERAL, "load", why);
    if (ld.m)
        fail_load(&ld, -1);
    else
        close_input(&ld);
    return nullptr;
}

/* ---- Entries --------------------------------------------------------------------------------- */

TRNM_API TRNMmodel *TRNMloadmod(const char *fname, const char *mname)
{
    vl_dblock();
    TRNMmodel *m = load_bim_body(nullptr, fname, mname, 0, nullptr, nullptr, nullptr);
    vl_dbunlock();
    return m;
}

TRNM_API TRNMmodel *TRNMloadmodsec(const char *fname, const char *mname,
                                   const char *flags, const char *key,
                                   const char *dectext, const char *vtext)
{
    vl_dblock();
    int word = vlparsereaderflags(nullptr, flags);
    TRNMmodel *m = load_bim_body(nullptr, fname, mname, word, key, dectext, vtext);
    vl_dbunlock();
    return m;
}

VL_API TRNMmodel *vlloadmod(TRNMcontext *ctx, const char *fname, const char *mname,
                            const char *flags, const char *key,
                            const char *dectext, const char *vtext)
{
    vl_dblock();
    int word = vlparsereaderflags(ctx, flags);
    TRNMmodel *m = load_bim_body(ctx, fname, mname, word, key, dectext, vtext);
    vl_dbunlock();
    TRNMmodel *caller = ctx ? ctx->model : nullptr;
    if (m && caller && caller->monitor &&
        caller->monitor(caller->monitordata, VLMON_LOADED, m, 4) < 0) {
        vlunloadmod(nullptr, m);
        return nullptr;
    }
    return m;
}
