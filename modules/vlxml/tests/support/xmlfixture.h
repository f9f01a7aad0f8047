/*
 * Test support for the XML module: the code generator's fixture with
 * vlsystem and vlxml registered statically, models compiled once and run
 * many times with run parameters, files of the test's scratch directory,
 * and the outside oracles (xmllint, Python) run as commands.
 */
#ifndef VORLA_VLXML_TEST_FIXTURE_H
#define VORLA_VLXML_TEST_FIXTURE_H

#include "test_paths.h"
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../../../compiler/gen/tests/genfixture.h"

DSO_INIT vlsystem_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vlxml_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace xmltest {

/* The output of a command and its exit status. */
struct Cmd {
    int status = -1;
    std::string out;
};

inline Cmd run_cmd(const std::string &cmd)
{
    Cmd c;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return c;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        c.out.append(buf, n);
    int st = pclose(p);
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return c;
}

/* A path as one word of a shell command. */
inline std::string q(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

inline std::string support_dir()
{
    return std::string(VORLA_SOURCE_DIR) + "/modules/vlxml/tests/support";
}

inline std::string data_dir()
{
    return std::string(VORLA_SOURCE_DIR) + "/modules/vlxml/tests/data";
}

class XmlTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vlsystem", vlsystem_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlxml", vlxml_init), 0);
    }
    void TearDown() override
    {
        if (model)
            TRNMunloadmod(model);
        model = nullptr;
        GenTest::TearDown();
    }

    std::string file(const std::string &name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
    static void write_file(const std::string &f, const std::string &bytes)
    {
        std::ofstream(f, std::ios::binary) << bytes;
    }

    /* Compiles src once; run_loaded then runs it with parameters. */
    void load_model(const std::string &src)
    {
        bimwriter *w = nullptr;
        gentest::Result r = gentest::compile(src, vc_genopts{}, &w);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        std::string bim = file("model.bim");
        bimwopts wo = {};
        ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0);
        bimw_destroy(w);
        model = TRNMloadmod(bim.c_str(), nullptr);
        ASSERT_NE(model, nullptr);
    }

    gentest::Result run_loaded(const std::string &params)
    {
        gentest::Result r;
        std::string n = std::to_string(++runs);
        std::string out = dir + "/rout" + n + ".txt", err = dir + "/rerr" + n + ".txt";
        TRNMsetdefstream(model, VLF_WRITE, out.c_str());
        TRNMsetdefstream(model, VLF_ERROR, err.c_str());
        r.status = TRNMrunmod(model, &r.exitcode, params.c_str());
        TRNMsetdefstream(model, VLF_WRITE, nullptr);
        TRNMsetdefstream(model, VLF_ERROR, nullptr);
        r.out = gentest::slurp(out);
        r.err = gentest::slurp(err);
        unlink(out.c_str());
        unlink(err.c_str());
        return r;
    }

    TRNMmodel *model = nullptr;
};

/* A model that uses the module around a body of statements. */
inline std::string xmlmodel(const std::string &body)
{
    return "model t\nuses \"vlxml\"\n" + body + "\nend-model\n";
}

} // namespace xmltest

#endif
