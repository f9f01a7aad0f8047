/*
 * trnmsrv, the launcher server: it accepts the text login of a client on
 * TCP (port 2513 unless told otherwise, on the address it is told, by
 * default 127.0.0.1), checks the password by challenge against the salted
 * key of its settings file and starts a remote instance (`vorla -ra`, or
 * the context's command) on the connection.
 *
 *   trnmsrv [-f SETTINGS] [-w WORKROOT] [-l ADDRESS] [-p PORT] [-d GROUP]
 *           [-t SECONDS]                           serve; with -d also answer
 *                                                  the discovery of GROUP on
 *                                                  UDP port 2514; -t: the time
 *                                                  a login may take (10)
 *   trnmsrv [-f SETTINGS] -passwd CONTEXT          set a context's password
 *                                                  (read from standard input)
 *   trnmsrv [-f SETTINGS] [-w WORKROOT] -stdio     one login on standard input
 *                                                  and output (the far end of
 *                                                  an ssh connection)
 *   trnmsrv -sshclt HOST -p PORT -kh KNOWNHOSTS [-i IDENTITY] [-r REMOTE]
 *                                                  the ssh client of a "tssh"
 *                                                  connection: runs REMOTE
 *                                                  ("trnmsrv -stdio") on HOST
 *
 * The server carries the logins of all its connections in its own process
 * (at most MAX_PENDING at once: a new connection then takes the place of
 * the one that has been quiet longest, so that silent connections cannot
 * keep a login out), closes a login that does not end within its deadline
 * and slows down addresses whose logins keep failing; only a login that
 * ends with START makes a process, the instance. Each instance runs in a new
 * working directory under WORKROOT (default $TMPDIR or /tmp), removed when
 * it ends, restricted to it and to the directories its context offers.
 *
 * The command of an instance is split into words and started without a
 * shell; nothing the client sends reaches it.
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tlogin.h"
#include "tsettings.h"

struct options {
    std::string sshhost, knownhosts = "-", identity, remote = "trnmsrv -stdio";
    int stdio = 0;
    long group = 0; /* discovery group answered; 0: none */
    std::string file = "trnmsrv.conf";
    std::string address = "127.0.0.1";
    int port = 2513;
    std::string passwd;
    std::string workroot; /* where instances get their working directories */
    int login_seconds = 10; /* time a login may take once it is served (-t) */
};

static int usage(void)
{
    fprintf(stderr, "Usage: trnmsrv [-f SETTINGS] [-w WORKROOT] [-l ADDRESS] [-p PORT] [-d GROUP]"
                    " [-t SECONDS]\n"
                    "       trnmsrv [-f SETTINGS] -passwd CONTEXT\n"
                    "       trnmsrv [-f SETTINGS] [-w WORKROOT] -stdio\n"
                    "       trnmsrv -sshclt HOST -p PORT -kh KNOWNHOSTS [-i IDENTITY] [-r REMOTE]\n");
    return 2;
}

static int parse(int argc, char **argv, options *o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-stdio") {
            o->stdio = 1;
            continue;
        }
        if (i + 1 >= argc)
            return -1;
        if (a == "-sshclt")
            o->sshhost = argv[++i];
        else if (a == "-kh")
            o->knownhosts = argv[++i];
        else if (a == "-i")
            o->identity = argv[++i];
        else if (a == "-r")
            o->remote = argv[++i];
        else
        if (a == "-f")
            o->file = argv[++i];
        else if (a == "-l")
            o->address = argv[++i];
        else if (a == "-p")
            o->port = atoi(argv[++i]);
        else if (a == "-d")
            o->group = strtol(argv[++i], nullptr, 0);
        else if (a == "-passwd")
            o->passwd = argv[++i];
        else if (a == "-w")
            o->workroot = argv[++i];
        else if (a == "-t")
            o->login_seconds = atoi(argv[++i]);
        else
            return -1;
    }
    if (o->login_seconds < 1 || o->login_seconds > 3600)
        return -1;
    return o->port > 0 && o->port < 65536 ? 0 : -1;
}

