/*
 * Stream names, the driver registry, opening, numbering, selection chains,
 * default streams, error-stream replacement and closing.
 */
#include "streamfixture.h"
#include "vlmsg.h"

using namespace sf;

/* ---- Stream names --------------------------------------------------------- */

TEST(StreamNames, EncodingPrefixes)
{
    // The encoding names can be looked up only between TNLSinit and TNLSfinish, so the ids are
    // fetched here at run time and not written into the table as constants.
    ASSERT_EQ(TNLSinit(), 0);
    int u16 = TNLSgetencid("utf-16le");
    int u8 = TNLSgetencid("utf-8");
    ASSERT_GE(u16, 0);
    // The expected value is the encoding id with the option flags or-ed in. Of two options that
    // exclude each other the later wins, as in `+bom+nobom`, and `+sys` gives the same flags as
    // `+dos+bom`. A second `enc:` prefix replaces the first one entirely: `enc:utf-16le,enc:,f`
    // ends with no encoding. Blanks after the colon and the comma are skipped.
    struct Case {
        const char *name;
        int enc;
        const char *rest;
    } cases[] = {
        {"plain.txt", VLENC_NONE, "plain.txt"},
        {"enc:utf-16le,f", u16, "f"},
        {"enc:utf-16le+unix,f", u16 | VLENC_UNIX, "f"},
        {"enc: \tutf-8+dos+bom,  f", u8 | VLENC_DOS | VLENC_BOM, "f"},
        {"enc:utf-8+sys,f", u8 | VLENC_DOS | VLENC_BOM, "f"},
        {"enc:utf-8+bom+nobom,f", u8 | VLENC_NOBOM, "f"},
        {"enc:utf-8+unix+dos,f", u8 | VLENC_DOS, "f"},
        {"enc:utf-8+strict,f", u8 | VLENC_STRICT, "f"},
        {"enc:utf-16le,enc:,f", VLENC_NONE, "f"},
        {"enc:,enc:utf-8+unix, tm:x", u8 | VLENC_UNIX, "tm:x"},
        {"enc:+unix,f", VLENC_NONE | VLENC_UNIX, "f"},
        {"encx:f", VLENC_NONE, "encx:f"},
    };
    for (const Case &c : cases) {
        int enc = 0;
        const char *rest = nullptr;
        char msg[128] = "";
        EXPECT_EQ(vlparsenc(c.name, &enc, &rest, msg, sizeof msg), 0) << c.name << msg;
        EXPECT_EQ(enc, c.enc) << c.name;
        EXPECT_STREQ(rest, c.rest) << c.name;
    }
    TNLSfinish();
}

TEST(StreamNames, PrefixErrors)
{
    ASSERT_EQ(TNLSinit(), 0);
    struct Case {
        const char *name;
        const char *msg;
    } cases[] = {
        {"enc:utf-8", "missing file name for `enc:' prefix"},
        {"enc:nosuchenc,f", "encoding `nosuchenc' not supported"},
        {"enc:utf-8+unx,f", "unsupported encoding option '+unx,f'"},
        {"enc:utf-8+unix", "unsupported encoding option '+unix'"},
        {"enc:utf-8+unixx,f", "unsupported encoding option '+unixx,f'"},
    };
    for (const Case &c : cases) {
        char msg[128] = "";
        // The message for a bad option quotes the name from that option to its end, so `+unx,f`
        // includes the file name. An option counts only if a comma or another option follows:
        // `enc:utf-8+unix` fails on the option, while `enc:utf-8` fails on the missing file name.
        EXPECT_EQ(vlparsenc(c.name, nullptr, nullptr, msg, sizeof msg), 1) << c.name;
        EXPECT_STREQ(msg, c.msg);
        // The caller may leave out the message buffer as well as both results; the return value
        // still tells of the error.
        EXPECT_EQ(vlparsenc(c.name, nullptr, nullptr, nullptr, 0), 1);
    }
    // Eight bytes hold seven characters and the terminator, so the long message is cut to
    // `missing` and stays a valid string.
    char small[8];
    EXPECT_EQ(vlparsenc("enc:utf-8", nullptr, nullptr, small, sizeof small), 1);
    EXPECT_STREQ(small, "missing");
    TNLSfinish();
}

