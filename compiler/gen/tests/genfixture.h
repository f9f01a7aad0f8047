/*
 * Test support for the code generator: a Vorla source compiled from a
 * string (parse, generate, write), loaded into a started runtime and run
 * with run parameters, its default output and error streams sent to files
 * of a fresh temporary directory. Tests compare the compile result and
 * messages, the run status, the exit code and the text printed.
 */
#ifndef VORLA_GEN_TEST_GENFIXTURE_H
#define VORLA_GEN_TEST_GENFIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "front.h"
#include "trnm_rt.h"
#include "vcgen.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"

namespace gentest {

struct Result {
    int rc = -1;          /* 0 compiled; 1 syntax error; 2 semantic error */
    std::string msgs;     /* compile messages, one line each */
    std::vector<int> numbers, lines; /* message numbers and their lines */
    std::string info;     /* the identifier block */
    int status = -1;      /* run status (0 normal end) */
    int exitcode = -1;
    std::string out, err; /* what the run printed */
};

inline std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

/* Parses and generates; *w receives the program when rc is 0. */
inline Result compile(const std::string &src, const vc_genopts &o, bimwriter **w)
{
    Result r;
    vf_diag d;
    vf_unit u;
    *w = nullptr;
    r.rc = vf_parse_text("t.vrl", src.data(), src.size(), vf_file_reader(), &d, &u);
    if (r.rc == 0)
        r.rc = vc_generate(&u, &o, &d, w, &r.info);
    for (const vf_msg &m : d.msgs) {
        r.msgs += vf_msg_line(&d, &m);
        r.numbers.push_back(m.number);
        r.lines.push_back(m.line);
    }
    vf_unit_free(&u);
    return r;
}

class GenTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/gentest_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(TRNMinit(), 0);
    }
    void TearDown() override
    {
        TRNMfinish();
        for (const std::string &f : made)
            unlink(f.c_str());
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    /* Compile and, when that succeeds, run with the parameters. */
    Result run(const std::string &src, const char *params = "", vc_genopts o = {})
    {
        bimwriter *w = nullptr;
        Result r = compile(src, o, &w);
        if (r.rc != 0)
            return r;
        /* fresh names for every run: the runtime may keep a default stream open */
        std::string n = std::to_string(++runs);
        std::string bim = dir + "/m" + n + ".bim", out = dir + "/out" + n + ".txt",
                    err = dir + "/err" + n + ".txt";
        made.insert(made.end(), {bim, out, err});
        bimwopts wo = {};
        EXPECT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0) << bimw_error(w);
        bimw_destroy(w);
        EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str()), 0);
        EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, err.c_str()), 0);
        TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
        if (m) {
            r.status = TRNMrunmod(m, &r.exitcode, params);
            TRNMunloadmod(m);
        }
        TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
        TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
        r.out = slurp(out);
        r.err = slurp(err);
        EXPECT_NE(m, nullptr) << r.err;
        return r;
    }

    /* The output of a model that must compile and end normally. */
    std::string output(const std::string &src, const char *params = "", vc_genopts o = {})
    {
        Result r = run(src, params, o);
        EXPECT_EQ(r.rc, 0) << r.msgs << "\n" << src;
        EXPECT_EQ(r.status, 0) << r.err << "\n" << src;
        return r.out;
    }

    std::string dir;
    std::vector<std::string> made;
    int runs = 0;
};

/* A model around a body of statements. */
inline std::string model(const std::string &body)
{
    return "model t\n" + body + "\nend-model\n";
}

} // namespace gentest

#endif
