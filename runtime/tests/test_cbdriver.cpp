/*
 * The callback driver "cb": names parsed strictly (a malformed name never
 * calls anything), output blocks handed to the host function with a zero
 * byte after them and the user word passed, input answered by the host,
 * the output of a compiled model captured through a default stream, the
 * restriction to host-given names, and the callback data protocol of
 * initialisations blocks: tokens sent by the host parsed into items.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "arrfixture.h"
#include "setfixture.h"
#include "trnm_rt.h"
#include "vlcb.h"
#include "vldrivers.h"
#include "vlpath.h"
#include "vlstream.h"

#ifdef VORLA_HAVE_BIMWRITER
#include "bimwriter.h"
#include "vlbimfmt.h"
#include "vlloader.h"
#include "vlopcodes.h"
#endif

namespace {

using modeltest::capture_stderr;

// Both arguments are copied into strings once, so literals, C strings and std::string all work. An
// empty needle is found in any text, which the case tables below use where no particular message
// is required. The do/while shell makes the macro one statement, so it can stand in an if without
// braces.
#define EXPECT_HAS(hay, needle)                                                   \
    do {                                                                          \
        std::string hay_ = (hay), needle_ = (needle);                             \
        EXPECT_NE(hay_.find(needle_), std::string::npos)                          \
            << "\"" << needle_ << "\" not in \"" << hay_ << "\"";                   \
    } while (0)

// Spells an address the way a host would write it in a callback name. The # flag puts "0x" in
// front of a nonzero value, and one test below cuts those two characters off again, so the prefix
// must stay. A 64-bit address needs 18 characters and the final zero, well within the buffer.
std::string hex(const void *p)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%#lx", (unsigned long)(uintptr_t)p);
    return buf;
}

/* ---- Host functions of streams ---------------------------------------------- */

struct Call {
    // One record per call of write_host. The text is a copy, so it can be compared after the call
    // has returned, while the terminator has to be judged during the call and is kept as a flag.
    TRNMmodel *model;
    void *info;
    std::string text;
    bool terminated;
};

// Host functions are plain function pointers without state of their own, and the user word is
// itself under test here, so the records live in a function static. It outlasts a single test,
// which is why the CbStream fixture empties it in SetUp.
std::vector<Call> &calls()
{
    static std::vector<Call> c;
    return c;
}

int write_host(TRNMmodel *model, void *info, const char *text, int len)
{
    // The text is taken by its length, so zero bytes inside a block would survive. text[len] is
    // one byte past the block: reading it relies on the driver's promise of a zero byte there, and
    // the tests check the flag.
    calls().push_back({model, info, std::string(text, (size_t)len), text[len] == 0});
    return 12345; /* ignored */
}

/* Input: the chunks of the feed, one per call; then the end. */
std::vector<std::string> &feed()
{
    // Shared with read_host, which takes chunks from the front. A test must fill it before it
    // reads, and SetUp empties it so that leftovers of a failed test are not served to the next
    // one.
    static std::vector<std::string> f;
    return f;
}

// The user word selects the behaviour: 0xbad and 0xb16 misbehave on purpose, any other word serves
// the feed. A chunk leaves the feed whole before it is copied, so one longer than size would lose
// its tail; tests keep their chunks short.
int read_host(TRNMmodel *, void *info, char *buf, int size)
{
    if (info == (void *)0xbad)
        return -1;
    // Claims one byte more than the buffer holds without writing anything, so the driver has to
    // refuse the answer by the count alone.
    if (info == (void *)0xb16)
        return size + 1;
    // Zero bytes means the end of the input, not an error; the reading loop of the test ends
    // through this answer.
    if (feed().empty())
        return 0;
    std::string chunk = feed().front();
    feed().erase(feed().begin());
    int n = (int)chunk.size() < size ? (int)chunk.size() : size;
    memcpy(buf, chunk.data(), (size_t)n);
    return n;
}

// Fixture for streams opened without a run: the library is started and finished around each test,
// and the shared records start empty. The finish must return 0 as well, so a shutdown problem
// fails the test that caused it.
class CbStream : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(TRNMinit(), 0);
        calls().clear();
        feed().clear();
    }
    void TearDown() override { EXPECT_EQ(TRNMfinish(), 0); }

    /* Everything written to name by fn, closed afterwards. */
    int open_out(const std::string &name, std::string *err)
    {
        // Only the opening happens here. The result is the number given by vlopenfile, negative on
        // failure, and the caller writes to the stream and closes it. Starting from -1 means that
        // an opening that never took place counts as a failure.
        int n = -1;
        *err = capture_stderr([&] { n = vlopenfile(nullptr, VLF_WRITE, name.c_str()); });
        return n;
    }
    // Joins the blocks in call order, for tests that care about the text but not about where the
    // driver cut it.
    std::string all_text()
    {
        std::string s;
        for (const Call &c : calls())
            s += c.text;
        return s;
    }
};

// Opening must fail by the name alone. The first table uses made-up addresses and the second a
// real function followed by garbage, where a parser that stopped at the first bad character would
// happily open the stream.
TEST_F(CbStream, MalformedNamesFailToOpenAndCallNothing)
{
    const std::string f = hex((void *)write_host);
    /* All ones of an address, and one digit more than an address holds. */
    const std::string ones(2 * sizeof(void *), 'f');
    const std::string ONES(2 * sizeof(void *), 'F');
    // With 8-byte pointers, one_more has 17 digits and above is 2 to the power 64, one more than
    // the largest address. A parser that let the value wrap around would see 0 for the latter, so
    // the overflow must be noticed while the digits are read.
    const std::string one_more = "1" + ones, above = "0x1" + std::string(2 * sizeof(void *), '0');
    // The entries cover missing or zero addresses, all ones with and without prefix and in both
    // cases, too many digits, foreign characters, signs and blanks, and a user word that is empty
    // of digits, malformed, doubled or too long.
    const std::string bad[] = {
        "",           "0",          "0x0",      "0x",          ones,
        "0x" + ONES,  one_more,     above,      "12g4",        " 0x1234",
        "-1234",      "+1234",      "0x1234 ",  "0x1234/",     "0x1234/zz",
        "0x1234/10x", "0x1234/-5",  "0x1234//5", "0x1234/5/6", "0x1234/" + one_more,
        "0x0x1234",   "0x1234:5",
    };
    for (const std::string &arg : bad) {
        std::string err;
        EXPECT_LT(open_out("cb:" + arg, &err), 0) << arg;
        EXPECT_HAS(err, "callback name must be: fct_ptr/info_ptr");
    }
    /* A real function with garbage after its address is refused too. */
    for (const char *tail : {"x", "/", "/1/", "/g"}) {
        // A lone slash promises a user word that does not follow, and "/1/" continues after a
        // complete one. Both are refused, although the function address itself is usable.
        std::string err;
        EXPECT_LT(open_out("cb:" + f + tail, &err), 0) << tail;
    }
    EXPECT_TRUE(calls().empty());
}

