// The remote launcher library's files on an instance's machine, long run
// parameters and orphaned models: against a stand-in instance in Python
// (trnd_fake_instance.py, which logs every message it gets, so the 2048-byte
// block rules are seen from outside) and against `vorla -ra`.
#include "test_paths.h"
#include <malloc.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "support/rprocs.h"
#include "support/trnd_events.h"
#include "trnd.h"

using namespace rtest;

namespace {

const std::string k_fake = std::string(VORLA_SOURCE_DIR) + "/remote/tests/trnd_fake_instance.py";

// What the stand-in wrote to its log since the last look.
struct PeerLog {
    std::string path;
    size_t seen = 0;
    std::string fresh()
    {
        std::string all = readfile(path);
        std::string part = all.size() > seen ? all.substr(seen) : "";
        seen = all.size();
        return part;
    }
};

struct Fake {
    trnd_context *ctx = nullptr;
    trnd_instance *inst = nullptr;
    PeerLog log;
    explicit Fake(const std::string &mode, const std::string &dir)
    {
        log.path = dir + "/peer.log";
        ctx = TRNDinit();
        char msg[256] = "";
        std::string conn = "rcmd:/usr/bin/python3 " + k_fake + " " + mode + " " + log.path;
        if (ctx)
            inst = TRNDconnect(ctx, conn.c_str(), nullptr, nullptr, msg, sizeof msg);
        EXPECT_NE(inst, nullptr) << msg;
        log.fresh(); // the default streams set on connect
    }
    ~Fake()
    {
        if (ctx)
            TRNDfinish(ctx);
        TRNDshutdown();
    }
};

// The stand-in's readable files hold byte i = i % 251.
std::string data_bytes(int from, int n)
{
    std::string s;
    for (int i = from; i < from + n; i++)
        s += (char)(i % 251);
    return s;
}

std::string read_some(trnd_rfile *f, int size, int *got)
{
    std::string buf((size_t)size, '\0');
    *got = TRNDfread(f, &buf[0], size);
    return *got > 0 ? buf.substr(0, (size_t)*got) : "";
}
} // namespace

// Writes leave in blocks of exactly 2048 bytes, the rest at a flush or
// close; a failing flush drops its block and a close after it sends no close
// request; opens refused by the instance give its text.
TEST(RemoteTrndFiles, WritesLeaveInBlocksOf2048AndRefusalsGiveTheInstancesText)
{
    std::string dir = scratch("rtf-write");
    Fake fk("files", dir);
    ASSERT_NE(fk.inst, nullptr);
    char msg[64], small[5];
    EXPECT_EQ(TRNDfopen(fk.inst, "refuse", 0, msg, sizeof msg), nullptr);
    EXPECT_STREQ(msg, "no such file here");
    EXPECT_EQ(TRNDfopen(fk.inst, "refuse", 0, small, sizeof small), nullptr);
    EXPECT_STREQ(small, "no s");
    EXPECT_EQ(TRNDfopen(nullptr, "x", 0, msg, sizeof msg), nullptr);
    EXPECT_STREQ(msg, "instance not connected");
    EXPECT_EQ(fk.log.fresh(), "open 0 refuse\nopen 0 refuse\n");

    std::string bytes(5000, 'w');
    trnd_rfile *f = TRNDfopen(fk.inst, "one.bin", 2, nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TRNDfwrite(f, bytes.data(), 2048), 2048);
    EXPECT_EQ(fk.log.fresh(), "open 2 one.bin\n"); // a full buffer waits
    EXPECT_EQ(TRNDfwrite(f, bytes.data(), 1), 1);
    EXPECT_EQ(fk.log.fresh(), "write 2048\n");
    EXPECT_EQ(TRNDfwrite(f, bytes.data(), 0), 0);
    EXPECT_EQ(TRNDfwrite(f, nullptr, 5), 0);
    EXPECT_EQ(TRNDfclose(f), 0);
    EXPECT_EQ(fk.log.fresh(), "write 1\nclose one.bin\n");

    f = TRNDfopen(fk.inst, "five.bin", 2, nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TRNDfwrite(f, bytes.data(), 5000), 5000);
    EXPECT_EQ(fk.log.fresh(), "open 2 five.bin\nwrite 2048\nwrite 2048\n");
    char c;
    EXPECT_EQ(TRNDfread(f, &c, 1), -1);
    EXPECT_EQ(TRNDfskip(f, 1), -1);
    EXPECT_EQ(TRNDfflush(f), 0);
    EXPECT_EQ(TRNDfflush(f), 0); // nothing buffered: nothing sent
    EXPECT_EQ(TRNDfclose(f), 0);
    EXPECT_EQ(fk.log.fresh(), "write 904\nclose five.bin\n");

    f = TRNDfopen(fk.inst, "nack", 2, nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TRNDfwrite(f, bytes.data(), 10), 10);
    EXPECT_EQ(TRNDfflush(f), 1);
    EXPECT_EQ(TRNDfflush(f), 0); // the refused block was dropped
    EXPECT_EQ(TRNDfwrite(f, bytes.data(), 5), 5);
    EXPECT_EQ(TRNDfclose(f), -1);
    EXPECT_EQ(fk.log.fresh(), "open 2 nack\nwrite 10\nwrite 5\n");
}

