/*
 * The connection drivers: "rcmd" starts an instance as a child process
 * joined to this one by two pipes, "tsrv" reaches a launcher server over
 * TCP and logs in (vljobs_login.cpp). Opening the connection string as an
 * input stream makes the link and waits for the instance's "*READY*";
 * reading the stream gives the descriptor line and the banner once;
 * closing it ends the link.
 *
 * A command is split into an argument vector here (blanks separate words,
 * single or double quotes group them, a backslash takes the next character
 * as it is) and started without any shell, so no text of a connection
 * string is ever read by a shell. The record of a connection is handed to
 * `connect` directly (the calling thread's last open), never through an
 * address printed in a text.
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

#include "router.h"
#include "vljobs.h"
#include "vljobs_conn.h"
#include "vlstream.h"

extern char **environ;

static thread_local connrec *lastconn;

connrec *vljobs_takeconn(void)
{
    connrec *c = lastconn;
    lastconn = nullptr;
    return c;
}

void vljobs_connfds(connrec *c, int *readfd, int *writefd, int *socket)
{
    *readfd = c->rd;
    *writefd = c->wr;
    *socket = c->socket;
}

const char *vljobs_connbanner(connrec *c) { return c ? c->banner.c_str() : ""; }
void vljobs_connattached(connrec *c) { c->attached = 1; }
void vljobs_connnowait(connrec *c) { c->nowait = 1; }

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

static long now_ms(void)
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
    long last = now_ms();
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
            if (now_ms() - last >= 5000) {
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
        last = now_ms();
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
static int close_link(connrec *c)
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
        long start = now_ms();
        while (!child_ended(c)) {
            if (now_ms() - start > 10000) {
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
    close_link(c);
    delete c;
}

static int rcmd_close(TRNMcontext *, void *handle, int)
{
    connrec *c = (connrec *)handle;
    if (lastconn == c)
        lastconn = nullptr;
    distlog(3, vljobs_router(0), "Closing connection %p\n", handle);
    int failed = close_link(c);
    delete c;
    return failed;
}

/* The descriptor line and the banner, once; then the end of the data. */
static int rcmd_read(TRNMcontext *, void *handle, char *buf, int size)
{
    connrec *c = (connrec *)handle;
    if (c->desc.empty()) {
        char line[128];
        snprintf(line, sizeof line, "filedesc:%x %x %d pid=%x msg=%d pfd=0\n", c->rd, c->wr,
                 c->socket, c->pid > 0 ? c->pid : 0, (int)c->banner.size());
        c->desc = line;
        c->desc += c->banner;
    }
    int left = (int)c->desc.size() - c->position;
    int n = left < size ? left : size;
    if (n > 0) {
        memcpy(buf, c->desc.data() + c->position, (size_t)n);
        c->position += n;
    }
    return n > 0 ? n : 0;
}

int vljobs_restrbits;

static void *rcmd_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    if (vljobs_restrbits & 0x44) {
        vljobs_ni->vlsetioerrmsg(ctx, "access denied");
        return nullptr;
    }
    if (*mode & VLF_WRITE) {
        vljobs_ni->vlsetioerrmsg(ctx, "file mode not supported");
        return nullptr;
    }
    std::string command = arg && *arg ? arg : "*vorla -ra";
    if (command[0] == '*')
        command.erase(0, 1);
    std::vector<std::string> argv;
    if (vljobs_splitcommand(command.c_str(), &argv) != 0) {
        vljobs_ni->vlsetioerrmsg(ctx, "invalid command");
        return nullptr;
    }
    distlog(3, vljobs_router(0), "Connecting to <%s>...\n", command.c_str());
    *mode |= VLF_BINARY;
    connrec *c = new connrec();
    const char *why = nullptr;
    if (vljobs_spawnargv(argv, c, &why) != 0) {
        vljobs_ni->vlsetioerrmsg(ctx, why);
        delete c;
        return nullptr;
    }
    std::string failure;
    if (vljobs_waitready(c, &failure) != 0) {
        vljobs_ni->vlsetioerrmsg(ctx, failure.c_str());
        vljobs_freeconn(c);
        return nullptr;
    }
    distlog(3, vljobs_router(0), "Connection %p established: %s\n", (void *)c,
            c->banner.empty() ? "?" : c->banner.c_str());
    lastconn = c;
    return c;
}

vliodriver vljobs_rcmd_ops[] = {
    {VLDRV_OPEN, (void *)rcmd_open},
    {VLDRV_CLOSE, (void *)rcmd_close},
    {VLDRV_READ, (void *)rcmd_read},
    {VLDRV_SYNTAX, (void *)"[command]"},
    {0, nullptr},
};

/* The other drivers share the close and the read. */
void *vljobs_connclose_fn(void) { return (void *)rcmd_close; }
void *vljobs_connread_fn(void) { return (void *)rcmd_read; }
void vljobs_setlastconn(connrec *c) { lastconn = c; }