TEST(StreamNames, DriverPrefix)
{
    // A colon in second place does not end a driver name, which keeps `C:x` a plain file name and
    // makes `a:b:c` split at its second colon into `a:b` and `c`. Otherwise the first colon
    // splits: `tm:a:b` gives `tm` and `a:b`. A leading colon is dropped and leaves the driver
    // empty, so `:tm:a` is the plain file `tm:a`.
    struct Case {
        const char *name, *driver, *arg;
    } cases[] = {
        {"C:x", "", "C:x"},         {":tm:a", "", "tm:a"},
        {"tm:a:b", "tm", "a:b"},    {"ab", "", "ab"},
        {"", "", ""},               {"mod.drv:z", "mod.drv", "z"},
        {"enc:,mem:q", "mem", "q"}, {"a:b:c", "a:b", "c"},
    };
    for (const Case &c : cases) {
        vlstreamname sn;
        ASSERT_EQ(vlsplitname(c.name, &sn, nullptr, 0), 0);
        // The driver part is a pointer into the name with a length and no terminator of its own,
        // so the string is built from both.
        EXPECT_EQ(std::string(sn.driver, (size_t)sn.driverlen), c.driver) << c.name;
        EXPECT_STREQ(sn.arg, c.arg) << c.name;
    }
}

TEST(StreamNames, ExplanationIsCut)
{
    // 127 characters are the longest text kept whole. One more and the text is cut to 125
    // characters plus two dots, which is 127 again.
    std::string t127(127, 'x'), t128(128, 'y');
    vlsetioerrmsg(nullptr, t127.c_str());
    EXPECT_EQ(std::string(vlprocstreams.explain), t127);
    vlsetioerrmsg(nullptr, t128.c_str());
    EXPECT_EQ(std::string(vlprocstreams.explain), std::string(125, 'y') + "..");
    vlsetioerrmsg(nullptr, nullptr);
    EXPECT_EQ(vlprocstreams.explain[0], 0);
}

/* ---- Driver registry ------------------------------------------------------------ */

namespace {
// Stands in for a loaded module. mod_open adds one to uses and mod_release takes one off, so the
// tests can see whether lookups and releases balance.
struct FakeDso {
    const char *name;
    int uses;
};
FakeDso g_modx{"modx", 0};
vldso *mod_open(const char *name)
{
    if (strcmp(name, "modx") != 0)
        return nullptr;
    g_modx.uses++;
    return reinterpret_cast<vldso *>(&g_modx);
}
void mod_release(vldso *d) { reinterpret_cast<FakeDso *>(d)->uses--; }
const char *mod_name(vldso *d) { return reinterpret_cast<FakeDso *>(d)->name; }
const vldrvmodops k_modops = {mod_open, mod_release, mod_name};
void *dummy_open(TRNMcontext *, int *, const char *, int *) { return nullptr; }
int dummy_init(TRNMcontext *, void *, int, const char **, int32_t *, void **, int32_t *) { return 0; }
} // namespace

class Registry : public StreamTest {};

TEST_F(Registry, SortedListingAndLookups)
{
    static vliodriver bim[] = {{VLDRV_OPEN, (void *)tm_open}, {VLDRV_READ, (void *)tm_read}, {0, nullptr}};
    // A driver registered as `!bim` can be found by name but does not show up in the listing
    // below.
    static const vldrvdecl more[] = {{"!bim", bim}, {nullptr, nullptr}};
    vlregdrivers(nullptr, nullptr, more);
    std::vector<std::string> names;
    const char *name, *mod, *syn;
    // The walk starts with a null entry and passes the previous entry back in to get the next. The
    // names must arrive sorted, beginning with the empty name of the plain file driver.
    for (vldrvent *e = TRNMgetnextiodrv(nullptr, &name, &mod, &syn); e;
         e = TRNMgetnextiodrv(e, &name, &mod, &syn)) {
        names.push_back(name);
        EXPECT_EQ(mod, nullptr);
        if (!strcmp(name, "tm")) {
            EXPECT_STREQ(syn, "name");
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"", "loop", "mute", "nest", "sysfd", "tm", "wo"}));
    vldrvent *tm = vlfinddrv(nullptr, "tm");
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(vlgetdrvfct(tm, VLDRV_READ), (void *)tm_read);
    EXPECT_EQ(vlgetdrvfct(tm, VLDRV_SKIP), (void *)tm_skip);
    EXPECT_EQ(vlgetdrvfct(tm, VLDRV_DELETE), nullptr);
    EXPECT_STREQ((const char *)vlgetdrvfct(tm, VLDRV_NAME), "tm");
    // An empty module part before the dot means a built-in driver, so this is the very entry found
    // as `tm`. A null name finds the driver with the empty name.
    EXPECT_EQ(vlfinddrv(nullptr, ".tm"), tm);
    EXPECT_STREQ((const char *)vlgetdrvfct(vlfinddrv(nullptr, nullptr), 0), "");
    EXPECT_EQ(vlfinddrv(nullptr, "none"), nullptr);
    EXPECT_NE(vlfinddrv(nullptr, "!bim"), nullptr);
}

