/*
 * Model records and the model list: numbering and list order, lookup by
 * name and number with its messages, properties, stop and termination
 * requests, the reset to the loaded state (modules, type table, memories,
 * dictionary), unloading (refused while running, monitor event 2, module
 * uses dropped) and the unloading of every model at shut-down.
 */
#include "modelfixture.h"
#include "vlloader.h"
#include "vltypetab.h"

#include <algorithm>
#include <random>
#include <vector>

using namespace modeltest;

namespace {

std::vector<int> list_numbers()
{
    std::vector<int> v;
    for (TRNMmodel *m = TRNMgetnextmod(nullptr); m; m = TRNMgetnextmod(m))
        v.push_back(m->number);
    return v;
}

class ModelList : public ModelTest {};

TEST_F(ModelList, NumbersFillTheSmallestGapAndKeepDecreasingOrder)
{
    TRNMmodel *a = make_model("a");
    TRNMmodel *b = make_model("b");
    TRNMmodel *c = make_model("c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->number, 1);
    EXPECT_EQ(b->number, 2);
    EXPECT_EQ(c->number, 3);
    EXPECT_EQ(list_numbers(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(TRNMunloadmod(b), 0);
    EXPECT_EQ(list_numbers(), (std::vector<int>{3, 1}));
    TRNMmodel *d = make_model("d");
    EXPECT_EQ(d->number, 2);
    EXPECT_EQ(TRNMgetnextmod(c), d);
    EXPECT_EQ(TRNMgetnextmod(d), a);
    EXPECT_EQ(TRNMunloadmod(c), 0);
    EXPECT_EQ(make_model("e")->number, 3);
    EXPECT_EQ(TRNMgetnextmod(nullptr)->number, 3);
}

/* Random loads and unloads, some models listed under a number of their
 * own (as a replacing model takes over the number of the one it
 * replaces): every new model gets the smallest number from 1 up that no
 * listed model has, and the list stays in decreasing order. */
TEST_F(ModelList, RandomLoadsAndUnloadsTakeTheSmallestFreeNumber)
{
    std::mt19937 rng(4417);
    std::vector<TRNMmodel *> listed;
    auto used = [&](int n) {
        for (TRNMmodel *m : listed)
            if (m->number == n)
                return true;
        return false;
    };
    for (int step = 0; step < 600; step++) {
        int what = (int)(rng() % 10);
        if (what < 4 && !listed.empty()) {
            size_t k = rng() % listed.size();
            ASSERT_EQ(TRNMunloadmod(listed[k]), 0);
            listed.erase(listed.begin() + (long)k);
            continue;
        }
        if (what == 4) {
            int n = 1 + (int)(rng() % 40);
            if (used(n))
                continue;
            TRNMmodel *m = vlnewmodelrec();
            ASSERT_NE(m, nullptr);
            m->name = vlfindword(&m->dict, "given", 0)->name;
            setloadmark(m);
            vl_dblock();
            vllinkmodelas(m, n);
            vl_dbunlock();
            listed.push_back(m);
            continue;
        }
        int want = 1;
        while (used(want))
            want++;
        TRNMmodel *m = make_model("m");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->number, want) << "step " << step;
        listed.push_back(m);
        std::vector<int> order = list_numbers();
        EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())) << "step " << step;
    }
}

TEST_F(ModelList, FindByNameThenNumberWithMessages)
{
    TRNMmodel *a = make_model("alpha");
    TRNMmodel *b = make_model("beta");
    EXPECT_EQ(TRNMfindmod("beta", -1), b);
    EXPECT_EQ(TRNMfindmod(nullptr, 1), a);
    EXPECT_EQ(TRNMfindmod("nosuch", 2), b); /* a name not found falls back to the number */
    TRNMmodel *r = a;
    std::string out = capture_stderr([&] { r = TRNMfindmod(nullptr, 5); });
    EXPECT_EQ(r, nullptr);
    EXPECT_NE(out.find("Model number 5 does not exist"), std::string::npos) << out;
    out = capture_stderr([&] { r = TRNMfindmod("gamma", -1); });
    EXPECT_EQ(r, nullptr);
    EXPECT_NE(out.find("Model `gamma' does not exist"), std::string::npos) << out;
}

TEST_F(ModelList, Properties)
{
    TRNMmodel *m = make_model("named");
    m->declname = "decl";
    m->version = 2003004;
    m->comptime = 1700000000;
    m->secflags = VLSEC_SIGBLOCK | VLSEC_VERIFIED;
    struct {
        int code;
        uintptr_t want;
    } cases[] = {
        {0, (uintptr_t)m->declname}, {1, 1}, {2, 2003004}, {7, 1700000000},
        {11, 6}, {12, (uintptr_t)m->sigid}, {13, 6}, {15, (uintptr_t)m->name}};
    for (auto &c : cases) {
        uintptr_t v = 0;
        EXPECT_EQ(TRNMgetmodprop(m, c.code, &v), 0) << c.code;
        EXPECT_EQ(v, c.want) << c.code;
    }
    m->nbtypes = 2;
    uintptr_t v = 0;
    EXPECT_EQ(TRNMgetmodprop(m, 13, &v), 0);
    EXPECT_EQ(v, 11u);
    EXPECT_EQ(TRNMgetmodprop(m, 5, &v), 0);
    EXPECT_GT(v, sizeof(TRNMmodel));
    for (int code : {6, 8, 9, 10, 14, 16, -1}) {
        v = 77;
        EXPECT_EQ(TRNMgetmodprop(m, code, &v), 1) << code;
        EXPECT_EQ(v, 77u);
    }
}

TEST_F(ModelList, StopAndTerminationRequestsOnlyWhileRunning)
{
    TRNMmodel *m = make_model("s");
    TRNMstoprunmod(m);
    TRNMtermrunmod(m);
    EXPECT_EQ(m->stopreq, 0);
    EXPECT_EQ(m->termreq, 0);
    EXPECT_EQ(TRNMisrunmod(m), 0);
    int during = -1, after_stop = -1, term = -1;
    body() = [&](TRNMcontext *, uint32_t *, vlcell *, int) {
        during = TRNMisrunmod(m);
        TRNMstoprunmod(m);
        after_stop = TRNMisrunmod(m);
        TRNMtermrunmod(m); /* a stop was already asked: nothing more */
        term = m->termreq;
        return 128;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 128);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(after_stop, 0);
    EXPECT_EQ(term, 0);
}

/* ---- Reset and unload */

struct ModCalls {
    std::vector<int> order;
    std::vector<int> versions;
    std::vector<TRNMcontext *> ctxs;
};
ModCalls g_calls;

void *reset0(TRNMcontext *ctx, void *modctx, int version)
{
    g_calls.order.push_back(0);
    g_calls.versions.push_back(version);
    g_calls.ctxs.push_back(ctx);
    return modctx;
}

void *reset1(TRNMcontext *ctx, void *modctx, int version)
{
    g_calls.order.push_back(1);
    g_calls.versions.push_back(version);
    g_calls.ctxs.push_back(ctx);
    return modctx;
}

TEST_F(ModelList, ResetReturnsToTheLoadedState)
{
    TRNMmodel *m = make_model("r");
    give_modules(m, 3);
    m->resetfcts[0] = reset0;
    m->resetfcts[1] = reset1;
    m->reqver[0] = 1000;
    m->reqver[1] = 2000;
    int c0, c1;
    m->dsoctx[0] = &c0;
    m->dsoctx[1] = &c1;
    m->dsoctx[2] = &c1; /* no reset service: only forgotten */
    /* Two type entries: an array type (definition word & 0x1f000 == 0x2000)
     * and a set; the reset clears the array type's cache only. */
    m->nbtypes = 2;
    m->typetable = (uint32_t *)vlallocmem(&m->own, 2 * sizeof(vltypeentry), 1);
    vltypeentry *types = vltypeentries(m);
    int cache0, cache1;
    types[0].typeword = 0x2000 | 0x40000;
    types[0].cache = &cache0;
    types[1].typeword = 0x3000;
    types[1].cache = &cache1;
    m->globlen = 16;
    m->globals = vlallocmem(&m->own, 16, 0);
    memset(m->globals, 0xab, 16);
    m->nbpbtypes = 2;
    m->curprobs = (void **)vlallocmem(&m->own, 2 * sizeof(void *), 1);
    setloadmark(m);
    /* What a run leaves behind. */
    void *mark = vlnextmemblk(&m->own, nullptr);
    vlallocmem(&m->own, 100, 0);
    vlallocmem(&m->valmem1, 100, 0);
    htentry *w = vlfindword(&m->dict, "runword", 1);
    ASSERT_NE(w, nullptr);
    m->curprobs[1] = &c0;
    m->randstate = &c0;
    m->locsymbs = &c0;
    m->dsopars[2] = (vlrunpar *)&c0;
    g_calls = ModCalls();

    TRNMresetmod(m);
    EXPECT_EQ(g_calls.order, (std::vector<int>{1, 0})); /* module order 2, 1, 0 */
    EXPECT_EQ(g_calls.versions, (std::vector<int>{2000, 1000}));
    ASSERT_EQ(g_calls.ctxs.size(), 2u);
    EXPECT_NE(g_calls.ctxs[0], nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(m->dsoctx[i], nullptr);
        EXPECT_EQ(m->dsopars[i], nullptr);
    }
    EXPECT_EQ(m->running, nullptr);
    EXPECT_EQ(vltypeentries(m)[0].cache, nullptr);
    EXPECT_EQ(vltypeentries(m)[1].cache, (void *)&cache1);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(((unsigned char *)m->globals)[i], 0);
    EXPECT_EQ(m->curprobs[1], nullptr);
    EXPECT_EQ(m->randstate, nullptr);
    EXPECT_EQ(m->locsymbs, nullptr);
    EXPECT_EQ(vlnextmemblk(&m->own, nullptr), mark);
    EXPECT_EQ(vlsizememan(&m->valmem1), 0u);
    EXPECT_EQ(vlfindword(&m->dict, "runword", VLLEV_LOOKUP), nullptr);
    EXPECT_NE(vlfindword(&m->dict, "!zoumai", VLLEV_LOOKUP), nullptr);
    EXPECT_NE(vlfindword(&m->dict, "r", VLLEV_LOOKUP), nullptr);
}

std::vector<std::string> g_closed;
void record_close(const char *name)
{
    g_closed.push_back(name);
}
int no_number(const char *, int)
{
    return -1;
}
const vlmodelmodops k_closeops = {no_number, record_close, nullptr};

struct MonitorLog {
    std::vector<int> events;
    std::vector<void *> args;
};

int log_monitor(void *data, int event, void *arg, int size)
{
    MonitorLog *log = (MonitorLog *)data;
    log->events.push_back(event);
    log->args.push_back(arg);
    EXPECT_GE(size, 4);
    return 0;
}

TEST_F(ModelList, UnloadRefusedWhileRunningAndOnBehalfOfAnotherModel)
{
    TRNMmodel *runner = make_model("runner");
    TRNMmodel *victim = make_model("victim");
    /* The victim requires two modules through "!reqlib": a table of 4-byte
     * text references in its image. */
    uint32_t *names = (uint32_t *)vlallocmem(&victim->own, 8, 1);
    vlrefput(names, vlfindword(&victim->dict, "modx", 1)->name);
    vlrefput(names + 1, vlfindword(&victim->dict, "mody", 1)->name);
    vltablepair *req = (vltablepair *)vlallocmem(&victim->own, sizeof *req, 1);
    req->addr = names;
    req->size = 8;
    htentry *e = vlfindword(&victim->dict, "!reqlib", 0);
    e->type = 0x7000;
    e->value = (intptr_t)req;
    setloadmark(victim);
    const vlmodelmodops *saved = vlgetmodelmodops();
    vlsetmodelmodops(&k_closeops);
    g_closed.clear();

    MonitorLog log;
    TRNMsetmonitor(runner, log_monitor, &log);
    int self = -1, other = -1;
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        self = vlunloadmod(ctx, runner);
        other = vlunloadmod(ctx, victim);
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(runner, nullptr, nullptr), 0);
    vlsetmodelmodops(saved);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(TRNMgetnextmod(nullptr), runner);
    EXPECT_EQ(TRNMgetnextmod(runner), nullptr);
    EXPECT_EQ(g_closed, (std::vector<std::string>{"modx", "mody"}));
    /* Events: 3 before the run, 2 for the unload of the victim, 4 after. */
    ASSERT_EQ(log.events, (std::vector<int>{3, 2, 4}));
    EXPECT_EQ(log.args[1], (void *)victim);
}

TEST_F(ModelList, FinishUnloadsEveryModelButNotARunningOne)
{
    make_model("one");
    TRNMmodel *two = make_model("two");
    int finish = -1;
    body() = [&](TRNMcontext *, uint32_t *, vlcell *, int) {
        finish = TRNMfinish();
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(two, nullptr, nullptr), 0);
    EXPECT_EQ(finish, 1);
    /* The running model was the head: nothing was unloaded, all is usable. */
    EXPECT_EQ(list_numbers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(TRNMfindmod("one", -1)->number, 1);
    /* TearDown's TRNMfinish unloads both. */
}

} // namespace
