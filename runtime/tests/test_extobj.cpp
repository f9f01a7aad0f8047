/*
 * Objects of module types on a model that requires the test module tmext
 * (types "cnt", counted by the runtime, and "rc", counting itself): the
 * built-ins 124-128 and 159 called directly with the module's per-model
 * context handed to every operation; objects shared by several holders
 * and released without leak or double free; long texts; failing
 * operations; the module-facing slots 95, 97 and 99; reading values of the
 * text data format; module objects published and withdrawn; and a
 * compiled model that does all of it through the interpreter.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#ifdef VORLA_HAVE_BIMWRITER
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bimwriter.h"
#include "modelfixture.h"
#include "modules/tmext.h"
#include "vlbiserv.h"
#include "vldso.h"
#include "vlextobj.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlopcodes.h"
#include "vlstream.h"
#include "vltypes.h"

namespace {

const std::string kDsoDir = std::string(VORLA_BINARY_DIR) + "/testdso";


enum { CNT = 0, RC = 1 }; /* type numbers in the model's table */

uint32_t op(int opcode, int param = 0)
{
    return (uint32_t)opcode | ((uint32_t)param << 16);
}

/* A model requiring tmext, its types at numbers 0 and 1; main is given
 * the writer and fills the main procedure. */
std::string write_model(const std::string &path, void (*main)(bimwriter *),
                        const char *name = "ext")
{
    bimwriter *w = bimw_create(0, 0, name, "", "");
    bimw_setcounts(w, 2, 0);
    const char *names[1] = {"tmext"};
    uint32_t vers[1] = {0};
    bimw_requirements(w, names, vers, 1);
    uint32_t libtyp[2] = {1, 2};
    bimw_libtypes(w, libtyp, 2);
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    const uint32_t header[2] = {0, 0};
    bimw_opinline(w, 2, header, 8);
    if (main)
        main(w);
    bimw_op(w, op(VLOP_RET));
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    bimwopts o = {};
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    return path;
}

class ExtObj : public ::testing::Test {
  protected:
    std::string dir;
    TRNMmodel *m = nullptr;
    TRNMcontext *ctx = nullptr;
    alignas(8) unsigned char room[sizeof(TRNMcontext) + VLTMPCTX_CELLS * sizeof(vlcell) + 64];
    vlcell cells[64];
    tmext_stats *st = nullptr;
    int num = -1;
    int marker = 0; /* the per-model context the module sees */
    int input_open = 0;

    void SetUp() override
    {
        setenv("VORLA_DSO", kDsoDir.c_str(), 1);
        ASSERT_EQ(TRNMinit(), 0);
        char tmpl[] = "/tmp/vlextobj_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string err = modeltest::capture_stderr([&] {
            m = TRNMloadmod(write_model(dir + "/ext.bim", nullptr).c_str(), nullptr);
        });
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
    }
    void TearDown() override
    {
        if (m) {
            closeuserstreams(ctx);
            vlclearmeman(&ctx->runmem);
            m->running = nullptr;
            m->dsoctx[num] = nullptr;
            TRNMunloadmod(m);
        }
        EXPECT_EQ(TRNMfinish(), 0);
        unlink((dir + "/ext.bim").c_str());
        rmdir(dir.c_str());
    }

    void push_i(int v) { (++ctx->top)->i = v; }
    void push_p(const void *p) { (++ctx->top)->p = (void *)p; }
    void push_s(const char *s) { (++ctx->top)->s = s; }
    int depth() const { return (int)(ctx->top - ctx->base); }
    vlcell pop() { return *ctx->top--; }

    /* A built-in's status, with what it printed in *err. */
    int call(int (*bi)(TRNMcontext *), std::string *err = nullptr)
    {
        int s = -1;
        std::string e = modeltest::capture_stderr([&] { s = bi(ctx); });
        if (err)
            *err = e;
        return s;
    }
    void *from_text(int type, const char *text)
    {
        push_s(text);
        push_i(type);
        EXPECT_EQ(call(scstr2extype), VLST_OK);
        return pop().p;
    }
    std::string to_text(int type, void *obj)
    {
        push_p(obj);
        push_i(type);
        EXPECT_EQ(call(scextype2str), VLST_OK);
        const char *s = pop().s;
        return s ? s : "";
    }
    int compare(int word, void *a, void *b, std::string *err = nullptr)
    {
        push_p(b);
        push_p(a);
        push_i(word);
        int s = call(xcmp, err);
        if (s != VLST_OK) {
            EXPECT_EQ(depth(), 0);
            return -100 - s;
        }
        return pop().i;
    }
    /* A named block holding text, opened as the current input stream. */
    void bitest_input(const std::string &text)
    {
        if (input_open)
            vlclosefile(ctx, 0);
        input_open = 1;
        ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_BINARY, "mem:in"), 0);
        if (!text.empty())
            vlwrite_bytes(ctx, text.data(), (int)text.size());
        ASSERT_EQ(vlclosefile(ctx, VLF_WRITE), 0);
        ASSERT_GE(vlopenfile(ctx, 0, "mem:in"), 0);
    }
    /* The rest of the current input, consumed. */
    std::string rest()
    {
        std::string text;
        char buf[256];
        int n;
        while ((n = vlfgetsl(ctx, buf, sizeof buf)) > 0)
            text.append(buf, (size_t)n);
        return text;
    }
    void del(int type, void *obj)
    {
        push_p(obj);
        push_i(type);
        EXPECT_EQ(call(scdelextype), VLST_OK);
        EXPECT_EQ(depth(), 0);
    }
};

