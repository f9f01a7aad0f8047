/*
 * The HTTP client against Python handlers of the test on 127.0.0.1:
 * lengths, chunks, gzip bodies (inflated, or the query fails), trailers,
 * HTTP/1.0, answers without status line, redirects returned as statuses,
 * stalls past the deadline, every request function, header lines and the
 * Host header, refused CR/LF, connections kept in the pool and expired.
 */
#include <time.h>

#include "clientfixture.h"
#include "vlhttp_client.h"

using namespace httptest;

namespace {

// Checks the client by running small models against a Python server and comparing three things:
// what the model printed, its error text and the files it saved. Most tests start the server, pass
// its address to the model as BASE, run the model with runc and then read the results back from
// the test's directory. Queries that end in 999 leave the run's status at 0, so several can share
// one model; a query that stops the run needs a model of its own. One test calls the module's
// service table directly instead of running a model. Result files that a model names through DIR
// are mostly added to made by hand.
class HttpClient : public ClientTest {};

TEST_F(HttpClient, BodiesAndStatusesAsTheServerSentThem)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    struct Case {
        std::string path;
        int status;
        std::string body;
    } cases[] = {
        {"/hello", 200, "hello world\n"},
        {"/chunked", 200, "first second " + big(5000) + " end"},
        {"/gzip", 200, big(300000)},
        {"/gzipchunked", 200, [] {
             // The expected body is the 19-byte line repeated 100 times, 1900 bytes in all, which
             // must come out whole after both the chunk framing and the compression are undone.
             std::string s;
             for (int i = 0; i < 100; i++)
                 s += "zipped and chunked\n";
             return s;
         }()},
        {"/http10", 200, "old style body"},
        {"/nostatus", 200, "just bytes\nmore\n"},
        {"/redirect", 302, "moved"},
        {"/status?code=404", 404, "status page"},
        {"/status?code=500", 500, "status page"},
        {"/lower", 200, "lower"},
        {"/close", 200, "closing"},
        {"/size?n=10240", 200, big(10240)},
    };
    // All the queries go into one model, so they run one after the other in a single process, and
    // the printed statuses come back in the order of the table.
    std::string body;
    int i = 0;
    for (const Case &c : cases) {
        std::string f = file("out" + std::to_string(i++));
        body += "writeln(httpget(BASE + \"" + c.path + "\", \"" + f + "\"))\n";
    }
    gentest::Result r = runc(body, base(port));
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    std::istringstream out(r.out);
    // The count restarts so that case n is read back from the same outN it was given in the first
    // loop.
    i = 0;
    for (const Case &c : cases) {
        // Starting from 0 makes a missing line of output fail the comparison rather than repeat
        // the status of the case before.
        int status = 0;
        out >> status;
        EXPECT_EQ(status, c.status) << c.path;
        std::string got = gentest::slurp(dir + "/out" + std::to_string(i++));
        // Compared inside EXPECT_TRUE because a mismatch would otherwise print bodies of up to
        // 300000 bytes; the message gives the size and the first 200 bytes.
        EXPECT_TRUE(got == c.body) << c.path << ": " << got.size() << " bytes\n" << got.substr(0, 200);
    }
}