// Reads fetch a block at a time and hand out what is buffered first; skips
// within the buffer send nothing, others one request, and a stream that
// cannot skip is read and dropped instead; the end of the file is asked for
// once.
TEST(RemoteTrndFiles, ReadsTakeTheBufferFirstAndSkipsFallBackToReading)
{
    std::string dir = scratch("rtf-read");
    Fake fk("files", dir);
    ASSERT_NE(fk.inst, nullptr);
    trnd_rfile *f = TRNDfopen(fk.inst, "data.bin", 0, nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TRNDfwrite(f, "x", 1), -1);
    EXPECT_EQ(TRNDfflush(f), -1);
    int got;
    EXPECT_EQ(read_some(f, 10, &got), data_bytes(0, 10));
    EXPECT_EQ(TRNDfskip(f, 100), 0);
    EXPECT_EQ(fk.log.fresh(), "open 0 data.bin\nread\n");
    EXPECT_EQ(read_some(f, 3000, &got), data_bytes(110, 1938)); // the rest of the block
    EXPECT_EQ(fk.log.fresh(), "");
    EXPECT_EQ(read_some(f, 3, &got), data_bytes(2048, 3));
    EXPECT_EQ(TRNDfskip(f, 5000), 0);
    EXPECT_EQ(fk.log.fresh(), "read\nskip 2955\n");
    EXPECT_EQ(read_some(f, 10, &got), "");
    EXPECT_EQ(got, 0);
    EXPECT_EQ(read_some(f, 10, &got), "");
    EXPECT_EQ(got, 0);
    EXPECT_EQ(TRNDfskip(f, -1), -1);
    EXPECT_EQ(TRNDfclose(f), 0);
    EXPECT_EQ(fk.log.fresh(), "read\nclose data.bin\n");

    f = TRNDfopen(fk.inst, "pipe", 0, nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_some(f, 3, &got), data_bytes(0, 3));
    EXPECT_EQ(TRNDfskip(f, 3000), 0);
    EXPECT_EQ(read_some(f, 2, &got), data_bytes(3003, 2));
    EXPECT_EQ(TRNDfskip(f, 9000), 0); // past the end: stops there
    EXPECT_EQ(read_some(f, 2, &got), "");
    EXPECT_EQ(got, 0);
    EXPECT_EQ(TRNDfclose(f), 0);
    EXPECT_EQ(fk.log.fresh(), "open 0 pipe\nread\nskip 955\nread\nskip 7909\nread\nread\nclose pipe\n");
}

