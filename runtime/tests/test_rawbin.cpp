/*
 * The "bin" driver and its data format: the exact bytes of tokens and
 * structures, its option words, both modes (labelled entries in one file,
 * one file per item), round trips of scalars, sets, lists, dense and
 * dynamic arrays, tables of arrays and records, and malformed data, which
 * must end in the format's messages with the position, never in a crash.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "arrfixture.h"
#include "support/savefaults.h"
#include "vlbin.h"
#include "vldrivers.h"
#include "vlstream.h"

namespace {

using arrtest::ArrTest;
using modeltest::capture_stderr;
typedef std::vector<unsigned char> Bytes;

// Both arguments are copied into strings first, so an expression with side effects runs once and
// the failure text shows what was compared. The do/while wrapper makes the macro one statement,
// which the unbraced `if` in the malformed-data test relies on.
#define EXPECT_HAS(hay, needle)                                                   \
    do {                                                                          \
        std::string hay_ = (hay), needle_ = (needle);                             \
        EXPECT_NE(hay_.find(needle_), std::string::npos)                          \
            << "\"" << needle_ << "\" not in \"" << hay_ << "\"";                   \
    } while (0)

// One entry of a block as the tests state it. The type word says how `ref` is meant: for a scalar
// (0x1001 to 0x1004) it is the address of the variable, for a set, list, array, table or record it
// is the object itself.
struct Item {
    const char *label;
    int32_t type;
    void *ref;
};

// Each test works in a temporary directory of its own and moves data through block(), which leaves
// its results in the fields below. The next block() call overwrites them, so a test must look at
// `counts`, `refs` and `err` before it reads or writes again.
class BinTest : public ArrTest {
  protected:
    std::string dir;
    // Filled by the driver when reading, one number per item in the order of the request. A write
    // does not pass this array on, so after one it holds just the marker -7.
    std::vector<int32_t> counts;
    // The addresses handed to the driver as a writable array. They stay here after the call so
    // that a test can see what became of an entry, as the one with the missing label does.
    std::vector<void *> refs;
    // What the last block printed to stderr, from the opening of the stream to its close.
    std::string err;
    int closed = 0;        /* what the last block's close gave */
    bool may_fail = false; /* the close of a block may fail (a full disk) */

    // The base fixture comes first and the directory second. mkdtemp replaces the X's in place,
    // which is why the template is a local array and not a string literal.
    void SetUp() override
    {
        ArrTest::SetUp();
        char tmpl[] = "/tmp/rawbin_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        ArrTest::TearDown();
    }
    std::string path(const std::string &f) { return dir + "/" + f; }

    // A file that does not exist gives the same empty vector as an empty one, so a comparison with
    // no bytes does not prove that the file was created.
    Bytes file(const std::string &f)
    {
        Bytes b;
        FILE *fp = fopen(path(f).c_str(), "rb");
        if (!fp)
            return b;
        // `c` is an int so that the byte 0xFF stays different from EOF; with a char the loop could
        // stop early on such a byte.
        for (int c; (c = fgetc(fp)) != EOF;)
            b.push_back((unsigned char)c);
        fclose(fp);
        return b;
    }
    // Replaces the whole file. An empty vector still creates the file with length 0, which the
    // tests on empty input need.
    void put_file(const std::string &f, const Bytes &b)
    {
        FILE *fp = fopen(path(f).c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        // data() of an empty vector may be null, and fwrite is not to be given a null buffer.
        if (!b.empty())
            fwrite(b.data(), 1, b.size(), fp);
        fclose(fp);
    }

    /* One block through operation 5 or 6 of the stream opened by name,
     * as the dispatch calls it: the items not handled, -1 when the
     * stream does not open. Labels are interned as a model's are. */
    int block(bool to, const std::string &name, const std::vector<Item> &items,
              const std::vector<int32_t> &descs = {})
    {
        // Three parallel arrays, the form the driver functions take: index k of each belongs to
        // item k.
        std::vector<const char *> labels;
        std::vector<int32_t> types;
        refs.clear();
        for (const Item &i : items) {
            labels.push_back(i.label ? intern(i.label) : nullptr);
            types.push_back(i.type);
            refs.push_back(i.ref);
        }
        // Description words go behind the type words of the whole block. With one item they
        // therefore follow its type word directly, which is where a record's field list is looked
        // for; the callers that pass descriptions use a single item.
        types.insert(types.end(), descs.begin(), descs.end());
        // -7 is no count a driver gives, so a slot the driver did not fill stands out in a
        // comparison.
        counts.assign(items.size(), -7);
        int r = -1;
        // Opening, transfer and close all run inside the capture, since a message may come from
        // any of the three.
        err = capture_stderr([&] {
            int mode = VLF_INIT | (to ? VLF_WRITE : 0);
            // Leaves the lambda with `r` still -1, which callers can tell from 0, nothing left
            // over, and from a positive number of items not handled.
            if (vlopenfile(ctx, mode, name.c_str()) < 0)
                return;
            // The opened stream has become the current output or input, so it is picked up from
            // the stream state and not from the return value. VLF_INIT belongs to the request to
            // open and must not remain in the stream's mode.
            vlstreamstate *st = vlgetstreamstate(ctx);
            vlstream *s = to ? st->curout : st->curin;
            EXPECT_EQ(s->mode & VLF_INIT, 0);
            // The driver function runs between entering and leaving the frame, and the stream is
            // closed only after the frame is left. A new path through this code has to keep the
            // two calls paired.
            vldrvframe f;
            drvframe_enter(ctx, s, &f);
            if (to)
                r = ((vldrv_inittofct)vlgetdrvfct(s->driver, VLDRV_INITTO))(
                    ctx, s->handle, (int)items.size(), labels.data(), types.data(), refs.data());
            else
                r = ((vldrv_initfromfct)vlgetdrvfct(s->driver, VLDRV_INITFROM))(
                    ctx, s->handle, (int)items.size(), labels.data(), types.data(), refs.data(),
                    counts.data());
            drvframe_leave(&f);
            // Kept apart from `r` because a write can fail as late as the close, after the driver
            // has reported its items as done. Tests that provoke this set `may_fail` and check
            // both values.
            closed = vlclosefile(ctx, to ? VLF_WRITE : 0);
            if (!may_fail) {
                EXPECT_EQ(closed, 0);
            }
        });
        return r;
    }
    /* The bytes of one value written alone (per-item mode). */
    Bytes value_bytes(int32_t type, void *ref, const std::vector<int32_t> &descs = {})
    {
        std::string f = path("v.bin");
        // Without this an older v.bin could be taken for the output of a write that produced
        // nothing.
        unlink(f.c_str());
        // No file name follows "bin:", so the driver is in per-item mode and the label is the name
        // of the file.
        EXPECT_EQ(block(true, "bin:", {{f.c_str(), type, ref}}, descs), 0) << err;
        return file("v.bin");
    }
    /* Reads one item from the given bytes (per-item mode). */
    int read_value(const Bytes &b, int32_t type, void *ref,
                   const std::vector<int32_t> &descs = {})
    {
        // The input has its own file name, so bytes produced by value_bytes can be passed straight
        // in. The result is 0 when the item was read and 1 when it failed.
        put_file("r.bin", b);
        std::string f = path("r.bin");
        return block(false, "bin:", {{f.c_str(), type, ref}}, descs);
    }
    // Builds a modifiable integer list in the given order. The list comes straight from list_new,
    // and the tests give it back with list_release.
    vllist *intlist(const std::vector<int> &v)
    {
        vllist *l = list_new(ctx, VLTY_INT | VLTY_MODIF);
        for (int x : v) {
            vlcell c{};
            c.i = x;
            list_append(ctx, l, VLTY_ENTITY | VLTY_INT, &c);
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
    // Set positions count from 1, so the loop runs up to and including the size. The values come
    // out in position order, which for a set built by intset() is the order of insertion.
    std::vector<int> ints(vlset *s)
    {
        std::vector<int> out;
        for (int p = 1; p <= TRNMgetsetsize(s); p++) {
            vlcell c{};
            vlgetelsetval(ctx, s, p, &c);
            out.push_back(c.i);
        }
        return out;
    }
    // Looking up a missing value adds it, which is how the set is filled. Being modifiable, an
    // empty one also serves as the target of a read. The result goes through keep(), and the tests
    // do not release it themselves.
    vlset *intset(const std::vector<int> &v)
    {
        vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_INT, 0, 0);
        for (int x : v)
            set_lookup_int(ctx, s, x, 0);
        return keep(s);
    }
};

/* ---- Token bytes ---------------------------------------------------------------------- */

TEST_F(BinTest, IntegerRealAndStringTokens)
{
    // The values sit on both sides of the points where the form changes: 31 and -32 still fit one
    // byte, 32 and -33 take a second. Longer values have their low byte first, so 256 ends in 0x00
    // 0x01. The smallest integer is included because its magnitude, 0x80000000, does not fit a
    // signed word.
    struct {
        int32_t v;
        Bytes b;
    } ints[] = {{31, {0x1F}},
                {32, {0x40, 0x20}},
                {-1, {0x20}},
                {-32, {0x3F}},
                {-33, {0x48, 0x21}},
                {256, {0x41, 0x00, 0x01}},
                {2147483647, {0x43, 0xFF, 0xFF, 0xFF, 0x7F}},
                {(int32_t)0x80000000, {0x4B, 0x00, 0x00, 0x00, 0x80}}};
    for (auto &c : ints) {
        int32_t v = c.v;
        // The reader is given the bytes of the table and not those just written, so a mistake made
        // alike in writer and reader cannot cancel out.
        EXPECT_EQ(value_bytes(0x1001, &v), c.b) << c.v;
        int32_t back = 0;
        EXPECT_EQ(read_value(c.b, 0x1001, &back), 0) << err;
        EXPECT_EQ(back, c.v);
    }
    // A real is cut after its last nonzero byte, high byte first: 1.0 is 0x3FF0000000000000 in
    // IEEE form, so 0x3F 0xF0 is enough. Both zeros share one byte, so the sign of -0.0 is not
    // kept.
    struct {
        double v;
        Bytes b;
    } reals[] = {{0.0, {0x80}}, {-0.0, {0x80}}, {1.0, {0x82, 0x3F, 0xF0}}};
    for (auto &c : reals) {
        double v = c.v;
        EXPECT_EQ(value_bytes(0x1002, &v), c.b) << c.v;
    }
    // This is the double next above 1.0. Its last byte is not zero, so nothing can be cut and the
    // token has the full size of one head byte plus eight.
    double odd = 1.0 + 2.220446049250313e-16; /* lowest mantissa bit set */
    Bytes b = value_bytes(0x1002, &odd);
    ASSERT_EQ(b.size(), 9u);
    EXPECT_EQ(b[0], 0x88);
    double back = 0;
    EXPECT_EQ(read_value(b, 0x1002, &back), 0) << err;
    EXPECT_EQ(back, odd);
    // The nonzero start value shows that the reader really stores the zero. Because -0.0 == 0.0
    // holds, the comparison alone would miss a wrong sign, hence the signbit check.
    back = 5;
    EXPECT_EQ(read_value({0x80}, 0x1002, &back), 0);
    EXPECT_EQ(back, 0.0);
    EXPECT_FALSE(signbit(back)) << "-0.0 comes back as 0.0";

    // Lengths up to 30 are part of the head byte, 0xA0 + 30 = 0xBE. From 31 on the head is 0xBF,
    // followed by the length less 31 as an integer token: 31 gives 0x00, and 63 gives 32, which is
    // 0x40 0x20 as in the integer table.
    for (size_t len : {30u, 31u, 63u}) {
        std::string text(len, 'q');
        const char *s = intern(text.c_str());
        Bytes got = value_bytes(0x1003, &s);
        Bytes head = len == 30 ? Bytes{0xBE} : len == 31 ? Bytes{0xBF, 0x00} : Bytes{0xBF, 0x40, 0x20};
        ASSERT_EQ(got.size(), head.size() + len);
        EXPECT_EQ(Bytes(got.begin(), got.begin() + (long)head.size()), head) << len;
        const char *r = nullptr;
        EXPECT_EQ(read_value(got, 0x1003, &r), 0) << err;
        // Comparing pointers is right here: equal texts interned in the same model share one
        // address, so the reader must have interned what it read.
        EXPECT_EQ(r, s) << "interned";
    }
    const char *null_text = nullptr;
    EXPECT_EQ(value_bytes(0x1003, &null_text), Bytes{0xA0});
    int32_t t = 5, f = 0;
    EXPECT_EQ(value_bytes(0x1004, &t), Bytes{0xC1});
    EXPECT_EQ(value_bytes(0x1004, &f), Bytes{0xC0});
}

// The reader takes more forms than the writer produces, so these bytes are spelled out by hand and
// cannot be had from value_bytes.
TEST_F(BinTest, TheReaderAcceptsEveryIntegerAndBooleanForm)
{
    int32_t v = 0;
    EXPECT_EQ(read_value({0x50, 0x07}, 0x1001, &v), 0) << err;
    EXPECT_EQ(v, 7) << "bit 0x10 is not looked at";
    EXPECT_EQ(read_value({0xE2, 0x05, 0xE3}, 0x1001, &v), 0) << "a wrapped scalar";
    EXPECT_EQ(v, 5);
    // For an integer or real token any nonzero value in the table counts as true, including -1
    // (0x20). A text is compared exactly: "true" gives 1 and "True" gives 0.
    struct {
        Bytes b;
        int32_t want;
    } bools[] = {{{0xC1}, 1},         {{0xDE}, 0},      {{0x05}, 1},
                 {{0x20}, 1},         {{0x00}, 0},      {{0x82, 0x3F, 0xF0}, 1},
                 {{0xA4, 't', 'r', 'u', 'e'}, 1},      {{0xA4, 'T', 'r', 'u', 'e'}, 0}};
    for (auto &c : bools) {
        // Starts at 99 so that a reader that stores nothing, or just one byte of the word, is
        // noticed.
        int32_t b = 99;
        EXPECT_EQ(read_value(c.b, 0x1004, &b), 0) << err;
        EXPECT_EQ(b, c.want) << "a word boolean is 0 or 1";
    }
}

/* ---- Structures ------------------------------------------------------------------------- */

TEST_F(BinTest, TheSpecifiedBytesOfStructures)
{
    // range(1, 0) is empty and leaves the bare brackets. A range of several values is written as
    // its two bounds, so 1 to 10 takes two integers and not ten.
    EXPECT_EQ(value_bytes(0x3001, range(1, 0)), (Bytes{0xE2, 0xE3}));
    EXPECT_EQ(value_bytes(0x3001, range(5, 5)), (Bytes{0xE2, 0x05, 0xE3}));
    EXPECT_EQ(value_bytes(0x3001, range(1, 10)), (Bytes{0xE2, 0x01, 0x0A, 0xE3}));

    // Over a range the index is given once, in front of the first entry, and the values follow in
    // order. The last one, 40, needs the two bytes 0x40 0x28.
    vlarray *a = newarr(VLTY_INT, {range(1, 3)});
    put_i(a, {1}, 7), put_i(a, {2}, 8), put_i(a, {3}, 40);
    EXPECT_EQ(value_bytes(0x2001, a),
              (Bytes{0xE2, 0xE4, 0x01, 0xE5, 0x07, 0x08, 0x40, 0x28, 0xE3}));
    vlarray *g = newarr(VLTY_INT, {intset({4, 6})});
    // The numbers in braces are positions in the index set, not its values: position 2 is the
    // element 6, and 6 is what the file shows.
    put_i(g, {1}, 1), put_i(g, {2}, 2);
    EXPECT_EQ(value_bytes(0x2001, g),
              (Bytes{0xE2, 0xE4, 0x04, 0xE5, 0x01, 0xE4, 0x06, 0xE5, 0x02, 0xE3}))
        << "a general index set: a tuple before every entry";

    // Both arrays stand over the same index set, since a table writes one index per row followed
    // by one value from each array.
    vlset *idx = range(1, 2);
    vlarray *x = newarr(VLTY_INT | VLTY_MODIF, {idx});
    vlarray *y = newarr(VLTY_INT | VLTY_MODIF, {idx});
    put_i(x, {1}, 3), put_i(x, {2}, 4), put_i(y, {2}, 5);
    vllist *l = list_new(ctx, VLTY_MODIF);
    vlcell c{};
    c.p = x;
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    c.p = y;
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    // y has no entry at 1, so its place in the first row is held by 0xE0. Without a placeholder
    // the reader could not tell which column is absent.
    EXPECT_EQ(value_bytes(0x4000, l),
              (Bytes{0xE2, 0xE4, 0x01, 0xE5, 0xE2, 0x03, 0xE0, 0xE3, 0xE4, 0x02, 0xE5, 0xE2,
                     0x04, 0x05, 0xE3, 0xE3}));
    list_release(ctx, l);
}

TEST_F(BinTest, OneStreamExampleOfThirteenBytes)
{
    int32_t x = 5;
    vlset *s = strings({"a", "b"});
    // With a file name after "bin:" the block shares one file and the labels become names of
    // entries in it, no longer file names.
    std::string name = "bin:" + path("one.bin");
    EXPECT_EQ(block(true, name, {{"x", 0x1001, &x}, {"S", 0x3003, s}}), 0) << err;
    // The entry x takes 4 bytes and the entry S takes 9, which makes the 13.
    EXPECT_EQ(file("one.bin"), (Bytes{0xE1, 0xA1, 0x78, 0x05, 0xE1, 0xA1, 0x53, 0xE2, 0xA1,
                                       0x61, 0xA1, 0x62, 0xE3}));
    /* Read back in another order, with an unwanted label skipped. */
    int32_t y = 0;
    vlset *t = strings({});
    EXPECT_EQ(block(false, name, {{"S", 0x3003, t}, {"x", 0x1001, &y}}), 0) << err;
    EXPECT_EQ(y, 5);
    EXPECT_EQ(TRNMgetsetsize(t), 2);
    // Counts follow the order of the request and not that of the file: S with two elements comes
    // first, then the scalar x.
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 1}));
    /* "append" in one-stream mode adds to the file. */
    name = "bin:append," + path("one.bin");
    EXPECT_EQ(block(true, name, {{"z", 0x1001, &x}}), 0) << err;
    // The new entry for z has a one-letter label and a one-byte value, so it adds 4 bytes behind
    // the 13 that stay.
    EXPECT_EQ(file("one.bin").size(), 13u + 4u);
}

