/*
 * Texts of the client: urlencode against Python's
 * urllib.parse.quote(s, safe='-._~'); httpgetheader on files saved with
 * http_keephdr and on files without a header block; the "url" driver
 * reading, writing (PUT at close) and deleting, and its explanations.
 */
#include <time.h>

#include "clientfixture.h"

using namespace httptest;

namespace {

class HttpTexts : public ClientTest {};

/* A Vorla string literal of any bytes (octal escapes). */
std::string literal(const std::string &s)
{
    std::string r = "\"";
    for (unsigned char ch : s) {
        if (ch >= 128) {
            r += (char)ch; /* the source is UTF-8 */
            continue;
        }
        char b[8];
        snprintf(b, sizeof b, "\\%03o", ch);
        r += b;
    }
    return r + "\"";
}

TEST_F(HttpTexts, UrlencodeAgreesWithPython)
{
    const std::string texts[] = {
        "plain",     "a b",        "a/b?c=d&e",     "-._~",         "100%",
        "x+y=z",     "\"quoted\"", "tab\there",     "line\nbreak",  "caf\xc3\xa9",
        "\xe2\x82\xac und \xc3\xbc",  "<>#{}|\\^`", "[]@!$'()*,;:",  "AZaz09",       "~user/path name",
    };
    std::string body, py = "import urllib.parse\n";
    for (const std::string &t : texts) {
        body += "writeln(\"[\", urlencode(" + literal(t) + "), \"]\")\n";
        body += "writeln(\"[\", urlencode(text(" + literal(t) + ")), \"]\")\n";
        std::string hex;
        for (unsigned char ch : t) {
            char b[4];
            snprintf(b, sizeof b, "%02x", ch);
            hex += b;
        }
        py += "s = urllib.parse.quote(bytes.fromhex('" + hex + "'), safe='-._~')\n"
              "print('[' + s + ']')\nprint('[' + s + ']')\n";
    }
    std::string script = file("q.py");
    std::ofstream(script) << py;
    Cmd expect = run_cmd("python3 " + q(script));
    ASSERT_EQ(expect.status, 0);
    gentest::Result r = runc(body, "");
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, expect.out);
}

TEST_F(HttpTexts, HeaderBlocksAreSplitFromSavedResponses)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    std::string plain = file("plain.txt");
    std::ofstream(plain) << "no header here\nat all\n";
    gentest::Result r = runc(R"(
setparam("http_keephdr", true)
writeln(httpget(BASE + "/hello", DIR + "/r1"))
writeln(httpget(BASE + "/chunked", DIR + "/r2"))
h := httpgetheader(DIR + "/r1")
writeln("[", h, "]")
h := httpgetheader(DIR + "/r1", DIR + "/r1")
h := httpgetheader(text(DIR + "/r2"), text(DIR + "/b2"))
h := httpgetheader(DIR + "/plain.txt", DIR + "/copy.txt")
writeln("[", h, "]")
)",
                             base(port), "", "h: text");
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    std::istringstream out(r.out);
    std::string l1, l2, l3;
    std::getline(out, l1);
    std::getline(out, l2);
    EXPECT_EQ(l1 + l2, "200200");
    std::string rest((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest.substr(0, 17), "[HTTP/1.1 200 OK\n") << rest;
    EXPECT_NE(rest.find("\nContent-Length: 12]\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("]\n[]\n"), std::string::npos) << rest;
    for (const char *f : {"/r1", "/r2", "/b2", "/copy.txt"})
        made.push_back(dir + f);
    EXPECT_EQ(gentest::slurp(dir + "/r1"), "hello world\n");
    EXPECT_EQ(gentest::slurp(dir + "/b2"), "first second " + big(5000) + " end");
    EXPECT_EQ(gentest::slurp(dir + "/copy.txt"), "no header here\nat all\n");
}

TEST_F(HttpTexts, TheUrlDriverReadsAndWrites)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    gentest::Result r = runc(R"(
fopen("url:" + BASE + "/chunked", F_INPUT)
readln(l)
writeln("[", l, "]")
fclose(F_INPUT)
fopen("url:" + BASE + "/store", F_OUTPUT)
write("sent at close")
fclose(F_OUTPUT)
fopen("url:" + BASE + "/stored", F_INPUT)
readln(l)
writeln("[", l, "]")
fclose(F_INPUT)
)",
                             base(port), "", "l: string");
    EXPECT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "[first]\n[sent]\n"); /* readln takes one word */
    /* a status other than 2xx, a gzip body the driver did not ask for,
     * and answers that stall past the query deadline (http_maxreqtime 1)
     * before their status line or inside their body; the read error is
     * reported in both, and a body cut short still gives the word read
     * before it, so that run goes on */
    struct Case {
        std::string path, why;
        bool stops;
    } cases[] = {{"/status?code=404", "Not Found", true},
                 {"/gzip", "cannot decode the gzip body", true},
                 {"/stall", "(Connection timed out).", true},
                 {"/stallbody", "(Connection timed out).", false}};
    for (const Case &c : cases) {
        time_t t0 = time(nullptr);
        gentest::Result f = runc("setparam(\"http_maxreqtime\", 1)\n"
                                 "fopen(\"url:\" + BASE + \"" + c.path + "\", F_INPUT)\n"
                                 "readln(l)\nwriteln(l)\n", base(port), "", "l: string");
        EXPECT_LT(time(nullptr) - t0, 7) << c.path;
        EXPECT_EQ(f.status != 0, c.stops) << c.path << "\n" << f.err;
        EXPECT_NE(f.err.find(c.why), std::string::npos) << c.path << "\n" << f.err;
    }
}

} // namespace
