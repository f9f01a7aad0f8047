/*
 * Initialisations blocks through built-in 114 and the text data format:
 * values written and read back, the reader's forms and failures, counts,
 * the writer's update mode over an existing file, and files written as a
 * whole (a full disk or a kill mid-way keeps the old one).
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <math.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "arrfixture.h"
#include "support/savefaults.h"
#include "vlrecord.h"
#include "vltxtdata.h"
#include "vltypes.h"

using arrtest::ArrTest;

namespace {

// Drives the initialisations block in both directions and compares the text it writes, the values
// it reads, its status, its counters and its messages. A test lists its variables as Items; block
// pushes them on the run's stack, calls scfinit and checks that the stack is balanced again. Most
// tests exchange text through the memory file mem:d, filled by put_block and fetched by
// read_block, while those about updating, encodings and interrupted writes use real files in a
// scratch directory. In an Item's type the hex digit 1, 2, 3 or 4 in the thousands place selects
// scalar, array, set or list, and the low digits the element type.
struct Item {
    const char *label;
    uint32_t type;
    void *ref;
};

class InitFmt : public ArrTest {
  protected:
    // Scratch directory of the running test, made in SetUp and removed with its contents in
    // TearDown, so tests can use fixed file names inside it.
    std::string dir;
    void SetUp() override
    {
        // The base class goes first, because the lines below already use its ctx and the type
        // table of its model m.
        ArrTest::SetUp();
        // An array and not a pointer to a literal, since mkdtemp writes the final name over the X
        // characters.
        char tmpl[] = "/tmp/vlinitfmtXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // With this flag cleared, the first stray comma in a test gives its warning;
        // StarDuplicatesAndCommas relies on that.
        ctx->flags &= ~(uint32_t)VLCTX_COMMAWARN;
        if (have_records) {
            vltypeentry *e = (vltypeentry *)m->typetable;
            e[1].typeword = 0xA000u | REC_CODE;
        }
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
        ArrTest::TearDown();
    }

    /* Built-in 114 on a block: the status. */
    int block(int to, const char *file, const std::vector<Item> &items,
              const std::vector<int32_t> &descs = {})
    {
        // Pushed last to first, so that descs[0] ends up nearest the top and the words are met in
        // their listed order when the stack is taken down.
        for (size_t j = descs.size(); j > 0; j--)
            push_i(descs[j - 1]);
        // An item takes three cells with its type on top. A scalar's ref is the address of the
        // variable; for sets, lists, arrays, records and module types it is the object itself.
        for (const Item &it : items) {
            push_p(it.ref);
            push_s(it.label ? intern(it.label) : nullptr);
            push_i((int)it.type);
        }
        push_s(file ? intern(file) : nullptr);
        // The top cell packs the item count, the direction bit 0x1000 for writing and, from bit
        // 17, the number of description words. One item written with three such words gives 1 |
        // 0x1000 | 3 << 17 = 0x61001. The item count has to stay below 0x1000 or it would run into
        // the direction bit.
        push_i((int)items.size() | (to ? 0x1000 : 0) | ((int)descs.size() << 17));
        // The depth before the pushes: three cells an item, the description words, the file name
        // and the count. One item with three words makes 8 cells. scfinit has to remove them on
        // its failure paths too, as failing blocks also come through here.
        int base = depth() - (int)(3 * items.size() + descs.size() + 2);
        int r = scfinit(ctx);
        EXPECT_EQ(depth(), base) << "cells left on the stack";
        return r;
    }
    // Returns void because the ASSERT macros need it; a failed ASSERT therefore ends this helper
    // and not the test that called it. The stream is closed before returning so that the block can
    // open the finished text for reading.
    void put_block(const char *name, const std::string &text)
    {
        ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_BINARY, name), 0);
        vlwrite_bytes(ctx, text.data(), (int)text.size());
        ASSERT_EQ(vlclosefile(ctx, VLF_WRITE), 0);
    }
    std::string path(const char *f) { return dir + "/" + f; }
    // A file that cannot be opened gives an empty string, so a comparison with "" does not tell a
    // missing file from an empty one.
    static std::string slurp(const std::string &p)
    {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void spit(const std::string &p, const std::string &text)
    {
        // The temporary stream truncates the file, and its destructor closes it at the end of the
        // statement, so the text is on disk when the caller goes on.
        std::ofstream(p) << text;
    }
};

} // namespace

/* ---- Scalars ------------------------------------------------------------------- */

TEST_F(InitFmt, ScalarsRoundTrip)
{
    int32_t i = -42, b = 1;
    double r = 2.5;
    const char *s = intern("a b");
    const char *q = intern("it's");
    const char *e = intern("x\"y\n");
    EXPECT_EQ(block(1, "mem:d",
                    {{"i", 0x1001, &i}, {"r", 0x1002, &r}, {"s", 0x1003, &s},
                     {"q", 0x1003, &q}, {"e", 0x1003, &e}, {"b", 0x1004, &b}}),
              0);
    // Quotes appear where the text needs them: a blank calls for single quotes, while an
    // apostrophe, a double quote or a newline calls for double quotes with backslash escapes.
    EXPECT_EQ(read_block("mem:d"),
              "i: -42\nr: 2.5\ns: 'a b'\nq: \"it's\"\ne: \"x\\\"y\\n\"\nb: 1\n");
    int32_t i2 = 0, b2 = 0;
    double r2 = 0;
    const char *s2 = nullptr, *q2 = nullptr, *e2 = nullptr;
    // The items are listed in the reverse of the file's order: values are matched by label, not by
    // position.
    EXPECT_EQ(block(0, "mem:d",
                    {{"b", 0x1004, &b2}, {"e", 0x1003, &e2}, {"q", 0x1003, &q2},
                     {"s", 0x1003, &s2}, {"r", 0x1002, &r2}, {"i", 0x1001, &i2}}),
              0);
    EXPECT_EQ(i2, -42);
    EXPECT_EQ(r2, 2.5);
    EXPECT_STREQ(s2, "a b");
    EXPECT_STREQ(q2, "it's");
    EXPECT_STREQ(e2, "x\"y\n");
    EXPECT_EQ(b2, 1);
    EXPECT_EQ(ctx->nbread, 6);
}

