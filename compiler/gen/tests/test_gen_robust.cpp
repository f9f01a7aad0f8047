/*
 * The generator on damaged sources: a model using every construct of this
 * step, with lines and characters deleted or swapped at random (fixed
 * seed), is parsed and generated; whatever the front end's recovery leaves,
 * the generator returns 0 or 2 without a crash (the sanitizers watch), and
 * a program it returns is accepted by the writer.
 */
#include "genfixture.h"

#include <string.h>

using namespace gentest;

namespace {

/* Started runtime around each test (module lookups need it). */
class GenRobust : public GenTest {};

// This model must compile without errors, as the first test requires. The damage test starts from
// a fresh copy of it in each round, so a construct added here is covered by both tests.
const char *kSample =
    "model sample\n"
    "parameters\n N = 4\n EPS = 1e-3\n NAME = \"x\"\n FLAG = true\nend-parameters\n"
    "declarations\n a, b: integer\n r: real\n s: string\n ok: boolean\n K = N * 2\nend-declarations\n"
    "forward function f(n: integer): integer\n"
    "function f(n: integer): integer\n"
    " if n <= 1 then returned := 1 else returned := n * f(n - 1) end-if\n"
    "end-function\n"
    "function f(x: real): real\n returned := x / 2\nend-function\n"
    "procedure show(t: string, v: real)\n declarations w: integer end-declarations\n"
    " w := 8\n writeln(t, v:w:2, \" \", strfmt(v, 6, 1))\nend-procedure\n"
    "forall(i in 1..N, j in i..N | i <> j) do\n a += i * j\n if a > 20 then break end-if\nend-do\n"
    "while (b < 10) do\n b += 3\n if b = 6 then next end-if\nend-do\n"
    "repeat\n r += 0.5\nuntil r >= 2\n"
    "case a of\n 1..5: s := \"low\"\n 6, 7: s := \"mid\"\n else s := \"high\" + a\nend-case\n"
    "ok := isodd(a) or (r > EPS and not FLAG)\n"
    "setparam(\"realfmt\", \"%.4g\")\n"
    "show(NAME + s, sqrt(abs(r)) + f(2.5) + f(3))\n"
    "writeln(substr(s, 1, 2), strlen(s), if(ok, 1, 0), getparam(\"zerotol\"), round(r), K)\n"
    "exit(a mod 7)\n"
    "end-model\n";

// A linear congruential generator whose state wraps modulo 2^32, which is well defined for
// unsigned arithmetic. The low bits of such a state repeat after short periods, so they are
// shifted out before callers take a small remainder.
uint32_t next(uint32_t *state)
{
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

std::string damage(const std::string &src, uint32_t *seed)
{
    std::string s = src;
    int edits = 1 + (int)(next(seed) % 4);
    // The loop also ends when the text has become empty, since the remainder by s.size() below
    // would divide by zero.
    for (int k = 0; k < edits && !s.empty(); k++) {
        size_t at = next(seed) % s.size();
        switch (next(seed) % 4) {
        case 0: s.erase(at, 1 + next(seed) % 12); break;
        // The remainder 15 is the number of characters in the literal and must change with it.
        case 1: s.insert(at, 1, "();:=+-*/.,|\"'!"[next(seed) % 15]); break;
        case 2: s.insert(at, s.substr(next(seed) % s.size(), 1 + next(seed) % 20)); break;
        default: {
            // Deletes up to the newline but keeps the newline itself; if the chosen position is
            // the newline, nothing is removed. On a last line without one, the rest of the text
            // goes.
            size_t eol = s.find('\n', at);
            s.erase(at, eol == std::string::npos ? std::string::npos : eol - at);
        }
        }
    }
    return s;
}

TEST_F(GenRobust, SampleCompilesAndRuns)
{
    bimwriter *w = nullptr;
    Result r = compile(kSample, vc_genopts{}, &w);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    unsigned char *buf = nullptr;
    size_t len = 0;
    bimwopts o = {};
    EXPECT_EQ(bimw_write(w, &o, &buf, &len), 0) << bimw_error(w);
    // The buffer filled by bimw_write belongs to the caller and is released with free, separately
    // from the writer.
    free(buf);
    bimw_destroy(w);
}

TEST_F(GenRobust, DamagedSourcesNeverCrash)
{
    // The state runs on through all rounds, so the text of a round depends on those before it. The
    // failure messages therefore print the damaged source itself.
    uint32_t seed = 20261215;
    int compiled = 0;
    for (int round = 0; round < 1500; round++) {
        std::string src = damage(kSample, &seed);
        vf_diag d;
        vf_unit u;
        // The result of the parse is not tested: a unit left by error recovery is exactly what the
        // generator has to cope with, and it receives the same diagnostics object.
        vf_parse_text("d.vrl", src.data(), src.size(), vf_file_reader(), &d, &u);
        vc_genopts o = {};
        // Odd rounds generate with debug set and even ones without, so both settings meet damaged
        // input.
        o.debug = round & 1;
        o.info = 1;
        bimwriter *w = nullptr;
        std::string info;
        int rc = vc_generate(&u, &o, &d, &w, &info);
        ASSERT_TRUE(rc == 0 || rc == 2) << src;
        // A writer is handed back exactly when generation succeeds; with a return of 2 the pointer
        // must still be null and there is nothing to destroy.
        ASSERT_EQ(rc == 0, w != nullptr);
        if (w) {
            unsigned char *buf = nullptr;
            size_t len = 0;
            bimwopts wo = {};
            EXPECT_EQ(bimw_write(w, &wo, &buf, &len), 0) << bimw_error(w) << "\n" << src;
            free(buf);
            bimw_destroy(w);
            compiled++;
        }
        vf_unit_free(&u);
    }
    // Some damaged sources must still compile, otherwise the check of the writer above would never
    // have run.
    EXPECT_GT(compiled, 0);
}

} // namespace
