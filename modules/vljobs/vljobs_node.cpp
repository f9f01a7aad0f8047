/*
 * The process's router as the jobs module uses it: the root router started
 * by the first connection, or the child router of a process started as an
 * instance (table entry 2); the node-command handler that answers other
 * nodes (open a file here, system information), the runner of models that
 * another node asks to run (entry 4) and the replies of the instance
 * program (entries 5 and 6).
 *
 * Peers are trusted no further than the feature needs: a file a peer opens
 * here goes through this process's path restrictions like the model's own
 * opens, "sysfd:" reaches only the standard streams 0 to 2, and "cb:"
 * reaches only the callbacks this process handed to that very node. Every
 * payload is read within its length; texts are copied before they are cut.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "remote_conn.h"
#include "router.h"
#include "trnm_rt.h"
#include "vljobs.h"
#include "vlmodel.h"
#include "vlstream.h"

static std::mutex routerlock;
static Router *theRouter;
static int childRouter; /* the router runs on a thread of the instance program */

typedef int (*extrafct)(RouterMessage *msg, int detached);

/* Runner threads stay joinable. Each says when it has done the last thing
 * that needs the node, and the node's end joins those: the process then never
 * exits while one of them is still ending. The node's end asks the runs still
 * going to stop and gives them a bounded time (end_node); runners still inside
 * a model after that are left to the process's exit. A runner of a node
 * that left its tree is "ending" while it asks the dispatcher to stop (only
 * the node's end, off the dispatcher, may wait for it then); "finished" ones
 * touch nothing more and are joined by the dispatcher too. */
enum { RUNNER_RUNNING, RUNNER_ENDING, RUNNER_FINISHED };
struct runnerthread {
    plat_thread thread;
    int state;
};
static std::mutex runnerslock;
static std::vector<runnerthread *> runners;

static void runner_state(runnerthread *t, int state)
{
    std::lock_guard<std::mutex> hold(runnerslock);
    t->state = state;
}

/* The node's end: once set, no runner touches the node's router any more;
 * runners that are between the end of their run and their last use of
 * the router count in nodeusers, and the end waits for them. */
static std::condition_variable nodeidle;
static int nodeended;
static int nodeusers;

/* 1 when the runner may use the node's router (then node_release), 0
 * when the node has ended. */
static int node_take()
{
    std::lock_guard<std::mutex> hold(runnerslock);
    if (nodeended)
        return 0;
    nodeusers++;
    return 1;
}

static void node_release()
{
    std::lock_guard<std::mutex> hold(runnerslock);
    if (--nodeusers == 0)
        nodeidle.notify_all();
}

static void join_runners_from(int state)
{
    std::vector<runnerthread *> done;
    {
        std::lock_guard<std::mutex> hold(runnerslock);
        std::vector<runnerthread *> running;
        for (runnerthread *t : runners)
            (t->state >= state ? done : running).push_back(t);
        runners.swap(running);
    }
    for (runnerthread *t : done) {
        plat_thread_join(&t->thread);
        delete t;
    }
}


Router *vljobs_router(int start)
{
    std::lock_guard<std::mutex> hold(routerlock);
    if (!theRouter && start && !childRouter)
        theRouter = startrouter(vljobs_nodecmd, nullptr);
    return theRouter;
}

/* Stops a root router the module started (module unload). */
void vljobs_stoprouter(void)
{
    Router *r = nullptr;
    {
        std::lock_guard<std::mutex> hold(routerlock);
        if (!childRouter) {
            r = theRouter;
            theRouter = nullptr;
        }
    }
    if (r)
        stoprouter(r);
    join_runners_from(RUNNER_ENDING);
}

/* ---- Callbacks handed to peers */

static std::mutex cblock;
static std::set<std::pair<int, std::string>> handed;

void vljobs_handcb(int node, const char *name)
{
    if (!name || strncmp(name, "cb:", 3) != 0)
        return;
    std::lock_guard<std::mutex> hold(cblock);
    handed.insert({node, std::string(name + 3)});
}

void vljobs_dropcbs(int node)
{
    std::lock_guard<std::mutex> hold(cblock);
    for (auto it = handed.begin(); it != handed.end();)
        it = it->first == node ? handed.erase(it) : std::next(it);
}

static int was_handed(int node, const char *arg)
{
    std::lock_guard<std::mutex> hold(cblock);
    return handed.count({node, std::string(arg)}) != 0;
}

/* ---- Replies */

static int reply_text(Router *r, RouterMessage *msg, int status, const char *text)
{
    return sendreply(r, msg, status, (int)strlen(text), text);
}

/* Status 3 with the number's decimal text and its zero byte. */
static int reply_number(Router *r, RouterMessage *msg, long n)
{
    char text[24];
    int len = snprintf(text, sizeof text, "%ld", n);
    return sendreply(r, msg, ROUTER_DONE, len + 1, text);
}