// Each spelling of the user word must arrive as the same pointer value. The stream is opened with
// a null context, hence the null model expected in each call.
TEST_F(CbStream, OutputReachesTheHostWithTheUserWord)
{
    const std::string f = hex((void *)write_host);
    // The name's tail and the word it must produce. "/10" gives 0x10, that is 16, and a missing
    // word gives null.
    struct Case {
        std::string arg;
        void *info;
    } cases[] = {
        {f, nullptr},
        {f + "/10", (void *)0x10}, /* the digits are read as hexadecimal */
        {f + "/0x1f", (void *)0x1f},
        {f + "/ABCDEF01", (void *)0xabcdef01},
        {f + "/7ffd12345678", (void *)0x7ffd12345678}, /* a word above 4 GiB, whole */
        {f.substr(2), nullptr}, /* without "0x" */
    };
    for (const Case &c : cases) {
        // The records are emptied for each spelling because the checks below count calls from
        // zero: one after the print and two after the close.
        calls().clear();
        std::string err;
        ASSERT_GE(open_out("cb:" + c.arg, &err), 0) << c.arg << err;
        vlprintf(nullptr, "one %d\ntwo", 1);
        ASSERT_EQ(calls().size(), 1u) << "line-flushed: the first line at once";
        EXPECT_EQ(calls()[0].text, "one 1\n");
        // "two" has no newline, so line flushing leaves it in the buffer; the close must hand it
        // over before the stream goes away.
        EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
        ASSERT_EQ(calls().size(), 2u);
        EXPECT_EQ(calls()[1].text, "two");
        for (const Call &k : calls()) {
            EXPECT_EQ(k.model, nullptr);
            EXPECT_EQ(k.info, c.info) << c.arg;
            EXPECT_TRUE(k.terminated);
        }
    }
}

// 5000 bytes do not fit one output block, so the data arrives in several calls. Newlines at 0, 97,
// 194 and so on would expose any line handling on a binary stream. Only the joined text is
// compared, but each block must have its zero byte.
TEST_F(CbStream, LargeBlocksAndBinaryStreamsArriveWhole)
{
    std::string name = "cb:" + hex((void *)write_host);
    std::string big(5000, 'x');
    for (size_t i = 0; i < big.size(); i += 97)
        big[i] = '\n';
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, name.c_str()), 0);
    EXPECT_EQ(vlwrite_bytes(nullptr, big.data(), (int)big.size()), 0);
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
    EXPECT_EQ(all_text(), big);
    for (const Call &k : calls())
        EXPECT_TRUE(k.terminated);
}

// The chunks deliberately do not match the lines: "first li" and "ne\nsecond\n" must be joined and
// cut again by the line reader. The last line has no newline and is returned without one.
TEST_F(CbStream, InputIsAnsweredByTheHost)
{
    feed() = {"first li", "ne\nsecond\n", "third"};
    std::string name = "cb:" + hex((void *)read_host) + "/7";
    ASSERT_GE(vlopenfile(nullptr, 0, name.c_str()), 0);
    char buf[64];
    std::vector<std::string> lines;
    int n;
    while ((n = vlfgetsl(nullptr, buf, sizeof buf)) > 0)
        lines.push_back(std::string(buf, (size_t)n));
    EXPECT_EQ(lines, (std::vector<std::string>{"first line\n", "second\n", "third"}));
    EXPECT_EQ(vlclosefile(nullptr, 0), 0);

    /* A negative answer, or more bytes than asked for, is a read failure. */
    for (const char *info : {"/bad", "/b16"}) {
        // Only "/b16" has a text of its own to look for. For "/bad" the string stays empty and
        // that check passes by itself, leaving the stream name and the failure flag as the real
        // conditions.
        std::string why = info[1] == 'b' && info[2] == '1' ? "more bytes than requested" : "";
        name = "cb:" + hex((void *)read_host) + info;
        ASSERT_GE(vlopenfile(nullptr, 0, name.c_str()), 0);
        std::string err = capture_stderr([&] { vlfgetsl(nullptr, buf, sizeof buf); });
        EXPECT_HAS(err, name);
        EXPECT_HAS(err, why);
        // The flag has to be read before the close, while curin is still the stream that failed.
        EXPECT_NE(vlgetstreamstate(nullptr)->curin->mode & VLF_FAILED, 0) << info;
        vlclosefile(nullptr, 0);
    }
}

// The enumeration starts from null and takes the previous entry as its cursor; the three strings
// are set anew at each step. The loop does not stop at the match, so it also shows that the list
// comes to an end.
TEST_F(CbStream, TheDriverIsListedWithItsSyntax)
{
    const char *name, *module, *syntax;
    bool found = false;
    for (vldrvent *e = TRNMgetnextiodrv(nullptr, &name, &module, &syntax); e;
         e = TRNMgetnextiodrv(e, &name, &module, &syntax))
        if (strcmp(name, "cb") == 0) {
            found = true;
            EXPECT_EQ(module, nullptr);
            EXPECT_STREQ(syntax, "callback_ptr[/ptr]");
        }
    EXPECT_TRUE(found);
}

/* ---- Runs --------------------------------------------------------------------------------------- */

class CbRun : public settest::SetTest {
  protected:
    // vlrestrictions is process-wide. Clearing it here covers a test that left early through an
    // ASSERT while restricted; otherwise the fixture's own teardown and later tests would still
    // run restricted.
    void TearDown() override
    {
        vlrestrictions = 0;
        SetTest::TearDown();
    }
};

/* A restricted run may open only the callback names its host gave. */
TEST_F(CbRun, RestrictedRunsOpenOnlyHostGivenNames)
{
    // The two names share the function and differ only in the user word, so the permission has to
    // compare the whole name and not just the address.
    std::string given = "cb:" + hex((void *)write_host) + "/1";
    std::string other = "cb:" + hex((void *)write_host) + "/2";
    vlstreamstate *st = vlgetstreamstate(ctx);
    const char *saved = st->defoutname;
    // The word's name from the model's dictionary is stored rather than the local string's buffer,
    // since the stream state keeps the bare pointer. The previous value is put back at the end of
    // the test.
    st->defoutname = vlfindword(&m->dict, given.c_str(), 0)->name;
    // The restriction is switched on after the default name is in place. From here on, that name
    // is the one callback name that may be opened.
    vlrestrictions = VLRESTR_WORKDIR;
    int n = -1;
    std::string err = capture_stderr([&] { n = vlopenfile(ctx, VLF_WRITE, other.c_str()); });
    EXPECT_LT(n, 0);
    EXPECT_HAS(err, other);
    // The refusal happens at opening, before the host function is called at all.
    EXPECT_TRUE(calls().empty());
    err = capture_stderr([&] { n = vlopenfile(ctx, VLF_WRITE, given.c_str()); });
    ASSERT_GE(n, 0) << err;
    vlprintf(ctx, "ok\n");
    EXPECT_EQ(vlclosefile(ctx, VLF_WRITE), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].model, m) << "the run's model is handed over";
    vlrestrictions = 0;
    // The same name that was refused above now opens, which shows that the restriction and not the
    // name was the cause.
    err = capture_stderr([&] { n = vlopenfile(ctx, VLF_WRITE, other.c_str()); });
    EXPECT_GE(n, 0) << "unrestricted: any well-formed name";
    vlclosefile(ctx, VLF_WRITE);
    st->defoutname = saved;
}

#ifdef VORLA_HAVE_BIMWRITER
// An instruction word holds the opcode in its low half and the parameter from bit 16 up, so
// built-in 113 gives the opcode combined with 113 shifted to 0x710000. The opcode must fit in 16
// bits or it would run into the parameter.
uint32_t op(int opcode, int param = 0)
{
    return (uint32_t)opcode | ((uint32_t)param << 16);
}

