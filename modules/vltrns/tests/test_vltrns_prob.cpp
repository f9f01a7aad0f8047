/*
 * Problem records of the optimizer module, driven directly: the first
 * problem gets the record embedded in the model's context, later ones new
 * records at the head of the list with the first record's parameters;
 * deleting the first record while others live is reported and keeps every
 * record sound; the host hook sees creation, copy and deletion; the table
 * offered to other modules finds optimizer problems only for its own
 * records; a copy onto a running record is refused; column orders and the
 * semi-continuous fix on small descriptions; the parameter getter and
 * setter by number (wrong and read-only numbers, restricted runs). Run
 * without a model: contexts are made with no run context.
 */
#include <string.h>

#include <vector>

#include "trnsfixture.h"
#include "vldso.h"

namespace {

struct Hook {
    trns_hookfct fct;
    std::vector<int> events;
};

int record_event(TRNMcontext *, TRNSprob, void *hook, int event)
{
    ((Hook *)hook)->events.push_back(event);
    return 0;
}

class VltrnsProb : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(TRNMinit(), 0);
        int iv, lv;
        TRNMdsointer *in;
        ASSERT_EQ(vltrns_init(vlgetnifct(), &iv, &lv, &in), 0);
        tc = (trnsctx *)vltrns_reset(nullptr, nullptr, 0);
        ASSERT_NE(tc, nullptr);
    }
    void TearDown() override
    {
        if (tc)
            vltrns_reset(nullptr, tc, 0);
        vltrns_unload();
        TRNMfinish();
    }
    trnsctx *tc = nullptr;
};

typedef TRNSprob (*getoptprob_fct)(TRNMcontext *, void *, void *);

