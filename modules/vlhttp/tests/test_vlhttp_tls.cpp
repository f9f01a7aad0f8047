/*
 * The server over TLS: a certificate made by `openssl req` for 127.0.0.1,
 * named in the TLS module's settings file; curl verifies it with
 * --cacert and gets the model's answers on the TLS port while the plain
 * port serves too; without the settings the server does not start.
 */
#include <stdlib.h>

#include "httpfixture.h"

using namespace httptest;

namespace {

class Tls : public HttpTest {
  protected:
    void TearDown() override
    {
        HttpTest::TearDown();
        unsetenv("VLSSL_SETTINGS");
    }
};

TEST_F(Tls, CurlVerifiesTheServerAndGetsTheAnswers)
{
    std::string key = file("key.pem"), cert = file("cert.pem"), conf = file("vlssl.conf");
    Cmd made = run_cmd("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                       "-addext subjectAltName=IP:127.0.0.1 -keyout " + q(key) + " -out " +
                       q(cert) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    write_file(conf, "# test settings\nserver_cert = " + cert + "\nserver_key = " + key + "\n");
    setenv("VLSSL_SETTINGS", conf.c_str(), 1);
    start("CONFIG=" + std::to_string(15 | 0x10));
    ASSERT_GT(sport, 0);
    std::string tls = "https://127.0.0.1:" + std::to_string(sport);
    std::string r = curl("--cacert " + q(cert) + " " + q(tls + "/info"));
    EXPECT_EQ(status_line(r), "HTTP/1.1 200 OK") << r;
    EXPECT_NE(body(r).find("<p>1 info 1 127.0.0.1</p>"), std::string::npos) << r;
    std::string posted = curl("--cacert " + q(cert) + " --data 'a=1' " + q(tls + "/echo"));
    EXPECT_EQ(body(posted), "\"a\":1\n") << posted;
    /* an unknown issuer is refused by the client */
    EXPECT_NE(run_cmd("curl -s --max-time 60 " + q(tls + "/info")).status, 0);
    EXPECT_EQ(status_line(get("/info")), "HTTP/1.1 200 OK");
}

TEST_F(Tls, NoCertificateInTheSettingsNoServer)
{
    std::string conf = file("empty.conf");
    write_file(conf, "");
    setenv("VLSSL_SETTINGS", conf.c_str(), 1);
    std::string portfile = file("port.txt");
    gentest::Result r;
    std::string err = file("err.txt");
    TRNMsetdefstream(model, 8, err.c_str());
    r.status = TRNMrunmod(model, &r.exitcode,
                          ("PORTFILE=\"" + portfile + "\",CONFIG=" + std::to_string(15 | 0x20)).c_str());
    TRNMsetdefstream(model, 8, nullptr);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(gentest::slurp(err).find("HTTP: Failed to initialise SSL server (no server_cert"),
              std::string::npos)
        << gentest::slurp(err);
}

} // namespace
