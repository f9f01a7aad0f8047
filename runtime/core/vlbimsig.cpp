/*
 * Extension services of compiled model files (vlbim_extn): the masking key,
 * and everything that hands signature and encryption work to the outside
 * signature module "vlssl": opening it by name through the module manager,
 * calling the slots of its table for other modules in the order the file
 * format needs, and closing it again. Also the key-block section of an
 * encrypted file (vlstrbimdec).
 *
 * The module manager lends its services through vlsetsslseam; until then
 * (or when the module cannot be opened) every operation that needs the
 * module fails with "failed to load vlssl".
 */
#include <string.h>

#include "vlbimsig.h"
#include "vlmsg.h"
#include "vlstream.h"

void bimdrv_feedchunk(TRNMcontext *ctx, bimreader *rd, int digest); /* vlbimdrv.cpp */

// Only the pointer is kept, so the caller's structure must outlive its use here.
static const vlsslseam *g_seam;
/* The signature module's table, replaced by each later opening. */
static void **g_ssltable;

void vlsetsslseam(const vlsslseam *seam)
{
    g_seam = seam;
}

// Gives null until a module has been opened once, so each caller tests the result before calling
// through it.
static void *slot(int n)
{
    return g_ssltable ? g_ssltable[n] : nullptr;
}

/* Open the module and take its table; 0, or 1 with the error text. */
static int open_ssl(TRNMcontext *ctx, void **dso, const char **err)
{
    *dso = (g_seam && g_seam->open) ? g_seam->open(ctx, "vlssl") : nullptr;
    void **table = (*dso && g_seam->table) ? g_seam->table(ctx, *dso) : nullptr;
    // On failure the module is closed again and *dso is null, so callers have nothing to undo; a
    // table from an earlier opening stays in place.
    if (!table) {
        if (*dso && g_seam->close)
            g_seam->close(ctx, *dso);
        *dso = nullptr;
        *err = vlrttext("failed to load vlssl");
        return 1;
    }
    g_ssltable = table;
    return 0;
}

static void close_ssl(TRNMcontext *ctx, void **dso)
{
    if (*dso && g_seam && g_seam->close)
        g_seam->close(ctx, *dso);
    *dso = nullptr;
}

// Always returns 1, so an operation can set the text and fail in one statement.
static int internal(const char **err)
{
    *err = vlrttext("internal error");
    return 1;
}

/* ---- Hooks of the driver ---------------------------------------------------- */

void bimsig_feed(TRNMcontext *ctx, bimreader *rd, const char *p, int len)
{
    vlssl_feed f = (vlssl_feed)slot(VLSSL_FEED);
    // Without an open signature this does nothing, so bytes can be offered whether or not the file
    // is signed.
    if (rd->sighandle && f && len > 0)
        f(ctx, rd->sighandle, p, len);
}

int bimsig_transform(TRNMcontext *ctx, bimreader *rd, char *p, int len)
{
    vlssl_transform f = (vlssl_transform)slot(VLSSL_TRANSFORM);
    // Unlike feeding, a missing cipher is an error here, because the bytes would otherwise pass on
    // unchanged.
    if (!rd->cipherhandle || !f)
        return -1;
    return f(ctx, rd->cipherhandle, p, len) == 0 ? 0 : -1;
}

/* Close handles still open when the stream closes (a load that failed
 * half-way, or a writer that did not finish them). */
void bimsig_finish_handles(TRNMcontext *ctx, bimreader *rd)
{
    const char *err = nullptr;
    if (rd->sighandle) {
        vlssl_finishsig f = (vlssl_finishsig)slot(VLSSL_FINISHSIG);
        // No buffer is handed over and the answer is ignored: the stream is going away and no
        // signature is wanted.
        if (f)
            f(ctx, rd->sighandle, nullptr, 0, nullptr, &err);
        rd->sighandle = nullptr;
        close_ssl(ctx, &rd->sigdso);
    }
    if (rd->cipherhandle) {
        vlssl_closecipher f = (vlssl_closecipher)slot(VLSSL_CLOSECIPHER);
        // The 0 marks an abandoned cipher; close_cipher passes 1 for a regular end.
        if (f)
            f(ctx, rd->cipherhandle, 0, &err);
        rd->cipherhandle = nullptr;
        close_ssl(ctx, &rd->cipherdso);
    }
}

/* ---- Operations ------------------------------------------------------------------ */

static int derive_key(bimreader *rd, const int32_t *out)
{
    // Despite its name, out is an input for this operation: it carries the seed, and null counts
    // as seed 0.
    uint32_t seed = out ? (uint32_t)*out : 0;
    bim_maskkey(seed, rd->maskkey);
    // The key cycle begins inside the 17 bytes, so seed 40 starts at index 6.
    rd->maskpos = bim_maskstart(seed);
    return 0;
}