TEST_F(BinTest, RoundTripsOfStructures)
{
    /* Sets, lists, dense and dynamic arrays, a table, through one file. */
    vlset *gs = intset({3, -40, 1000});
    vllist *li = intlist({1, 2, 300});
    // Two of the six cells are set. A dense array is written whole, so the read reports 6 and
    // finds 0.0 in the cells left alone.
    vlarray *dense = newarr(VLTY_REAL, {range(1, 2), range(1, 3)});
    put_r(dense, {1, 1}, 0.5), put_r(dense, {2, 3}, -7.25);
    vlset *names = strings({"p", "q", "r"});
    // The entry is put at position 3, the name "r"; "p" and "q" have none and do not reach the
    // file.
    vlarray *dyn = newarr(VLTY_STRING | VLTY_MODIF, {names});
    vlrefput(ref(dyn, {3}), intern("third"));
    vlarray *bools = newarr(VLTY_BOOL, {range(1, 3)});
    *(unsigned char *)ref(bools, {2}) = 1;
    std::string name = "bin:" + path("all.bin");
    EXPECT_EQ(block(true, name,
                    {{"gs", 0x3001, gs},
                     {"li", 0x4001, li},
                     {"dense", 0x2002, dense},
                     {"dyn", 0x2003, dyn},
                     {"bools", 0x2004, bools}}),
              0)
        << err;

    // The targets are separate objects that start empty or zero, so whatever is found in them
    // later came from the file.
    vlset *gs2 = intset({});
    vllist *li2 = intlist({});
    vlarray *dense2 = newarr(VLTY_REAL, {range(1, 2), range(1, 3)});
    vlset *names2 = strings({});
    vlarray *dyn2 = newarr(VLTY_STRING | VLTY_MODIF, {names2});
    vlarray *bools2 = newarr(VLTY_BOOL, {range(1, 3)});
    // The items are asked for in the reverse of the order they were written in, so the reader has
    // to go by label.
    EXPECT_EQ(block(false, name,
                    {{"bools", 0x2004, bools2},
                     {"dyn", 0x2003, dyn2},
                     {"dense", 0x2002, dense2},
                     {"li", 0x4001, li2},
                     {"gs", 0x3001, gs2}}),
              0)
        << err;
    EXPECT_EQ(ints(gs2), (std::vector<int>{3, -40, 1000}));
    EXPECT_EQ(ints(li2), (std::vector<int>{1, 2, 300}));
    EXPECT_EQ(get_r(dense2, {1, 1}), 0.5);
    EXPECT_EQ(get_r(dense2, {2, 3}), -7.25);
    EXPECT_EQ(get_r(dense2, {1, 2}), 0.0);
    // `names2` was empty, so "r" became its first element and the entry that was at position 3 is
    // now at position 1.
    EXPECT_EQ(entries(dyn2), (std::vector<std::vector<int>>{{1}}));
    EXPECT_EQ(TRNMgetsetsize(names2), 1) << "the index value added to the dynamic set";
    EXPECT_EQ(get(dyn2, {1}).s, intern("third"));
    EXPECT_EQ(get(bools2, {2}).bytes[0], 1);
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 1, 6, 3, 3}));
    list_release(ctx, li);
    list_release(ctx, li2);
}