/* The payload's texts: n zero-terminated texts inside its length. 0, or
 * -1 when they are not all there. */
static int payload_texts(const RouterMessage *msg, const char **out, int n)
{
    const char *p = (const char *)msg->payload, *end = p + msg->length;
    for (int i = 0; i < n; i++) {
        const char *z = p < end ? (const char *)memchr(p, 0, (size_t)(end - p)) : nullptr;
        if (!z)
            return -1;
        out[i] = p;
        p = z + 1;
    }
    return 0;
}

/* ---- Files served for other nodes */

#define NF_SELECT 3    /* 0 own handle, 1 to 3 standard input, output, error */
#define NF_APPEND 4
#define NF_NODISK 8
#define NF_OWN 0x10

struct nodefile {
    int flags;
    int fd;
};

static int nf_fd(const nodefile *f)
{
    int sel = f->flags & NF_SELECT;
    return sel ? sel - 1 : f->fd;
}

static void nf_free(nodefile *f)
{
    if ((f->flags & NF_OWN) && f->fd >= 0)
        close(f->fd);
    delete f;
}

/* Largest read answered at once; a reader may ask for less with a 4-byte
 * big-endian count as payload. */
#define SERVE_MAX 2048

static int read_want(const RouterMessage *msg)
{
    if (msg->length != 4)
        return SERVE_MAX;
    const unsigned char *p = msg->payload;
    long n = (long)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3]);
    return n > 0 && n < SERVE_MAX ? (int)n : SERVE_MAX;
}

static int32_t be32(const RouterMessage *msg)
{
    if (msg->length != 4)
        return -1;
    const unsigned char *p = msg->payload;
    return (int32_t)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) |
                     p[3]);
}

static int nf_close(Router *r, nodefile *f, RouterMessage *msg)
{
    nf_free(f);
    removestream(r, msg->kind);
    return replyheader(r, msg, ROUTER_DONE);
}

static int nf_read(Router *r, void *data, RouterMessage *msg)
{
    nodefile *f = (nodefile *)data;
    if (msg == ROUTER_CLOSING) {
        nf_free(f);
        return 0;
    }
    if (msg->code == 1)
        return nf_close(r, f, msg);
    if (msg->code == 2) {
        int32_t n = be32(msg);
        if (f->flags & NF_NODISK)
            return reply_text(r, msg, -1, "Incorrect option (syncstream).");
        if (n < 0 || lseek(nf_fd(f), n, SEEK_CUR) < 0)
            return reply_text(r, msg, -1, "Read failed (syncstream).");
        return replyheader(r, msg, ROUTER_DONE);
    }
    if (msg->code != 0)
        return reply_text(r, msg, -1, "Incorrect option (syncstream).");
    char buf[SERVE_MAX];
    ssize_t n;
    do
        n = read(nf_fd(f), buf, (size_t)read_want(msg));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return reply_text(r, msg, -1, "Read failed (syncstream).");
    return sendreply(r, msg, ROUTER_DONE, (int)n, buf);
}

static int nf_write(Router *r, void *data, RouterMessage *msg)
{
    nodefile *f = (nodefile *)data;
    if (msg == ROUTER_CLOSING) {
        nf_free(f);
        return 0;
    }
    if (msg->code == 1)
        return nf_close(r, f, msg);
    if (msg->code != 0)
        return reply_text(r, msg, -1, "Incorrect option (syncstream).");
    int fd = nf_fd(f);
    if (f->flags & NF_APPEND)
        lseek(fd, 0, SEEK_END);
    if (vljobs_writeall(fd, msg->payload, msg->length) != 0)
        return reply_text(r, msg, -1, "Write failed (syncstream).");
    return replyheader(r, msg, ROUTER_DONE);
}

/* "cb:" streams handed to the peer: the runtime's callback form. */
struct cbstream {
    TRNMcbwritefct write;
    TRNMcbreadfct read;
    void *user;
};

static int cb_serve(Router *r, void *data, RouterMessage *msg)
{
    cbstream *c = (cbstream *)data;
    if (msg == ROUTER_CLOSING) {
        delete c;
        return 0;
    }
    if (msg->code == 1) {
        delete c;
        removestream(r, msg->kind);
        return replyheader(r, msg, ROUTER_DONE);
    }
    if (msg->code != 0)
        return reply_text(r, msg, -1, "Incorrect option (syncstream).");
    if (c->read) {
        char buf[SERVE_MAX];
        int n = c->read(nullptr, c->user, buf, read_want(msg));
        if (n < 0)
            return reply_text(r, msg, -1, "Read failed (syncstream).");
        return sendreply(r, msg, ROUTER_DONE, n > SERVE_MAX ? SERVE_MAX : n, buf);
    }
    std::string text((const char *)msg->payload, msg->length);
    c->write(nullptr, c->user, text.c_str(), (int)text.size());
    return replyheader(r, msg, ROUTER_DONE);
}

