#include "tlogin.h"

#include <errno.h>
#include <string.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include "vljobs_hmac.h"

static int sendline(int s, const std::string &line)
{
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(s, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += (size_t)n;
    }
    return 0;
}

/* One line without its line end, at most 511 bytes: 0, or -1. */
static int readline(int s, std::string *line)
{
    line->clear();
    for (;;) {
        char c;
        ssize_t n = read(s, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || line->size() >= 511)
            return -1;
        if (c == '\n')
            break;
        *line += c;
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return 0;
}

/* Compares the two texts in a time that does not depend on where they
 * differ. */
static int same(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return 0;
    unsigned char d = 0;
    for (size_t i = 0; i < a.size(); i++)
        d |= (unsigned char)(a[i] ^ b[i]);
    return d == 0;
}

int tlogin_serve(int in, int sock, const tsettings &s, std::string *context)
{
    std::string line;
    const tcontext *ctx = nullptr;
    int passed = 0;
    unsigned char challenge[16];
    int challenged = 0;
    while (readline(in, &line) == 0) {
        if (line.compare(0, 4, "USE ") == 0 && !ctx) {
            auto it = s.find(line.substr(4));
            if (it == s.end()) {
                sendline(sock, "unknown context\n");
                return -1;
            }
            ctx = &it->second;
            *context = it->first;
            passed = ctx->key.empty();
            sendline(sock, passed ? "OK\n" : "PASS? " + ctx->salt + "\n");
        } else if (line == "HASH" && ctx && !passed) {
            if (getrandom(challenge, sizeof challenge, 0) != (ssize_t)sizeof challenge)
                return -1;
            challenged = 1;
            sendline(sock, "OK " + vljobs_hex(challenge, 16) + "\n");
        } else if (line.compare(0, 5, "PASS ") == 0 && ctx && !passed && challenged) {
            std::string want = vljobs_passline(challenge, *context, ctx->key);
            challenged = 0; /* one answer per challenge */
            if (!same(line + "\n", want)) {
                sendline(sock, "incorrect password\n");
                return -1;
            }
            passed = 1;
            sendline(sock, "OK\n");
        } else if (line == "START" && ctx && passed) {
            return 0;
        } else if (ctx && passed && line.find('=') != std::string::npos) {
            /* Settings would change what the instance does: none is taken. */
            sendline(sock, "ERROR\n");
            return -1;
        } else {
            sendline(sock, "ERROR\n");
            return -1;
        }
    }
    return -1;
}