TEST_F(BinTest, TablesOfArraysReadBack)
{
    vlset *idx = range(1, 3);
    vlarray *a = newarr(VLTY_INT | VLTY_MODIF, {idx});
    vlarray *b = newarr(VLTY_REAL | VLTY_MODIF, {idx});
    vllist *l = list_new(ctx, VLTY_MODIF);
    vlcell c{};
    c.p = a;
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    c.p = b;
    list_append(ctx, l, VLTY_ARRAY | VLTY_REAL, &c);
    /* A short row, a long row (extra value skipped), a plain value. */
    Bytes data = {0xE2, 0xE4, 0x02, 0xE5, 0xE2, 0x05, 0xE3, 0xE4, 0x03, 0xE5,
                  0xE2, 0x06, 0x07, 0x08, 0xE3, 0xE3};
    // Row 2 holds one value, so a gets 5 and b gets nothing. Row 3 gives 6 to a and 7 to b, and
    // the 8 has no column to go to.
    EXPECT_EQ(read_value(data, 0x4000, l), 0) << err;
    EXPECT_EQ(entries(a), (std::vector<std::vector<int>>{{2}, {3}}));
    EXPECT_EQ(entries(b), (std::vector<std::vector<int>>{{3}}));
    EXPECT_EQ(get_r(b, {3}), 7.0);
    // Rows are counted, not values: three values were stored from two rows.
    EXPECT_EQ(counts[0], 2);
    list_release(ctx, l);
}