/* Memory files opened for another node. The dispatcher serves them and
 * must not wait: a request on a file that someone else holds right now is
 * parked in the file's list with a copy of the message, and answered by
 * whoever lets the file go (vljobs_shmempark). */
static int shm_do(Router *r, void *data, RouterMessage *msg, int output, int *busy)
{
    *busy = 0;
    if (msg->code == 2 && !output) {
        int32_t n = be32(msg);
        if (n < 0)
            return reply_text(r, msg, -1, "Incorrect option (syncstream).");
        int rc = vljobs_shmemskip(data, n, 0);
        if (rc == -2) {
            *busy = 1;
            return 0;
        }
        if (rc != 0)
            return reply_text(r, msg, -1, "Read failed (syncstream).");
        return replyheader(r, msg, ROUTER_DONE);
    }
    if (msg->code != 0)
        return reply_text(r, msg, -1, "Incorrect option (syncstream).");
    if (output) {
        int n = vljobs_shmemwrite(data, (const char *)msg->payload, (int)msg->length, 0);
        if (n == -2) {
            *busy = 1;
            return 0;
        }
        if (n != (int)msg->length)
            return reply_text(r, msg, -1, "Write failed (syncstream).");
        return replyheader(r, msg, ROUTER_DONE);
    }
    char buf[SERVE_MAX];
    int n = vljobs_shmemread(data, buf, read_want(msg), 0);
    if (n == -2) {
        *busy = 1;
        return 0;
    }
    if (n < 0)
        return reply_text(r, msg, -1, "Read failed (syncstream).");
    return sendreply(r, msg, ROUTER_DONE, n, buf);
}

/* A parked request: the message with a payload of its own, and the link
 * toward the asker held until the answer is sent. */
struct parkedmsg {
    Router *r;
    void *open;
    int output;
    RouterMessage msg;
    std::vector<unsigned char> payload;
};

static void shm_resume(void *request, int go)
{
    parkedmsg *p = (parkedmsg *)request;
    if (go) {
        int busy = 0;
        shm_do(p->r, p->open, &p->msg, p->output, &busy);
        if (busy) /* cannot happen: the open has started on the file */
            reply_text(p->r, &p->msg, -1,
                       p->output ? "Write failed (syncstream)." : "Read failed (syncstream).");
    }
    holdanswer(p->r, &p->msg, -1);
    delete p;
}

/* 1 parked (answered later), 0 the file is free now, -1 not kept. */
static int shm_park(Router *r, void *data, RouterMessage *msg, int output)
{
    parkedmsg *p = new (std::nothrow) parkedmsg;
    if (!p)
        return -1;
    try {
        p->payload.assign(msg->payload, msg->payload + msg->length);
    } catch (const std::bad_alloc &) {
        delete p;
        return -1;
    }
    p->r = r;
    p->open = data;
    p->output = output;
    p->msg = *msg;
    p->msg.payload = p->payload.data();
    p->msg.capacity = (int32_t)p->payload.size();
    p->msg.next = nullptr;
    holdanswer(r, &p->msg, 1);
    int rc = vljobs_shmempark(data, shm_resume, p);
    if (rc != 1) {
        holdanswer(r, &p->msg, -1);
        delete p;
    }
    return rc;
}

static int shm_serve(Router *r, void *data, RouterMessage *msg, int output)
{
    if (msg == ROUTER_CLOSING) {
        vljobs_shmemclose(data);
        return 0;
    }
    if (msg->code == 1) {
        vljobs_shmemclose(data);
        removestream(r, msg->kind);
        return replyheader(r, msg, ROUTER_DONE);
    }
    for (;;) {
        int busy = 0;
        int rc = shm_do(r, data, msg, output, &busy);
        if (!busy)
            return rc;
        int parked = shm_park(r, data, msg, output);
        if (parked == 1)
            return 0;
        if (parked < 0)
            return reply_text(r, msg, -1, "Out of memory error.");
    }
}

static int shm_read(Router *r, void *data, RouterMessage *msg) { return shm_serve(r, data, msg, 0); }
static int shm_write(Router *r, void *data, RouterMessage *msg) { return shm_serve(r, data, msg, 1); }

/* "vcmd:" answers of an instance: one line, served from memory. Only the
 * model-property form is known: eval-t@<model id> .:getmodprop(<property>),
 * for a model loaded in this process. */
struct lineread {
    std::string text;
    size_t pos;
};

