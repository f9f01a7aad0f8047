/*
 * Signatures and ciphers of compiled model files (table positions 10 to
 * 19, called by the runtime's "!bim" driver and loader).
 *
 * Signature: SHA-256 over the header's check word and the signed region,
 * signed with the private key of the setting "sign_key"; the block is the
 * signer's key identifier (the first 16 bytes of SHA-256 of its public
 * key) followed by the signature. A check finds the key with that
 * identifier among "trusted_keys" (public keys or certificates in one PEM
 * file; the verification text, when given, names another such file).
 *
 * Cipher: AES-256-CTR with a random content key per file; each recipient
 * of "encrypt_keys" gets a key block of its identifier and the content key
 * wrapped with RSA-OAEP. Reading loads the own private key of
 * "decrypt_key" (the decoding text, when given, is its pass phrase) and
 * unwraps the block that carries its identifier.
 */
#include <string.h>

#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "vlssl.h"

#define SIG_MAGIC 0x53494731u
#define CIP_MAGIC 0x43495031u
#define IDLEN 16

namespace {

thread_local std::string errtext;

const char *fail(const char **err, const char *what)
{
    errtext = what;
    unsigned long e = ERR_get_error();
    if (e) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        errtext += std::string(": ") + buf;
    }
    ERR_clear_error();
    if (err)
        *err = errtext.c_str();
    return nullptr;
}

struct sighandle {
    uint32_t magic;
    int mode;
    EVP_MD_CTX *md;
};

struct cipherhandle {
    uint32_t magic;
    int mode;
    unsigned char key[32];
    EVP_CIPHER_CTX *aes = nullptr;
    EVP_PKEY *own = nullptr;
    unsigned char ownid[IDLEN];
    std::vector<EVP_PKEY *> recipients;
};

bool key_id(EVP_PKEY *k, unsigned char id[IDLEN])
{
    unsigned char *der = nullptr;
    int n = i2d_PUBKEY(k, &der);
    if (n <= 0)
        return false;
    unsigned char md[32];
    unsigned int mdlen = 0;
    bool ok = EVP_Digest(der, (size_t)n, md, &mdlen, EVP_sha256(), nullptr) == 1;
    OPENSSL_free(der);
    memcpy(id, md, IDLEN);
    return ok;
}

EVP_PKEY *private_key(const std::string &file, const char *pass)
{
    FILE *f = file.empty() ? nullptr : fopen(file.c_str(), "re");
    if (!f)
        return nullptr;
    EVP_PKEY *k = PEM_read_PrivateKey(f, nullptr, nullptr, (void *)(pass && *pass ? pass : nullptr));
    fclose(f);
    return k;
}

