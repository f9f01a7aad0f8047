/*
 * Text forms of sets and lists through formatted output (%S, %L) and the
 * value writer: ranges, empty and general sets with each element type in
 * its element form, nested and untyped lists, and null objects.
 */
#include "setfixture.h"

#include "vlbiserv.h"
#include "vlvalwrite.h"

using namespace settest;

namespace {

class WriteColl : public SetTest {
  protected:
    std::string print(const char *fmt, void *obj)
    {
        return output([&] {
            push_p(obj);
            push_s(fmt);
            return scprintf(ctx);
        });
    }
};

TEST_F(WriteColl, SetForms)
{
    vlset *r = range(1, 5), *e = general({}), *g = general({7, -2, 9});
    EXPECT_EQ(print("<%S>", r), "<1..5>");
    EXPECT_EQ(print("%S", e), "{}");
    EXPECT_EQ(print("s=%S.", g), "s={7,-2,9}.");
    EXPECT_EQ(print("%S", nullptr), "(nil)");
    vlset *m = set_new(ctx, VLTY_MODIF | VLTY_INT, 0, 0); /* an empty range */
    EXPECT_EQ(print("%S", m), "{}");
    vlset *reals = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_REAL, 0, 0);
    double d[] = {2.5, 1};
    for (double x : d)
        set_lookup_real(ctx, reals, x, 0);
    EXPECT_EQ(print("%S", reals), "{2.5,1}");
    vlset *strs = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    set_lookup_key(ctx, strs, vldictstring(ctx, "a", 1), 0);
    set_lookup_key(ctx, strs, vldictstring(ctx, "b c", 3), 0);
    EXPECT_EQ(print("%S", strs), "{`a',`b c'}");
    vlset *bools = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_BOOL, 0, 0);
    set_lookup_int(ctx, bools, 1, 0);
    EXPECT_EQ(print("%S", bools), "{true}");
    for (vlset *s : {r, e, g, m, reals, strs, bools})
        set_release(ctx, s);
}

TEST_F(WriteColl, ListForms)
{
    vllist *a = intlist({1, 2}), *b = intlist({3}), *empty = intlist({});
    EXPECT_EQ(print("%L", a), "[1,2]");
    EXPECT_EQ(print("(%L)", empty), "([])");
    EXPECT_EQ(print("%L", nullptr), "(nil)");
    /* a list of lists nests; an untyped list prints each element by its type */
    vllist *ll = list_new(ctx, VLTY_LIST | VLTY_INT | VLTY_MODIF);
    vlcell c{};
    c.p = a;
    list_append(ctx, ll, VLTY_LIST | VLTY_INT, &c);
    c.p = b;
    list_append(ctx, ll, VLTY_LIST | VLTY_INT, &c);
    EXPECT_EQ(print("%L", ll), "[[1,2],[3]]");
    vllist *u = list_new(ctx, VLTY_MODIF);
    vlcell v{};
    v.i = 4;
    list_append(ctx, u, VLTY_INT, &v);
    v.r = 0.5;
    list_append(ctx, u, VLTY_REAL, &v);
    v.r = 0;
    v.p = (void *)vldictstring(ctx, "x", 1);
    list_append(ctx, u, VLTY_STRING, &v);
    EXPECT_EQ(print("%L", u), "[4,0.5,`x']");
    void *ref = ll; /* an object is given by pointer */
    EXPECT_EQ(output([&] { return vlwriteval(ctx, VLTY_LIST | VLTY_LIST, &ref) > 0 ? 0 : 1; }),
              "[[1,2],[3]]");
    for (vllist *l : {ll, u, a, b, empty})
        list_release(ctx, l);
}

} // namespace