static int line_serve(Router *r, void *data, RouterMessage *msg)
{
    lineread *l = (lineread *)data;
    if (msg == ROUTER_CLOSING) {
        delete l;
        return 0;
    }
    if (msg->code == 1) {
        delete l;
        removestream(r, msg->kind);
        return replyheader(r, msg, ROUTER_DONE);
    }
    if (msg->code != 0)
        return reply_text(r, msg, -1, "Incorrect option (syncstream).");
    size_t n = l->text.size() - l->pos;
    size_t want = (size_t)read_want(msg);
    if (n > want)
        n = want;
    int rc = sendreply(r, msg, ROUTER_DONE, (int)n, l->text.data() + l->pos);
    l->pos += n;
    return rc;
}

static lineread *open_vcmd(const char *arg)
{
    int id = 0, prop = 0, end = 0;
    if (sscanf(arg, "eval-t@%d .:getmodprop(%d)%n", &id, &prop, &end) != 2 || end <= 0 ||
        arg[end] != 0 || id <= 0)
        return nullptr;
    TRNMmodel *m = TRNMfindmod(nullptr, id);
    if (!m)
        return nullptr;
    std::string value = vljobs_proptext(nullptr, m, prop), line = "\"";
    for (char ch : value) {
        if (ch == '\n' || ch == '\r')
            ch = ' ';
        if (ch == '"' || ch == '\\')
            line += '\\';
        line += ch;
    }
    line += "\"\n";
    return new lineread{line, 0};
}

/* The driver prefix of a name as a peer gives it: the text before the first
 * ':' at index 2 or later (a one-letter prefix is a drive letter). */
static std::string prefix_of(const char *name, const char **arg)
{
    if (name[0] == ':') {
        *arg = name + 1;
        return "";
    }
    const char *colon = strchr(name + (name[0] && name[1] ? 2 : 0), ':');
    if (!colon || !name[0] || !name[1]) {
        *arg = name;
        return "";
    }
    *arg = colon + 1;
    return std::string(name, (size_t)(colon - name));
}

static int parse_long(const char *s, long *out)
{
    char *end = nullptr;
    errno = 0;
    long v = strtol(s, &end, 0);
    if (end == s || *end || errno)
        return -1;
    *out = v;
    return 0;
}

/* A plain or "tmp:" file through this process's path restrictions. */
static int check_path(const char *name, int write, char *out, int size, int peer)
{
    if (peer)
        return vljobs_peerpath(name, write, out, size);
    return TRNMpathcheck(name, out, size, write ? TRNM_PATH_WRITE : TRNM_PATH_READ);
}

static nodefile *open_plain(const char *name, int mode, const char **why, int peer)
{
    char checked[1024];
    int output = (mode & VLF_WRITE) != 0;
    if (check_path(name, output, checked, sizeof checked, peer) != 0) {
        *why = "Failed to open file.";
        return nullptr;
    }
    int flags = O_CLOEXEC | O_NOCTTY;
    if (!output)
        flags |= O_RDONLY;
    else if (mode & VLF_APPEND)
        flags |= O_WRONLY | O_CREAT | O_APPEND;
    else
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    int fd = open(checked, flags, 0666);
    if (fd < 0) {
        *why = "Failed to open file.";
        return nullptr;
    }
    struct stat st;
    nodefile *f = new nodefile{NF_OWN, fd};
    if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode))
        f->flags |= NF_NODISK;
    else if (output && (mode & VLF_APPEND))
        f->flags |= NF_APPEND;
    if ((mode & VLF_DELETE) &&
        (output || check_path(name, 1, checked, sizeof checked, peer) == 0))
        unlink(checked);
    return f;
}

static nodefile *open_sysfd(const char *arg, int mode, const char **why)
{
    long n;
    if (parse_long(arg, &n) != 0 || n < 0 || n > 2) {
        *why = "Failed to open file.";
        return nullptr;
    }
    nodefile *f = new nodefile{(int)n + 1, -1};
    struct stat st;
    if (fstat((int)n, &st) == 0 && !S_ISREG(st.st_mode))
        f->flags |= NF_NODISK;
    else if (mode & VLF_APPEND)
        f->flags |= NF_APPEND;
    return f;
}

static cbstream *open_cb(int node, const char *arg, int mode)
{
    if (!was_handed(node, arg))
        return nullptr;
    unsigned long fn = 0, user = 0;
    char extra;
    int n = sscanf(arg, "%lx/%lx%c", &fn, &user, &extra);
    if (n < 1 || n > 2 || fn == 0 || fn == ~0ul)
        return nullptr;
    cbstream *c = new cbstream{};
    if (mode & VLF_WRITE)
        c->write = (TRNMcbwritefct)fn;
    else
        c->read = (TRNMcbreadfct)fn;
    c->user = (void *)user;
    return c;
}

