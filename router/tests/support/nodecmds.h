/*
 * Node commands of the router tests: the handler that the test node
 * program and the in-process test routers install, and the helpers that
 * start a child node over a pipe or a TCP connection and ask a node a
 * question. The commands are small: echo, who am I, start a child, ask
 * another node, hang (after telling the root), list the node table, open
 * a stream, detach a branch, and the root's notice counter.
 */
#ifndef ROUTER_TESTS_NODECMDS_H
#define ROUTER_TESTS_NODECMDS_H

#include <condition_variable>
#include <mutex>
#include <string>

#include "router.h"

enum NodeCommand {
    NC_ECHO = 1,
    NC_INFO = 2,
    NC_SPAWN = 3,   /* payload "pipe" or "tcp": answer "<node> <pid>" */
    NC_ASK = 4,     /* payload "<node> <code> <payload>": answer "<state> <answer>" */
    NC_HANG = 5,    /* tells the root (NC_NOTIFY), then never answers */
    NC_ROUTES = 6,  /* answer: one "<n>:<users>:<route>:<peer>:<closed>\n" per entry */
    NC_STREAM = 7,  /* opens a stream for the asker: answer its number */
    NC_DETACH = 8,  /* payload "<node>": detachbranch */
    NC_NOTIFY = 9,  /* counted by the receiving node */
    NC_FILL = 10,   /* payload "<n>": answer n bytes 'a' to 'z' over and over */
    NC_KEEPALIVE = 11 /* answer "<count>/<interval>" */
};

struct NodeState {
    std::string program; /* the test node program, for NC_SPAWN */
    std::mutex mutex;
    std::condition_variable changed;
    int notices = 0;
    /* Waits until at least n notices arrived, at most ms milliseconds. */
    bool waitnotices(int n, int ms);
};

int nodehandler(Router *r, void *data, RouterMessage *msg);

/* Starts the program as a child node of r over a pipe pair or TCP on
 * 127.0.0.1 and attaches it: its node number, or -1. */
int spawnchild(Router *r, const std::string &program, bool tcp, int *pid);

/* Asks node a query and waits for the answer: the slot's final state and
 * the answer's payload in *answer. */
int asknode(Router *r, int node, int code, const std::string &payload, std::string *answer);

/* n bytes 'a' to 'z' over and over, as NC_FILL answers. */
std::string fill(int n);

#endif
