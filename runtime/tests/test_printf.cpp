/*
 * Formatted output of values: built-ins 113 and 172 and the module entry
 * vlfmtprint. Elementary conversions are compared with the C library's
 * snprintf on the same format; the walk's own rules (literal text, "%%",
 * %b, %r, the order in which values leave the stack, corrupted formats,
 * structured conversions and the typed form of module types) against the
 * texts they must give.
 */
#include "arrfixture.h"
#include "bifixture.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "vldico.h"
#include "vldso.h"
#include "vltemps.h"
#include "vltypetab.h"
#include "vlvalwrite.h"

using namespace bitest;

namespace {

class Printf : public BiTest {
  protected:
    /* Print fmt with one value cell below it. */
    template <class Push> std::string print1(const char *fmt, Push push, int *status = nullptr)
    {
        return output(
            [&] {
                push();
                push_s(fmt);
                return scprintf(ctx);
            },
            status);
    }
};

template <class T> std::string c_format(const char *fmt, T v)
{
    char buf[512];
    snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

TEST_F(Printf, ElementaryConversionsMatchTheCLibrary)
{
    const char *ints[] = {"%d", "[%5d]", "[%-5d]", "%05d", "%+d", "% d", "%x", "%#X",
                          "%o", "%u", "%i", "%c", "n=%3c!", "%ld"};
    int ivals[] = {0, 7, -42, 65, 2147483647, -2147483647 - 1};
    for (const char *f : ints)
        for (int v : ivals) {
            if (strchr(f, 'c') && (v < 32 || v > 126))
                continue;
            int status = -1;
            /* the model's integers are 32-bit whatever the length modifier;
             * the C library reads a long for %ld */
            std::string want = strchr(f, 'l') ? c_format(f, (long)v) : c_format(f, v);
            EXPECT_EQ(print1(f, [&] { push_i(v); }, &status), want) << f << " " << v;
            EXPECT_EQ(status, 0);
            EXPECT_EQ(depth(), 0) << f;
        }
    const char *reals[] = {"%e", "%.3e", "%E", "%g", "%10.4f", "%-12.2f|", "%+.1f", "%f"};
    double rvals[] = {0.0, 3.14159, -2.5e-7, 1e300, 123456789.125};
    for (const char *f : reals)
        for (double v : rvals)
            EXPECT_EQ(print1(f, [&] { push_r(v); }), c_format(f, v)) << f << " " << v;
    const char *texts[] = {"%s", "[%10s]", "[%-10s]", "%.2s", "<%s>"};
    for (const char *f : texts)
        EXPECT_EQ(print1(f, [&] { push_s("abc"); }), c_format(f, "abc")) << f;
}

TEST_F(Printf, ValuesLeaveTheStackInTheOrderOfTheConversions)
{
    std::string text = output([&] {
        push_s("end");   /* third conversion */
        push_r(2.5);     /* second */
        push_i(12);      /* first */
        push_s("a=%d, b=%g, c=%s %% done\n");
        return scprintf(ctx);
    });
    EXPECT_EQ(text, "a=12, b=2.5, c=end % done\n");
    EXPECT_EQ(depth(), 0);
}

TEST_F(Printf, WalkRules)
{
    struct {
        const char *fmt;
        int kind; /* 0 none, 1 int, 2 real, 3 text */
        double v;
        const char *want;
    } cases[] = {
        {"plain text\n", 0, 0, "plain text\n"},
        {"100%%", 0, 0, "100%"},
        {"%% and %%%%", 0, 0, "% and %%"},
        {"%5.2f", 2, 3.14159, " 3.14"},
        {"%-6b|", 1, 0, "false |"},
        {"%b", 1, 5, "true"},
        {"[%6b]", 1, 1, "[  true]"},
        {"%s", 3, 0, ""}, /* a null text is the empty text */
        {"[%3s]", 3, 0, "[   ]"},
        {"%p", 1, 0x1234, "0x1234"},
        {"%r", 2, 0.1, "0.1"},
        {"%r", 2, -5e-14, "0"},
        {"%r %r", 2, INFINITY, "inf "}, /* the second %r is corrupted: no value */
    };
    for (auto &c : cases) {
        int status = -1;
        std::string err;
        std::string text;
        err = capture_stderr([&] {
            text = print1(c.fmt, [&] {
                if (c.kind == 1)
                    push_i((int)c.v);
                else if (c.kind == 2)
                    push_r(c.v);
                else if (c.kind == 3)
                    push_s(nullptr);
            }, &status);
        });
        if (strcmp(c.fmt, "%r %r") == 0) {
            EXPECT_EQ(status, VLST_ERROR);
            continue;
        }
        EXPECT_EQ(text, c.want) << c.fmt;
        EXPECT_EQ(status, 0) << c.fmt << err;
        EXPECT_EQ(err, "") << c.fmt;
    }
}

TEST_F(Printf, RealFormatAndZeroToleranceOfTheRun)
{
    ctx->realfmt = "%.3f";
    ctx->zerotol = 1e-6;
    EXPECT_EQ(print1("%r", [&] { push_r(2.0); }), "2.000");
    EXPECT_EQ(print1("%r", [&] { push_r(-4e-7); }), "0.000");
    EXPECT_EQ(print1("%r", [&] { push_r(-INFINITY); }), "-inf");
    EXPECT_EQ(print1("%r", [&] { push_r(NAN); }), "nan");
    EXPECT_EQ(print1("%g", [&] { push_r(2.0); }), "2") << "only %r follows realfmt";
}

TEST_F(Printf, NullFormatPrintsNothing)
{
    int status = -1;
    EXPECT_EQ(output([&] {
                  push_s(nullptr);
                  return scprintf(ctx);
              }, &status),
              "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(depth(), 0);
}

TEST_F(Printf, CorruptedFormatsStopWithMessage79)
{
    struct {
        const char *fmt;
        int nvals;
        const char *printed;
    } cases[] = {
        {"a=%d b=%", 1, "a=1 b="},
        {"abc%", 0, ""},
        {"x%5.", 0, ""}, /* the segment of the broken conversion is not printed */
        {"%*d", 2, ""},   /* a width from an argument is not supported */
        {"%.*f", 2, ""},
        {"%hd", 1, ""},   /* nor a length the stream printf does not know */
        {"%----d", 1, ""},
        {"ok %5T", 2, ""},
        {"%d ok %12T", 2, "1 ok "},
    };
    for (auto &c : cases) {
        int status = -1;
        std::string text;
        std::string err = capture_stderr([&] {
            text = output([&] {
                for (int k = 0; k < c.nvals; k++)
                    push_i(1);
                push_s(c.fmt);
                return scprintf(ctx);
            }, &status);
        });
        EXPECT_EQ(status, VLST_ERROR) << c.fmt;
        EXPECT_EQ(text, c.printed) << c.fmt;
        EXPECT_NE(err.find("Corrupted format for `printf'"), std::string::npos) << c.fmt << err;
        ctx->top = ctx->base;
    }
}

TEST_F(Printf, StructuredConversions)
{
    /* Null objects print as (nil), with the text around them. */
    std::string text = output([&] {
        push_p(nullptr);
        push_p(nullptr);
        push_p(nullptr);
        push_s("x=%A; s=%S l=%L.");
        return scprintf(ctx);
    });
    EXPECT_EQ(text, "x=(nil); s=(nil) l=(nil).");
    EXPECT_EQ(depth(), 0);
}

/* Arrays print their existing entries: a dense array its values, a tree
 * array each index tuple with its value, general-set indices as elements. */
class PrintfArrays : public arrtest::ArrTest {
  protected:
    std::string print_arr(vlarray *a)
    {
        return output([&] {
            push_p(a);
            push_s("x=%A;");
            return scprintf(ctx);
        });
    }
};

TEST_F(PrintfArrays, TextFormsOfArrays)
{
    vlarray *dense = newarr(VLTY_INT, {range(1, 3)});
    for (int i = 1; i <= 3; i++)
        put_i(dense, {i}, i);
    EXPECT_EQ(print_arr(dense), "x=[1,2,3];");

    vlarray *dyn = newarr(VLTY_INT | VLARR_KIND, {modrange(), modrange()});
    put_i(dyn, {2, 3}, 8);
    put_i(dyn, {1, 2}, 7);
    EXPECT_EQ(print_arr(dyn), "x=[(1,2,7),(2,3,8)];");

    ctx->realfmt = "%g";
    vlarray *byname = newarr(VLTY_REAL | VLARR_KIND, {strings({"a", "b"}), range(1, 2)});
    put_r(byname, {2, 1}, 2.5);
    put_r(byname, {1, 2}, -1);
    EXPECT_EQ(print_arr(byname), "x=[(`a',2,-1),(`b',1,2.5)];");

    vlarray *texts = newarr(VLTY_STRING | VLARR_TREE, {strings({"k"})});
    arr_setobj(ref(texts, {1}), intern("v w")); /* a 4-byte reference slot */
    EXPECT_EQ(print_arr(texts), "x=[(`k',v w)];");

    EXPECT_EQ(print_arr(newarr(VLTY_INT | VLARR_KIND, {modrange()})), "x=[];");
    EXPECT_EQ(depth(), 0);
}

TEST_F(Printf, ElementForms)
{
    ctx->realfmt = "%.2f";
    struct {
        uint32_t code;
        vlcell v;
        const char *want;
    } cases[] = {
        {1, {.i = -3}, "-3"},
        {2, {.r = 2.5}, "2.50"},
        {2, {.r = 1e-20}, "0.00"},
        {3, {.s = "abc"}, "`abc'"},
        {3, {.s = nullptr}, "`'"},
        {4, {.i = 1}, "true"},
        {4, {.i = 0}, "false"},
        {5, {.u = 0xbeef}, "0xbeef"},
        {0, {.u = 0x10}, "0x10"},
        {12, {.u = 0x20}, "0x20"}, /* no type table: the word */
    };
    for (auto &c : cases) {
        int n = -1;
        EXPECT_EQ(output([&] { return n = vlwriteelem(ctx, c.code, &c.v); }), c.want) << c.code;
        EXPECT_EQ(n, (int)strlen(c.want)) << "the characters printed";
    }
    double r = 0.125;
    int32_t w = 7;
    EXPECT_EQ(output([&] { return vlwriteval(ctx, 0x1002, &r); }), "0.12");
    EXPECT_EQ(output([&] { return vlwriteval(ctx, 0x0001, &w); }), "7");
    /* an unknown structure prints its value as an address: a whole pointer */
    void *addr = (void *)(uintptr_t)7;
    EXPECT_EQ(output([&] { return vlwriteval(ctx, 0x9000, &addr); }), "0x7");
    void *none = nullptr;
    EXPECT_EQ(output([&] { return vlwriteval(ctx, 0x3001, &none); }), "(nil)");
}

/* ---- Module types through the typed form ---------------------------------------- */

int short_text(TRNMcontext *, void *libctx, void *obj, char *buf, int size, int index)
{
    return snprintf(buf, (size_t)size, "<%s %d #%d>", (const char *)libctx, (int)(intptr_t)obj,
                    index);
}

int long_text(TRNMcontext *, void *, void *obj, char *buf, int size, int)
{
    int n = 600;
    if (size > n) {
        for (int k = 0; k < n; k++)
            buf[k] = (char)('a' + (k + (int)(intptr_t)obj) % 26);
        buf[n] = '\0';
    }
    return n;
}

int failing_text(TRNMcontext *, void *, void *, char *buf, int size, int)
{
    memset(buf, 'X', (size_t)size);
    return -1;
}

class TypedForm : public Printf {
  protected:
    void *libctx = (void *)"mod";
    void SetUp() override
    {
        Printf::SetUp();
        vltypeentry *t = (vltypeentry *)vlallocmem(&m->own, 4 * sizeof(vltypeentry), 1);
        void *fns[4] = {(void *)short_text, (void *)long_text, (void *)failing_text, nullptr};
        for (int k = 0; k < 4; k++) {
            t[k].ctxref = &libctx;
            t[k].tostr = fns[k];
        }
        m->typetable = (uint32_t *)t;
        m->nbtypes = 4;
    }
};

TEST_F(TypedForm, ModuleTypesPrintThroughTheirToTextOperation)
{
    std::string text = output([&] {
        push_p((void *)7);   /* value of the three-digit form */
        push_p((void *)5);   /* value of the first %T */
        push_i(10);          /* its type word: entry 0 */
        push_s("a %T b %000T;");
        return scprintf(ctx);
    });
    EXPECT_EQ(text, "a <mod 5 #0> b <mod 7 #0>;");
    EXPECT_EQ(depth(), 0);

    std::string want;
    for (int k = 0; k < 600; k++)
        want += (char)('a' + (k + 3) % 26);
    EXPECT_EQ(output([&] {
                  push_p((void *)3);
                  push_s("[%001T]");
                  return scprintf(ctx);
              }),
              "[" + want + "]")
        << "a text longer than 512 bytes is printed in full";

    EXPECT_EQ(output([&] {
                  push_p((void *)1);
                  push_s("[%002T]");
                  return scprintf(ctx);
              }),
              "[]")
        << "a failing operation prints nothing of its buffer";
    EXPECT_EQ(output([&] {
                  push_p((void *)0xcd);
                  push_p((void *)0xab);
                  push_s("%003T %099T");
                  return scprintf(ctx);
              }),
              "0xab 0xcd")
        << "no operation, or an index outside the table: the word in hexadecimal";
}

/* Random formats over the walk's alphabet, with zero cells as values (valid
 * for every conversion): the walk never reads past the values it was given
 * nor past the format, and ends with 0 or a reported error. */
TEST_F(Printf, RandomFormatsAreSafe)
{
    const char alphabet[] = "%%%%dsfgbrpcxAST.5-0*lh ab\n";
    unsigned seed = 12345;
    for (int round = 0; round < 3000; round++) {
        char fmt[24];
        int len = 1 + (int)((seed = seed * 1103515245u + 12345u) >> 16) % 20;
        for (int k = 0; k < len; k++) {
            seed = seed * 1103515245u + 12345u;
            fmt[k] = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        fmt[len] = '\0';
        for (int k = 0; k < 2 * len; k++)
            (++ctx->top)->r = 0.0;
        vlcell *lowest = ctx->base;
        push_s(fmt);
        int status = -1;
        capture_stderr([&] { output([&] { return scprintf(ctx); }, &status); });
        ASSERT_TRUE(status == 0 || status == VLST_ERROR) << fmt;
        ASSERT_GE(ctx->top, lowest) << fmt;
        ctx->top = ctx->base;
    }
}

/* ---- Built-in 172 and vlfmtprint ----------------------------------------------------- */

TEST_F(Printf, StreamChosenByNumberForOneCall)
{
    std::string err;
    std::string other;
    std::string text = output([&] {
        int mode = VLF_WRITE;
        int cur = vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr);
        int n = vlopenfile(ctx, VLF_WRITE, "mem:other");
        EXPECT_GE(n, 0);
        vlselect_file(ctx, cur); /* back to mem:out */
        push_i(4);
        push_s("to other %d\n");
        push_i(n);
        EXPECT_EQ(scfprintf(ctx), 0);
        push_s("still here\n");
        EXPECT_EQ(scprintf(ctx), 0);
        /* A format error restores the output stream too. */
        err = capture_stderr([&] {
            push_s("bad %");
            push_i(n);
            EXPECT_EQ(scfprintf(ctx), VLST_ERROR);
        });
        push_s("after error\n");
        scprintf(ctx);
        /* A number that is no open output stream: nothing printed. */
        err += capture_stderr([&] {
            push_s("lost\n");
            push_i(99);
            EXPECT_EQ(scfprintf(ctx), VLST_ERROR);
        });
        vlselect_file(ctx, n);
        vlclosefile(ctx, VLF_WRITE);
        return 0;
    });
    EXPECT_EQ(text, "still here\nafter error\n");
    EXPECT_EQ(read_block("mem:other"), "to other 4\n");
    EXPECT_NE(err.find("Corrupted format"), std::string::npos) << err;
    EXPECT_NE(err.find("Wrong file descriptor number for selection (99)"), std::string::npos) << err;
}

TEST_F(Printf, ModuleEntryPrintsOneValue)
{
    int status = -1;
    EXPECT_EQ(output([&] { return vlfmtprint(ctx, "[%4d]", 42); }, &status), "[  42]");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output([&] { return vlfmtprint(ctx, "%s!", "hi"); }), "hi!");
    EXPECT_EQ(output([&] { return vlfmtprint(ctx, "%b", 1); }), "true");
    /* the value is taken as the caller passed it for the conversion */
    EXPECT_EQ(output([&] { return vlfmtprint(ctx, "<%.2f>", 1.5); }), "<1.50>");
    EXPECT_EQ(output([&] { return vlfmtprint(ctx, "%%%ld", 7); }), "%7");
    EXPECT_EQ(depth(), 0);
    ctx->top = ctx->limit - 1;
    EXPECT_EQ(output([&] { return vlfmtprint(ctx, "%d", 1); }, &status), "");
    EXPECT_EQ(status, VLST_NOROOM);
}

TEST_F(Printf, ModulesReachTheServicesThroughTheirSlots)
{
    const TRNMnitable *ni = vlgetnifct();
    /* The interning slots give the runtime's own interned texts (they go
     * through a wrapper that makes temporaries for functions keeping no
     * text, see ModuleInterningMakesTemporariesOnlyForFunctionsKeepingNone). */
    EXPECT_EQ(ni->vldictword(ctx, "slot57"), vldictword(ctx, "slot57"));
    EXPECT_EQ(ni->vldictstring(ctx, "slot121x", 7), vldictword(ctx, "slot121"));
    EXPECT_EQ(ni->vldictword(ctx, ""), nullptr);
    EXPECT_EQ(ni->vldictstring(ctx, "x", 0), nullptr);
    EXPECT_EQ(ni->vlrandom, &vlrandom);
    EXPECT_EQ(ni->vlfmtprint, &vlfmtprint);
    EXPECT_EQ(ni->vlfmtreal, &vlfmtreal);
    EXPECT_EQ(output([&] { return ni->vlfmtprint(ctx, "<%x>", 255); }), "<ff>");
}

/* Texts a module interns last until the end of the run, unless the
 * module function running keeps no text: then they are temporaries (a
 * text already interned stays what it is). */
TEST_F(Printf, ModuleInterningMakesTemporariesOnlyForFunctionsKeepingNone)
{
    const TRNMnitable *ni = vlgetnifct();
    const char *before = vldictword(ctx, "known");
    struct {
        bool keepsnone;
        const char *text;
        int level;
    } cases[] = {
        {false, "plain57", 1},
        {true, "temp57", VLLEV_TEMP},
        {true, "known", 1},
    };
    for (const auto &c : cases) {
        uint32_t was = ctx->flags;
        if (c.keepsnone)
            ctx->flags |= VLCTX_KEEPSNOTEXT;
        const char *w = ni->vldictword(ctx, c.text);
        const char *s = ni->vldictstring(ctx, c.text, (int)strlen(c.text));
        ctx->flags = was;
        EXPECT_EQ(w, s) << c.text;
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_STREQ(w, c.text);
        int fresh = -1; /* the entry as it is, without the keeping of a look-up */
        uint32_t hash;
        htentry *e = vldico_findtemp(&ctx->model->dict, c.text, (uint32_t)strlen(c.text), &fresh, &hash);
        EXPECT_EQ(fresh, 0) << c.text;
        EXPECT_EQ(e->name, w) << c.text;
        EXPECT_EQ(e->level, c.level) << c.text;
    }
    EXPECT_EQ(vldictword(ctx, "known"), before);
    vltemps_keepall(ctx->model);
}

} // namespace
