/*
 * Test support for entities and matrices of a compiled model: a model
 * written with the BIM writer (global scalars and arrays of decision
 * variables and constraints, basic scalars, a set, a plain problem type
 * (code 10), a line table with two
 * nested blocks holding locals; it requires the test solver module
 * "tmsolver") loaded by the real loader, with a run context
 * whose main problem is open, helpers that make variables, expressions,
 * constraints and arrays through the built-ins and store them in the
 * model's named cells, the entity scan driven with recording handlers, and
 * the solver command lines that read exported files.
 */
#ifndef VORLA_TEST_ENTFIXTURE_H
#define VORLA_TEST_ENTFIXTURE_H

#include "test_paths.h"
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bimwriter.h"
#include "modelfixture.h"
#include "trnm_ni.h"
#include "vlarray.h"
#include "vlbimfmt.h"
#include "vlbind.h"
#include "vlbiserv.h"
#include "vldso.h"
#include "vlentity.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlmatrix.h"
#include "vlopcodes.h"
#include "vltypes.h"

namespace enttest {

inline std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::string run(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

inline double cbc_optimum(const std::string &file)
{
    std::string o = run("cbc " + file + " solve quit 2>&1");
    /* "Objective value:" after branching, "Optimal objective" for an LP */
    for (const char *key : {"Objective value:", "Optimal objective"}) {
        size_t at = o.find(key);
        if (at != std::string::npos)
            return atof(o.c_str() + at + strlen(key));
    }
    return NAN;
}

inline double glpsol_optimum(const std::string &opt, const std::string &file, const std::string &dir)
{
    std::string res = dir + "/glp.out";
    run("glpsol " + opt + " " + file + " -o " + res + " >/dev/null 2>&1");
    std::string o = slurp(res);
    size_t at = o.find("Objective:");
    if (at == std::string::npos)
        return NAN;
    at = o.find('=', at);
    return at == std::string::npos ? NAN : atof(o.c_str() + at + 1);
}

inline uint32_t op(int opcode, int param = 0)
{
    return (uint32_t)opcode | ((uint32_t)param << 16);
}

/* The model's global identifiers, in the order of its identifier table. */
struct Sym {
    const char *name;
    uint32_t type;
};
static const Sym kSyms[] = {
    {"s", BIMK_SCALAR | VLTY_MPVAR},   {"x", BIMK_ARRAY | VLTY_MPVAR},
    {"alias", BIMK_SCALAR | VLTY_MPVAR}, {"y", BIMK_ARRAY | VLTY_MPVAR},
    {"cap", BIMK_SCALAR | VLTY_LINCTR}, {"c", BIMK_ARRAY | VLTY_LINCTR},
    {"g", BIMK_ARRAY | VLTY_LINCTR},   {"unmade", BIMK_ARRAY | VLTY_MPVAR},
    {"n", BIMK_SCALAR | BIMT_INTEGER}, {"r", BIMK_SCALAR | BIMT_REAL},
    {"t", BIMK_SCALAR | BIMT_STRING},  {"b", BIMK_SCALAR | BIMT_BOOLEAN},
    {"S", BIMK_SET | BIMT_INTEGER},
};

inline void write_model(const std::string &path)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "ents", "", "");
    bimw_setcounts(w, 1, 1);
    /* type code 10: a plain problem type */
    const uint32_t nocomps[1] = {0};
    bimw_symtypedef(w, "P", BIMK_TYPEDEF | 10, 0, BIMK_PROBLEM, nocomps, 1);
    const char *req[1] = {"tmsolver"};
    uint32_t vers[1] = {0};
    bimw_requirements(w, req, vers, 1);
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    const uint32_t hdr[2] = {0, 0};
    bimw_opinline(w, 2, hdr, 8);
    bimw_op(w, op(VLOP_RET));
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    for (const Sym &s : kSyms) {
        bool real = (s.type & BIMT_CODEMASK) == BIMT_REAL;
        uint32_t cell = bimw_global(w, real ? 8 : 4, real ? 8 : 4);
        bimw_symref(w, s.name, s.type, cell);
    }
    /* Five statements (never run) on lines 1, 2, 5, 12 and 20 of
     * /a/b/prod.vrl, and the end of the code. Block 1 holds statements 2
     * and 3 and lies in block 2, which holds all of them; block 1 has the
     * locals z (frame slot 2) and s (slot 3, hiding the global), block 2
     * the local array w (slot 4). */
    uint32_t adrs[6];
    for (int i = 0; i < 5; i++) {
        adrs[i] = bimw_codesize(w) / 4;
        bimw_opimm(w, op(2), i);
    }
    bimw_op(w, op(VLOP_RET));
    adrs[5] = bimw_codesize(w) / 4;
    const uint32_t lifis[6] = {1, 2, 5, 12, 20, 0};
    const char *files[1] = {"/a/b/prod.vrl"};
    const uint32_t blks[6] = {3, 2, 3, 0, 0, 4};
    bimw_debug(w, lifis, adrs, 6, files, 1, blks, 2);
    bimw_symref(w, "!#1~z", BIMK_SCALAR | VLTY_MPVAR | (2u << 20), 0);
    bimw_symref(w, "!#1~s", BIMK_SCALAR | VLTY_MPVAR | (3u << 20), 0);
    bimw_symref(w, "!#0~w", BIMK_ARRAY | VLTY_MPVAR | (4u << 20), 0);
    bimwopts o = {};
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
}

