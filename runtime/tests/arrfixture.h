/*
 * Test support for arrays called directly: the built-in fixture with a
 * type table of one counted object type (code 10, "boxes" holding an
 * integer, with create, delete, copy, compare and from-text operations
 * that count the live boxes), sets of each kind, and the array built-ins
 * called on pushed cells in the operand order of vlarray.h.
 */
#ifndef VORLA_TEST_ARRFIXTURE_H
#define VORLA_TEST_ARRFIXTURE_H

#include <stdlib.h>

#include <string>
#include <vector>

#include "bifixture.h"
#include "trnm_ni.h"
#include "vldso.h"
#include "vlarray.h"
#include "vlmsg.h"
#include "vlrecord.h"

namespace arrtest {

using bitest::capture_stderr;

struct Box {
    int refs;
    int value;
};

inline int &live_boxes()
{
    static int n = 0;
    return n;
}

inline void *box_create(TRNMcontext *, void *, void *obj, int)
{
    if (obj) {
        ((Box *)obj)->refs++;
        return obj;
    }
    live_boxes()++;
    /* in the arena, as a module allocates the objects of its types:
     * arrays and records keep them in 4-byte slots */
    Box *b = (Box *)vlgetnifct()->vlallocobj(nullptr, sizeof(Box));
    *b = Box{1, 0};
    return b;
}

inline void box_delete(TRNMcontext *, void *, void *obj, int)
{
    Box *b = (Box *)obj;
    EXPECT_GT(b->refs, 0);
    if (--b->refs == 0) {
        live_boxes()--;
        vlgetnifct()->vlfreeobj(nullptr, b, sizeof(Box));
    }
}

inline int box_copy(TRNMcontext *, void *, void *target, void *source, int)
{
    if (!target)
        return 1;
    ((Box *)target)->value = source ? ((Box *)source)->value : 0;
    return 0;
}

inline int box_compare(TRNMcontext *, void *, void *a, void *b, int flags)
{
    int va = a ? ((Box *)a)->value : 0, vb = b ? ((Box *)b)->value : 0;
    int op = (flags >> 12) & 0x1F;
    if (op > 1)
        return VLTY_CMPFAIL;
    return op == 0 ? va == vb : va != vb;
}

inline int box_fromstr(TRNMcontext *, void *, void *obj, const char *text, int, void *)
{
    if (!obj || !text)
        return 1;
    ((Box *)obj)->value = atoi(text);
    return 0;
}

#define BOX_CODE 10u
#define REC_CODE 11u /* record {integer, real, box}; 0 when not laid out */

class ArrTest : public bitest::BiTest {
  protected:
    std::vector<vlarray *> arrays;
    std::vector<vlset *> sets;
    int have_records = 0;

    void SetUp() override
    {
        BiTest::SetUp();
        vltypeentry *e = (vltypeentry *)vlallocmem(&m->own, 2 * sizeof(vltypeentry), 1);
        e->create = (void *)box_create;
        e->del = (void *)box_delete;
        e->copy = (void *)box_copy;
        e->compare = (void *)box_compare;
        e->fromstr = (void *)box_fromstr;
        e->pbentry = -1;
        e[1].pbentry = -1;
        m->typetable = (uint32_t *)e;
        m->nbtypes = 2;
        static const uint32_t fields[] = {VLTY_INT, VLTY_REAL, BOX_CODE};
        have_records = reclayout(m, &e[1], 3, fields, nullptr) == 0;
        live_boxes() = 0;
    }
    void TearDown() override
    {
        for (vlarray *a : arrays)
            deldyntab(ctx, a);
        for (vlset *s : sets)
            set_release(ctx, s);
        EXPECT_EQ(live_boxes(), 0) << "boxes leaked or released twice";
        m->typetable = nullptr;
        m->nbtypes = 0;
        BiTest::TearDown();
    }

    /* ---- Sets (released at the end) */
    vlset *keep(vlset *s)
    {
        sets.push_back(s);
        return s;
    }
    vlset *range(int l, int u)
    {
        return keep(l <= u ? set_new(ctx, VLTY_INT, l, u) : set_newrange(ctx, VLTY_INT, l, 0));
    }
    vlset *modrange(int l = 1, int u = 0)
    {
        vlset *s = set_new(ctx, VLTY_MODIF | VLTY_INT, 0, 0);
        if (l <= u) {
            s->first = l;
            s->count = (uint32_t)(u - l + 1);
        }
        return keep(s);
    }
    /* A general set of the given texts (modifiable unless finalised). */
    vlset *strings(const std::vector<std::string> &v, int finalise = 0)
    {
        vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
        for (const std::string &x : v) {
            const char *t = intern(x.c_str());
            set_lookup_key(ctx, s, t, 0);
        }
        if (finalise)
            set_finalize(ctx, s);
        return keep(s);
    }

    /* ---- Built-ins */
    void call(int (*fn)(TRNMcontext *), int want = 0) { EXPECT_EQ(fn(ctx), want); }
    vlcell pop() { return *ctx->top--; }
    void clear_stack() { ctx->top = ctx->base; }
    std::string error_of(const std::function<void()> &fn) { return capture_stderr(fn); }

    /* Built-in 14; the array is released at the end. */
    vlarray *newarr(uint32_t type, const std::vector<vlset *> &s, int want = 0)
    {
        for (size_t k = s.size(); k > 0; k--)
            push_p(s[k - 1]);
        push_i((int)s.size());
        push_i((int)type);
        call(scnewarray, want);
        vlarray *a = (vlarray *)pop().p;
        if (a && !want)
            arrays.push_back(a);
        return a;
    }
    void push_tuple(const std::vector<int> &t)
    {
        for (size_t k = t.size(); k > 0; k--)
            push_i(t[k - 1]);
    }
    /* Built-in 16: the entry address (null after a failure). */
    void *ref(vlarray *a, const std::vector<int> &t, int want = 0)
    {
        push_tuple(t);
        push_p(a);
        int base = depth() - (int)t.size() - 1;
        call(scarrref, want);
        void *p = want ? nullptr : pop().p;
        ctx->top = ctx->base + base;
        return p;
    }
    /* Built-in 18: the value read (status checked). */
    vlcell get(vlarray *a, const std::vector<int> &t, int want = 0)
    {
        push_tuple(t);
        push_p(a);
        int base = depth() - (int)t.size() - 1;
        call(scarrget8, want);
        vlcell c = *ctx->top;
        ctx->top = ctx->base + base;
        return c;
    }
    void put_i(vlarray *a, const std::vector<int> &t, int v) { *(int32_t *)ref(a, t) = v; }
    void put_r(vlarray *a, const std::vector<int> &t, double v) { *(double *)ref(a, t) = v; }
    int get_i(vlarray *a, const std::vector<int> &t) { return get(a, t).i; }
    double get_r(vlarray *a, const std::vector<int> &t) { return get(a, t).r; }

    /* Every true entry in enumeration order. */
    std::vector<std::vector<int>> entries(vlarray *a)
    {
        std::vector<std::vector<int>> out;
        std::vector<int> t((size_t)a->ndim);
        if (TRNMgetfirstarrtruentry(a, t.data()))
            return out;
        do
            out.push_back(t);
        while (TRNMgetnextarrtruentry(a, t.data()) == 0);
        return out;
    }
};

/* The text of a runtime message as it is printed. */
inline std::string msg(int number, const std::string &text)
{
    return "Vorla: E-" + std::to_string(number) + ": " + text + ".\n";
}

} // namespace arrtest

#endif