// Mode 0 signs and mode 1 verifies. The caller must have set rd->checkword first, since it is
// handed to the module.
static int open_signature(TRNMcontext *ctx, bimreader *rd, int mode, void *data,
                          const char **err)
{
    if (rd->sighandle)
        return internal(err);
    void *dso;
    if (open_ssl(ctx, &dso, err))
        return 1;
    // The slot is looked up only after open_ssl, which is what installs the table.
    vlssl_opensig f = (vlssl_opensig)slot(VLSSL_OPENSIG);
    void *h = f ? f(ctx, mode, data, rd->checkword, err) : nullptr;
    if (!h) {
        close_ssl(ctx, &dso);
        // The module's own reason is kept when it gave one.
        if (!*err)
            *err = vlrttext("failed to load vlssl");
        return 1;
    }
    rd->sighandle = h;
    rd->sigdso = dso;
    // The signed data begins at the stream position of this call, so moving the call changes what
    // the signature covers.
    rd->signstart = bimtell(ctx, rd);
    return 0;
}

/* Hand waiting output to the driver, so that the signature module has
 * seen every byte written before the signature is made. */
static void flush_pseudo(TRNMcontext *ctx, bimreader *rd)
{
    vlstream *s = vlgetstreamstate(ctx)->curout;
    // The current output may belong to another stream, so it is flushed only when its handle is
    // this reader.
    if (rd->writing && s && s->handle == rd)
        flush_outbuf(ctx, s);
}

static int finish_signature(TRNMcontext *ctx, bimreader *rd, void *data,
                            int length, int32_t *out, const char **err, int verify)
{
    if (!rd->sighandle)
        return internal(err);
    // Either way the module must have seen the data up to this point before it finishes: verifying
    // feeds it from the current chunk, signing pushes out waiting output.
    if (verify)
        bimdrv_feedchunk(ctx, rd, 0);
    else
        flush_pseudo(ctx, rd);
    vlssl_finishsig f = (vlssl_finishsig)slot(VLSSL_FINISHSIG);
    int answer = f ? f(ctx, rd->sighandle, data, length,
                       verify ? rd->vtext : nullptr, err)
                   : 0;
    // Cleared whatever the answer, so bimsig_finish_handles does not finish the same handle again.
    rd->sighandle = nullptr;
    close_ssl(ctx, &rd->sigdso);
    if (out)
        *out = answer;
    // Signing fails unless the answer is at least 1. Verifying returns 0 even for a bad signature,
    // so its caller must look at *out.
    return (!verify && answer < 1) ? 1 : 0;
}

// Mode 0 encrypts and mode 1 decrypts; for decryption length is not a size but the key kind, 0 or
// 1, taken from the first chunk header.
static int open_cipher(TRNMcontext *ctx, bimreader *rd, int mode, void *data,
                       int length, const char **err)
{
    if (rd->cipherhandle)
        return internal(err);
    void *dso;
    if (open_ssl(ctx, &dso, err))
        return 1;
    vlssl_opencipher f = (vlssl_opencipher)slot(VLSSL_OPENCIPHER);
    void *h = f ? f(ctx, mode, data, length, rd->checkword, err) : nullptr;
    if (!h) {
        close_ssl(ctx, &dso);
        if (!*err)
            *err = vlrttext("failed to load vlssl");
        return 1;
    }
    rd->cipherhandle = h;
    rd->cipherdso = dso;
    return 0;
}

static int key_block(TRNMcontext *ctx, bimreader *rd, int dir, void *data,
                     int length, int32_t *out, const char **err)
{
    vlssl_keyblock f = (vlssl_keyblock)slot(VLSSL_KEYBLOCK);
    if (!rd->cipherhandle || !f || !data)
        return internal(err);
    int32_t word;
    // The buffer is used both ways: its first 4 bytes bring in a word, such as the recipient index
    // counted up by the sealer, which must be copied out before the module writes the chunk over
    // it.
    memcpy(&word, data, sizeof word);
    int answer = f(ctx, rd->cipherhandle, word, dir, data, length, err);
    if (out)
        *out = answer >= 1 ? answer : -1;
    // The sealer's loop over recipients ends at the first failure, so an answer below 1 also
    // serves as the end of the list.
    return answer >= 1 ? 0 : 1;
}

static int close_cipher(TRNMcontext *ctx, bimreader *rd, const char **err)
{
    vlssl_closecipher f = (vlssl_closecipher)slot(VLSSL_CLOSECIPHER);
    if (!rd->cipherhandle || !f)
        return internal(err);
    // Waiting output must go through the driver while the handle is open; once it is cleared,
    // bimsig_transform fails.
    flush_pseudo(ctx, rd);
    int r = f(ctx, rd->cipherhandle, 1, err);
    rd->cipherhandle = nullptr;
    close_ssl(ctx, &rd->cipherdso);
    return r;
}