TEST_F(ExtObj, CreateCopyCompareAndDelete)
{
    for (int type : {CNT, RC}) {
        SCOPED_TRACE(type);
        *st = tmext_stats{};
        void *var = nullptr;
        push_p(&var);
        push_i(type);
        ASSERT_EQ(call(extype), VLST_OK);
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(st->lastctx, &marker);
        void *first = var;
        push_p(&var);
        push_i(type);
        ASSERT_EQ(call(extype), VLST_OK); /* held already: no second create */
        EXPECT_EQ(var, first);
        EXPECT_EQ(st->creates, 1);

        void *src = from_text(type, "41");
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(compare(type, var, src), 0);
        EXPECT_EQ(compare(type | 0x1000, var, src), 1);
        push_p(src);
        push_p(var);
        push_i(type);
        ASSERT_EQ(call(sccopyextype), VLST_OK);
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(((tmobj *)var)->value, 41);
        EXPECT_EQ(compare(type, var, src), 1);
        std::string err;
        EXPECT_EQ(compare(type | 0x2000, var, src, &err), -100 - VLST_ERROR);
        EXPECT_NE(err.find("E-2: General error in `xcmp' (comparison failed)"), std::string::npos)
            << err;
        /* a type without a compare operation says so */
        vltypeentry *te = vlextentry(ctx, type);
        ASSERT_NE(te, nullptr);
        void *cmp = te->compare;
        te->compare = nullptr;
        EXPECT_EQ(compare(type, var, src, &err), -100 - VLST_ERROR);
        te->compare = cmp;
        EXPECT_NE(err.find("E-2: General error in `xcmp' (the type has no comparison)"),
                  std::string::npos)
            << err;
        /* a copy operation that refuses: the run ends in error */
        push_p(nullptr);
        push_p(var);
        push_i(type);
        EXPECT_EQ(call(sccopyextype), VLST_ERROR);
        EXPECT_EQ(depth(), 0);
        /* a null destination is a null reference for the interpreter */
        push_p(src);
        push_p(nullptr);
        push_i(type);
        EXPECT_EQ(call(sccopyextype), VLST_NULLREF);
        EXPECT_EQ(depth(), 0);

        del(type, nullptr); /* nothing */
        del(type, src);
        del(type, var);
        EXPECT_EQ(st->live, 0);
        EXPECT_EQ(st->lastctx, &marker);
    }
    std::string err;
    void *var = nullptr;
    push_p(nullptr);
    push_i(CNT);
    EXPECT_EQ(call(extype, &err), VLST_ERROR);
    EXPECT_NE(err.find("E-1004: Trying to access an uninitialized object (extype)"),
              std::string::npos)
        << err;
    push_p(&var);
    push_i(7); /* no such type */
    EXPECT_EQ(call(extype, &err), VLST_ERROR);
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(depth(), 0);
}

/* A "cnt" object held by a variable, a list and two further references:
 * the runtime counts them and the module deletes it once, at the end; an
 * "rc" object is counted by the module through create and delete. */
