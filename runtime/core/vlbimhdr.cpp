/*
 * The header check of compiled model files and the services on their code
 * blocks: reading and checking the header exactly as the loader does
 * (vlreadbimhdr), byte-reversing a code block written on a machine of the
 * other byte order (vlrevcdblk), and refusing code of a newer format that
 * uses what this runtime lacks (vlchkcdblk).
 */
#include <string.h>

#include "vlbimsig.h"
#include "vlmsg.h"
#include "vlstream.h"

/* A word of the header; BIMHDR_SHORT when the file ends before it. */
static int read_word(TRNMcontext *ctx, int swapped, uint32_t *w)
{
    if (vlread_bytes(ctx, w, 4) != 4)
        return BIMHDR_SHORT;
    // Converting here means every caller sees host-order words, so bit tests and the check sum
    // work the same for either byte order.
    if (swapped)
        *w = bim_swap32(*w);
    return 0;
}

static const char *fname_of(const bimreader *rd)
{
    // Error messages take this as a string argument, so a missing reader or name becomes empty
    // text instead of a null pointer.
    return rd && rd->fname ? rd->fname : "";
}

static int not_signed(TRNMcontext *ctx, const bimreader *rd)
{
    vlerror(ctx, VLE_SIGNATURE_VERIFY, vlrttext("bim file not signed"));
    vlerror(ctx, VLE_BIM_NOLOAD, fname_of(rd));
    return -1;
}

/* Words 14 and 15 of a format-6 header: flags, masking key, signature
 * start and the check word. 0, or -1. */
static int check_format6(TRNMcontext *ctx, bimreader *rd, int swapped,
                         uint32_t w[BIM_HDRWORDS])
{
    if (read_word(ctx, swapped, &w[BIMH_FLAGS]))
        return BIMHDR_SHORT;
    if (w[BIMH_FLAGS] > BIMF_KNOWN) {
        vlerror(ctx, VLE_BIM_FEATURE, fname_of(rd));
        return -1;
    }
    if (rd->siglevel >= 2 && !(w[BIMH_FLAGS] & BIMF_SIGNED))
        return not_signed(ctx, rd);
    // The sum is computed from words 1 to 14 before word 15 is read, because both the masking key
    // and the signature module need it at this point.
    uint32_t check = bim_checkword(w);
    rd->checkword = check;
    int32_t seed = (int32_t)bim_maskseed(check, w[BIMH_DAY], w[BIMH_MS]);
    vlbim_extn(ctx, rd, BIMX_DERIVEKEY, nullptr, 0, &seed, nullptr);
    // A length of 0 turns masking off; bim_digest_finish then leaves the key out of the digest
    // too.
    rd->masklen = (w[BIMH_FLAGS] & BIMF_MASKED) ? BIM_MASKLEN : 0;
    // Level 0 ignores a signature, level 1 checks one if it is present, and level 2 has already
    // refused an unsigned file above.
    if (rd->siglevel >= 1 && (w[BIMH_FLAGS] & BIMF_SIGNED)) {
        const char *err = nullptr;
        // This must stay between the reads of words 14 and 15: open_signature records the current
        // position as the start of the signed data, and the writer likewise opens its signature
        // just before putting out the check word.
        if (vlbim_extn(ctx, rd, BIMX_OPENVERIFY, nullptr, 0, nullptr, &err)) {
            vlerror(ctx, VLE_SIGNATURE_VERIFY, err ? err : "");
            vlerror(ctx, VLE_BIM_NOLOAD, fname_of(rd));
            return -1;
        }
    }
    if (read_word(ctx, swapped, &w[BIMH_CHECK]))
        return BIMHDR_SHORT;
    if (w[BIMH_CHECK] != check) {
        vlerror(ctx, VLE_BIM_CORRUPT, fname_of(rd));
        return -1;
    }
    return 0;
}