nodefile *vljobs_openlocal(const char *name, int mode, const char **why)
{
    const char *arg = nullptr;
    std::string drv = prefix_of(name, &arg);
    *why = "Failed to open file.";
    if (drv == "sysfd")
        return open_sysfd(arg, mode, why);
    if (drv == "tmp" || drv.empty())
        return open_plain(drv.empty() ? arg : name, mode, why, 0);
    *why = "driver not supported";
    return nullptr;
}

int vljobs_localfd(nodefile *f) { return nf_fd(f); }
int vljobs_localdisk(nodefile *f) { return !(f->flags & NF_NODISK); }
void vljobs_closelocal(nodefile *f) { nf_free(f); }

static void open_for_node(Router *r, RouterMessage *msg)
{
    const char *texts[2];
    long mode;
    if (payload_texts(msg, texts, 2) != 0 || parse_long(texts[0], &mode) != 0) {
        reply_text(r, msg, -1, "Missing parameters");
        return;
    }
    std::string name(texts[1]);
    distlog(4, r, "Openning <%s> for node %d\n", name.c_str(), msg->source);
    const char *arg = nullptr;
    std::string drv = prefix_of(name.c_str(), &arg);
    const char *why = "Failed to open file.";
    RouterStreamFn fn = nullptr;
    void *rec = nullptr;
    if (drv == "sysfd") {
        rec = open_sysfd(arg, (int)mode, &why);
        fn = (mode & VLF_WRITE) ? nf_write : nf_read;
    } else if (drv == "cb") {
        rec = open_cb(msg->source, arg, (int)mode);
        fn = cb_serve;
    } else if (drv == "tmp" || drv.empty()) {
        rec = open_plain(drv.empty() ? arg : name.c_str(), (int)mode, &why, 1);
        fn = (mode & VLF_WRITE) ? nf_write : nf_read;
    } else if (drv == "vcmd" && childRouter && !(mode & VLF_WRITE)) {
        rec = open_vcmd(arg);
        fn = line_serve;
    } else if (drv == "shmem") {
        int code = 0;
        const char *text = nullptr;
        rec = vljobs_shmemopen((int)mode, arg, &code, &text);
        why = text && *text ? text : "Failed to open file.";
        fn = (mode & VLF_WRITE) ? shm_write : shm_read;
    } else {
        std::string text = "driver `" + drv + "' not supported";
        reply_text(r, msg, -1, text.c_str());
        return;
    }
    if (!rec) {
        reply_text(r, msg, -1, why);
        return;
    }
    int number = newstream(r, msg->source, fn, rec);
    if (number <= 0) {
        if (fn == cb_serve)
            delete (cbstream *)rec;
        else if (fn == line_serve)
            delete (lineread *)rec;
        else if (fn == shm_read || fn == shm_write)
            vljobs_shmemclose(rec);
        else
            nf_free((nodefile *)rec);
        reply_text(r, msg, -1, "Failed to create the stream.");
        return;
    }
    reply_number(r, msg, number);
}

/* ---- System information */

static int sysinfo(int bits, char *buf, int size)
{
    struct utsname u;
    if (uname(&u) != 0)
        memset(&u, 0, sizeof u);
    std::string out;
    auto item = [&](const std::string &s) { out += s + ", "; };
    if (bits & 1)
        item(u.sysname);
    if (bits & 2)
        item(u.release);
    if (bits & 4)
        item(std::string("Build ") + u.version);
    if (bits & 8)
        item(strstr(u.machine, "64") ? "x64" : "x86");
    if (bits & 0x10)
        item("32bit");
    if (bits & 0x20) {
        char host[64] = "";
        gethostname(host, sizeof host - 1);
        item(std::string(host).substr(0, 15));
    }
    if (!out.empty())
        out.resize(out.size() - 2);
    snprintf(buf, (size_t)size, "%s", out.c_str());
    return (int)strlen(buf) + 1;
}

static void answer_sysinfo(Router *r, RouterMessage *msg)
{
    if (msg->length == 0) {
        reply_text(r, msg, -1, "Missing parameters");
        return;
    }
    /* The item bits as text: copied and cut inside a buffer of their own,
     * never terminated in place past the payload. */
    char text[32];
    size_t n = msg->length < sizeof text - 1 ? msg->length : sizeof text - 1;
    memcpy(text, msg->payload, n);
    text[n] = 0;
    long bits = strtol(text, nullptr, 0);
    char info[512];
    int len = sysinfo((int)(bits < 0 ? -bits : bits), info, sizeof info);
    sendreply(r, msg, ROUTER_DONE, len, info);
}

/* ---- Deleting a file for another node */

