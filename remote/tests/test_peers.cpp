// A hostile instance (a Python peer with its own framing) asks the master's
// node for callbacks it was never handed, a descriptor beyond the standard
// streams, files outside the offered directories (also through a link),
// an overlong system-information request and a delete outside, and
// answers the master's commands with oversized texts full of terminal
// controls and forged lines. It gets refusals, nothing outside changes,
// and the master prints the peer's texts escaped and bounded.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "rprocs.h"

using namespace rtest;

namespace {

std::map<std::string, int> results(const std::string &text)
{
    std::map<std::string, int> m;
    std::istringstream in(text);
    std::string name;
    int status;
    while (in >> name) {
        if (name == "done") {
            m[name] = 1;
            break;
        }
        in >> status;
        m[name] = status;
    }
    return m;
}

TEST(RemotePeers, HostileInstanceGetsRefusalsAndChangesNothing)
{
    std::string top = scratch("rp-hostile"), dir = top + "/work";
    mkdir(dir.c_str(), 0700);
    writefile(top + "/secret.txt", "secret\n");
    writefile(top + "/victim.txt", "victim\n");
    ASSERT_EQ(symlink((top + "/secret.txt").c_str(), (dir + "/link.txt").c_str()), 0);
    std::string peer = std::string(VORLA_SOURCE_DIR) + "/remote/tests/hostile_peer.sh";
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  M: Model\n  s: string\nend-declarations\n"
              "writeln(\"connect \", connect(I, \"rcmd:/bin/sh " + peer + " " + dir +
                  "/results.txt\"))\n"
              "s := getsysinfo(I)\n"
              "writeln(\"sysinfo \", strlen(s))\n"
              "load(I, M, \"none.bim\")\n"
              "writeln(\"not reached\")\n"
              "end-model\n");
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    std::string out = m.out(), err = m.err();
    EXPECT_NE(out.find("connect 0\n"), std::string::npos) << out << err;
    std::map<std::string, int> r = results(readfile(dir + "/results.txt"));
    ASSERT_EQ(r["done"], 1) << readfile(dir + "/results.txt") << err;
    for (const char *refused : {"cb", "sysfd5", "outside_read", "outside_write", "absolute",
                                "link_read", "delete_outside"})
        EXPECT_EQ(r[refused], -1) << refused;
    EXPECT_EQ(r["sysinfo_long"], 3);
    EXPECT_EQ(r["inside"], 3);
    EXPECT_EQ(r["inside_write"], 3);
    EXPECT_EQ(r["inside_close"], 3);
    EXPECT_EQ(readfile(dir + "/inside.txt"), "written by the peer\n");
    /* Moves: both names must be inside the restrictions; the result code
     * tells which one was refused. */
    EXPECT_EQ(r["move_out"], -1);
    EXPECT_EQ(r["move_out_code"], 2);
    EXPECT_EQ(r["move_in"], -1);
    EXPECT_EQ(r["move_in_code"], 1);
    EXPECT_EQ(r["move_short"], -1);
    EXPECT_EQ(r["move_there"], 3);
    EXPECT_EQ(r["move_back"], 3);
    EXPECT_FALSE(exists(top + "/moved.txt"));
    EXPECT_FALSE(exists(dir + "/stolen.txt"));
    EXPECT_FALSE(exists(dir + "/inside2.txt"));
    EXPECT_FALSE(exists(top + "/created.txt"));
    EXPECT_EQ(readfile(top + "/victim.txt"), "victim\n");
    /* The oversized answer is cut to what the master keeps of a text. */
    size_t at = out.find("sysinfo ");
    ASSERT_NE(at, std::string::npos) << out << err;
    EXPECT_LE(atoi(out.c_str() + at + 8), 255);
    /* The refusal text arrives escaped: no terminal control, no forged line. */
    EXPECT_NE(err.find("JOBS: [1] no such model\\x1b[2J\\x0aJOBS: forged line\\x07"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find("not reached"), std::string::npos);
}

} // namespace