/* A model's string variables are 4-byte slots side by side: each is read
 * and written alone, its neighbours untouched. */
TEST_F(InitFmt, StringVariablesAreFourByteSlots)
{
    // The third slot is a guard. A reader that stored an 8-byte pointer into slots[1] would
    // overwrite it, and one stored into slots[0] would spoil its neighbour.
    uint32_t slots[3] = {vlrefenc(intern("first")), vlrefenc(intern("second")), 0x5A5A5A5Au};
    EXPECT_EQ(block(1, "mem:d", {{"s", 0x1003, &slots[0]}, {"q", 0x1003, &slots[1]}}), 0);
    EXPECT_EQ(read_block("mem:d"), "s: first\nq: second\n");
    put_block("mem:d", "q: 'two' s: 'one'");
    slots[0] = slots[1] = 0;
    EXPECT_EQ(block(0, "mem:d", {{"s", 0x1003, &slots[0]}, {"q", 0x1003, &slots[1]}}), 0);
    // Compared as pointers: the string read must be the interned one, not just equal text.
    EXPECT_EQ(vlrefget(&slots[0]), intern("one"));
    EXPECT_EQ(vlrefget(&slots[1]), intern("two"));
    EXPECT_EQ(slots[2], 0x5A5A5A5Au);
}

TEST_F(InitFmt, StringForms)
{
    // The control character is written as an octal escape, as short as possible: \1 before x, but
    // \001 before 7, since \17 would read as another character. The literal "\x01" "7" is split
    // because the compiler would otherwise take 7 as a further hex digit.
    struct {
        const char *text, *want;
    } cases[] = {{"", "''"},         {"ab_1.-+", "ab_1.-+"}, {"a b", "'a b'"},
                 {"it's", "\"it's\""}, {"\x01" "7", "\"\\0017\""}, {"\x01x", "\"\\1x\""},
                 {"a\\b", "\"a\\\\b\""}};
    for (auto &c : cases) {
        std::string out = output([&] { return txt_writestring(ctx, c.text); });
        EXPECT_EQ(out, c.want) << c.text;
    }
}

TEST_F(InitFmt, BooleanAndBracketForms)
{
    /* want -1: a read error, the item is not filled */
    struct {
        const char *text;
        int want;
    } cases[] = {{"true", 1}, {"TRUE", 1}, {"false", 0}, {"FALSE", 0}, {"2", 1},
                 {"0.5", 1},  {"0", 0},    {"[1 7]", 1}, {"True", -1}, {"yes", -1},
                 {"no", -1},  {"-1", -1},  {"'true'", 1}};
    for (auto &c : cases) {
        put_block("mem:d", std::string("v: ") + c.text + "\n");
        // Starts at 5 so that the outcomes can be told apart: a value that cannot be read leaves
        // 0, neither the old 5 nor a part of the text. A label that is absent from the file leaves
        // its variable alone, as MissingLabelCountsAndReadcnt shows.
        int32_t v = 5;
        EXPECT_EQ(block(0, "mem:d", {{"v", 0x1004, &v}}) != 0, c.want < 0) << c.text;
        EXPECT_EQ(v, c.want < 0 ? 0 : c.want) << c.text;
    }
    // A scalar takes the first value in the brackets, and the rest up to the closing bracket is
    // skipped, so that the next label, m, is found. No blank is needed after a colon.
    put_block("mem:d", "n: [5 7] m:3");
    int32_t n = 0, k = 0;
    EXPECT_EQ(block(0, "mem:d", {{"n", 0x1001, &n}, {"m", 0x1001, &k}}), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(k, 3);
}

/* ---- Sets and lists -------------------------------------------------------------- */

TEST_F(InitFmt, SetsAndListsRoundTrip)
{
    // The arguments of modrange are the elements themselves, so this set holds 1 and 10, not the
    // ten numbers between them; range(1, 3), in the array tests, means 1 to 3.
    vlset *rs = modrange(1, 10);
    vlset *gs = strings({"x", "y z", "w"});
    vlset *es = modrange();
    vllist *l = list_new(ctx, VLTY_REAL | VLTY_MODIF);
    vlcell c;
    c.r = 1.5;
    list_append(ctx, l, VLTY_REAL, &c);
    c.r = -2;
    list_append(ctx, l, VLTY_REAL, &c);
    EXPECT_EQ(block(1, "mem:d",
                    {{"rs", 0x3001, rs}, {"gs", 0x3003, gs}, {"es", 0x3001, es}, {"l", 0x4002, l}}),
              0);
    EXPECT_EQ(read_block("mem:d"), "rs: [1 10]\ngs: [x 'y z' w]\nes: []\nl: [1.5 -2]\n");
    vlset *rs2 = modrange();
    vlset *gs2 = strings({});
    vlset *es2 = modrange();
    vllist *l2 = list_new(ctx, VLTY_REAL | VLTY_MODIF);
    EXPECT_EQ(block(0, "mem:d",
                    {{"rs", 0x3001, rs2}, {"gs", 0x3003, gs2}, {"es", 0x3001, es2}, {"l", 0x4002, l2}}),
              0);
    EXPECT_EQ(TRNMgetfirstsetndx(rs2), 1);
    EXPECT_EQ(TRNMgetlastsetndx(rs2), 10);
    EXPECT_EQ(TRNMgetsetsize(gs2), 3);
    EXPECT_EQ(TRNMgetsetsize(es2), 0);
    EXPECT_EQ(TRNMgetlistsize(l2), 2);
    // nbread adds up elements, not items: two, three, none for the empty set and two for the list,
    // 7 in all.
    EXPECT_EQ(ctx->nbread, 2 + 3 + 0 + 2);
    list_release(ctx, l);
    list_release(ctx, l2);
}

TEST_F(InitFmt, LongSetsWrap)
{
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_INT, 0, 0);
    keep(s);
    // Forty numbers of four digits with their blanks need about 200 characters, so the writer must
    // break the line more than once.
    for (int v = 1000; v < 1040; v++)
        set_lookup_int(ctx, s, v, 0);
    EXPECT_EQ(block(1, "mem:d", {{"s", 0x3001, s}}), 0);
    std::string out = read_block("mem:d");
    size_t nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    // The continuation line starts with a blank. With one item in the file, nl is also the length
    // of the first line, limited to 80.
    EXPECT_EQ(out.substr(nl, 2), "\n ");
    EXPECT_LE(nl, 80u);
    vlset *s2 = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_INT, 0, 0);
    keep(s2);
    EXPECT_EQ(block(0, "mem:d", {{"s", 0x3001, s2}}), 0);
    EXPECT_EQ(TRNMgetsetsize(s2), 40);
}