static void delete_for_node(Router *r, RouterMessage *msg)
{
    const char *name;
    if (msg->length == 0 || payload_texts(msg, &name, 1) != 0) {
        reply_text(r, msg, -1, "Missing parameters");
        return;
    }
    const char *arg;
    std::string drv = prefix_of(name, &arg);
    int result = 4;
    char checked[1024];
    if (drv.empty() || drv == "tmp") {
        if (vljobs_peerpath(drv.empty() ? arg : name, 1, checked, sizeof checked) != 0)
            result = 1;
        else
            result = unlink(checked) == 0 ? 0 : (errno == ENOENT ? 1 : 4);
    }
    if (result == 0)
        replyheader(r, msg, ROUTER_DONE);
    else {
        char text[8];
        int len = snprintf(text, sizeof text, "%d", result);
        sendreply(r, msg, -1, len + 1, text);
    }
}

/* ---- Moving a file for another node: driver, source and destination */

static void move_for_node(Router *r, RouterMessage *msg)
{
    const char *t[3];
    if (msg->length == 0 || payload_texts(msg, t, 3) != 0) {
        reply_text(r, msg, -1, "Missing parameters");
        return;
    }
    int result;
    if (!*t[0]) {
        char src[1024], dst[1024];
        if (vljobs_peerpath(t[1], 1, src, sizeof src) != 0)
            result = 1;
        else if (vljobs_peerpath(t[2], 1, dst, sizeof dst) != 0)
            result = 2;
        else {
            unlink(dst);
            result = rename(src, dst) == 0 ? 0 : 3;
        }
    } else if (strcmp(t[0], "shmem") == 0) {
        result = *t[2] ? vljobs_shmemmove(t[1], t[2]) : 2;
    } else {
        result = 1;
    }
    if (result == 0)
        replyheader(r, msg, ROUTER_DONE);
    else {
        char text[8];
        int len = snprintf(text, sizeof text, "%d", result);
        sendreply(r, msg, -1, len + 1, text);
    }
}

/* ---- The handler */

static void stop_for_node(Router *r, RouterMessage *msg);
static void end_node(Router *r);

int vljobs_nodecmd(Router *r, void *extra, RouterMessage *msg)
{
    extrafct fn = (extrafct)extra;
    if (!msg) {
        if (fn)
            fn(nullptr, 0);
        return 0;
    }
    if (msg == ROUTER_CLOSING) {
        if (fn)
            fn(ROUTER_CLOSING, isdetached(r));
        end_node(r);
        return 0;
    }
    distlog(4, r, "Received command %d from %d\n", msg->code, msg->source);
    if (fn && !isdetached(r) && fn(msg, 0) == 0)
        return 0;
    switch (msg->code) {
    case 2: open_for_node(r, msg); break;
    case 7: stop_for_node(r, msg); break;
    case 9: answer_sysinfo(r, msg); break;
    case 10: delete_for_node(r, msg); break;
    case 11: move_for_node(r, msg); break;
    default: reply_text(r, msg, -1, "Unknown command."); break;
    }
    return 0;
}

/* ---- Entries for the instance program */

int vljobs_startnode(int readfd, int writefd, int flags, void *extra)
{
    {
        std::lock_guard<std::mutex> hold(routerlock);
        if (theRouter || childRouter)
            return 1;
        childRouter = 1;
    }
    {
        std::lock_guard<std::mutex> hold(runnerslock);
        nodeended = 0;
    }
    Router *started = nullptr;
    int rc = startchild(readfd, writefd, flags & 1, vljobs_nodecmd, extra, &theRouter);
    (void)started;
    join_runners_from(RUNNER_ENDING);
    std::lock_guard<std::mutex> hold(routerlock);
    theRouter = nullptr;
    childRouter = 0;
    return rc == 0 ? 0 : 2;
}

void vljobs_nodeprintf(int level, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    distprintf(level, theRouter, fmt, args);
    va_end(args);
}

int vljobs_reply(RouterMessage *query, int status, int length, const char *text)
{
    Router *r = theRouter;
    return r ? sendreply(r, query, status, length, text) : -1;
}

void vljobs_openvia(RouterMessage *query, int, int, int, const char *text)
{
    char buf[160];
    snprintf(buf, sizeof buf, "module '%.100s' not loaded or not supported", text ? text : "");
    vljobs_reply(query, -1, (int)strlen(buf), buf);
}

/* ---- Runs asked for by another node */

struct runjob {
    Router *router;    /* the node's router, used only while node_take holds */
    RouterMessage msg; /* the query's header, kept for the answer */
    TRNMmodel *model;
    int32_t id, asker, stream;
    std::string params;
    runnerthread *self;
    uint32_t startmark; /* the model's count of runs begun before this run */
    int32_t stopask;    /* a stop asked before the run began (jobslock) */
};

/* The runs asked for by other nodes that are not over yet: a stop that
 * comes while one is still starting must reach it. */
