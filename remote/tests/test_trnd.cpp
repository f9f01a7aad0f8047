// The remote launcher library from a host program: router uses, instances
// connected by "rcmd" and through trnmsrv on 127.0.0.1, the refusals of
// bad connection strings, no thread left after the last shutdown.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/rprocs.h"
#include "trnd.h"

using namespace rtest;

namespace {

int threads(void)
{
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    while (d && readdir(d))
        n++;
    if (d)
        closedir(d);
    return n - 2;
}

} // namespace

TEST(RemoteTrnd, RouterUsesAreCountedAndNoThreadIsLeft)
{
    int before = threads();
    int count = 0, interval = 0;
    TRNDgetkeepalive(nullptr, &count, &interval);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(interval, 60);
    ASSERT_EQ(TRNDstart(), 0);
    ASSERT_EQ(TRNDstart(), 0);
    EXPECT_GT(threads(), before);
    TRNDshutdown();
    EXPECT_EQ(TRNDsetkeepalive(nullptr, 3, 20), 0); // still running
    TRNDgetkeepalive(nullptr, &count, &interval);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(interval, 20);
    TRNDshutdown();
    TRNDshutdown(); // nothing left to end
    EXPECT_EQ(threads(), before);
    EXPECT_EQ(TRNDsetkeepalive(nullptr, 3, 20), 1);
}

TEST(RemoteTrnd, SshTemplateCanBeSetAndReset)
{
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    EXPECT_STREQ(TRNDgetsshcmd(ctx), "trnmsrv -sshclt %h -p %p -kh %f");
    EXPECT_EQ(TRNDsetsshcmd(ctx, "mine %h"), 0);
    EXPECT_STREQ(TRNDgetsshcmd(ctx), "mine %h");
    EXPECT_EQ(TRNDsetsshcmd(ctx, nullptr), 0);
    EXPECT_STREQ(TRNDgetsshcmd(ctx), "trnmsrv -sshclt %h -p %p -kh %f");
    TRNDfinish(ctx);
}

TEST(RemoteTrnd, BadConnectionStringsAreRefusedWithTheirTexts)
{
    struct {
        const char *conn, *msg;
    } table[] = {
        {"a:b", "invalid connection string"},
        {"tsrv:host(", "wrong port number"},
        {"tsrv:host()", "wrong port number"},
        {"tssh:host(kh,x)", "wrong port number"},
        {"tsrv:", "host not found"},
        {"tssh: ", "host not found"},
        {"rcmd:sh -c 'printf \"fatal error.\\n\"'", "fatal error"},
        {"rcmd:sh -c 'printf \"two..\\n\"'", "two.."},
        {"rcmd:true", "connection lost"},
    };
    int before = threads();
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    for (auto &t : table) {
        char msg[256] = "x";
        EXPECT_EQ(TRNDconnect(ctx, t.conn, nullptr, nullptr, msg, sizeof msg), nullptr) << t.conn;
        EXPECT_STREQ(msg, t.msg) << t.conn;
    }
    char small[5];
    EXPECT_EQ(TRNDconnect(ctx, "a:b", nullptr, nullptr, small, sizeof small), nullptr);
    EXPECT_STREQ(small, "inva");
    EXPECT_EQ(TRNDconnect(ctx, "a:b", nullptr, nullptr, nullptr, 0), nullptr);
    TRNDfinish(ctx);
    // Every failed connect gave its router use back.
    EXPECT_EQ(threads(), before);
}

TEST(RemoteTrnd, InstancesByRcmdAndThroughTrnmsrv)
{
    std::string dir = scratch("rt-connect");
    std::string conf = dir + "/trnmsrv.conf";
    std::string cmd = "echo 'open sesame' | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs";
    ASSERT_EQ(system(cmd.c_str()), 0);
    int port = freeport();
    Proc srv = start(k_bin + "/trnmsrv", {"-f", conf, "-l", "127.0.0.1", "-p", std::to_string(port)},
                     dir);
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    ASSERT_NE(srv.out().find("listening on 127.0.0.1:"), std::string::npos) << srv.err();

    int before = threads();
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string rcmd = "rcmd:" + k_vorla + " -ra";
    trnd_instance *a = TRNDconnect(ctx, rcmd.c_str(), nullptr, nullptr, msg, sizeof msg);
    ASSERT_NE(a, nullptr) << msg;
    std::string tsrv = "tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesame";
    trnd_instance *b = TRNDconnect(ctx, tsrv.c_str(), nullptr, nullptr, msg, sizeof msg);
    ASSERT_NE(b, nullptr) << msg;
    EXPECT_EQ(TRNDgettrnd(a), ctx);
    EXPECT_EQ(TRNDconnected(a), 1);
    EXPECT_EQ(TRNDconnected(b), 1);
    EXPECT_GE(TRNDinstid(a), 1);
    EXPECT_NE(TRNDinstid(a), TRNDinstid(b));

    std::string wrong = "tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesamE";
    EXPECT_EQ(TRNDconnect(ctx, wrong.c_str(), nullptr, nullptr, msg, sizeof msg), nullptr);
    EXPECT_STREQ(msg, "incorrect password");

    TRNDdisconnect(a);
    EXPECT_EQ(TRNDconnected(b), 1);
    TRNDfinish(ctx); // disconnects b
    TRNDshutdown();
    TRNDshutdown();
    EXPECT_EQ(threads(), before);
    kill(srv.pid, SIGTERM);
    srv.wait();
}
