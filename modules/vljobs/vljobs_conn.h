/*
 * The record of one connection of a connection driver, and what the
 * drivers' files share: the command splitter, the start of a child, the
 * wait for the ready mark, the close.
 */
#ifndef VORLA_VLJOBS_CONN_H
#define VORLA_VLJOBS_CONN_H

#include <string>
#include <vector>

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
};

int vljobs_splitcommand(const char *command, std::vector<std::string> *argv);
int vljobs_spawnargv(const std::vector<std::string> &argv, connrec *c, const char **why);
int vljobs_waitready(connrec *c, std::string *why);
void vljobs_freeconn(connrec *c);
void *vljobs_connclose_fn(void);
void *vljobs_connread_fn(void);
void vljobs_setlastconn(connrec *c);
extern int vljobs_restrbits;
/* Connection strings of "tsrv" and "tssh" (vljobs_login.cpp): 0, or -1
 * with the explanation in *why. The ssh form's parenthesis (port and
 * known-hosts file in either order) is taken out of *text first. */
int vljobs_parsetsrv(const std::string &text, std::string *host, std::string *port,
                     std::string *context, std::string *password, std::string *settings,
                     const char **why);
int vljobs_sshparens(std::string *text, std::string *port, std::string *kh);

#endif
