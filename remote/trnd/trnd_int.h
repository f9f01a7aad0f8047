/*
 * What the files of the remote launcher library share: the records of a
 * library context, an instance and a model, and the few routines one file
 * offers the others (the running router, the connected test, remote
 * command calls, remote files, the host's path restrictions).
 */
#ifndef VORLA_TRND_INT_H
#define VORLA_TRND_INT_H

#include <pthread.h>
#include <stdint.h>

#include <string>

#include "remote_conn.h"
#include "router.h"
#include "trnd.h"

struct trnd_instance {
    trnd_context *context;
    connrec *conn;
    int node;
    trnd_model *models;
    trnd_instance *next;
};

struct trnd_event {
    trnd_model *sender;
    int cls;
    double value;
};

struct trnd_context {
    trnd_instance *instances;
    pthread_mutex_t lock;
    pthread_cond_t wake; /* with the flag below: an auto-reset event */
    int signalled;
    trnd_event *events; /* ring of the event queue */
    unsigned capacity, head, tail;
    uint16_t fsrvport; /* server discovery: UDP port, passes, delay in ms */
    int fsrvpasses, fsrvdelay;
    const char *sshcmd; /* BUILTIN_SSH or a heap copy */
};

struct trnd_model {
    pthread_mutex_t lock;
    trnd_instance *instance; /* null once orphaned by a disconnect */
    int number, rmtid, evtout, evstream, exitcode, status;
    void *data;
    trnd_model *next;
};

/* The process's router, or null when none runs. */
Router *trnd_router(void);
/* 1 when the instance has its context, a node and a connection. */
int trnd_connected(const trnd_instance *inst);
/* A remote command: the reply's number, 0 for an empty reply, -1 on any
 * failure. */
int trnd_rmtcall(int code, int node, const char *sig, ...);
/* Writes the bytes into a new file of the instance (the remote-file open
 * with the given mode, one write, the close): 0, or -1. */
int trnd_putfile(trnd_instance *inst, const char *name, int mode, const void *data, int size);
/* The absolute name of a host file that the path restrictions (working
 * directory, VORLA_RWPATH, for reading also VORLA_ROPATH) admit, links
 * resolved: 0 with *path set, or -1. The file itself need not exist. */
int trnd_admitted(const char *name, int write, std::string *path);

#endif