TEST_F(Registry, ModuleDriversChecksAndUses)
{
    vlsetdrvmodops(&k_modops);
    static vliodriver good[] = {{VLDRV_OPEN, (void *)tm_open}, {VLDRV_WRITE, (void *)tm_write}, {0, nullptr}};
    static vliodriver openclose[] = {{VLDRV_OPEN, (void *)dummy_open}, {VLDRV_CLOSE, (void *)tm_close}, {0, nullptr}};
    // VLDRV_BASE names a driver to inherit from: entries with a null value are filled in from `tm`
    // when the table is registered. Registration writes into the table, so it must not be const,
    // and the checks on based[1] and based[4] read the inherited functions from it.
    static vliodriver based[] = {{VLDRV_BASE, (void *)"tm"}, {VLDRV_OPEN, nullptr},
                                 {VLDRV_READ, nullptr}, {VLDRV_INITFROM, (void *)dummy_init},
                                 {VLDRV_SKIP, nullptr}, {0, nullptr}};
    // The first two are turned away for their names and `only` for its functions, as it has open
    // and close but neither read nor write. The remaining drivers of the list are still
    // registered.
    static const vldrvdecl list[] = {{"ab", good},  {"a.bc", good}, {"only", openclose},
                                     {"rmt", good}, {"tmx", based}, {"loop", good},
                                     {nullptr, nullptr}};
    testing::internal::CaptureStderr();
    vlregdrivers(reinterpret_cast<vldso *>(&g_modx), "modx", list);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Driver `modx.ab' rejected (name not valid)"), std::string::npos) << err;
    EXPECT_NE(err.find("Driver `modx.a.bc' rejected (name not valid)"), std::string::npos);
    EXPECT_NE(err.find("Driver `modx.only' rejected (missing functions)"), std::string::npos);
    EXPECT_EQ(based[1].value, (void *)tm_open);
    EXPECT_EQ(based[4].value, (void *)tm_skip);
    // Registering must not keep a use of the module. A successful lookup of one of its drivers
    // takes one use, and vlreleasedrv gives it back.
    EXPECT_EQ(g_modx.uses, 0);

    vldrvent *rmt = vlfinddrv(nullptr, "rmt");
    ASSERT_NE(rmt, nullptr);
    EXPECT_EQ(g_modx.uses, 1);
    vlreleasedrv(rmt);
    EXPECT_EQ(g_modx.uses, 0);
    // A failed lookup in a known module must leave no use behind, or the module would stay in use
    // for good.
    EXPECT_EQ(vlfinddrv(nullptr, "modx.nope"), nullptr);
    EXPECT_EQ(g_modx.uses, 0);
    EXPECT_EQ(vlfinddrv(nullptr, "nomod.tm"), nullptr);
    /* Two drivers named loop: the module's came last and is found first;
     * ".loop" insists on the built-in one. */
    vldrvent *mt = vlfinddrv(nullptr, "modx.loop");
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(vlgetdrvfct(mt, VLDRV_OWNER), (void *)&g_modx);
    EXPECT_EQ(vlfinddrv(nullptr, "loop"), mt);
    // Two lookups of the same entry count as two uses, hence the two releases that follow.
    EXPECT_EQ(g_modx.uses, 2);
    vlreleasedrv(mt);
    vlreleasedrv(mt);
    EXPECT_EQ(vlgetdrvfct(vlfinddrv(nullptr, ".loop"), VLDRV_OWNER), nullptr);
    const char *name, *mod;
    for (vldrvent *e = TRNMgetnextiodrv(nullptr, &name, &mod, nullptr); e;
         e = TRNMgetnextiodrv(e, &name, &mod, nullptr))
        if (!strcmp(name, "tmx")) {
            EXPECT_STREQ(mod, "modx");
        }
    // Takes out the drivers owned by this module. The module operations are reset only afterwards,
    // so that later tests start without them.
    vlunregdrivers(reinterpret_cast<vldso *>(&g_modx));
    EXPECT_EQ(vlfinddrv(nullptr, "rmt"), nullptr);
    vlsetdrvmodops(nullptr);
}

/* ---- Opening and numbering ------------------------------------------------------- */

class Streams : public StreamTest {};

TEST_F(Streams, ErrorStreamAtStart)
{
    vlstream *e = ps()->curerr;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, 2);
    EXPECT_STREQ(e->name, "sysfd:2");
    EXPECT_EQ(e->mode & 0x5e, 0x5e); /* write append error line-flushed silent */
    EXPECT_EQ(ps()->curout, nullptr);
    EXPECT_EQ(ps()->deferrname, vlsysfd2);
    // Naming the error stream that is already in place, or passing null, succeeds without
    // reopening it: curerr is still the same object.
    EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, "sysfd:2"), 0);
    EXPECT_EQ(ps()->curerr, e);
    EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, nullptr), 0);
    EXPECT_EQ(ps()->curerr, e);
}

