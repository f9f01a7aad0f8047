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
