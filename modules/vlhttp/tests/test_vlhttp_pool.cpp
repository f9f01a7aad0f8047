/*
 * The client's connection pool against the end of its model: the module's
 * reset (what ends a model and what an unload runs) frees a context while
 * the process-wide expiry thread is closing a connection it has just taken
 * out of that context's pool. The test's transport holds the expiry thread
 * inside that close (in the first operation the close makes on the
 * connection) until the reset has freed the context, then lets it finish:
 * a close that still reads the context fails under the address and thread
 * checkers every time. The module, registered with the runtime, is driven
 * through its own service table, as the runtime drives it.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "httpfixture.h"
#include "vlhttp_client.h"

namespace {

/* Where the expiry thread is held and what it has done. */
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool armed = false;    /* the next close is held */
    bool entered = false;  /* the expiry thread is inside the close */
    bool released = false; /* it may go on */
    bool closed = false;   /* the connection's handle was closed */
};

int held_sock(void *h)
{
    Gate *g = (Gate *)h;
    std::unique_lock<std::mutex> l(g->m);
    if (g->armed && !g->entered) {
        g->entered = true;
        g->cv.notify_all();
        g->cv.wait(l, [g] { return g->released; });
    }
    return -1;
}

void marked_close(void *h)
{
    Gate *g = (Gate *)h;
    std::lock_guard<std::mutex> l(g->m);
    g->closed = true;
    g->cv.notify_all();
}

int no_send(void *, const void *, int, int64_t) { return -1; }
int no_recv(void *, void *, int, int64_t) { return -1; }
const char *no_text(void *) { return ""; }
void no_close(void *) {}

const vlhttp_transport gated_ops = {no_send, no_recv, held_sock, no_text, marked_close, no_close};

class HttpPool : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vljobs", vljobs_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlsystem", vlsystem_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlhttp", vlhttp_init), 0);
    }
};

/* The registered module's entry of a service code (its description, as
 * the runtime first read it). */
void *service(int code)
{
    int interver = 0, libver = 0;
    TRNMdsointer *interf = nullptr;
    if (vlhttp_init(nullptr, &interver, &libver, &interf) != 0 || !interf)
        return nullptr;
    for (int i = 0; i < interf->nbserv; i++)
        if (interf->services[i].code == code)
            return interf->services[i].value;
    return nullptr;
}

typedef void *(*reset_fct)(TRNMcontext *, void *, int);

/* A pooled connection of c, already due when it is kept. */
vlhttp_conn *due_conn(vlhttp_ctx *c, Gate *g)
{
    vlhttp_conn *k = new vlhttp_conn{};
    k->owner = c;
    k->host = "127.0.0.1";
    k->port = 8080;
    k->handle = g;
    k->ops = gated_ops;
    return k;
}

bool wait_for(Gate &g, bool Gate::*flag)
{
    std::unique_lock<std::mutex> l(g.m);
    return g.cv.wait_for(l, std::chrono::seconds(30), [&] { return g.*flag; });
}

void release(Gate &g)
{
    std::lock_guard<std::mutex> l(g.m);
    g.released = true;
    g.cv.notify_all();
}

/* With and without the trace of closed connections (http_debug), which is
 * what the close reads of the model's settings. */
TEST_F(HttpPool, ResetWhileTheExpiryThreadClosesAConnection)
{
    reset_fct reset = (reset_fct)service(TRNM_SRV_RESET);
    ASSERT_TRUE(reset);
    /* the gates outlive the expiry thread, which ends with the runtime */
    static Gate gates[2];
    int debugs[2] = {-1, 1};
    for (int i = 0; i < 2; i++) {
        int debug = debugs[i];
        SCOPED_TRACE("http_debug " + std::to_string(debug));
        Gate &g = gates[i];
        vlhttp_ctx *c = new vlhttp_ctx;
        c->expire = 0;
        c->debug = debug;
        vlhttp_poolreg(c);
        vlhttp_conn *k = due_conn(c, &g);
        vlhttp_saveconn(&k, 0); /* starts the expiry thread */
        {
            std::lock_guard<std::mutex> l(g.m);
            g.armed = true;
        }
        bool held = wait_for(g, &Gate::entered);
        EXPECT_TRUE(held) << "the expiry thread took no connection";
        if (!held)
            release(g); /* else the reset's own close would wait */
        /* the model ends while its connection is being closed */
        EXPECT_EQ(reset(nullptr, c, 0), nullptr);
        release(g);
        EXPECT_TRUE(wait_for(g, &Gate::closed)) << "the taken connection was not closed";
    }
}

} // namespace
