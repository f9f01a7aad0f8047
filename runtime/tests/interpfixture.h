/*
 * Test support for the interpreter, the built-ins and the debugger: a small
 * assembler that lays out instruction words in a model's own memory with
 * absolute operands (as the loader leaves them), line marks with their
 * debug tables, a probe that a model calls as a module function to hand the
 * test its top cell, and a runtime started around each test.
 */
#ifndef VORLA_TEST_INTERPFIXTURE_H
#define VORLA_TEST_INTERPFIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modelfixture.h"
#include "vlbind.h"
#include "vlopcodes.h"

namespace interptest {

using modeltest::capture_stderr;

/* The code of one model under construction. */
struct Asm {
    std::vector<uint32_t> w;
    std::map<std::string, int> labels;
    std::vector<std::pair<int, std::string>> jumps; /* operand -> label */
    std::vector<std::pair<int, std::string>> calls;
    std::vector<uint32_t> marks;    /* word offsets of the line marks */
    std::vector<uint32_t> lines;    /* line word of each mark */
    uint32_t *code = nullptr;

    int here() const { return (int)w.size(); }
    void label(const std::string &name) { labels[name] = here(); }
    /* A subroutine header. */
    void sub(const std::string &name, int nlocals, int nargs)
    {
        label(name);
        w.push_back(VLOP_SUBHDR);
        w.push_back((uint32_t)nlocals);
        w.push_back((uint32_t)nargs);
    }
    void op(int opcode, int param = 0) { w.push_back(vlop_word(opcode, 0, param)); }
    void imm(int value)
    {
        w.push_back(vlop_word(VLOP_PUSHI, VLK_IMM, 0));
        w.push_back((uint32_t)value);
    }
    void ref(const void *p)
    {
        w.push_back(vlop_word(VLOP_PUSHR, VLK_REF, 0));
        w.push_back(vlrefenc(p));
    }
    /* A text operand: copied into the runtime's memory, as a model's texts
     * lie in its image (null stays null). */
    void text(const char *s)
    {
        char *copy = nullptr;
        if (s) {
            size_t n = strlen(s) + 1;
            copy = (char *)vlallocmem(&vlintdefs, (uint32_t)n, 0);
            memcpy(copy, s, n);
        }
        ref(copy);
    }
    void real(double d)
    {
        uint32_t h[2];
        memcpy(h, &d, 8);
        w.push_back(vlop_word(VLOP_PUSHD, VLK_REAL, 0));
        w.push_back(h[0]);
        w.push_back(h[1]);
    }
    void addr_op(int opcode, const void *p)
    {
        w.push_back(vlop_word(opcode, VLK_REF, 0));
        w.push_back(vlrefenc(p));
    }
    void jump(int opcode, const std::string &target)
    {
        w.push_back(vlop_word(opcode, VLK_REF, 0));
        jumps.push_back({here(), target});
        w.push_back(0);
    }
    void call(const std::string &target)
    {
        w.push_back(vlop_word(VLOP_CALL, VLK_REF, 0));
        calls.push_back({here(), target});
        w.push_back(0);
    }
    void builtin(int n) { op(VLOP_BUILTIN, n); }
    void inl(int n) { op(VLOP_INLINE, n); }
    /* A statement start: line mark with the next line index. */
    int line(int srcline, int file = 0)
    {
        int lndx = (int)marks.size();
        marks.push_back((uint32_t)here());
        lines.push_back((uint32_t)srcline | ((uint32_t)file << 24));
        w.push_back(VLOP_LINEMARK);
        w.push_back((uint32_t)lndx);
        return lndx;
    }
    /* Exit with the integer on top as exit code. */
    void exit_top() { builtin(1); }
    void exit_code(int v)
    {
        imm(v);
        exit_top();
    }
    uint32_t *at(const std::string &name) { return code + labels.at(name); }
};

/* Lays the code into the model, with the main procedure "main" as
 * "!zoumai" and the line table for the marks. */
inline void install(TRNMmodel *m, Asm &a, const std::vector<const char *> &files = {"t.vls"})
{
    uint32_t *code = (uint32_t *)vlallocmem(&m->own, (uint32_t)(a.w.size() * 4 + 4), 1);
    memcpy(code, a.w.data(), a.w.size() * 4);
    a.code = code;
    for (auto &j : a.jumps)
        code[j.first] = vlrefenc(code + a.labels.at(j.second) - 1);
    for (auto &c : a.calls)
        code[c.first] = vlrefenc(code + a.labels.at(c.second));
    m->code = code;
    htentry *e = vlfindword(&m->dict, "!zoumai", 0);
    /* the subroutine record as the loader makes it: code, count, signature */
    uint32_t *rec = (uint32_t *)vlallocmem(&m->own, 3 * 4, 1);
    vlrefput(rec, code + a.labels.at("main"));
    e->type = 0x5000;
    e->value = (intptr_t)rec;
    int n = (int)a.marks.size();
    if (n) {
        m->linewords = (uint32_t *)vlallocmem(&m->own, (uint32_t)(n + 1) * 4, 1);
        m->stmtoffsets = (uint32_t *)vlallocmem(&m->own, (uint32_t)(n + 1) * 4, 1);
        for (int k = 0; k < n; k++) {
            m->linewords[k] = a.lines[k];
            m->stmtoffsets[k] = a.marks[k];
        }
        m->stmtoffsets[n] = (uint32_t)a.w.size();
        m->nblndx = n + 1;
        m->haslinemarks = a.marks[0] == (uint32_t)a.labels.at("main") + 3;
        m->filenames = (const char **)vlallocmem(&m->own, (uint32_t)(files.size() * sizeof(char *)), 1);
        for (size_t k = 0; k < files.size(); k++)
            m->filenames[k] = vlfindword(&m->dict, files[k], 1)->name;
        m->nbfiles = (int)files.size();
    }
    setloadmark(m);
}

inline TRNMmodel *new_model(const char *name = "t")
{
    TRNMmodel *m = vlnewmodelrec();
    m->name = vlfindword(&m->dict, name, 0)->name;
    vl_dblock();
    vllinkmodel(m);
    vl_dbunlock();
    return m;
}

/* What the probe module function saw: one top cell per call. */
inline std::vector<vlcell> &probed()
{
    static std::vector<vlcell> v;
    return v;
}

/* A module function that records the top cell and pops it. */
inline int probe_pop(TRNMcontext *ctx, void *)
{
    probed().push_back(*ctx->top);
    ctx->top--;
    return 0;
}

/* The binding slot that opcode 28 names: 8 bytes naming the record
 * {function, module context}, both in the runtime's own memory. */
inline const void *fct_pair(TRNMfctptr f, void *libctx = nullptr)
{
    vlbinding *b = (vlbinding *)vlallocmem(&vlintdefs, sizeof *b, 1);
    b->fct = f;
    b->libctx = libctx;
    uint32_t *slot = (uint32_t *)vlallocmem(&vlintdefs, 8, 1);
    vlrefput(slot, b);
    return slot;
}

inline const void *probe_pair() { return fct_pair(probe_pop); }

inline void probe(Asm &a) { a.addr_op(VLOP_MODFCT, probe_pair()); }

/* A run of the model: its status, exit code and the error output. */
struct RunResult {
    int status;
    int exitcode;
    std::string err;
};

inline RunResult run(TRNMmodel *m, TRNMdbgfct dbg = nullptr, void *data = nullptr)
{
    RunResult r{};
    r.err = capture_stderr([&] { r.status = TRNMdbg_runmod(m, &r.exitcode, "", dbg, data); });
    return r;
}

using Body = std::function<void(Asm &)>;

/* A model whose main procedure is body followed by a return. */
inline TRNMmodel *model_of(const Body &body, int nlocals = 4, const Body &subs = nullptr,
                    Asm *out = nullptr)
{
    TRNMmodel *m = new_model();
    Asm a;
    a.sub("main", nlocals, 0);
    body(a);
    a.op(VLOP_RET);
    if (subs)
        subs(a);
    install(m, a);
    if (out)
        *out = a;
    return m;
}

inline RunResult run_body(const Body &body, int nlocals = 4, const Body &subs = nullptr)
{
    return run(model_of(body, nlocals, subs));
}

/* The value a body leaves on top, handed out through the probe. */
inline vlcell value_of(const Body &body)
{
    probed().clear();
    RunResult r = run_body([&](Asm &a) {
        body(a);
        probe(a);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(probed().size(), 1u);
    return probed().empty() ? vlcell{} : probed()[0];
}

class InterpTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(TRNMinit(), 0);
        probed().clear();
        vlsdmax = 0;
    }
    void TearDown() override
    {
        vlsdmax = 0;
        EXPECT_EQ(TRNMfinish(), 0);
    }
};

} // namespace interptest

#endif