TEST_F(Streams, DefaultStreamsStayOpen)
{
    files()["in"].data = "abc";
    ASSERT_EQ(TRNMsetdefstream(nullptr, 0, "tm:in"), 0);
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE | VLF_LINEFLUSH, "tm:out"), 0);
    // Only the line-flush bit is kept as the default's mode; the write bit just told which default
    // was meant.
    EXPECT_EQ(ps()->defoutmode, VLF_LINEFLUSH);
    EXPECT_EQ(vlopenfile(nullptr, VLF_APPEND, ""), 1); /* 0x4 alone is output */
    EXPECT_EQ(vlopenfile(nullptr, 0, nullptr), 0);
    vlstream *in = ps()->curin, *out = ps()->curout;
    EXPECT_TRUE(out->mode & VLF_LINEFLUSH);
    EXPECT_TRUE(out->mode & VLF_WRITE);
    // Closing a default stream reports success but leaves it current and open.
    EXPECT_EQ(vlclosefile(nullptr, 0), 0);
    EXPECT_EQ(ps()->curin, in);
    vlwrite_bytes(nullptr, "xy", 2);
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
    EXPECT_EQ(ps()->curout, out);
    // The close of the default output still hands the pending text to the driver and sets the
    // position back to 0, although the stream itself stays.
    EXPECT_EQ(files()["out"].data, "xy");
    EXPECT_EQ(out->position, 0);
    // With VLF_CLOSEDEF the default stream is really closed, as the driver's close count shows.
    // After that there is no input stream left to close and the next call returns -1.
    EXPECT_EQ(vlclosefile(nullptr, VLF_CLOSEDEF), 0);
    EXPECT_EQ(ps()->curin, nullptr);
    EXPECT_EQ(files()["in"].closes, 1);
    EXPECT_EQ(vlclosefile(nullptr, 0), -1);
    // An empty name restores the standard output as default and drops the line-flush mode set
    // earlier.
    EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, ""), 0);
    EXPECT_EQ(ps()->defoutname, vlsysfd1);
    EXPECT_EQ(ps()->defoutmode, 0);
}

TEST_F(Streams, SelectionChainIsAStack)
{
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE, ""), 1);
    vlstream *def = ps()->curout;
    int a = vlopenfile(nullptr, VLF_WRITE, "tm:a");
    int b = vlopenfile(nullptr, VLF_WRITE, "tm:b");
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    // Going back to a takes b off the chain without closing it. So the close of a returns to def
    // and not to b, and b can be selected again below, now directly above def.
    EXPECT_EQ(vlselect_file(nullptr, a), a);
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0); /* a: its previous is def */
    EXPECT_EQ(ps()->curout, def);
    EXPECT_EQ(vlselect_file(nullptr, b), b);
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
    EXPECT_EQ(ps()->curout, def);
    // After both closes def must not point to a stream that is gone.
    EXPECT_EQ(def->nextsel, nullptr);
    /* Numbers: one above the largest open one. */
    int c = vlopenfile(nullptr, VLF_WRITE, "tm:c");
    int d = vlopenfile(nullptr, VLF_WRITE, "tm:d");
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 4);
    // Closing 3 while 4 is open leaves a gap that is not filled: the next stream gets 4 + 1 = 5.
    vlselect_file(nullptr, c);
    vlclosefile(nullptr, VLF_WRITE);
    EXPECT_EQ(vlopenfile(nullptr, VLF_WRITE, "tm:e"), 5);
    /* The default output name opened while another output is current. */
    EXPECT_EQ(vlopenfile(nullptr, VLF_WRITE, nullptr), 6);
}