static int own_key(TRNMcontext *ctx, bimreader *rd, void *data, const char **err)
{
    vlssl_ownkey f = (vlssl_ownkey)slot(VLSSL_OWNKEY);
    if (!rd->cipherhandle || !f || !data)
        return internal(err);
    const char *dectext;
    // On entry data holds the bytes of a pointer to the text, on return the 16-byte key id, so the
    // pointer is saved before the module overwrites it.
    memcpy(&dectext, data, sizeof dectext);
    return f(ctx, rd->cipherhandle, dectext, (unsigned char *)data, err) == 0 ? 0 : 1;
}

static int decode_key(TRNMcontext *ctx, bimreader *rd, void *data, int length,
                      const char **err)
{
    vlssl_decodekey f = (vlssl_decodekey)slot(VLSSL_DECODEKEY);
    if (!rd->cipherhandle || !f)
        return internal(err);
    return f(ctx, rd->cipherhandle, data, length, rd->checkword, err) == 0 ? 0 : 1;
}

static int key_source(TRNMcontext *ctx, bimreader *rd, const char *source,
                      const char **err)
{
    vlssl_keysource f = (vlssl_keysource)slot(VLSSL_KEYSOURCE);
    if (!rd->cipherhandle || !f)
        return internal(err);
    return f(ctx, rd->cipherhandle, source ? source : "", rd->checkword, err) == 0
               ? 0 : 1;
}

/* The encrypted region is the next length bytes; those of it already in
 * the current chunk are decrypted at once. */
static int start_decryption(TRNMcontext *ctx, bimreader *rd, int length,
                            const char **err)
{
    if (!rd->cipherhandle || length < 0)
        return internal(err);
    int32_t here = bimtell(ctx, rd);
    rd->decstart = here;
    // Subtracting first avoids overflow in here + length; a region that would pass the limit is
    // cut off there.
    rd->decend = length > BIM_NOLIMIT - here ? BIM_NOLIMIT : here + length;
    // When writing, or with no chunk loaded, there are no bytes to decrypt yet and the recorded
    // limits suffice.
    if (rd->writing || !rd->chunk || rd->chunklen <= 0)
        return 0;
    // rd->position is the end of the chunk, so this is the position of its first byte. With
    // position 4096, a chunk of 4096, here 100 and length 1000, start is 0 and the 1000 bytes from
    // chunk + 100 are decrypted.
    int32_t start = rd->position - rd->chunklen;
    int32_t hi = rd->decend < rd->position ? rd->decend : rd->position;
    if (hi > here && bimsig_transform(ctx, rd, rd->chunk + (here - start), hi - here))
        return internal(err);
    // The separately kept first byte must follow when decryption has just changed it.
    if (here == start)
        rd->chunkfirst = rd->chunk[0];
    return 0;
}

// Single entry point: the meaning of data, length and out depends on op. Most operations return 0
// for success, and *errtext is cleared first, so a text found afterwards comes from this call.
int vlbim_extn(TRNMcontext *ctx, bimreader *rd, int op, void *data, int length,
               int32_t *out, const char **errtext)
{
    const char *localerr = nullptr;
    const char **err = errtext ? errtext : &localerr;
    *err = nullptr;
    if (!rd)
        return internal(err);
    switch (op) {
    case BIMX_DERIVEKEY:
        return derive_key(rd, out);
    case BIMX_OPENSIGN:
        return open_signature(ctx, rd, 0, data, err);
    case BIMX_FINISHSIGN:
        return finish_signature(ctx, rd, data, length, out, err, 0);
    case BIMX_OPENVERIFY:
        return open_signature(ctx, rd, 1, data, err);
    case BIMX_VERIFY:
        return finish_signature(ctx, rd, data, length, out, err, 1);
    case BIMX_OPENENCRYPT:
        return open_cipher(ctx, rd, 0, data, length, err);
    case BIMX_KEYBLOCK:
    case BIMX_KEYBLOCK0:
        return key_block(ctx, rd, op == BIMX_KEYBLOCK ? 1 : 0, data, length, out, err);
    case BIMX_CLOSEENCRYPT:
        return close_cipher(ctx, rd, err);
    case BIMX_OPENDECRYPT:
        return open_cipher(ctx, rd, 1, nullptr, length, err);
    case BIMX_OWNKEY:
        return own_key(ctx, rd, data, err);
    case BIMX_DECODEKEY:
        return decode_key(ctx, rd, data, length, err);
    case BIMX_KEYSOURCE:
        return key_source(ctx, rd, (const char *)data, err);
    case BIMX_STARTDECRYPT:
        return start_decryption(ctx, rd, length, err);
    default:
        vlerror(ctx, VLE_GENERAL, "bimextn", "what?");
        return internal(err);
    }
}

