/*
 * Published names (built-ins 170 and 171) called directly: sets and lists
 * published under identifiers are found by the hosts' identifier lookup
 * with the structure and element type in the type word and hold one
 * reference while published; invalid, null and taken names fail with the
 * input/output status; withdrawing frees the name for a new publication;
 * the reset's release step drops what is still published.
 */
#include <gtest/gtest.h>

#include "bifixture.h"
#include "vlextobj.h"
#include "vlintrospect.h"
#include "vltypes.h"

namespace {

class Publish : public bitest::BiTest {
  protected:
    int call_publish(const char *name, void *obj, uint32_t type, std::string *err = nullptr)
    {
        push_i((int)type);
        push_p(obj);
        push_s(name ? intern(name) : nullptr);
        int st = -1;
        std::string e = bitest::capture_stderr([&] { st = publish(ctx); });
        if (err)
            *err = e;
        EXPECT_EQ(depth(), 0);
        return st;
    }
    int call_unpublish(const char *name)
    {
        push_s(intern(name));
        int st = unpublish(ctx);
        EXPECT_EQ(depth(), 0);
        return st;
    }
    vlset *new_set()
    {
        return set_new(ctx, VLTY_GENERAL | VLTY_MODIF | VLTY_STRING, 0, 0);
    }
};

TEST_F(Publish, PublishedSetIsFoundWithItsTypeAndHeld)
{
    vlset *s = new_set();
    ASSERT_EQ(call_publish("my_set1", s, VLTY_SET), VLST_OK);
    EXPECT_EQ(s->refcnt, 2);
    vlcell v = {};
    EXPECT_EQ(TRNMfindident(m, "my_set1", &v), (int)(VLTY_SET | VLTY_STRING));
    EXPECT_EQ(v.p, s);

    vllist *l = list_new(ctx, VLTY_REAL | VLTY_MODIF);
    ASSERT_EQ(call_publish("L", l, VLTY_LIST), VLST_OK);
    EXPECT_EQ(TRNMfindident(m, "L", &v), (int)(VLTY_LIST | VLTY_REAL));
    EXPECT_EQ(v.p, l);

    /* withdrawn: the reference goes, the name is free for a new object */
    ASSERT_EQ(call_unpublish("my_set1"), VLST_OK);
    EXPECT_EQ(s->refcnt, 1);
    EXPECT_EQ(TRNMfindident(m, "my_set1", &v), 0);
    EXPECT_EQ(TRNMfindident(m, "L", &v), (int)(VLTY_LIST | VLTY_REAL));
    ASSERT_EQ(call_publish("my_set1", s, VLTY_SET), VLST_OK);
    EXPECT_EQ(s->refcnt, 2);

    /* the reset's step: every reference dropped, every name free */
    vlreleasepublished(ctx);
    EXPECT_EQ(s->refcnt, 1);
    EXPECT_EQ(l->refcnt, 1);
    EXPECT_EQ(TRNMfindident(m, "my_set1", &v), 0);
    EXPECT_EQ(TRNMfindident(m, "L", &v), 0);
    ASSERT_EQ(call_publish("L", s, VLTY_SET), VLST_OK);
    ASSERT_EQ(call_unpublish("L"), VLST_OK);
    set_release(ctx, s);
    list_release(ctx, l);
}

TEST_F(Publish, ScalarObjectsGetTheEntityStructure)
{
    const char *obj = intern("a text"); /* an object of the model: in the arena */
    ASSERT_EQ(call_publish("x", (void *)obj, VLTY_STRING), VLST_OK);
    vlcell v = {};
    EXPECT_EQ(TRNMfindident(m, "x", &v), (int)(VLTY_ENTITY | VLTY_STRING));
    EXPECT_EQ(v.p, obj);
    EXPECT_EQ(call_unpublish("x"), VLST_OK);
}

TEST_F(Publish, BadNamesAndObjectsFailWithTheInputOutputStatus)
{
    vlset *s = new_set();
    struct {
        const char *name;
        void *obj;
        const char *msg;
    } cases[] = {
        {"a b", s, "E-1018: Invalid identifier `a b' for publish"},
        {"a-b", s, "E-1018: Invalid identifier `a-b' for publish"},
        {"é", s, "E-1018: Invalid identifier `é' for publish"},
        {nullptr, s, "E-1006: Null reference (publish)"},
        {"ok", nullptr, "E-1006: Null reference (publish)"},
    };
    for (auto &c : cases) {
        std::string err;
        EXPECT_EQ(call_publish(c.name, c.obj, VLTY_SET, &err), VLST_IO) << c.msg;
        EXPECT_NE(err.find(c.msg), std::string::npos) << err;
    }
    EXPECT_EQ(s->refcnt, 1);

    /* taken: a name published already, a variable, a constant */
    ASSERT_EQ(call_publish("Abc_09", s, VLTY_SET), VLST_OK);
    htentry *var = vlfindword(&m->dict, "var", 0);
    var->type = 0x1001;
    htentry *cst = vlfindword(&m->dict, "CST", 0);
    cst->type = VLTY_INT;
    cst->value = 5;
    for (const char *name : {"Abc_09", "var", "CST"}) {
        std::string err;
        EXPECT_EQ(call_publish(name, s, VLTY_SET, &err), VLST_IO) << name;
        EXPECT_NE(err.find("E-1018: Invalid identifier"), std::string::npos) << err;
    }
    EXPECT_EQ(s->refcnt, 2);
    vlcell v = {};
    EXPECT_EQ(TRNMfindident(m, "CST", &v), VLTY_INT);
    EXPECT_EQ(v.i, 5);

    /* a structure that cannot be published ends the run */
    std::string err;
    EXPECT_EQ(call_publish("rec", s, VLTY_RECORD | 10, &err), VLST_ERROR);
    EXPECT_NE(err.find("General error in `publish' (unexpected structure)"), std::string::npos)
        << err;
    EXPECT_EQ(TRNMfindident(m, "rec", &v), 0);
    EXPECT_EQ(call_unpublish("Abc_09"), VLST_OK);
    set_release(ctx, s);
}

TEST_F(Publish, ForeignListEntryAndUnknownNames)
{
    /* nothing published yet, or a name never published: nothing happens */
    EXPECT_EQ(call_unpublish("never"), VLST_OK);
    vlset *s = new_set();
    ASSERT_EQ(call_publish("one", s, VLTY_SET), VLST_OK);
    EXPECT_EQ(call_unpublish("never"), VLST_OK);
    EXPECT_EQ(s->refcnt, 2);
    EXPECT_EQ(call_unpublish("one"), VLST_OK);
    EXPECT_EQ(call_unpublish("one"), VLST_OK);
    EXPECT_EQ(s->refcnt, 1);

    /* "!publist" taken by something else */
    htentry *list = vlfindword(&m->dict, "!publist", 1);
    list->type = 0x7003;
    std::string err;
    EXPECT_EQ(call_publish("two", s, VLTY_SET, &err), VLST_ERROR);
    EXPECT_NE(err.find("General error in `publish' (unexpected type)"), std::string::npos) << err;
    EXPECT_EQ(s->refcnt, 1);
    EXPECT_EQ(call_unpublish("two"), VLST_OK);
    list->type = 0;
    set_release(ctx, s);
}

} // namespace
