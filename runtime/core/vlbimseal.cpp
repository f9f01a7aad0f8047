/*
 * Signing and encrypting a compiled model file: a plain file as the BIM
 * writer makes it (format 6, unmasked, neither signed nor encrypted) is
 * written again through the "!bim" pseudo-driver with the signature and
 * cipher of the signature module "vlssl": the header with the new flags
 * and check word, for an encrypted file the key-block section (one chunk
 * per recipient the module names, masked) and the length of the encrypted
 * body, the body (text block to symbol table, passed through the cipher),
 * and the trailer with the masked signature block; the driver appends the
 * digest. Keys are the module's affair (its settings): vlsealprobe asks
 * the module what they allow before a writer chooses how to seal.
 */
#include <stdio.h>
#include <string.h>

#include <vector>

#include "vlbimsig.h"
#include "vlstream.h"

namespace {

struct sealer {
    TRNMcontext *ctx = nullptr;
    bimreader rd;
    const char *err = nullptr;
};

int put(sealer &s, const void *p, int n)
{
    return vlwrite_bytes(s.ctx, p, n) == 0 ? 0 : 1;
}

int put_u16(sealer &s, uint32_t v)
{
    uint16_t h = (uint16_t)v;
    return put(s, &h, 2);
}

int key_section(sealer &s, uint32_t bodylen)
{
    if (vlbim_extn(s.ctx, &s.rd, BIMX_OPENENCRYPT, nullptr, 0, nullptr, &s.err))
        return 1;
    unsigned char chunk[BIMKEY_LENMASK];
    int n = 0;
    for (int32_t i = 0;; i++) {
        memset(chunk, 0, sizeof chunk);
        memcpy(chunk, &i, sizeof i);
        int32_t len = 0;
        if (vlbim_extn(s.ctx, &s.rd, BIMX_KEYBLOCK, chunk, (int)sizeof chunk, &len, &s.err))
            break;
        bimunmask(chunk, len, &s.rd);
        if (put_u16(s, (uint32_t)len | (n == 0 ? BIMKEY_KIND1 : 0)) || put(s, chunk, len))
            return 1;
        n++;
    }
    if (n == 0)
        return 1;
    s.err = nullptr;
    if (put_u16(s, BIMKEY_ENDSOURCE) || put(s, &bodylen, 4))
        return 1;
    return vlbim_extn(s.ctx, &s.rd, BIMX_STARTDECRYPT, nullptr, (int)bodylen, nullptr, &s.err);
}

int trailer(sealer &s, int sign)
{
    if (!sign) {
        uint32_t zero = 0;
        return put(s, &zero, 4);
    }
    unsigned char block[BIM_SIGBLOCK_LIMIT - 1];
    int32_t len = 0;
    if (vlbim_extn(s.ctx, &s.rd, BIMX_FINISHSIGN, block, (int)sizeof block, &len, &s.err))
        return 1;
    if (len < 2 || len >= BIM_SIGBLOCK_LIMIT)
        return 1;
    bimunmask(block, len, &s.rd);
    return put_u16(s, (uint32_t)len) || put(s, block, len);
}

/* The module's reason, kept: its error texts live only until its next call. */
void keep_reason(char *buf, size_t size, const char *err)
{
    snprintf(buf, size, "%s", err && *err ? err : "no reason given");
}

int can_sign(TRNMcontext *ctx, char *why, size_t size)
{
    bimreader rd;
    bimreader_init(&rd, "", 0, nullptr);
    const char *err = nullptr;
    unsigned char block[BIM_SIGBLOCK_LIMIT - 1];
    int32_t len = 0;
    if (vlbim_extn(ctx, &rd, BIMX_OPENSIGN, nullptr, 0, nullptr, &err) == 0 &&
        vlbim_extn(ctx, &rd, BIMX_FINISHSIGN, block, (int)sizeof block, &len, &err) == 0)
        return 1;
    keep_reason(why, size, err);
    return 0;
}

int can_encrypt(TRNMcontext *ctx, char *why, size_t size)
{
    bimreader rd;
    bimreader_init(&rd, "", 0, nullptr);
    const char *err = nullptr;
    if (vlbim_extn(ctx, &rd, BIMX_OPENENCRYPT, nullptr, 0, nullptr, &err) == 0) {
        vlbim_extn(ctx, &rd, BIMX_CLOSEENCRYPT, nullptr, 0, nullptr, &err);
        return 1;
    }
    keep_reason(why, size, err);
    return 0;
}

} // namespace