TEST_F(HttpClient, BrokenBodiesEndIn999AndTheModelGoesOn)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    /* a gzip body that cannot be inflated stops the run */
    gentest::Result bad = runc("writeln(httpget(BASE + \"/badgzip\", DIR + \"/bad\"))", base(port));
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("HTTP: Cannot decode the gzip body."), std::string::npos) << bad.err;
    // The two bytes are the gzip signature: the compressed data must not be left in the result
    // file as if it were the body.
    EXPECT_EQ(gentest::slurp(dir + "/bad").find("\x1f\x8b"), std::string::npos);
    made.push_back(dir + "/bad");
    /* a gzip bomb (256 MiB of zeros in 256 KB) stops at the bound of the
     * inflated size, 64 MiB, with the same message; 8 MiB of zeros (a
     * ratio above 1000 but within the bound) inflate whole */
    gentest::Result bomb = runc("writeln(httpget(BASE + \"/gzipzeros?n=268435456\", DIR + \"/bomb\"))",
                                base(port));
    made.push_back(dir + "/bomb");
    EXPECT_NE(bomb.status, 0);
    EXPECT_NE(bomb.err.find("HTTP: Cannot decode the gzip body."), std::string::npos) << bomb.err;
    struct stat st = {};
    ASSERT_EQ(stat((dir + "/bomb").c_str(), &st), 0);
    // What was inflated before the stop may stay in the file, but no more than 64 << 20 = 67108864
    // bytes of the 268435456 the reply would expand to.
    EXPECT_LE(st.st_size, 64 << 20);
    // Removed at once, as it can take up to 64 MiB of disk while the next run writes its own 8
    // MiB.
    unlink((dir + "/bomb").c_str());
    gentest::Result zeros = runc("writeln(httpget(BASE + \"/gzipzeros?n=8388608\", DIR + \"/zeros\"))",
                                 base(port));
    made.push_back(dir + "/zeros");
    EXPECT_EQ(zeros.status, 0) << zeros.err;
    EXPECT_EQ(zeros.out, "200\n");
    EXPECT_TRUE(gentest::slurp(dir + "/zeros") == std::string(8 << 20, '\0'));
    // These failures share one run because each only yields 999. The 2 s limit is set for the
    // stalled query alone and put back to 0 after it; the last query shows that the client still
    // works after three failures in a row.
    gentest::Result r = runc(R"(
writeln("trailer ", httpget(BASE + "/trailer", DIR + "/tr"))
setparam("http_maxreqtime", 2)
writeln("stall ", httpget(BASE + "/stall", "null:"))
setparam("http_maxreqtime", 0)
writeln("refused ", httpget("http://127.0.0.1:1/x", "null:"))
writeln("after ", httpget(BASE + "/hello", "null:"))
writeln(httpreason(999), "|", httpreason(306), "|", httpreason(100), "|", httpreason(404))
)",
                             base(port));
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    // The three bars in a row come from 306 and 100, for which httpreason gives an empty text
    // between the separators.
    EXPECT_EQ(r.out, "trailer 999\nstall 999\nrefused 999\nafter 200\n"
                     "I/O Error (connection lost)|||Not Found\n");
    EXPECT_NE(r.err.find("HTTP: GET : Connection refused."), std::string::npos) << r.err;
    made.push_back(dir + "/tr");
}

TEST_F(HttpClient, EveryMethodAndItsRequest)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    std::string in = file("in.txt");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the model reads it.
    std::ofstream(in) << "posted body";
    std::string p = std::to_string(port);
    // The header argument of the first query has indented lines, trailing blanks and an empty
    // line, to show that they are trimmed or dropped. The put names its own Accept-Encoding, which
    // must replace the default gzip instead of being sent beside it. Some arguments are passed as
    // text to cover those variants of the functions too.
    gentest::Result r = runc(R"(
writeln(httpget(BASE + "/echo?a=1", DIR + "/get", "X-One: a\n  X-Two: b  \n\n"))
writeln(httppost(BASE + "/echo", DIR + "/in.txt", DIR + "/post"))
writeln(httppost(BASE + "/echo", "", DIR + "/post0"))
writeln(httpput(text(BASE + "/echo"), DIR + "/in.txt", DIR + "/put", text("Accept-Encoding: identity")))
writeln(httpdel(BASE + "/echo", DIR + "/del"))
writeln(httphead(BASE + "/hello", DIR + "/head"))
setparam("http_keephdr", true)
writeln(httphead(BASE + "/hello", DIR + "/headk"))
writeln(httpget(BASE + "/gzipchunked", DIR + "/gzk"))
setparam("http_keephdr", false)
writeln(httpget(text(BASE + "/hello"), "null:"))
)",
                             base(port));
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "200\n200\n200\n200\n200\n200\n200\n200\n200\n");
    std::string host = "127.0.0.1:" + p;
    EXPECT_EQ(gentest::slurp(dir + "/get"), "GET http://" + host + "/echo?a=1 " + host +
                                                 " length 0\nAccept-Encoding=gzip\nX-One=a\nX-Two=b\n");
    // Length 11 is the size of "posted body", taken from the file; the echo handler appends the
    // body it received after the header lines.
    EXPECT_EQ(gentest::slurp(dir + "/post"), "POST http://" + host + "/echo " + host +
                                                  " length 11\nAccept-Encoding=gzip\nposted body");
    EXPECT_NE(gentest::slurp(dir + "/post0").find(" length 0\n"), std::string::npos);
    EXPECT_EQ(gentest::slurp(dir + "/put"), "PUT http://" + host + "/echo " + host +
                                                 " length 11\nAccept-Encoding=identity\nposted body");
    EXPECT_EQ(gentest::slurp(dir + "/del").substr(0, 7), "DELETE ");
    EXPECT_EQ(gentest::slurp(dir + "/head"), "");
    // With http_keephdr the status line and header lines are saved in front of the body. For a
    // HEAD reply the file therefore ends at the blank line, although Content-Length still
    // announces the 12 bytes of "hello world\n".
    std::string headk = gentest::slurp(dir + "/headk");
    EXPECT_EQ(headk.substr(0, 17), "HTTP/1.1 200 OK\r\n") << headk;
    EXPECT_NE(headk.find("Content-Length: 12\r\n"), std::string::npos) << headk;
    EXPECT_EQ(headk.substr(headk.size() - 4), "\r\n\r\n");
    std::string gzk = gentest::slurp(dir + "/gzk");
    // The body is saved inflated, so a Content-Encoding line kept in the file would describe it
    // wrongly.
    EXPECT_EQ(gzk.find("Content-Encoding"), std::string::npos) << gzk.substr(0, 300);
    EXPECT_NE(gzk.find("\r\n\r\nzipped and chunked\n"), std::string::npos) << gzk.substr(0, 300);
    for (const char *f : {"/get", "/post", "/post0", "/put", "/del", "/head", "/headk", "/gzk"})
        made.push_back(dir + f);
}

