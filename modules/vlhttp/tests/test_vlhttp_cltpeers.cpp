/*
 * The client against other peers: https to a Python TLS server with a
 * certificate made by `openssl req` (verified through the TLS module's
 * client_ca setting, refused without it), a CONNECT proxy of the test,
 * and Debian's nginx started on a free port (lengths, gzip, keep-alive).
 */
#include <stdlib.h>
#include <time.h>

#include "clientfixture.h"

using namespace httptest;

namespace {

class HttpPeers : public ClientTest {
  protected:
    void TearDown() override
    {
        ClientTest::TearDown();
        unsetenv("VLSSL_SETTINGS");
    }
    /* A certificate for 127.0.0.1; with trust, the settings name it as
     * the client's trust store. */
    bool certificate(bool trust)
    {
        key = file("key.pem");
        cert = file("cert.pem");
        std::string conf = file("vlssl.conf");
        Cmd made = run_cmd("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout " + q(key) + " -out " +
                           q(cert) + " 2>&1");
        if (made.status != 0)
            return false;
        std::ofstream(conf) << (trust ? "client_ca = " + cert + "\n" : "# none\n");
        setenv("VLSSL_SETTINGS", conf.c_str(), 1);
        return true;
    }
    std::string key, cert;
};

TEST_F(HttpPeers, HttpsVerifiesTheServerAndKeepsTheSessionAlive)
{
    ASSERT_TRUE(certificate(true));
    int port = pyserver({"tls", cert, key});
    ASSERT_GT(port, 0);
    std::string tls = "https://127.0.0.1:" + std::to_string(port);
    gentest::Result r = runc(R"(
writeln(httpget(BASE + "/hello", DIR + "/h"))
writeln(httpget(BASE + "/port", DIR + "/p1"))
writeln(httpget(BASE + "/port", DIR + "/p2"))
writeln(httpget(BASE + "/gzip", DIR + "/g"))
)",
                             tls);
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "200\n200\n200\n200\n") << r.err;
    for (const char *f : {"/h", "/p1", "/p2", "/g"})
        made.push_back(dir + f);
    EXPECT_EQ(gentest::slurp(dir + "/h"), "hello world\n");
    EXPECT_EQ(gentest::slurp(dir + "/p1"), gentest::slurp(dir + "/p2"));
    EXPECT_TRUE(gentest::slurp(dir + "/g") == big(300000));
}

TEST_F(HttpPeers, AnUnknownIssuerIsRefused)
{
    ASSERT_TRUE(certificate(false));
    int port = pyserver({"tls", cert, key});
    ASSERT_GT(port, 0);
    gentest::Result r =
        runc("writeln(httpget(BASE + \"/hello\", \"null:\"))", "https://127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "999\n");
    EXPECT_NE(r.err.find("HTTP: SSL connect failed ("), std::string::npos) << r.err;
}

TEST_F(HttpPeers, HttpsThroughAConnectProxy)
{
    ASSERT_TRUE(certificate(true));
    int port = pyserver({"tls", cert, key});
    ASSERT_GT(port, 0);
    std::string log = file("proxy.log");
    int pport = helper({"python3", support_dir() + "/proxy.py", dir + "/proxy.port", log},
                       "proxy.port");
    ASSERT_GT(pport, 0);
    std::string p = std::to_string(port);
    gentest::Result r = runc(R"(
setparam("http_proxy", "127.0.0.1")
setparam("http_proxyport", )" + std::to_string(pport) + R"()
writeln(httpget("https://127.0.0.1:" + BASE2 + "/hello", DIR + "/h"))
writeln(httpget("https://localhost:" + BASE2 + "/hello", "null:"))
)",
                             "", p);
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "200\n999\n") << r.err;
    made.push_back(dir + "/h");
    EXPECT_EQ(gentest::slurp(dir + "/h"), "hello world\n");
    EXPECT_NE(r.err.find("HTTP: Failed to connect through proxy."), std::string::npos) << r.err;
    EXPECT_EQ(gentest::slurp(log), "CONNECT 127.0.0.1:" + p + " HTTP/1.0\nCONNECT localhost:" + p +
                                       " HTTP/1.0\n");
}

/* Plain http through http_proxy: the request line goes to the proxy in
 * absolute form, which the proxy of the test passes on to the server;
 * another host is refused by the proxy (403), and the query reports it. */
TEST_F(HttpPeers, PlainHttpThroughTheProxyInAbsoluteForm)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    std::string log = file("proxy.log");
    int pport = helper({"python3", support_dir() + "/proxy.py", dir + "/proxy.port", log},
                       "proxy.port");
    ASSERT_GT(pport, 0);
    std::string p = std::to_string(port);
    gentest::Result r = runc(R"(
setparam("http_proxy", "127.0.0.1")
setparam("http_proxyport", )" + std::to_string(pport) + R"()
writeln(httpget("http://127.0.0.1:" + BASE2 + "/hello", DIR + "/h"))
writeln(httpget("http://localhost:" + BASE2 + "/hello", "null:"))
)",
                             "", p);
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "200\n403\n") << r.err;
    made.push_back(dir + "/h");
    EXPECT_EQ(gentest::slurp(dir + "/h"), "hello world\n");
    EXPECT_EQ(gentest::slurp(log), "GET http://127.0.0.1:" + p + "/hello HTTP/1.1\n"
                                   "GET http://localhost:" + p + "/hello HTTP/1.1\n");
}