// A run message holds 2047 bytes at most: one byte more and the parameters
// go through the instance's memory file, written whole before the run
// message names it with their length.
TEST(RemoteTrndFiles, LongRunParametersGoThroughTheInstancesMemoryFile)
{
    std::string dir = scratch("rtf-parms");
    Fake fk("files", dir);
    ASSERT_NE(fk.inst, nullptr);
    trnd_model *m = TRNDloadmod(fk.inst, "any.bim");
    ASSERT_NE(m, nullptr);
    fk.log.fresh();
    std::string num = std::to_string(TRNDgetnumber(m));
    ASSERT_EQ(TRNDrunmod(m, "A=1"), 0);
    EXPECT_EQ(next_event(fk.ctx).cls, 1);
    std::string first = fk.log.fresh();
    std::string head = "run 0 " + num + " inline ";
    ASSERT_EQ(first.compare(0, head.size(), head), 0) << first;
    int fields = atoi(first.c_str() + head.size()) - 4; // "A=1" and its NUL

    std::string inline_parms(2046 - fields, 'p'); // a payload of 2047 bytes
    ASSERT_EQ(TRNDrunmod(m, inline_parms.c_str()), 0);
    EXPECT_EQ(next_event(fk.ctx).cls, 1);
    EXPECT_EQ(fk.log.fresh(), head + "2047\n");

    std::string name = "shmem:!parms-0-0-" + num; // remote id 0, local number
    struct Case {
        int length;
        std::string writes;
    } cases[] = {
        {2047 - fields, "write " + std::to_string(2048 - fields) + "\n"}, // 2048 bytes
        {5000, "write 2048\nwrite 2048\nwrite 905\n"},
    };
    for (const Case &c : cases) {
        std::string parms(c.length, 'q');
        parms[0] = 'Q';
        parms.back() = 'E';
        ASSERT_EQ(TRNDrunmod(m, parms.c_str()), 0);
        EXPECT_EQ(next_event(fk.ctx).cls, 1);
        EXPECT_EQ(fk.log.fresh(), "open 1073741891 " + name + "\n" + c.writes + "close " + name +
                                      "\nrun 0 " + num + " ref !parms-0-0-" +
                                      num + "/" + std::to_string(c.length + 1) + "\n");
        EXPECT_EQ(readfile(fk.log.path + ".parms"), parms + std::string(1, '\0'));
    }
    EXPECT_EQ(TRNDgetstatus(m), 0);
}