TEST_F(Streams, SelectionErrors)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(vlselect_file(nullptr, -1), -1);
    EXPECT_EQ(vlselect_file(nullptr, 9), -1);
    int n = vlopenfile(nullptr, VLF_WRITE, "nest:m");
    ASSERT_EQ(n, 4); /* the member got 3 inside the open */
    // Number 3 is open but belongs to the driver of stream 4, so it cannot be selected from
    // outside. The failed selections leave the current output as it was.
    EXPECT_EQ(vlselect_file(nullptr, 3), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Vorla: E-29: Wrong file descriptor number for selection (-1)."),
              std::string::npos) << err;
    EXPECT_NE(err.find("(9)"), std::string::npos);
    EXPECT_NE(err.find("(3)"), std::string::npos);
    EXPECT_EQ(ps()->curout->number, 4);
    FakeCtx c{nullptr};
    EXPECT_EQ(setoutstr(as_ctx(&c), 3, nullptr), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(setoutstr(nullptr, 4, nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("General error in `setoutstr' (NULL context)"),
              std::string::npos);
}

TEST_F(Streams, DriverFrameAndNestedMembers)
{
    // The numbers show the order of opening: outer gets 3, the member opened inside the driver's
    // open gets 4, and the nest stream is numbered last with 5.
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE, "tm:outer"), 3);
    vlstream *outer = ps()->curout;
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE, "nest:m"), 5);
    vlstream *nest = ps()->curout;
    ASSERT_NE(nest->drvout, nullptr);
    EXPECT_EQ(nest->drvout->number, 4);
    // Without VLF_USER the member is private to the driver. It also stays off the selection chain,
    // so the stream before nest is outer and not number 4.
    EXPECT_EQ(nest->drvout->mode & VLF_USER, 0);
    EXPECT_EQ(nest->prevsel, outer);
    // The text passes through two streams: the flush calls the nest driver, which writes to its
    // own member, and the member's driver stores it under `m`. While the driver runs, the member
    // is the current output, so the former one has to be put back afterwards.
    vlwrite_bytes(nullptr, "hello", 5);
    EXPECT_EQ(vlwrite_flush(nullptr), 0);
    EXPECT_EQ(files()["m"].data, "hello");
    EXPECT_EQ(ps()->curout, nest); /* restored after the call */
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
    EXPECT_EQ(ps()->curout, outer);
    // The member is closed along with the stream that opened it, and just once.
    EXPECT_EQ(files()["m"].closes, 1);
    EXPECT_EQ(outer->nextsel, nullptr);
}

TEST_F(Streams, OpenFailuresAndMessages)
{
    struct Case {
        int mode;
        const char *name;
        const char *expect; /* null: nothing printed */
    } cases[] = {
        {0, "tm:missing", "E-22: I cannot open file `tm:missing' for reading (no such test file)."},
        {VLF_WRITE, "zz:x", "E-34: I cannot find IO driver `zz'."},
        {0, "wo:x", "I cannot open file `wo:x' for reading (open mode not supported by driver)."},
        {0, "enc:nosuch,tm:x", "(encoding `nosuch' not supported)."},
        {VLF_WRITE, "enc:utf-8", "for writing (missing file name for `enc:' prefix)."},
        {0, "mute:x", nullptr},
        {VLF_QUIET, "tm:missing", nullptr},
        {VLF_SILENT, "zz:x", nullptr},
    };
    // Each case must leave nothing for the next: the explanation is used up by the message or
    // dropped, and the nesting count is back at 0 even when the failure came before a driver was
    // called.
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(vlopenfile(nullptr, c.mode, c.name), -1) << c.name;
        std::string err = testing::internal::GetCapturedStderr();
        if (c.expect)
            EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        else
            EXPECT_EQ(err, "") << c.name;
        EXPECT_EQ(ps()->explain[0], 0);
        EXPECT_EQ(ps()->nesting, 0);
    }
    // No half-opened stream may remain in the list after a failure, which leaves the error stream
    // alone there.
    EXPECT_EQ(ps()->openlist, ps()->curerr);
}

TEST_F(Streams, LoopInDriverIsStopped)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(vlopenfile(nullptr, VLF_WRITE, "loop:x"), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Vorla: E-20: Too many open files (loop in IO driver?)."), std::string::npos) << err;
    // The open fails deep inside nested driver calls, and each level has to undo its own count and
    // stream on the way out.
    EXPECT_EQ(ps()->nesting, 0);
    EXPECT_EQ(ps()->openlist, ps()->curerr);
}