/* Proxies that fail: the tunnel is refused (407), its answer is no status
 * line the client may take (no blank after "HTTP/", too short, a line of
 * 1100 bytes), the proxy hangs up, or it stalls before its status line or
 * inside its header block past the query's deadline (http_maxreqtime 1);
 * plain http to a proxy that stalls or hangs up, and a proxy port where
 * nothing listens. Each ends in 999 with its message (a lost reply has
 * none), and a stall ends at
 * the deadline, well before the proxy's own 10 s. */
TEST_F(HttpPeers, ProxyRefusalsAndStallsEndTheQuery)
{
    std::string log = file("proxy.log");
    int pport = helper({"python3", support_dir() + "/proxy.py", dir + "/proxy.port", log},
                       "proxy.port");
    ASSERT_GT(pport, 0);
    const std::string tunnel = "HTTP: Failed to connect through proxy.";
    struct Case {
        std::string url;
        int port;
        std::string message;
    } cases[] = {
        {"https://auth.invalid:443/x", pport, tunnel},
        {"https://noblank.invalid:443/x", pport, tunnel},
        {"https://short.invalid:443/x", pport, tunnel},
        {"https://long.invalid:443/x", pport, tunnel},
        {"https://hangup.invalid:443/x", pport, tunnel},
        {"https://stall.invalid:443/x", pport, tunnel},
        {"https://noend.invalid:443/x", pport, tunnel},
        {"http://stall.invalid:80/x", pport, ""},
        {"http://hangup.invalid:80/x", pport, ""},
        {"http://127.0.0.1:80/x", free_port(), "Connection refused."},
    };
    for (const Case &c : cases) {
        time_t t0 = time(nullptr);
        gentest::Result r = runc("setparam(\"http_proxy\", \"127.0.0.1\")\n"
                                 "setparam(\"http_proxyport\", " + std::to_string(c.port) + ")\n"
                                 "setparam(\"http_maxreqtime\", 1)\n"
                                 "writeln(httpget(\"" + c.url + "\", \"null:\"))\n",
                                 "");
        EXPECT_LT(time(nullptr) - t0, 8) << c.url;
        EXPECT_EQ(r.status, 0) << c.url << "\n" << r.err << r.msgs;
        EXPECT_EQ(r.out, "999\n") << c.url << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.url << "\n" << r.err;
    }
}

TEST_F(HttpPeers, NginxServesLengthsGzipAndKeepAlive)
{
    ASSERT_EQ(run_cmd("command -v nginx || ls /usr/sbin/nginx").status, 0)
        << "nginx is missing (scripts/install-deps installs it)";
    int port = free_port();
    std::string root = dir + "/www";
    mkdir(root.c_str(), 0755);
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "line " + std::to_string(i) + " of a text nginx compresses\n";
    std::ofstream(root + "/text.txt") << text;
    std::ofstream(root + "/bin.dat", std::ios::binary) << big(10240);
    std::string conf = file("nginx.conf");
    std::ofstream(conf) << "daemon off;\nmaster_process off;\npid " << dir << "/nginx.pid;\n"
                        << "error_log " << dir << "/nginx.err;\nevents {}\nhttp {\n"
                        << "  access_log off;\n  client_body_temp_path " << dir << ";\n"
                        << "  proxy_temp_path " << dir << ";\n  fastcgi_temp_path " << dir << ";\n"
                        << "  uwsgi_temp_path " << dir << ";\n  scgi_temp_path " << dir << ";\n"
                        << "  gzip on;\n  gzip_types text/plain;\n  gzip_min_length 1;\n"
                        << "  types { text/plain txt; }\n"
                        << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root
                        << ";\n    location = /port { return 200 \"$remote_port\"; }\n  }\n}\n";
    ASSERT_TRUE(helper_on({"nginx", "-p", dir, "-e", dir + "/nginx.err", "-c", conf}, port))
        << gentest::slurp(dir + "/nginx.err");
    gentest::Result r = runc(R"(
writeln(httpget(BASE + "/text.txt", DIR + "/t"))
writeln(httpget(BASE + "/bin.dat", DIR + "/b"))
writeln(httpget(BASE + "/port", DIR + "/p1"))
writeln(httpget(BASE + "/port", DIR + "/p2"))
writeln(httpget(BASE + "/none", "null:"))
setparam("http_keephdr", true)
writeln(httpget(BASE + "/text.txt", DIR + "/th"))
)",
                             base(port));
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "200\n200\n200\n200\n404\n200\n");
    for (const char *f : {"/t", "/b", "/p1", "/p2", "/th", "/nginx.pid", "/nginx.err",
                          "/www/text.txt", "/www/bin.dat"})
        made.push_back(dir + f);
    EXPECT_TRUE(gentest::slurp(dir + "/t") == text);
    EXPECT_TRUE(gentest::slurp(dir + "/b") == big(10240));
    EXPECT_EQ(gentest::slurp(dir + "/p1"), gentest::slurp(dir + "/p2"));
    /* nginx compressed it: the saved header lines lack the encoding */
    std::string th = gentest::slurp(dir + "/th");
    EXPECT_NE(th.find("Transfer-Encoding: chunked"), std::string::npos) << th.substr(0, 400);
    EXPECT_EQ(th.find("Content-Encoding"), std::string::npos) << th.substr(0, 400);
    EXPECT_NE(th.find("\r\n\r\nline 0 of"), std::string::npos);
}

} // namespace