// On a real instance: a file written there through the library is on its
// disk, read back with a skip; a model's parameter of 3000 bytes reaches it.
TEST(RemoteTrndFiles, AnInstanceKeepsTheFilesWrittenAndItsModelGetsLongParameters)
{
    std::string dir = scratch("rtf-vorla");
    setenv("VORLA_RWPATH", dir.c_str(), 1);
    writefile(dir + "/lp.vrl", "model lp\nuses \"vljobs\"\nparameters\n  P = \"\"\nend-parameters\n"
                               "send(2, strlen(P))\nend-model\n");
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string rcmd = "rcmd:" + k_vorla + " -ra";
    trnd_instance *inst = TRNDconnect(ctx, rcmd.c_str(), nullptr, nullptr, msg, sizeof msg);
    ASSERT_NE(inst, nullptr) << msg;
    std::string made = dir + "/made.bin";
    std::string bytes = data_bytes(0, 6000);
    trnd_rfile *f = TRNDfopen(inst, made.c_str(), 2, msg, sizeof msg);
    ASSERT_NE(f, nullptr) << msg;
    EXPECT_EQ(TRNDfwrite(f, bytes.data(), 1000), 1000);
    EXPECT_EQ(TRNDfwrite(f, bytes.data() + 1000, 5000), 5000);
    EXPECT_EQ(TRNDfclose(f), 0);
    EXPECT_EQ(readfile(made), bytes);
    f = TRNDfopen(inst, made.c_str(), 0, msg, sizeof msg);
    ASSERT_NE(f, nullptr) << msg;
    int got;
    EXPECT_EQ(read_some(f, 100, &got), bytes.substr(0, 100));
    EXPECT_EQ(TRNDfskip(f, 2900), 0);
    std::string rest, part;
    while (!(part = read_some(f, 1000, &got)).empty())
        rest += part;
    EXPECT_EQ(got, 0);
    EXPECT_EQ(rest, bytes.substr(3000));
    EXPECT_EQ(TRNDfclose(f), 0);

    std::string bim = dir + "/lp.bim";
    ASSERT_EQ(TRNDcompmod(inst, "", (dir + "/lp.vrl").c_str(), bim.c_str(), ""), 0);
    trnd_model *m = TRNDloadmod(inst, bim.c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(TRNDrunmod(m, ("P=" + std::string(3000, 'z')).c_str()), 0);
    Ev e = next_event(ctx);
    EXPECT_EQ(e.cls, 2);
    EXPECT_EQ(e.value, 3000.0);
    e = next_event(ctx);
    EXPECT_EQ(e.cls, 1);
    EXPECT_EQ(e.value, 0.0);
    TRNDfinish(ctx);
    TRNDshutdown();
    unsetenv("VORLA_RWPATH");
}

// Two models run on an instance that is disconnected: both are orphaned.
// When the first run's answer comes, its record goes; an event that the
// instance then still sends on that model's stream must find no stream
// (the router answers it as unknown) rather than the freed record. Freed
// memory is scrambled here so that a use after the free cannot pass
// unnoticed; a hang is ended by the alarm. The stand-in ignores stop, so
// the disconnect first waits about 30 s for each model.
TEST(RemoteTrndFiles, AnOrphanedModelsEventStreamGoesBeforeItsRecord)
{
    std::string dir = scratch("rtf-orphan");
    mallopt(M_PERTURB, 0x5a);
    alarm(240);
    {
        Fake fk("orphan", dir);
        ASSERT_NE(fk.inst, nullptr);
        trnd_model *m1 = TRNDloadmod(fk.inst, "a.bim");
        trnd_model *m2 = TRNDloadmod(fk.inst, "b.bim");
        ASSERT_NE(m1, nullptr);
        ASSERT_NE(m2, nullptr);
        ASSERT_EQ(TRNDrunmod(m1, ""), 0);
        ASSERT_EQ(TRNDrunmod(m2, ""), 0);
        std::string runs;
        for (int i = 0; i < 400 && std::count(runs.begin(), runs.end(), '\n') < 2; i++) {
            usleep(25000);
            runs += fk.log.fresh();
        }
        ASSERT_EQ(std::count(runs.begin(), runs.end(), '\n'), 2) << runs;
        usleep(200000); // the event streams' announcements
        TRNDdisconnect(fk.inst);
        fk.inst = nullptr;
        EXPECT_EQ(fk.log.fresh(), "stray sent\nstray answered -1\n");
        EXPECT_EQ(TRNDqueueempty(fk.ctx), 1); // orphans end without an event
    }
    alarm(0);
    mallopt(M_PERTURB, 0);
}

// Files an instance asks the host for: a directory of VORLA_ROPATH is
// read but not written; a plain file skips, a skip of another size is
// refused, and so is a skip on a standard input that is no disk file; a
// file opened for writing with the delete flag is gone from its directory
// at once, one opened for reading with it stays.
TEST(RemoteTrndFiles, HostFilesHonourTheReadOnlyPathSkipsAndDeleteOnClose)
{
    std::string dir = scratch("rtf-hostfiles");
    std::string rw = dir + "/rw", ro = dir + "/ro", cwd = dir + "/cwd";
    for (const std::string &d : {rw, ro, cwd})
        ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    writefile(ro + "/ro.txt", "from ro");
    writefile(rw + "/data.txt", "0123456789");
    writefile(rw + "/keep.txt", "kept");
    setenv("VORLA_RWPATH", rw.c_str(), 1);
    setenv("VORLA_ROPATH", ro.c_str(), 1);
    // The working directory is offered too: one of its own.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    int saved_in = dup(0), p[2];
    ASSERT_EQ(pipe(p), 0);
    dup2(p[0], 0);
    close(p[0]);
    std::string log = dir + "/peer.log";
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string conn = "rcmd:/usr/bin/python3 " + k_fake + " asker " + log + " " + rw + " " + ro;
    trnd_instance *inst = TRNDconnect(ctx, conn.c_str(), nullptr, nullptr, msg, sizeof msg);
    EXPECT_NE(inst, nullptr) << msg;
    for (int i = 0; i < 400 && readfile(log).find("done") == std::string::npos; i++)
        usleep(25000);
    EXPECT_EQ(readfile(log), "ro_read 3\nro_data 3 from ro\nro_write -1\nskip_open 3\nskip 3\n"
                             "after_skip 3 456789\n"
                             "skip_short -1 Incorrect option (syncstream).\n"
                             "delete_write 3\ndelete_written 3\ndelete_read 3\nstdin 3\n"
                             "stdin_skip -1 Incorrect option (syncstream).\ndone\n");
    EXPECT_FALSE(exists(ro + "/ro2.txt"));
    EXPECT_FALSE(exists(rw + "/del.txt"));
    EXPECT_EQ(readfile(rw + "/keep.txt"), "kept");
    TRNDfinish(ctx);
    TRNDshutdown();
    close(p[1]);
    dup2(saved_in, 0);
    close(saved_in);
    EXPECT_EQ(chdir(here), 0);
    unsetenv("VORLA_RWPATH");
    unsetenv("VORLA_ROPATH");
}
