/*
 * The optimizer's log and the model's streams: a MIP whose search runs
 * CBC's small searches inside it prints nothing on the process's standard
 * output, with or without `trns_verbose`; without it the model's output
 * holds only the model's own lines, with it the search's log arrives
 * through the run's output between the lines written before and after the
 * optimisation, its closing line once.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "subsearchdata.h"
#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsLog : public TrnsFileTest {
  protected:
    /* The run of a model and what it wrote on the process's standard
     * output. */
    gentest::Result run_capturing(const std::string &src, std::string *stdout_text)
    {
        std::string f = file("stdout");
        fflush(stdout);
        int saved = dup(1), fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        dup2(fd, 1);
        close(fd);
        gentest::Result r = run(src);
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        *stdout_text = slurp_file(f);
        return r;
    }
};

size_t count_of(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

TEST_F(VltrnsLog, SmallSearchesPrintNothingAndTheAskedLogComesInOrder)
{
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        std::string text;
        gentest::Result r = run_capturing(
            trnsmodel(std::string("declarations\n  x: array(0..39) of mpvar\nend-declarations\n") +
                      k_subsearch_rows + (verbose ? "setparam(\"trns_verbose\", true)\n" : "") +
                      "writeln(\"before\")\n"
                      "maximize(" + k_subsearch_obj + ")\n"
                      "writeln(\"after \", getobjval)\n"),
            &text);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(text, "") << "nothing on the process's standard output";
        EXPECT_EQ(count_of(r.out + r.err, "Cbc0"), 0u) << r.out << r.err;
        if (!verbose) {
            EXPECT_EQ(r.out, "before\nafter 594\n");  /* 594: the cbc command line's optimum */
            continue;
        }
        size_t before = r.out.find("before\n"), done = r.out.find("Search completed - best objective"),
               after = r.out.find("after 594\n");
        ASSERT_NE(done, std::string::npos) << r.out;
        EXPECT_EQ(count_of(r.out, "Search completed"), 1u) << r.out;
        EXPECT_EQ(before, 0u) << r.out;
        EXPECT_LT(done, after) << r.out;
        EXPECT_EQ(after + 10, r.out.size()) << r.out;
    }
}

} // namespace