/* A model that prints two lines with built-in 113. */
std::string write_printing_model(const std::string &dir)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "cbout", "", "");
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    // Two zero words placed inline at the start label, 8 bytes, come before the first real
    // instruction.
    const uint32_t header[2] = {0, 0};
    bimw_opinline(w, 2, header, 8);
    bimw_opref(w, op(VLOP_PUSHR), bimw_text(w, "Hello from the model\n"));
    bimw_op(w, op(VLOP_BUILTIN, 113));
    // Arguments are pushed before the format, so 42 goes first and the format ends on top of the
    // stack. This format has no newline: its text is still buffered when the code returns, and the
    // test can see it only if the run flushes its output.
    bimw_opimm(w, op(VLOP_PUSHI), 42);
    bimw_opref(w, op(VLOP_PUSHR), bimw_text(w, "answer %d"));
    bimw_op(w, op(VLOP_BUILTIN, 113));
    bimw_op(w, op(VLOP_RET));
    // Names the code for the runtime: the symbol refers to the label placed at the start, so it
    // has to be made after the label exists.
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    std::string path = dir + "/cbout.bim";
    bimwopts o = {};
    // The error text belongs to the writer and is read before the writer is destroyed. A failure
    // is recorded but the path is still returned, so the loading step of the test will fail as
    // well.
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    return path;
}

// Adds a freshly written model file in a private directory. The base SetUp runs first, so the
// library is started before the file is made, and the teardown undoes things in the opposite
// order.
class CbModel : public CbStream {
  protected:
    std::string dir, bim;
    void SetUp() override
    {
        CbStream::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/cbdriver_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        bim = write_printing_model(dir);
    }
    void TearDown() override
    {
        // The file goes before the directory, because rmdir removes only an empty one. The
        // process-wide default stream is reset while the library is still running, before the base
        // teardown finishes it.
        unlink(bim.c_str());
        rmdir(dir.c_str());
        TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
        CbStream::TearDown();
    }
    // Checks that the run itself worked and returns what it printed as errors. The model's own
    // exit code is received but not judged.
    std::string run(TRNMmodel *model)
    {
        int code = -1, st = -1;
        std::string err = capture_stderr([&] { st = TRNMrunmod(model, &code, ""); });
        EXPECT_EQ(st, 0) << err;
        return err;
    }
};

TEST_F(CbModel, OutputOfARunIsCapturedThroughTheDefaultStream)
{
    /* Process-wide, before any model is loaded, as the runner does. */
    std::string name = "cb:" + hex((void *)write_host) + "/5";
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, name.c_str()), 0);
    TRNMmodel *model = nullptr;
    std::string err = capture_stderr([&] { model = TRNMloadmod(bim.c_str(), nullptr); });
    ASSERT_NE(model, nullptr) << err;
    run(model);
    // The second text has no newline, so this equality also shows that the end of the run flushed
    // the output stream.
    EXPECT_EQ(all_text(), "Hello from the model\nanswer 42");
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0].text, "Hello from the model\n");
    for (const Call &c : calls()) {
        // Unlike a stream opened without a context, one used by a run passes the model on, so a
        // host with several models can tell them apart.
        EXPECT_EQ(c.model, model);
        EXPECT_EQ(c.info, (void *)5);
    }
    /* For one model, as a host does before each run. */
    calls().clear();
    name = "cb:" + hex((void *)write_host) + "/6";
    // Setting the stream on the model takes precedence over the process-wide one: the second run
    // must report word 6 in each call and none with 5.
    ASSERT_EQ(TRNMsetdefstream(model, VLF_WRITE, name.c_str()), 0);
    run(model);
    EXPECT_EQ(all_text(), "Hello from the model\nanswer 42");
    for (const Call &c : calls())
        EXPECT_EQ(c.info, (void *)6);
    EXPECT_EQ(TRNMunloadmod(model), 0);
}
#endif

/* ---- The callback data protocol ------------------------------------------------------------- */

/* The host of an "initialisations from" block: one answer per item. */
using Answer = std::function<int(vlcbctx *rc, const char *label, int type, void *ref)>;
// A scripted host: answers are used in order, one per item asked, and the labels record which
// items were asked, including one that then failed. Its address travels as the user word, so the
// object must outlive the stream that names it.
struct FromHost {
    std::vector<Answer> answers;
    std::vector<std::string> labels;
    size_t next = 0;
};

int from_host(vlcbctx *rc, void *info, const char *label, int type, void *ref)
{
    FromHost *h = (FromHost *)info;
    h->labels.push_back(label);
    // An item without a scripted answer stops the block, since a nonzero result means that the
    // host gives up.
    if (h->next >= h->answers.size())
        return 1;
    return h->answers[h->next++](rc, label, type, ref);
}

// The type has its kind in bits 12 to 15 (1 scalar, 2 array, 3 set, 4 list) and the element code
// below: 1 integer, 2 real, 3 string, 4 boolean. So 0x3001 is a set of integers. For a scalar ref
// is the variable's address, for the others the object itself.
struct Item {
    const char *label;
    int32_t type;
    void *ref;
};

/* Opens the host's callback name for an initialisations block as the
 * dispatch does and fills the items with the driver's operation 5: the
 * number of items not filled; counts and references as the driver left
 * them, the messages in *err. */
int fill_items(TRNMcontext *ctx, FromHost &h, const std::vector<Item> &items,
               std::vector<int32_t> &counts, std::vector<void *> &refs, std::string *err,
               const std::vector<int32_t> &descs = {})
{
    // The name carries two addresses, the common host function and this particular script, which
    // is how from_host finds its answers.
    std::string name = "cb:" + hex((void *)from_host) + "/" + hex(&h);
    std::vector<const char *> labels;
    std::vector<int32_t> types;
    refs.clear();
    for (const Item &i : items) {
        labels.push_back(i.label);
        types.push_back(i.type);
        refs.push_back(i.ref);
    }
    // Record items need the layout of their selected fields. Those words follow the types of all
    // items in the same array, so the driver finds them behind the first items.size() entries.
    types.insert(types.end(), descs.begin(), descs.end());
    counts.assign(items.size(), 0);
    // A value the driver never gives as a count of items, so a failed opening cannot be mistaken
    // for a result. The return below leaves just the lambda.
    int r = -99;
    *err = capture_stderr([&] {
        if (vlopenfile(ctx, VLF_INIT, name.c_str()) < 0)
            return;
        vlstream *s = vlgetstreamstate(ctx)->curin;
        // Opening a callback name for an initialisations block turns the request into the item
        // exchange: the initialisations bit is gone from the mode and the binary bit is set
        // instead. The operation called next depends on a stream in that state.
        EXPECT_NE(s->mode & VLF_BINARY, 0);
        EXPECT_EQ(s->mode & VLF_INIT, 0);
        auto op5 = (vldrv_initfromfct)vlgetdrvfct(s->driver, VLDRV_INITFROM);
        r = op5(ctx, s->handle, (int)items.size(), labels.data(), types.data(), refs.data(),
                counts.data());
        // Closed inside the capture, so messages printed while closing also reach the caller's
        // text.
        vlclosefile(ctx, 0);
    });
    return r;
}

