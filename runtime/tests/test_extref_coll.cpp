/*
 * Objects of a module type without a count of its own (tmext's "cnt") held
 * in many places at once: a variable's cell, an array cell, a record field,
 * a list and a set, all reached through the native-interface slots, plus
 * copies of the list and the record. Every order of release must delete
 * the object exactly once, at its last reference, and leave the model's
 * table of extra references empty. The module's objects live in the C
 * heap, so a double free or a leak shows under AddressSanitizer.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#ifdef VORLA_HAVE_BIMWRITER
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bimwriter.h"
#include "modelfixture.h"
#include "modules/tmext.h"
#include "vlarray.h"
#include "vlbimfmt.h"
#include "vldso.h"
#include "vlextref.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlopcodes.h"
#include "vlrecord.h"
#include "vltypes.h"

namespace {

const std::string kDsoDir = std::string(VORLA_BINARY_DIR) + "/testdso";


/* Type codes: 10 "cnt", 11 "rc" (tmext), 12 R {o: cnt, n: integer}. */
enum { CNT = 10, RC = 11, REC = 12 };

uint32_t op(int opcode, int param = 0)
{
    return (uint32_t)opcode | ((uint32_t)param << 16);
}

std::string write_model(const std::string &path)
{
    bimwriter *w = bimw_create(0, 0, "coll", "", "");
    bimw_setcounts(w, 3, 0);
    const char *req[1] = {"tmext"};
    uint32_t vers[1] = {0};
    bimw_requirements(w, req, vers, 1);
    uint32_t libtyp[3] = {1, 2, BIM_LIBTYP_UNUSED};
    bimw_libtypes(w, libtyp, 3);
    uint32_t ftypes[2] = {CNT, BIMT_INTEGER};
    uint32_t names[2] = {bimw_text(w, "o"), bimw_text(w, "n")};
    uint32_t refs[2] = {bimw_datawords(w, ftypes, 2), bimw_datarefs(w, names, 2, BIMSECT_REFS)};
    bimw_symtypedef(w, "R", BIMK_TYPEDEF | REC, 0, BIMK_RECORD | (2u << 20), refs, 2);
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    const uint32_t header[2] = {0, 0};
    bimw_opinline(w, 2, header, 8);
    bimw_op(w, op(VLOP_RET));
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    bimwopts o = {};
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    return path;
}

class ExtRefColl : public ::testing::Test {
  protected:
    std::string dir;
    TRNMmodel *m = nullptr;
    TRNMcontext *ctx = nullptr;
    alignas(8) unsigned char room[sizeof(TRNMcontext) + 64 * sizeof(void *)];
    vlcell cells[64];
    tmext_stats *st = nullptr;
    const TRNMnitable *ni = nullptr;
    int num = -1;
    int marker = 0;

    void SetUp() override
    {
        setenv("VORLA_DSO", kDsoDir.c_str(), 1);
        ASSERT_EQ(TRNMinit(), 0);
        char tmpl[] = "/tmp/vlextcoll_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string err = modeltest::capture_stderr(
            [&] { m = TRNMloadmod(write_model(dir + "/coll.bim").c_str(), nullptr); });
        ASSERT_NE(m, nullptr) << err;
        num = m->reqdso[0]->number;
        st = (tmext_stats *)vlfindsvc(m->reqdso[0], TRNM_SRV_MODTABLE);
        ASSERT_NE(st, nullptr);
        *st = tmext_stats{};
        m->dsoctx[num] = &marker;
        ctx = (TRNMcontext *)room;
        vlinitctx(ctx, m);
        ctx->base = ctx->top = cells;
        ctx->limit = cells + 63;
        vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
        ni = vlgetnifct();
    }
    void TearDown() override
    {
        if (m) {
            vlclearmeman(&ctx->runmem);
            m->running = nullptr;
            m->dsoctx[num] = nullptr;
            TRNMunloadmod(m);
        }
        EXPECT_EQ(TRNMfinish(), 0);
        unlink((dir + "/coll.bim").c_str());
        rmdir(dir.c_str());
    }

    /* Objects of type code CNT with an entry in the model's table. */
    int counted_objects() const
    {
        const vlextreftab *t = (const vlextreftab *)m->extrefs;
        return t ? t->counters[CNT - 10] : 0;
    }

    /* Replaces the object a holder's 4-byte slot refers to by obj, as a
     * reference assignment does: one more reference to obj, one less to the
     * old. */
    void assign(void *slot, void *obj)
    {
        void *old = vlrefget(slot);
        vlrefput(slot, ni->vlnewobj(ctx, CNT, obj));
        ni->vldelobj(ctx, CNT, old);
    }
};

