/*
 * Test support for the core built-ins called directly: a model in the
 * list, a run context on it with a stack of 64 cells and run memory, cell
 * pushes of each kind, and capture of what a call prints on the current
 * output stream (a named memory block of the model, read back through an
 * input stream) or on the error descriptor.
 */
#ifndef VORLA_TEST_BIFIXTURE_H
#define VORLA_TEST_BIFIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "modelfixture.h"
#include "vlbiserv.h"
#include "vlopcodes.h"
#include "vlstream.h"

namespace bitest {

using modeltest::capture_stderr;

#define BI_NCELLS 64

class BiTest : public ::testing::Test {
  protected:
    TRNMmodel *m = nullptr;
    TRNMcontext *ctx = nullptr;
    alignas(8) unsigned char room[sizeof(TRNMcontext) + VLTMPCTX_CELLS * sizeof(vlcell) + 64];
    vlcell cells[BI_NCELLS];
    int input_open = 0;

    void SetUp() override
    {
        ASSERT_EQ(TRNMinit(), 0);
        m = modeltest::make_model("bi");
        ASSERT_NE(m, nullptr);
        ctx = (TRNMcontext *)room;
        vlinitctx(ctx, m);
        ctx->base = ctx->top = cells;
        ctx->limit = cells + BI_NCELLS - 1;
        vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    }
    void TearDown() override
    {
        closeuserstreams(ctx);
        vlclearmeman(&ctx->runmem);
        m->running = nullptr;
        EXPECT_EQ(TRNMfinish(), 0);
    }

    void push_i(int v) { (++ctx->top)->i = v; }
    void push_r(double v) { (++ctx->top)->r = v; }
    void push_s(const char *s) { (++ctx->top)->s = s; }
    void push_p(const void *p) { (++ctx->top)->p = (void *)p; }
    int depth() const { return (int)(ctx->top - ctx->base); }
    const char *intern(const char *s) { return vldictword(ctx, s); }

    /* What fn prints on the current output stream, and its status in
     * *status when given. */
    std::string output(const std::function<int()> &fn, int *status = nullptr)
    {
        EXPECT_GE(vlopenfile(ctx, VLF_WRITE, "mem:out"), 0);
        int r = fn();
        if (status)
            *status = r;
        EXPECT_EQ(vlclosefile(ctx, VLF_WRITE), 0);
        return read_block("mem:out");
    }

    /* The contents of a stream, read through a new input stream. */
    std::string read_block(const char *name)
    {
        std::string text;
        if (vlopenfile(ctx, 0, name) < 0)
            return "<open failed>";
        char buf[256];
        int n;
        while ((n = vlfgetsl(ctx, buf, sizeof buf)) > 0)
            text.append(buf, (size_t)n);
        vlclosefile(ctx, 0);
        return text;
    }

    /* A named block holding text, opened as the current input stream. */
    void input(const std::string &text)
    {
        if (input_open)
            vlclosefile(ctx, 0);
        input_open = 1;
        ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_BINARY, "mem:in"), 0);
        if (!text.empty())
            vlwrite_bytes(ctx, text.data(), (int)text.size());
        ASSERT_EQ(vlclosefile(ctx, VLF_WRITE), 0);
        ASSERT_GE(vlopenfile(ctx, 0, "mem:in"), 0);
    }

    /* The rest of the current line of input with its line end, consumed. */
    std::string next_line()
    {
        char buf[256];
        int n = vlfgetsl(ctx, buf, sizeof buf);
        return n > 0 ? std::string(buf, (size_t)n) : "";
    }

    /* The rest of the current input, consumed. */
    std::string rest_of_input()
    {
        std::string text;
        char buf[256];
        int n;
        while ((n = vlfgetsl(ctx, buf, sizeof buf)) > 0)
            text.append(buf, (size_t)n);
        return text;
    }
};

} // namespace bitest

#endif