// The two vectors are refilled by each call of fill, so a test must look at them before it fills
// again.
class CbProtocol : public CbRun {
  protected:
    std::vector<int32_t> counts;
    std::vector<void *> refs;
    int fill(FromHost &h, const std::vector<Item> &items, std::string *err)
    {
        return fill_items(ctx, h, items, counts, refs, err);
    }
};

// The send functions answer 0 while the value is incomplete, 1 when this flush completed it, -1
// after a failure and 2 when nothing is wanted. Most answers turn an unexpected result into 1,
// which stops the block and shows up as items left. The second one queues its token without a
// flush and leaves the parsing to the driver.
TEST_F(CbProtocol, ScalarItems)
{
    int32_t i = 7, b1 = 0, b2 = 0, kept = 99;
    double r1 = 0, r2 = 0;
    /* string variables of a model are 4-byte reference slots */
    uint32_t s = 0, e = vlrefenc(vlfindword(&m->dict, "unchanged", 1)->name);
    FromHost h;
    h.answers = {
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendint(rc, -12, 1) == 1 ? 0 : 1; },
        [](vlcbctx *rc, const char *, int, void *) { TRNMcb_sendint(rc, 3, 0); return 0; },
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendreal(rc, 2.5, 1) == 1 ? 0 : 1; },
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendstring(rc, "abcdef", 3, 1) == 1 ? 0 : 1; },
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendstring(rc, nullptr, 3, 1) == 1 ? 0 : 1; },
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendint(rc, 5, 1) == 1 ? 0 : 1; },
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendstring(rc, "TRUE", -1, 1) == 1 ? 0 : 1; },
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendctrl(rc, TRNM_CB_NONE, 1) == 1 ? 0 : 1; },
    };
    std::string err;
    int left = fill(h, {{"i", 0x1001, &i}, {"r1", 0x1002, &r1}, {"r2", 0x1002, &r2},
                        {"s", 0x1003, &s}, {"e", 0x1003, &e}, {"b1", 0x1004, &b1},
                        {"b2", 0x1004, &b2}, {"kept", 0x1001, &kept}},
                    &err);
    EXPECT_EQ(left, 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(i, -12);
    EXPECT_EQ(r1, 3.0) << "an integer token converted";
    EXPECT_EQ(r2, 2.5);
    const char *sv = (const char *)vlrefget(&s);
    ASSERT_NE(sv, nullptr);
    EXPECT_STREQ(sv, "abc") << "the length counts";
    EXPECT_EQ(sv, vlfindword(&m->dict, "abc", 1)->name) << "interned";
    EXPECT_EQ(e, 0u) << "the empty string";
    EXPECT_EQ(b1, 5) << "an item's boolean keeps the integer";
    EXPECT_EQ(b2, 1);
    EXPECT_EQ(kept, 99) << "control 0 keeps the value";
    // The driver clears the reference of each item it has filled; that is how a caller tells the
    // done items from the rest.
    for (void *p : refs)
        EXPECT_EQ(p, nullptr);
    // The item kept by control 0 counts as one value too, although nothing was stored.
    EXPECT_EQ(counts, std::vector<int32_t>(8, 1));
}

// Tokens are queued and parsed in batches, so a bracket opened in one batch must stay open in the
// next. The three answers cover a value parsed in one flush, one spread over several, and one with
// a flush requested in the middle.
TEST_F(CbProtocol, SetsAndListsOverManyFlushes)
{
    vlset *set = general({});
    vllist *list = intlist({});
    vlset *strs = general({}, VLTY_STRING);
    FromHost h;
    std::vector<int> sends;
    h.answers = {
        [&](vlcbctx *rc, const char *, int, void *) {
            // Nothing is parsed until the closing bracket asks for a flush, hence five zeros and
            // then 1. The control 0 between 2 and 3 adds no element, and the token sent after the
            // completed value is refused with 2.
            sends.push_back(TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0));
            sends.push_back(TRNMcb_sendint(rc, 1, 0));
            sends.push_back(TRNMcb_sendint(rc, 2, 0));
            sends.push_back(TRNMcb_sendctrl(rc, TRNM_CB_NONE, 0));
            sends.push_back(TRNMcb_sendint(rc, 3, 0));
            sends.push_back(TRNMcb_sendctrl(rc, TRNM_CB_CLOSE, 1));
            sends.push_back(TRNMcb_sendint(rc, 4, 1)); /* after the value */
            return 0;
        },
        [&](vlcbctx *rc, const char *, int, void *) {
            /* 300 elements, one flush per 128 tokens and one at the end. */
            int r = TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
            // With the opening bracket this makes 301 tokens. The queue is emptied at 128 and at
            // 256 on its own, and 45 remain. A result other than 0 ends the loop so that the check
            // below reports it.
            for (int k = 0; k < 300 && r == 0; k++)
                r = TRNMcb_sendint(rc, k, 0);
            EXPECT_EQ(r, 0);
            EXPECT_EQ(TRNMcb_sendctrl(rc, 200, 0), 0) << "above 120: a flush, no token";
            EXPECT_EQ(TRNMcb_sendctrl(rc, TRNM_CB_CLOSE, 0), 0);
            return 0; /* the last tokens are parsed by the driver */
        },
        [&](vlcbctx *rc, const char *, int, void *) {
            TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
            TRNMcb_sendstring(rc, "x", -1, 0);
            TRNMcb_sendstring(rc, "y", -1, 1);
            TRNMcb_sendstring(rc, "x", -1, 0);
            // The added 0x100 must make no difference: the code still closes the set instead of
            // counting as one above 120.
            return TRNMcb_sendctrl(rc, TRNM_CB_CLOSE + 0x100, 1) == 1 ? 0 : 1;
        },
    };
    std::string err;
    int left = fill(h, {{"S", 0x3001, set}, {"L", 0x4001, list}, {"T", 0x3003, strs}}, &err);
    EXPECT_EQ(left, 0) << err;
    EXPECT_EQ(sends, (std::vector<int>{0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(ints(set), (std::vector<int>{1, 2, 3}));
    std::vector<int> want;
    for (int k = 0; k < 300; k++)
        want.push_back(k);
    EXPECT_EQ(ints(list), want);
    // "x" was sent twice. The set holds two members, while the count reported for the item is 3,
    // the number of values read.
    EXPECT_EQ(strs->count, 2u);
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 300, 3}));
    set_release(ctx, set);
    set_release(ctx, strs);
    list_release(ctx, list);
}

// A value without brackets is a set of one element. An empty pair of brackets is a successful
// answer with count 0, not a missing one.
TEST_F(CbProtocol, ASingleElementAndAnEmptySet)
{
    vlset *one = general({});
    vlset *none = general({});
    FromHost h;
    h.answers = {
        [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendint(rc, 9, 1) == 1 ? 0 : 1; },
        [](vlcbctx *rc, const char *, int, void *) {
            TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
            return TRNMcb_sendctrl(rc, TRNM_CB_CLOSE, 1) == 1 ? 0 : 1;
        },
    };
    std::string err;
    EXPECT_EQ(fill(h, {{"one", 0x3001, one}, {"none", 0x3001, none}}, &err), 0) << err;
    EXPECT_EQ(ints(one), (std::vector<int>{9}));
    EXPECT_EQ(none->count, 0u);
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 0}));
    set_release(ctx, one);
    set_release(ctx, none);
}