static std::mutex jobslock;
static std::vector<runjob *> livejobs;

static void forget_job(runjob *job)
{
    std::lock_guard<std::mutex> hold(jobslock);
    for (size_t i = 0; i < livejobs.size(); i++) {
        if (livejobs[i] == job) {
            livejobs.erase(livejobs.begin() + (long)i);
            break;
        }
    }
}

/* The live run of the model, marked to stop: 1 with its mark, else 0. */
static int mark_stop(TRNMmodel *model, uint32_t *mark)
{
    std::lock_guard<std::mutex> hold(jobslock);
    for (runjob *job : livejobs) {
        if (job->model == model) {
            job->stopask = 1;
            *mark = job->startmark;
            return 1;
        }
    }
    return 0;
}

static int job_lives(TRNMmodel *model)
{
    std::lock_guard<std::mutex> hold(jobslock);
    for (runjob *job : livejobs)
        if (job->model == model)
            return 1;
    return 0;
}

/* Command 7: stops the model's run. The runtime takes a stop request only
 * once a run has begun (its start clears the requests), so a run that is
 * still starting keeps the request: its runner does not begin it, or this
 * waits, a bounded number of steps, until the runtime counts it begun. */
static void stop_for_node(Router *r, RouterMessage *msg)
{
    const char *texts[1];
    long id = 0;
    TRNMmodel *model = nullptr;
    if (payload_texts(msg, texts, 1) == 0 && parse_long(texts[0], &id) == 0 && id > 0)
        model = TRNMfindmod(nullptr, (int)id);
    if (!model) {
        reply_text(r, msg, -1, "Model not found.");
        return;
    }
    uint32_t mark = 0;
    int live = mark_stop(model, &mark);
    for (int step = 0; live && step < VLJOBS_STOPROUNDS * VLJOBS_STOPSTEP_MS; step++) {
        if (vlrunstarts(model) != mark)
            break;
        usleep(1000);
        live = job_lives(model);
    }
    if (TRNMisrunmod(model))
        TRNMtermrunmod(model);
    reply_number(r, msg, 0);
}

#define SHM_PARMS 0x40000041 /* binary, silent, the module's internal name */

/* The parameters that the asker stored in a memory file of this node:
 * "!parms-a-b-c/length", length counting the text's NUL. Fewer bytes than
 * stated, no length or no file: no parameters. */
static std::string stored_params(const std::string &ref)
{
    size_t slash = ref.find('/');
    if (slash == std::string::npos)
        return "";
    std::string name = ref.substr(0, slash);
    long stated = 0;
    if (parse_long(ref.c_str() + slash + 1, &stated) != 0 || stated <= 0)
        return "";
    int code = 0;
    const char *why = nullptr;
    void *o = vljobs_shmemopen(SHM_PARMS, name.c_str(), &code, &why);
    if (!o)
        return "";
    /* Read in parts, so that what is kept is bounded by what the file
     * holds, not by the stated length. */
    std::string got;
    char part[4096];
    while ((long)got.size() < stated) {
        long want = stated - (long)got.size();
        int n = vljobs_shmemread(o, part, want < (long)sizeof part ? (int)want : (int)sizeof part, 1);
        if (n <= 0)
            break;
        got.append(part, (size_t)n);
    }
    vljobs_shmemclose(o);
    vljobs_shmemremove(name.c_str());
    if ((long)got.size() < stated)
        return "";
    size_t end = got.find('\0');
    return end == std::string::npos ? got : got.substr(0, end);
}

static void runner_main(void *arg)
{
    runjob *job = (runjob *)arg;
    Router *r = job->router;
    if (job->params.compare(0, 7, "!parms-") == 0)
        job->params = stored_params(job->params);
    if (node_take()) {
        distlog(4, r, "Start model %p(%d) %d/%d <%s>\n", (void *)job->model, job->id,
                job->asker, job->stream, job->params.c_str());
        node_release();
    }
    vljobs_runctx rc = {nullptr, job->asker, job->msg.source, job->stream};
    int stopped;
    {
        std::lock_guard<std::mutex> hold(jobslock);
        stopped = job->stopask; /* asked before the run began: not begun */
    }
    plat_tls_set(vljobs_tlsslot, &rc);
    int exitcode = 0;
    int status = stopped ? VLJOBS_RUN_STOPPED : TRNMrunmod(job->model, &exitcode, job->params.c_str());
    plat_tls_set(vljobs_tlsslot, nullptr);
    forget_job(job);
    if (!node_take()) {
        /* The node ended while the run went on: its router is gone and
         * nobody waits for the answer. */
        runnerthread *self = job->self;
        delete job;
        runner_state(self, RUNNER_FINISHED);
        return;
    }
    distlog(4, r, "End model %p=>%d/%d\n", (void *)job->model, status, exitcode);
    if (isdetached(r)) {
        /* This node left its parent's tree: nobody waits for an answer,
         * and the router's end lets the instance program finish. The
         * node's end waits until this runner lets the router go, so the
         * stop request may still use it. */
        TRNMunloadmod(job->model);
        holdanswer(r, &job->msg, -1);
        runnerthread *self = job->self;
        delete job;
        runner_state(self, RUNNER_ENDING);
        stoprouter(r);
        node_release();
        return;
    }
    char text[24];
    int len = snprintf(text, sizeof text, "%d", status == 0 ? exitcode : status);
    sendreply(r, &job->msg, status == 0 ? ROUTER_DONE : -1, len + 1, text);
    holdanswer(r, &job->msg, -1);
    node_release();
    runnerthread *self = job->self;
    delete job;
    runner_state(self, RUNNER_FINISHED);
}

