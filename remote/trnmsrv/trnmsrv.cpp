/*
 * trnmsrv, the launcher server: it accepts the text login of a client on
 * TCP (port 2513 unless told otherwise, on the address it is told, by
 * default 127.0.0.1), checks the password by challenge against the salted
 * key of its settings file and starts a remote instance (`vorla -ra`, or
 * the context's command) on the connection.
 *
 *   trnmsrv [-f SETTINGS] [-l ADDRESS] [-p PORT] [-d GROUP]
 *                                                  serve; with -d also answer
 *                                                  the discovery of GROUP on
 *                                                  UDP port 2514
 *   trnmsrv [-f SETTINGS] -passwd CONTEXT          set a context's password
 *                                                  (read from standard input)
 *   trnmsrv [-f SETTINGS] -stdio                   one login on standard input
 *                                                  and output (the far end of
 *                                                  an ssh connection)
 *   trnmsrv -sshclt HOST -p PORT -kh KNOWNHOSTS [-i IDENTITY] [-r REMOTE]
 *                                                  the ssh client of a "tssh"
 *                                                  connection: runs REMOTE
 *                                                  ("trnmsrv -stdio") on HOST
 *
 * The command of an instance is split into words and started without a
 * shell; nothing the client sends reaches it.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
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
};

static int usage(void)
{
    fprintf(stderr, "Usage: trnmsrv [-f SETTINGS] [-l ADDRESS] [-p PORT]\n"
                    "       trnmsrv [-f SETTINGS] -passwd CONTEXT\n");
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
        else
            return -1;
    }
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

/* In the child of one connection: the login, then the instance. */
static void serve_one(int in, int sock, const options &o)
{
    tsettings s;
    if (tsettings_read(o.file, &s) != 0)
        _exit(1);
    alarm(30); /* a client that does not finish its login is dropped */
    std::string context;
    if (tlogin_serve(in, sock, s, &context) != 0)
        _exit(1);
    alarm(0);
    std::string command = s[context].command.empty() ? "vorla -ra" : s[context].command;
    std::vector<std::string> argv = words(command);
    if (argv.empty())
        _exit(1);
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    if (in != 0)
        dup2(in, 0);
    if (sock != 1)
        dup2(sock, 1);
    if (sock > 1)
        close(sock);
    signal(SIGCHLD, SIG_DFL);
    execvp(args[0], args.data());
    _exit(127);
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

static int serve(const options &o)
{
    if (o.group != 0 && fork() == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); /* ends with the server */
        discovery(o);
    }
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)o.port);
    if (l < 0 || inet_pton(AF_INET, o.address.c_str(), &a.sin_addr) != 1 ||
        bind(l, (struct sockaddr *)&a, sizeof a) != 0 || listen(l, 16) != 0) {
        fprintf(stderr, "trnmsrv: cannot listen on %s:%d: %s\n", o.address.c_str(), o.port,
                strerror(errno));
        return 1;
    }
    signal(SIGCHLD, SIG_IGN); /* children are reaped by the system */
    signal(SIGPIPE, SIG_IGN);
    printf("trnmsrv listening on %s:%d\n", o.address.c_str(), o.port);
    fflush(stdout);
    for (;;) {
        int s = accept4(l, nullptr, nullptr, 0);
        if (s < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return 1;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(l);
            serve_one(s, s, o);
        }
        close(s);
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
    if (o.stdio) {
        serve_one(0, 1, o);
        return 1;
    }
    return serve(o);
}
