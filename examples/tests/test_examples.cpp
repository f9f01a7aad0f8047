/*
 * The example models of examples/: each NAME.vrl must parse without a
 * message, compile, and its run must print exactly NAME.out and end
 * normally. The compile and run are checked once the code generator is in
 * place (a generator that reports nothing and gives no program is taken as
 * not there yet, and that part is skipped); a model that does not compile
 * fails with the generator's messages. Models run in examples/, where
 * their data files are named (data/...). A model with a NAME.sh beside
 * it needs a peer, a display or the vorla command: that script runs it
 * (a CTest case of its own), and it is left out here.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "front.h"
#include "trnm_rt.h"
#include "vcgen.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"

namespace {

std::string examples_dir()
{
    return std::string(VORLA_SOURCE_DIR) + "/examples";
}

std::vector<std::string> example_names()
{
    std::vector<std::string> names;
    DIR *d = opendir(examples_dir().c_str());
    if (!d)
        return names;
    while (struct dirent64 *e = readdir64(d)) { /* 64-bit offsets: 32-bit readdir fails on them */
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".vrl") == 0) {
            std::string base = n.substr(0, n.size() - 4);
            if (access((examples_dir() + "/" + base + ".sh").c_str(), F_OK) != 0)
                names.push_back(base);
        }
    }
    closedir(d);
    return names;
}

std::string read_file(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

std::string messages(const vf_diag &d)
{
    std::string s;
    for (const vf_msg &m : d.msgs)
        s += vf_msg_line(&d, &m);
    return s;
}

class Example : public ::testing::TestWithParam<std::string> {
  protected:
    std::string dir;
    char cwd[4096];
    void SetUp() override
    {
        char tmpl[] = "/tmp/examples_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(examples_dir().c_str()), 0);
    }
    void TearDown() override
    {
        (void)!chdir(cwd);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
};

/* Loads the compiled model from memory and runs it with its output and
 * errors sent to files; the run's status, exit value and texts. */
struct RunResult {
    int status = -1, exitcode = -1;
    std::string out, err;
};

RunResult run_bim(const std::string &dir, const unsigned char *bim, size_t len)
{
    RunResult r;
    std::string outp = dir + "/out.txt", errp = dir + "/err.txt";
    EXPECT_EQ(TRNMinit(), 0);
    TRNMsetdefstream(nullptr, VLF_WRITE, outp.c_str());
    TRNMsetdefstream(nullptr, VLF_ERROR, errp.c_str());
    char name[64];
    snprintf(name, sizeof name, "mem:%#lx/%u", (unsigned long)(uintptr_t)bim, (unsigned)len);
    TRNMmodel *m = TRNMloadmod(name, nullptr);
    if (m) {
        r.status = TRNMrunmod(m, &r.exitcode, nullptr);
        TRNMunloadmod(m);
    }
    TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
    TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
    TRNMfinish();
    r.out = read_file(outp);
    r.err = read_file(errp);
    return r;
}

TEST_P(Example, ParsesCompilesAndPrintsItsOutput)
{
    std::string base = examples_dir() + "/" + GetParam();
    std::string source = base + ".vrl";
    vf_diag d;
    vf_unit u;
    int rc = vf_parse_file(source.c_str(), vf_file_reader(), &d, &u);
    EXPECT_EQ(rc, 0) << messages(d);
    EXPECT_TRUE(d.msgs.empty()) << messages(d);
    std::string expected = read_file(base + ".out");
    EXPECT_FALSE(expected.empty()) << "no " << base << ".out";

    vc_genopts o = {};
    o.source = source.c_str();
    bimwriter *w = nullptr;
    std::string info;
    int g = rc == 0 ? vc_generate(&u, &o, &d, &w, &info) : 1;
    vf_unit_free(&u);
    ASSERT_EQ(g, 0) << messages(d);
    ASSERT_NE(w, nullptr);
    bimwopts wo = {};
    unsigned char *bim = nullptr;
    size_t len = 0;
    ASSERT_EQ(bimw_write(w, &wo, &bim, &len), 0) << bimw_error(w);
    bimw_destroy(w);

    RunResult r = run_bim(dir, bim, len);
    free(bim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_EQ(r.out, expected) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Models, Example, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

} // namespace