static void fill_info(bimhdrinfo *h, int swapped, const uint32_t w[BIM_HDRWORDS])
{
    h->swapped = swapped;
    // Widened to 64 bits before multiplying; day 1 with 1500 ms gives 86400 + 1 = 86401, the
    // fraction of a second being dropped.
    h->ctime = (int64_t)w[BIMH_DAY] * 86400 + w[BIMH_MS] / 1000;
    h->version = (int32_t)(w[BIMH_TYPEVER] & BIM_MODVERSION_MASK);
    h->filetype = (int32_t)(w[BIMH_TYPEVER] & BIM_FILETYPE_MASK);
    h->format = (int32_t)w[BIMH_FORMAT];
    h->textsize = (int32_t)w[BIMH_TEXTSIZE];
    h->codesize = (int32_t)w[BIMH_CODESIZE];
    h->nsyms = (int32_t)w[BIMH_NSYMS];
    h->ntypes = (int32_t)(w[BIMH_COUNTS] & 0xFFFF);
    // A counts word of 0x00020005 means 5 types and 2 problem types.
    h->nprobtypes = (int32_t)(w[BIMH_COUNTS] >> 16);
    h->ndatasect = (int32_t)w[BIMH_NDATASECT];
    h->databytes = (int32_t)w[BIMH_DATABYTES];
    h->datawords = (int32_t)w[BIMH_DATAWORDS];
    h->globbytes = (int32_t)w[BIMH_GLOBBYTES];
    h->globwords = (int32_t)w[BIMH_GLOBWORDS];
    h->flags = (int32_t)w[BIMH_FLAGS];
}

// Returns the file type bits combined with the format version, or an error code. The words must be
// read strictly in file order, since the stream is only ever read forward here.
int bimreadheader(TRNMcontext *ctx, bimreader *rd, bimhdrinfo *h)
{
    // Format 5 has no words 14 and 15, so those entries start as zero and the flags are filled in
    // below.
    uint32_t w[BIM_HDRWORDS] = {};
    if (vlread_bytes(ctx, &w[0], 4) != 4)
        return BIMHDR_NOMAGIC;
    int swapped;
    if (w[0] == BIM_MAGIC) {
        swapped = 0;
    } else if (w[0] == BIM_MAGIC_SWAPPED) {
        swapped = 1;
    } else {
        vlerror(ctx, VLE_NOT_BIM, fname_of(rd));
        return -1;
    }
    for (int i = BIMH_TYPEVER; i <= BIMH_COUNTS; i++)
        if (read_word(ctx, swapped, &w[i]))
            return BIMHDR_SHORT;
    // Type values 0 (model) and 1 (package) pass; 2 and 3 are refused, which also keeps bit 31
    // clear in the return value.
    if ((w[BIMH_TYPEVER] >> 30) >= 2) {
        vlerror(ctx, VLE_UNKNOWN_FILETYPE, fname_of(rd));
        return -1;
    }
    int32_t format = (int32_t)w[BIMH_FORMAT];
    // Only the thousands count: 6102 / 1000 is 6 and passes, 7000 does not. Newer 6xxx files get
    // through here and are left to vlchkcdblk.
    if (format / 1000 != 5 && format / 1000 != 6) {
        vlerror(ctx, VLE_FILE_VERSION, (int)format, BIM_FORMAT_VERSION, fname_of(rd));
        return -1;
    }
    rd->compms = w[BIMH_MS];
    if (format / 1000 == 5) {
        // A format 5 header has no flags word to announce a signature, so it cannot satisfy a
        // level that demands one.
        if (rd->siglevel >= 2)
            return not_signed(ctx, rd);
        w[BIMH_FLAGS] = BIMF_PLAIN;
        rd->masklen = 0;
    } else {
        int r = check_format6(ctx, rd, swapped, w);
        if (r)
            return r;
    }
    fill_info(h, swapped, w);
    // A package of format 6102 returns 0x400017D6, a model just 6102.
    return (int)((w[BIMH_TYPEVER] & BIM_FILETYPE_MASK) | (uint32_t)format);
}

