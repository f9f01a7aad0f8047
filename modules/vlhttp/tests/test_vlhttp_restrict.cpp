/*
 * Restricted runs: no spelling of a local or private address reaches a
 * server (names, numbers in every notation, ports glued to the host,
 * user parts, reserved labels, a trailing dot), while allow-listed URLs
 * and public dotted names pass. The check and the connector read the URL
 * the same way, and the connector checks the address it connects to.
 */
#include <arpa/inet.h>

#include "clientfixture.h"
#include "vlhttp_client.h"

using namespace httptest;

namespace {

// Drives the restriction check at three depths: vlhttp_hostok on the text of a URL, vlhttp_addrok
// on a socket address, and whole models run through runc against a local Python server. All of
// them read the global vlhttp_allowlist, so each test, or the fixture for it, assigns the list
// before it asks anything. The fixture also sets the global vlhttp_restricted and puts both back
// afterwards.
TEST(HttpHostCheck, NamesAndNumbersAsTheConnectorReadsThem)
{
    vlhttp_allowlist = {"http://allowed.example/ok", "http://10.1.2.3:81/"};
    // Several hosts are one address in different notations: 2130706433 is 127 * 2^24 + 1, which is
    // 0x7f000001, and a leading 0 makes 0177 octal for 127. In 127.1 the last number fills the
    // remaining three bytes.
    struct Case {
        const char *url;
        int ok;
    } cases[] = {
        {"http://localhost/", 0},
        {"http://LocalHost:8080/", 0},
        {"http://localhost:80.x/", 0},
        {"http://127.0.0.1/", 0},
        {"http://127.1/", 0},
        {"http://0x7f.1/", 0},
        {"http://0x7f000001/", 0},
        {"http://2130706433/", 0},
        {"http://0177.0.0.1/", 0},
        {"http://127.0.0.1./", 0},
        {"http://10.0.0.1/", 0},
        {"https://192.168.1.1:8443/", 0},
        {"http://printer.local/", 0},
        {"http://local.printer.example/", 0},
        {"http://ainternal.internal.corp/", 0},
        {"http://db.internal/", 0},
        {"http://[::1]/", 0},
        {"http://0/", 0},
        {"http://a/", 0},
        {"ftp://example.com/", 0},
        {"http://example.com/\r\nX: 1", 0},
        {"http://example.com/", 1},
        {"https://www.example.org:8443/x?y", 1},
        {"http://a.b.example/", 1},
        {"http://allowed.example/ok/more", 1},
        {"http://allowed.example/other", 1}, /* a public dotted name anyway */
        {"http://10.1.2.3:81/x", 1},
        {"http://10.1.2.3:82/x", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vlhttp_hostok(c.url), c.ok) << c.url;
}

TEST(HttpHostCheck, AddressesConnectedToMustBePublic)
{
    vlhttp_allowlist = {"http://127.0.0.1:99/"};
    struct Case {
        const char *addr;
        bool ok;
    } cases[] = {
        {"127.0.0.1", false},   {"127.255.0.9", false}, {"10.20.30.40", false},
        {"172.16.0.1", false},  {"172.31.255.1", false}, {"192.168.0.1", false},
        {"169.254.169.254", false}, {"100.64.0.1", false}, {"0.0.0.0", false},
        {"224.0.0.1", false},   {"255.255.255.255", false}, {"198.18.0.1", false},
        {"93.184.216.34", true}, {"8.8.8.8", true},      {"172.32.0.1", true},
    };
    for (const Case &c : cases) {
        struct sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, c.addr, &sa.sin_addr);
        EXPECT_EQ(vlhttp_addrok("http://x.example/", (struct sockaddr *)&sa), c.ok) << c.addr;
    }
    struct sockaddr_in lo = {};
    lo.sin_family = AF_INET;
    lo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The same loopback address was refused in the loop. Here the URL begins with the allow-listed
    // entry, and the port 99 can only come from the URL, since sin_port is left at 0.
    EXPECT_TRUE(vlhttp_addrok("http://127.0.0.1:99/x", (struct sockaddr *)&lo)) << "allow-listed";
}

class HttpRestricted : public ClientTest {
  protected:
    /* Statically registered modules get no restriction service call:
     * the test sets what the module's service would set. */
    void SetUp() override
    {
        ClientTest::SetUp();
        // The server starts before the list is set because the allow-listed URL contains its port.
        port = pyserver();
        vlhttp_restricted = 1;
        vlhttp_allowlist = {base(port) + "/hello"};
    }
    void TearDown() override
    {
        // Both are globals that outlive the test: left set, they would restrict whatever runs next
        // in this program.
        vlhttp_restricted = 0;
        vlhttp_allowlist.clear();
        ClientTest::TearDown();
    }
    int port = 0;
};

TEST_F(HttpRestricted, DisguisedLocalAddressesNeverReachTheServer)
{
    // Without a running server every form would fail to connect and the loop would pass without
    // having checked a restriction.
    ASSERT_GT(port, 0);
    std::string p = std::to_string(port);
    // Each form carries the server's real port, so one that slipped through would fetch a page
    // instead of merely failing to connect.
    const std::string forms[] = {
        "http://localhost:" + p + "/port",
        "http://LOCALHOST:" + p + "/port",
        "http://localhost.:" + p + "/port",
        "http://127.0.0.1:" + p + "/port",
        "http://127.1:" + p + "/port",
        "http://0x7f.1:" + p + "/port",
        "http://0x7f000001:" + p + "/port",
        "http://2130706433:" + p + "/port",
        "http://0177.0.0.1:" + p + "/port",
        "http://127.0.0.1.:" + p + "/port",
        "http://localhost:" + p + ".x/port",
        "http://x@127.0.0.1:" + p + "/port",
        "http://127.0.0.1:" + p + "@example.com/port",
        "http://vm:" + p + "/port",
        "http://localhost.local:" + p + "/port",
        "http://a.internal.example:" + p + "/port",
        "http://127.0.0.1:" + p + "/hellox/../port", /* allow-listed prefix: reaches /hellox only */
    };
    for (const std::string &u : forms) {
        gentest::Result r = runc("writeln(httpget(\"" + u + "\", DIR + \"/o\"))", base(port));
        std::string got = gentest::slurp(dir + "/o");
        // The body "no such page" is tolerated for the last form, which begins with the
        // allow-listed URL and may therefore be asked of the server.
        EXPECT_TRUE(got.empty() || got == "no such page") << u << " -> " << r.out << got;
        EXPECT_EQ(r.out.find("200"), std::string::npos) << u << "\n" << r.err;
        // Removed so that the next form cannot be judged by the file this one left.
        unlink((dir + "/o").c_str());
    }
    /* the url driver and the allowed entry */
    gentest::Result r = runc(R"(
writeln(httpget(BASE + "/hello", DIR + "/o"))
fopen("url:http://localhost:" + BASE2 + "/hello", F_INPUT)
)",
                             base(port), p);
    // Only the first call prints. The second names the same page through localhost, a spelling the
    // list does not hold, and the url driver reports its refusal on the error output.
    EXPECT_EQ(r.out, "200\n") << r.err;
    EXPECT_EQ(gentest::slurp(dir + "/o"), "hello world\n");
    EXPECT_NE(r.err.find("access denied"), std::string::npos) << r.err;
    made.push_back(dir + "/o");
}

TEST_F(HttpRestricted, TheProxyCannotBeSet)
{
    gentest::Result r = runc("setparam(\"http_proxy\", \"127.0.0.1\")", base(port));
    // Setting the parameter ends the model with an error, it is not silently ignored.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("HTTP: Operation disabled by restrictions."), std::string::npos) << r.err;
}

} // namespace