/* ---- Arrays --------------------------------------------------------------------- */

TEST_F(InitFmt, DenseArrayWrittenWithRowTuples)
{
    vlarray *a = newarr(VLTY_INT, {range(1, 2), range(1, 3)});
    for (int i = 1; i <= 2; i++)
        for (int j = 1; j <= 3; j++)
            put_i(a, {i, j}, 10 * i + j);
    EXPECT_EQ(block(1, "mem:d", {{"a", 0x2001, a}}), 0);
    // The last index runs fastest, and a tuple stands at the start of a row: (1 1) is followed by
    // the entries for columns 1, 2 and 3. The tuples are not counted in nbread, which ends at 6
    // for the six values.
    EXPECT_EQ(read_block("mem:d"), "a: [(1 1) 11 12 13 (2 1) 21 22 23]\n");
    vlarray *b = newarr(VLTY_INT, {range(1, 2), range(1, 3)});
    EXPECT_EQ(block(0, "mem:d", {{"a", 0x2001, b}}), 0);
    EXPECT_EQ(get_i(b, {2, 3}), 23);
    EXPECT_EQ(get_i(b, {1, 2}), 12);
    EXPECT_EQ(ctx->nbread, 6);
}

TEST_F(InitFmt, DynamicArrayOverGeneralSetRoundTrip)
{
    vlset *names = strings({});
    vlarray *a = newarr(VLTY_REAL | 0x20000, {names});
    // These checks also do the work of adding the elements. They must come before the entries are
    // made, because index 1 means p and index 2 means 'q r' in the array accesses below.
    EXPECT_EQ(set_lookup_key(ctx, names, intern("p"), 0) != nullptr, true);
    EXPECT_EQ(set_lookup_key(ctx, names, intern("q r"), 0) != nullptr, true);
    *(double *)vlgetarrref(ctx, a, std::vector<int>{1}.data()) = 0.25;
    *(double *)vlgetarrref(ctx, a, std::vector<int>{2}.data()) = 4;
    EXPECT_EQ(block(1, "mem:d", {{"a", 0x2002, a}}), 0);
    EXPECT_EQ(read_block("mem:d"), "a: [(p) 0.25 ('q r') 4]\n");
    // Starts empty: reading the tuples (p) and ('q r') adds both names to the index set before
    // their entries are stored.
    vlset *names2 = strings({});
    vlarray *b = newarr(VLTY_REAL | 0x20000, {names2});
    EXPECT_EQ(block(0, "mem:d", {{"a", 0x2002, b}}), 0);
    EXPECT_EQ(TRNMgetsetsize(names2), 2);
    EXPECT_EQ(entries(b).size(), 2u);
    EXPECT_EQ(get_r(b, {2}), 4.0);
}

TEST_F(InitFmt, ArrayReaderForms)
{
    vlarray *a = newarr(VLTY_INT, {range(1, 3)});
    put_block("mem:d", "a: [7 8 9]");
    EXPECT_EQ(block(0, "mem:d", {{"a", 0x2001, a}}), 0);
    EXPECT_EQ(get_i(a, {1}) * 100 + get_i(a, {2}) * 10 + get_i(a, {3}), 789);
    vlarray *b = newarr(VLTY_INT, {range(1, 3)});
    // A tuple sets the position and later values go on from there: 5 lands at index 2 and 6 at
    // index 3, while index 1 keeps its 0.
    put_block("mem:d", "a: [(2) 5 6]");
    EXPECT_EQ(block(0, "mem:d", {{"a", 0x2001, b}}), 0);
    EXPECT_EQ(get_i(b, {1}), 0);
    EXPECT_EQ(get_i(b, {3}), 6);
    vlarray *c = newarr(VLTY_INT, {range(1, 2), range(1, 2)});
    // A star in a tuple keeps that index where it was. After (1 1) the first index is 1, so (* 2)
    // means (1 2) and the 4 goes there, leaving (2 1) at 0.
    put_block("mem:d", "a: [(1 1) 3 (* 2) 4]");
    EXPECT_EQ(block(0, "mem:d", {{"a", 0x2001, c}}), 0);
    EXPECT_EQ(get_i(c, {1, 2}), 4);
    EXPECT_EQ(get_i(c, {2, 1}), 0);
    vlarray *d = newarr(VLTY_INT, {range(1, 3)});
    put_block("mem:d", "a: [1 2 3 4]");
    std::string err = error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"a", 0x2001, d}}), VLST_IO); });
    // One surplus value gives three reports: the cause, the label being read and the file as a
    // whole.
    EXPECT_NE(err.find("An index is out of range"), std::string::npos) << err;
    EXPECT_NE(err.find("label `a'"), std::string::npos) << err;
    EXPECT_NE(err.find("Initialization from file"), std::string::npos) << err;
}

