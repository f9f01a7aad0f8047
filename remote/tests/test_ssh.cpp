// A "tssh" connection: the test starts an sshd on 127.0.0.1 with a
// throwaway host key and client key; the master's ssh template runs
// trnmsrv as ssh client, whose far end (trnmsrv -stdio through sshd) takes
// the password login and starts `vorla -ra`; the submodel's result comes
// back as in a local run; the instance, started in another directory,
// reads the compiled submodel from the master through "rmt:". An unknown
// host key is refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rprocs.h"

using namespace rtest;

namespace {

bool listening(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, (struct sockaddr *)&a, sizeof a) == 0;
    close(s);
    return ok;
}

std::string sh(const std::string &cmd)
{
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

TEST(RemoteSsh, TsshConnectionThroughAnSshdOfTheTest)
{
    if (!exists("/usr/sbin/sshd") || geteuid() != 0)
        GTEST_SKIP() << "needs /usr/sbin/sshd (openssh-server) and root";
    std::string dir = scratch("rs-ssh");
    ASSERT_EQ(system(("ssh-keygen -q -t ed25519 -N '' -f " + dir + "/hostkey && "
                      "ssh-keygen -q -t ed25519 -N '' -f " + dir + "/clientkey && "
                      "cp " + dir + "/clientkey.pub " + dir + "/authorized_keys && "
                      "mkdir -p /run/sshd").c_str()),
              0);
    int port = freeport();
    writefile(dir + "/sshd_config",
              "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + dir +
                  "/hostkey\nAuthorizedKeysFile " + dir + "/authorized_keys\nPidFile " + dir +
                  "/sshd.pid\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                  "UsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\n"
                  "PubkeyAuthentication yes\nLogLevel ERROR\n");
    std::string hostpub = readfile(dir + "/hostkey.pub");
    writefile(dir + "/known_hosts", "[127.0.0.1]:" + std::to_string(port) + " " + hostpub);
    writefile(dir + "/other_hosts", "[127.0.0.1]:" + std::to_string(port) + " " +
                                        readfile(dir + "/clientkey.pub"));
    Proc sshd = start("/usr/sbin/sshd", {"-D", "-e", "-f", dir + "/sshd_config"}, dir);
    for (int i = 0; i < 200 && !listening(port); i++)
        usleep(50000);
    ASSERT_TRUE(listening(port)) << sshd.err();

    std::string conf = dir + "/trnmsrv.conf";
    writefile(conf, "jobs.command=" + k_vorla + " -ra\n");
    ASSERT_EQ(system(("echo 'by ssh' | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs").c_str()),
              0);
    writefile(dir + "/sub.vrl", "model sub\nuses \"vljobs\"\nparameters\n  K = 1\nend-parameters\n"
                                "send(2, K * 10)\nend-model\n");
    int status;
    Proc c = vorla({"-c", "sub.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    std::string tmpl = k_bin + "/trnmsrv -sshclt %h -p %p -kh %f -i " + dir + "/clientkey -r '" +
                       k_bin + "/trnmsrv -stdio -f " + conf + "'";
    auto master = [&](const std::string &kh) {
        return "model master\nuses \"vljobs\"\n"
               "declarations\n  I: Vorla\n  M: Model\n  ev: Event\nend-declarations\n"
               "setparam(\"sshcmd\", \"" + tmpl + "\")\n"
               "r := connect(I, \"tssh:127.0.0.1(" + std::to_string(port) + "," + kh +
               ")/jobs/by ssh\")\n"
               "writeln(\"connect \", r)\n"
               "if r = 0 then\n  load(I, M, \"rmt:sub.bim\")\n  run(M, \"K=4\")\n"
               "  waitfor(2)\n  ev := getnextevent\n  writeln(\"value \", getvalue(ev))\n"
               "end-if\nend-model\n";
    };
    writefile(dir + "/master.vrl", master("known_hosts"));
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "connect 0\nvalue 40\n") << m.err();

    writefile(dir + "/master.vrl", master("other_hosts"));
    Proc bad = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(bad.out(), "connect 1\n") << bad.err();
    kill(sshd.pid, SIGTERM);
    sshd.wait(10000);
    (void)sh;
}

} // namespace
