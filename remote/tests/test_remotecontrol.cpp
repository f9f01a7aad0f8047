// Control of remote models and instances: runtime settings given to one
// model on an instance apply to that model's runs only; the long form of
// load hands its four texts to the loader here and on an instance; the
// module's settings conntmpl, distverb and keepalive; an instance whose
// model detached ends when that model's run ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "rprocs.h"

using namespace rtest;

namespace {

/* Prints one third with the run's real format and that format. */
const char *k_third = "model third\nwriteln(1/3, \" \", getparam(\"realfmt\"))\nend-model\n";

void compile(const std::string &dir, const char *name, const std::string &text)
{
    writefile(dir + "/" + name + ".vrl", text);
    int status;
    Proc c = vorla({"-c", std::string(name) + ".vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
}

std::string master(const std::string &body)
{
    return "model master\nuses \"vljobs\"\n"
           "declarations\n  I: Vorla\n  R1, R2, L: Model\nend-declarations\n" +
           body + "end-model\n";
}

const char *k_connect = "if connect(I, \"\") <> 0 then writeln(\"no connection\"); exit(1) end-if\n";

TEST(RemoteControl, SettingsOfARemoteModelApplyToItsRunsOnly)
{
    std::string dir = scratch("rc-settings");
    compile(dir, "third", k_third);
    writefile(dir + "/master.vrl",
              master(std::string(k_connect) +
                     "load(I, R1, \"third.bim\")\nload(I, R2, \"third.bim\")\n"
                     "setcontrol(R1, \"realfmt\", \"%.3f\")\n"
                     "forall(k in 1..2) do\n"
                     "  run(R1)\n  waitfor(EVENT_END)\n  dropnextevent\n"
                     "end-do\n"
                     "run(R2)\nwaitfor(EVENT_END)\ndropnextevent\n"
                     "writeln(\"done\")\n"));
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "0.333 %.3f\n0.333 %.3f\n0.333333 %g\ndone\n") << m.err();

    /* Refused settings: the instance's explanation is relayed and the
     * master's run stops there. */
    struct Case {
        const char *name, *value, *why;
    } cases[] = {
        {"nosuch", "1", "Unknown setting."},
        {"modelname", "x", "Unknown setting."}, // read only
        {"zerotol", "abc", "Invalid value."},
        {"autofinal", "maybe", "Invalid value."},
    };
    for (const Case &c : cases) {
        writefile(dir + "/bad.vrl",
                  master(std::string(k_connect) + "load(I, R1, \"third.bim\")\n" +
                         "setcontrol(R1, \"" + c.name + "\", \"" + c.value + "\")\n"
                         "writeln(\"not reached\")\n"));
        Proc b = vorla({"bad.vrl"}, dir, &status);
        EXPECT_NE(status, 0) << c.name;
        EXPECT_EQ(b.out().find("not reached"), std::string::npos) << c.name;
        EXPECT_NE(b.err().find(std::string("] ") + c.why), std::string::npos) << c.name << "\n"
                                                                               << b.err();
    }
}

TEST(RemoteControl, LongLoadHandsItsTextsToTheLoaderHereAndThere)
{
    std::string dir = scratch("rc-load7");
    compile(dir, "third", k_third);
    writefile(dir + "/master.vrl",
              master(std::string(k_connect) +
                     "load(L, \"third.bim\", \"\", \"\", \"\", \"\")\n"
                     "load(I, R1, \"third.bim\", \"\", \"\", \"\", \"\")\n"
                     "run(L)\nwaitfor(EVENT_END)\ndropnextevent\n"
                     "run(R1)\nwaitfor(EVENT_END)\ndropnextevent\n"
                     "writeln(getstatus(L), \" \", getstatus(R1))\n"));
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "0.333333 %g\n0.333333 %g\n0 0\n") << m.err();

    EXPECT_EQ(m.err().find("ignored"), std::string::npos) << m.err();

    /* The reader flags reach the loader: unknown ones are named in its
     * warning, here and on the instance, and the model loads. */
    for (const char *where : {"L, ", "I, R1, "}) {
        writefile(dir + "/flags.vrl",
                  master(std::string(k_connect) + "load(" + where +
                         "\"third.bim\", \"qz\", \"\", \"\", \"\")\n"
                         "writeln(\"loaded\")\n"));
        Proc f = vorla({"flags.vrl"}, dir, &status);
        EXPECT_EQ(status, 0) << where << f.err();
        EXPECT_EQ(f.out(), "loaded\n") << where;
        EXPECT_NE(f.err().find("qz' ignored"), std::string::npos) << where << "\n" << f.err();
    }
}

TEST(RemoteControl, ConnectionTemplateTraceLevelAndKeepalive)
{
    std::string dir = scratch("rc-params");
    writefile(dir + "/master.vrl",
              master("writeln(getparam(\"conntmpl\"), \" \", getparam(\"keepalive\"))\n"
                     "setparam(\"conntmpl\", \"rcmd:vorla -ra\")\n"
                     "writeln(getparam(\"conntmpl\"))\n"
                     "setparam(\"keepalive\", \"3/10\")\n"
                     "writeln(getparam(\"keepalive\"))\n"
                     "setparam(\"conntmpl\", \"rcmd:%h -ra\")\n"
                     "setparam(\"distverb\", 4)\n"
                     "writeln(\"connect \", connect(I, \"vorla\"))\n"
                     "setparam(\"distverb\", 1)\n"
                     "writeln(getparam(\"keepalive\"))\n"
                     "setparam(\"keepalive\", \"2/60\")\n"
                     "writeln(\"not reached\")\n"));
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_NE(status, 0);
    // Without "%h" the template is the default again; a pair can be set
    // while the router holds no link, not once an instance is attached.
    EXPECT_EQ(m.out(), "tsrv:%h 2/60\ntsrv:%h\n3/10\nconnect 0\n3/10\n") << m.err();
    EXPECT_NE(m.err().find("Connecting to <vorla -ra>"), std::string::npos) << m.err();
    EXPECT_NE(m.err().find("JOBS: Invalid keepalive settings."), std::string::npos) << m.err();

    for (const char *bad : {"5", "5/", "/5", "5/x", "5/6x", ""}) {
        writefile(dir + "/ka.vrl", master(std::string("setparam(\"keepalive\", \"") + bad +
                                          "\")\nwriteln(\"not reached\")\n"));
        Proc k = vorla({"ka.vrl"}, dir, &status);
        EXPECT_NE(status, 0) << bad;
        EXPECT_EQ(k.out(), "") << bad;
        EXPECT_NE(k.err().find("JOBS: Invalid keepalive settings."), std::string::npos)
            << bad << "\n"
            << k.err();
    }
    writefile(dir + "/verb.vrl", master("writeln(getparam(\"distverb\"))\n"));
    Proc v = vorla({"verb.vrl"}, dir, &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(v.err().find("`distverb' cannot be read"), std::string::npos) << v.err();
}

/* A process has ended when it is gone or a zombie. */
bool ended(int pid)
{
    if (kill(pid, 0) != 0)
        return true;
    std::string stat = readfile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

TEST(RemoteControl, AnInstanceWhoseModelDetachedEndsWithThatModel)
{
    std::string dir = scratch("rc-detach");
    compile(dir, "sub",
            "model sub\nuses \"vljobs\"\ndetach\n"
            "fopen(\"after.txt\", F_OUTPUT)\nwriteln(\"went on \", getparam(\"nodenumber\"))\n"
            "fclose(F_OUTPUT)\nend-model\n");
    writefile(dir + "/wrap.sh", "echo $$ > inst.pid\nexec '" + k_vorla + "' -ra\n");
    writefile(dir + "/master.vrl",
              master("if connect(I, \"rcmd:/bin/sh wrap.sh\") <> 0 then exit(1) end-if\n"
                     "setdefstream(I, \"null:\", \"null:\", \"null:\")\n"
                     "load(I, R1, \"sub.bim\")\n"
                     "setdefstream(R1, \"null:\", \"null:\", \"null:\")\n"
                     "run(R1)\nwaitfor(EVENT_END)\n"
                     "writeln(\"status \", getstatus(R1))\n"));
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "status -4\n") << m.err();
    ASSERT_TRUE(waitfile(dir + "/after.txt", 240000)) << m.err();
    for (int t = 0; t < 600 && readfile(dir + "/after.txt").empty(); t++)
        usleep(100000);
    EXPECT_EQ(readfile(dir + "/after.txt"), "went on 0\n");
    int pid = atoi(readfile(dir + "/inst.pid").c_str());
    ASSERT_GT(pid, 0);
    bool gone = false;
    for (int t = 0; t < 2400 && !(gone = ended(pid)); t++)
        usleep(100000);
    EXPECT_TRUE(gone) << "the instance still runs after its detached model ended";
    if (!gone)
        kill(pid, SIGKILL);
}

} // namespace

namespace {

/* A remote model reads (or writes) a memory file of the master while the
 * master holds it: the request waits on the master's node until the file
 * is let go, then gets what the holder left, and nothing else waits
 * meanwhile. An instance that dies while its request waits leaves the file
 * usable. */
const char *k_reader = "model reader\nuses \"vljobs\"\n"
                       "declarations\n  s: string\nend-declarations\n"
                       "send(3, 0)\n"
                       "fopen(\"rmt:[0]shmem:buf\", F_INPUT)\nread(s)\nfclose(F_INPUT)\n"
                       "fopen(\"rmt:[0]got.txt\", F_OUTPUT)\nwrite(s)\nfclose(F_OUTPUT)\n"
                       "end-model\n";

const char *k_writer = "model writer\nuses \"vljobs\"\n"
                       "send(3, 0)\n"
                       "fopen(\"rmt:[0]shmem:buf\", F_OUTPUT)\nwrite(\"fresh\")\nfclose(F_OUTPUT)\n"
                       "end-model\n";

/* The master holds buf (writing, or reading) while the remote model asks
 * for it, waits `seconds` (the request that follows the model's event
 * takes milliseconds; the end of the run ends the wait too), then lets it
 * go. */
std::string holder(const char *sub, bool writing, const std::string &between, int seconds)
{
    std::string take = writing ? "fopen(\"shmem:buf\", F_OUTPUT)\nwrite(\"partone\")\nfflush\n"
                               : "fopen(\"shmem:buf\", F_OUTPUT)\nwrite(\"stale\")\n"
                                 "fclose(F_OUTPUT)\n"
                                 "fopen(\"shmem:buf\", F_INPUT)\nread(s)\n";
    std::string release = writing ? "write(\"parttwo\")\nfclose(F_OUTPUT)\n" : "fclose(F_INPUT)\n";
    return std::string("model master\nuses \"vljobs\"\n"
                       "declarations\n  I: Vorla\n  R: Model\n  s: string\nend-declarations\n"
                       "if connect(I, \"\") <> 0 then exit(1) end-if\n"
                       "load(I, R, \"") + sub + ".bim\")\n" + take +
           "run(R)\nwaitfor(3)\ndropnextevent\n" + between + "wait(" + std::to_string(seconds) +
           ")\n" + release +
           "waitfor(EVENT_END)\n"
           "writeln(\"status \", getstatus(R))\n"
           "fopen(\"shmem:buf\", F_INPUT)\nread(s)\nfclose(F_INPUT)\n"
           "writeln(\"buf \", s)\nend-model\n";
}

TEST(RemoteFiles, RequestsOnAHeldMemoryFileWaitForItsRelease)
{
    std::string dir = scratch("rf-parked");
    compile(dir, "reader", k_reader);
    compile(dir, "writer", k_writer);
    int status;
    writefile(dir + "/m1.vrl", holder("reader", true, "", 1));
    Proc m1 = vorla({"m1.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m1.err();
    EXPECT_EQ(m1.out(), "status 0\nbuf partoneparttwo\n") << m1.err();
    EXPECT_EQ(readfile(dir + "/got.txt"), "partoneparttwo") << m1.err();

    writefile(dir + "/m2.vrl", holder("writer", false, "", 1));
    Proc m2 = vorla({"m2.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m2.err();
    EXPECT_EQ(m2.out(), "status 0\nbuf fresh\n") << m2.err();
}

TEST(RemoteFiles, AnInstanceLostWhileItsRequestWaitsLeavesTheFileUsable)
{
    std::string dir = scratch("rf-lost");
    compile(dir, "reader", k_reader);
    writefile(dir + "/m.vrl",
              holder("reader", true, "fopen(\"ready.flag\", F_OUTPUT)\nfclose(F_OUTPUT)\n", 3));
    Proc m = start(k_vorla, {"m.vrl"}, dir);
    ASSERT_GT(m.pid, 0);
    ASSERT_TRUE(waitfile(dir + "/ready.flag", 240000, m)) << m.err();
    usleep(500000); // the read request is on its way and waits
    std::vector<int> kids = children(m.pid);
    ASSERT_EQ(kids.size(), 1u);
    kill(kids[0], SIGKILL);
    EXPECT_EQ(m.wait(), 0) << m.err();
    EXPECT_EQ(m.out(), "status -3\nbuf partoneparttwo\n") << m.err();
    EXPECT_FALSE(exists(dir + "/got.txt"));
}

} // namespace
