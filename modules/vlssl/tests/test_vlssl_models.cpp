/*
 * Signed and encrypted compiled models with the TLS and signature module:
 * a plain file written by the BIM writer is sealed (vlsealbim) with keys
 * made by openssl and named in the module's settings; the loader verifies
 * a signed file, refuses it once a byte was changed (digest recomputed) or
 * when its signer is not trusted, and runs an encrypted file only with the
 * private key of a recipient. The secured compile of the `vorla` command
 * seals its file the same way, as far as the settings allow.
 */
#include "test_paths.h"
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>

#include "../../../compiler/gen/tests/genfixture.h"
#include "../../../runtime/fuzz/bimreseal.h"
#include "bimwriter.h"
#include "vlbimsig.h"

DSO_INIT vlssl_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

int sh(const std::string &cmd)
{
    int st = system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class Sealed : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vlssl", vlssl_init), 0);
        for (const char *k : {"signer", "other", "reader", "stranger"}) {
            std::string priv = path(std::string(k) + ".pem"), pub = path(std::string(k) + ".pub");
            ASSERT_EQ(sh("openssl genrsa -out '" + priv + "' 2048"), 0);
            ASSERT_EQ(sh("openssl pkey -in '" + priv + "' -pubout -out '" + pub + "'"), 0);
        }
        bimwriter *w = nullptr;
        gentest::Result r = gentest::compile(
            "model m\ndeclarations\n  n: integer\nend-declarations\nn := 6 * 7\n"
            "writeln(\"secret \", n)\nend-model\n",
            vc_genopts{}, &w);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        plain = path("plain.bim");
        bimwopts wo = {};
        ASSERT_EQ(bimw_writefile(w, &wo, plain.c_str()), 0);
        bimw_destroy(w);
        settings("signer", "signer", "reader", "reader");
    }
    void TearDown() override
    {
        unsetenv("VLSSL_SETTINGS");
        GenTest::TearDown();
    }
    std::string path(const std::string &name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
    /* The settings file; an empty signer or recipient leaves that line out. */
    void settings(const char *signer, const char *trusted, const char *recipient,
                  const char *reader)
    {
        std::string conf = path("vlssl.conf");
        std::ofstream f(conf);
        if (*signer)
            f << "sign_key = " << path(std::string(signer) + ".pem") << "\n";
        f << "trusted_keys = " << path(std::string(trusted) + ".pub") << "\n";
        if (*recipient)
            f << "encrypt_keys = " << path(std::string(recipient) + ".pub") << "\n";
        f << "decrypt_key = " << path(std::string(reader) + ".pem") << "\n";
        setenv("VLSSL_SETTINGS", conf.c_str(), 1);
    }
    std::string seal(const char *name, int how)
    {
        std::string out = path(name);
        const char *err = nullptr;
        EXPECT_EQ(vlsealbim(plain.c_str(), out.c_str(), how, &err), 0) << (err ? err : "");
        return out;
    }
    /* Loads with reader flags and runs: the output, or "refused: <messages>". */
    std::string load_and_run(const std::string &file, const char *flags)
    {
        CaptureStderr();
        TRNMmodel *m = TRNMloadmodsec(file.c_str(), nullptr, flags, nullptr, nullptr, nullptr);
        std::string msgs = GetCapturedStderr();
        if (!m)
            return "refused: " + msgs;
        std::string out = path("out" + std::to_string(++runs) + ".txt");
        TRNMsetdefstream(m, VLF_WRITE, out.c_str());
        int code = -1;
        int st = TRNMrunmod(m, &code, "");
        TRNMsetdefstream(m, VLF_WRITE, nullptr);
        secflags = m->secflags;
        TRNMunloadmod(m);
        return st == 0 ? gentest::slurp(out) : "run failed";
    }
    std::string plain;
    uint32_t secflags = 0;
    int runs = 0;
};