TEST_F(Streams, ErrorStreamReplacement)
{
    vlstream *old = ps()->curerr;
    EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, "tm:err.txt"), 0);
    vlstream *e = ps()->curerr;
    ASSERT_NE(e, old);
    // The replacement takes over number 2. The former stream is closed and gone from both the open
    // list and the selection chain, so the new one stands alone in each.
    EXPECT_EQ(e->number, 2);
    EXPECT_STREQ(ps()->deferrname, "tm:err.txt");
    EXPECT_EQ(e->prevsel, nullptr);
    EXPECT_EQ(ps()->openlist, e);
    EXPECT_EQ(e->nextopen, nullptr);
    vldispmsg(nullptr, "message %d\n", 7);
    EXPECT_EQ(files()["err.txt"].data, "message 7\n");
    /* A failed replacement keeps the former error stream. */
    testing::internal::CaptureStderr();
    EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, "zz:nope"), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ps()->curerr, e);
    /* An error stream opened by the model layer at level 1 is an ordinary
     * output stream number that becomes the current error stream. */
    int n = vlopenfile(nullptr, VLF_ERROR, "tm:e2");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ps()->curerr->number, 3);
    // Asking for VLF_ERROR alone also turns on line flushing and the silent mode, beside the error
    // bit 0x8. The current output is not touched.
    EXPECT_EQ(ps()->curerr->mode & 0x58, 0x58);
    EXPECT_EQ(ps()->curout, nullptr);
    EXPECT_EQ(vlclosefile(nullptr, VLF_ERROR), 0);
    EXPECT_EQ(ps()->curerr, e);
    EXPECT_EQ(vlclosefile(nullptr, VLF_ERROR), 0); /* number 2 stays */
    EXPECT_EQ(ps()->curerr, e);
    // While a model is loaded the process-wide default cannot be changed: the call returns 1 and
    // the name stays. The flag is shared, so it is set back to 0 at the end.
    models_loaded() = 1;
    EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, "out.txt"), 1);
    EXPECT_EQ(ps()->defoutname, vlsysfd1);
    models_loaded() = 0;
}

TEST_F(Streams, CloseAllAndUserStreams)
{
    files()["i"].data = "x";
    vlopenfile(nullptr, VLF_WRITE, "");
    vlopenfile(nullptr, 0, "tm:i");
    vlopenfile(nullptr, VLF_WRITE, "tm:o");
    vlopenfile(nullptr, VLF_WRITE, "nest:m");
    // This text is still pending when the streams are closed below. It has to pass through nest
    // into its member before the member is closed, or `m` would stay empty.
    vlwrite_bytes(nullptr, "zz", 2);
    closeuserstreams(nullptr);
    EXPECT_EQ(ps()->openlist, ps()->curerr);
    EXPECT_EQ(ps()->curerr->number, 2);
    EXPECT_EQ(ps()->curout, nullptr);
    EXPECT_EQ(ps()->curin, nullptr);
    EXPECT_EQ(files()["m"].data, "zz");
    // The member is both in the open list and owned by nest, so closing everything could reach it
    // twice; it must be closed once.
    EXPECT_EQ(files()["m"].closes, 1);
    EXPECT_EQ(files()["i"].closes, 1);
    // Unlike closeuserstreams this closes the error stream too, so initstreams has to be called
    // again to give the process a new one.
    EXPECT_EQ(closeallstreams(nullptr), 0);
    EXPECT_EQ(ps()->openlist, nullptr);
    EXPECT_EQ(ps()->curerr, nullptr);
    ASSERT_EQ(initstreams(nullptr), 0);
}

TEST_F(Streams, StreamInfo)
{
    files()["i"].data = "ab\ncd";
    vlopenfile(nullptr, 0, "tm:i");
    vlnextchar(nullptr);
    for (int k = 0; k < 4; k++)
        vlread_char(nullptr, nullptr);
    int line = 0, col = 0;
    const char *drv = nullptr, *name = nullptr;
    // Without a mode the input stream is described.
    EXPECT_EQ(vlgetstreaminfo(nullptr, nullptr, &line, &col, &drv, &name), 3);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(col, 1);
    EXPECT_STREQ(drv, "tm");
    EXPECT_STREQ(name, "tm:i");
    // The mode is read to choose the stream and then overwritten with that stream's full mode.
    // With both bits given, the error bit decides and stream 2 is described.
    int mode = VLF_ERROR | VLF_WRITE;
    EXPECT_EQ(vlgetstreaminfo(nullptr, &mode, nullptr, nullptr, &drv, nullptr), 2);
    EXPECT_TRUE(mode & VLF_ERROR);
    EXPECT_STREQ(drv, "sysfd");
    mode = VLF_WRITE;
    EXPECT_EQ(vlgetstreaminfo(nullptr, &mode, nullptr, nullptr, nullptr, nullptr), -2);
    files()["f"].data = "";
    vlopenfile(nullptr, 0, "f");
    EXPECT_EQ(vlgetstreaminfo(nullptr, nullptr, nullptr, nullptr, &drv, nullptr), 4);
    EXPECT_STREQ(drv, "");
}

/* ---- Text streams ---------------------------------------------------------------- */

