/*
 * The embedded server against real clients on 127.0.0.1: curl with every
 * method, form and raw bodies, chunked uploads, HEAD, HTTP/1.0 and an
 * absolute-form target; Python's http.client; the error answers; static
 * files and the refusal of paths that leave the server directory.
 */
#include "httpfixture.h"

using namespace httptest;

namespace {

// Runs the fixture's server model and compares its answers, as seen by curl, by Python or on a
// bare socket, with the expected status lines and bodies. A test calls start with the model's
// parameters, sends its requests, and takes the responses apart with status_line and body. The
// model's /pending page tells how many requests are still open, which shows whether refused ones
// left anything behind. The Static tests build a directory tree first, since its path is one of
// the parameters given to start.
class Server : public HttpTest {};

TEST_F(Server, CurlGetsTheModelsAnswers)
{
    // The bits add up to 143 and are passed as text. The HEAD request at the end depends on them:
    // a model started without CONFIG answers it with 501.
    start("CONFIG=" + std::to_string(1 | 2 | 4 | 8 | 0x80));
    std::string form = file("up.bin");
    std::string bytes;
    // The pattern repeats every 26 bytes, which divides no power of two, so a lost or doubled
    // buffer shows: dropping 4096 bytes would shift the letters after it by 14.
    for (int i = 0; i < 20000; i++)
        bytes += (char)('a' + i % 26);
    write_file(form, bytes);
    // inbody has to occur somewhere in the body, not to equal it. The form case shows the
    // decoding: "x+y" becomes "x y", the two c[] fields gather into [5 6], and d[k][2] becomes an
    // entry with the indices "k" and 2. Values that look like numbers come back without quotes.
    struct Case {
        std::string args, status, inbody;
    } cases[] = {
        {url("/info"), "HTTP/1.1 200 OK", "<p>1 info 1 127.0.0.1</p>"},
        {"-X DELETE " + url("/info"), "HTTP/1.1 200 OK", "<p>8 info 1 127.0.0.1</p>"},
        {"--http1.0 " + url("/info"), "HTTP/1.1 200 OK", "<p>1 info 1 "},
        {"--request-target http://elsewhere.invalid:81/info " + url("/"), "HTTP/1.1 200 OK",
         "<p>1 info 1 "},
        {url("/echo?u=1&v=ab"), "HTTP/1.1 200 OK", "\"u\":1\n\"v\":\"ab\"\n"},
        {"--data 'a=1&b=x+y&c[]=5&c[]=6&d[k][2]=z' " + url("/echo"), "HTTP/1.1 200 OK",
         "\"a\":1\n\"b\":\"x y\"\n\"c\":[5 6]\n\"d\":[(\"k\" 2) \"z\"]\n"},
        {"-H 'Content-Type: application/json' --data '{\"k\": [1,2]}' " + url("/echo"),
         "HTTP/1.1 200 OK", "{\"k\": [1,2]}"},
        {"-X PUT -H 'Content-Type: application/json' --data '' " + url("/echo"),
         "HTTP/1.1 204 No Content", ""},
        {"-H 'Expect:' -T - " + url("/echo") + " < " + q(form), "HTTP/1.1 200 OK", bytes},
        {url("/nothing"), "HTTP/1.1 404 Not Found", "<p>No such page</p>"},
        {url("/405"), "HTTP/1.1 405 Method Not Allowed", "<p>not here</p>"},
        {url("/fail"), "HTTP/1.1 500 Internal Server Error", "<p>model failure</p>"},
        {"-X OPTIONS " + url("/info"), "HTTP/1.1 400 Bad Request", ""},
    };
    // With "-T -" curl uploads its standard input by PUT and does not know the length, so it sends
    // chunks. The empty "Expect:" header keeps curl from asking for a 100 Continue before the
    // body.
    for (const Case &c : cases) {
        std::string r = curl(c.args);
        EXPECT_EQ(status_line(r), c.status) << c.args << "\n" << r.substr(0, 600);
        EXPECT_NE(body(r).find(c.inbody), std::string::npos) << c.args << "\n" << r.substr(0, 600);
    }
    // -I makes curl send HEAD: the status is that of a GET, and nothing may follow the headers.
    std::string head = curl("-I " + url("/info"));
    EXPECT_EQ(status_line(head), "HTTP/1.1 200 OK") << head;
    EXPECT_EQ(body(head), "") << head;
    // The same bytes again, now as a POST: the explicit header makes curl send chunks although it
    // knows the file's size.
    std::string chunked = curl("-H 'Expect:' -H 'Transfer-Encoding: chunked' --data-binary @" +
                               q(form) + " -H 'Content-Type: text/plain' " + url("/echo"));
    // Compared inside EXPECT_TRUE so that a failure prints 600 characters and not two texts of
    // 20000 bytes.
    EXPECT_TRUE(body(chunked) == bytes) << chunked.substr(0, 600);
}

/* An answer from a runtime stream carries its length: curl reads the
 * whole body and finds it as long as the header says (a cut body would
 * make it fail); HEAD gets the length without the body; a stream that
 * does not exist is 404. */
TEST_F(Server, StreamAnswersCarryTheirLength)
{
    start("CONFIG=" + std::to_string(1 | 2 | 4 | 8 | 0x80));
    std::string r = curl(url("/stream"));
    EXPECT_EQ(status_line(r), "HTTP/1.1 200 OK") << r.substr(0, 600);
    EXPECT_NE(r.find("Content-Length: 5000\n"), std::string::npos) << r.substr(0, 600);
    std::string want;
    // 500 times 10 digits gives the 5000 bytes of the Content-Length.
    for (int i = 0; i < 500; i++)
        want += "0123456789";
    EXPECT_TRUE(body(r) == want) << body(r).size();
    // The body goes to /dev/null, so the output holds just the status and the number of bytes curl
    // received.
    Cmd c = run_cmd("curl -sS -o /dev/null -w '%{http_code} %{size_download}' " + url("/stream"));
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out, "200 5000");
    std::string head = curl("-I " + url("/stream"));
    EXPECT_NE(head.find("Content-Length: 5000"), std::string::npos) << head;
    EXPECT_EQ(body(head), "") << head;
    EXPECT_EQ(status_line(curl(url("/stream/none"))), "HTTP/1.1 404 Not Found");
}

