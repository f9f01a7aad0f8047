/*
 * The compiled-model loader on files made by the BIM writer: a model read
 * back in both byte orders, plain, coded and masked; every refusal with its
 * own message and no model left behind; numbering, "*" names and the
 * replacement of an idle model; required modules and their types (the test
 * module tmgood), including the uses given back when a load fails late;
 * reader flags and the key argument; the debug tables and the field-slot
 * fix-up through the data types' seam.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bimwriter.h"
#include "vlbimsig.h"
#include "vldso.h"
#include "vlextref.h"
#include "vlinit.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vltypetab.h"

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

const std::string kDsoDir = std::string(VORLA_BINARY_DIR) + "/testdso";
const uint32_t kDay = 20000, kMs = 45296789;
const uint32_t kWords[3] = {1, 0x80000000u, 0xDEADBEEFu};
const double kReals[2] = {1.5, -2.25e-300};

/* Code offsets (bytes) and references of the sample that tests check. */
struct Sample {
    bimwriter *w;
    uint32_t lend, g1, hello;
};

/* A model using every plain construct: texts, the three kinds of data
 * sections, globals, every operand kind, inline data, constants, a
 * subroutine and the line tables. */
Sample sample(const char *name = "demo")
{
    Sample s;
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 2, 3), name, "sys comment", "user comment");
    bimw_settime(w, kDay, kMs);
    s.hello = bimw_text(w, "hello");
    bimw_datawords(w, kWords, 3);
    bimw_datareals(w, kReals, 2);
    int lmain = bimw_newlabel(w), lend = bimw_newlabel(w);
    uint32_t refs[3] = {s.hello, BIMREF_DATA, bimw_labelref(w, lend)};
    bimw_datarefs(w, refs, 3, BIMSECT_REFS);
    s.g1 = bimw_global(w, 4, 4);
    bimw_global(w, 8, 8);
    bimw_place(w, lmain);
    bimw_opimm(w, 2, 0);
    bimw_opref(w, 45, s.g1);
    bimw_opimm(w, 53, -7);
    bimw_opreal(w, 55, 3.25);
    bimw_opref(w, 12, bimw_labelref(w, lend));
    const uint32_t inl[2] = {0xA0B0C0D0u, 5};
    const double r = 2.5;
    bimw_opinline(w, 2, inl, 8);
    bimw_opinline(w, 3, &r, 8);
    bimw_opinline(w, 0, "abcdefg", 7);
    s.lend = bimw_codesize(w);
    bimw_place(w, lend);
    bimw_op(w, 8);
    uint32_t lifis[3] = {1, 2, 0}, adrs[3] = {0, 3, 0};
    const char *files[1] = {"demo.vrl"};
    bimw_debug(w, lifis, adrs, 3, files, 1, nullptr, 0);
    bimw_symint(w, "N", BIMT_INTEGER, 42);
    bimw_symreal(w, "R", BIMT_REAL, 0.125);
    bimw_symref(w, "S", BIMT_STRING, s.hello);
    bimw_symref(w, "x", BIMK_SCALAR | BIMT_INTEGER, s.g1);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    s.w = w;
    return s;
}

htentry *find(TRNMmodel *m, const char *name)
{
    return vlfindword(&m->dict, name, VLLEV_LOOKUP);
}

int model_count()
{
    int n = 0;
    for (TRNMmodel *m = TRNMgetnextmod(nullptr); m; m = TRNMgetnextmod(m))
        n++;
    return n;
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VORLA_DSO", kDsoDir.c_str(), 1);
        ASSERT_EQ(TRNMinit(), 0);
        char tmpl[] = "/tmp/loader_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        vlsettypeloadops(nullptr);
        while (vlisstarted())
            TRNMfinish();
        unsetenv("VORLA_DSO");
        for (const std::string &f : made)
            unlink(f.c_str());
        rmdir(dir.c_str());
    }
    /* Write the program into a file of the test directory. */
    std::string file(bimwriter *w, const bimwopts &o, const char *name = "m.bim")
    {
        std::string p = dir + "/" + name;
        EXPECT_EQ(bimw_writefile(w, &o, p.c_str()), 0) << bimw_error(w);
        made.push_back(p);
        return p;
    }
    std::string write_raw(const std::string &bytes, const char *name)
    {
        std::string p = dir + "/" + name;
        FILE *f = fopen(p.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        made.push_back(p);
        return p;
    }
    /* Load with the messages captured. */
    TRNMmodel *load(const std::string &path, const char *name, std::string *msgs)
    {
        CaptureStderr();
        TRNMmodel *m = TRNMloadmod(path.c_str(), name);
        *msgs = GetCapturedStderr();
        return m;
    }
    std::string dir;
    std::vector<std::string> made;
};

/* ---- Reading back -------------------------------------------------------- */

/* A real of the code or data, which lie on 4-byte boundaries only. */
double real_at(const void *p)
{
    double r;
    memcpy(&r, p, sizeof r);
    return r;
}

