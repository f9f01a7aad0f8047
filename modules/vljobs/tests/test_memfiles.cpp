// Memory files and memory pipes: binary initialisations sent through a
// pipe equal the same data written to a bin file; a pipe chunk larger than
// the reader's buffer arrives in pieces; the end mark; the sizes, growth,
// deletion and emptying of memory files; readers that wait for a writer.
#include "jobsfixture.h"

#include <thread>
#include <vector>

#include "vljobs.h"
#include "vlstream.h"

namespace {

using jobstest::vrlstr;

class JobsMemfiles : public jobstest::JobsTest {};

void *op(vliodriver *ops, int code)
{
    for (; ops->code > 0; ops++)
        if (ops->code == code)
            return ops->value;
    return nullptr;
}

typedef void *(*openfct)(TRNMcontext *, int *, const char *, int *);
typedef int (*closefct)(TRNMcontext *, void *, int);
typedef int (*rwfct)(TRNMcontext *, void *, char *, int);
typedef int (*namefct)(TRNMcontext *, const char *);
typedef int (*movefct)(TRNMcontext *, const char *, const char *);

struct driver {
    vliodriver *ops;
    void *open(int mode, const char *name)
    {
        int enc = 0;
        return ((openfct)op(ops, VLDRV_OPEN))(nullptr, &mode, name, &enc);
    }
    int close(void *h, int mode) { return ((closefct)op(ops, VLDRV_CLOSE))(nullptr, h, mode); }
    int read(void *h, char *buf, int n) { return ((rwfct)op(ops, VLDRV_READ))(nullptr, h, buf, n); }
    int write(void *h, const char *b, int n)
    {
        return ((rwfct)op(ops, VLDRV_WRITE))(nullptr, h, (char *)b, n);
    }
    std::string slurp(void *h, int bufsize)
    {
        std::string s;
        std::vector<char> buf((size_t)bufsize);
        for (int n; (n = read(h, buf.data(), bufsize)) > 0;) {
            EXPECT_LE(n, bufsize);
            s.append(buf.data(), (size_t)n);
        }
        return s;
    }
};

/* Initialisations through a pipe, named with the "bin" driver or by the
 * pipe's plain name on either side, give the bytes of a bin file. */
TEST_F(JobsMemfiles, BinaryInitialisationsThroughAPipeEqualABinFile)
{
    static const struct {
        const char *reader, *writer;
    } forms[] = {
        {"bin:mempipe:p", "bin:mempipe:p"},
        {"mempipe:p", "mempipe:p"},
        {"mempipe:p", "bin:mempipe:p"},
        {"bin:mempipe:p", "mempipe:p"},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(std::string(form.writer) + " to " + form.reader);
        std::string f1 = file("direct.bin"), f2 = file("piped.bin");
        const char *decls = "declarations\n  S: set of string\n  A: array(S) of real\n"
                            "  L: list of integer\n  n: integer\nend-declarations\n";
        std::string reader =
            bim("reader", std::string("model r\nuses \"vljobs\"\n") + decls +
                              "initialisations from \"" + form.reader + "\"\n  S A L n\n"
                              "end-initialisations\n"
                              "initialisations to \"bin:" + f2 + "\"\n  S A L n\n"
                              "end-initialisations\nend-model\n");
        std::string out = output(std::string("model w\nuses \"vljobs\"\n") + decls +
                                 "declarations\n  M: Model\nend-declarations\n"
                                 "S := {\"a\", \"b'c\", \"d e\"}\n"
                                 "A(\"a\") := 1.5; A(\"b'c\") := -2; A(\"d e\") := 1e300\n"
                                 "L := [3, 1, 4, 1, 5]; n := 42\n"
                                 "initialisations to \"bin:" + f1 + "\"\n  S A L n\n"
                                 "end-initialisations\n"
                                 "load(M, " + vrlstr(reader) + ")\nrun(M)\n"
                                 "initialisations to \"" + form.writer + "\"\n  S A L n\n"
                                 "end-initialisations\n"
                                 "waitfor(EVENT_END, -1, WAIT_EXACT)\n"
                                 "writeln(getstatus(M))\nend-model\n");
        EXPECT_EQ(out, "0\n");
        std::string direct = gentest::slurp(f1), piped = gentest::slurp(f2);
        EXPECT_GT(direct.size(), 20u);
        EXPECT_EQ(piped, direct);
    }
}

TEST_F(JobsMemfiles, PipeChunkLargerThanTheReadersBufferArrivesInPieces)
{
    driver d{vljobs_mempipe_ops};
    void *r = d.open(0, "big");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(d.open(0, "big"), nullptr); // a second reader is refused
    std::string data;
    for (int i = 0; i < 5000; i++)
        data += (char)('a' + i % 26);
    std::thread writer([&] {
        void *w = d.open(VLF_WRITE, "big");
        EXPECT_EQ(d.write(w, data.data(), (int)data.size()), (int)data.size());
        EXPECT_EQ(d.write(w, "tail", 4), 4);
        d.close(w, VLF_WRITE); // the last writer's close is the end mark
    });
    std::string got = d.slurp(r, 96); // every piece at most 96 bytes
    writer.join();
    EXPECT_EQ(got, data + "tail");
    d.close(r, 0);
}

TEST_F(JobsMemfiles, MemoryFileSizesGrowthAndRemoval)
{
    driver d{vljobs_shmem_ops};
    struct Case {
        const char *name;
        bool opens;
    } names[] = {
        {"a/16", true},  {"b/1k/512", true}, {"c/0x10/0", true}, {"d/5m", true},
        {"e/4095m", false}, {"f/", false},  {"g/12/x", false},  {"1bad", false},
    };
    for (const Case &c : names) {
        void *h = d.open(VLF_WRITE, c.name);
        EXPECT_EQ(h != nullptr, c.opens) << c.name;
        if (!h)
            continue;
        std::string text(3000, 'z');
        text[0] = c.name[0];
        EXPECT_EQ(d.write(h, text.data(), (int)text.size()), (int)text.size()) << c.name;
        d.close(h, VLF_WRITE);
        std::string base(c.name, 1);
        void *rd = d.open(0, base.c_str());
        ASSERT_NE(rd, nullptr) << c.name;
        EXPECT_EQ(d.slurp(rd, 700), text) << c.name; // cut to what was written
        d.close(rd, 0);
    }
    EXPECT_EQ(d.open(0, "missing"), nullptr);
    // A reader keeps the file from deletion; opened and closed unwritten, it empties.
    void *rd = d.open(0, "a");
    EXPECT_EQ(((namefct)op(d.ops, VLDRV_DELETE))(nullptr, "a"), 4);
    d.close(rd, 0);
    d.close(d.open(VLF_WRITE, "a"), VLF_WRITE);
    rd = d.open(0, "a");
    EXPECT_EQ(d.slurp(rd, 10), "");
    d.close(rd, 0);
    EXPECT_EQ(((movefct)op(d.ops, VLDRV_MOVE))(nullptr, "b", "b"), 0);
    EXPECT_EQ(((movefct)op(d.ops, VLDRV_MOVE))(nullptr, "b", "c"), 0);
    rd = d.open(0, "c");
    EXPECT_EQ(d.slurp(rd, 4096).substr(0, 1), "b");
    d.close(rd, 0);
    EXPECT_EQ(((namefct)op(d.ops, VLDRV_DELETE))(nullptr, "b"), 1);
    EXPECT_EQ(((namefct)op(d.ops, VLDRV_DELETE))(nullptr, "*"), 0);
    EXPECT_EQ(d.open(0, "c"), nullptr);
}

TEST_F(JobsMemfiles, ReadersWaitForTheWriterAndAllGoOn)
{
    driver d{vljobs_shmem_ops};
    void *w = d.open(VLF_WRITE, "held");
    ASSERT_EQ(d.write(w, "first,", 6), 6); // the writer holds the file now
    std::string seen[4];
    std::vector<std::thread> readers;
    for (std::string &s : seen)
        readers.emplace_back([&d, &s] {
            void *r = d.open(0, "held");
            s = d.slurp(r, 3);
            d.close(r, 0);
        });
    ASSERT_EQ(d.write(w, "second", 6), 6);
    d.close(w, VLF_WRITE);
    for (std::thread &t : readers)
        t.join();
    for (const std::string &s : seen)
        EXPECT_EQ(s, "first,second"); // never a part: reading starts after the close
    EXPECT_EQ(((namefct)op(d.ops, VLDRV_DELETE))(nullptr, "held"), 0);
}

} // namespace