/* Failures: the message, the item named by the read-error report, the
 * block stopped there with the items from it on not filled. */
TEST_F(CbProtocol, FailingItemsStopTheBlock)
{
    // The count is the number of values accepted before the failure; it is reported even though
    // the item as a whole is not filled.
    struct Case {
        const char *what;
        int32_t type;
        Answer answer;
        const char *message;
        int32_t count;
    };
    vlset *set = general({});
    vlset *fixed = range(1, 3);
    vllist *list = intlist({});
    std::vector<int> after;
    Case cases[] = {
        {"real for an integer", 0x1001,
         [&](vlcbctx *rc, const char *, int, void *) {
             // Once a token has been refused, the value stays failed: a good integer afterwards
             // and even a bare flush also answer -1. The results are collected here and compared
             // after the loop.
             after.push_back(TRNMcb_sendreal(rc, 1.5, 1));
             after.push_back(TRNMcb_sendint(rc, 1, 1));
             after.push_back(TRNMcb_sendctrl(rc, 200, 0));
             return 0;
         },
         "integer expected", 0},
        {"nothing sent", 0x1001, [](vlcbctx *, const char *, int, void *) { return 0; },
         "unexpected end of file", 0},
        {"host stops", 0x1001,
         [](vlcbctx *rc, const char *, int, void *) {
             // The integer is queued but not flushed. Since the host then gives up, it is never
             // parsed and the count stays 0.
             TRNMcb_sendint(rc, 1, 0);
             return 1;
         },
         "", 0},
        {"string for a real", 0x1002,
         [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendstring(rc, "1", 1, 1) == -1 ? 0 : 1; },
         "number expected", 0},
        {"control for a string", 0x1003,
         [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendctrl(rc, 7, 1) == -1 ? 0 : 1; },
         "string expected", 0},
        {"control for a boolean", 0x1004,
         [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendctrl(rc, 3, 1) == -1 ? 0 : 1; },
         "Boolean expected", 0},
        {"unclosed set", 0x3001,
         [](vlcbctx *rc, const char *, int, void *) {
             TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
             TRNMcb_sendint(rc, 1, 0);
             TRNMcb_sendint(rc, 2, 1);
             return 0;
         },
         "unexpected end of file", 2},
        {"wrong element type", 0x3002,
         [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendint(rc, 1, 1) == -1 ? 0 : 1; },
         "General error in `readset' (wrong type)", 0},
        {"element of a constant set", 0x3001 | 0x10000,
         [](vlcbctx *rc, const char *, int, void *) {
             // 2 already belongs to the range 1 to 3, so reading it changes nothing and counts. 5
             // would have to be added, which a constant set does not allow.
             TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
             TRNMcb_sendint(rc, 2, 0);
             return TRNMcb_sendint(rc, 5, 1) == -1 ? 0 : 1;
         },
         "Trying to modify a finalized or fixed set", 1},
        {"table of arrays", 0x4000,
         [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendint(rc, 1, 1) == -1 ? 0 : 1; },
         "General error in `readlstab' (wrong type)", 0},
        {"code 5", 0x1005,
         [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendint(rc, 1, 1) == -1 ? 0 : 1; },
         "General error in `read' (wrong type)", 0},
    };
    for (Case &c : cases) {
        int32_t x = 0, y = 0;
        double d = 0;
        const char *s = nullptr;
        void *ref = &x;
        // Picks storage that fits the kind. Bit 16 is this table's own marker for the constant
        // set; it lies outside the kind bits tested here and is removed before the type is handed
        // to the driver.
        switch (c.type & 0xF000) {
        case 0x3000:
            ref = (c.type & 0x10000) ? fixed : set;
            break;
        case 0x4000:
            ref = list;
            break;
        default:
            ref = (c.type & 0xFFF) == 2 ? (void *)&d : (c.type & 0xFFF) == 3 ? (void *)&s : &x;
        }
        FromHost h;
        // The second item has a good answer ready. If the block went on after the failure, its
        // label would be recorded and y would become 5.
        h.answers = {c.answer, [](vlcbctx *rc, const char *, int, void *) { return TRNMcb_sendint(rc, 5, 1) == 1 ? 0 : 1; }};
        std::string err;
        int left = fill(h, {{"bad", c.type & ~0x10000, ref}, {"next", 0x1001, &y}}, &err);
        // Both items count as not filled: the failing one and the one after it, which was never
        // asked.
        EXPECT_EQ(left, 2) << c.what << ": " << err;
        EXPECT_HAS(err, c.message);
        EXPECT_HAS(err, "Error when reading label `bad' at position");
        EXPECT_EQ(h.labels, std::vector<std::string>{"bad"}) << c.what;
        EXPECT_EQ(y, 0) << c.what;
        EXPECT_EQ(counts[0], c.count) << c.what;
        EXPECT_NE(refs[0], nullptr);
    }
    EXPECT_EQ(after, (std::vector<int>{-1, -1, -1}));
    set_release(ctx, set);
    set_release(ctx, fixed);
    list_release(ctx, list);
}

// Without a context, or with one that has no item open, a send has nowhere to go and answers 2.
// The context is built by hand here, with no stream behind it.
TEST_F(CbProtocol, SendsOutsideAValueAreRefused)
{
    EXPECT_EQ(TRNMcb_sendint(nullptr, 1, 1), 2);
    EXPECT_EQ(TRNMcb_sendreal(nullptr, 1, 1), 2);
    EXPECT_EQ(TRNMcb_sendstring(nullptr, "a", -1, 1), 2);
    EXPECT_EQ(TRNMcb_sendctrl(nullptr, 1, 1), 2);
    vlcbctx rc;
    cb_ctxinit(&rc, ctx);
    EXPECT_EQ(TRNMcb_sendint(&rc, 1, 1), 2) << "no item asked";
    int32_t v = 0;
    cb_beginitem(&rc, 0x1001, &v, nullptr);
    // Queued only, so the answer is 0 although 4 would complete the value. The next flush parses
    // 4, finds the item complete and refuses 5, which is why that send gets 2 and v stays 4.
    EXPECT_EQ(TRNMcb_sendint(&rc, 4, 0), 0);
    EXPECT_EQ(TRNMcb_sendint(&rc, 5, 1), 2) << "completed by an earlier token";
    EXPECT_EQ(v, 4);
    EXPECT_EQ(TRNMcb_sendint(&rc, 6, 1), 2);
    EXPECT_EQ(v, 4);
    // Counts the single token that went into the value; the two refused ones are not included.
    EXPECT_EQ(rc.consumed, 1u);
    cb_ctxclear(&rc);
}

/* ---- Arrays ------------------------------------------------------------------------------- */

class CbArrays : public arrtest::ArrTest {
  protected:
    std::vector<int32_t> counts;
    std::vector<void *> refs;
    int fill(FromHost &h, const std::vector<Item> &items, std::string *err,
             const std::vector<int32_t> &descs = {})
    {
        return fill_items(ctx, h, items, counts, refs, err, descs);
    }
};