void check_sample(TRNMmodel *m, const Sample &s)
{
    EXPECT_STREQ(m->name, "demo");
    EXPECT_STREQ(m->declname, "demo");
    EXPECT_STREQ(m->syscomment, "sys comment");
    EXPECT_STREQ(m->usrcomment, "user comment");
    EXPECT_EQ(m->version, 1002003);
    EXPECT_EQ(m->comptime, (int32_t)(kDay * 86400 + kMs / 1000));
    EXPECT_EQ(find(m, "N")->value, 42);
    EXPECT_EQ(*(double *)find(m, "R")->value, 0.125);
    /* strings are interned: the constant is the dictionary's own text */
    htentry *hello = find(m, "hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ((const char *)find(m, "S")->value, hello->name);
    EXPECT_EQ((char *)find(m, "x")->value, (char *)m->globals);

    const uint32_t *d = (const uint32_t *)m->data;
    EXPECT_EQ(d[0], kWords[0]);
    EXPECT_EQ(d[1], kWords[1]);
    EXPECT_EQ(d[2], kWords[2]);
    EXPECT_EQ(real_at(d + 4), kReals[0]);
    EXPECT_EQ(real_at(d + 6), kReals[1]);
    EXPECT_EQ((const char *)vlrefdec(d[8]), hello->name);
    EXPECT_EQ((const void *)vlrefdec(d[9]), m->data);
    EXPECT_EQ((const char *)vlrefdec(d[10]), (const char *)m->code + s.lend);

    const uint32_t *c = m->code;
    EXPECT_EQ(c[0], 0x202u);
    EXPECT_EQ(c[2], 45u | 0x100u);
    EXPECT_EQ((void *)vlrefdec(c[3]), m->globals);
    EXPECT_EQ((int32_t)c[5], -7);
    EXPECT_EQ(real_at(c + 7), 3.25);
    EXPECT_EQ((const char *)vlrefdec(c[10]), (const char *)m->code + s.lend);
    EXPECT_EQ(c[12], 0xA0B0C0D0u);
    EXPECT_EQ(real_at(c + 15), 2.5);
    EXPECT_EQ(memcmp(c + 18, "abcdefg", 7), 0);
    EXPECT_EQ(c[s.lend / 4], 8u);

    const uint32_t *sub = (const uint32_t *)find(m, "!zoumai")->value;
    EXPECT_EQ((const uint32_t *)vlrefdec(sub[0]), m->code);
    EXPECT_EQ(m->nblndx, 3);
    EXPECT_EQ(m->linewords[1], 2u);
    EXPECT_EQ(m->stmtoffsets[1], 3u);
    EXPECT_EQ(m->nbfiles, 1);
    EXPECT_STREQ(m->filenames[0], "demo.vrl");
    EXPECT_EQ(m->haslinemarks, 1);
    EXPECT_EQ(m->nbentries, 8); /* three line tables and five entries */
    EXPECT_EQ(m->entries[m->nbentries], nullptr);
}

TEST_F(Loader, ReadsEveryFormInBothByteOrders)
{
    Sample s = sample();
    struct Form {
        int coded, fixed, masked;
    } forms[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
    for (int order : {BIMW_ORDER_LITTLE, BIMW_ORDER_BIG}) {
        for (const Form &f : forms) {
            SCOPED_TRACE(testing::Message() << "order " << order << " coded " << f.coded
                                            << " fixed " << f.fixed << " masked " << f.masked);
            bimwopts o = {};
            o.byteorder = order;
            o.coded = f.coded;
            o.fixedcodes = f.fixed;
            o.masked = f.masked;
            std::string msgs;
            TRNMmodel *m = load(file(s.w, o), nullptr, &msgs);
            ASSERT_NE(m, nullptr) << msgs;
            EXPECT_EQ(msgs, "");
            EXPECT_EQ(m->number, 1);
            check_sample(m, s);
            EXPECT_EQ(TRNMunloadmod(m), 0);
        }
    }
    bimw_destroy(s.w);
}

/* ---- Refusals --------------------------------------------------------------- */

TEST_F(Loader, EveryRefusalPrintsItsMessageAndLeavesNoModel)
{
    Sample s = sample();
    struct Case {
        const char *what;
        uint32_t setmask;
        uint32_t word, value;
        int breaks, truncate, format;
        const char *expect;   /* in the messages */
        const char *absent;   /* not in them, or null */
    } cases[] = {
        {"file type 2", 1u << 1, 1, 0x80000000u, 0, 0, 0, "E-81: Unknown type for file", "E-83"},
        {"format 4000", 0, 0, 0, 0, 0, 4000,
         "E-82: Wrong file version (current:4000/required:6102)", "E-83"},
        {"format 7000", 0, 0, 0, 0, 0, 7000,
         "E-82: Wrong file version (current:7000/required:6102)", nullptr},
        {"flags 16", 1u << 14, 14, 16, 0, 0, 0, "requiring an unsupported feature", "E-83"},
        {"check word", 1u << 15, 15, 12345, 0, 0, 0, "E-88: Bim file", "E-83"},
        {"digest", 0, 0, 0, BIMW_BREAK_DIGEST, 0, 0, "E-88: Bim file", "E-83"},
        {"text end", 0, 0, 0, BIMW_BREAK_TEXTNUL, 0, 0, "E-83: Bim file", nullptr},
        {"signature word", 0, 0, 0, BIMW_BREAK_SIGWORD, 0, 0, "E-83: Bim file", nullptr},
        {"data end", 0, 0, 0, BIMW_BREAK_DATAEND, 0, 0, "E-83: Bim file", nullptr},
        {"cut short", 0, 0, 0, 0, 200, 0, "E-83: Bim file", nullptr},
        {"symbols cut short", 0, 0, 0, 0, -30, 0, "E-83: Bim file", nullptr},
        {"unbound type", 1u << 13, 13, 1, 0, 0, 0, "E-87: User type data corrupted", "E-83"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bimwopts o = {};
        o.setmask = c.setmask;
        o.setwords[c.word] = c.value;
        o.breaks = c.breaks;
        o.format = c.format;
        if (c.truncate < 0) {
            unsigned char *p;
            size_t n;
            ASSERT_EQ(bimw_write(s.w, &o, &p, &n), 0);
            free(p);
            o.truncate = (int)n + c.truncate;
        } else {
            o.truncate = c.truncate;
        }
        std::string msgs;
        EXPECT_EQ(load(file(s.w, o), nullptr, &msgs), nullptr);
        EXPECT_NE(msgs.find(c.expect), std::string::npos) << msgs;
        if (c.absent) {
            EXPECT_EQ(msgs.find(c.absent), std::string::npos) << msgs;
        }
        EXPECT_EQ(model_count(), 0);
    }
    std::string msgs;
    EXPECT_EQ(load(write_raw(std::string(64, 'x'), "x.bim"), nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("E-80: `"), std::string::npos) << msgs;
    EXPECT_NE(msgs.find("is not a BIM file"), std::string::npos) << msgs;
    bimw_destroy(s.w);
}

TEST_F(Loader, ReferencesMustLieInsideTheirArea)
{
    /* A text reference k * 4 names byte k - 1: k - 1 equal to the text size
     * is one past the block and refused like every other stray reference. */
    bimwopts o = {};
    o.breaks = BIMW_BREAK_UNCHECKED;
    auto prog = [](uint32_t kind, uint32_t ref) {
        bimwriter *w = bimw_create(0, 0, "r", "", "");
        bimw_datawords(w, kWords, 2);
        bimw_op(w, 8);
        bimw_symref(w, "s", kind, ref);
        return w;
    };
    bimwriter *probe = prog(BIMT_STRING, 0);
    unsigned char *p;
    size_t n;
    ASSERT_EQ(bimw_write(probe, &o, &p, &n), 0);
    uint32_t textsize = ((uint32_t *)p)[BIMH_TEXTSIZE];
    free(p);
    bimw_destroy(probe);
    struct Case {
        const char *what;
        uint32_t ref;
    } cases[] = {
        {"text one past the end", (textsize + 1) * 4},
        {"data past the end", bim_dataref(8)},
        {"code past the end", bim_coderef(64)},
        {"global past the end", bim_globref(4)},
        {"null code in a model", BIMREF_PKGNULL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bimwriter *w = prog(BIMK_SCALAR | BIMT_INTEGER, c.ref);
        std::string msgs;
        EXPECT_EQ(load(file(w, o), nullptr, &msgs), nullptr);
        EXPECT_NE(msgs.find("E-83: Bim file"), std::string::npos) << msgs;
        EXPECT_EQ(model_count(), 0);
        bimw_destroy(w);
    }
    /* the last byte of the block is fine */
    bimwriter *w = prog(BIMT_STRING, textsize * 4);
    std::string msgs;
    TRNMmodel *m = load(file(w, o), nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    TRNMunloadmod(m);
    bimw_destroy(w);
}

TEST_F(Loader, NewerFormatLoadsUnlessItsCodeNeedsMore)
{
    bimwopts o = {};
    o.format = 6103;
    bimwriter *w = bimw_create(0, 0, "new", "", "");
    bimw_op(w, (176u << 16) | 24); /* built-in 176: known */
    bimw_op(w, 8);
    std::string msgs;
    TRNMmodel *m = load(file(w, o), nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    TRNMunloadmod(m);
    bimw_destroy(w);

    w = bimw_create(0, 0, "new", "", "");
    bimw_op(w, (178u << 16) | 24);
    bimw_op(w, 8);
    EXPECT_EQ(load(file(w, o), nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("Wrong file version (current:6103/required:6102)"), std::string::npos)
        << msgs;
    EXPECT_EQ(model_count(), 0);
    bimw_destroy(w);
}

TEST_F(Loader, TrailingBytesOnlyWarn)
{
    Sample s = sample();
    bimwopts o = {};
    o.breaks = BIMW_BREAK_TRAILING;
    std::string msgs;
    TRNMmodel *m = load(file(s.w, o), nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    EXPECT_NE(msgs.find("W-85: Trailing data at end of file"), std::string::npos) << msgs;
    TRNMunloadmod(m);
    bimw_destroy(s.w);
}

/* ---- Names and numbers --------------------------------------------------------- */

TEST_F(Loader, NumbersFillTheLowestGap)
{
    Sample s = sample();
    std::string path = file(s.w, bimwopts{});
    std::string msgs;
    TRNMmodel *a = load(path, "a", &msgs), *b = load(path, "b", &msgs), *c = load(path, "c", &msgs);
    ASSERT_TRUE(a && b && c) << msgs;
    EXPECT_EQ(a->number, 1);
    EXPECT_EQ(b->number, 2);
    EXPECT_EQ(c->number, 3);
    EXPECT_EQ(TRNMgetnextmod(nullptr), c);
    EXPECT_EQ(TRNMunloadmod(b), 0);
    TRNMmodel *d = load(path, "d", &msgs);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->number, 2);
    EXPECT_EQ(TRNMgetnextmod(c), d);
    EXPECT_EQ(TRNMgetnextmod(d), a);
    bimw_destroy(s.w);
}

TEST_F(Loader, StarNamesUseTheHexadecimalNumber)
{
    Sample s = sample();
    std::string path = file(s.w, bimwopts{});
    std::string msgs;
    for (int i = 1; i <= 10; i++)
        ASSERT_NE(load(path, ("m" + std::to_string(i)).c_str(), &msgs), nullptr);
    TRNMmodel *x = load(path, "*", &msgs);
    TRNMmodel *y = load(path, "*", &msgs);
    ASSERT_TRUE(x && y);
    EXPECT_STREQ(x->name, "model_b");
    EXPECT_STREQ(y->name, "model_c");
    /* a name already taken is skipped */
    TRNMunloadmod(x);
    TRNMmodel *z = load(path, "model_b", &msgs); /* takes number 11 */
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->number, 11);
    TRNMunloadmod(load(path, "m2", &msgs)); /* frees number 2 by replacing */
    TRNMmodel *t = load(path, "*", &msgs);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->number, 2);
    EXPECT_STREQ(t->name, "model_2");
    /* without a requested name the declared one is used */
    TRNMmodel *u = load(path, nullptr, &msgs);
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u->name, "demo");
    bimw_destroy(s.w);
}

int g_events[8], g_nevents;
int record_event(void *, int event, void *, int)
{
    if (g_nevents < 8)
        g_events[g_nevents++] = event;
    return 0;
}

TEST_F(Loader, IdleModelOfTheSameNameIsReplaced)
{
    Sample s = sample();
    std::string path = file(s.w, bimwopts{});
    std::string msgs;
    TRNMmodel *a = load(path, "a", &msgs), *b = load(path, "b", &msgs);
    TRNMmodel *c = load(path, "c", &msgs);
    ASSERT_TRUE(a && b && c);
    TRNMunloadmod(a); /* number 1 free: the replacement must still take 2 */
    TRNMmodel *b2 = load(path, "b", &msgs);
    ASSERT_NE(b2, nullptr) << msgs;
    EXPECT_EQ(b2->number, 2);
    EXPECT_EQ(model_count(), 2);
    EXPECT_EQ(TRNMgetnextmod(nullptr), c);
    EXPECT_EQ(TRNMgetnextmod(c), b2);
    EXPECT_EQ(TRNMgetnextmod(b2), nullptr);

    /* a running model keeps its name: the load fails with 11 and 10 */
    vltmpctx tmp;
    vlinittmpctx(&tmp, c);
    EXPECT_EQ(load(path, "c", &msgs), nullptr);
    EXPECT_NE(msgs.find("E-84: File `"), std::string::npos) << msgs;
    EXPECT_NE(msgs.find("E-83: Bim file"), std::string::npos) << msgs;
    vldonetmpctx(&tmp);
    EXPECT_EQ(model_count(), 2);
    EXPECT_EQ(TRNMfindmod("c", -1), c);

    /* a running model replacing an idle one: its monitor sees event 2,
     * then event 1 for the new model */
    TRNMsetmonitor(c, record_event, nullptr);
    g_nevents = 0;
    vlinittmpctx(&tmp, c);
    CaptureStderr();
    TRNMmodel *b3 = vlloadmod(&tmp.ctx, path.c_str(), "b", nullptr, nullptr, nullptr, nullptr);
    msgs = GetCapturedStderr();
    vldonetmpctx(&tmp);
    ASSERT_NE(b3, nullptr) << msgs;
    EXPECT_EQ(b3->number, 2);
    ASSERT_EQ(g_nevents, 2);
    EXPECT_EQ(g_events[0], VLMON_UNLOAD);
    EXPECT_EQ(g_events[1], VLMON_LOADED);
    bimw_destroy(s.w);
}

int refuse_load(void *, int event, void *, int)
{
    return event == VLMON_LOADED ? -1 : 0;
}

TEST_F(Loader, MonitorCanRefuseTheNewModel)
{
    Sample s = sample();
    std::string path = file(s.w, bimwopts{});
    std::string msgs;
    TRNMmodel *host = load(path, "host", &msgs);
    ASSERT_NE(host, nullptr);
    TRNMsetmonitor(host, refuse_load, nullptr);
    vltmpctx tmp;
    vlinittmpctx(&tmp, host);
    EXPECT_EQ(vlloadmod(&tmp.ctx, path.c_str(), "other", nullptr, nullptr, nullptr, nullptr),
              nullptr);
    vldonetmpctx(&tmp);
    EXPECT_EQ(model_count(), 1);
    bimw_destroy(s.w);
}

/* ---- Requirements ------------------------------------------------------------------- */

/* A model requiring tmgood and binding its type "tmobj" (code 1). */
bimwriter *with_module(const char *module, uint32_t typeword)
{
    bimwriter *w = bimw_create(0, 0, "req", "", "");
    bimw_setcounts(w, 1, 0);
    const char *names[1] = {module};
    uint32_t vers[1] = {0};
    bimw_requirements(w, names, vers, 1);
    bimw_libtypes(w, &typeword, 1);
    bimw_op(w, 8);
    return w;
}

int users_of(const char *name)
{
    vldso *d = vlfinddsorec(name);
    return d ? d->users : -100;
}

TEST_F(Loader, RequiredModulesAreOpenedAndTheirTypesBound)
{
    bimwriter *w = with_module("tmgood", 1);
    std::string path = file(w, bimwopts{});
    std::string msgs;
    TRNMmodel *m = load(path, nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    ASSERT_EQ(m->nbreq, 1);
    EXPECT_STREQ(m->reqdso[0]->name, "tmgood");
    EXPECT_EQ(users_of("tmgood"), 1);
    int num = m->reqdso[0]->number;
    EXPECT_EQ(m->nbdso, num + 1);
    EXPECT_EQ(m->reqver[num], TRNM_MKVER(1, 5, 2)); /* "any" gets the module's */
    EXPECT_EQ(m->dsoorder[0], num);
    const vltypeentry *te = &vltypeentries(m)[0];
    EXPECT_EQ(te->bound, (uint32_t)VLTE_MODULE);
    EXPECT_STREQ(te->dsotyp->name, "tmobj");
    /* a type with a delete and no count of its own: the counting wrappers */
    EXPECT_EQ(te->create, (void *)extref_add);
    EXPECT_EQ(te->del, (void *)extref_release);
    EXPECT_EQ(te->ctxref, &m->dsoctx[num]);
    EXPECT_EQ(te->pbentry, -1);
    TRNMunloadmod(m);
    EXPECT_LT(users_of("tmgood"), 1);
    bimw_destroy(w);
}

TEST_F(Loader, FailedLoadGivesTheModuleUsesBack)
{
    bimwriter *w = with_module("tmgood", 1);
    bimwopts o = {};
    o.breaks = BIMW_BREAK_DIGEST; /* refused at the very end */
    std::string msgs;
    EXPECT_EQ(load(file(w, o), nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("E-88"), std::string::npos) << msgs;
    EXPECT_LT(users_of("tmgood"), 1);
    bimw_destroy(w);

    w = with_module("tmgood", 7); /* no such type in the module */
    EXPECT_EQ(load(file(w, bimwopts{}), nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("No module for type 7"), std::string::npos) << msgs;
    EXPECT_NE(msgs.find("E-83"), std::string::npos) << msgs;
    EXPECT_LT(users_of("tmgood"), 1);
    bimw_destroy(w);

    w = with_module("tmnosuch", 1);
    EXPECT_EQ(load(file(w, bimwopts{}), nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("tmnosuch"), std::string::npos) << msgs;
    EXPECT_NE(msgs.find("E-83"), std::string::npos) << msgs;
    EXPECT_EQ(model_count(), 0);
    bimw_destroy(w);
}

/* tmprob's types: 1 "zeta" and 2 "alpha" extend the problem (alpha counts
 * its own references), 3 "plain" has no delete operation. */
TEST_F(Loader, ProblemTypesAreRankedByName)
{
    bimwriter *w = bimw_create(0, 0, "prob", "", "");
    bimw_setcounts(w, 4, 3);
    const char *names[1] = {"tmprob"};
    uint32_t vers[1] = {0};
    bimw_requirements(w, names, vers, 1);
    uint32_t libtyp[3] = {1, 2, 3};
    bimw_libtypes(w, libtyp, 3);
    uint32_t pex[3] = {2, 10, 12}; /* zeta gets one component: plain */
    bimw_libpex(w, pex, 3);
    uint32_t comps[2] = {0, 10};   /* a model problem: the MP part and zeta */
    uint32_t cref = bimw_datawords(w, comps, 2);
    bimw_symtypedef(w, "P", BIMK_TYPEDEF | 13, 0, BIMK_PROBLEM | (2u << 20), &cref, 1);
    bimw_op(w, 8);
    std::string msgs;
    TRNMmodel *m = load(file(w, bimwopts{}), nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    const vltypeentry *te = vltypeentries(m);
    const vlpbtypeentry *pb = vlpbtypeentries(m);
    /* zeta came first but alpha sorts before it */
    EXPECT_EQ(te[0].pbentry, 1);
    EXPECT_EQ(te[1].pbentry, 0);
    EXPECT_EQ(te[2].pbentry, -1);
    EXPECT_EQ(pb[0].typeindex, 1);
    EXPECT_EQ(pb[1].typeindex, 0);
    EXPECT_EQ(pb[0].flag, 1);
    EXPECT_EQ(pb[0].copy, (void *)te[1].dsotyp->copy);
    /* zeta has no copy: the default reports message 2 */
    ASSERT_NE(pb[1].copy, nullptr);
    CaptureStderr();
    int r = ((TRNMtypcopy)pb[1].copy)(nullptr, nullptr, nullptr, nullptr, 0);
    msgs = GetCapturedStderr();
    EXPECT_EQ(r, 1);
    EXPECT_NE(msgs.find("General error in `copy' (operation not supported)"), std::string::npos)
        << msgs;
    /* own create and delete; the forwarder for a type without delete */
    EXPECT_EQ(te[1].create, (void *)te[1].dsotyp->create);
    EXPECT_EQ(te[1].del, (void *)te[1].dsotyp->del);
    EXPECT_NE(te[2].create, (void *)te[2].dsotyp->create);
    EXPECT_NE(te[2].del, nullptr);
    /* components from "!libpex" and from the model's definition */
    ASSERT_EQ(pb[1].ncomps, 2);
    EXPECT_EQ(pb[1].compentries[0], 1);
    EXPECT_EQ(pb[1].compentries[1], -1);
    EXPECT_EQ(te[3].pbentry, 2);
    ASSERT_EQ(pb[2].ncomps, 2);
    EXPECT_EQ(pb[2].compentries[0], -1);
    EXPECT_EQ(pb[2].compentries[1], 1);
    /* the module's services are in place */
    int num = m->reqdso[0]->number;
    EXPECT_NE(m->resetfcts[num], nullptr);
    EXPECT_NE(m->endfcts[num], nullptr);
    TRNMunloadmod(m);
    bimw_destroy(w);

    /* more problem types than entries: message 14 */
    w = bimw_create(0, 0, "prob", "", "");
    bimw_setcounts(w, 2, 1);
    bimw_requirements(w, names, vers, 1);
    bimw_libtypes(w, libtyp, 2);
    bimw_op(w, 8);
    EXPECT_EQ(load(file(w, bimwopts{}), nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("E-87: User type data corrupted"), std::string::npos) << msgs;
    EXPECT_LT(users_of("tmprob"), 1);
    bimw_destroy(w);
}

/* ---- Reader flags and key ------------------------------------------------------------- */

TEST_F(Loader, ReaderFlagsAndKeyArgument)
{
    CaptureStderr();
    int word = vlparsereaderflags(nullptr, " -V -x y");
    std::string msgs = GetCapturedStderr();
    EXPECT_EQ(word, VLRF_VERIFY);
    EXPECT_NE(msgs.find("Unknown BIM reader flag(s) `-xy' ignored"), std::string::npos) << msgs;
    EXPECT_EQ(vlparsereaderflags(nullptr, "T-cF"), VLRF_TRUSTED | VLRF_CHECK | VLRF_KEYFILE);

    char buf[64];
    std::string k1023(1023, 'k'), k1024(1024, 'k');
    char expect[64];
    snprintf(expect, sizeof expect, "mem:%#zx/1023", (size_t)(uintptr_t)k1023.c_str());
    EXPECT_STREQ(vlkeyargument(k1023.c_str(), 0, buf, 64), expect);
    EXPECT_EQ(vlkeyargument(k1024.c_str(), 0, buf, 64), k1024.c_str());
    EXPECT_STREQ(vlkeyargument("key.pem", VLRF_KEYFILE, buf, 64), "key.pem");
    EXPECT_EQ(vlkeyargument("", 0, buf, 64), nullptr);

    /* T refuses a file without a signature block */
    Sample s = sample();
    std::string path = file(s.w, bimwopts{});
    CaptureStderr();
    EXPECT_EQ(TRNMloadmodsec(path.c_str(), nullptr, "T", nullptr, nullptr, nullptr), nullptr);
    msgs = GetCapturedStderr();
    EXPECT_NE(msgs.find("Signature verification error (bim file not signed)"), std::string::npos)
        << msgs;
    EXPECT_EQ(model_count(), 0);
    /* c and V load an unsigned format-6 file */
    CaptureStderr();
    TRNMmodel *m = TRNMloadmodsec(path.c_str(), nullptr, "V", nullptr, nullptr, nullptr);
    msgs = GetCapturedStderr();
    ASSERT_NE(m, nullptr) << msgs;
    EXPECT_EQ(m->secflags, 0u);
    bimw_destroy(s.w);
}

TEST_F(Loader, OldFormatsLoadWithoutTrailerOrSignature)
{
    Sample s = sample();
    for (int format : {5003, 5004, 6099}) {
        SCOPED_TRACE(format);
        bimwopts o = {};
        o.format = format;
        std::string path = file(s.w, o);
        CaptureStderr();
        TRNMmodel *m = TRNMloadmodsec(path.c_str(), nullptr, "V", nullptr, nullptr, nullptr);
        std::string msgs = GetCapturedStderr();
        ASSERT_NE(m, nullptr) << msgs;
        /* below 5004 there is nothing to verify: said, and loaded */
        EXPECT_EQ(msgs.find("Signature verification error (model not signed)") !=
                      std::string::npos,
                  format < 5004)
            << msgs;
        check_sample(m, s);
        TRNMunloadmod(m);
        /* T wants a signature block, which format 5 cannot carry */
        CaptureStderr();
        m = TRNMloadmodsec(path.c_str(), nullptr, "T", nullptr, nullptr, nullptr);
        msgs = GetCapturedStderr();
        EXPECT_EQ(m, nullptr);
        EXPECT_NE(msgs.find("bim file not signed"), std::string::npos) << msgs;
    }
    bimw_destroy(s.w);
}

TEST_F(Loader, PackagesCarryStructuredConstantsAndNullCode)
{
    bimwriter *w = bimw_create(1, 0, "pkg", "", "");
    uint32_t list_r = bimw_text(w, "[r"), bad = bimw_text(w, "{x");
    bimw_symref(w, "L", BIMT_NONE, list_r);
    bimw_symarray2(w, "A", BIMK_ARRAY | BIMT_INTEGER, 0, BIMREF_PKGNULL);
    bimw_symsubr(w, "f", BIMK_SUBR, BIMREF_PKGNULL, 0, 0);
    bimw_op(w, 8);
    std::string msgs;
    TRNMmodel *m = load(file(w, bimwopts{}), nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    EXPECT_EQ(find(m, "L")->type, (uint32_t)(BIMK_LIST | BIMT_REAL));
    EXPECT_NE(find(m, "L")->value, 0);
    const uint32_t *pair = (const uint32_t *)find(m, "A")->value;
    EXPECT_EQ(pair[0], vlrefenc(pair));
    EXPECT_EQ(pair[1], 0u);
    EXPECT_EQ(((const uint32_t *)find(m, "f")->value)[0], 0u);
    TRNMunloadmod(m);
    bimw_destroy(w);

    /* any other text, or such a constant in a model, refuses the file */
    for (int package : {1, 0}) {
        w = bimw_create(package, 0, "pkg", "", "");
        bimw_text(w, "{x");
        bimw_symref(w, "L", BIMT_NONE, package ? bad : bimw_text(w, "{i"));
        bimw_op(w, 8);
        bimwopts o = {};
        o.breaks = BIMW_BREAK_UNCHECKED;
        EXPECT_EQ(load(file(w, o), nullptr, &msgs), nullptr);
        EXPECT_NE(msgs.find("E-83"), std::string::npos) << msgs;
        bimw_destroy(w);
    }
}

TEST_F(Loader, StatementOffsetsMustLieInTheCode)
{
    for (uint32_t last : {3u, 4u}) {
        bimwriter *w = bimw_create(0, 0, "dbg", "", "");
        bimw_opimm(w, 2, 0);
        bimw_op(w, 8);
        uint32_t lifis[2] = {1, 0}, adrs[2] = {0, last}; /* 3 words of code */
        const char *files[1] = {"d.vrl"};
        bimw_debug(w, lifis, adrs, 2, files, 1, nullptr, 0);
        bimwopts o = {};
        o.breaks = BIMW_BREAK_UNCHECKED;
        std::string msgs;
        TRNMmodel *m = load(file(w, o), nullptr, &msgs);
        /* the end of the code may close the table, nothing past it */
        EXPECT_EQ(m != nullptr, last == 3u) << msgs;
        bimw_destroy(w);
    }
}

/* A file with a signature block: written plainly with flags 3, then the
 * zero signature word replaced by a masked block and the digest redone. */
std::string signed_file(bimwriter *w, const unsigned char *block, uint16_t n)
{
    bimwopts o = {};
    o.byteorder = BIMW_ORDER_LITTLE;
    o.setmask = 1u << BIMH_FLAGS;
    o.setwords[BIMH_FLAGS] = BIMF_PLAIN | BIMF_SIGNED;
    unsigned char *p;
    size_t len;
    EXPECT_EQ(bimw_write(w, &o, &p, &len), 0);
    std::string f((const char *)p, len - BIM_DIGEST_SIZE - 4);
    free(p);
    uint32_t hdr[BIM_HDRWORDS];
    memcpy(hdr, f.data(), sizeof hdr);
    unsigned char key[BIM_MASKLEN];
    uint32_t seed = bim_maskseed(hdr[BIMH_CHECK], hdr[BIMH_DAY], hdr[BIMH_MS]);
    bim_maskkey(seed, key);
    std::string b((const char *)block, n);
    for (uint16_t i = 0; i < n; i++)
        b[i] = (char)(b[i] ^ key[(bim_maskstart(seed) + i) % BIM_MASKLEN]);
    f.append((const char *)&n, 2);
    f += b;
    vlmd5 md;
    vlmd5_init(&md);
    vlmd5_update(&md, f.data(), f.size());
    unsigned char d[BIM_DIGEST_SIZE];
    bim_digest_finish(&md, 0, key, hdr[BIMH_MS], d);
    f.append((const char *)d, sizeof d);
    return f;
}

TEST_F(Loader, SignatureBlockIsKeptAndCheckedOnRequest)
{
    Sample s = sample();
    unsigned char block[40];
    for (int i = 0; i < 40; i++)
        block[i] = (unsigned char)(0x30 + i);
    std::string path = write_raw(signed_file(s.w, block, 40), "signed.bim");
    std::string msgs;
    TRNMmodel *m = load(path, nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    EXPECT_EQ(m->secflags, (uint32_t)VLSEC_SIGBLOCK);
    EXPECT_EQ(memcmp(m->sigid, block, 16), 0);
    check_sample(m, s);
    TRNMunloadmod(m);
    /* checking needs the signature module, which is not there */
    vlsetsslseam(nullptr);
    CaptureStderr();
    m = TRNMloadmodsec(path.c_str(), nullptr, "c", nullptr, nullptr, nullptr);
    msgs = GetCapturedStderr();
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(msgs.find("Signature verification error (failed to load vlssl)"), std::string::npos)
        << msgs;
    EXPECT_EQ(model_count(), 0);
    /* a block length of 4094 or more is refused */
    unsigned char big[4094] = {};
    path = write_raw(signed_file(s.w, big, sizeof big), "big.bim");
    EXPECT_EQ(load(path, nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("E-83"), std::string::npos) << msgs;
    bimw_destroy(s.w);
}

TEST_F(Loader, OldTextBlocksLoseTheirHighBytes)
{
    for (int format : {6099, 6100}) {
        bimwriter *w = bimw_create(0, 0, "t", "", "");
        bimw_symref(w, "S", BIMT_STRING, bimw_text(w, "caf\xc3\xa9"));
        bimw_op(w, 8);
        bimwopts o = {};
        o.format = format;
        std::string msgs;
        TRNMmodel *m = load(file(w, o), nullptr, &msgs);
        ASSERT_NE(m, nullptr) << msgs;
        EXPECT_STREQ((const char *)find(m, "S")->value, format < 6100 ? "caf__" : "caf\xc3\xa9");
        TRNMunloadmod(m);
        bimw_destroy(w);
    }
}

/* ---- Debug blocks and field slots ------------------------------------------------------ */

TEST_F(Loader, EachLineMapsToTheFirstBlockHoldingIt)
{
    bimwriter *w = bimw_create(0, 0, "blk", "", "");
    for (int i = 0; i < 5; i++) {
        bimw_opimm(w, 2, i);
    }
    bimw_op(w, 8);
    uint32_t lifis[5] = {1, 2, 3, 4, 5}, adrs[5] = {0, 2, 4, 6, 8};
    const char *files[1] = {"b.vrl"};
    /* block 0: lines 2-3, opened at line 3; block 1: lines 0-4 */
    uint32_t blks[6] = {3, 2, 3, 0, 0, 4};
    bimw_debug(w, lifis, adrs, 5, files, 1, blks, 2);
    std::string msgs;
    TRNMmodel *m = load(file(w, bimwopts{}), nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    ASSERT_EQ(m->nbblocks, 2);
    const int32_t expect[5] = {2, 2, 1, 1, 2};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(m->lndxblock[i], expect[i]) << i;
    const uint32_t *b = (const uint32_t *)m->blocks;
    EXPECT_EQ(b[0], 2u); /* line 3 lies in block 2 (the outer one) */
    EXPECT_EQ(b[3], 0u);
    bimw_destroy(w);
}

uint32_t g_slots[2] = {3, 7};
int fake_layout(TRNMmodel *, vltypeentry *e, int n, const uint32_t *, const void *)
{
    e->optable = g_slots;
    return n == 2 ? 0 : 1;
}

TEST_F(Loader, FieldOperationsGetTheirSlotFromTheRecordLayout)
{
    /* a field operation of the record type (code 12): the type code sits
     * in bits 8-19 of the word */
    bimwriter *w = bimw_create(0, 0, "rec", "", "");
    bimw_setcounts(w, 3, 0);
    uint32_t ft[2] = {BIMT_INTEGER, BIMT_REAL};
    uint32_t ftref = bimw_datawords(w, ft, 2);
    uint32_t names[2] = {bimw_text(w, "a"), bimw_text(w, "b")};
    uint32_t refs[2] = {ftref, bimw_datarefs(w, names, 2, BIMSECT_REFS)};
    bimw_symtypedef(w, "s1", BIMK_TYPEDEF | 10, 0, BIMK_SET | BIMT_INTEGER, nullptr, 0);
    bimw_symtypedef(w, "s2", BIMK_TYPEDEF | 11, 0, BIMK_LIST | BIMT_REAL, nullptr, 0);
    bimw_symtypedef(w, "r", BIMK_TYPEDEF | 12, 0, BIMK_RECORD | (2u << 20), refs, 2);
    bimw_op(w, 57 | (12u << 8) | (1u << 20)); /* field 1 of type 12 */
    bimw_op(w, 8);
    std::string path = file(w, bimwopts{});
    std::string msgs;
    /* without the data types there is no layout: message 14 */
    vlsettypeloadops(nullptr);
    EXPECT_EQ(load(path, nullptr, &msgs), nullptr);
    EXPECT_NE(msgs.find("E-87: User type data corrupted"), std::string::npos) << msgs;
    EXPECT_EQ(model_count(), 0);

    vltypeloadops ops = {};
    ops.reclayout = fake_layout;
    vlsettypeloadops(&ops);
    TRNMmodel *m = load(path, nullptr, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    EXPECT_EQ(m->code[0], 57u | (12u << 8) | (7u << 16));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(vltypeentries(m)[i].bound, (uint32_t)VLTE_MODEL) << i;
    EXPECT_EQ(vltypeentries(m)[2].count, 2);
    EXPECT_EQ(vltypeentries(m)[0].typeword, (uint32_t)(BIMK_SET | BIMT_INTEGER));
    bimw_destroy(w);
}

} // namespace