TEST_F(ExtRefColl, RecordTypeWordsMakeRecords)
{
    /* the record kind with the code, the bare code, not a record code */
    void *r = ni->vlnewobj(ctx, VLTY_RECORD | REC, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(st->creates, 1) << "its object field is made with it";
    void *r2 = ni->vlnewobj(ctx, REC, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(ni->vlnewobj(ctx, VLTY_RECORD | CNT, nullptr), nullptr);
    EXPECT_EQ(ni->vlnewobj(ctx, VLTY_RECORD | 13, nullptr), nullptr);
    EXPECT_EQ(ni->vlnewobj(ctx, VLTY_RECORD | VLTY_INT, nullptr), nullptr);
    EXPECT_EQ(st->creates, 2);
    /* a reference by the record word, dropped by it */
    EXPECT_EQ(ni->vlnewobj(ctx, VLTY_RECORD | REC, r), r);
    ni->vldelobj(ctx, VLTY_RECORD | REC, r);
    EXPECT_EQ(st->live, 2);
    ni->vldelobj(ctx, VLTY_RECORD | REC, r);
    ni->vldelobj(ctx, REC, r2);
    EXPECT_EQ(st->live, 0);
    EXPECT_EQ(st->deletes, 2);
}

TEST_F(ExtRefColl, SharedObjectGoesWithItsLastHolderInEveryOrder)
{
    enum { VAR, ARR, REC_F, LIST, SET, LISTCOPY, RECCOPY, NHOLDERS };
    /* references to obj of each holder (the lists hold it twice) */
    const int kRefsOf[NHOLDERS] = {1, 1, 1, 2, 1, 2, 0};
    std::vector<int> order;
    for (int k = 0; k < NHOLDERS; k++)
        order.push_back(k);
    int rounds = 0;
    do {
        rounds++; /* every one of the 5040 orders */
        *st = tmext_stats{};
        void *obj = ni->vlnewobj(ctx, CNT, nullptr);
        ASSERT_NE(obj, nullptr);
        ((tmobj *)obj)->value = 42;

        void *var = ni->vlnewobj(ctx, CNT, obj); /* a variable's reference */

        vlset *idx = (vlset *)ni->vlnewobj(ctx, VLTY_SET | VLTY_INT, nullptr);
        int one = 1, two = 2;
        ASSERT_EQ(ni->vlsetaddelt(ctx, idx, &one, nullptr), 0);
        ASSERT_EQ(ni->vlsetaddelt(ctx, idx, &two, nullptr), 0);
        void *sets[1] = {idx};
        void *arr = ni->vlnewarray(ctx, CNT, 1, sets);
        ASSERT_NE(arr, nullptr);
        ni->vldelobj(ctx, VLTY_SET, idx); /* the array keeps its index set */
        int at[1] = {2};
        void *cell = vlgetarrref(ctx, arr, at);
        ASSERT_NE(cell, nullptr);
        assign(cell, obj);

        void *rec = ni->vlnewobj(ctx, VLTY_RECORD | REC, nullptr);
        ASSERT_NE(rec, nullptr);
        void *field = vlgetfieldref(ctx, REC, rec, 0);
        ASSERT_NE(field, nullptr);
        assign(field, obj);

        void *list = ni->vlnewobj(ctx, VLTY_LIST | CNT, nullptr);
        ASSERT_EQ(ni->vllistappend(ctx, list, CNT, &obj), 0);
        ASSERT_EQ(ni->vllistappend(ctx, list, CNT, &obj), 0);

        void *set = ni->vlnewobj(ctx, VLTY_SET | VLTY_GENERAL | CNT, nullptr);
        ASSERT_NE(set, nullptr);
        int pos = 0;
        ASSERT_EQ(ni->vlsetaddelt(ctx, set, &obj, &pos), 0);
        ASSERT_EQ(ni->vlsetaddelt(ctx, set, &obj, &pos), 0) << "present: no new element";
        EXPECT_EQ(TRNMgetsetsize(set), 1);

        void *listcopy = list_copy(ctx, (vllist *)list);
        /* a record copy copies the field's value into its own object */
        void *reccopy = ni->vlnewobj(ctx, VLTY_RECORD | REC, nullptr);
        ASSERT_EQ(vlrec_copy(ctx, REC, reccopy, rec), 0);
        void *copied = vlrefget(vlgetfieldref(ctx, REC, reccopy, 0));
        EXPECT_NE(copied, obj);
        EXPECT_EQ(((tmobj *)copied)->value, 42);

        ni->vldelobj(ctx, CNT, obj); /* the creator's reference goes first */
        EXPECT_EQ(st->live, 3) << "obj, the array's other cell, the copy's field";
        EXPECT_EQ(counted_objects(), 1);

        std::function<void()> release[NHOLDERS] = {
            [&] { ni->vldelobj(ctx, CNT, var); },
            [&] { ni->vldelobj(ctx, VLTY_ARRAY, arr); },
            [&] { ni->vldelobj(ctx, VLTY_RECORD | REC, rec); },
            [&] { ni->vldelobj(ctx, VLTY_LIST, list); },
            [&] { ni->vldelobj(ctx, VLTY_SET, set); },
            [&] { ni->vldelobj(ctx, VLTY_LIST, listcopy); },
            [&] { ni->vldelobj(ctx, REC, reccopy); },
        };
        /* Alive: obj while one of its holders stays, the array's other cell
         * with the array, the copy's own object with the copy. */
        bool held[NHOLDERS];
        std::fill(held, held + NHOLDERS, true);
        for (int h : order) {
            release[h]();
            held[h] = false;
            int refs = 0;
            for (int k = 0; k < NHOLDERS; k++)
                refs += held[k] ? kRefsOf[k] : 0;
            int expect = (refs > 0) + held[ARR] + held[RECCOPY];
            ASSERT_EQ(st->live, expect) << "after holder " << h << ", round " << rounds;
            /* once shared, the object keeps its entry until it goes */
            EXPECT_EQ(counted_objects(), refs > 0 ? 1 : 0) << "after holder " << h;
        }
        EXPECT_EQ(st->live, 0) << "round " << rounds;
        EXPECT_EQ(st->deletes, st->creates);
        EXPECT_EQ(counted_objects(), 0);
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace

#else
TEST(ExtRefColl, NeedsTheBimWriter) { FAIL() << "built without the BIM writer (compiler/bimwriter)"; }
#endif