TEST_F(VltrnsProb, CreationOrderAndInheritedParameters)
{
    EXPECT_EQ(tc->probslot, -1);
    EXPECT_NE(tc->flags & CF_NOTDEBUG, 0);
    EXPECT_STREQ(tc->tuneroutputpath, "tuneroutput");
    EXPECT_EQ(tc->mainprob.enummaxsol, 10);
    EXPECT_EQ(tc->mainprob.enumduplpol, 3);
    TRNSprob first = tc->mainprob.optprob;
    ASSERT_NE(first, nullptr);

    trnsprob *a = (trnsprob *)trnsprob_create(nullptr, tc, nullptr, 0);
    EXPECT_EQ(a, &tc->mainprob);
    EXPECT_EQ(a->optprob, first);
    EXPECT_EQ(tc->probs, a);

    a->flags = PF_VERBOSE;
    a->colorder = 3;
    trnsprob *b = (trnsprob *)trnsprob_create(nullptr, tc, nullptr, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(tc->probs, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->prev, b);
    EXPECT_NE(b->optprob, first);
    EXPECT_EQ(b->flags, (uint32_t)PF_VERBOSE);
    EXPECT_EQ(b->colorder, 3);
    EXPECT_EQ(b->lastsolve, -1);
    EXPECT_EQ(tc->lastoptprob, b->optprob);

    getoptprob_fct get = (getoptprob_fct)vltrns_srvtab[4];
    EXPECT_EQ(get(nullptr, tc, (void *)1), b->optprob);
    EXPECT_EQ(get(nullptr, tc, b), b->optprob);
    trnsprob stranger;
    memset(&stranger, 0, sizeof stranger);
    stranger.optprob = first;
    EXPECT_EQ(get(nullptr, tc, &stranger), nullptr);

    trnsprob_delete(nullptr, tc, b, 0);
    EXPECT_EQ(get(nullptr, tc, (void *)1), nullptr);
    EXPECT_EQ(tc->probs, a);
    EXPECT_EQ(a->prev, nullptr);
    trnsprob_delete(nullptr, tc, a, 0);
    EXPECT_EQ(tc->probs, nullptr);
    /* The embedded record keeps a live optimizer problem for the next use. */
    EXPECT_EQ(trnsprob_create(nullptr, tc, nullptr, 0), a);
    EXPECT_EQ(TRNSsetintcontrol(a->optprob, TRNS_MAXTIME, 5), 0);
}

TEST_F(VltrnsProb, FirstRecordDeletedWhileOthersLive)
{
    trnsprob *a = (trnsprob *)trnsprob_create(nullptr, tc, nullptr, 0);
    trnsprob *b = (trnsprob *)trnsprob_create(nullptr, tc, nullptr, 0);
    testing::internal::CaptureStderr();
    trnsprob_delete(nullptr, tc, a, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TRNS: Internal error!!!\n");
    /* Both records stay listed and usable; the release frees them all. */
    EXPECT_EQ(tc->probs, b);
    EXPECT_EQ(TRNSsetintcontrol(b->optprob, TRNS_MAXTIME, 5), 0);
    EXPECT_EQ(TRNSsetintcontrol(a->optprob, TRNS_MAXTIME, 5), 0);
}

TEST_F(VltrnsProb, HostHookAndCopy)
{
    Hook hook{record_event, {}};
    trnsprob *a = (trnsprob *)trnsprob_create(nullptr, tc, nullptr, 0);
    tc->cblog = &hook;
    trnsprob *b = (trnsprob *)trnsprob_create(nullptr, tc, nullptr, 0);
    EXPECT_EQ(trnsprob_copy(nullptr, tc, b, a, 0x1000), 0);
    b->threads = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(trnsprob_copy(nullptr, tc, b, a, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TRNS: Optimizer already running.\n");
    b->threads = 0;
    trnsprob_delete(nullptr, tc, b, 0);
    EXPECT_EQ(hook.events, (std::vector<int>{HOOK_CREATED, HOOK_COPIED, HOOK_DELETED}));
    tc->cblog = nullptr;
}

TEST_F(VltrnsProb, ColumnOrderAndSemiContinuous)
{
    /* Three columns: lengths 1, 2 and 0; column 0 and 1 share row 0. */
    int32_t starts[4] = {0, 1, 3, 3};
    int32_t rows[3] = {0, 0, 1};
    double coef[3] = {5, 1, 2};
    vlmatrixdesc d;
    memset(&d, 0, sizeof d);
    d.ncols = 3;
    d.colstart = starts;
    d.rowind = rows;
    d.coef = coef;
    int32_t order[3];
    vltrns_colorder(nullptr, &d, 1, order);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{1, 0, 2}));
    vltrns_colorder(nullptr, &d, 3, order);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{0, 1, 2}));

    double lb[3] = {2, 0, 3};
    char types[3] = {'S', 'S', 'R'};
    int32_t cols[3] = {0, 1, 2};
    double lims[3] = {5, 4, 1};
    d.lb = lb;
    d.nents = 3;
    d.enttype = types;
    d.entcol = cols;
    d.entlim = lims;
    vltrns_fixsemicont(&d);
    ASSERT_EQ(d.nents, 2);
    EXPECT_EQ(lb[0], 5);
    EXPECT_EQ(types[0], 'S');
    EXPECT_EQ(cols[0], 1);
    EXPECT_EQ(types[1], 'I');
    EXPECT_EQ(cols[1], 2);
    EXPECT_EQ(lims[1], 0);
    EXPECT_EQ(lb[2], 3);
}

} // namespace

namespace {

/* The getter and setter called directly on a run context of our own: a
 * few cells of stack and no model (messages then go to the process's
 * error stream). */
class VltrnsParamNumbers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        int iv, lv;
        TRNMdsointer *in;
        ASSERT_EQ(TRNSinit(nullptr), 0);
        ASSERT_EQ(vltrns_init(nullptr, &iv, &lv, &in), 0);
        tc = (trnsctx *)calloc(1, sizeof(trnsctx));
        ASSERT_EQ(trnsprob_init(tc, &tc->mainprob, nullptr), 0);
        pthread_mutex_init(&tc->lock, nullptr);
        tc->probslot = -1;
        memset(&ctx, 0, sizeof ctx);
        ctx.top = (vlcell *)cells;
    }
    void TearDown() override
    {
        vltrns_reset(nullptr, tc, 0);
        vltrns_setrestr(0);
        vltrns_unload();
        TRNSfree();
    }
    /* Getter: 0 and the cell, or the status. */
    int get(int n, TRNMcell *out)
    {
        TRNM_PUSH_INT(&ctx, n);
        int rc = vltrns_getpar(&ctx, tc);
        if (rc == 0)
            *out = *TRNM_TOP(&ctx)--;
        return rc;
    }
    int set(int n, TRNMcell v)
    {
        *++TRNM_TOP(&ctx) = v;
        TRNM_PUSH_INT(&ctx, n);
        return vltrns_setpar(&ctx, tc);
    }
    int set_int(int n, int v)
    {
        TRNMcell c;
        c.i = v;
        return set(n, c);
    }
    trnsctx *tc = nullptr;
    TRNMcontext ctx;
    TRNMcell cells[8];
};