TEST_F(BinTest, RecordsBySelectedFields)
{
    // The rest needs the record type to exist. An ASSERT stops the test here, where an EXPECT
    // would go on and create a record of an unknown type.
    ASSERT_TRUE(have_records) << "the fixture's record type was not laid out";
    const uint32_t code = 11; /* the fixture's record: int, real, box */
    void *rec = vlrec_new(ctx, code);
    ASSERT_NE(rec, nullptr);
    int32_t i = 4;
    double r = 1.0;
    vlsetfieldval(ctx, (int)code, rec, 0, &i);
    vlsetfieldval(ctx, (int)code, rec, 1, &r);
    /* Description right after the item's type word: two fields, 0 and 1. */
    int32_t type = (int32_t)(0x1000 | code | (1u << 22));
    // A description is the number of fields followed by one word per field, with the field number
    // shifted left by 12 and the type in the low bits. For field 1 as a real this is (1 << 12) |
    // VLTY_REAL.
    std::vector<int32_t> two = {2, (0 << 12) | VLTY_INT, (1 << 12) | VLTY_REAL};
    EXPECT_EQ(value_bytes(type, rec, two), (Bytes{0xE2, 0x04, 0x82, 0x3F, 0xF0, 0xE3}));
    std::vector<int32_t> one = {1, (1 << 12) | VLTY_REAL};
    EXPECT_EQ(value_bytes(type, rec, one), (Bytes{0x82, 0x3F, 0xF0})) << "a bare value";

    void *back = vlrec_new(ctx, code);
    // The fields get known values first: 9 must survive the 0xE0, while the zero must be replaced
    // by 2.0, whose leading bytes are 0x40 0x00.
    int32_t keep = 9;
    double zero = 0;
    vlsetfieldval(ctx, (int)code, back, 0, &keep);
    vlsetfieldval(ctx, (int)code, back, 1, &zero);
    EXPECT_EQ(read_value({0xE2, 0xE0, 0x82, 0x40, 0x00, 0xE3}, type, back, two), 0) << err;
    EXPECT_EQ(*(int32_t *)vlgetfieldref(ctx, (int)code, back, 0), 9) << "0xE0 keeps the field";
    EXPECT_EQ(*(double *)vlgetfieldref(ctx, (int)code, back, 1), 2.0);
    // Three values for two described fields: after the second the closing bracket is due, so the
    // item fails. The surplus is not skipped here, unlike in the row of a table.
    EXPECT_EQ(read_value({0xE2, 0x01, 0x02, 0x03, 0xE3}, type, back, two), 1);
    EXPECT_HAS(err, "`]' expected");
    vlrec_release(ctx, code, rec);
    vlrec_release(ctx, code, back);
}