TEST_F(HttpClient, AStreamOfADriverIsSentChunked)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    // The memory file is closed before the query so that its content is complete when the client
    // reads it. Its source is a driver stream, not a disk file, and the request goes out in chunks
    // instead of with a length.
    gentest::Result r = runc(R"(
fopen("shmem:body", F_OUTPUT)
write("from a memory file")
fclose(F_OUTPUT)
writeln(httppost(BASE + "/echo", "shmem:body", DIR + "/c"))
)",
                             base(port));
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "200\n");
    made.push_back(dir + "/c");
    std::string c = gentest::slurp(dir + "/c");
    EXPECT_NE(c.find(" chunked\n"), std::string::npos) << c;
    // 18 is the length of the text written to the memory file, which has to be the very end of the
    // echo.
    EXPECT_EQ(c.substr(c.size() - 18), "from a memory file") << c;
}

/* Entry 0 of the module's table, as another module calls it without a
 * run context. */
TEST_F(HttpClient, TheQueryServiceAnswersOtherModules)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    // The table entry is cast to this type, so the compiler cannot check it: the parameters must
    // match those of the service itself.
    typedef int (*queryfct)(TRNMcontext *, vlhttp_ctx *, int *, int, const char *, const char *,
                            const char *, const char *);
    queryfct query = (queryfct)vlhttp_srvtab[0];
    int status = 0;
    EXPECT_EQ(query(nullptr, nullptr, &status, HTTP_GET, (base(port) + "/hello").c_str(), nullptr,
                    "null:", nullptr), 0);
    EXPECT_EQ(status, 200);
    // The return value tells whether the query could be made, and the server's answer goes to
    // status: a 410 still returns 0.
    EXPECT_EQ(query(nullptr, nullptr, &status, HTTP_DELETE, (base(port) + "/status?code=410").c_str(),
                    nullptr, "null:", "X-One: 1"), 0);
    EXPECT_EQ(status, 410);
    // A method code the service does not take returns an error and also sets status, which held
    // 410 until then, to 999.
    EXPECT_EQ(query(nullptr, nullptr, &status, 3, (base(port) + "/hello").c_str(), nullptr, "null:",
                    nullptr), TRNM_RT_ERROR);
    EXPECT_EQ(status, 999);
}

TEST_F(HttpClient, CallerTextsThatWouldForgeRequestsAreRefused)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    // The doubled backslashes leave the escapes for the model's own string literals. The first two
    // cases put line breaks in the URL, the third a lone CR in a header line, and the last uses a
    // scheme other than http.
    const char *bad[] = {
        "writeln(httpget(BASE + \"/hello\\r\\nX-Evil: 1\", \"null:\"))",
        "writeln(httpget(BASE + \"/hello HTTP/1.0\\nX: 1\", \"null:\"))",
        "writeln(httpget(BASE + \"/hello\", \"null:\", \"X-One: a\\rX-Evil: 1\"))",
        "writeln(httpget(\"ftp://127.0.0.1/\", \"null:\"))",
    };
    // Each text gets its own run, since a refusal stops the model with a non-zero status. Only the
    // start of the message is compared, as it is common to all cases.
    for (const char *b : bad) {
        gentest::Result r = runc(b, base(port));
        EXPECT_NE(r.status, 0) << b << "\n" << r.out;
        EXPECT_NE(r.err.find("HTTP: GET "), std::string::npos) << b << "\n" << r.err;
    }
}