TEST_F(ExtObj, SharedObjectsAreReleasedOnce)
{
    void *obj = from_text(CNT, "5");
    EXPECT_EQ(vlnewobj(ctx, 10, obj), obj);
    EXPECT_EQ(vlnewobj(ctx, 10, obj), obj);
    vllist *l = list_new(ctx, 10 | VLTY_MODIF);
    vlcell c = {};
    c.p = obj;
    list_append(ctx, l, 0, &c);
    list_append(ctx, l, 0, &c);
    EXPECT_EQ(st->addrefs, 0);
    list_release(ctx, l);
    vldelobj(ctx, 10, obj);
    vldelobj(ctx, 10, obj);
    EXPECT_EQ(st->deletes, 0);
    EXPECT_EQ(st->live, 1);
    del(CNT, obj);
    EXPECT_EQ(st->deletes, 1);
    EXPECT_EQ(st->live, 0);

    *st = tmext_stats{};
    obj = from_text(RC, "6");
    EXPECT_EQ(vlnewobj(ctx, 11, obj), obj);
    EXPECT_EQ(((tmobj *)obj)->refs, 2);
    vldelobj(ctx, 11, obj);
    del(RC, obj);
    EXPECT_EQ(st->addrefs, 1);
    EXPECT_EQ(st->deletes, 2);
    EXPECT_EQ(st->live, 0);

    /* a new object through the interface: the type's create */
    obj = vlnewobj(ctx, 10, nullptr);
    ASSERT_NE(obj, nullptr);
    vldelobj(ctx, 10, obj);
    EXPECT_EQ(st->live, 0);
}

TEST_F(ExtObj, TextFormsShortLongAndFailing)
{
    void *obj = from_text(CNT, "-17");
    EXPECT_EQ(to_text(CNT, obj), "-17");
    push_p(obj);
    push_i(CNT);
    ASSERT_EQ(call(scextype2str), VLST_OK);
    EXPECT_EQ(pop().s, vldictword(ctx, "-17")); /* the dictionary's copy */
    /* 700 characters: a second call with a 701-byte buffer */
    ((tmobj *)obj)->value = 700;
    st->tostrs = 0;
    push_p(obj);
    push_i(CNT);
    ASSERT_EQ(call(scextype2str), VLST_OK);
    const char *s = pop().s;
    EXPECT_EQ(st->tostrs, 2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(strlen(s), 700u);
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[699], (char)('a' + 699 % 26));
    EXPECT_EQ(s, vldictword(ctx, s));

    /* failing conversions: status 11 and nothing left behind */
    int live = st->live;
    push_s(vldictword(ctx, "x1"));
    push_i(CNT);
    EXPECT_EQ(call(scstr2extype), VLST_ERROR);
    EXPECT_EQ(st->live, live);
    push_p(nullptr);
    push_i(CNT);
    EXPECT_EQ(call(scextype2str), VLST_ERROR);
    EXPECT_EQ(depth(), 0);
    /* the null string is the empty text */
    void *zero = from_text(CNT, nullptr);
    EXPECT_EQ(to_text(CNT, zero), "0");
    del(CNT, zero);
    del(CNT, obj);
    EXPECT_EQ(st->live, 0);
}