TEST_F(BinTest, ArraysOfRecordsRoundTrip)
{
    ASSERT_TRUE(have_records) << "the fixture's record type was not laid out";
    const uint32_t code = 11; /* fields 0 int, 1 real */
    vlset *idx = range(1, 2);
    vlarray *a = newarr(code, {idx});
    // The elements of a record array are there as soon as the array is made, so the loop fetches
    // each record and fills its fields in place. Element 2 gets 20 and 2.25, the values checked
    // after the read.
    for (int k = 1; k <= 2; k++) {
        void *rec = vlrefget(ref(a, {k}));
        int32_t i = 10 * k;
        double r = k + 0.25;
        vlsetfieldval(ctx, (int)code, rec, 0, &i);
        vlsetfieldval(ctx, (int)code, rec, 1, &r);
    }
    int32_t type = (int32_t)(0x2000 | code | (1u << 22));
    std::vector<int32_t> desc = {2, VLTY_INT, (1 << 12) | VLTY_REAL};
    Bytes b = value_bytes(type, a, desc);
    vlarray *back = newarr(code, {idx});
    EXPECT_EQ(read_value(b, type, back, desc), 0) << err;
    void *r2 = vlrefget(ref(back, {2}));
    EXPECT_EQ(*(int32_t *)vlgetfieldref(ctx, (int)code, r2, 0), 20);
    EXPECT_EQ(*(double *)vlgetfieldref(ctx, (int)code, r2, 1), 2.25);
    // Records are counted, not their fields: four field values were read for two elements.
    EXPECT_EQ(counts[0], 2);
}

/* ---- Modes and options ------------------------------------------------------------------- */

TEST_F(BinTest, OptionWords)
{
    // `label` tells whether the text is an item's label or the stream's name, and the same word
    // can differ: "append" alone is an option in the stream's name but a file name as a label.
    // Case does not matter and "app" is enough. A dot ends a word as a comma does, so "all.dat"
    // leaves "dat", while "out.bin" starts with no option and stays whole. "slength" counts only
    // with its "=".
    struct {
        const char *text;
        int label;
        const char *name; /* null: none */
        int append;
    } cases[] = {
        {"APP,x", 0, "x", 1},      {"app,x", 0, "x", 1},      {"c:/x", 0, "c:/x", 0},
        {"all.dat", 0, "dat", 0},  {"out.bin", 0, "out.bin", 0}, {"append", 0, nullptr, 1},
        {"append", 1, "append", 1}, {"slength=8,f", 1, "f", 0}, {"slength,f", 1, "slength,f", 0},
        {"no.bin", 1, "bin", 0},   {"noindex", 1, "noindex", 0}, {"", 0, "", 0},
    };
    for (auto &c : cases) {
        // Starts at -1 so that the checks for 0 also prove that the function sets the flag when no
        // append was asked for.
        int app = -1;
        const char *n = bin_options(c.text, c.label, &app);
        if (c.name)
            EXPECT_STREQ(n, c.name) << c.text;
        else
            EXPECT_EQ(n, nullptr) << c.text;
        EXPECT_EQ(app, c.append) << c.text;
    }
}

TEST_F(BinTest, PerItemFilesAndAppend)
{
    int32_t v = 3;
    // An option can stand in front of the file name inside the label, so one block can replace
    // a.bin and extend b.bin.
    std::string a = path("a.bin"), b = "append," + path("b.bin");
    put_file("a.bin", {0x09, 0x09});
    put_file("b.bin", {0x09});
    EXPECT_EQ(block(true, "bin:", {{a.c_str(), 0x1001, &v}, {b.c_str(), 0x1001, &v},
                                    {"", 0x1001, &v}}),
              1)
        << "an empty label skips its item";
    EXPECT_EQ(file("a.bin"), Bytes{0x03});
    EXPECT_EQ(file("b.bin"), (Bytes{0x09, 0x03}));
    /* 0xE0: nothing assigned, count 1 in per-item mode, 0 in one stream. */
    int32_t w = 42;
    EXPECT_EQ(read_value({0xE0}, 0x1001, &w), 0);
    EXPECT_EQ(w, 42);
    EXPECT_EQ(counts[0], 1);
    put_file("n.bin", {0xE1, 0xA1, 'w', 0xE0});
    EXPECT_EQ(block(false, "bin:" + path("n.bin"), {{"w", 0x1001, &w}}), 0) << err;
    EXPECT_EQ(counts[0], 0);
}

/* Files are written as a whole: on a full disk the one file of a block
 * and the file of an item keep their old bytes. */
TEST_F(BinTest, FullDiskKeepsTheOldFiles)
{
    const Bytes old = {'o', 'l', 'd'};
    // The text is about three times the 64 KiB that with_full_disk allows below, so the write
    // cannot be completed.
    const char *s = intern(std::string(200000, 'x').c_str());
    const struct {
        std::string stream, label, file;
    } cases[] = {
        {"bin:" + path("one.bin"), "s", "one.bin"},
        {"bin:", path("item.bin"), "item.bin"},
    };
    // Set before the first block, because the error may come out at the close, where block() would
    // otherwise expect success.
    may_fail = true;
    for (auto &c : cases) {
        put_file(c.file, old);
        int r = 0;
        savefaults::with_full_disk(64 * 1024, [&] {
            r = block(true, c.stream, {{c.label.c_str(), 0x1003, &s}});
        });
        // Either place may report the failure, the driver or the close, so the test accepts both
        // but not silence.
        EXPECT_TRUE(r != 0 || closed != 0) << c.stream << ": the failure is reported";
        EXPECT_EQ(file(c.file), old) << c.stream << " " << r << " " << err;
        EXPECT_EQ(savefaults::hidden(dir), "") << c.stream;
    }
}

TEST_F(BinTest, OneStreamMissingAndDuplicateLabels)
{
    /* x = 1, unwanted u = [ "s" (2) [ ] ], x again, y missing. */
    put_file("d.bin", {0xE1, 0xA1, 'x', 0x01, 0xE1, 0xA1, 'u', 0xE2, 0xA1, 's', 0xE4, 0x02,
                       0xE5, 0xE2, 0xE3, 0xE3, 0xE1, 0xA1, 'x', 0x02});
    int32_t x = 0, y = 0;
    // The result 1 stands for y alone. The repeated x gives a message but does not count as a
    // failed item, since its first value was stored.
    EXPECT_EQ(block(false, "bin:" + path("d.bin"), {{"x", 0x1001, &x}, {"y", 0x1001, &y}}), 1);
    EXPECT_EQ(x, 1) << "the second value is skipped";
    EXPECT_HAS(err, "Duplicate label `x'");
    EXPECT_HAS(err, "unexpected end of file");
    EXPECT_NE(refs[1], nullptr);
}