/* Tokens of an answer: integers, reals (as doubles), control codes. */
struct Tok {
    // The kind decides how v is read back. Integers and control codes go through a double without
    // loss, so one table can mix all three.
    char kind; /* 'i' integer, 'r' real, 'c' control */
    double v;
};
// Turns a token list into a host answer. The list is captured by copy because the caller's is a
// temporary, and only the final token asks for a flush. *last gets the result of that final send
// and must live until the items are filled. The answer itself is 0 even after a refused token, so
// failures are reported by the parser and not as a host that stopped.
Answer send_all(std::vector<Tok> toks, int *last = nullptr)
{
    return [toks, last](vlcbctx *rc, const char *, int, void *) {
        int r = 0;
        for (size_t k = 0; k < toks.size(); k++) {
            int flush = k + 1 == toks.size();
            const Tok &t = toks[k];
            r = t.kind == 'i'   ? TRNMcb_sendint(rc, (int)t.v, flush)
                : t.kind == 'r' ? TRNMcb_sendreal(rc, t.v, flush)
                                : TRNMcb_sendctrl(rc, (int)t.v, flush);
        }
        if (last)
            *last = r;
        return 0;
    };
}
// Short names that let the tables below read like the text form of the data.
const Tok OPEN{'c', TRNM_CB_OPEN}, CLOSE{'c', TRNM_CB_CLOSE}, NONE{'c', TRNM_CB_NONE},
    OPENIDX{'c', TRNM_CB_OPENIDX}, CLOSEIDX{'c', TRNM_CB_CLOSEIDX};
Tok I(int v) { return {'i', (double)v}; }
Tok R(double v) { return {'r', v}; }

// Values without an index go to the next position, with the last index moving fastest. In B the
// tuple (* 2) keeps the 1 given before, so 2 lands on (1,2), the star skips (1,3) and 4 goes on to
// (2,1). The skipped entry is still counted, which makes 4.
TEST_F(CbArrays, EntriesByPositionAndByTuple)
{
    vlarray *a = newarr(VLTY_INT, {range(1, 3)});
    vlarray *b = newarr(VLTY_REAL, {range(1, 2), range(1, 3)});
    vlarray *c = newarr(VLTY_BOOL, {range(1, 2)});
    vlarray *d = newarr(VLTY_INT, {range(1, 3)});
    int last = 0;
    FromHost h;
    h.answers = {
        send_all({OPEN, I(10), I(20), I(30), CLOSE}, &last),
        /* (1 1) then a star keeping the first member and 2 */
        send_all({OPEN, OPENIDX, I(1), I(1), CLOSEIDX, R(1.5), OPENIDX, NONE, I(2), CLOSEIDX,
                  I(2), NONE, R(4), CLOSE}),
        send_all({I(5)}),
        /* (2) then a plain value: positions 2 and 3 */
        send_all({OPEN, OPENIDX, I(2), CLOSEIDX, I(7), I(8), CLOSE}),
    };
    std::string err;
    int left = fill(h, {{"A", 0x2001, a}, {"B", 0x2002, b}, {"C", 0x2004, c}, {"D", 0x2001, d}},
                    &err);
    EXPECT_EQ(left, 0) << err;
    EXPECT_EQ(last, 1);
    EXPECT_EQ(get_i(a, {1}), 10);
    EXPECT_EQ(get_i(a, {3}), 30);
    EXPECT_EQ(get_r(b, {1, 1}), 1.5);
    EXPECT_EQ(get_r(b, {1, 2}), 2.0);
    EXPECT_EQ(get_r(b, {1, 3}), 0.0) << "a star leaves the entry";
    EXPECT_EQ(get_r(b, {2, 1}), 4.0);
    EXPECT_EQ(get_i(c, {1}), 1) << "an array's boolean is true, not 5";
    EXPECT_EQ(get_i(d, {1}), 0);
    EXPECT_EQ(get_i(d, {2}), 7);
    EXPECT_EQ(get_i(d, {3}), 8);
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 4, 1, 2}));
}

// An index value that the set does not have is added when the set is dynamic. Here "b" is new and
// "a" is not, so the set ends with two members.
TEST_F(CbArrays, IndexValuesAreAddedToDynamicSets)
{
    vlset *names = strings({"a"});
    vlarray *a = newarr(VLTY_INT, {names});
    FromHost h;
    h.answers = {[](vlcbctx *rc, const char *, int, void *) {
        TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
        const char *keys[] = {"b", "a"};
        for (int k = 0; k < 2; k++) {
            TRNMcb_sendctrl(rc, TRNM_CB_OPENIDX, 0);
            TRNMcb_sendstring(rc, keys[k], -1, 0);
            TRNMcb_sendctrl(rc, TRNM_CB_CLOSEIDX, 0);
            // The flush comes after a complete entry but inside the bracket: the parser must keep
            // its place in the array until the next batch.
            TRNMcb_sendint(rc, 10 + k, 1); /* a flush inside the array */
        }
        return TRNMcb_sendctrl(rc, TRNM_CB_CLOSE, 1) == 1 ? 0 : 1;
    }};
    std::string err;
    EXPECT_EQ(fill(h, {{"A", 0x2001, a}}, &err), 0) << err;
    ASSERT_EQ(names->count, 2u);
    const char *key = intern("b");
    // The position of "b" is looked up rather than assumed, so the check does not depend on where
    // the set puts a new member. The set wants the address of the key, not the key.
    int pos = vlgetsetpos(ctx, names, &key);
    EXPECT_EQ(get_i(a, {pos}), 10);
    EXPECT_EQ(counts[0], 2);
}

// Reading may put an array into a filling mode, and a failure must end that mode too. Each case
// therefore uses the array afterwards as ordinary code would.
TEST_F(CbArrays, FailuresFinishTheArray)
{
    struct Case {
        const char *what;
        std::vector<Tok> toks;
        const char *message;
    } cases[] = {
        {"past the last position", {OPEN, I(1), I(2), I(3), I(4), CLOSE}, "An index is out of range"},
        {"index outside a constant set", {OPEN, OPENIDX, I(9), CLOSEIDX, I(1), CLOSE},
         "Trying to modify a finalized or fixed set"},
        {"no closing parenthesis", {OPEN, OPENIDX, I(1), I(1), CLOSE}, "`)' expected"},
        {"wrong value", {OPEN, R(1.5), CLOSE}, "integer expected"},
        {"unfinished", {OPEN, I(1)}, "unexpected end of file"},
    };
    for (const Case &c : cases) {
        vlarray *a = newarr(VLTY_INT, {range(1, 3)});
        FromHost h;
        h.answers = {send_all(c.toks)};
        std::string err;
        EXPECT_EQ(fill(h, {{"A", 0x2001, a}}, &err), 1) << c.what;
        EXPECT_HAS(err, c.message);
        EXPECT_HAS(err, "label `A'");
        /* The array left filling mode: it reads and writes as usual. */
        put_i(a, {2}, 42);
        EXPECT_EQ(get_i(a, {2}), 42) << c.what;
    }
    /* An array in the filling mode of dynamic arrays: what was read before
     * the failure stays and reads back once the array is finished. */
    ctx->flags |= VLCTX_AUTOFINAL;
    // The flag is set before the array is made over a dynamic range and cleared again below, so
    // that the remaining arrays and tests are not affected.
    vlarray *dyn = newarr(VLTY_INT, {modrange()});
    {
        FromHost h;
        // The entry at index 2 is complete but the bracket is never closed. The item fails, yet
        // the 5 already read must be kept.
        h.answers = {send_all({OPEN, OPENIDX, I(2), CLOSEIDX, I(5)})};
        std::string err;
        EXPECT_EQ(fill(h, {{"A", 0x2001, dyn}}, &err), 1);
        EXPECT_HAS(err, "unexpected end of file");
        EXPECT_EQ(get_i(dyn, {2}), 5);
    }
    ctx->flags &= ~VLCTX_AUTOFINAL;
    // A real array offered under the type of an integer array: the item is refused for the
    // mismatch itself, although the token sent would suit either.
    vlarray *r = newarr(VLTY_REAL, {range(1, 3)});
    FromHost h;
    h.answers = {send_all({I(1)})};
    std::string err;
    EXPECT_EQ(fill(h, {{"A", 0x2001, r}}, &err), 1);
    EXPECT_HAS(err, "General error in `readtab' (wrong type)");
}

