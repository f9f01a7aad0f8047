// The launcher login: HMAC-MD5 against Python's hmac on the RFC 2202
// vectors and on the login's own answer; our client against a launcher
// written in Python from the protocol (bare password request, settings in
// their order); a master running a submodel on an instance started by
// trnmsrv after a password login, whose settings file keeps no password;
// a wrong password refused, and its message shows the password masked.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <stdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rprocs.h"
#include "vljobs_hmac.h"

using namespace rtest;

namespace {

std::string unhex(const std::string &h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += (char)strtol(h.substr(i, 2).c_str(), nullptr, 16);
    return out;
}

std::string hexof(const std::string &s)
{
    return vljobs_hex((const unsigned char *)s.data(), s.size());
}

std::string python_hmac(const std::string &key, const std::string &data)
{
    std::string cmd = "python3 -c 'import hmac,hashlib,sys; print(hmac.new(bytes.fromhex(sys.argv[1]),"
                      " bytes.fromhex(sys.argv[2]), hashlib.md5).hexdigest())' " +
                      hexof(key) + " " + (data.empty() ? "''" : hexof(data));
    FILE *p = popen(cmd.c_str(), "r");
    char buf[64] = "";
    if (p) {
        if (!fgets(buf, sizeof buf, p))
            buf[0] = 0;
        pclose(p);
    }
    std::string s = buf;
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

std::string ours(const std::string &key, const std::string &data)
{
    unsigned char out[16];
    vljobs_hmac_md5((const unsigned char *)key.data(), key.size(),
                    (const unsigned char *)data.data(), data.size(), out);
    return vljobs_hex(out, 16);
}

TEST(RemoteLogin, HmacMatchesPythonOnTheRfc2202Vectors)
{
    std::string k25;
    for (int i = 1; i <= 25; i++)
        k25 += (char)i;
    struct {
        std::string key, data, digest;
    } cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {k25, std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
        {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ours(c.key, c.data), c.digest);
        EXPECT_EQ(python_hmac(c.key, c.data), c.digest);
    }
    /* The login's answer: keyed by the challenge over context, two bytes
     * of the challenge (by the lengths modulo 16) and the password. */
    std::string challenge = unhex("00112233445566778899aabbccddeeff");
    std::string line = vljobs_passline((const unsigned char *)challenge.data(), "tarnel", "s3cr3t");
    EXPECT_EQ(line, "PASS " + python_hmac(challenge, "tarnel6666s3cr3t") + "\n");
}

const char *k_sub = "model sub\nuses \"vljobs\"\nparameters\n  K = 1\nend-parameters\n"
                    "send(2, K * 10)\nend-model\n";

std::string master(const std::string &conn)
{
    return "model master\nuses \"vljobs\"\n"
           "declarations\n  I: Vorla\n  M: Model\n  ev: Event\nend-declarations\n"
           "r := connect(I, \"" + conn + "\")\n"
           "writeln(\"connect \", r)\n"
           "if r = 0 then\n"
           "  load(I, M, \"rmt:sub.bim\")\n  run(M, \"K=4\")\n"
           "  waitfor(2)\n  ev := getnextevent\n"
           "  writeln(\"value \", getvalue(ev))\n"
           "end-if\nend-model\n";
}

void prepare(const std::string &dir)
{
    writefile(dir + "/sub.vrl", k_sub);
    int status;
    Proc c = vorla({"-c", "sub.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
}

TEST(RemoteLogin, ClientAgainstAPythonLauncher)
{
    std::string dir = scratch("rl-python");
    prepare(dir);
    std::string script = std::string(VORLA_SOURCE_DIR) + "/remote/tests/py_launcher.py";
    Proc py = start("/usr/bin/python3", {script, dir + "/port", dir + "/log", "jobs", "pa55"}, dir);
    ASSERT_TRUE(waitfile(dir + "/port", 30000, py));
    std::string port = readfile(dir + "/port");
    for (int i = 0; i < 3000 && (port.empty() || port.back() != '\n'); i++) {
        usleep(10000);
        port = readfile(dir + "/port");
    }
    ASSERT_FALSE(port.empty());
    ASSERT_EQ(port.back(), '\n') << "the launcher's port file never got its line's end";
    port.pop_back();
    writefile(dir + "/master.vrl",
              master("tsrv:127.0.0.1( " + port + ")/jobs/pa55|alpha=1|beta=two"));
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "connect 0\nvalue 40\n") << m.err();
    std::string log = readfile(dir + "/log");
    EXPECT_EQ(log.substr(0, log.find("PASS ")), "USE jobs\nHASH\n");
    EXPECT_NE(log.find("\nalpha=1\nbeta=two\nSTART\n"), std::string::npos) << log;
    py.wait(30000);
}

TEST(RemoteLogin, TrnmsrvStartsAnInstanceAfterAPasswordLogin)
{
    std::string dir = scratch("rl-trnmsrv");
    prepare(dir);
    std::string conf = dir + "/trnmsrv.conf";
    std::string cmd = "echo 'open sesame' | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string stored = readfile(conf);
    EXPECT_EQ(stored.find("sesame"), std::string::npos) << stored;
    EXPECT_NE(stored.find("jobs.salt="), std::string::npos) << stored;
    EXPECT_NE(stored.find("jobs.key="), std::string::npos) << stored;
    int port = freeport();
    Proc srv = start(k_bin + "/trnmsrv",
                     {"-f", conf, "-w", dir, "-l", "127.0.0.1", "-p", std::to_string(port)},
                     dir + "");
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    ASSERT_NE(srv.out().find("listening on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << srv.err();
    std::string mdir = dir + "/m";
    mkdir(mdir.c_str(), 0700);
    prepare(mdir);
    writefile(mdir + "/master.vrl",
              master("tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesame"));
    int status;
    Proc m = vorla({"master.vrl"}, mdir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "connect 0\nvalue 40\n") << m.err();

    writefile(mdir + "/master.vrl",
              master("tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesamE"));
    Proc bad = vorla({"master.vrl"}, mdir, &status);
    EXPECT_EQ(bad.out(), "connect 1\n") << bad.err();
    EXPECT_NE(bad.err().find("incorrect password"), std::string::npos) << bad.err();
    /* the failure names the connection with its password masked */
    EXPECT_EQ((bad.out() + bad.err()).find("sesamE"), std::string::npos) << bad.err();
    EXPECT_NE(bad.err().find("`tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/****'"),
              std::string::npos)
        << bad.err();
    writefile(mdir + "/master.vrl",
              master("tsrv:127.0.0.1(" + std::to_string(port) + ")/nosuch/x"));
    Proc unknown = vorla({"master.vrl"}, mdir, &status);
    EXPECT_EQ(unknown.out(), "connect 1\n") << unknown.err();
    EXPECT_NE(unknown.err().find("unknown context"), std::string::npos) << unknown.err();
    kill(srv.pid, SIGTERM);
    srv.wait(10000);
}

} // namespace