/* ---- Malformed data ------------------------------------------------------------------------ */

TEST_F(BinTest, MalformedDataFailsWithItsMessage)
{
    // Each row pairs bytes with the type they are read as. The same bytes can be good for another
    // type: 0x82 0x3F 0xF0 is the real 1.0 and fails because an integer is wanted.
    struct {
        Bytes b;
        int32_t type;
        const char *msg;
    } cases[] = {
        {{}, 0x1001, "unexpected end of file"},
        {{0x60}, 0x1001, "datafile corrupted"},
        {{0x44, 1, 2, 3, 4, 5}, 0x1001, "datafile corrupted"},
        {{0x43, 1, 2}, 0x1001, "unexpected end of file"},
        {{0x89}, 0x1002, "datafile corrupted"},
        {{0x84, 0x3F}, 0x1002, "unexpected end of file"},
        {{0x82, 0x3F, 0xF0}, 0x1001, "integer expected"},
        {{0xA3}, 0x1002, "number expected"},
        {{0xE7}, 0x1004, "Boolean expected"},
        {{0xA5, 'a'}, 0x1003, "unexpected end of file"},
        {{0xBF, 0xA0}, 0x1003, "Number expected"},
        {{0xBF, 0x43, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 0x1003, "datafile corrupted"},
        {{0xBF, 0x43, 0x00, 0x00, 0x00, 0x7F, 'a'}, 0x1003, "unexpected end of file"},
        {{0xBF, 0x4B, 0x00, 0x00, 0x00, 0x80}, 0x1003, "datafile corrupted"},
        {{0x05}, 0x1003, "at position"},
        {{0xE2, 0x01, 0x02}, 0x3001, "unexpected end of file"},
        {{0xE2, 0x01, 0x02, 0x03, 0x04}, 0x2001, "An index is out of range"},
        {{0xE2, 0xE4, 0x09, 0xE5, 0x01, 0xE3}, 0x2001, "Trying to modify a finalized"},
        {{0xE2, 0xE4, 0x01, 0x01}, 0x2001, "`)' expected"},
        {{0xE2, 0x01, 0xE3}, 0x2002, "wrong type"},
    };
    for (auto &c : cases) {
        int32_t word = 0;
        double real = 0;
        const char *text = nullptr;
        // The target has to match the type word, since the driver writes through it. The set test
        // comes before the array test because 0x3001 also contains the bit 0x2000. Arrays have
        // integer elements and a fixed range of 1 to 3, which is what makes the fourth value, the
        // index 9 and the type 0x2002 fail.
        void *target = &word;
        if (c.type == 0x1002)
            target = &real;
        else if (c.type == 0x1003)
            target = &text;
        else if (c.type == 0x3001)
            target = intset({});
        else if (c.type & 0x2000)
            target = newarr(VLTY_INT, {range(1, 3)});
        EXPECT_EQ(read_value(c.b, c.type, target), 1) << c.msg;
        EXPECT_HAS(err, c.msg);
        /* Past the first token every failure names the item and where. */
        if (c.b.size() > 1 && c.b[0] >= 0xE2)
            EXPECT_HAS(err, "Error when reading label");
    }
}

/* ---- The raw driver ----------------------------------------------------------------------------- */

/* Little-endian bytes of machine values, as the raw layout holds them. */
void le32(Bytes &b, int32_t v)
{
    // Shifting the unsigned value gives the low byte first on any machine and is well defined for
    // negative numbers: -5 becomes 0xFB 0xFF 0xFF 0xFF.
    for (int k = 0; k < 4; k++)
        b.push_back((unsigned char)((uint32_t)v >> (8 * k)));
}
void le64(Bytes &b, double x)
{
    // The bytes are copied as they lie in memory, so the order is the machine's own, while le32
    // builds its order by shifting.
    unsigned char r[8];
    memcpy(r, &x, 8);
    b.insert(b.end(), r, r + 8);
}
void zeros(Bytes &b, int n) { b.insert(b.end(), (size_t)n, 0); }

// Uses the directory and block() of the bin tests with the other driver. Options can be given in
// the stream's name or in front of the file name in the label; here they are passed separately so
// that both places can be tried.
class RawTest : public BinTest {
  protected:
    /* The file written for one item under "raw:<opts>" and label f. */
    Bytes raw_bytes(const std::string &opts, const std::string &label, int32_t type, void *ref,
                    const std::vector<int32_t> &descs = {})
    {
        unlink(path("v.raw").c_str());
        // `label` is put directly before the path, so an option passed in it must bring its own
        // comma, as in "noalign,".
        std::string l = label + path("v.raw");
        EXPECT_EQ(block(true, "raw:" + opts, {{l.c_str(), type, ref}}, descs), 0) << err;
        return file("v.raw");
    }
    // Options go into the stream's name only; the label is the bare path. The result is that of
    // block(), 0 for success and 1 for the failed item.
    int raw_read(const std::string &opts, const Bytes &b, int32_t type, void *ref,
                 const std::vector<int32_t> &descs = {})
    {
        put_file("r.raw", b);
        std::string l = path("r.raw");
        return block(false, "raw:" + opts, {{l.c_str(), type, ref}}, descs);
    }
};

TEST_F(RawTest, ScalarsAndSets)
{
    int32_t i = -5;
    Bytes want;
    le32(want, -5);
    EXPECT_EQ(raw_bytes("", "", 0x1001, &i), want);
    double r = 2.5;
    want.clear();
    le64(want, 2.5);
    EXPECT_EQ(raw_bytes("", "", 0x1002, &r), want);
    /* a text longer than the field would come back cut: the item fails */
    const char *s = intern("abcdefghijklmnopqrst");
    std::string l = path("v.raw");
    // Calls block() directly because raw_bytes expects success. No length is given here, so the
    // limit of 16 in the message is the default.
    EXPECT_EQ(block(true, "raw:", {{l.c_str(), 0x1003, &s}}), 1);
    EXPECT_NE(err.find("a text of 20 bytes does not fit the string length 16"), std::string::npos)
        << err;
    /* one that fills it exactly is kept without a terminator */
    s = intern("abcdefghijklmnop");
    Bytes got = raw_bytes("", "", 0x1003, &s);
    EXPECT_EQ(std::string(got.begin(), got.end()), "abcdefghijklmnop");
    const char *back = nullptr;
    EXPECT_EQ(raw_read("", got, 0x1003, &back), 0) << err;
    EXPECT_EQ(back, intern("abcdefghijklmnop"));
    s = intern("ab");
    // Two letters in a field of 4 are filled up with zero bytes, so a short text keeps the fixed
    // width.
    got = raw_bytes("slength=4,", "", 0x1003, &s);
    EXPECT_EQ(got, (Bytes{'a', 'b', 0, 0}));
    /* With string length 0 a text is its whole address in memory, at the
     * width and alignment of a pointer: an array row holds the index, the
     * padding to 8 and the address. */
    auto addr_bytes = [](Bytes &b, const void *p) {
        uintptr_t a = (uintptr_t)p;
        unsigned char w[sizeof a];
        memcpy(w, &a, sizeof a);
        b.insert(b.end(), w, w + sizeof a);
    };
    want.clear();
    addr_bytes(want, s);
    EXPECT_EQ(raw_bytes("slength=0,", "", 0x1003, &s), want);
    vlarray *texts = newarr(VLTY_STRING, {range(1, 2)});
    const char *t2 = intern("cd");
    vlrefput(ref(texts, {1}), s);
    vlrefput(ref(texts, {2}), t2);
    want.clear();
    // One row per text: a 4-byte index, then zeros up to the size of a pointer, then the address.
    // With 8-byte pointers that is 4 + 4 + 8 = 16 bytes; with 4-byte pointers the padding
    // vanishes.
    for (const char *t : {s, t2}) {
        le32(want, t == s ? 1 : 2);
        zeros(want, (int)sizeof(void *) - 4);
        addr_bytes(want, t);
    }
    EXPECT_EQ(raw_bytes("slength=0,", "", 0x2003, texts), want);

    want.clear();
    // A range is stored as its bounds, here in 8 bytes, and an empty range as no bytes at all.
    le32(want, 1), le32(want, 10);
    EXPECT_EQ(raw_bytes("", "", 0x3001, range(1, 10)), want);
    EXPECT_EQ(raw_bytes("", "", 0x3001, range(1, 0)), Bytes{});
    vlset *m = modrange();
    EXPECT_EQ(raw_read("", want, 0x3001, m), 0) << err;
    EXPECT_EQ(TRNMgetsetsize(m), 10);
    // The count is that of the integers read, the two bounds, although the set ends up with ten
    // elements.
    EXPECT_EQ(counts[0], 2);
    vlset *strs = strings({"a", "bb"});
    got = raw_bytes("", "slength=8,", 0x3003, strs);
    EXPECT_EQ(got, (Bytes{'a', 0, 0, 0, 0, 0, 0, 0, 'b', 'b', 0, 0, 0, 0, 0, 0}));
    vlset *strs2 = strings({});
    EXPECT_EQ(raw_read("slength=8", got, 0x3003, strs2), 0) << err;
    EXPECT_EQ(TRNMgetsetsize(strs2), 2);

    // An empty file is an error for a scalar, which needs one value, but for an array it means no
    // rows and succeeds with count 0.
    int32_t v = 0;
    EXPECT_EQ(raw_read("", {}, 0x1001, &v), 1) << "an integer from an empty file";
    EXPECT_HAS(err, "Error when reading label");
    vlarray *e = newarr(VLTY_INT, {range(1, 3)});
    EXPECT_EQ(raw_read("", {}, 0x2001, e), 0) << err;
    EXPECT_EQ(counts[0], 0);
    /* Addresses are never taken from a file. */
    EXPECT_EQ(raw_read("slength=0", {1, 2, 3, 4}, 0x1003, &back), 1);
}

/* A model's string variable is a 4-byte slot: bin and raw read and write
 * it alone, whatever the word after it holds. */
/* An item that cannot be written whole leaves its file as it was. */
TEST_F(RawTest, AnItemThatFailsKeepsItsOldFile)
{
    const Bytes old = {'o', 'l', 'd'};
    // The old content must be in the very file the item is written to, so that a partial or
    // emptied file would show up in the comparison at the end.
    put_file("v.raw", old);
    const char *s = intern("abcdefghijklmnopqrst");
    std::string l = path("v.raw");
    EXPECT_EQ(block(true, "raw:", {{l.c_str(), 0x1003, &s}}), 1);
    EXPECT_NE(err.find("does not fit the string length 16"), std::string::npos) << err;
    EXPECT_EQ(file("v.raw"), old);
    EXPECT_EQ(savefaults::hidden(dir), "");
}

TEST_F(RawTest, StringVariablesAreFourByteSlots)
{
    const char *one = intern("one");
    // The second word is a guard. If a driver took the slot for an 8-byte pointer it would mix
    // these bits into the address when writing the text.
    uint32_t slots[2] = {vlrefenc(one), 0xA5A5A5A5u};
    Bytes bin = value_bytes(0x1003, &slots[0]);
    EXPECT_EQ(bin, (Bytes{0xA3, 'o', 'n', 'e'}));
    Bytes raw = raw_bytes("", "", 0x1003, &slots[0]);
    Bytes field = {'o', 'n', 'e'};
    // Three letters and 13 zeros make up the default field of 16.
    zeros(field, 13);
    EXPECT_EQ(raw, field);
    for (int k = 0; k < 2; k++) {
        // A guard with another pattern, for the other direction: a store wider than 4 bytes would
        // overwrite it. The loop reads through bin first and raw second.
        uint32_t back[2] = {0, 0x5A5A5A5Au};
        EXPECT_EQ(k == 0 ? read_value(bin, 0x1003, &back[0]) : raw_read("", raw, 0x1003, &back[0]),
                  0)
            << err;
        EXPECT_EQ(vlrefget(&back[0]), one) << k;
        EXPECT_EQ(back[1], 0x5A5A5A5Au) << k;
    }
}

TEST_F(RawTest, ArrayRowsAndOptions)
{
    vlarray *a = newarr(VLTY_REAL, {range(1, 3)});
    put_r(a, {1}, 1.5), put_r(a, {2}, 2.5), put_r(a, {3}, -1);
    Bytes want;
    // A row is a 4-byte index, 4 bytes of padding so that the real starts at a multiple of 8, and
    // the real itself: 16 bytes.
    for (int k = 1; k <= 3; k++) {
        le32(want, k);
        zeros(want, 4);
        le64(want, get_r(a, {k}));
    }
    EXPECT_EQ(raw_bytes("", "", 0x2002, a), want);
    // Without the index three reals remain, 3 * 8 = 24 bytes. With the index but no padding it is
    // 3 * (4 + 8) = 36.
    EXPECT_EQ(raw_bytes("noindex", "", 0x2002, a).size(), 24u);
    EXPECT_EQ(raw_bytes("", "noalign,", 0x2002, a).size(), 36u);
    vlarray *b = newarr(VLTY_REAL, {range(1, 3)});
    EXPECT_EQ(raw_read("", want, 0x2002, b), 0) << err;
    EXPECT_EQ(get_r(b, {3}), -1.0);
    EXPECT_EQ(counts[0], 3);

    vlarray *bools = newarr(VLTY_BOOL, {range(1, 2)});
    *(unsigned char *)ref(bools, {2}) = 1;
    // The one-byte value is padded too, so a row takes 8 bytes and the next index starts at a
    // multiple of 4.
    EXPECT_EQ(raw_bytes("", "", 0x2004, bools),
              (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));

    vlarray *dyn = newarr(VLTY_INT | VLTY_MODIF, {range(1, 2), range(1, 3)});
    put_i(dyn, {1, 2}, 7), put_i(dyn, {2, 3}, 8);
    // A row has two indices and a value, 12 bytes. By default just the two existing entries are
    // written; "all" covers the 2 * 3 index pairs.
    EXPECT_EQ(raw_bytes("", "", 0x2001, dyn).size(), 2u * 12u);
    EXPECT_EQ(raw_bytes("all", "", 0x2001, dyn).size(), 6u * 12u);
    vlarray *dyn2 = newarr(VLTY_INT | VLTY_MODIF, {range(1, 2), range(1, 3)});
    EXPECT_EQ(raw_read("", raw_bytes("", "", 0x2001, dyn), 0x2001, dyn2), 0) << err;
    EXPECT_EQ(entries(dyn2), (std::vector<std::vector<int>>{{1, 2}, {2, 3}}));
    EXPECT_EQ(get_i(dyn2, {2, 3}), 8);
    /* noindex: too many rows for the index product. */
    Bytes four;
    for (int k = 0; k < 4; k++)
        le32(four, k);
    // Without indices the rows are assigned in index order, so the fourth integer has no place in
    // a range of three.
    EXPECT_EQ(raw_read("noindex", four, 0x2001, newarr(VLTY_INT, {range(1, 3)})), 1);
    EXPECT_HAS(err, "An index is out of range");
}

TEST_F(RawTest, TablesOfArrays)
{
    vlset *idx = range(1, 2);
    vlarray *x = newarr(VLTY_INT | VLTY_MODIF, {idx});
    vlarray *y = newarr(VLTY_INT | VLTY_MODIF, {idx});
    put_i(x, {1}, 3), put_i(x, {2}, 4), put_i(y, {2}, 5);
    vllist *l = list_new(ctx, VLTY_MODIF);
    vlcell c{};
    c.p = x;
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    c.p = y;
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    Bytes want;
    // Rows of index, x and y. The absent y(1) is written as 0, since the raw layout has a fixed
    // width and no placeholder like that of the bin format.
    for (int32_t v : {1, 3, 0, 2, 4, 5})
        le32(want, v);
    EXPECT_EQ(raw_bytes("", "", 0x4000, l), want);
    vlarray *x2 = newarr(VLTY_INT | VLTY_MODIF, {idx});
    vlarray *y2 = newarr(VLTY_INT | VLTY_MODIF, {idx});
    vllist *l2 = list_new(ctx, VLTY_MODIF);
    c.p = x2;
    list_append(ctx, l2, VLTY_ARRAY | VLTY_INT, &c);
    c.p = y2;
    list_append(ctx, l2, VLTY_ARRAY | VLTY_INT, &c);
    EXPECT_EQ(raw_read("", want, 0x4000, l2), 0) << err;
    EXPECT_EQ(get_i(x2, {2}), 4);
    EXPECT_EQ(get_i(y2, {2}), 5);
    // Two rows were read, though they carried four values.
    EXPECT_EQ(counts[0], 2);
    list_release(ctx, l);
    list_release(ctx, l2);
}

TEST_F(RawTest, RecordRowsAlignByTheirFields)
{
    ASSERT_TRUE(have_records) << "the fixture's record type was not laid out";
    const uint32_t code = 11; /* fields 0 int, 1 real */
    vlset *idx = range(1, 1);
    vlarray *a = newarr(code, {idx});
    void *rec = vlrefget(ref(a, {1}));
    ASSERT_NE(rec, nullptr);
    int32_t i = 6;
    double r = 0.5;
    vlsetfieldval(ctx, (int)code, rec, 0, &i);
    vlsetfieldval(ctx, (int)code, rec, 1, &r);
    int32_t type = (int32_t)(0x2000 | code | (1u << 22));
    Bytes ab;
    // Fields are stored in the order of the description. The index needs 4 bytes of padding before
    // the real, and after the integer come 4 more so that a following row would start at a
    // multiple of 8: 24 bytes in all.
    le32(ab, 1), zeros(ab, 4), le64(ab, 0.5), le32(ab, 6), zeros(ab, 4);
    EXPECT_EQ(raw_bytes("", "", type, a, {2, (1 << 12) | VLTY_REAL, VLTY_INT}), ab)
        << "real then integer: row alignment 8";
    Bytes ba;
    // With the integer first the real falls at offset 4 + 4 = 8 without padding, and the row is 16
    // bytes.
    le32(ba, 1), le32(ba, 6), le64(ba, 0.5);
    EXPECT_EQ(raw_bytes("", "", type, a, {2, VLTY_INT, (1 << 12) | VLTY_REAL}), ba)
        << "integer then real: row alignment 4";
    vlarray *b = newarr(code, {idx});
    // The read needs the same description as the write, because the file does not name its fields.
    // The checks below go by field number, so the order in the file does not affect them.
    EXPECT_EQ(raw_read("", ab, type, b, {2, (1 << 12) | VLTY_REAL, VLTY_INT}), 0) << err;
    void *rb = vlrefget(ref(b, {1}));
    EXPECT_EQ(*(int32_t *)vlgetfieldref(ctx, (int)code, rb, 0), 6);
    EXPECT_EQ(*(double *)vlgetfieldref(ctx, (int)code, rb, 1), 0.5);
}

} // namespace