/* Every public key of a PEM file, bare or inside certificates. */
std::vector<EVP_PKEY *> public_keys(const std::string &file)
{
    std::vector<EVP_PKEY *> keys;
    BIO *b = file.empty() ? nullptr : BIO_new_file(file.c_str(), "r");
    if (!b)
        return keys;
    char *name = nullptr, *header = nullptr;
    unsigned char *data = nullptr;
    long len = 0;
    while (PEM_read_bio(b, &name, &header, &data, &len) == 1) {
        const unsigned char *p = data;
        EVP_PKEY *k = nullptr;
        if (strcmp(name, "PUBLIC KEY") == 0) {
            k = d2i_PUBKEY(nullptr, &p, len);
        } else if (strcmp(name, "CERTIFICATE") == 0) {
            X509 *x = d2i_X509(nullptr, &p, len);
            k = x ? X509_get_pubkey(x) : nullptr;
            X509_free(x);
        }
        if (k)
            keys.push_back(k);
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    ERR_clear_error();
    BIO_free(b);
    return keys;
}

void free_keys(std::vector<EVP_PKEY *> &keys)
{
    for (EVP_PKEY *k : keys)
        EVP_PKEY_free(k);
    keys.clear();
}

/* ---- Signatures */

void *opensig(TRNMcontext *, int mode, void *, uint32_t check, const char **err)
{
    sighandle *h = new sighandle;
    h->magic = SIG_MAGIC;
    h->mode = mode;
    h->md = EVP_MD_CTX_new();
    if (!h->md || EVP_DigestInit_ex(h->md, EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(h->md, &check, sizeof check) != 1) {
        EVP_MD_CTX_free(h->md);
        delete h;
        return (void *)fail(err, "cannot start a digest");
    }
    return h;
}

int feed(TRNMcontext *, void *hp, const void *addr, int len)
{
    sighandle *h = (sighandle *)hp;
    if (!h || h->magic != SIG_MAGIC || len < 0)
        return 1;
    return EVP_DigestUpdate(h->md, addr, (size_t)len) == 1 ? 0 : 1;
}

int sign(sighandle *h, const unsigned char *md, unsigned char *out, int room, const char **err)
{
    std::string file = vlssl_setting("sign_key");
    EVP_PKEY *k = private_key(file, nullptr);
    if (!k) {
        fail(err, file.empty() ? "no sign_key in the settings"
                               : "the sign_key of the settings cannot be read");
        return 0;
    }
    unsigned char id[IDLEN];
    EVP_PKEY_CTX *pc = EVP_PKEY_CTX_new(k, nullptr);
    size_t siglen = 0;
    int rc = 0;
    if (key_id(k, id) && pc && EVP_PKEY_sign_init(pc) == 1 &&
        EVP_PKEY_CTX_set_signature_md(pc, EVP_sha256()) == 1 &&
        EVP_PKEY_sign(pc, nullptr, &siglen, md, 32) == 1 && (int)siglen + IDLEN <= room &&
        EVP_PKEY_sign(pc, out + IDLEN, &siglen, md, 32) == 1) {
        memcpy(out, id, IDLEN);
        rc = (int)siglen + IDLEN;
    } else {
        fail(err, "signing failed");
    }
    (void)h;
    EVP_PKEY_CTX_free(pc);
    EVP_PKEY_free(k);
    return rc;
}

/* 1 verified, 0 no signature data, 2 not verified (with the reason). */
int verify(const unsigned char *md, const unsigned char *block, int len, const char *vtext,
           const char **err)
{
    if (len <= IDLEN)
        return 0;
    std::vector<EVP_PKEY *> keys = public_keys(vtext && *vtext ? vtext : vlssl_setting("trusted_keys"));
    int answer = 2;
    fail(err, "signer not trusted");
    for (EVP_PKEY *k : keys) {
        unsigned char id[IDLEN];
        if (!key_id(k, id) || memcmp(id, block, IDLEN) != 0)
            continue;
        EVP_PKEY_CTX *pc = EVP_PKEY_CTX_new(k, nullptr);
        bool ok = pc && EVP_PKEY_verify_init(pc) == 1 &&
                  EVP_PKEY_CTX_set_signature_md(pc, EVP_sha256()) == 1 &&
                  EVP_PKEY_verify(pc, block + IDLEN, (size_t)(len - IDLEN), md, 32) == 1;
        EVP_PKEY_CTX_free(pc);
        if (ok)
            answer = 1;
        else
            fail(err, "signature not verified");
        break;
    }
    free_keys(keys);
    return answer;
}

int finishsig(TRNMcontext *, void *hp, void *data, int len, const char *vtext, const char **err)
{
    sighandle *h = (sighandle *)hp;
    if (!h || h->magic != SIG_MAGIC)
        return 0;
    unsigned char md[32];
    unsigned int mdlen = 0;
    bool ok = EVP_DigestFinal_ex(h->md, md, &mdlen) == 1;
    int answer = 0;
    if (ok && data && h->mode == 0)
        answer = sign(h, md, (unsigned char *)data, len, err);
    else if (ok && data)
        answer = verify(md, (const unsigned char *)data, len, vtext, err);
    EVP_MD_CTX_free(h->md);
    h->magic = 0;
    delete h;
    return answer;
}

/* ---- Ciphers */

bool start_aes(cipherhandle *h)
{
    static const unsigned char iv[16] = {0};
    h->aes = EVP_CIPHER_CTX_new();
    return h->aes && EVP_EncryptInit_ex(h->aes, EVP_aes_256_ctr(), nullptr, h->key, iv) == 1;
}

void *opencipher(TRNMcontext *, int mode, void *, int, uint32_t, const char **err)
{
    cipherhandle *h = new cipherhandle;
    h->magic = CIP_MAGIC;
    h->mode = mode;
    if (mode == 0) {
        std::string file = vlssl_setting("encrypt_keys");
        h->recipients = public_keys(file);
        if (h->recipients.empty() || RAND_bytes(h->key, sizeof h->key) != 1 || !start_aes(h)) {
            bool none = h->recipients.empty();
            free_keys(h->recipients);
            EVP_CIPHER_CTX_free(h->aes);
            delete h;
            return (void *)fail(err, file.empty() ? "no encrypt_keys in the settings"
                                     : none       ? "no public key in the encrypt_keys of the settings"
                                                  : "cannot start the cipher");
        }
    }
    return h;
}

cipherhandle *cipher_of(void *hp)
{
    cipherhandle *h = (cipherhandle *)hp;
    return h && h->magic == CIP_MAGIC ? h : nullptr;
}

/* The key block of recipient number word: its length, 0 when there is
 * no such recipient. */
int keyblock(TRNMcontext *, void *hp, int32_t word, int, void *data, int len, const char **err)
{
    cipherhandle *h = cipher_of(hp);
    if (!h || h->mode != 0 || word < 0 || (size_t)word >= h->recipients.size())
        return 0;
    EVP_PKEY *k = h->recipients[(size_t)word];
    unsigned char *out = (unsigned char *)data;
    EVP_PKEY_CTX *pc = EVP_PKEY_CTX_new(k, nullptr);
    size_t n = 0;
    int rc = 0;
    if (key_id(k, out) && pc && EVP_PKEY_encrypt_init(pc) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(pc, RSA_PKCS1_OAEP_PADDING) == 1 &&
        EVP_PKEY_encrypt(pc, nullptr, &n, h->key, sizeof h->key) == 1 && (int)n + IDLEN <= len &&
        EVP_PKEY_encrypt(pc, out + IDLEN, &n, h->key, sizeof h->key) == 1)
        rc = (int)n + IDLEN;
    else
        fail(err, "cannot wrap the content key");
    EVP_PKEY_CTX_free(pc);
    return rc;
}

int transform(TRNMcontext *, void *hp, void *addr, int len)
{
    cipherhandle *h = cipher_of(hp);
    int outl = 0;
    if (!h || !h->aes || len < 0)
        return 1;
    return EVP_EncryptUpdate(h->aes, (unsigned char *)addr, &outl, (unsigned char *)addr, len) == 1 &&
                   outl == len
               ? 0
               : 1;
}

int ownkey(TRNMcontext *, void *hp, const char *dectext, unsigned char *id16, const char **err)
{
    cipherhandle *h = cipher_of(hp);
    if (!h)
        return 1;
    EVP_PKEY_free(h->own);
    h->own = private_key(vlssl_setting("decrypt_key"), dectext);
    if (!h->own || !key_id(h->own, h->ownid)) {
        fail(err, "private key not found");
        return 1;
    }
    memcpy(id16, h->ownid, IDLEN);
    return 0;
}

int decodekey(TRNMcontext *, void *hp, void *data, int len, uint32_t, const char **err)
{
    cipherhandle *h = cipher_of(hp);
    if (!h || !h->own || len <= IDLEN)
        return 1;
    EVP_PKEY_CTX *pc = EVP_PKEY_CTX_new(h->own, nullptr);
    unsigned char key[512];
    size_t n = sizeof key;
    bool ok = pc && EVP_PKEY_decrypt_init(pc) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(pc, RSA_PKCS1_OAEP_PADDING) == 1 &&
              EVP_PKEY_decrypt(pc, key, &n, (unsigned char *)data + IDLEN, (size_t)(len - IDLEN)) == 1 &&
              n == sizeof h->key;
    EVP_PKEY_CTX_free(pc);
    if (!ok) {
        fail(err, "encryption key could not be decoded with provided private key");
        return 1;
    }
    memcpy(h->key, key, sizeof h->key);
    OPENSSL_cleanse(key, sizeof key);
    return start_aes(h) ? 0 : 1;
}

int keysource(TRNMcontext *, void *, const char *, uint32_t, const char **err)
{
    fail(err, "no key source");
    return 1;
}

int closecipher(TRNMcontext *, void *hp, int, const char **)
{
    cipherhandle *h = cipher_of(hp);
    if (!h)
        return 1;
    EVP_CIPHER_CTX_free(h->aes);
    EVP_PKEY_free(h->own);
    free_keys(h->recipients);
    OPENSSL_cleanse(h->key, sizeof h->key);
    h->magic = 0;
    delete h;
    return 0;
}

} // namespace

void vlssl_sigslots(void **table)
{
    table[10] = (void *)opensig;
    table[11] = (void *)feed;
    table[12] = (void *)finishsig;
    table[13] = (void *)opencipher;
    table[14] = (void *)keyblock;
    table[15] = (void *)transform;
    table[16] = (void *)ownkey;
    table[17] = (void *)decodekey;
    table[18] = (void *)keysource;
    table[19] = (void *)closecipher;
}