void vljobs_runrequest(RouterMessage *query)
{
    Router *r = theRouter;
    if (!r || !query)
        return;
    const char *texts[4];
    int nb = payload_texts(query, texts, 4) == 0 ? 4 : (payload_texts(query, texts, 3) == 0 ? 3 : 0);
    long id = 0, asker = 0, stream = 0;
    if (nb < 3 || parse_long(texts[0], &id) != 0 || parse_long(texts[1], &asker) != 0 ||
        parse_long(texts[2], &stream) != 0) {
        reply_text(r, query, -1, "Missing parameters");
        return;
    }
    /* The model id comes from the peer: it must name a model loaded here. */
    TRNMmodel *model = id > 0 ? TRNMfindmod(nullptr, (int)id) : nullptr;
    if (!model) {
        reply_text(r, query, -1, "Model not found.");
        return;
    }
    if (TRNMisrunmod(model)) {
        reply_text(r, query, -1, "Model is running.");
        return;
    }
    runjob *job = new runjob{};
    job->router = r;
    job->msg = *query;
    job->msg.payload = nullptr;
    job->msg.length = 0;
    job->msg.capacity = 0;
    job->msg.next = nullptr;
    job->model = model;
    job->id = (int32_t)id;
    job->asker = (int32_t)asker;
    job->stream = (int32_t)stream;
    if (nb == 4)
        job->params = texts[3];
    job->startmark = vlrunstarts(model);
    holdanswer(r, &job->msg, 1);
    join_runners_from(RUNNER_FINISHED);
    runnerthread *self = new runnerthread{};
    job->self = self;
    std::lock_guard<std::mutex> hold(routerlock);
    {
        std::lock_guard<std::mutex> hold(jobslock);
        livejobs.push_back(job);
    }
    if (plat_thread_start(&self->thread, runner_main, job) != 0) {
        forget_job(job);
        holdanswer(r, &job->msg, -1);
        delete job;
        delete self;
        reply_text(r, query, -1, "Cannot start a new thread to run model.");
        return;
    }
    std::lock_guard<std::mutex> keep(runnerslock);
    runners.push_back(self);
}

/* ---- The end of an instance's node */

/* Asks every run that other nodes started here to stop, also one that is
 * still starting (its runner then does not begin it). */
static void stop_live_jobs()
{
    std::vector<TRNMmodel *> models;
    {
        std::lock_guard<std::mutex> hold(jobslock);
        for (runjob *job : livejobs) {
            job->stopask = 1;
            models.push_back(job->model);
        }
    }
    for (TRNMmodel *model : models)
        if (TRNMisrunmod(model))
            TRNMtermrunmod(model);
}

static int runners_still_running()
{
    std::lock_guard<std::mutex> hold(runnerslock);
    for (runnerthread *t : runners)
        if (t->state == RUNNER_RUNNING)
            return 1;
    return 0;
}

/* On the dispatcher thread once it has left its loop: the links are down
 * and the questions on them failed, so a run waiting for its parent wakes
 * and ends. The router is no longer handed out; the runs still going are
 * asked to stop and given a bounded time to end; from then on no runner
 * touches the router, and the end waits for those still using it (their
 * last answers, on links that are down, do not wait), so that the router
 * is freed only after its last use. A run that does not end in time is
 * left to the process's exit, as a run still inside its model. */
static void end_node(Router *r)
{
    {
        std::lock_guard<std::mutex> hold(routerlock);
        if (!childRouter || theRouter != r)
            return;
        theRouter = nullptr;
    }
    for (int step = 0; step < VLJOBS_STOPROUNDS && runners_still_running(); step++) {
        stop_live_jobs();
        usleep(VLJOBS_STOPSTEP_MS * 1000);
    }
    std::unique_lock<std::mutex> hold(runnerslock);
    nodeended = 1;
    nodeidle.wait(hold, [] { return nodeusers == 0; });
}
