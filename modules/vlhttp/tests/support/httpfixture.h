/*
 * Test support for the HTTP module: the code generator's fixture with the
 * jobs, text, HTTP and TLS modules registered statically; a server model
 * compiled once, run on a thread of its own and stopped by a request; the
 * clients (curl, Python's http.client, raw sockets) run against it on
 * 127.0.0.1 with the port the model reports.
 */
#ifndef VORLA_VLHTTP_TEST_FIXTURE_H
#define VORLA_VLHTTP_TEST_FIXTURE_H

#include "test_paths.h"
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../../../../compiler/gen/tests/genfixture.h"

DSO_INIT vljobs_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vlsystem_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vlhttp_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vlssl_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace httptest {

struct Cmd {
    int status = -1;
    std::string out;
};

inline Cmd run_cmd(const std::string &cmd)
{
    Cmd c;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return c;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        c.out.append(buf, n);
    int st = pclose(p);
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return c;
}

inline std::string q(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

inline std::string support_dir()
{
    return std::string(VORLA_SOURCE_DIR) + "/modules/vlhttp/tests/support";
}

/* Sends bytes on a new connection to port, then reads until the server
 * closes: what came back. */
inline std::string raw(int port, const std::string &bytes)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&sa, sizeof sa) != 0) {
        close(fd);
        return "";
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (size_t)n;
    }
    shutdown(fd, SHUT_WR);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
    return out;
}

/* A connection that sent bytes and stays open until closed. */
inline int stall(int port, const std::string &bytes)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&sa, sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return fd;
}

/* The server model: it serves DIR (static files) with the label prefix
 * PREFIX and answers the requests that reach it by their label. */
const char *const SERVER = R"(model srv
uses "vlhttp", "vljobs", "vlsystem"
parameters
  DIR = ""
  PREFIX = ""
  PORTFILE = ""
  CONFIG = 0
  MAXREQ = 16
  BIG = 1e308
end-parameters
declarations
  ev: Event
  n, k: integer
  lab: string
  running: boolean
  R: range
  V: array(1..3) of real
  X: array(1..2) of real
  S: set of string
  D: dynamic array(S) of integer
  L: list of integer
  rec: record
    name: string
    qty: integer
    ok: boolean
    w: real
  end-record
end-declarations
setparam("realfmt", "%.17g")
setparam("http_listen", "127.0.0.1")
if CONFIG > 0 then
  setparam("http_srvconfig", CONFIG)
end-if
setparam("http_maxreq", MAXREQ)
httpstartsrv(DIR, PREFIX)
fopen(PORTFILE, F_OUTPUT)
writeln(getparam("http_port"), " ", getparam("https_port"))
fclose(F_OUTPUT)
V(1) := 0.1; V(2) := -2.5e-3; V(3) := 1e300
S := {"a\"q", "b\\s", "c\nd\te", "\001x"}
D("a\"q") := 1; D("c\nd\te") := 3
L := [4, 5, 6]
X(1) := BIG * 10; X(2) := -BIG * 10
rec.name := "say \"hi\"\\"
rec.qty := 7
rec.ok := true
rec.w := 1.0 / 3
fopen("mem:blob", F_OUTPUT)
forall(i in 1..500) write("0123456789")
fclose(F_OUTPUT)
running := true
while (running) do
  wait
  ev := getnextevent
  if getclass(ev) = EVENT_HTTPNEW then
    n := integer(getvalue(ev))
    lab := httpreqlabel(n)
    if lab = "stop" then
      httpreplycode(n, 200, "bye")
      running := false
    elif lab = "info" then
      httpreplycode(n, 200, string(httpreqtype(n)) + " " + lab + " " + string(httpreqstat(n)) + " " + httpreqfrom(n))
    elif lab = "echo" then
      if httpreqstat(n) = 1 then
        httpreply(n)
      else
        httpreply(n, httpreqfile(n))
      end-if
    elif lab = "stream" then
      httpreply(n, "mem:blob")
    elif lab = "stream/none" then
      httpreply(n, "mem:nosuch")
    elif lab = "pending" then
      httpreplycode(n, 200, "pending " + string(httppending))
    elif lab = "hold" then
      k := n
    elif lab = "405" then
      httpreplycode(n, 405, "not here")
    elif lab = "fail" then
      httpreplycode(n, 500, "model failure")
    elif lab = "markup" then
      httpreplycode(n, 400, "<script>alert('x')</script> & \"q\"")
    elif lab = "json/set" then
      httpreplyjson(n, S)
    elif lab = "json/array" then
      httpreplyjson(n, V)
    elif lab = "json/dyn" then
      httpreplyjson(n, D)
    elif lab = "json/list" then
      httpreplyjson(n, L)
    elif lab = "json/record" then
      httpreplyjson(n, rec)
    elif lab = "json/inf" then
      httpreplyjson(n, X)
    elif lab = "json/null" then
      httpreplyjson(n)
    else
      httpreplycode(n, 404, "No such page")
    end-if
  end-if
