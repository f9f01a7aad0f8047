/*
 * Child processes on pipes and the ready mark. A command is split into an
 * argument vector (blanks separate words, single or double quotes group
 * them, a backslash takes the next character as it is) and started without
 * any shell, so no text of a connection string is ever read by a shell.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "remote_conn.h"

extern char **environ;

/* ---- Commands */

int vljobs_splitcommand(const char *command, std::vector<std::string> *argv)
{
    argv->clear();
    const char *p = command;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        std::string word;
        while (*p && *p != ' ' && *p != '\t') {
            if (*p == '\'' || *p == '"') {
                char q = *p++;
                while (*p && *p != q) {
                    if (q == '"' && *p == '\\' && p[1])
                        p++;
                    word += *p++;
                }
                if (*p != q)
                    return -1;
                p++;
            } else if (*p == '\\' && p[1]) {
                word += p[1];
                p += 2;
            } else {
                word += *p++;
            }
        }
        argv->push_back(word);
    }
    return argv->empty() ? -1 : 0;
}

/* Starts argv (found on the search path when it holds no '/') with its
 * standard input and output on pipes; standard error is this process's. */
int vljobs_spawnargv(const std::vector<std::string> &args, connrec *c, const char **why)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        *why = strerror(errno);
        return -1;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        *why = strerror(errno);
        close(in[0]);
        close(in[1]);
        return -1;
    }
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        *why = strerror(rc);
        close(in[1]);
        close(out[0]);
        return -1;
    }
    c->pid = pid;
    c->rd = out[0];
    c->wr = in[1];
    return 0;
}

/* ---- The ready mark */

long vljobs_nowms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

static int child_ended(connrec *c)
{
    if (c->pid <= 0 || c->reaped)
        return c->reaped;
    int ws;
    if (waitpid(c->pid, &ws, WNOHANG) == c->pid) {
        c->reaped = 1;
        return 1;
    }
    return 0;
}

/* Reads up to the mark one byte at a time, so that nothing the router
 * must see is taken from the link. 0 ready (banner kept), 1 failure. */
int vljobs_waitready(connrec *c, std::string *why)
{
    std::string got;
    long last = vljobs_nowms();
    int timedout = 0, lost = 0;
    while (got.size() < 1024) {
        struct pollfd p = {c->rd, POLLIN, 0};
        int n = poll(&p, 1, 200);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            if (child_ended(c)) {
                lost = 1;
                break;
            }
            if (vljobs_nowms() - last >= 5000 || (c->deadline && vljobs_nowms() >= c->deadline)) {
                timedout = 1;
                break;
            }
            continue;
        }
        char ch;
        ssize_t k = read(c->rd, &ch, 1);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            lost = 1;
            break;
        }
        last = vljobs_nowms();
        got += ch;
        if (got.size() >= 7 && got.compare(got.size() - 7, 7, "*READY*") == 0) {
            c->banner = got.substr(0, got.size() - 7);
            return 0;
        }
    }
    if (got.empty()) {
        *why = timedout ? "timeout" : "connection lost";
        return 1;
    }
    (void)lost;
    if (!got.empty() && got.back() == '\n') {
        got.pop_back();
        if (!got.empty() && got.back() == '\r')
            got.pop_back();
    }
    if (!got.empty() && got.back() == '.' && (got.size() < 2 || got[got.size() - 2] != '.'))
        got.pop_back();
    if (got.size() > 127)
        got = got.substr(got.size() - 127);
    *why = vljobs_peertext(got.data(), (int)got.size());
    return 1;
}

/* ---- Closing */

/* Ends the link: closes the descriptors and waits for the child, at most
 * ten seconds before it is killed, so that a close never hangs the model.
 * Pipe descriptors the router took over are the router's to close (it
 * closes them when the link goes); sockets stay with this record. */
int vljobs_closelink(connrec *c)
{
    int failed = 0;
    if (c->attached && !c->socket)
        c->rd = c->wr = -1;
    if (c->wr >= 0 && c->wr != c->rd && close(c->wr) != 0)
        failed++;
    if (c->rd >= 0 && close(c->rd) != 0)
        failed++;
    c->rd = c->wr = -1;
    if (c->pid > 0 && !c->reaped && !c->nowait) {
        long start = vljobs_nowms();
        while (!child_ended(c)) {
            if (vljobs_nowms() - start > 10000) {
                kill(c->pid, SIGKILL);
                waitpid(c->pid, nullptr, 0);
                c->reaped = 1;
                break;
            }
            usleep(20000);
        }
    }
    return failed;
}

void vljobs_freeconn(connrec *c)
{
    if (!c)
        return;
    vljobs_closelink(c);
    delete c;
}

/* The reply text as a printable line: at most 255 bytes of it, control
 * characters written as escapes. */
std::string vljobs_peertext(const void *data, int length)
{
    std::string out;
    const unsigned char *p = (const unsigned char *)data;
    for (int i = 0; i < length && i < 255 && p[i]; i++) {
        if (p[i] < 0x20 || p[i] == 0x7f) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02x", p[i]);
            out += esc;
        } else {
            out += (char)p[i];
        }
    }
    return out;
}