TEST_F(ExtObj, InterfaceSlotsByTypeCode)
{
    const TRNMnitable *ni = vlgetnifct();
    void *a = from_text(CNT, "3"), *b = from_text(CNT, "9");
    char buf[16];
    EXPECT_EQ(ni->vltypetostr(ctx, 10, a, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "3");
    EXPECT_EQ(ni->vltypefromstr(ctx, 10, a, "12", nullptr), 0);
    EXPECT_EQ(ni->vltypecopy(ctx, 10, b, a), 0);
    EXPECT_EQ(((tmobj *)b)->value, 12);
    EXPECT_EQ(st->lastctx, &marker);
    /* codes that name no module type of the model */
    for (int code : {1, 3, 9, 12, 4095}) {
        EXPECT_LT(ni->vltypetostr(ctx, code, a, buf, sizeof buf), 0) << code;
        EXPECT_NE(ni->vltypefromstr(ctx, code, a, "1", nullptr), 0) << code;
        EXPECT_NE(ni->vltypecopy(ctx, code, b, a), 0) << code;
    }
    del(CNT, a);
    del(CNT, b);
    EXPECT_EQ(st->live, 0);
}

/* What the reader hands to from-text, through a stand-in operation. */
std::vector<std::string> &seen()
{
    static std::vector<std::string> v;
    return v;
}
int record_text(TRNMcontext *, void *, void *, const char *text, int, void *)
{
    seen().push_back(text ? text : "<null>");
    return strcmp(text, "refuse") == 0;
}

TEST_F(ExtObj, ReadingValuesOfTheTextFormat)
{
    struct {
        std::string input, value, rest;
    } cases[] = {
        {"\"a\\tb\" x", "a\tb", " x"},
        {"'a\\tb'", "a\\tb", ""},
        {"\"\\351\"", "\xc3\xa9", ""},
        {"\"\\u00e9\"", "\xc3\xa9", ""},
        {"\"\\u20ac!\"", "\xe2\x82\xac!", ""},
        {"\"\\101\\1012\"", "AA2", ""},
        {"\"\\u0g\"", "\x0bg", ""},
        {"\"\\u12\"", "\x0b", ""},
        {"\"\\q\\\"\\\\\"", "q\"\\", ""},
        {"\"a\\n\\r\\v\\f\\b\\a\"", "a\n\r\v\f\b\a", ""},
        {"'it\"s'", "it\"s", ""},
        {"word,rest", "word", ",rest"},
        {"abc](1)", "abc", "](1)"},
        {"x:y", "x", ":y"},
        {" x", "", " x"},
        {",x", "", ",x"},
        {"", "", ""},
        {"\"\"", "", ""},
    };
    vltypeentry *te = vlextentry(ctx, CNT);
    ASSERT_NE(te, nullptr);
    void *saved = te->fromstr;
    te->fromstr = (void *)record_text;
    int dummy = 0;
    for (auto &c : cases) {
        seen().clear();
        bitest_input(c.input);
        EXPECT_EQ(vlreadextval(ctx, CNT, &dummy), VLST_OK) << c.input;
        ASSERT_EQ(seen().size(), 1u) << c.input;
        EXPECT_EQ(seen()[0], c.value) << c.input;
        EXPECT_EQ(rest(), c.rest) << c.input;
    }
    /* a long word goes through the thread's text buffer */
    std::string big(5000, 'w');
    seen().clear();
    bitest_input(big + " tail");
    EXPECT_EQ(vlreadextval(ctx, CNT, &dummy), VLST_OK);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0], big);
    std::string quoted = "\"" + std::string(3000, 'q') + "\\t\"";
    seen().clear();
    bitest_input(quoted);
    EXPECT_EQ(vlreadextval(ctx, CNT, &dummy), VLST_OK);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0], std::string(3000, 'q') + "\t");

    struct {
        std::string input, msg;
    } bad[] = {
        {"\"abc", "E-25: Unfinished string"},
        {"'abc", "E-25: Unfinished string"},
        {"\"abc\\", "E-25: Unfinished string"},
        {"\"\\0\"", "E-37: Invalid character"},
        {"\"\\400\"", "E-37: Invalid character"},
        {"\"\\u0000\"", "E-37: Invalid character"},
        {"refuse", ""},
    };
    for (auto &c : bad) {
        seen().clear();
        bitest_input(c.input);
        int s = -1;
        std::string err =
            modeltest::capture_stderr([&] { s = vlreadextval(ctx, CNT, &dummy); });
        EXPECT_EQ(s, VLST_ERROR) << c.input;
        EXPECT_NE(err.find(c.msg), std::string::npos) << c.input << ": " << err;
    }
    te->fromstr = saved;
    /* the module's own from-text */
    void *obj = from_text(CNT, "1");
    bitest_input("\"25\"");
    EXPECT_EQ(vlreadextval(ctx, CNT, obj), VLST_OK);
    EXPECT_EQ(((tmobj *)obj)->value, 25);
    del(CNT, obj);
}

TEST_F(ExtObj, PublishedModuleObjectsHoldAReference)
{
    void *obj = from_text(CNT, "8");
    push_i(10);
    push_p(obj);
    push_s(vldictword(ctx, "pub"));
    ASSERT_EQ(call(publish), VLST_OK);
    vlcell v = {};
    EXPECT_EQ(TRNMfindident(m, "pub", &v), 0x100A);
    EXPECT_EQ(v.p, obj);
    del(CNT, obj); /* the variable's reference */
    EXPECT_EQ(st->live, 1);
    push_s(vldictword(ctx, "pub"));
    ASSERT_EQ(call(unpublish), VLST_OK);
    EXPECT_EQ(st->live, 0);
    EXPECT_EQ(TRNMfindident(m, "pub", &v), 0);

    obj = from_text(RC, "9");
    push_i(11);
    push_p(obj);
    push_s(vldictword(ctx, "pub"));
    ASSERT_EQ(call(publish), VLST_OK);
    del(RC, obj);
    EXPECT_EQ(st->live, 1);
    vlreleasepublished(ctx);
    EXPECT_EQ(st->live, 0);
}