/* Records {integer, real, box}: the fields the block selects, in the
 * order of its description; a bracket for more than one field. */
TEST_F(CbArrays, RecordFieldsInDescriptionOrder)
{
    ASSERT_TRUE(have_records) << "the fixture's record type was not laid out";
    // Entry 1 of the model's type table stands for the record type; its word is filled in only if
    // it is still 0, so a table already set up is left alone.
    vltypeentry *e = (vltypeentry *)m->typetable + 1;
    if (e->typeword == 0)
        e->typeword = VLTY_RECORD | REC_CODE;
    // Both fields start at -1, so an expected -1 means that the field was not touched. In the last
    // case the integer is expected to be 0: the real token was refused, but the field did not keep
    // its old value. With too many values, both fields are stored before the third is refused.
    struct Case {
        const char *what;
        std::vector<Tok> toks;
        int fields; /* selected: 2 = real then integer; 1 = integer */
        int i;
        double r;
        const char *message;
    } cases[] = {
        {"both fields", {OPEN, R(2.5), I(7), CLOSE}, 2, 7, 2.5, nullptr},
        {"a star leaves a field", {OPEN, NONE, I(8), CLOSE}, 2, 8, -1, nullptr},
        {"closed early", {OPEN, R(3), CLOSE}, 2, -1, 3, nullptr},
        {"a plain value is the first field", {R(4.5)}, 2, -1, 4.5, nullptr},
        {"one field", {I(9)}, 1, 9, -1, nullptr},
        {"star for the record", {NONE}, 2, -1, -1, nullptr},
        {"too many values", {OPEN, R(1), I(2), I(3), CLOSE}, 2, 2, 1, "`]' expected"},
        {"wrong value", {OPEN, I(1), R(2), CLOSE}, 2, 0, 1, "integer expected"},
    };
    for (const Case &c : cases) {
        void *rec = vlrec_new(ctx, REC_CODE);
        ASSERT_NE(rec, nullptr);
        *(int32_t *)vlgetfieldref(ctx, REC_CODE, rec, 0) = -1;
        *(double *)vlgetfieldref(ctx, REC_CODE, rec, 1) = -1;
        // The description is the number of fields, then for each its type with the field number
        // from bit 12 up. For two fields that is 2, the real type with 1, the integer type with 0,
        // so the real comes first although it is the second field of the record.
        std::vector<int32_t> desc = {c.fields};
        if (c.fields == 2)
            desc.push_back(VLTY_REAL | (1 << 12));
        desc.push_back(VLTY_INT | (0 << 12));
        FromHost h;
        h.answers = {send_all(c.toks)};
        std::string err;
        int left = fill(h, {{"R", (int32_t)(0x1000u | REC_CODE | (1u << 22)), rec}}, &err, desc);
        EXPECT_EQ(left, c.message ? 1 : 0) << c.what << ": " << err;
        if (c.message)
            EXPECT_HAS(err, c.message);
        EXPECT_EQ(*(int32_t *)vlgetfieldref(ctx, REC_CODE, rec, 0), c.i) << c.what;
        EXPECT_EQ(*(double *)vlgetfieldref(ctx, REC_CODE, rec, 1), c.r) << c.what;
        vlrec_release(ctx, REC_CODE, rec);
    }
}

/* A table of arrays: rows of an optional tuple and one value for the
 * first array or a bracket of values in list order. */
TEST_F(CbArrays, TablesOfArraysRowByRow)
{
    vlset *idx = range(1, 3);
    vlarray *a = newarr(VLTY_INT, {idx});
    vlarray *b = newarr(VLTY_REAL, {idx});
    vllist *l = list_new(ctx, VLTY_MODIF);
    vlcell c{};
    c.p = a;
    // Each element is stored with its own type word, array plus element type, which is what lets
    // one table mix integer and real arrays.
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    c.p = b;
    list_append(ctx, l, VLTY_ARRAY | VLTY_REAL, &c);
    int last = 0;
    FromHost h;
    // Three rows: a bare 9 for entry 1 of the first array, a tuple 2 with one value for each
    // array, then a bracket without a tuple that moves on to entry 3 and skips the first array
    // there. The count is one per row, not per value.
    h.answers = {send_all({OPEN, I(9), OPENIDX, I(2), CLOSEIDX, OPEN, I(5), R(0.5), CLOSE,
                           OPEN, NONE, I(7), CLOSE, CLOSE},
                          &last)};
    std::string err;
    EXPECT_EQ(fill(h, {{"T", 0x4000, l}}, &err), 0) << err;
    EXPECT_EQ(last, 1);
    EXPECT_EQ(get_i(a, {2}), 5);
    EXPECT_EQ(get_r(b, {2}), 0.5);
    EXPECT_EQ(get_i(a, {3}), 0) << "a star leaves the first array";
    EXPECT_EQ(get_r(b, {3}), 7.0);
    EXPECT_EQ(get_i(a, {1}), 9) << "a plain row: the first array's next entry";
    EXPECT_EQ(counts[0], 3);
    /* More values than arrays. */
    h = FromHost();
    // The table has two arrays, so the third value in the row is where the closing bracket had to
    // be.
    h.answers = {send_all({OPEN, OPEN, I(1), I(2), I(3), CLOSE, CLOSE})};
    EXPECT_EQ(fill(h, {{"T", 0x4000, l}}, &err), 1);
    EXPECT_HAS(err, "`]' expected");
    list_release(ctx, l);
}

/* A module type's value is the text its from-text operation reads. */
TEST_F(CbArrays, ModuleTypeItemsReadFromText)
{
    arrtest::Box box{1, 0};
    FromHost h;
    h.answers = {[](vlcbctx *rc, const char *, int, void *) {
        return TRNMcb_sendstring(rc, "42", -1, 1) == 1 ? 0 : 1;
    }};
    std::string err;
    EXPECT_EQ(fill(h, {{"B", (int32_t)(0x1000u | BOX_CODE), &box}}, &err), 0) << err;
    EXPECT_EQ(box.value, 42);
    h = FromHost();
    h.answers = {send_all({I(5)})};
    EXPECT_EQ(fill(h, {{"B", (int32_t)(0x1000u | BOX_CODE), &box}}, &err), 1);
    EXPECT_HAS(err, "string expected");
    EXPECT_EQ(box.value, 42);
    /* Elements: new objects, each kept by the list alone. */
    vllist *l = list_new(ctx, VLTY_MODIF | BOX_CODE);
    h = FromHost();
    h.answers = {[](vlcbctx *rc, const char *, int, void *) {
        TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
        TRNMcb_sendstring(rc, "3", -1, 0);
        TRNMcb_sendstring(rc, "4", -1, 0);
        return TRNMcb_sendctrl(rc, TRNM_CB_CLOSE, 1) == 1 ? 0 : 1;
    }};
    EXPECT_EQ(fill(h, {{"L", (int32_t)(0x4000u | BOX_CODE), l}}, &err), 0) << err;
    ASSERT_EQ(l->length, 2u);
    EXPECT_EQ(((arrtest::Box *)l->first->value.p)->value, 3);
    EXPECT_EQ(((arrtest::Box *)l->last->value.p)->value, 4);
    // One reference means that the reader gave up its own hold after appending. Releasing the list
    // must therefore free both objects, which the live count of 0 confirms.
    EXPECT_EQ(((arrtest::Box *)l->last->value.p)->refs, 1);
    EXPECT_EQ(arrtest::live_boxes(), 2);
    list_release(ctx, l);
    EXPECT_EQ(arrtest::live_boxes(), 0);
}