static int set_password(const options &o)
{
    std::string password;
    if (!std::getline(std::cin, password) || password.empty()) {
        fprintf(stderr, "trnmsrv: no password given\n");
        return 1;
    }
    tsettings s;
    if (tsettings_read(o.file, &s) != 0 || tsettings_setpassword(&s, o.passwd, password) != 0 ||
        tsettings_write(o.file, s) != 0) {
        fprintf(stderr, "trnmsrv: cannot write `%s'\n", o.file.c_str());
        return 1;
    }
    return 0;
}

/* Words of a command: blanks separate them, quotes group them. */
static std::vector<std::string> words(const std::string &command)
{
    std::vector<std::string> out;
    std::string w;
    char quote = 0;
    int any = 0;
    for (char c : command) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                w += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            any = 1;
        } else if (c == ' ' || c == '\t') {
            if (any || !w.empty())
                out.push_back(w);
            w.clear();
            any = 0;
        } else {
            w += c;
        }
    }
    if (any || !w.empty())
        out.push_back(w);
    return out;
}

/* ---- Instances */

/* The restriction word of an instance: file access only inside its
 * working directory, the directories of VORLA_RWPATH (and for reading
 * VORLA_ROPATH) and its temporary directory (8); no commands started by its
 * models and no modules from directories they may write (4), which would
 * lead around the file restrictions. */
static const char k_restrict[] = "12";

/* Removes a directory tree without following any link: each directory is
 * opened below its parent's descriptor. */
static void remove_below(int dirfd)
{
    DIR *d = fdopendir(dirfd);
    if (!d) {
        close(dirfd);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        if (unlinkat(dirfd, e->d_name, 0) == 0)
            continue;
        int sub = openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            remove_below(sub);
            unlinkat(dirfd, e->d_name, AT_REMOVEDIR);
        }
    }
    closedir(d);
}

static void remove_tree(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    remove_below(fd);
    rmdir(dir.c_str());
}

/* Starts the instance of a context on the link (in, out), in a working
 * directory of its own made under the work root, under the context's path
 * restrictions. The process id (*workdir set), or -1. */
