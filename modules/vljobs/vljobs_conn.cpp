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

static int rcmd_close(TRNMcontext *, void *handle, int)
{
    connrec *c = (connrec *)handle;
    if (lastconn == c)
        lastconn = nullptr;
    distlog(3, vljobs_router(0), "Closing connection %p\n", handle);
    int failed = vljobs_closelink(c);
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