/* ---- Initialisations to --------------------------------------------------------------------- */

struct ToCall {
    // What the host function received for one item; the first argument is recorded to check that
    // it is null.
    void *none;
    std::string label;
    int type;
    void *location;
};

std::vector<ToCall> &to_calls()
{
    static std::vector<ToCall> c;
    return c;
}

// The user word is used as a number: the call at which the host stops. With 2 the first call
// answers 0 and the second 1. The call is recorded first, so the one that stops is in the list as
// well.
int to_host(void *none, void *info, const char *label, int type, void *location)
{
    to_calls().push_back({none, label, type, location});
    return (uintptr_t)info == to_calls().size() ? 1 : 0;
}

TEST_F(CbProtocol, InitialisationsToHandOverLocations)
{
    to_calls().clear();
    int32_t a = 1;
    vlset *set = general({1});
    const char *labels[] = {"a", "S", "c"};
    int32_t types[] = {0x1001, 0x3001, 0x1002};
    double c = 0;
    void *refs[] = {&a, set, &c};
    std::string name = "cb:" + hex((void *)to_host) + "/2"; /* stops at the second */
    ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_INIT, name.c_str()), 0);
    vlstream *s = vlgetstreamstate(ctx)->curout;
    EXPECT_NE(s->mode & VLF_BINARY, 0);
    auto op6 = (vldrv_inittofct)vlgetdrvfct(s->driver, VLDRV_INITTO);
    // Two items are left: the one at which the host stopped and the one after it. Only the first
    // was handed over, so just its reference is cleared below.
    EXPECT_EQ(op6(ctx, s->handle, 3, labels, types, refs), 2);
    vlclosefile(ctx, VLF_WRITE);
    ASSERT_EQ(to_calls().size(), 2u);
    EXPECT_EQ(to_calls()[0].none, nullptr);
    EXPECT_EQ(to_calls()[0].label, "a");
    EXPECT_EQ(to_calls()[0].location, &a) << "a scalar: its cell";
    EXPECT_EQ(to_calls()[1].type, 0x3001);
    EXPECT_EQ(refs[0], nullptr);
    EXPECT_EQ(refs[1], set);
    EXPECT_EQ(refs[2], &c);
    set_release(ctx, set);
}

/* A string variable is a 4-byte slot: the host reads a whole text pointer
 * at the location it gets, as for every other pointer it is handed. */
TEST_F(CbProtocol, AStringItemIsHandedOverAsAWholePointer)
{
    const char *text = vlfindword(&m->dict, "hello", 1)->name;
    uint32_t slot = vlrefenc(text);
    const char *seen = nullptr;
    // No captures, because it has to become a plain function pointer; the user word tells it where
    // to store what it saw. The cast in the name below performs that conversion before the address
    // is printed.
    auto fn = [](void *, void *info, const char *, int, void *loc) {
        *(const char **)info = *(const char **)loc;
        return 0;
    };
    const char *labels[] = {"s"};
    int32_t types[] = {0x1003};
    void *refs[] = {&slot};
    std::string name = "cb:" + hex((void *)(TRNMcbinittofct)fn) + "/" + hex(&seen);
    ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_INIT, name.c_str()), 0);
    vlstream *s = vlgetstreamstate(ctx)->curout;
    auto op6 = (vldrv_inittofct)vlgetdrvfct(s->driver, VLDRV_INITTO);
    EXPECT_EQ(op6(ctx, s->handle, 1, labels, types, refs), 0);
    vlclosefile(ctx, VLF_WRITE);
    EXPECT_EQ(seen, text);
    EXPECT_EQ(refs[0], nullptr);
}

// A set is not passed by its own address but through a cell that contains it, so the host finds
// every item by reading what is at the location. The pointer read there must be the set given in
// refs.
TEST_F(CbProtocol, ObjectsAreHandedOverThroughACell)
{
    to_calls().clear();
    vlset *set = general({1});
    void *seen = nullptr;
    auto fn = [](void *, void *info, const char *, int, void *loc) {
        *(void **)info = *(void **)loc;
        return 0;
    };
    const char *labels[] = {"S"};
    int32_t types[] = {0x3001};
    void *refs[] = {set};
    std::string name = "cb:" + hex((void *)(TRNMcbinittofct)fn) + "/" + hex(&seen);
    ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_INIT, name.c_str()), 0);
    vlstream *s = vlgetstreamstate(ctx)->curout;
    auto op6 = (vldrv_inittofct)vlgetdrvfct(s->driver, VLDRV_INITTO);
    EXPECT_EQ(op6(ctx, s->handle, 1, labels, types, refs), 0);
    vlclosefile(ctx, VLF_WRITE);
    EXPECT_EQ(seen, set);
    set_release(ctx, set);
}

/* A block on the very callback stream that is the run's output goes
 * through that stream's text: the mode keeps the initialisations bit. */
TEST_F(CbProtocol, TheCurrentCallbackStreamKeepsTheTextForm)
{
    std::string name = "cb:" + hex((void *)write_host) + "/3";
    ASSERT_GE(vlopenfile(ctx, VLF_WRITE, name.c_str()), 0);
    // Same function and same user word as the current output, so this does not start an item
    // exchange. It needs a close of its own, apart from the first opening.
    int n = vlopenfile(ctx, VLF_WRITE | VLF_INIT, name.c_str());
    ASSERT_GE(n, 0);
    vlstream *s = vlgetstreamstate(ctx)->curout;
    EXPECT_NE(s->mode & VLF_INIT, 0);
    EXPECT_EQ(s->mode & VLF_BINARY, 0);
    EXPECT_NE(s->mode & VLF_LINEFLUSH, 0);
    vlclosefile(ctx, VLF_WRITE);
    /* Another user word is another stream: the item exchange. */
    std::string other = "cb:" + hex((void *)write_host) + "/4";
    ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_INIT, other.c_str()), 0);
    s = vlgetstreamstate(ctx)->curout;
    EXPECT_EQ(s->mode & VLF_INIT, 0);
    EXPECT_NE(s->mode & VLF_BINARY, 0);
    // Two closes: one for the stream with the other user word, one for the text stream opened at
    // the start.
    vlclosefile(ctx, VLF_WRITE);
    vlclosefile(ctx, VLF_WRITE);
}

} // namespace