TEST_F(Streams, TextOutputEncodingsAndLineEnds)
{
    // With +dos a line feed gets a carriage return only if none stands before it, so `b\r\n` stays
    // as it is. UTF-16 output starts with a byte-order mark unasked, UTF-8 only with +bom. The
    // byte strings with zeros need an explicit length, and the literal is split after \xFE because
    // the A would otherwise be read as another hex digit.
    struct Case {
        const char *name;
        const char *text;
        std::string bytes;
    } cases[] = {
        {"tm:raw", "a\nb", "a\nb"},
        {"enc:utf-8+dos,tm:dos", "a\nb\r\nc\n", "a\r\nb\r\nc\r\n"},
        {"enc:utf-16le+unix,tm:u16", "A\n", std::string("\xFF\xFE" "A\0\n\0", 6)},
        {"enc:utf-16le+dos,tm:u16d", "A\n", std::string("\xFF\xFE" "A\0\r\0\n\0", 8)},
        {"enc:utf-8+bom,tm:bom", "x", "\xEF\xBB\xBFx"},
    };
    for (const Case &c : cases) {
        ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, c.name), 3) << c.name;
        EXPECT_EQ(vlwrite_bytes(nullptr, c.text, (int)strlen(c.text)), 0);
        EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
        // Finds the key of the test file: `,tm:` is 4 characters to skip, a bare `tm:` is 3.
        std::string file = strchr(c.name, ',') ? strchr(c.name, ',') + 4 : c.name + 3;
        EXPECT_EQ(files()[file].data, c.bytes) << c.name;
    }
    /* Append mode writes no byte-order mark, even when asked for one. */
    files()["app"].data = "old";
    vlopenfile(nullptr, VLF_APPEND, "enc:utf-8+bom,tm:app");
    vlwrite_bytes(nullptr, "+", 1);
    vlclosefile(nullptr, VLF_WRITE);
    EXPECT_EQ(files()["app"].data, "old+");
}

TEST_F(Streams, CrLfWriterSeesCrOfPreviousCall)
{
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE, "enc:utf-8+dos,tm:d"), 3);
    vlwrite_bytes(nullptr, "a\r", 2);
    // The flush puts the CR and the LF into separate driver calls. The writer has to remember the
    // CR across them, or the first pair would come out as `\r\r\n`.
    vlwrite_flush(nullptr);
    vlwrite_bytes(nullptr, "\nb\n", 3);
    vlwrite_flush(nullptr);
    vlclosefile(nullptr, VLF_WRITE);
    EXPECT_EQ(files()["d"].data, "a\r\nb\r\n");
}

TEST_F(Streams, SetEncoding)
{
    files()["bin"].data = "x";
    vlopenfile(nullptr, VLF_BINARY, "tm:bin");
    EXPECT_EQ(vlsetenc(nullptr, 0, "utf-8"), -2);
    EXPECT_EQ(vlgetenc(nullptr, 0), -1);
    // An unknown encoding gives -1 even on this binary stream, while a known one gives -2, so the
    // name is looked up before the stream is judged.
    EXPECT_EQ(vlsetenc(nullptr, 0, "nosuchenc"), -1);
    files()["t"].data = "ab\r\ncd";
    vlopenfile(nullptr, 0, "tm:t");
    EXPECT_EQ(vlgetenc(nullptr, 0), TNLS_ENC_UTF8);
    // Setting the encoding already in use must not trigger a read, which the driver's read count
    // of 0 confirms.
    EXPECT_EQ(vlsetenc(nullptr, 0, "utf-8"), 0);
    EXPECT_EQ(files()["t"].reads, 0); /* nothing else happened */
    vlnextchar(nullptr);
    vlread_char(nullptr, nullptr);
    vlread_char(nullptr, nullptr);
    // The characters a and b are consumed, but the bytes after them may already be read ahead.
    // They have to be decoded again from the line end on, so that nothing is lost or repeated: the
    // rest is `\ncd`.
    EXPECT_EQ(vlsetenc(nullptr, 0, "iso-8859-1"), 0);
    EXPECT_EQ(vlgetenc(nullptr, 0), TNLSgetencid("iso-8859-1"));
    std::string rest;
    for (int c = vlnextchar(nullptr); c; vlread_char(nullptr, &c))
        rest += (char)c;
    EXPECT_EQ(rest, "\ncd");
    vlclosefile(nullptr, 0);

    /* Switched right after the CR of a CR LF pair that ended a delivery:
     * the next character is the LF. */
    files()["crlf"].data = "ab\r\ncd";
    // Three bytes per delivery make the first one end after `ab\r`, which splits the pair.
    files()["crlf"].chunk = 3;
    vlopenfile(nullptr, 0, "tm:crlf");
    vlnextchar(nullptr);
    vlread_char(nullptr, nullptr);
    vlread_char(nullptr, nullptr);
    EXPECT_EQ(vlsetenc(nullptr, 0, "iso-8859-1"), 0);
    EXPECT_EQ(vlnextchar(nullptr), '\n');
    EXPECT_EQ(vlread_char(nullptr, nullptr), '\n');
    EXPECT_EQ(vlnextchar(nullptr), 'c');

    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, "tm:o"), 3);
    vlwrite_bytes(nullptr, "\xC3\xA9", 2);
    EXPECT_EQ(vlsetenc(nullptr, VLF_WRITE, "iso-8859-1"), 0);
    EXPECT_EQ(files()["o"].data, "\xC3\xA9"); /* handed over before the switch */
    // The program's own text stays UTF-8 after the switch; only the bytes in the file change. The
    // same two bytes now become the single byte E9.
    vlwrite_bytes(nullptr, "\xC3\xA9", 2);
    vlclosefile(nullptr, VLF_WRITE);
    EXPECT_EQ(files()["o"].data, "\xC3\xA9\xE9");
}