TEST_F(InitFmt, TableOfArraysRoundTrip)
{
    // Both columns share this index set, but x has entries at 1 and 3 and y at 2 and 3, so that
    // rows 1 and 2 have a gap in one column.
    vlset *idx = range(1, 3);
    vlarray *x = newarr(VLTY_INT | 0x20000, {idx});
    vlarray *y = newarr(VLTY_REAL | 0x20000, {idx});
    *(int32_t *)vlgetarrref(ctx, x, std::vector<int>{1}.data()) = 5;
    *(int32_t *)vlgetarrref(ctx, x, std::vector<int>{3}.data()) = 7;
    *(double *)vlgetarrref(ctx, y, std::vector<int>{2}.data()) = 0.5;
    *(double *)vlgetarrref(ctx, y, std::vector<int>{3}.data()) = 1.5;
    vllist *l = list_new(ctx, VLTY_MODIF);
    vlcell c;
    c.p = x;
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    c.p = y;
    list_append(ctx, l, VLTY_ARRAY | VLTY_REAL, &c);
    EXPECT_EQ(block(1, "mem:d", {{"t", 0x4000, l}}), 0);
    // A row is its index tuple and one value a column, with a star where the column has no entry.
    EXPECT_EQ(read_block("mem:d"), "t: [(1) [5 *] (2) [* 0.5] (3) [7 1.5]]\n");
    vlarray *x2 = newarr(VLTY_INT | 0x20000, {idx});
    vlarray *y2 = newarr(VLTY_REAL | 0x20000, {idx});
    vllist *l2 = list_new(ctx, VLTY_MODIF);
    c.p = x2;
    list_append(ctx, l2, VLTY_ARRAY | VLTY_INT, &c);
    c.p = y2;
    list_append(ctx, l2, VLTY_ARRAY | VLTY_REAL, &c);
    EXPECT_EQ(block(0, "mem:d", {{"t", 0x4000, l2}}), 0);
    // The star creates no entry: x2 gets indices 1 and 3 but none at 2.
    EXPECT_EQ(entries(x2).size(), 2u);
    EXPECT_EQ(get_i(x2, {3}), 7);
    EXPECT_EQ(get_r(y2, {2}), 0.5);
    // For a table the rows are counted: 3 here, although four values were stored.
    EXPECT_EQ(ctx->nbread, 3);
    list_release(ctx, l);
    list_release(ctx, l2);
}

/* ---- Records ---------------------------------------------------------------------- */

TEST_F(InitFmt, RecordsAllAndSelectedFields)
{
    ASSERT_TRUE(have_records) << "the fixture's record type was not laid out";
    void *r = vlrec_new(ctx, REC_CODE);
    ASSERT_NE(r, nullptr);
    *(int32_t *)vlgetfieldref(ctx, REC_CODE, r, 0) = 3;
    *(double *)vlgetfieldref(ctx, REC_CODE, r, 1) = 1.25;
    /* Description at word 1 (after the item's type word): two fields. */
    uint32_t t = 0x1000u | REC_CODE | (1u << 22);
    // The first word is the number of fields. Each word after it holds a field's type and, from
    // bit 12, its number, the same 0 or 1 that vlgetfieldref takes.
    std::vector<int32_t> both = {2, (int32_t)(VLTY_INT | (0 << 12)), (int32_t)(VLTY_REAL | (1 << 12))};
    EXPECT_EQ(block(1, "mem:d", {{"r", t, r}}, both), 0);
    EXPECT_EQ(read_block("mem:d"), "r: [3 1.25]\n");
    std::vector<int32_t> one = {1, (int32_t)(VLTY_REAL | (1 << 12))};
    EXPECT_EQ(block(1, "mem:d", {{"r", t, r}}, one), 0);
    // With one selected field the writer leaves out the brackets; the reader takes the value with
    // or without them, as the end of this test shows.
    EXPECT_EQ(read_block("mem:d"), "r: 1.25\n");
    void *r2 = vlrec_new(ctx, REC_CODE);
    // A star skips its field: field 0 keeps the 0 of the new record and 9.5 goes to field 1.
    put_block("mem:d", "r: [* 9.5]");
    EXPECT_EQ(block(0, "mem:d", {{"r", t, r2}}, both), 0);
    EXPECT_EQ(*(int32_t *)vlgetfieldref(ctx, REC_CODE, r2, 0), 0);
    EXPECT_EQ(*(double *)vlgetfieldref(ctx, REC_CODE, r2, 1), 9.5);
    put_block("mem:d", "r: [1 2 3]");
    std::string err = error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"r", t, r2}}, both), VLST_IO); });
    EXPECT_NE(err.find("`]' expected"), std::string::npos) << err;
    /* one selected field: the brackets are the record's, and hold one value */
    put_block("mem:d", "r: [4.5]");
    EXPECT_EQ(block(0, "mem:d", {{"r", t, r2}}, one), 0);
    EXPECT_EQ(*(double *)vlgetfieldref(ctx, REC_CODE, r2, 1), 4.5);
    put_block("mem:d", "r: [4.5 6]");
    err = error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"r", t, r2}}, one), VLST_IO); });
    EXPECT_NE(err.find("`]' expected"), std::string::npos) << err;
    vlrec_release(ctx, REC_CODE, r);
    vlrec_release(ctx, REC_CODE, r2);
}

/* ---- Counts, status and failures ----------------------------------------------------------- */

TEST_F(InitFmt, MissingLabelCountsAndReadcnt)
{
    ctx->flags |= VLCTX_READCNT;
    // The label other is not asked for, so its value must be skipped as a unit. That takes
    // counting the nested bracket and ignoring the ] inside quotes; otherwise the search for s
    // would start in the middle of the list.
    put_block("mem:d", "! comment\nx: 4 other: [1 [2] 'a]' 3] s: [1 2 3]\n");
    int32_t x = 0, y = 9;
    vlset *s = modrange();
    ctx->iostatus = 0;
    std::string err = error_of([&] {
        EXPECT_EQ(block(0, "mem:d", {{"x", 0x1001, &x}, {"y", 0x1001, &y}, {"s", 0x3001, s}}),
                  VLST_IO);
    });
    EXPECT_NE(err.find("Initialization from file `mem:d' failed for: `y'.\n"), std::string::npos)
        << err;
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 9);
    // One value for x and three for s; y, missing from the file, adds nothing and keeps its 9.
    EXPECT_EQ(ctx->nbread, 4);
    EXPECT_EQ(ctx->iostatus & 1, 1);
    htentry *ex = vlfindstring(&m->dict, "!#x", 3, -258);
    htentry *ey = vlfindstring(&m->dict, "!#y", 3, -258);
    htentry *es = vlfindstring(&m->dict, "!#s", 3, -258);
    // An ASSERT, since the entries are dereferenced next. The count is recorded under "!#" and the
    // label, and y has an entry too, with count 0.
    ASSERT_TRUE(ex && ey && es);
    EXPECT_EQ(ex->value, 1);
    EXPECT_EQ(ey->value, 0);
    EXPECT_EQ(es->value, 3);
}