TEST_F(HttpClient, PooledConnectionsAreReusedAndExpire)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    // The body of /port serves as the identity of the connection: equal bodies mean that it was
    // reused. Setting http_maxconn to 0 must also keep c from using the connection left by a and
    // b. Raising it to 4 lets e leave one behind, which the 12 s wait then outlasts.
    gentest::Result r = runc(R"(
a := httpget(BASE + "/port", DIR + "/p1")
b := httpget(BASE + "/port", DIR + "/p2")
setparam("http_maxconn", 0)
c := httpget(BASE + "/port", DIR + "/p3")
d := httpget(BASE + "/port", DIR + "/p4")
setparam("http_maxconn", 4)
e := httpget(BASE + "/port", DIR + "/p5")
wait(12)
f := httpget(BASE + "/port", DIR + "/p6")
writeln(a, b, c, d, e, f)
)",
                             base(port), "", "a, b, c, d, e, f: integer");
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    // The six statuses are written without separators, hence one run of digits.
    EXPECT_EQ(r.out, "200200200200200200\n");
    auto p = [&](int n) {
        std::string f = dir + "/p" + std::to_string(n);
        made.push_back(f);
        return gentest::slurp(f);
    };
    std::string p1 = p(1), p2 = p(2), p3 = p(3), p4 = p(4), p5 = p(5), p6 = p(6);
    EXPECT_EQ(p1, p2) << "kept alive";
    EXPECT_NE(p2, p3);
    EXPECT_NE(p3, p4) << "no pool";
    EXPECT_NE(p5, p6) << "expired after http_expire";
}

/* Deadlines of a query: a peer whose connections never complete (its
 * accept queue full) is given up at the connect deadline, from
 * http_maxcontime alone or from http_maxreqtime; a body that stalls after
 * its first bytes ends at the query deadline. Each ends in 999 with its
 * reason (a reply cut short has none), long before the peer would give in. */
TEST_F(HttpClient, ConnectAndBodyDeadlinesEndTheQuery)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    // The path given to the script and the name given to helper denote the same file, through
    // which the port is learnt, so they must be changed together.
    int stuck = helper({"python3", support_dir() + "/backlog.py", dir + "/backlog.port"},
                       "backlog.port");
    ASSERT_GT(stuck, 0);
    // In the second case the connect limit of 1 s must win over the 30 s of the whole query; in
    // the third the query limit alone has to bound the connect. The last case connects normally
    // and stalls in the body.
    struct Case {
        std::string params, url, message;
    } cases[] = {
        {"setparam(\"http_maxcontime\", 1)", base(stuck) + "/x", "Connection timed out."},
        {"setparam(\"http_maxcontime\", 1)\nsetparam(\"http_maxreqtime\", 30)", base(stuck) + "/x",
         "Connection timed out."},
        {"setparam(\"http_maxreqtime\", 1)", base(stuck) + "/x", "Connection timed out."},
        {"setparam(\"http_maxreqtime\", 1)", base(port) + "/stallbody", ""},
    };
    for (const Case &c : cases) {
        time_t t0 = time(nullptr);
        gentest::Result r =
            runc(c.params + "\nwriteln(httpget(\"" + c.url + "\", DIR + \"/part\"))\n", "");
        // time() counts whole seconds, so the difference can be off by nearly one; 8 leaves room
        // for that and for starting the run on top of the 1 s deadline.
        EXPECT_LT(time(nullptr) - t0, 8) << c.params << " " << c.url;
        EXPECT_EQ(r.status, 0) << c.params << "\n" << r.err << r.msgs;
        EXPECT_EQ(r.out, "999\n") << c.params << " " << c.url << "\n" << r.err;
        // The reason is looked for in the error text only, since the run itself succeeds and
        // prints 999.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.params << " " << c.url << "\n" << r.err;
    }
    made.push_back(dir + "/part");
}

/* http_expire keeps an idle pooled connection for its number of seconds:
 * at 30, the connection idle for 12 s (past the default 5 and the expiry
 * thread's 5 s wake-up) is still the one reused. */
TEST_F(HttpClient, HttpExpireKeepsAnIdleConnectionLonger)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    // The parameter is read back first, so a setting that was not taken shows up as a wrong number
    // and not only as a lost connection.
    gentest::Result r = runc(R"(
setparam("http_expire", 30)
writeln(getparam("http_expire"))
a := httpget(BASE + "/port", DIR + "/p1")
wait(12)
b := httpget(BASE + "/port", DIR + "/p2")
writeln(a, b)
)",
                             base(port), "", "a, b: integer");
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "30\n200200\n");
    std::string p1 = file("p1"), p2 = file("p2");
    // Both files hold what /port answered, so equal contents mean one connection served both
    // queries.
    EXPECT_EQ(gentest::slurp(p1), gentest::slurp(p2)) << "kept for http_expire";
}

} // namespace
