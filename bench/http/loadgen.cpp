/*
 * http_loadgen: a load generator for the HTTP benchmark. CLIENTS threads
 * send GET requests for PATH to 127.0.0.1:PORT until SECONDS have passed,
 * each waiting for its answer before the next request.
 *
 *   keep: HTTP/1.1 with "Connection: keep-alive"; the connection is used
 *         again unless the server closes it (a "Connection: close"
 *         answer, an HTTP/1.0 answer without keep-alive, or the end of
 *         the connection), then a new one is made;
 *   new:  a new connection for every request ("Connection: close").
 *
 * Prints one line: answers with status 200, answers with another status,
 * failures (a connection refused or reset, a malformed or missing answer,
 * no answer within 10 s), connections made, and the median and 99th
 * percentile of the answer times in milliseconds.
 *
 * Usage: http_loadgen PORT PATH CLIENTS SECONDS keep|new
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

double now_s()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

struct Counts {
    long ok = 0, other = 0, failed = 0, connections = 0;
    std::vector<float> ms;
};

int connect_to(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct timeval tv = {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&sa, sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/* One connection's received bytes, read as needed. */
struct Reader {
    int fd = -1;
    std::string buf;
    size_t pos = 0;
    /* More bytes: false at the end of the connection or on a failure. */
    bool more()
    {
        if (pos > 0 && pos == buf.size()) {
            buf.clear();
            pos = 0;
        }
        char tmp[16384];
        ssize_t n = recv(fd, tmp, sizeof tmp, 0);
        if (n <= 0)
            return false;
        buf.append(tmp, (size_t)n);
        return true;
    }
};

/* The value of a header (case-insensitive name) in the head, or "". */
std::string header(const std::string &head, const char *name)
{
    size_t n = strlen(name);
    for (size_t p = head.find('\n'); p != std::string::npos; p = head.find('\n', p + 1)) {
        size_t b = p + 1;
        if (head.size() - b > n && strncasecmp(head.c_str() + b, name, n) == 0 &&
            head[b + n] == ':') {
            size_t v = b + n + 1, e = head.find('\n', v);
            while (v < head.size() && (head[v] == ' ' || head[v] == '\t'))
                v++;
            std::string val = head.substr(v, e == std::string::npos ? std::string::npos : e - v);
            while (!val.empty() && (val.back() == '\r' || val.back() == ' '))
                val.pop_back();
            return val;
        }
    }
    return "";
}

/* Reads one answer: its status (0 on a failure); *reuse tells whether the
 * connection may carry another request. */
int read_answer(Reader &r, bool *reuse)
{
    size_t end;
    size_t skip = 0;
    for (;;) {
        size_t a = r.buf.find("\r\n\r\n", r.pos), b = r.buf.find("\n\n", r.pos);
        if (a != std::string::npos && (b == std::string::npos || a < b)) {
            end = a;
            skip = 4;
            break;
        }
        if (b != std::string::npos) {
            end = b;
            skip = 2;
            break;
        }
        if (!r.more())
            return 0;
    }
    std::string head = r.buf.substr(r.pos, end - r.pos);
    r.pos = end + skip;
    int status = 0;
    if (sscanf(head.c_str(), "HTTP/%*d.%*d %d", &status) != 1)
        return 0;
    std::string conn = header(head, "Connection");
    bool http10 = head.compare(0, 8, "HTTP/1.0") == 0;
    *reuse = strcasecmp(conn.c_str(), "close") != 0 &&
             (!http10 || strcasecmp(conn.c_str(), "keep-alive") == 0);
    std::string len = header(head, "Content-Length");
    if (len.empty()) {
        /* the body runs to the end of the connection */
        *reuse = false;
        while (r.more())
            r.pos = r.buf.size();
        return status;
    }
    size_t want = (size_t)atoll(len.c_str());
    while (r.buf.size() - r.pos < want)
        if (!r.more())
            return 0;
    r.pos += want;
    return status;
}

void client(int port, const std::string &path, bool keep, double end, Counts *c)
{
    Reader r;
    while (now_s() < end) {
        if (r.fd < 0) {
            r.fd = connect_to(port);
            r.buf.clear();
            r.pos = 0;
            if (r.fd < 0) {
                c->failed++;
                usleep(1000);
                continue;
            }
            c->connections++;
        }
        std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: " + (keep ? "keep-alive" : "close") + "\r\n\r\n";
        double t0 = now_s();
        bool reuse = false;
        int status = 0;
        if (send(r.fd, req.data(), req.size(), MSG_NOSIGNAL) == (ssize_t)req.size())
            status = read_answer(r, &reuse);
        if (status == 0)
            c->failed++;
        else if (status == 200)
            c->ok++;
        else
            c->other++;
        if (status)
            c->ms.push_back((float)((now_s() - t0) * 1000));
        if (!keep || !reuse || status == 0) {
            close(r.fd);
            r.fd = -1;
        }
    }
    if (r.fd >= 0)
        close(r.fd);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 || (strcmp(argv[5], "keep") != 0 && strcmp(argv[5], "new") != 0)) {
        fprintf(stderr, "usage: http_loadgen PORT PATH CLIENTS SECONDS keep|new\n");
        return 2;
    }
    int port = atoi(argv[1]);
    std::string path = argv[2];
    int clients = atoi(argv[3]);
    double seconds = atof(argv[4]);
    bool keep = strcmp(argv[5], "keep") == 0;
    std::vector<Counts> counts((size_t)clients);
    std::vector<std::thread> threads;
    double end = now_s() + seconds;
    for (int i = 0; i < clients; i++)
        threads.emplace_back(client, port, path, keep, end, &counts[(size_t)i]);
    for (std::thread &t : threads)
        t.join();
    Counts all;
    for (const Counts &c : counts) {
        all.ok += c.ok;
        all.other += c.other;
        all.failed += c.failed;
        all.connections += c.connections;
        all.ms.insert(all.ms.end(), c.ms.begin(), c.ms.end());
    }
    std::sort(all.ms.begin(), all.ms.end());
    auto pct = [&](double p) {
        return all.ms.empty() ? 0.0 : (double)all.ms[(size_t)(p * (double)(all.ms.size() - 1))];
    };
    printf("%ld %ld %ld %ld %.2f %.2f\n", all.ok, all.other, all.failed, all.connections, pct(0.5),
           pct(0.99));
    return 0;
}