TEST_F(InitFmt, StarDuplicatesAndCommas)
{
    put_block("mem:d", "a: *, b: 2, a: 5,, c: 1\n");
    int32_t a = 7, b = 0, c = 0;
    // The star counts as having read a, leaving 7 in place, so the later a: 5 is a duplicate and
    // is dropped. Both reports are warnings and the block still returns 0.
    std::string err = error_of([&] {
        EXPECT_EQ(block(0, "mem:d", {{"a", 0x1001, &a}, {"b", 0x1001, &b}, {"c", 0x1001, &c}}), 0);
    });
    EXPECT_EQ(a, 7);
    EXPECT_EQ(c, 1);
    EXPECT_NE(err.find("Duplicate label `a' at line 1 of file `mem:d' (ignored)"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("WARNING"), err.rfind("WARNING")) << "comma warning more than once";
    // Needed beside the check above it, which would also hold if there were no warning, because
    // find and rfind would then both return npos.
    EXPECT_NE(err.find("WARNING"), std::string::npos);
    // The same file again, in the same context: the commas are still there but the warning is not
    // repeated.
    std::string again = error_of([&] { block(0, "mem:d", {{"b", 0x1001, &b}}); });
    EXPECT_EQ(again.find("WARNING"), std::string::npos);
}

TEST_F(InitFmt, MalformedFilesReportTheLine)
{
    struct {
        const char *text;
        uint32_t type;
        const char *want;
    } cases[] = {
        {"\nv: 2.5", 0x1001, "integer expected"},
        {"v: abc", 0x1001, "E-"},
        {"\n\nv: [1 2", 0x3001, "unexpected end of file"},
        {"v: [(1 2]", 0x2001, "`)' expected"},
        {"v: [1 2 3", 0x2001, "unexpected end of file"},
        {"v: ", 0x1001, "Initialization from file"},
        {"v: [99999999999999999999]", 0x3001, "E-"},
        {"[v: 1", 0x1001, "cannot start a string"},
        {"v: yes", 0x1004, "Boolean expected"},
        {"v: [[1] 2]", 0x3001, "unexpected `['"},
        {"v: [1 [2 3]]", 0x3001, "unexpected `['"},
        {"v: [[7] 8 9]", 0x2001, "unexpected `['"},
        {"v: [([1]) 7]", 0x2001, "unexpected `['"},
    };
    for (auto &c : cases) {
        put_block("mem:d", c.text);
        vlset *s = modrange();
        vlarray *a = newarr(VLTY_INT, {range(1, 3)});
        int32_t v = 0;
        // A set or an array goes in by its own pointer, the scalar by the address of v. One label
        // serves the whole table, and the type of the case decides which object is used.
        void *ref = c.type == 0x3001 ? (void *)s : c.type == 0x2001 ? (void *)a : (void *)&v;
        std::string err =
            error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"v", c.type, ref}}), VLST_IO) << c.text; });
        EXPECT_NE(err.find(c.want), std::string::npos) << c.text << " -> " << err;
        EXPECT_NE(err.find("Initialization from file"), std::string::npos) << c.text << " -> " << err;
    }
    put_block("mem:d", "\nv: 2.5");
    int32_t v = 0;
    std::string err = error_of([&] { block(0, "mem:d", {{"v", 0x1001, &v}}); });
    EXPECT_NE(err.find("label `v' at (2,"), std::string::npos) << err;
}

/* A number run into other characters ("3x.25") is a malformed value: the
 * first message the user reads is the report of the item, naming its
 * label and position, not an index out of range for the rest of the word
 * taken as the next entry, nor a value read from a part of it. */
TEST_F(InitFmt, MalformedNumbersAreReportedByTheirLabelFirst)
{
    struct {
        const char *text;
        uint32_t type;
        const char *at;
    } cases[] = {
        {"v: [1.5 2 3x.25]", 0x2002, "at (1,"},
        {"v: [1 2x 3]", 0x2001, "at (1,"},
        {"\nv: 3x.25", 0x1002, "at (2,"},
        {"v: 7.5.2", 0x1002, "at (1,"},
        {"v: [1x]", 0x3001, "at (1,"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        put_block("mem:d", c.text);
        vlset *s = modrange();
        // The low digits give the element type: 0x2002 needs an array of reals, 0x2001 one of
        // integers.
        uint32_t elem = c.type & 0xFFF;
        vlarray *a = newarr(elem == 2 ? VLTY_REAL : VLTY_INT, {range(1, 3)});
        double r = 0;
        // The set has to be tested first: 0x3001 also contains the bit 0x2000, so the array test
        // would catch it as well.
        void *ref = c.type == 0x3001 ? (void *)s : (c.type & 0x2000) ? (void *)a : (void *)&r;
        std::string err =
            error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"v", c.type, ref}}), VLST_IO); });
        // Just the first line of the output is checked for the label and position; later lines may
        // hold further reports but no index error.
        std::string first = err.substr(0, err.find('\n'));
        EXPECT_NE(first.find(std::string("Error when reading label `v' ") + c.at), std::string::npos)
            << err;
        EXPECT_EQ(err.find("An index is out of range"), std::string::npos) << err;
    }
}