TEST_F(Streams, StrictDosStreamExplainsInvalidCharacter)
{
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE, "enc:iso-8859-1+dos+strict,tm:s"), 3);
    vlwrite_bytes(nullptr, "a\nb\xE2\x82\xAC", 6); /* the euro sign has no Latin-1 form */
    testing::internal::CaptureStderr();
    // The write itself only stores the text; the conversion fails at the flush, which returns -1.
    // The offset is left open in the expected message.
    EXPECT_EQ(vlwrite_flush(nullptr), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error when writing to the file `enc:iso-8859-1+dos+strict,tm:s' "
                       "(invalid character at offset "),
              std::string::npos) << err;
}

/* ---- Model stream states ------------------------------------------------------- */

TEST_F(Streams, ModelStateAndDefaultStreams)
{
    // A model gets a stream state of its own, with its own error stream numbered 2, apart from the
    // process-wide state.
    FakeModel m;
    ASSERT_EQ(initstreams(as_model(&m)), 0);
    ASSERT_NE(m.st, nullptr);
    ASSERT_NE(m.st->curerr, nullptr);
    EXPECT_EQ(m.st->curerr->number, 2);
    EXPECT_STREQ(m.st->curerr->name, "sysfd:2");
    EXPECT_EQ(m.running, 0);
    EXPECT_EQ(m.st->definname, vlsysfd0);

    EXPECT_EQ(TRNMsetdefstream(as_model(&m), VLF_ERROR, "tm:err.txt"), 0);
    EXPECT_EQ(m.resets, 1);
    EXPECT_EQ(m.loadmarks, 1);
    EXPECT_EQ(m.st->curerr->number, 2);
    EXPECT_STREQ(m.st->deferrname, "tm:err.txt");
    EXPECT_EQ(m.st->openlist->nextopen, nullptr); /* the former one is closed */
    EXPECT_EQ(TRNMsetdefstream(as_model(&m), VLF_WRITE, "tm:out"), 0);
    // A new default name is kept as a word of the model, and the stream opened from it points to
    // that word instead of holding a copy. The standard name `sysfd:0` maps back to the shared
    // constant.
    EXPECT_EQ(m.words.count("tm:out"), 1u);
    EXPECT_EQ(TRNMsetdefstream(as_model(&m), 0, "sysfd:0"), 0);
    EXPECT_EQ(m.st->definname, vlsysfd0);

    FakeCtx c{&m};
    TRNMcontext *ctx = as_ctx(&c);
    EXPECT_EQ(vlopenfile(ctx, VLF_WRITE, ""), 1);
    EXPECT_EQ(m.st->curout->name, m.st->defoutname); /* shared dictionary word */
    EXPECT_EQ(m.st->curout->mode & VLF_OWNNAME, 0);
    vlprintf(ctx, "run %d\n", 1);
    vldispmsg(ctx, "oops\n");
    m.running = 1;
    // A running model refuses a new default stream, so the output below still goes to `tm:out`.
    EXPECT_EQ(TRNMsetdefstream(as_model(&m), VLF_WRITE, "tm:x"), 1);
    m.running = 0;
    // Closing the user streams also writes out pending text, which is why the files are checked
    // only after this call.
    closeuserstreams(ctx);
    EXPECT_EQ(files()["out"].data, "run 1\n");
    EXPECT_EQ(files()["err.txt"].data, "oops\n");
    EXPECT_EQ(m.st->curout, nullptr);
    EXPECT_EQ(closeallstreams(as_model(&m)), 0);
    EXPECT_EQ(m.st->openlist, nullptr);
    // Closing the model's streams must not reach the process-wide error stream.
    EXPECT_EQ(vlprocstreams.openlist->number, 2); /* untouched */
    // closeallstreams empties the open list but leaves the state block itself, which the test
    // frees here.
    free(m.st);
}