std::vector<uint8_t> bytes_of(const std::string &f)
{
    std::string s = gentest::slurp(f);
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(Sealed, SignedModelVerifiesAndATamperedOneIsRefused)
{
    std::string s = seal("signed.bim", VLSEAL_SIGN);
    EXPECT_EQ(load_and_run(s, "V"), "secret 42\n");
    EXPECT_EQ(secflags, (uint32_t)(VLSEC_SIGBLOCK | VLSEC_VERIFIED));
    EXPECT_EQ(load_and_run(s, "T"), "secret 42\n");
    /* one byte of the text block changed, check word and digest made anew */
    std::vector<uint8_t> f = bytes_of(s);
    std::string text = gentest::slurp(s);
    size_t at = text.find("secret ");
    ASSERT_NE(at, std::string::npos);
    f[at] = 'S';
    ASSERT_EQ(bimreseal::reseal(f), 1);
    std::string bad = path("tampered.bim");
    std::ofstream(bad, std::ios::binary).write((const char *)f.data(), (std::streamsize)f.size());
    std::string r = load_and_run(bad, "V");
    EXPECT_NE(r.find("Signature verification error (signature not verified"), std::string::npos)
        << r;
    /* a signer the settings do not trust */
    settings("other", "signer", "reader", "reader");
    std::string o = seal("other.bim", VLSEAL_SIGN);
    r = load_and_run(o, "V");
    EXPECT_NE(r.find("Signature verification error (signer not trusted)"), std::string::npos) << r;
    EXPECT_EQ(load_and_run(o, "c"), "secret 42\n");
    EXPECT_EQ(secflags, (uint32_t)(VLSEC_SIGBLOCK | VLSEC_UNVERIFIED));
    EXPECT_NE(load_and_run(plain, "T").find("bim file not signed"), std::string::npos);
}

TEST_F(Sealed, EncryptedModelRunsOnlyWithItsKey)
{
    std::string e = seal("enc.bim", VLSEAL_ENCRYPT);
    EXPECT_EQ(gentest::slurp(e).find("secret"), std::string::npos) << "the body is encrypted";
    EXPECT_EQ(load_and_run(e, ""), "secret 42\n");
    EXPECT_EQ(secflags, (uint32_t)VLSEC_ENCRYPTED);
    settings("signer", "signer", "reader", "stranger");
    std::string r = load_and_run(e, "");
    EXPECT_NE(r.find("Decryption error (encryption key could not be decoded with provided "
                     "private key)"),
              std::string::npos)
        << r;
    settings("signer", "signer", "reader", "reader");
    std::string both = seal("both.bim", VLSEAL_SIGN | VLSEAL_ENCRYPT);
    EXPECT_EQ(load_and_run(both, "V"), "secret 42\n");
    EXPECT_EQ(secflags, (uint32_t)(VLSEC_ENCRYPTED | VLSEC_SIGBLOCK | VLSEC_VERIFIED));
}

/* The flags word of a compiled file's header. */
uint32_t flags_of_bytes(const std::vector<uint8_t> &f)
{
    uint32_t w = 0;
    if (f.size() >= 4 * BIM_HDRWORDS)
        memcpy(&w, &f[4 * BIMH_FLAGS], 4);
    return w;
}

uint32_t flags_of(const std::string &file)
{
    return flags_of_bytes(bytes_of(file));
}

/* Where the body (text block on) begins: after the header and, in an
 * encrypted file, after the key-block section and the body's length. */
size_t body_offset(const std::vector<uint8_t> &f)
{
    size_t at = 4 * BIM_HDRWORDS;
    if (!(flags_of_bytes(f) & BIMF_ENCRYPTED))
        return at;
    for (;;) {
        uint16_t h;
        memcpy(&h, &f[at], 2);
        at += 2;
        if ((h >> 8) >= 0x40)
            return at + 4;
        at += h & 0xFFF;
    }
}

/* `vorla -c -s` of a model with a local name: the file carries the flags
 * the settings allow, the warning names what it lacks and why, the loader
 * verifies and decrypts it, and a changed byte keeps it from running. */
TEST_F(Sealed, SecuredCompileOfTheCommandSealsAsTheSettingsAllow)
{
    std::string src = path("sec.vrl");
    std::ofstream(src) << "model sec\n  procedure show\n    declarations\n      localname: integer\n"
                          "    end-declarations\n    localname := 6\n    writeln(\"secret \", localname * 7)\n"
                          "  end-procedure\n  show\nend-model\n";
    std::string unreadable = path("unreadable.pem");
    std::ofstream(unreadable) << "not a key\n";
    struct Case {
        const char *signer, *recipient;
        uint32_t flags;
        const char *warning; /* empty: none */
        uint32_t secflags;   /* after a load that verifies (V) */
    };
    const Case cases[] = {
        {"signer", "reader", 7, "", VLSEC_ENCRYPTED | VLSEC_SIGBLOCK | VLSEC_VERIFIED},
        {"signer", "", 3,
         "W-305: Secured compile of `sec.vrl': all names stripped and signed, not encrypted (no "
         "encrypt_keys in the settings).",
         VLSEC_SIGBLOCK | VLSEC_VERIFIED},
        {"", "reader", 5,
         "W-304: Secured compile of `sec.vrl': all names stripped and encrypted, not signed (no "
         "sign_key in the settings).",
         VLSEC_ENCRYPTED},
        {"", "", 1,
         "W-303: Secured compile of `sec.vrl': all names stripped, not signed (no sign_key in "
         "the settings) and not encrypted (no encrypt_keys in the settings).",
         0},
        {"unreadable", "reader", 5, "not signed (the sign_key of the settings cannot be read",
         VLSEC_ENCRYPTED},
    };
    std::string bim = path("sec.bim"), err = path("vorla.err");
    for (const Case &c : cases) {
        settings(c.signer, "signer", c.recipient, "reader");
        unlink(bim.c_str());
        int st = system(("cd '" + dir + "' && " + VORLA_BINARY_DIR + "/bin/vorla -c -s sec.vrl 2>'" +
                         err + "'")
                            .c_str());
        std::string msgs = gentest::slurp(err);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << msgs;
        EXPECT_EQ(flags_of(bim), c.flags) << c.signer << "/" << c.recipient;
        if (*c.warning)
            EXPECT_NE(msgs.find(c.warning), std::string::npos) << msgs;
        else
            EXPECT_EQ(msgs, "");
        EXPECT_EQ(gentest::slurp(bim).find("localname"), std::string::npos) << "names stripped";
        EXPECT_EQ(load_and_run(bim, "V"), "secret 42\n") << c.signer << "/" << c.recipient;
        EXPECT_EQ(secflags, c.secflags);
        if (c.flags != 1) {
            /* a changed byte of the body: the digest no longer matches */
            std::vector<uint8_t> f = bytes_of(bim);
            f[body_offset(f) + 40] ^= 1;
            std::string bad = path("sec_changed.bim");
            std::ofstream(bad, std::ios::binary).write((const char *)f.data(), (std::streamsize)f.size());
            EXPECT_EQ(sh("cd '" + dir + "' && " + VORLA_BINARY_DIR + "/bin/vorla sec_changed.bim"), 4);
            EXPECT_EQ(load_and_run(bad, "V").rfind("refused: ", 0), 0u) << c.signer;
            /* the digest made anew: the signature still catches it (the
             * digest of an encrypted file is over the decrypted bytes) */
            if (c.flags == 3) {
                ASSERT_EQ(bimreseal::reseal(f), 1);
                std::ofstream(bad, std::ios::binary).write((const char *)f.data(), (std::streamsize)f.size());
                EXPECT_NE(load_and_run(bad, "V").find("Signature verification error (signature not verified"),
                          std::string::npos);
            }
        }
    }
}

} // namespace