end-do
end-model
)";

class HttpTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vljobs", vljobs_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlsystem", vlsystem_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlhttp", vlhttp_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlssl", vlssl_init), 0);
        load_server(SERVER, "srv.bim");
    }
    /* Compiles a server model's source into the test's folder and loads
     * it as the model the test runs. */
    void load_server(const char *source, const char *bimname)
    {
        bimwriter *w = nullptr;
        gentest::Result r = gentest::compile(source, vc_genopts{}, &w);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        std::string bim = file(bimname);
        bimwopts wo = {};
        ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0);
        bimw_destroy(w);
        model = TRNMloadmod(bim.c_str(), nullptr);
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override
    {
        if (runner.joinable())
            stop();
        if (model)
            TRNMunloadmod(model);
        model = nullptr;
        GenTest::TearDown();
    }

    std::string file(const std::string &name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
    static void write_file(const std::string &f, const std::string &bytes)
    {
        std::ofstream(f, std::ios::binary) << bytes;
    }

    /* Runs the server model with parameters; returns once it listens. */
    void start(const std::string &params)
    {
        std::string portfile = file("port.txt");
        unlink(portfile.c_str());
        std::string all = "PORTFILE=\"" + portfile + "\"" + (params.empty() ? "" : "," + params);
        errfile = file("srv.err");
        TRNMsetdefstream(model, 8, errfile.c_str());
        runner = std::thread([this, all] { status = TRNMrunmod(model, &exitcode, all.c_str()); });
        /* the model writes the file once its server listens (or ends) */
        for (;;) {
            std::string s = gentest::slurp(portfile);
            if (s.find('\n') != std::string::npos) {
                sscanf(s.c_str(), "%d %d", &port, &sport);
                return;
            }
            if (finished()) {
                runner.join();
                FAIL() << "model ended: " << status.load() << " " << gentest::slurp(errfile);
            }
            usleep(20000);
        }
    }
    bool finished()
    {
        return status >= 0;
    }
    /* Asks the model to end and waits for it; a model that did not get
     * the request is stopped. */
    void stop()
    {
        std::string r = get(stoppath);
        if (status_of(r) != 200)
            TRNMstoprunmod(model);
        EXPECT_EQ(status_of(r), 200) << r;
        runner.join();
        TRNMsetdefstream(model, 8, nullptr);
    }
    static int status_of(const std::string &resp)
    {
        int code = 0;
        sscanf(resp.c_str(), "HTTP/1.1 %d", &code);
        return code;
    }
    /* curl's output (-i: status line and headers, then the body). */
    std::string curl(const std::string &args)
    {
        return run_cmd("curl -s -i --max-time 60 " + args + " 2>&1").out;
    }
    std::string get(const std::string &path)
    {
        return curl(q("http://127.0.0.1:" + std::to_string(port) + path));
    }
    std::string url(const std::string &path)
    {
        return q("http://127.0.0.1:" + std::to_string(port) + path);
    }

    TRNMmodel *model = nullptr;
    std::thread runner;
    std::string errfile;
    std::atomic<int> status{-1}; /* set by the runner thread when the run ends */
    int exitcode = -1;
    int port = 0, sport = 0;
    std::string stoppath = "/stop"; /* the label "stop" with the server's prefix */
};

/* The status line of a response. */
/* The threads of this process now. */
inline int thread_count()
{
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    while (d && readdir(d))
        n++;
    if (d)
        closedir(d);
    return n - 2; /* "." and ".." */
}

inline std::string status_line(const std::string &resp)
{
    return resp.substr(0, resp.find('\n'));
}

/* The body of a response (after the first empty line). */
inline std::string body(const std::string &resp)
{
    size_t a = resp.find("\n\n"), b = resp.find("\r\n\r\n");
    if (a == std::string::npos && b == std::string::npos)
        return "";
    if (b != std::string::npos && (a == std::string::npos || b < a))
        return resp.substr(b + 4);
    return resp.substr(a + 2);
}

} // namespace httptest

#endif
