/*
 * The host's queries of the current problem: a variable's column (from the
 * column words of the active matrix problem, from the serial-to-column
 * index of any other), a constraint's row (only for a constraint of the
 * current problem) and the solution status without its "readable" bit.
 * The numbering is laid out here as matrix generation leaves it.
 */
#include "linfixture.h"
#include "vlintrospect.h"

using namespace lintest;

namespace {

class PbQuery : public LinTest {};

TEST_F(PbQuery, MatrixNumbersAndStatusOfTheCurrentProblem)
{
    vlmpvar *v1 = var(), *v2 = var(), *v3 = var();
    EXPECT_EQ(TRNMgetvarnum(m, v1), -1) << "no problem selected yet";
    EXPECT_EQ(TRNMgetprobstat(m), -1);
    EXPECT_EQ(TRNMgetprobstat(nullptr), -1);
    open_main();
    m->running = nullptr;
    vlmpproblem *mp = cur();
    EXPECT_EQ(TRNMgetvarnum(m, v1), -1) << "no matrix yet";
    EXPECT_EQ(TRNMgetprobstat(m), 0) << "never solved";

    /* The main problem's matrix, active: columns in the variables. */
    vlmpvar *maincols[2] = {v2, v1};
    mp->colmap = maincols;
    mp->ncols = 2;
    v2->col = 0;
    v1->col = 1;
    v3->col = -2; /* wanted as an entity, no column */
    state()->active = mp;
    EXPECT_EQ(TRNMgetvarnum(m, v1), 1);
    EXPECT_EQ(TRNMgetvarnum(m, v2), 0);
    EXPECT_EQ(TRNMgetvarnum(m, v3), -1);
    EXPECT_EQ(TRNMgetvarnum(m, nullptr), -1);

    /* Another problem, inactive, numbered by its index: v1 only. */
    vlmpproblem *p = resizepb(ctx, nullptr);
    vlmpvar *pcols[1] = {v1};
    int32_t index[1] = {0};
    p->colmap = pcols;
    p->ncols = 1;
    p->serlow = p->serhigh = v1->serial;
    p->ser2col = index;
    ASSERT_EQ(TRNMselectprob(m, PLAIN_CODE, (void **)p), 0);
    EXPECT_EQ(TRNMgetvarnum(m, v1), 0);
    EXPECT_EQ(TRNMgetvarnum(m, v2), -1) << "the column word is the active problem's";

    /* Rows: only a constraint of the current problem has one here. */
    vllinctr *c = newctr(ctx);
    ASSERT_NE(c, nullptr);
    c->type = (c->type & ~CT_PBMASK) | (uint32_t)p->number;
    c->row = 3;
    p->nrows = 4;
    EXPECT_EQ(TRNMgetctrnum(m, c), 3);
    c->row = -3; /* an ordered set */
    EXPECT_EQ(TRNMgetctrnum(m, c), -1);
    c->row = 3;

    const struct {
        uint32_t status;
        int want;
    } stats[] = {{PB_MATCOMPUTED | 3, 2}, {2, 2}, {6, 6}, {PB_CHANGED | 11, 10}, {0, 0}};
    for (const auto &s : stats) {
        p->status = s.status;
        EXPECT_EQ(TRNMgetprobstat(m), s.want) << s.status;
    }

    /* Back to the main problem: the other problem's row and index no longer count. */
    ASSERT_EQ(TRNMselectprob(m, 0, nullptr), 0);
    EXPECT_EQ(TRNMgetctrnum(m, c), -1);
    EXPECT_EQ(TRNMgetvarnum(m, v1), 1);

    /* Leave no numbering behind that the releases would read. */
    state()->active = nullptr;
    mp->colmap = nullptr;
    mp->ncols = 0;
    p->colmap = nullptr;
    p->ncols = p->nrows = 0;
    p->ser2col = nullptr;
    v1->col = v2->col = v3->col = -1;
    ctrdelref(ctx, c);
}

} // namespace