int vlreadbimhdr(TRNMcontext *ctx, bimreader *rd, int *swapped, int64_t *ctime,
                 int *version, int *textsize, int *codesize, int *nsyms,
                 int *ntypes, int *nprobtypes, int *ndatasect, int *databytes,
                 int *datawords, int *globbytes, int *globwords, int *flags)
{
    bimhdrinfo h = {};
    int r = bimreadheader(ctx, rd, &h);
    if (r < 0) /* a read that came short is left to the caller to say */
        return -1;
    // The two arrays are matched by index, so a new value must go into the same place in both.
    // Callers may pass null for values they do not want.
    int *outs[] = {swapped,   version,    textsize,  codesize, nsyms,
                   ntypes,    nprobtypes, ndatasect, databytes, datawords,
                   globbytes, globwords,  flags};
    int vals[] = {h.swapped, h.version,  h.textsize,  h.codesize,  h.nsyms,
                  h.ntypes,  h.nprobtypes, h.ndatasect, h.databytes, h.datawords,
                  h.globbytes, h.globwords, h.flags};
    for (size_t i = 0; i < sizeof outs / sizeof outs[0]; i++)
        if (outs[i])
            *outs[i] = vals[i];
    if (ctime)
        *ctime = h.ctime;
    return r;
}

/* ---- Code blocks ---------------------------------------------------------------- */

static void swap_words(uint32_t *p, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        p[i] = bim_swap32(p[i]);
}

static void swap_reals(uint32_t *p, uint32_t nreals)
{
    for (uint32_t i = 0; i < nreals; i++)
        bim_swapreal(p + 2 * i);
}

/* Convert the operands of the (already converted) instruction at c[0]. */
static int reverse_operands(uint32_t *c, uint32_t len)
{
    uint32_t w = c[0];
    if (bim_is_typeop(w))
        return 0;
    if (bim_is_inline(w)) {
        // Opcodes 172 to 175 give 0 to 3 here: bytes stay as they are, raw data makes the
        // conversion fail, words and reals are swapped by their own size.
        switch (w & 3) {
        case 1:
            return 1;
        case 2:
            swap_words(c + 1, len - 1);
            break;
        case 3:
            swap_reals(c + 1, (len - 1) / 2);
            break;
        default:
            break;
        }
        return 0;
    }
    // A real is reversed over all 8 bytes, which also exchanges its two words; swapping each word
    // alone would leave the halves in the wrong order.
    if ((w & BIMPK_MASK) == BIMPK_REAL)
        swap_reals(c + 1, 1);
    else if (len == 2)
        c[1] = bim_swap32(c[1]);
    return 0;
}

// Works in place and returns 1 on failure, by which time the instructions before the failing one
// are already converted.
int vlrevcdblk(void *code, int size)
{
    if (size < 0 || size % 4)
        return 1;
    uint32_t *c = (uint32_t *)code;
    uint32_t n = (uint32_t)size / 4;
    for (uint32_t i = 0; i < n;) {
        c[i] = bim_swap32(c[i]);
        // The length is encoded in the instruction word, so it can only be taken after that word
        // is swapped.
        uint32_t len = bim_instrlen(c[i]);
        // Since i < n, n - i cannot wrap. A two-word instruction in the last word has length 2 > 1
        // and is refused before its operand is touched.
        if (len > n - i || reverse_operands(c + i, len))
            return 1;
        i += len;
    }
    return 0;
}

/* Non-zero when the instruction at c[i] needs more than this runtime has. */
static int too_new(const uint32_t *c, uint32_t i)
{
    uint32_t w = c[i], op = w & BIMOP_MASK, param = BIM_PARAM(w);
    if (op >= 176 && op <= 179)
        return param >= 17;
    if (op >= 24 && op <= 27)
        return param > 176;
    // With parameter 17 the decision rests on the word just before, the last word of the preceding
    // instruction, read as signed: 16 passes, 17 does not.
    if (op >= 32 && op <= 35)
        return param > 33 || (param == 17 && i > 0 && (int32_t)c[i - 1] > 16);
    return 0;
}

// Expects code already in host order. Returns 2 after reporting the first instruction that is too
// new, else 0; an empty block passes.
int vlchkcdblk(TRNMcontext *ctx, const void *code, int size, const char *fname,
               int format)
{
    const uint32_t *c = (const uint32_t *)code;
    uint32_t n = size > 0 ? (uint32_t)size / 4 : 0;
    for (uint32_t i = 0; i < n; i += bim_instrlen(c[i])) {
        if (too_new(c, i)) {
            vlerror(ctx, VLE_FILE_VERSION, format, BIM_FORMAT_VERSION,
                    fname ? fname : "");
            return 2;
        }
    }
    return 0;
}