/* What one scan saw: (type, name) in visiting order. */
struct Seen {
    std::vector<std::pair<int, std::string>> hits;
    int stop_at = -1;
    int filtered = 0;
};

inline int record(TRNMcontext *, void *user, int type, void *, const char *name)
{
    Seen *s = (Seen *)user;
    s->hits.push_back({type, name});
    return (int)s->hits.size() == s->stop_at;
}

inline int reject_second(TRNMcontext *, void *user, int, void *)
{
    return ++((Seen *)user)->filtered != 2;
}

class Entities : public ::testing::Test {
  protected:
    std::string dir, path;
    TRNMmodel *m = nullptr;
    alignas(8) unsigned char room[sizeof(TRNMcontext) + 64 * sizeof(void *)];
    vlcell cells[64];
    TRNMcontext *ctx = nullptr;

    void SetUp() override
    {
        setenv("VORLA_DSO", (std::string(VORLA_BINARY_DIR) + "/testdso").c_str(), 1);
        ASSERT_EQ(TRNMinit(), 0);
        char tmpl[] = "/tmp/entities_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/ents.bim";
        write_model(path);
        std::string err =
            modeltest::capture_stderr([&] { m = TRNMloadmod(path.c_str(), nullptr); });
        ASSERT_NE(m, nullptr) << err;
        ctx = (TRNMcontext *)room;
        vlinitctx(ctx, m);
        ctx->base = ctx->top = cells;
        ctx->limit = cells + 63;
        vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
        push_i(0);
        ASSERT_EQ(scopenpb(ctx), 0);
    }
    void TearDown() override
    {
        if (ctx) {
            vlclearmeman(&ctx->runmem);
            m->running = nullptr;
        }
        if (m) {
            EXPECT_EQ(TRNMunloadmod(m), 0);
        }
        EXPECT_EQ(TRNMfinish(), 0);
        unsetenv("VORLA_DSO");
        run("rm -rf " + dir);
    }

    void push_i(int v) { (++ctx->top)->i = v; }
    void push_r(double v) { (++ctx->top)->r = v; }
    void push_p(const void *p) { (++ctx->top)->p = (void *)p; }
    void *pop_p() { return (ctx->top--)->p; }
    void call(int (*fn)(TRNMcontext *)) { ASSERT_EQ(fn(ctx), 0); }

    /* The global cell of an identifier: a 4-byte reference slot for the
     * objects (cell_get, cell_put). */
    void *cell(const char *name)
    {
        htentry *e = vlfindword(&m->dict, name, VLLEV_LOOKUP);
        EXPECT_NE(e, nullptr) << name;
        return e ? (void *)e->value : nullptr;
    }
    void *cell_get(const char *name) { return vlrefget(cell(name)); }
    void cell_put(const char *name, const void *obj) { vlrefput(cell(name), obj); }

    vlmpvar *newvar()
    {
        vlmpvar *v = nullptr;
        push_p(&v);
        call(sccreatevar);
        return v;
    }
    /* sum of coefficient * variable (null: constant) */
    vllinexp *expr(const std::vector<std::pair<vlmpvar *, double>> &terms)
    {
        vllinexp *e = nullptr;
        for (auto &t : terms) {
            push_r(t.second);
            if (t.first) {
                push_p(t.first);
                call(sclinterm);
            } else {
                call(sclinconst);
            }
            vlterm *term = (vlterm *)pop_p();
            push_p(e);
            push_p(term);
            call(scaddtermlin);
            e = (vllinexp *)pop_p();
        }
        return e;
    }
    /* "e <code> 0" into a constraint slot (a named cell). */
    void set_ctr(void *slot, vllinexp *e, int code)
    {
        push_p(e);
        push_i(code << 16);
        push_p(slot);
        call(scsetctr);
    }
    void anon_ctr(vllinexp *e, int code)
    {
        push_p(e);
        push_i(code << 16);
        call(scnewctr);
    }
    vllinctr *objective(vllinexp *e)
    {
        push_p(e);
        push_i(CTR_FREE << 16);
        call(scmakectr);
        return (vllinctr *)pop_p();
    }