VL_API void vlsealprobe(TRNMcontext *ctx, vlsealkeys *k)
{
    k->nosign[0] = k->noencrypt[0] = 0;
    k->how = (can_sign(ctx, k->nosign, sizeof k->nosign) ? VLSEAL_SIGN : 0) |
             (can_encrypt(ctx, k->noencrypt, sizeof k->noencrypt) ? VLSEAL_ENCRYPT : 0);
}

VL_API int vlsealbimdata(TRNMcontext *ctx, const unsigned char *f, size_t size, const char *dst,
                         int how, const char **errtext)
{
    const char *dummy;
    const char **err = errtext ? errtext : &dummy;
    *err = "not a plain compiled model file";
    uint32_t h[BIM_HDRWORDS];
    size_t tail = 4 + BIM_DIGEST_SIZE;
    if (!f || size < 4 * BIM_HDRWORDS + tail || size > 0x7FFFFFFF)
        return 1;
    memcpy(h, f, sizeof h);
    uint32_t sigword;
    memcpy(&sigword, &f[size - tail], 4);
    if (h[BIMH_MAGIC] != BIM_MAGIC || h[BIMH_FORMAT] / 1000 != 6 || (h[BIMH_FLAGS] & ~1u) ||
        sigword != 0)
        return 1;
    int sign = (how & VLSEAL_SIGN) != 0, encrypt = (how & VLSEAL_ENCRYPT) != 0;
    h[BIMH_FLAGS] |= (sign ? BIMF_SIGNED : 0) | (encrypt ? BIMF_ENCRYPTED : 0);
    h[BIMH_CHECK] = bim_checkword(h);
    sealer s;
    s.ctx = ctx;
    bimreader_init(&s.rd, dst, 0, nullptr);
    s.rd.compms = h[BIMH_MS];
    s.rd.checkword = h[BIMH_CHECK];
    int32_t seed = (int32_t)bim_maskseed(h[BIMH_CHECK], h[BIMH_DAY], h[BIMH_MS]);
    vlbim_extn(ctx, &s.rd, BIMX_DERIVEKEY, nullptr, 0, &seed, nullptr);
    char name[40];
    *err = "cannot write the file";
    vlregbimdriver();
    if (!dst || !*dst || vlopenfile(ctx, VLF_BINARY | VLF_WRITE, bimstreamname(&s.rd, name, 40)) < 0)
        return 1;
    const unsigned char *body = f + 4 * BIM_HDRWORDS;
    uint32_t bodylen = (uint32_t)(size - 4 * BIM_HDRWORDS - tail);
    s.err = nullptr;
    int r = put(s, h, 4 * BIMH_CHECK);
    if (!r && sign)
        r = vlbim_extn(ctx, &s.rd, BIMX_OPENSIGN, nullptr, 0, nullptr, &s.err);
    if (!r)
        r = put(s, &h[BIMH_CHECK], 4);
    if (!r && encrypt)
        r = key_section(s, bodylen);
    if (!r)
        r = put(s, body, (int)bodylen);
    if (!r && encrypt)
        r = vlbim_extn(ctx, &s.rd, BIMX_CLOSEENCRYPT, nullptr, 0, nullptr, &s.err);
    if (!r)
        r = trailer(s, sign);
    int c = vlclosefile(ctx, VLF_WRITE);
    *err = r ? (s.err ? s.err : "cannot write the file") : nullptr;
    return r || c ? 1 : 0;
}

VL_API int vlsealbim(const char *src, const char *dst, int how, const char **errtext)
{
    std::vector<unsigned char> f;
    FILE *in = src ? fopen(src, "rbe") : nullptr;
    if (in) {
        unsigned char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, in)) > 0)
            f.insert(f.end(), buf, buf + n);
        fclose(in);
    }
    return vlsealbimdata(nullptr, f.data(), f.size(), dst, how, errtext);
}