TEST_F(VltrnsParamNumbers, ReadAndWriteByNumber)
{
    TRNMcell c;
    ASSERT_EQ(set_int(71, 33), 0); /* trns_maxtime */
    ASSERT_EQ(get(71, &c), 0);
    EXPECT_EQ(c.i, 33);
    ASSERT_EQ(get(10000 + TRNS_MAXTIME, &c), 0);
    EXPECT_EQ(c.i, 33);
    TRNMcell r;
    r.r = 0.25;
    ASSERT_EQ(set(10000 + TRNS_MIPRELSTOP, r), 0);
    ASSERT_EQ(get(80, &c), 0); /* trns_miprelstop */
    EXPECT_EQ(c.r, 0.25);
    ASSERT_EQ(set_int(134, 1), 0); /* trns_verbose */
    EXPECT_EQ(tc->mainprob.flags, (uint32_t)PF_VERBOSE);
    ASSERT_EQ(set_int(152, 9), 0); /* trns_colorder */
    EXPECT_EQ(tc->mainprob.colorder, 4);
    ASSERT_EQ(get(48, &c), 0); /* a withdrawn row, by number */
    ASSERT_EQ(get(62, &c), 0); /* trns_lpstatus, an attribute */
    EXPECT_EQ(c.i, 0);
    ASSERT_EQ(get(215, &c), 0); /* trns_iselsol without host reference */
    EXPECT_EQ(c.i, -1);
    EXPECT_EQ(ctx.top, (vlcell *)cells) << "every call leaves the stack as it found it";
}

TEST_F(VltrnsParamNumbers, WrongNumbersAndReadOnlyRows)
{
    TRNMcell c;
    for (int n : {-1, 250, 9999, 10000, 10000 + 424242}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(get(n, &c), TRNM_RT_ERROR) << n;
        /* the library may explain an unknown identifier first */
        std::string err = testing::internal::GetCapturedStderr();
        const std::string want = "TRNS: Wrong control parameter number.\n";
        ASSERT_GE(err.size(), want.size()) << n;
        EXPECT_EQ(err.substr(err.size() - want.size()), want) << n;
        ctx.top = (vlcell *)cells;
    }
    /* attributes, read-only rows, module rows that are computed */
    for (int n : {61, 114, 135, 184, 215, 10000 + TRNS_LPSTATUS, 250}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(set_int(n, 1), TRNM_RT_ERROR) << n;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "TRNS: Wrong control parameter number.\n") << n;
        ctx.top = (vlcell *)cells;
    }
}

TEST_F(VltrnsParamNumbers, RestrictedRunsRefuseHostParameters)
{
    vltrns_setrestr(0x40);
    tc->flags = CF_NOTDEBUG;
    TRNMcell text;
    text.s = "0x1234";
    for (int n : {25, 214, 134, 10000 + TRNS_MAXTIME}) { /* cblog, irefsln, verbose, library */
        testing::internal::CaptureStderr();
        EXPECT_EQ(set(n, text), TRNM_RT_ERROR) << n;
        testing::internal::GetCapturedStderr();
        ctx.top = (vlcell *)cells;
    }
    EXPECT_EQ(tc->cblog, nullptr);
    EXPECT_EQ(tc->irefsln, nullptr);
    EXPECT_EQ(set_int(71, 5), 0); /* ordinary controls stay writable */
    tc->flags = 0; /* a model compiled for debugging is not restricted */
    EXPECT_EQ(set_int(134, 1), 0);
}

} // namespace