    vlset *range(int lo, int hi) { return set_new(ctx, VLTY_INT, lo, hi); }
    vlset *general(uint32_t code) { return set_newgeneral(ctx, VLTY_GENERAL | VLTY_MODIF | code); }
    int add(vlset *s, vlcell v)
    {
        int pos = -1;
        EXPECT_EQ(vlsetaddelt(ctx, s, &v, &pos), 0);
        return pos;
    }
    int add_text(vlset *s, const char *t)
    {
        vlcell v;
        v.r = 0;
        v.s = vldictword(ctx, t);
        return add(s, v);
    }
    vlarray *array(const char *name, uint32_t code, std::vector<vlset *> sets)
    {
        vlarray *a = (vlarray *)vlnewarray(ctx, (int)code, (int)sets.size(), (void **)sets.data());
        EXPECT_NE(a, nullptr);
        cell_put(name, a);
        return a;
    }
    /* The value address of a cell of an array (made when missing). */
    void *at(vlarray *a, std::vector<int> t) { return vlgetarrref(ctx, a, t.data()); }
    /* the variable of an entry: a 4-byte reference slot */
    vlmpvar *var_at(vlarray *a, std::vector<int> t) { return (vlmpvar *)vlrefget(at(a, t)); }

    /* A function of the solver module the model requires; the result (top
     * cell) is popped into *out when given. */
    int solver_call(int code, vlcell *out = nullptr)
    {
        vldso *dso = m->nbreq > 0 ? m->reqdso[0] : nullptr;
        EXPECT_NE(dso, nullptr);
        int st = vlcallfct(ctx, dso, code);
        if (out && st == 0)
            *out = *ctx->top--;
        return st;
    }

    int export_prob(int flags, const std::string &name, void *obj)
    {
        push_p(obj);
        push_p(name.c_str());
        push_i(flags);
        return scexportprob(ctx);
    }

    Seen scan(std::vector<int> types, bool filter = false, int stop_at = -1)
    {
        Seen s;
        s.stop_at = stop_at;
        std::vector<TRNMscanfilter> f(types.size(), filter ? reject_second : nullptr);
        std::vector<TRNMscanhandler> h(types.size(), record);
        std::vector<void *> u(types.size(), &s);
        last = vlgetnifct()->vlscanentities(ctx, (int)types.size(), types.data(), f.data(),
                                            h.data(), u.data());
        return s;
    }
    int last = 0;

    /* An LP over the model's named entities:
     *   max s + x(1) + 2 x(2) + 3 x(3) + y(a) + 2 y(b)
     *   cap:  s + x(1) + x(2) + x(3) <= 10
     *   c(1): x(2) + x(3) <= 4
     *   c(2): y(a) + y(b) - s <= 1
     *   (anonymous): s + y(a) <= 3
     * optimum 26 at x(3) = 4, s = 3, x(1) = 3, y(b) = 4. x(2) is also held
     * by the scalar "alias", which the scan meets after x. */
    vllinctr *build_lp()
    {
        vlmpvar *s = newvar();
        cell_put("s", s);
        vlarray *x = array("x", VLTY_MPVAR, {range(1, 3)});
        vlmpvar *x1 = var_at(x, {1}), *x2 = var_at(x, {2}), *x3 = var_at(x, {3});
        cell_put("alias", x2);
        vlset *names = general(VLTY_STRING);
        int a = add_text(names, "a"), b = add_text(names, "b");
        vlarray *y = array("y", VLTY_MPVAR, {names});
        vlmpvar *ya = var_at(y, {a}), *yb = var_at(y, {b});
        EXPECT_TRUE(s && x1 && x2 && x3 && ya && yb);
        vlarray *c = array("c", VLTY_LINCTR, {range(1, 2)});
        push_p(cell("cap"));
        call(scsetnewctl); /* a scalar constraint is made at its declaration */
        set_ctr(cell("cap"), expr({{s, 1}, {x1, 1}, {x2, 1}, {x3, 1}, {nullptr, -10}}), CTR_LEQ);
        set_ctr(at(c, {1}), expr({{x2, 1}, {x3, 1}, {nullptr, -4}}), CTR_LEQ);
        set_ctr(at(c, {2}), expr({{ya, 1}, {yb, 1}, {s, -1}, {nullptr, -1}}), CTR_LEQ);
        anon_ctr(expr({{s, 1}, {ya, 1}, {nullptr, -3}}), CTR_LEQ);
        return objective(expr({{s, 1}, {x1, 1}, {x2, 2}, {x3, 3}, {ya, 1}, {yb, 2}}));
    }
};

} // namespace enttest

#endif