TEST_F(Server, HeadNeedsItsBitAndHeadersAreWholeNamesOfAnyCase)
{
    // No CONFIG here, so HEAD is refused with 501, where the tests that set the bits get 200.
    start("");
    EXPECT_EQ(status_line(curl("-I " + url("/info"))), "HTTP/1.1 501 Not Implemented");
    // Sent on a bare socket so that the header names reach the server in lower case exactly as
    // written.
    std::string lower = raw(port, "POST /echo HTTP/1.1\r\nhost: x\r\ncontent-length: 5\r\n"
                                  "content-type: text/plain\r\n\r\nhello");
    EXPECT_EQ(status_line(lower), "HTTP/1.1 200 OK") << lower;
    EXPECT_EQ(body(lower), "hello");
    /* a header whose value holds "Content-Length: " frames nothing */
    std::string inside = raw(port, "POST /echo HTTP/1.1\r\nX-Note: Content-Length: 5\r\n\r\nhello");
    // Were the inner text taken for a header, "hello" would be read as a body of 5 bytes and
    // echoed with 200. As it is, the POST has no length at all and is refused.
    EXPECT_EQ(status_line(inside), "HTTP/1.1 400 Bad Request") << inside;
    // The chunks of 5 and 3 bytes are joined to "hello123"; the extension after the semicolon has
    // no effect on the size.
    std::string chunks = raw(port, "PUT /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "5\r\nhello\r\n3;ext=1\r\n123\r\n0\r\n\r\n");
    EXPECT_EQ(body(chunks), "hello123") << chunks;
    // The two headers would end the body at different places: a length of 5 covers only "5\r\nhe"
    // and would leave the rest to be read as another request. The server refuses the pair instead
    // of choosing one.
    std::string both = raw(port, "POST /echo HTTP/1.1\r\nContent-Length: 5\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    EXPECT_EQ(status_line(both), "HTTP/1.1 400 Bad Request") << both;
}

TEST_F(Server, ProtocolErrors)
{
    start("");
    // The requests with lengths of 99999999999 and 2000000 send no body, so the 413 rests on the
    // declared length alone. The first does not fit in 32 bits and must still count as too large.
    // In the chunked case the X stands where the line end after the 5 bytes of "hello" belongs.
    struct Case {
        std::string bytes, status;
    } cases[] = {
        {"GET /info\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414 Request-URI Too Large"},
        {"GET /info HTTP/1.1\r\nX: " + std::string(9000, 'b') + "\r\n\r\n",
         "HTTP/1.1 500 Internal Server Error"},
        {"POST /echo HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /echo HTTP/1.1\r\nContent-Length: -4\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
         "HTTP/1.1 413 Request Entity Too Large"},
        {"POST /echo HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 2000000\r\n\r\n",
         "HTTP/1.1 413 Request Entity Too Large"},
        {"POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloX\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"PATCH /info HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    // The /pending request after the loop counts itself, so "pending 1" means that none of these
    // refused requests is still held.
    for (const Case &c : cases) {
        std::string r = raw(port, c.bytes);
        EXPECT_EQ(status_line(r), c.status) << c.bytes.substr(0, 60) << "\n" << r;
    }
    /* the model still answers afterwards: no record was left taken */
    EXPECT_NE(body(get("/pending")).find("pending 1"), std::string::npos);
}

/* The model's message is text in the error page, not markup. */
TEST_F(Server, ErrorPageEscapesTheMessage)
{
    start("");
    std::string r = get("/markup");
    EXPECT_EQ(status_line(r), "HTTP/1.1 400 Bad Request") << r;
    // The whole page is compared, which fixes the escape of each special character: the apostrophe
    // becomes &#39; and the double quote &quot;.
    EXPECT_EQ(body(r), "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head><title>"
                       "400 Bad Request</title></head><body><h1>Bad Request</h1><p>"
                       "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;"
                       "</p></body></html>")
        << r;
    /* Python's HTML parser reads the paragraph back as the model's text */
    Cmd c = run_cmd("curl -s " + url("/markup") +
                    " | python3 -c 'import sys, html.parser\n"
                    "class P(html.parser.HTMLParser):\n"
                    "  tags = []; text = \"\"; inp = False\n"
                    "  def handle_starttag(self, t, a): self.tags.append(t); self.inp = t == \"p\"\n"
                    "  def handle_endtag(self, t): self.inp = False\n"
                    "  def handle_data(self, d):\n"
                    "    if self.inp: self.text += d\n"
                    "p = P(); p.feed(sys.stdin.read()); print(p.tags, p.text)'");
    // The list of tags has no "script", so the message created no element, and the parser turns
    // the escapes back into the original characters.
    EXPECT_EQ(c.out, "['html', 'head', 'title', 'body', 'h1', 'p'] <script>alert('x')</script> & \"q\"\n")
        << c.out;
}

/* A chunk-size line is hexadecimal digits with optional extensions: any
 * other line refuses the body, it never ends it as a last chunk would. */
TEST_F(Server, ChunkSizeLines)
{
    start("");
    // Signs, a leading blank and "0x" are forms that strtol accepts, so each needs its own
    // refusal; "-0" would even read as the last chunk. "10000000000000000" is 16^16 = 2^64, which
    // wraps to 0 in 64 bits and would also look like the end. The last case passes: "a" is 10
    // bytes, "0002" is 2, and a bare newline is accepted as a line end.
    struct Case {
        std::string chunks, status, body;
    } cases[] = {
        {"0x5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {" 5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"5zz\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"+5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"5\r\nhello\r\nnot-hex\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"5\r\nhello\r\n\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"5\r\nhello\r\n-0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"5\x01\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"10000000000000000\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"5;name=value\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 200 OK", "hello"},
        {"5 ; a=\"b c\";d\r\nhello\r\n0;last\r\n\r\n", "HTTP/1.1 200 OK", "hello"},
        {"a\r\n0123456789\r\n0002\nAB\n0\n\n", "HTTP/1.1 200 OK", "0123456789AB"},
    };
    for (const Case &c : cases) {
        std::string r = raw(port, "PUT /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                      c.chunks);
        EXPECT_EQ(status_line(r), c.status) << c.chunks << "\n" << r;
        // The body is compared for accepted requests only, as a refusal brings an error page of
        // its own.
        if (c.status == "HTTP/1.1 200 OK") {
            EXPECT_EQ(body(r), c.body) << c.chunks;
        }
    }
    /* no record was left taken */
    EXPECT_NE(body(get("/pending")).find("pending 1"), std::string::npos);
}

TEST_F(Server, PythonHttpClientReadsTheAnswers)
{
    start("");
    // An exception in Python ends the script with a non-zero status, so an answer that http.client
    // cannot parse fails the status check as well as the text.
    Cmd c = run_cmd("python3 " + q(support_dir() + "/client.py") + " " + std::to_string(port));
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out, "200 OK 1 info 1\n404 Not Found\n200 OK x:1\n") << c.out;
}

TEST_F(Server, PendingRequestsGet410AtStop)
{
    start("");
    // The connection stays open with its request unanswered, and the descriptor is this test's to
    // close.
    int fd = stall(port, "GET /hold HTTP/1.1\r\n\r\n");
    ASSERT_GE(fd, 0);
    /* the held request is announced before the stop: wait until the model
     * counts it (it and the asking request) */
    bool seen = false;
    // Each round is a full request to the model, so the 500 rounds bound the wait without a sleep.
    // The asking request counts as one, hence 2 once /hold has arrived.
    for (int i = 0; i < 500 && !seen; i++)
        seen = body(get("/pending")).find("pending 2") != std::string::npos;
    ASSERT_TRUE(seen);
    // The answer is read only after the stop, so what arrives is what the ending server sent to
    // the request it still held.
    stop();
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reads until the server closes the connection, as the answer may come in several pieces.
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
    EXPECT_EQ(status_line(out), "HTTP/1.1 410 Gone") << out;
    EXPECT_NE(out.find("<p>Server terminating</p>"), std::string::npos) << out;
    EXPECT_EQ(status, 0) << gentest::slurp(errfile);
}

/* ---- Static files */

class Static : public HttpTest {
  protected:
    // Must run before start, because the tests pass root to the model as DIR.
    void make_tree()
    {
        root = dir + "/www";
        // The file lies beside root, so a single step up from the served directory would reach it.
        outside = dir + "/secret.txt";
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
        write_file(root + "/page.html", "<b>page</b>");
        write_file(root + "/sub/a b.txt", "spaced");
        write_file(root + "/data.JSON", "{}");
        write_file(outside, "SECRET");
        // One link leads out of the tree and the other stays inside. The first must not be served
        // and the second must, so refusing every link would fail the test just as following every
        // link would.
        ASSERT_EQ(symlink(outside.c_str(), (root + "/link.txt").c_str()), 0);
        ASSERT_EQ(symlink("page.html", (root + "/inner.html").c_str()), 0);
    }
    void TearDown() override
    {
        HttpTest::TearDown();
        // rm does not follow symbolic links, so the file outside the tree has to be named as well.
        run_cmd("rm -rf " + q(root) + " " + q(outside));
    }
    std::string root, outside;
};

TEST_F(Static, FilesAndRefusedPathsWithAPrefix)
{
    make_tree();
    // With a prefix the model is reached below /api/ only, so the request that stops it must carry
    // the prefix too.
    stoppath = "/api/stop";
    start("DIR=\"" + root + "\",PREFIX=\"api/\"");
    std::string page = get("/page.html");
    EXPECT_EQ(status_line(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("\nContent-Type: text/html\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("Cache-Control"), std::string::npos) << page;
    EXPECT_EQ(body(page), "<b>page</b>");
    // The %20 is decoded before the file is looked up: the name on disk has a real space.
    EXPECT_EQ(body(get("/sub/a%20b.txt")), "spaced");
    EXPECT_EQ(body(get("/inner.html")), "<b>page</b>");
    // The extension in capitals gets the general binary type.
    EXPECT_NE(get("/data.JSON").find("Content-Type: application/octet-stream\n"),
              std::string::npos);
    // The model sees the label "info", the same as without a prefix: "api/" has been taken off.
    EXPECT_NE(body(get("/api/info")).find("1 info 1"), std::string::npos);
    // Targets that climb above the root get 400, also when the dots are percent-encoded:
    // "/sub/%2E%2E/%2e%2e/" goes down one level and up two. The link that leads outside, a
    // directory and a missing file all get the same 404.
    struct Case {
        std::string target, status;
    } cases[] = {
        {"/../secret.txt", "HTTP/1.1 400 Bad Request"},
        {"/sub/../../secret.txt", "HTTP/1.1 400 Bad Request"},
        {"/%2e%2e/secret.txt", "HTTP/1.1 400 Bad Request"},
        {"/sub/%2E%2E/%2e%2e/secret.txt", "HTTP/1.1 400 Bad Request"},
        {"/link.txt", "HTTP/1.1 404 Not Found"},
        {"/sub", "HTTP/1.1 404 Not Found"},
        {"/sub/", "HTTP/1.1 404 Not Found"},
        {"/nofile.txt", "HTTP/1.1 404 Not Found"},
        {"/page.html?x=1", "HTTP/1.1 400 Bad Request"},
    };
    for (const Case &c : cases) {
        // Sent as raw bytes because curl by default resolves ".." in a URL before sending, and the
        // server would never see these targets.
        std::string r = raw(port, "GET " + c.target + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(status_line(r), c.status) << c.target << "\n" << r;
        // Checked apart from the status, so that file contents inside an error page would be
        // noticed too.
        EXPECT_EQ(r.find("SECRET"), std::string::npos) << c.target;
    }
    // A POST outside the prefix is refused by the server even though its length is valid.
    EXPECT_EQ(status_line(raw(port, "POST /other HTTP/1.1\r\nContent-Length: 0\r\n\r\n")),
              "HTTP/1.1 400 Bad Request");
}

TEST_F(Static, WithoutAPrefixOtherPathsGoToTheModel)
{
    make_tree();
    start("DIR=\"" + root + "\"");
    EXPECT_EQ(body(get("/page.html")), "<b>page</b>");
    // The first two targets got 400 in the test with a prefix. Here a path that yields no file
    // becomes a request to the model, whose own "No such page" answer makes it 404.
    for (const char *target : {"/../secret.txt", "/%2e%2e/secret.txt", "/link.txt", "/sub"}) {
        std::string r = raw(port, std::string("GET ") + target + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(status_line(r), "HTTP/1.1 404 Not Found") << target << "\n" << r;
        EXPECT_NE(r.find("No such page"), std::string::npos) << target << "\n" << r;
        EXPECT_EQ(r.find("SECRET"), std::string::npos) << target;
    }
}

} // namespace