/* Malformed data files: every message names the file, the line and the
 * column; text that is no entry is reported where it stands and skipped,
 * a value that fails is reported by its label and reading goes on at the
 * next entry, so that E-33 names only the items really not filled. Any
 * message fails the block, also when every item was filled. */
TEST_F(InitFmt, MalformedFilesSayWhereAndReadTheRest)
{
    const std::string E33 = "Vorla: E-33: Initialization from file `mem:d' failed for: ";
    // A row gives the file text, the exact messages and the items that must still be filled.
    // Positions are (line,column): for "n: 7x" the column is 4, where the value starts, but for
    // 1e999 it is 8, its last character.
    struct {
        const char *text;
        std::string err;   /* the whole error stream */
        const char *filled; /* the items read, by their labels */
    } cases[] = {
        {"x m: 6\nn: 7\nr: 1.5\ns: hi",
         "Vorla: E-36 at (1,1) of `mem:d': Read error (`:' expected after `x').\n", "mnrs"},
        {"m 6\nn: 7\nr: 1.5\ns: hi",
         "Vorla: E-36 at (1,1) of `mem:d': Read error (`:' expected after `m').\n" + E33 +
             "`m'.\n",
         "nrs"},
        {"m: 6\n7\nn: 7\nr: 1.5\ns: hi",
         "Vorla: E-36 at (2,1) of `mem:d': Read error (`:' expected after `7').\n", "mnrs"},
        {"m: 6\nn: 7x\nr: 1.5\ns: hi",
         "Vorla: E-31: Error when reading label `n' at (2,4) of file `mem:d'.\n" + E33 + "`n'.\n",
         "mrs"},
        {"m: 6\nn: 7\nr: 1e999\ns: hi",
         "Vorla: E-36 at (3,8) of `mem:d': Read error (real number out of range).\n"
         "Vorla: E-31: Error when reading label `r' at (3,8) of file `mem:d'.\n" +
             E33 + "`r'.\n",
         "mns"},
        {"m: 6 n: 7 r: -1e400 s: hi",
         "Vorla: E-36 at (1,19) of `mem:d': Read error (real number out of range).\n"
         "Vorla: E-31: Error when reading label `r' at (1,19) of file `mem:d'.\n" +
             E33 + "`r'.\n",
         "mns"},
        {"m: 6\nn: 7\nr: 1\njunk",
         "Vorla: E-36 at (4,4) of `mem:d': Read error (`:' expected after `junk').\n" + E33 +
             "`s'.\n",
         "mnr"},
        {"m: 6\nn: 7\nr: 1\n(s: hi",
         "Vorla: E-36 at (4,1) of `mem:d': Read error (character `(' cannot start a string).\n",
         "mnrs"},
        {"m: 6.5 n: 7 r: 1 s: hi",
         "Vorla: E-36 at (1,6) of `mem:d': Read error (integer expected).\n"
         "Vorla: E-31: Error when reading label `m' at (1,6) of file `mem:d'.\n" +
             E33 + "`m'.\n",
         "nrs"},
        {"m: 6\nn: 7\nr: 1\ns:",
         "Vorla: E-36 at (4,2) of `mem:d': Read error (unexpected end of file).\n" + E33 +
             "`s'.\n",
         "mnr"},
        {"m: x\nm: 7\nn: 7\nr: 1\ns: hi",
         "Vorla: E-27 at (1,3) of `mem:d': Number expected.\n"
         "Vorla: E-31: Error when reading label `m' at (1,3) of file `mem:d'.\n"
         "Vorla: E-30: Duplicate label `m' at line 2 of file `mem:d' (ignored).\n" +
             E33 + "`m'.\n",
         "nrs"},
        {"a: [1 2x 3] m: 6 n: 7 r: 1 s: hi",
         "Vorla: E-31: Error when reading label `a' at (1,7) of file `mem:d'.\n" + E33 + "`a'.\n",
         "mnrs"},
        {"a: [(1) 4 (2 5] m: 6 n: 7\nr: 1 s: hi",
         "Vorla: E-36 at (1,13) of `mem:d': Read error (`)' expected).\n"
         "Vorla: E-31: Error when reading label `a' at (1,13) of file `mem:d'.\n" +
             E33 + "`a'.\n",
         "mnrs"},
        {"m: 6 n: 7 r: 1 s: hi tail", "", "mnrs"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        put_block("mem:d", c.text);
        int32_t mv = -1, nv = -1;
        double rv = -1;
        uint32_t sv = 0; /* a 4-byte string slot */
        vlarray *a = newarr(VLTY_INT, {range(1, 3)});
        // Four items are asked for in each case. Once they are filled reading stops, which is why
        // "tail" after the last value brings no message, while "junk" is reported when s is still
        // wanted.
        std::vector<Item> items = {{"m", 0x1001, &mv}, {"n", 0x1001, &nv},
                                   {"r", 0x1002, &rv}, {"s", 0x1003, &sv}};
        // Added just for the texts that begin with the label a; in the others it would be missing
        // from the file and bring an E-33 of its own.
        if (c.text[0] == 'a')
            items.push_back({"a", 0x2001, a});
        /* any message fails the block; the run's read bit comes with E-33 */
        bool e33 = c.err.find("E-33") != std::string::npos;
        ctx->iostatus = 0;
        std::string err =
            error_of([&] { EXPECT_EQ(block(0, "mem:d", items), c.err.empty() ? 0 : VLST_IO); });
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(ctx->iostatus, e33 ? 1 : 0);
        std::string filled = c.filled;
        // Compares two truth values, so it fails both when a listed item was not filled and when
        // an unlisted one was. The start values of -1 keep an untouched variable from passing for
        // a read one.
        EXPECT_EQ(mv == 6, filled.find('m') != std::string::npos) << mv;
        EXPECT_EQ(nv == 7, filled.find('n') != std::string::npos) << nv;
        // The texts use 1 and 1.5 for r, so both count as filled.
        EXPECT_EQ(rv == 1 || rv == 1.5, filled.find('r') != std::string::npos) << rv;
        EXPECT_EQ(vlrefget(&sv) == intern("hi"), filled.find('s') != std::string::npos);
    }
    /* zero stays zero whatever its exponent; a written inf is infinity */
    put_block("mem:d", "r: 0e999 q: -inf");
    double r = -1, q = 0;
    std::string err =
        error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"r", 0x1002, &r}, {"q", 0x1002, &q}}), 0); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(q, -INFINITY);
}