/* ---- Key-block section ------------------------------------------------------------ */

static int read_u16(TRNMcontext *ctx, int swapped, uint32_t *v)
{
    uint16_t h;
    if (vlread_bytes(ctx, &h, 2) != 2)
        return -1;
    if (swapped)
        h = (uint16_t)((h >> 8) | (h << 8));
    *v = h;
    return 0;
}

static int decryption_error(TRNMcontext *ctx, const char *text)
{
    vlerror(ctx, VLE_DECRYPTION, text ? text : vlrttext("internal error"));
    return -1;
}

typedef struct keyscan {
    int loaded;  /* the own private key was loaded */
    int matched; /* a chunk gave the content key */
    unsigned char id[16];
} keyscan;

/* Read the chunks from header h on; leaves the end header in *h. */
static int scan_chunks(TRNMcontext *ctx, int swapped, bimreader *rd, uint32_t *h,
                       keyscan *ks, char *work)
{
    const char *err = nullptr;
    while (*h < BIMKEY_END) {
        // A header of 0x1080 announces 128 data bytes and, if it is the first, key kind 1.
        int len = (int)(*h & BIMKEY_LENMASK);
        if (len > 0) {
            if (vlread_bytes(ctx, work, len) != len)
                return -1;
            // The sealer masks each chunk before writing it, so the id can be compared only after
            // this.
            bimunmask(work, len, rd);
            // The first 16 bytes name the key a chunk is meant for. If decoding fails, matched
            // stays 0 and a later chunk with the same id is still tried.
            if (!ks->matched && ks->loaded && len >= 16 && memcmp(work, ks->id, 16) == 0)
                ks->matched = vlbim_extn(ctx, rd, BIMX_DECODEKEY, work, len, nullptr,
                                         &err) == 0;
        }
        // Reading goes on after a match, because the length word behind the end header can only be
        // reached past the remaining chunks.
        if (read_u16(ctx, swapped, h))
            return -1;
    }
    return 0;
}

// On success the stream stands at the start of the encrypted body with decryption active. A short
// read returns -1 without a message, while key failures are reported here. The work buffer must
// hold the largest chunk, 4095 bytes.
int vlstrbimdec(TRNMcontext *ctx, int swapped, bimreader *rd,
                const char *keysource, const char *dectext, char *work)
{
    const char *err = nullptr;
    uint32_t h;
    if (read_u16(ctx, swapped, &h))
        return -1;
    int kind = (h & BIMKEY_KINDMASK) == BIMKEY_KIND1 ? 1 : 0;
    if (vlbim_extn(ctx, rd, BIMX_OPENDECRYPT, nullptr, kind, nullptr, &err))
        return decryption_error(ctx, err);
    keyscan ks = {};
    // The private key is asked for only when the first header announces chunk data.
    if (h < BIMKEY_END && (h & BIMKEY_LENMASK)) {
        memset(work, 0, 16);
        // The pointer itself is copied, not the text, as own_key expects.
        memcpy(work, &dectext, sizeof dectext);
        ks.loaded = vlbim_extn(ctx, rd, BIMX_OWNKEY, work, 16, nullptr, &err) == 0;
        if (ks.loaded)
            memcpy(ks.id, work, 16);
    }
    if (scan_chunks(ctx, swapped, rd, &h, &ks, work))
        return -1;
    uint32_t endhi = h >> 8;
    // A reason left from a failed key or chunk must not be reported for the step that follows.
    err = nullptr;
    int ok = ks.matched;
    // End headers 0x4000 to 0x7FFF allow the key source as a second way to the content key; from
    // 0x8000 on, only a matching chunk will do.
    if (!ok && endhi < (BIMKEY_ENDSOURCE >> 8))
        ok = vlbim_extn(ctx, rd, BIMX_KEYSOURCE, (void *)keysource, 0, nullptr, &err) == 0;
    if (!ok) {
        // With no key source tried there is no text from the module, so one is chosen by whether
        // the private key could be loaded.
        if (endhi >= (BIMKEY_ENDSOURCE >> 8))
            err = vlrttext(ks.loaded ? "encryption key could not be decoded with "
                                       "provided private key"
                                     : "private key not found");
        return decryption_error(ctx, err);
    }
    uint32_t len;
    if (vlread_bytes(ctx, &len, 4) != 4)
        return -1;
    if (swapped)
        len = bim_swap32(len);
    // The unsigned comparison comes before the cast to int, so a huge count is refused rather than
    // turned into a negative length.
    if (len > (uint32_t)BIM_NOLIMIT ||
        vlbim_extn(ctx, rd, BIMX_STARTDECRYPT, nullptr, (int)len, nullptr, &err))
        return decryption_error(ctx, err);
    return 0;
}
