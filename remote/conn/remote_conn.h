/*
 * What the connection drivers of the jobs module and of the remote
 * launcher library share: the record of one connection, the command
 * splitter, the start of a child on pipes without a shell, the wait for
 * the instance's ready mark, the launcher login and the close.
 */
#ifndef VORLA_REMOTE_CONN_H
#define VORLA_REMOTE_CONN_H

#include <stdarg.h>

#include <string>
#include <vector>

#include "router.h"

struct connrec {
    int pid = 0;         /* the child process, 0 for a TCP connection */
    int rd = -1, wr = -1; /* link descriptors (equal for a socket) */
    int socket = 0;
    int nowait = 0;      /* the close does not wait for the child */
    int attached = 0;    /* the router uses the descriptors */
    int reaped = 0;
    int position = 0;    /* of the descriptor text already read */
    std::string banner;  /* what the instance printed before its ready mark */
    std::string desc;
    Router *trace = nullptr; /* router whose trace the login writes to */
    /* asked while the login waits for an answer: nonzero ends the wait as
     * a lost link (a stop request of the run that opens the link) */
    int (*stopcheck)(void *data) = nullptr;
    void *stopdata = nullptr;
    /* the login and the wait for the ready mark end with "timeout" at this
     * time of the monotonic clock (vljobs_nowms), 0 for none */
    long deadline = 0;
};

/* The monotonic clock in milliseconds. */
long vljobs_nowms(void);

/* Blanks separate words, single or double quotes group them, a backslash
 * takes the next character as it is: 0, or -1 (unbalanced quote, empty). */
int vljobs_splitcommand(const char *command, std::vector<std::string> *argv);
int vljobs_spawnargv(const std::vector<std::string> &argv, connrec *c, const char **why);
/* 0 ready (banner kept), 1 failure with the explanation in *why. */
int vljobs_waitready(connrec *c, std::string *why);
/* Closes the link (the descriptors the router took over stay the
 * router's) and waits for the child: the number of failed closes. */
int vljobs_closelink(connrec *c);
void vljobs_freeconn(connrec *c);
/* 0 logged in and started, 1 refused (*why set), 2 link failure. */
int vljobs_login(connrec *c, const std::string &context, const std::string &password,
                 const std::string &settings, std::string *why);
/* A TCP connection to host and port (IPv4, no delay): the socket, or -1.
 * A connection not made by the deadline (vljobs_nowms; 0: the system's
 * own time-out) fails with "timeout". */
int vljobs_tcpconnect(const std::string &host, const std::string &port, std::string *why,
                      long deadline = 0);
/* A "tsrv"/"tssh" connection string (the text after the driver's name)
 * as every message and trace shows it: its password replaced by "****",
 * the rest as it is. A string without a password comes back unchanged. */
std::string vljobs_maskpassword(const std::string &text);

/* Connection strings of "tsrv" and "tssh" (vljobs_login.cpp): 0, or -1
 * with the explanation in *why. The ssh form's parenthesis (port and
 * known-hosts file in either order) is taken out of *text first. */
int vljobs_parsetsrv(const std::string &text, std::string *host, std::string *port,
                     std::string *context, std::string *password, std::string *settings,
                     const char **why);
/* 1 when the host name cannot be taken for an option of the ssh client. */
int vljobs_plainhost(const std::string &h);
/* host(port[,khfile]) or host(khfile[,port]): the parenthesis taken out
 * of text. 0, or -1 ("wrong port number"). */
int vljobs_sshparens(std::string *text, std::string *port, std::string *kh);
/* The ssh template's words with the first %h, %p and %f replaced, each
 * value inside the word that holds it (empty when the template is bad). */
std::vector<std::string> vljobs_sshargv(const std::string &tmpl, const std::string &host,
                                        const std::string &port, const std::string &kh);
/* A peer's text as a printable line: at most 255 bytes, control
 * characters written as escapes. */
std::string vljobs_peertext(const void *data, int length);
/* The payload's first 8 bytes as a big-endian IEEE double (0.0 when the
 * payload is shorter). */
double vljobs_bedouble(const RouterMessage *msg);
/* Writes all of the bytes to fd, again after an interrupted write:
 * 0, or -1 when a write fails or writes nothing. */
int vljobs_writeall(int fd, const void *data, size_t length);
/* The arguments of a remote command call packed by the signature ("i"
 * integer, "p" pointer, "s" text) as zero-terminated texts into buf: the
 * length, or -1 when a letter is unknown or they do not fit in the first
 * size - 1 bytes. */
int vljobs_packargs(char *buf, int size, const char *sig, va_list args);
/* A reply slot of a remote command call with its buffer of size bytes
 * from malloc in *buf (the caller frees both): the slot, or nullptr with
 * nothing allocated. */
RouterSlot *vljobs_callslot(Router *r, int node, int size, char **buf);

/* Host-file checks (conn_paths.cpp): the real path ("" when it cannot be
 * resolved); 1 when path lies in root (both real paths); the real paths
 * of the directories of a colon-separated setting, appended to roots. */
std::string conn_realpath(const std::string &path);
int conn_inside(const std::string &root, const std::string &path);
void conn_add_roots(std::vector<std::string> *roots, const char *var);

#endif
