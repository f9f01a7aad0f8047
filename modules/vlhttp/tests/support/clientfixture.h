/*
 * Test support for the HTTP client: the code generator's fixture with the
 * jobs, text, HTTP, TLS and compression modules registered statically,
 * helper servers started on free 127.0.0.1 ports (Python handlers of the
 * test, a CONNECT proxy, nginx) and stopped by their process ids, and
 * client models run to their end.
 */
#ifndef VORLA_VLHTTP_CLIENT_FIXTURE_H
#define VORLA_VLHTTP_CLIENT_FIXTURE_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "httpfixture.h"

DSO_INIT zlib_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace httptest {

/* The bytes of the handlers' large body. */
inline std::string big(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += (char)((i * 7) % 251);
    return s;
}

class ClientTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vljobs", vljobs_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlsystem", vlsystem_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlhttp", vlhttp_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlssl", vlssl_init), 0);
        ASSERT_EQ(TRNMregstatdso("zlib", zlib_init), 0);
    }
    void TearDown() override
    {
        for (pid_t p : helpers) {
            kill(p, SIGTERM);
            waitpid(p, nullptr, 0);
        }
        GenTest::TearDown();
    }
    std::string file(const std::string &name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
    /* Starts a helper (argv after the port file) and waits for the port
     * it writes into that file; 0 when it did not start. */
    int helper(const std::vector<std::string> &argv, const std::string &portname)
    {
        std::string portfile = file(portname);
        unlink(portfile.c_str());
        pid_t p = fork();
        if (p == 0) {
            std::vector<char *> a;
            for (const std::string &s : argv)
                a.push_back((char *)s.c_str());
            a.push_back(nullptr);
            execvp(a[0], a.data());
            _exit(127);
        }
        if (p < 0)
            return 0;
        helpers.push_back(p);
        for (int i = 0; i < 600; i++) {
            std::string s = gentest::slurp(portfile);
            if (!s.empty())
                return atoi(s.c_str());
            if (waitpid(p, nullptr, WNOHANG) == p) {
                helpers.pop_back();
                return 0;
            }
            usleep(50000);
        }
        return 0;
    }
    /* A free port of 127.0.0.1 (bound, read and released). */
    static int free_port()
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        int port = 0;
        if (bind(fd, (struct sockaddr *)&sa, sizeof sa) == 0 &&
            getsockname(fd, (struct sockaddr *)&sa, &len) == 0)
            port = ntohs(sa.sin_port);
        close(fd);
        return port;
    }
    /* Starts a helper that listens on port; true once it accepts. */
    bool helper_on(const std::vector<std::string> &argv, int port)
    {
        pid_t p = fork();
        if (p == 0) {
            std::vector<char *> a;
            for (const std::string &s : argv)
                a.push_back((char *)s.c_str());
            a.push_back(nullptr);
            execvp(a[0], a.data());
            _exit(127);
        }
        if (p < 0)
            return false;
        helpers.push_back(p);
        for (int i = 0; i < 600; i++) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            struct sockaddr_in sa = {};
            sa.sin_family = AF_INET;
            sa.sin_port = htons((uint16_t)port);
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool up = connect(fd, (struct sockaddr *)&sa, sizeof sa) == 0;
            close(fd);
            if (up)
                return true;
            if (waitpid(p, nullptr, WNOHANG) == p) {
                helpers.pop_back();
                return false;
            }
            usleep(50000);
        }
        return false;
    }
    int pyserver(const std::vector<std::string> &extra = {})
    {
        std::string pf = "py" + std::to_string(helpers.size()) + ".port";
        std::vector<std::string> argv = {"python3", support_dir() + "/cltsrv.py", dir + "/" + pf};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return helper(argv, pf);
    }
    std::string base(int port)
    {
        return "http://127.0.0.1:" + std::to_string(port);
    }
    /* A model around the statements, with the modules and BASE, DIR. */
    static std::string client(const std::string &body, const std::string &decls = "")
    {
        return "model c\nuses \"vlhttp\", \"vljobs\", \"vlsystem\"\nparameters\n  BASE = \"\"\n"
               "  DIR = \"\"\n  BASE2 = \"\"\nend-parameters\n" +
               (decls.empty() ? "" : "declarations\n" + decls + "\nend-declarations\n") + body +
               "\nend-model\n";
    }
    gentest::Result runc(const std::string &body, const std::string &b1,
                         const std::string &b2 = "", const std::string &decls = "")
    {
        std::string params = "BASE=\"" + b1 + "\",DIR=\"" + dir + "\",BASE2=\"" + b2 + "\"";
        return run(client(body, decls), params.c_str());
    }
    std::vector<pid_t> helpers;
};

} // namespace httptest

#endif