TEST_F(InitFmt, OpenFailuresAndNullReference)
{
    int32_t v = 0;
    ctx->iostatus = 0;
    std::string p = path("no/such/dir/f.dat");
    std::string err = error_of([&] { EXPECT_EQ(block(1, p.c_str(), {{"v", 0x1001, &v}}), VLST_IO); });
    // The failed open sets a different bit for each direction: 2 for writing, 1 for reading.
    EXPECT_EQ(ctx->iostatus & 2, 2);
    EXPECT_EQ(err.find("E-42"), std::string::npos);
    ctx->iostatus = 0;
    error_of([&] { EXPECT_EQ(block(0, p.c_str(), {{"v", 0x1001, &v}}), VLST_IO); });
    EXPECT_EQ(ctx->iostatus & 1, 1);
    // A null reference is a fault of the program and not of the file, so the status is VLST_ERROR
    // where the failed opens gave VLST_IO.
    err = error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"v", 0x1001, nullptr}}), VLST_ERROR); });
    EXPECT_NE(err.find("Null reference (initialisations)"), std::string::npos) << err;
}

TEST_F(InitFmt, CurrentStreamUsedWhenNoFileName)
{
    input("v: 12 rest");
    int32_t v = 0;
    EXPECT_EQ(block(0, "", {{"v", 0x1001, &v}}), 0);
    EXPECT_EQ(v, 12);
    // The reader stops once its last item is filled and leaves the remaining text for the next
    // read from the same stream.
    EXPECT_EQ(rest_of_input(), "rest");
}

/* ---- Update mode -------------------------------------------------------------------------- */

TEST_F(InitFmt, UpdateModeKeepsOtherLabelsAndComments)
{
    std::string f = path("u.dat");
    spit(f, "! head\na: 1 ! about a\n'b': [1 2]\n! before c\nc: 'x y'\n");
    int32_t b = 5, d = 6;
    EXPECT_EQ(block(1, f.c_str(), {{"b", 0x1001, &b}, {"d", 0x1001, &d}}), 0);
    // The value of b is replaced where it stands, whatever its old form: [1 2] becomes 5, and the
    // label keeps its quotes. The comments and the entries a and c stay as they were, and d, new
    // to the file, is added at the end.
    EXPECT_EQ(slurp(f), "! head\na: 1 ! about a\n'b': 5\n! before c\nc: 'x y'\nd: 6\n");
    int32_t a = 0, c0 = 0;
    const char *c = nullptr;
    (void)c0;
    EXPECT_EQ(block(0, f.c_str(), {{"a", 0x1001, &a}, {"c", 0x1003, &c}, {"d", 0x1001, &d}}), 0);
    EXPECT_EQ(a, 1);
    EXPECT_STREQ(c, "x y");
}

/* The file is replaced as a whole: a full disk or a process killed while
 * it writes leaves the old file, in both the new and the update mode. */
TEST_F(InitFmt, FullDiskOrKillKeepsTheOldFile)
{
    // A directory of its own, so that hidden files found in it can only come from these saves.
    std::string sub = dir + "/out";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string f = sub + "/data.txt";
    // Two megabytes against the 64 KB limit below: the write cannot fit and has to fail part of
    // the way through.
    const char *big = intern(std::string(2 << 20, 'x').c_str());
    for (const char *old : {"", "other: 1\nbig: 'y'\n"}) {
        spit(f, old);
        int r = 0;
        savefaults::with_full_disk(64 * 1024,
                                   [&] { r = block(1, f.c_str(), {{"big", 0x1003, &big}}); });
        EXPECT_NE(r, 0);
        EXPECT_EQ(slurp(f), old);
        // A failed save also has to clear away its unfinished file, so no hidden file may remain.
        EXPECT_EQ(savefaults::hidden(sub), "");
        // The save is repeated up to fifty times to leave time for the kill to strike. A killed
        // process cannot tidy up, so the hidden files it may leave are deleted before the next
        // round, whose check for leftovers would otherwise find them.
        int killed = savefaults::kill_while_saving(sub, f, [&] {
            for (int k = 0; k < 50; k++)
                block(1, f.c_str(), {{"big", 0x1003, &big}});
        });
        EXPECT_EQ(killed, 1) << "the block ended before it could be stopped";
        EXPECT_EQ(slurp(f), old);
        (void)!system(("rm -f " + sub + "/.data*").c_str());
    }
}

TEST_F(InitFmt, UpdateModeDuplicatesAndUnreadableRest)
{
    std::string f = path("d.dat");
    // No newline after the last entry: the writer has to add one before it appends n: 4.
    spit(f, "b: 1\nb: 2\nz: 3");
    int32_t b = 9, n = 4;
    std::string err = error_of([&] { EXPECT_EQ(block(1, f.c_str(), {{"b", 0x1001, &b}, {"n", 0x1001, &n}}), 0); });
    // The first b is updated and the second one kept as it was, with a warning and status 0. A
    // reader that takes the first b and ignores duplicates therefore gets the new value, 9.
    EXPECT_EQ(slurp(f), "b: 9\nb: 2\nz: 3\nn: 4\n");
    EXPECT_NE(err.find("Duplicate label `b' at line 2"), std::string::npos) << err;
    /* An old file the update cannot take apart is refused and kept as it
     * is: an unmatched bracket, or one that never closes (the update
     * would append the new entries inside it). */
    for (const char *old : {"b: 1\n] junk that is kept\n", "b: [1 2\nz: 3\n"}) {
        spit(f, old);
        err = error_of([&] { EXPECT_NE(block(1, f.c_str(), {{"b", 0x1001, &b}, {"n", 0x1001, &n}}), 0); });
        EXPECT_EQ(slurp(f), old);
        EXPECT_NE(err.find("old file cannot be updated"), std::string::npos) << err;
    }
}

