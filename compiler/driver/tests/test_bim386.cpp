/*
 * Compiled models of the 32-bit build (bim386/, see its README.md): files
 * that the 32-bit build of the project before the native port wrote, with
 * what that build printed when it ran them. Two checks per case of
 * bim386/cases.tsv:
 *
 * - the file loads and runs in this build with the same standard output,
 *   standard error and exit status, byte for byte (`vorla NAME.bim PARAMS`;
 *   a self-running case as the runner with the file appended behind the
 *   markers; signed and encrypted files with the fixture's test keys);
 * - the case's source compiles here (`vorla -c`) to the same file, apart
 *   from the compile time: header words 3 (day) and 4 (milliseconds), the
 *   check word that sums them (the rest of its sum must agree) and the
 *   digest that ends the file (which must be right for each file).
 *
 * VORLA_BIM386_BUILD names another build directory whose bin/vorla and
 * bin/SelfRunVorla are run, and VORLA_BIM386_EMU a command (words split at
 * spaces) put in front of each: so the harness itself is checked against
 * the 32-bit build under a user-mode emulator.
 */

#include "test_paths.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "mc_support.h"
#include "vlbimfmt.h"

using namespace mct;

namespace {

const std::string k_fixture = std::string(VORLA_SOURCE_DIR) + "/compiler/driver/tests/bim386";

std::string build_dir()
{
    const char *b = getenv("VORLA_BIM386_BUILD");
    return b && *b ? b : VORLA_BINARY_DIR;
}

std::vector<std::string> emulator()
{
    std::vector<std::string> words;
    const char *e = getenv("VORLA_BIM386_EMU");
    std::istringstream in(e ? e : "");
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct Case {
    std::string name, kind, letters, source;
    std::vector<std::string> files, params;
};

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t e = s.find(sep, at);
        parts.push_back(s.substr(at, e == std::string::npos ? std::string::npos : e - at));
        if (e == std::string::npos)
            return parts;
        at = e + 1;
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const std::string &line : split(slurp(k_fixture + "/cases.tsv"), '\n')) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = split(line, '\t');
        if (f.size() < 5)
            continue;
        Case c;
        c.name = f[0];
        c.kind = f[1];
        c.letters = f[2] == "-" ? "" : f[2];
        c.source = f[3];
        if (f[4] != "-")
            c.files = split(f[4], ',');
        c.params.assign(f.begin() + 5, f.end());
        all.push_back(c);
    }
    return all;
}

/* Test messages name the case, not its bytes. */
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

bool sealed(const Case &c)
{
    return c.kind == "signed" || c.kind == "encrypted" || c.kind == "sealed";
}

struct Result {
    int status = -1; /* exit code, 128 + signal number when killed */
    std::string out, err;
};

/* Runs argv (the emulator's words in front) in dir with exactly env, stdin
 * /dev/null, stdout and stderr into files of outdir. */
Result run(std::vector<std::string> argv, const std::string &dir,
           const std::vector<std::string> &env, const std::string &outdir)
{
    std::vector<std::string> emu = emulator();
    argv.insert(argv.begin(), emu.begin(), emu.end());
    Result res;
    std::string outf = outdir + "/.stdout", errf = outdir + "/.stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<char *> av, ev;
    for (std::string &a : argv)
        av.push_back((char *)a.c_str());
    av.push_back(nullptr);
    for (const std::string &e : env)
        ev.push_back((char *)e.c_str());
    ev.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        res.err = std::string("cannot start ") + av[0] + ": " + strerror(rc);
        return res;
    }
    int ws = 0;
    if (waitpid(pid, &ws, 0) == pid) {
        if (WIFEXITED(ws))
            res.status = WEXITSTATUS(ws);
        else if (WIFSIGNALED(ws))
            res.status = 128 + WTERMSIG(ws);
    }
    res.out = slurp(outf);
    res.err = slurp(errf);
    return res;
}