static pid_t start_instance(int in, int out, const options &o, const tcontext &c,
                            std::string *workdir)
{
    std::string command = c.command.empty() ? "vorla -ra" : c.command;
    std::vector<std::string> argv = words(command);
    if (argv.empty())
        return -1;
    std::string dir = o.workroot + "/trnmsrv-XXXXXX";
    if (!mkdtemp(&dir[0])) {
        fprintf(stderr, "trnmsrv: cannot make a working directory in `%s': %s\n",
                o.workroot.c_str(), strerror(errno));
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        rmdir(dir.c_str());
        return -1;
    }
    if (pid == 0) {
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(&a[0]);
        args.push_back(nullptr);
        int flags = fcntl(in, F_GETFL);
        fcntl(in, F_SETFL, flags & ~O_NONBLOCK);
        if ((in != 0 && dup2(in, 0) < 0) || (out != 1 && dup2(out, 1) < 0) || chdir(dir.c_str()) != 0)
            _exit(127);
        if (in > 1)
            close(in);
        if (out > 1 && out != in)
            close(out);
        auto put = [](const char *name, const std::string &value) {
            if (value.empty())
                unsetenv(name);
            else
                setenv(name, value.c_str(), 1);
        };
        put("VORLA_RWPATH", c.rwpath);
        put("VORLA_ROPATH", c.ropath);
        setenv("VORLA_RA_RESTRICT", k_restrict, 1);
        signal(SIGCHLD, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    *workdir = dir;
    return pid;
}

/* -stdio: one login on standard input and output, then the instance; this
 * process waits for it to remove its working directory. */
static int serve_stdio(const options &o)
{
    tsettings s;
    std::string why;
    if (tsettings_load(o.file, &s, &why) != 0) {
        fprintf(stderr, "trnmsrv: %s\n", why.c_str());
        return 1;
    }
    alarm((unsigned)o.login_seconds); /* a client that does not finish its login is dropped */
    std::string context;
    if (tlogin_serve(0, 1, s, &context) != 0)
        return 1;
    alarm(0);
    std::string dir;
    pid_t pid = start_instance(0, 1, o, s[context], &dir);
    if (pid < 0)
        return 1;
    /* The link belongs to the instance alone: its end is seen when the
     * instance ends. */
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        close(null);
    }
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    remove_tree(dir);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 1;
}

/* Answers "TSRVGRP:0x<group>" of its group with "TSRVACK:1". Broadcasts
 * reach only a socket bound to every address, so this one is. */
static void discovery(const options &o)
{
    int u = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(u, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(2514);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (u < 0 || bind(u, (struct sockaddr *)&a, sizeof a) != 0) {
        fprintf(stderr, "trnmsrv: cannot answer discovery: %s\n", strerror(errno));
        _exit(1);
    }
    char want[32];
    snprintf(want, sizeof want, "TSRVGRP:0x%lx", (unsigned long)o.group);
    for (;;) {
        char buf[128];
        struct sockaddr_in from = {};
        socklen_t flen = sizeof from;
        ssize_t n = recvfrom(u, buf, sizeof buf - 1, 0, (struct sockaddr *)&from, &flen);
        if (n <= 0)
            continue;
        buf[n] = 0;
        if (strcmp(buf, want) == 0)
            sendto(u, "TSRVACK:1", 9, 0, (struct sockaddr *)&from, flen);
    }
}

/* ---- Serving */

/* Logins in progress are carried by the server itself; a process is made
 * only for an instance, after START. */
enum {
    MAX_PENDING = 32,    /* connections not yet logged in at once */
    FREE_FAILURES = 3,   /* failed logins of an address before it is slowed */
    MAX_DELAY = 30,      /* seconds, the longest wait before a login is served */
    FORGET_SECONDS = 900, /* an address without a failure for this long starts anew */
    MAX_ADDRESSES = 4096 /* addresses whose failures are kept */
};

struct failures {
    int count = 0;
    double last = 0;
};

struct pending {
    int fd;
    uint32_t address;
    double serve_at; /* the login is read from this time on */
    double heard;    /* when it was accepted or its last line came */
    std::string line;
    tlogin st;
};

static double now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Seconds an address waits before its login is read: none for its first
 * failures, then doubling with each further one, up to MAX_DELAY. */
static double delay_of(const failures &f)
{
    if (f.count < FREE_FAILURES)
        return 0;
    int n = f.count - FREE_FAILURES;
    return n >= 5 ? (double)MAX_DELAY : (double)std::min(1 << n, (int)MAX_DELAY);
}

static void forget_old(std::map<uint32_t, failures> *seen, double now)
{
    for (auto it = seen->begin(); it != seen->end();)
        it = now - it->second.last > FORGET_SECONDS ? seen->erase(it) : std::next(it);
    while (seen->size() >= MAX_ADDRESSES) {
        auto oldest = seen->begin();
        for (auto it = seen->begin(); it != seen->end(); ++it)
            if (it->second.last < oldest->second.last)
                oldest = it;
        seen->erase(oldest);
    }
}

static int g_wake[2] = {-1, -1};

static void on_child(int)
{
    int e = errno;
    if (write(g_wake[1], "c", 1) < 0) {
    }
    errno = e;
}

/* Reads what has come of the client's current line, never past its line
 * end: what follows START belongs to the instance. 1 a line is complete,
 * 0 more is to come, -1 the link ended or the line is too long. */
static int take_line(pending *p, std::string *line)
{
    char buf[512];
    ssize_t n = recv(p->fd, buf, sizeof buf, MSG_PEEK);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    if (n == 0)
        return -1;
    const char *nl = (const char *)memchr(buf, '\n', (size_t)n);
    size_t want = nl ? (size_t)(nl - buf) + 1 : (size_t)n;
    ssize_t got = recv(p->fd, buf, want, 0);
    if (got != (ssize_t)want)
        return -1;
    p->line.append(buf, nl ? want - 1 : want);
    if (p->line.size() > 510)
        return -1;
    if (!nl)
        return 0;
    *line = p->line;
    p->line.clear();
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return 1;
}

/* Makes room for a new connection: the login that has been quiet longest
 * (accepted or last heard from earliest) is closed. A login in progress
 * answers within moments, so it is the silent ones that go. */
static void drop_quietest(std::vector<pending> *logins)
{
    auto quietest = std::min_element(logins->begin(), logins->end(),
                                     [](const pending &a, const pending &b) {
                                         return a.heard < b.heard;
                                     });
    close(quietest->fd);
    logins->erase(quietest);
}

static int serve(const options &o)
{
    tsettings s;
    std::string why;
    if (tsettings_load(o.file, &s, &why) != 0) {
        fprintf(stderr, "trnmsrv: %s\n", why.c_str());
        return 1;
    }
    if (o.group != 0 && fork() == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); /* ends with the server */
        discovery(o);
    }
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)o.port);
    if (l < 0 || inet_pton(AF_INET, o.address.c_str(), &a.sin_addr) != 1 ||
        bind(l, (struct sockaddr *)&a, sizeof a) != 0 || listen(l, SOMAXCONN) != 0) {
        fprintf(stderr, "trnmsrv: cannot listen on %s:%d: %s\n", o.address.c_str(), o.port,
                strerror(errno));
        return 1;
    }
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction sa = {};
    sa.sa_handler = on_child;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    printf("trnmsrv listening on %s:%d\n", o.address.c_str(), o.port);
    fflush(stdout);

    std::vector<pending> logins;
    std::map<uint32_t, failures> seen;
    std::map<pid_t, std::string> instances; /* working directory of each */
    for (;;) {
        /* Ended instances give their working directories back. */
        for (;;) {
            int ws;
            pid_t pid = waitpid(-1, &ws, WNOHANG);
            if (pid <= 0)
                break;
            auto it = instances.find(pid);
            if (it != instances.end()) {
                remove_tree(it->second);
                instances.erase(it);
            }
        }
        double now = now_seconds();
        std::vector<struct pollfd> fds;
        fds.push_back({g_wake[0], POLLIN, 0});
        fds.push_back({l, POLLIN, 0});
        double next = now + 1;
        for (pending &p : logins) {
            int ready = p.serve_at <= now;
            fds.push_back({ready ? p.fd : -1, POLLIN, 0});
            next = std::min(next, ready ? p.serve_at + o.login_seconds : p.serve_at);
        }
        int wait_ms = (int)std::max(0.0, (next - now) * 1000) + 1;
        if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR)
            return 1;
        char drain[64];
        while (read(g_wake[0], drain, sizeof drain) > 0) {
        }
        now = now_seconds();
        std::vector<pending> kept;
        for (size_t i = 0; i < logins.size(); i++) {
            pending &p = logins[i];
            int done = 0;
            if (fds[i + 2].revents) {
                std::string line, answer;
                int r = 0;
                while (!done && (r = take_line(&p, &line)) == 1) {
                    p.heard = now;
                    int was = p.st.passed;
                    int step = tlogin_step(&p.st, s, line, &answer);
                    /* Only a right password clears the count: a context
                     * without one proves nothing. */
                    if (!was && p.st.passed && !p.st.ctx.key.empty())
                        seen.erase(p.address);
                    if (!answer.empty() &&
                        send(p.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
                            (ssize_t)answer.size())
                        step = TLOGIN_REFUSED;
                    if (step == TLOGIN_DENIED) {
                        failures &f = seen[p.address];
                        f.count++;
                        f.last = now;
                    }
                    if (step == TLOGIN_START) {
                        std::string dir;
                        pid_t pid = start_instance(p.fd, p.fd, o, p.st.ctx, &dir);
                        if (pid > 0)
                            instances[pid] = dir;
                    }
                    done = step != TLOGIN_MORE;
                }
                if (!done && r < 0)
                    done = 1;
            }
            if (!done && p.serve_at <= now && now - p.serve_at > o.login_seconds)
                done = 1; /* a client that does not finish its login is dropped */
            if (done)
                close(p.fd);
            else
                kept.push_back(std::move(p));
        }
        logins.swap(kept);
        if (!fds[1].revents)
            continue;
        for (;;) {
            struct sockaddr_in from = {};
            socklen_t flen = sizeof from;
            int c = accept4(l, (struct sockaddr *)&from, &flen, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0)
                break;
            /* The settings as they are now: a password set meanwhile
             * counts. A file that fails the checks serves no login. */
            tsettings fresh;
            if (tsettings_load(o.file, &fresh, &why) != 0) {
                fprintf(stderr, "trnmsrv: %s\n", why.c_str());
                close(c);
                continue;
            }
            s.swap(fresh);
            forget_old(&seen, now);
            uint32_t addr = from.sin_addr.s_addr;
            auto it = seen.find(addr);
            double delay = it == seen.end() ? 0 : delay_of(it->second);
            if (delay > 0) {
                /* An address that keeps failing gets one login at a time. */
                int busy = 0;
                for (const pending &p : logins)
                    busy |= p.address == addr;
                if (busy) {
                    close(c);
                    continue;
                }
            }
            if ((int)logins.size() >= MAX_PENDING)
                drop_quietest(&logins);
            pending p;
            p.fd = c;
            p.address = addr;
            p.serve_at = now + delay;
            p.heard = now;
            logins.push_back(std::move(p));
        }
    }
}

