/*
 * Carries a login through the flags found, challenged and passed, which live in the caller's
 * tlogin, so a step never waits for input. A context without a key goes from USE straight to
 * START; one with a key needs HASH and then PASS in between. tlogin_serve loops over readline,
 * tlogin_step and sendline until a step returns something other than TLOGIN_MORE, while a polling
 * server can call tlogin_step directly.
 */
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
        // A write may take only part of the line, so each pass resumes after the bytes already
        // sent.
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
        // Single-byte reads leave whatever follows the line end in the descriptor, where the
        // instance started after START will find it.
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
    // One differing byte is enough to keep d nonzero: 0x61 against 0x63 leaves 0x02, which no
    // later OR can clear.
    return d == 0;
}

int tlogin_step(tlogin *st, const tsettings &s, const std::string &line, std::string *answer)
{
    answer->clear();
    // A second USE fails this test and ends in the refusal below, so the context cannot change
    // once chosen.
    if (line.compare(0, 4, "USE ") == 0 && !st->found) {
        auto it = s.find(line.substr(4));
        if (it == s.end()) {
            *answer = "unknown context\n";
            return TLOGIN_DENIED;
        }
        st->found = 1;
        st->context = it->first;
        // The copy keeps this login on the settings it began with, even when the server swaps in a
        // freshly loaded set between two lines.
        st->ctx = it->second;
        st->passed = st->ctx.key.empty();
        *answer = st->passed ? "OK\n" : "PASS? " + st->ctx.salt + "\n";
        return TLOGIN_MORE;
    }
    if (line == "HASH" && st->found && !st->passed) {
        // A short or failed draw ends the login with an empty answer, so a partly filled challenge
        // is never sent. A repeated HASH replaces the earlier challenge.
        if (getrandom(st->challenge, sizeof st->challenge, 0) != (ssize_t)sizeof st->challenge)
            return TLOGIN_REFUSED;
        st->challenged = 1;
        *answer = "OK " + vljobs_hex(st->challenge, 16) + "\n";
        return TLOGIN_MORE;
    }
    if (line.compare(0, 5, "PASS ") == 0 && st->found && !st->passed && st->challenged) {
        std::string want = vljobs_passline(st->challenge, st->context, st->ctx.key);
        st->challenged = 0; /* one answer per challenge */
        // The line arrives without its line end, so one is put back to match the expected text.
        if (!same(line + "\n", want)) {
            *answer = "incorrect password\n";
            return TLOGIN_DENIED;
        }
        st->passed = 1;
        *answer = "OK\n";
        return TLOGIN_MORE;
    }
    if (line == "START" && st->found && st->passed)
        return TLOGIN_START;
    /* Anything else, settings lines too: they would change what the
     * instance does, and none is taken. */
    *answer = "ERROR\n";
    return TLOGIN_REFUSED;
}

int tlogin_serve(int in, int sock, const tsettings &s, std::string *context)
{
    std::string line, answer;
    tlogin st;
    while (readline(in, &line) == 0) {
        int r = tlogin_step(&st, s, line, &answer);
        if (!answer.empty())
            sendline(sock, answer);
        if (r == TLOGIN_START) {
            *context = st.context;
            return 0;
        }
        if (r != TLOGIN_MORE)
            return -1;
    }
    return -1;
}
