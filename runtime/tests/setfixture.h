/*
 * Test support for sets and lists called directly: the built-in fixture
 * (a model, a run context with 64 cells), calls of built-ins on pushed
 * cells with their status, the contents of a set or list as a vector, the
 * messages a call prints, and a counted object type: type code 10 of the
 * model's type table, whose objects count the references taken and
 * released through the type's create and delete operations, so that tests
 * see every element reference kept, taken twice or dropped twice.
 */
#ifndef VORLA_TEST_SETFIXTURE_H
#define VORLA_TEST_SETFIXTURE_H

#include <string>
#include <vector>

#include "bifixture.h"
#include "trnm_ni.h"
#include "vldso.h"
#include "vlmsg.h"
#include "vltypes.h"

namespace settest {

using bitest::capture_stderr;

/* An object of the counted type. */
struct Counted {
    int refs;
    int id;
};

inline int &live_objects()
{
    static int n = 0;
    return n;
}

inline void *counted_create(TRNMcontext *, void *, void *obj, int)
{
    if (!obj)
        return nullptr;
    ((Counted *)obj)->refs++;
    return obj;
}

inline void counted_delete(TRNMcontext *, void *, void *obj, int)
{
    Counted *c = (Counted *)obj;
    EXPECT_GT(c->refs, 0) << "object " << c->id << " released once too often";
    if (--c->refs == 0)
        live_objects()--;
}

#define COUNTED_CODE 10u

class SetTest : public bitest::BiTest {
  protected:
    std::vector<Counted *> objects;

    void SetUp() override
    {
        BiTest::SetUp();
        vltypeentry *e = (vltypeentry *)vlallocmem(&m->own, sizeof(vltypeentry), 1);
        e->create = (void *)counted_create;
        e->del = (void *)counted_delete;
        e->pbentry = -1;
        m->typetable = (uint32_t *)e;
        m->nbtypes = 1;
        live_objects() = 0;
    }
    void TearDown() override
    {
        m->typetable = nullptr;
        m->nbtypes = 0;
        for (Counted *c : objects)
            vlgetnifct()->vlfreeobj(nullptr, c, sizeof(Counted));
        BiTest::TearDown();
    }

    /* A new counted object holding one reference (the test's). */
    Counted *object()
    {
        /* in the arena, as a module allocates the objects of its types:
         * sets keep them in 4-byte slots */
        Counted *c = (Counted *)vlgetnifct()->vlallocobj(nullptr, sizeof(Counted));
        *c = Counted{1, (int)objects.size()};
        objects.push_back(c);
        live_objects()++;
        return c;
    }

    /* Calls a built-in on the pushed cells and checks its status. */
    void call(int (*fn)(TRNMcontext *), int want = 0)
    {
        EXPECT_EQ(fn(ctx), want);
    }
    /* The cell on top, popped. */
    vlcell pop() { return *ctx->top--; }
    int pop_i() { return pop().i; }
    void *pop_p() { return pop().p; }
    void clear_stack() { ctx->top = ctx->base; }

    /* What a call prints on the error stream, with its status checked. */
    std::string error_of(int (*fn)(TRNMcontext *), int want = VLST_ERROR)
    {
        return capture_stderr([&] { call(fn, want); });
    }

    /* ---- Sets */
    /* A constant range l..u (built-in 26). */
    vlset *range(int l, int u)
    {
        push_i(u);
        push_i(l);
        push_i(VLTY_INT);
        call(scnewset);
        return (vlset *)pop_p();
    }
    /* A modifiable range holding l..u (empty when l > u). */
    vlset *modrange(int l, int u)
    {
        vlset *s = set_new(ctx, VLTY_MODIF | VLTY_INT, 0, 0);
        if (l <= u) {
            s->first = l;
            s->count = (uint32_t)(u - l + 1);
        }
        return s;
    }
    /* A modifiable general set of integers in this order. */
    vlset *general(const std::vector<int> &v, uint32_t code = VLTY_INT)
    {
        vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | code, 0, 0);
        for (int x : v)
            set_lookup_int(ctx, s, x, 0);
        return s;
    }
    /* The elements in position order (integers, or words of references). */
    std::vector<int> ints(vlset *s)
    {
        std::vector<int> out;
        for (int64_t p = s->first; p < (int64_t)s->first + s->count; p++) {
            int v = 0;
            EXPECT_NE(vlgetelsetval(ctx, s, (int)p, &v), nullptr);
            out.push_back(v);
        }
        return out;
    }
    std::vector<double> reals(vlset *s)
    {
        std::vector<double> out;
        for (uint32_t p = 1; p <= s->count; p++) {
            double v = 0;
            EXPECT_NE(vlgetelsetval(ctx, s, (int)p, &v), nullptr);
            out.push_back(v);
        }
        return out;
    }
    /* Positions 1..count, each node at its place in the ring. */
    void expect_ring_ok(vlset *s)
    {
        if (!set_isgeneral(s))
            return;
        if (s->count == 0) {
            EXPECT_EQ(s->cursor, nullptr);
            return;
        }
        const vlsetnode *n = set_firstnode(s);
        ASSERT_NE(n, nullptr);
        for (uint32_t p = 1; p <= s->count; p++, n = n->next)
            ASSERT_EQ(n->pos, (int)p);
        EXPECT_EQ(n->pos, 1);
        if (s->table) {
            EXPECT_GE(s->nbuckets, s->count);
        }
    }

    /* ---- Lists */
    vllist *intlist(const std::vector<int> &v, uint32_t type = VLTY_INT | VLTY_MODIF)
    {
        vllist *l = list_new(ctx, type);
        for (int x : v) {
            vlcell c{};
            c.i = x;
            list_append(ctx, l, VLTY_INT, &c);
        }
        return l;
    }
    std::vector<int> ints(vllist *l)
    {
        std::vector<int> out;
        for (const vllistnode *n = l->first; n; n = n->next)
            out.push_back(n->value.i);
        return out;
    }
    /* Links both ways and the length agree. */
    void expect_chain_ok(vllist *l)
    {
        uint32_t k = 0;
        const vllistnode *prev = nullptr;
        for (const vllistnode *n = l->first; n; prev = n, n = n->next, k++)
            ASSERT_EQ(n->prev, prev);
        EXPECT_EQ(prev, l->last);
        EXPECT_EQ(k, l->length);
    }
};

} // namespace settest

#endif
