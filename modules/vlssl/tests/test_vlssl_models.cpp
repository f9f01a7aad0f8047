/*
 * Signed and encrypted compiled models with the TLS and signature module:
 * a plain file written by the BIM writer is sealed (vlsealbim) with keys
 * made by openssl and named in the module's settings; the loader verifies
 * a signed file, refuses it once a byte was changed (digest recomputed) or
 * when its signer is not trusted, and runs an encrypted file only with the
 * private key of a recipient.
 */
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
    void settings(const char *signer, const char *trusted, const char *recipient,
                  const char *reader)
    {
        std::string conf = path("vlssl.conf");
        std::ofstream(conf) << "sign_key = " << path(std::string(signer) + ".pem") << "\n"
                            << "trusted_keys = " << path(std::string(trusted) + ".pub") << "\n"
                            << "encrypt_keys = " << path(std::string(recipient) + ".pub") << "\n"
                            << "decrypt_key = " << path(std::string(reader) + ".pem") << "\n";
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

} // namespace
