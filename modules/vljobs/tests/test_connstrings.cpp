// Connection strings of the "tsrv" and "tssh" drivers and the command
// splitting of "rcmd": ports, contexts, passwords, settings and the
// known-hosts file in either order, and the refusals.
#include <gtest/gtest.h>
#include <string.h>

#include "vljobs_conn.h"

namespace {

struct Tsrv {
    const char *text, *host, *port, *context, *password, *settings;
};

TEST(JobsConnStrings, TsrvForms)
{
    const Tsrv cases[] = {
        {"host", "host", "2513", "tarnel", "", ""},
        {"host( 2600)/ctx/pw|a=1|b=2", "host", "2600", "ctx", "pw", "a=1|b=2"},
        {"host//pw", "host", "2513", "tarnel", "", ""},
        {"host/ctx", "host", "2513", "ctx", "", ""},
        {"10.0.0.1(99)", "10.0.0.1", "99", "tarnel", "", ""},
    };
    for (const Tsrv &c : cases) {
        std::string host, port, ctx, pw, set;
        const char *why = nullptr;
        ASSERT_EQ(vljobs_parsetsrv(c.text, &host, &port, &ctx, &pw, &set, &why), 0) << c.text;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(ctx, c.context) << c.text;
        EXPECT_EQ(pw, c.password) << c.text;
        /* messages and traces show the string with its password masked */
        std::string shown = vljobs_maskpassword(c.text);
        if (*c.password) {
            EXPECT_EQ(shown.find(c.password), std::string::npos) << shown;
        }
        EXPECT_EQ(shown.compare(0, strlen(c.host), c.host), 0) << shown;
        EXPECT_EQ(set, c.settings) << c.text;
    }
    const char *bad[][2] = {{"host()", "wrong port number"},   {"host(12", "wrong port number"},
                            {"host(1x)", "wrong port number"}, {"/ctx", "host not found"},
                            {"(2513)", "host not found"}};
    for (auto &b : bad) {
        std::string host, port, ctx, pw, set;
        const char *why = nullptr;
        EXPECT_EQ(vljobs_parsetsrv(b[0], &host, &port, &ctx, &pw, &set, &why), -1) << b[0];
        EXPECT_STREQ(why, b[1]) << b[0];
    }
}

TEST(JobsConnStrings, PasswordMaskedWhereverItStands)
{
    const char *cases[][2] = {
        {"10.77.0.26(2513)/jobs/Secret99wrong", "10.77.0.26(2513)/jobs/****"},
        {"host/ctx/pw|a=1|b=2", "host/ctx/****|a=1|b=2"},
        {"host//pw", "host//****"},
        {"h(22,/root/kh)/ctx/pw", "h(22,/root/kh)/ctx/****"},
        {"h(/a/b/c)/ctx/p/w/x", "h(/a/b/c)/ctx/****"},
        {"h/ctx/pw(22)", "h/ctx/****"},
        {"h(12/ctx/pw", "h(12/ctx/****"},
        {"host/ctx", "host/ctx"},
        {"host/ctx/", "host/ctx/"},
        {"host", "host"},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(vljobs_maskpassword(c[0]), c[1]) << c[0];
}

TEST(JobsConnStrings, SshParenthesisInEitherOrder)
{
    const char *cases[][4] = {{"h(22,kh)/c", "22", "kh", "h/c"},
                              {"h(kh,22)", "22", "kh", "h"},
                              {"h(kh)", "", "kh", "h"},
                              {"h( 22)|x=1", "22", "", "h|x=1"},
                              {"h", "", "", "h"}};
    for (auto &c : cases) {
        std::string text = c[0], port, kh;
        ASSERT_EQ(vljobs_sshparens(&text, &port, &kh), 0) << c[0];
        EXPECT_EQ(port, c[1]) << c[0];
        EXPECT_EQ(kh, c[2]) << c[0];
        EXPECT_EQ(text, c[3]) << c[0];
    }
    for (const char *b : {"h(a,b)", "h()", "h(22,)", "h(22"}) {
        std::string text = b, port, kh;
        EXPECT_EQ(vljobs_sshparens(&text, &port, &kh), -1) << b;
    }
}

TEST(JobsConnStrings, CommandsAreSplitWithoutAShell)
{
    std::vector<std::string> argv;
    ASSERT_EQ(vljobs_splitcommand("vorla -ra", &argv), 0);
    EXPECT_EQ(argv, (std::vector<std::string>{"vorla", "-ra"}));
    ASSERT_EQ(vljobs_splitcommand("a 'b c' \"d\\\"e\" f\\ g $(rm) ;x", &argv), 0);
    EXPECT_EQ(argv, (std::vector<std::string>{"a", "b c", "d\"e", "f g", "$(rm)", ";x"}));
    EXPECT_EQ(vljobs_splitcommand("a 'open", &argv), -1);
    EXPECT_EQ(vljobs_splitcommand("   ", &argv), -1);
}

} // namespace