/* ---- Encodings, module types, corrupted blocks ---------------------------------------- */

TEST_F(InitFmt, EncodingLineWrittenAndHonoured)
{
    std::string f = path("e.dat");
    const char *s = intern("caf\xc3\xa9");
    // The prefix of the file name selects the encoding. Strings in the run are UTF-8, so the two
    // bytes c3 a9 become the single byte e9 in the file.
    EXPECT_EQ(block(1, ("enc:iso-8859-1," + f).c_str(), {{"s", 0x1003, &s}}), 0);
    std::string out = slurp(f);
    // rfind with position 0 can match at the very start and nowhere else, so this tests for a
    // prefix.
    EXPECT_EQ(out.rfind("!@encoding:", 0), 0u) << out;
    EXPECT_NE(out.find("'caf\xe9'"), std::string::npos) << out;
    const char *back = nullptr;
    // Read without the enc: prefix: the encoding line in the file is what turns e9 back into c3
    // a9.
    EXPECT_EQ(block(0, f.c_str(), {{"s", 0x1003, &back}}), 0);
    EXPECT_STREQ(back, "caf\xc3\xa9");
    /* Rewriting the file keeps its encoding line and writes in that encoding. */
    EXPECT_EQ(block(1, f.c_str(), {{"s", 0x1003, &s}}), 0);
    out = slurp(f);
    EXPECT_EQ(out.rfind("!@encoding:", 0), 0u) << out;
    // The search starts at 1 to pass over the line at the top: the rewrite must not add a second
    // one.
    EXPECT_EQ(out.find("!@encoding", 1), std::string::npos) << out;
    EXPECT_NE(out.find("'caf\xe9'"), std::string::npos) << out;
    std::string f8 = path("u8.dat");
    EXPECT_EQ(block(1, f8.c_str(), {{"s", 0x1003, &s}}), 0);
    EXPECT_EQ(slurp(f8), "s: 'caf\xc3\xa9'\n") << "UTF-8 needs no line";
    /* an unknown name: read on in the previous encoding, but the block fails */
    spit(f, "!@encoding: no-such-enc\ns: x\n");
    std::string err =
        error_of([&] { EXPECT_EQ(block(0, f.c_str(), {{"s", 0x1003, &back}}), VLST_IO); });
    EXPECT_NE(err.find("unsupported encoding or binary stream"), std::string::npos) << err;
    EXPECT_STREQ(back, "x");
}

// Text form of the fixture's Box type, called by the writer; it returns the length from snprintf
// and treats a null object as 0.
static int box_tostr(TRNMcontext *, void *, void *obj, char *buf, int size, int)
{
    return snprintf(buf, (size_t)size, "box %d", obj ? ((arrtest::Box *)obj)->value : 0);
}

TEST_F(InitFmt, ModuleTypeValuesRoundTrip)
{
    ((vltypeentry *)m->typetable)[0].tostr = (void *)box_tostr;
    void *b = vlnewobj(ctx, BOX_CODE, nullptr);
    ASSERT_NE(b, nullptr);
    ((arrtest::Box *)b)->value = 12;
    EXPECT_EQ(block(1, "mem:d", {{"b", 0x1000 | BOX_CODE, b}}), 0);
    // The text from box_tostr is written like any other string, and its blank brings the quotes.
    EXPECT_EQ(read_block("mem:d"), "b: 'box 12'\n");
    put_block("mem:d", "b: 34");
    EXPECT_EQ(block(0, "mem:d", {{"b", 0x1000 | BOX_CODE, b}}), 0);
    EXPECT_EQ(((arrtest::Box *)b)->value, 34);
    vldelobj(ctx, BOX_CODE, b);
}

TEST_F(InitFmt, CorruptedBlocksFailTheRun)
{
    // Pushes its cells by hand and calls scfinit directly, because block would build a count word
    // that agrees with the stack. Here the word announces no items at all.
    push_s(nullptr);
    push_i(0);
    std::string err = error_of([&] { EXPECT_EQ(scfinit(ctx), VLST_ERROR); });
    EXPECT_NE(err.find("corrupted parameters"), std::string::npos) << err;
    /* More items announced than the stack holds. */
    clear_stack();
    push_s(nullptr);
    // Five items would need fifteen cells under the file name, and the stack was just emptied; the
    // count must be checked before cells are taken.
    push_i(5);
    err = error_of([&] { EXPECT_EQ(scfinit(ctx), VLST_ERROR); });
    EXPECT_NE(err.find("corrupted parameters"), std::string::npos) << err;
    clear_stack();
}

TEST_F(InitFmt, PartialReadsCountWhatWasPlaced)
{
    vlset *s = modrange();
    int32_t x = 0;
    put_block("mem:d", "x: 1 s: [1 2 3 abc 5]");
    ctx->iostatus = 0;
    error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"x", 0x1001, &x}, {"s", 0x3001, s}}), VLST_IO); });
    EXPECT_EQ(x, 1);
    // The elements before the bad one stay in the set and are counted: one for x and three for s,
    // even though the block fails.
    EXPECT_EQ(ctx->nbread, 1 + 3);
    EXPECT_EQ(ctx->iostatus & 1, 1);
    vlset *fixed = range(1, 3);
    vlarray *a = newarr(VLTY_INT, {fixed});
    // The largest 32-bit integer as an index, far outside the fixed set 1 to 3. A fixed set cannot
    // take a new element, so the read fails instead of extending it as the open set of names was.
    put_block("mem:d", "a: [(2147483647) 1]");
    std::string err = error_of([&] { EXPECT_EQ(block(0, "mem:d", {{"a", 0x2001, a}}), VLST_IO); });
    EXPECT_NE(err.find("finalized or fixed set"), std::string::npos) << err;
}