/* The ssh client: the host and port as single arguments, the host key
 * checked against the known-hosts file, no password prompts. */
static int ssh_client(const options &o)
{
    const std::string &h = o.sshhost;
    if (h.empty() || h[0] == '-' || h.find_first_of(" \t\n'\"\\;&|`$") != std::string::npos) {
        fprintf(stderr, "trnmsrv: bad host name\n");
        return 2;
    }
    std::vector<std::string> argv = {"ssh", "-T", "-p", std::to_string(o.port), "-o",
                                     "BatchMode=yes", "-o", "StrictHostKeyChecking=yes"};
    if (o.knownhosts != "-")
        argv.insert(argv.end(), {"-o", "UserKnownHostsFile=" + o.knownhosts});
    if (!o.identity.empty())
        argv.insert(argv.end(), {"-i", o.identity});
    argv.insert(argv.end(), {"--", h, o.remote});
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    execvp("ssh", args.data());
    fprintf(stderr, "trnmsrv: cannot start ssh: %s\n", strerror(errno));
    return 127;
}

int main(int argc, char **argv)
{
    options o;
    if (parse(argc, argv, &o) != 0)
        return usage();
    signal(SIGPIPE, SIG_IGN);
    if (!o.passwd.empty())
        return set_password(o);
    if (!o.sshhost.empty())
        return ssh_client(o);
    if (o.workroot.empty()) {
        const char *t = getenv("TMPDIR");
        o.workroot = t && *t ? t : "/tmp";
    }
    char real[PATH_MAX];
    if (!realpath(o.workroot.c_str(), real)) {
        fprintf(stderr, "trnmsrv: no directory `%s' for the instances\n", o.workroot.c_str());
        return 1;
    }
    o.workroot = real;
    if (o.stdio)
        return serve_stdio(o);
    return serve(o);
}