bool copy_file(const std::string &from, const std::string &to, mode_t mode = 0644)
{
    bool ok = false;
    std::string bytes = slurp(from, &ok);
    if (!ok)
        return false;
    spit(to, bytes);
    return chmod(to.c_str(), mode) == 0;
}

std::string base_name(const std::string &p)
{
    size_t s = p.rfind('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}

std::string dir_name(const std::string &p)
{
    size_t s = p.rfind('/');
    return s == std::string::npos ? "." : p.substr(0, s);
}

/* ---- Comparing compiled files apart from the compile time ------------------ */

uint32_t word(const std::string &f, size_t i)
{
    uint32_t w;
    memcpy(&w, f.data() + 4 * i, 4);
    return w;
}

/* "" when the digest that ends an unsigned, unencrypted format 6 file is
 * right: MD5 over the bytes before it, the masking key when masked, then
 * the row of the compile milliseconds. */
std::string digest_problem(const std::string &f)
{
    uint32_t h[BIM_HDRWORDS];
    memcpy(h, f.data(), sizeof h);
    vlmd5 m;
    vlmd5_init(&m);
    vlmd5_update(&m, (const unsigned char *)f.data(), f.size() - BIM_DIGEST_SIZE);
    unsigned char key[BIM_MASKLEN];
    bim_maskkey(bim_maskseed(h[BIMH_CHECK], h[BIMH_DAY], h[BIMH_MS]), key);
    unsigned char d[BIM_DIGEST_SIZE];
    bim_digest_finish(&m, (h[BIMH_FLAGS] & BIMF_MASKED) ? BIM_MASKLEN : 0, key, h[BIMH_MS], d);
    if (memcmp(d, f.data() + f.size() - BIM_DIGEST_SIZE, BIM_DIGEST_SIZE) != 0)
        return "wrong digest";
    return "";
}

std::string format6_problem(const std::string &f)
{
    if (f.size() < 4 * BIM_HDRWORDS + 4 + BIM_DIGEST_SIZE || word(f, BIMH_MAGIC) != BIM_MAGIC)
        return "not a compiled model in this machine's byte order";
    if (word(f, BIMH_FORMAT) / 1000 != 6)
        return "not format 6";
    if (word(f, BIMH_FLAGS) & (BIMF_SIGNED | BIMF_ENCRYPTED))
        return "signed or encrypted";
    uint32_t h[BIM_HDRWORDS];
    memcpy(h, f.data(), sizeof h);
    if (h[BIMH_CHECK] != bim_checkword(h))
        return "wrong check word";
    return digest_problem(f);
}

/* "" when got is want apart from the compile time, else what differs. */
std::string bim_difference(const std::string &want, const std::string &got)
{
    std::string p = format6_problem(want);
    if (!p.empty())
        return "the fixture's file: " + p;
    p = format6_problem(got);
    if (!p.empty())
        return "the compiled file: " + p;
    if (want.size() != got.size())
        return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    for (int i = 0; i < BIM_HDRWORDS; i++) {
        if (i == BIMH_DAY || i == BIMH_MS)
            continue;
        uint32_t a = word(want, i), b = word(got, i);
        if (i == BIMH_CHECK) { /* the check word less the time it sums */
            a -= word(want, BIMH_DAY) + word(want, BIMH_MS);
            b -= word(got, BIMH_DAY) + word(got, BIMH_MS);
        }
        if (a != b) {
            char buf[96];
            snprintf(buf, sizeof buf, "header word %d: %#x and %#x", i, a, b);
            return buf;
        }
    }
    size_t end = want.size() - BIM_DIGEST_SIZE;
    for (size_t i = 4 * BIM_HDRWORDS; i < end; i++)
        if (want[i] != got[i]) {
            char buf[96];
            snprintf(buf, sizeof buf, "byte %zu (of %zu): %#x and %#x", i, want.size(),
                     (unsigned char)want[i], (unsigned char)got[i]);
            return buf;
        }
    return "";
}

/* ---- The cases ---------------------------------------------------------------- */

class Bim386 : public ::testing::TestWithParam<Case> {};

TEST_P(Bim386, RunsAsThe32BitBuildRanIt)
{
    const Case &c = GetParam();
    Scratch tmp;
    std::string rundir = tmp.path("run");
    mkdir(rundir.c_str(), 0755);
    rundir += "/" + c.name;
    ASSERT_EQ(mkdir(rundir.c_str(), 0755), 0);
    for (const std::string &f : c.files)
        ASSERT_TRUE(copy_file(std::string(VORLA_SOURCE_DIR) + "/" + f, rundir + "/" + base_name(f))) << f;
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin", "HOME=" + rundir,
                                    "TMPDIR=" + rundir};
    if (sealed(c)) {
        for (const char *k : {"signer.pem", "signer.pub", "reader.pem", "reader.pub"})
            ASSERT_TRUE(copy_file(k_fixture + "/keys/" + k, rundir + "/" + k, 0600)) << k;
        spit(rundir + "/vlssl.conf",
             "sign_key = " + rundir + "/signer.pem\ntrusted_keys = " + rundir +
                 "/signer.pub\nencrypt_keys = " + rundir + "/reader.pub\ndecrypt_key = " +
                 rundir + "/reader.pem\n");
        env.push_back("VLSSL_SETTINGS=" + rundir + "/vlssl.conf");
    }
    bool ok = false;
    std::string bim = slurp(k_fixture + "/" + c.name + ".bim", &ok);
    ASSERT_TRUE(ok) << "no " << c.name << ".bim in the fixture";
    ASSERT_GE(bim.size(), 4u * BIM_HDRWORDS);
    uint32_t seal = word(bim, BIMH_FLAGS) & (BIMF_SIGNED | BIMF_ENCRYPTED);
    EXPECT_EQ(seal, c.kind == "signed"      ? BIMF_SIGNED
                    : c.kind == "encrypted" ? BIMF_ENCRYPTED
                    : c.kind == "sealed"    ? BIMF_SIGNED | BIMF_ENCRYPTED
                                            : 0u)
        << "the file is not sealed as its kind says";
    std::vector<std::string> argv;
    if (c.kind == "selfrun") {
        std::string runner = slurp(build_dir() + "/bin/SelfRunVorla", &ok);
        ASSERT_TRUE(ok) << "no " << build_dir() << "/bin/SelfRunVorla";
        std::string image = runner;
        for (int i = 0; i < 10; i++)
            image += "FILLERS";
        image += bim;
        spit(rundir + "/" + c.name, image);
        ASSERT_EQ(chmod((rundir + "/" + c.name).c_str(), 0755), 0);
        argv.push_back("./" + c.name);
    } else {
        spit(rundir + "/" + c.name + ".bim", bim);
        argv.push_back(build_dir() + "/bin/vorla");
        argv.push_back(c.name + ".bim");
        argv.insert(argv.end(), c.params.begin(), c.params.end());
    }
    Result r = run(argv, rundir, env, tmp.dir);
    std::string base = k_fixture + "/" + c.name;
    EXPECT_EQ(r.status, atoi(slurp(base + ".status").c_str())) << r.err;
    EXPECT_EQ(r.out, slurp(base + ".out"));
    EXPECT_EQ(r.err, slurp(base + ".err"));
}

/* Sealed files hold a random content key and padding: of them only the run
 * is compared (their sources are compiled in plain cases too). */
std::vector<Case> compiled_cases()
{
    std::vector<Case> plain;
    for (const Case &c : cases())
        if (!sealed(c))
            plain.push_back(c);
    return plain;
}

class Bim386Compile : public ::testing::TestWithParam<Case> {};

TEST_P(Bim386Compile, ToTheSameFileApartFromTheCompileTime)
{
    const Case &c = GetParam();
    Scratch tmp;
    std::string out = tmp.path(c.name + ".bim");
    std::vector<std::string> argv = {build_dir() + "/bin/vorla", "-c"};
    if (!c.letters.empty())
        argv.push_back(c.letters);
    for (const std::string &a : {base_name(c.source), std::string("-o"), out})
        argv.push_back(a);
    Result r = run(argv, std::string(VORLA_SOURCE_DIR) + "/" + dir_name(c.source),
                   {"LC_ALL=C", "PATH=/usr/bin:/bin", "HOME=" + tmp.dir, "TMPDIR=" + tmp.dir},
                   tmp.dir);
    ASSERT_EQ(r.status, 0) << r.err;
    bool ok = false;
    std::string got = slurp(out, &ok);
    ASSERT_TRUE(ok) << r.err;
    EXPECT_EQ(bim_difference(slurp(k_fixture + "/" + c.name + ".bim"), got), "");
}

std::string case_name(const ::testing::TestParamInfo<Case> &i)
{
    return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(Fixture, Bim386, ::testing::ValuesIn(cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Fixture, Bim386Compile, ::testing::ValuesIn(compiled_cases()), case_name);

/* The comparison itself: a file equals itself, and another compile time
 * (with its check word and digest made again) is no difference; any other
 * byte is. */
TEST(Bim386Compare, OnlyTheCompileTimeIsLeftOut)
{
    bool ok = false;
    std::string f = slurp(k_fixture + "/loops.bim", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(bim_difference(f, f), "");
    auto retime = [](std::string g, uint32_t day, uint32_t ms) {
        uint32_t h[BIM_HDRWORDS];
        memcpy(h, g.data(), sizeof h);
        uint32_t seed = h[BIMH_CHECK] - h[BIMH_DAY] - h[BIMH_MS];
        h[BIMH_DAY] = day;
        h[BIMH_MS] = ms;
        h[BIMH_CHECK] = seed + day + ms;
        memcpy(&g[0], h, sizeof h);
        vlmd5 m;
        vlmd5_init(&m);
        vlmd5_update(&m, (const unsigned char *)g.data(), g.size() - BIM_DIGEST_SIZE);
        unsigned char key[BIM_MASKLEN];
        bim_maskkey(seed, key);
        unsigned char d[BIM_DIGEST_SIZE];
        bim_digest_finish(&m, (h[BIMH_FLAGS] & BIMF_MASKED) ? BIM_MASKLEN : 0, key, ms, d);
        memcpy(&g[g.size() - BIM_DIGEST_SIZE], d, BIM_DIGEST_SIZE);
        return g;
    };
    std::string later = retime(f, word(f, BIMH_DAY) + 400, 12345677);
    EXPECT_NE(later, f);
    EXPECT_EQ(bim_difference(f, later), "");

    std::string stale = later; /* the time changed, the digest left as it was */
    memcpy(&stale[stale.size() - BIM_DIGEST_SIZE], f.data() + f.size() - BIM_DIGEST_SIZE,
           BIM_DIGEST_SIZE);
    EXPECT_EQ(bim_difference(f, stale), "the compiled file: wrong digest");

    std::string body = f; /* one byte of the body, digest made again */
    body[4 * BIM_HDRWORDS + 1] ^= 0x20;
    body = retime(body, word(f, BIMH_DAY), word(f, BIMH_MS));
    EXPECT_NE(bim_difference(f, body).find("byte 65"), std::string::npos)
        << bim_difference(f, body);

    std::string hdr = f; /* a header word other than the time */
    uint32_t h[BIM_HDRWORDS];
    memcpy(h, hdr.data(), sizeof h);
    h[BIMH_NSYMS] += 1;
    h[BIMH_CHECK] = bim_checkword(h);
    memcpy(&hdr[0], h, sizeof h);
    hdr = retime(hdr, h[BIMH_DAY], h[BIMH_MS]);
    EXPECT_NE(bim_difference(f, hdr).find("header word 12"), std::string::npos)
        << bim_difference(f, hdr);

    EXPECT_NE(bim_difference(f, f.substr(0, f.size() - 4)), "");
}

} // namespace