/* obj: a "cnt" created by 124 and filled by copying a "cnt" made from
 * "41" by 128 (deleted again by 125); txt its text (127); cmp the
 * comparison of the two (159); obj published as "shared" (170). */
void objects_main(bimwriter *w)
{
    uint32_t gobj = bimw_global(w, 4, 4), gsrc = bimw_global(w, 4, 4);
    uint32_t gtxt = bimw_global(w, 4, 4), gcmp = bimw_global(w, 4, 4);
    bimw_opref(w, op(VLOP_PUSHR), gobj);
    bimw_opimm(w, op(VLOP_PUSHI), CNT);
    bimw_op(w, op(VLOP_BUILTIN, 124));
    bimw_opref(w, op(VLOP_PUSHR), bimw_text(w, "41"));
    bimw_opimm(w, op(VLOP_PUSHI), CNT);
    bimw_op(w, op(VLOP_BUILTIN, 128));
    bimw_opref(w, op(VLOP_POPGR), gsrc);
    bimw_opref(w, op(VLOP_PUSHGR), gsrc);
    bimw_opref(w, op(VLOP_PUSHGR), gobj);
    bimw_opimm(w, op(VLOP_PUSHI), CNT);
    bimw_op(w, op(VLOP_BUILTIN, 126));
    bimw_opref(w, op(VLOP_PUSHGR), gobj);
    bimw_opimm(w, op(VLOP_PUSHI), CNT);
    bimw_op(w, op(VLOP_BUILTIN, 127));
    bimw_opref(w, op(VLOP_POPGR), gtxt);
    bimw_opref(w, op(VLOP_PUSHGR), gsrc);
    bimw_opref(w, op(VLOP_PUSHGR), gobj);
    bimw_opimm(w, op(VLOP_PUSHI), CNT);
    bimw_op(w, op(VLOP_BUILTIN, 159));
    bimw_opref(w, op(VLOP_POPGI), gcmp);
    bimw_opimm(w, op(VLOP_PUSHI), 10 + CNT);
    bimw_opref(w, op(VLOP_PUSHGR), gobj);
    bimw_opref(w, op(VLOP_PUSHR), bimw_text(w, "shared"));
    bimw_op(w, op(VLOP_BUILTIN, 170));
    bimw_opref(w, op(VLOP_PUSHGR), gsrc);
    bimw_opimm(w, op(VLOP_PUSHI), CNT);
    bimw_op(w, op(VLOP_BUILTIN, 125));
    bimw_symref(w, "obj", BIMK_SCALAR | (10 + CNT), gobj);
    bimw_symref(w, "txt", BIMK_SCALAR | BIMT_STRING, gtxt);
    bimw_symref(w, "cmp", BIMK_SCALAR | BIMT_INTEGER, gcmp);
}

TEST_F(ExtObj, CompiledModelThroughTheInterpreter)
{
    TRNMmodel *cm = nullptr;
    std::string err = modeltest::capture_stderr([&] {
        cm = TRNMloadmod(write_model(dir + "/run.bim", objects_main, "run").c_str(), nullptr);
    });
    ASSERT_NE(cm, nullptr) << err;
    *st = tmext_stats{};
    int code = -1, status = -1;
    err = modeltest::capture_stderr([&] { status = TRNMrunmod(cm, &code, ""); });
    ASSERT_EQ(status, 0) << err;
    vlcell v = {}, shared = {};
    ASSERT_EQ(TRNMfindident(cm, "txt", &v), 0x1003);
    EXPECT_STREQ(v.s, "41");
    ASSERT_EQ(TRNMfindident(cm, "cmp", &v), 0x1001);
    EXPECT_EQ(v.i, 1);
    ASSERT_EQ(TRNMfindident(cm, "obj", &v), 0x100A);
    ASSERT_EQ(TRNMfindident(cm, "shared", &shared), 0x100A);
    EXPECT_EQ(shared.p, v.p);
    EXPECT_EQ(((tmobj *)v.p)->value, 41);
    EXPECT_EQ(st->live, 1);
    /* what the model still holds: the variable's reference and the
     * publication, dropped as the model's reset does */
    vltmpctx tmp;
    vlinittmpctx(&tmp, cm);
    vldelobj(&tmp.ctx, 10 + CNT, v.p);
    EXPECT_EQ(st->live, 1);
    vlreleasepublished(&tmp.ctx);
    vldonetmpctx(&tmp);
    EXPECT_EQ(st->live, 0);
    TRNMunloadmod(cm);
    unlink((dir + "/run.bim").c_str());
}

} // namespace
#endif
