/*
 * Interpreter speed: two small programs assembled in memory the way the
 * loader leaves code (absolute operands, a main procedure "!zoumai"), run
 * with TRNMrunmod, and the same two programs run by the Lua 5.4 command in
 * the same run. The programs are a loop of 100 million integer
 * subtractions (s := i - s while i counts down: s stays below n, since
 * the interpreter's integers are 32 bits and an overflow stops the run)
 * and the doubly recursive fib(30). Each side runs every program a few
 * times and keeps its best time; the results are checked (the loop's
 * value computed here, and fib(30) = 832040). Prints the times and the ratio ours / Lua
 * (below 1: ours is faster). Lua's time is the wall time of the whole
 * command, start-up included (a few milliseconds).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "trnm_rt.h"
#include "vlbind.h"
#include "vldico.h"
#include "vlinit.h"
#include "vlmem.h"
#include "vlmodel.h"
#include "vlopcodes.h"
#include "vlstate.h"

namespace {

const int32_t LOOP_N = 100000000;
const int FIB_N = 30;
const int32_t FIB_EXPECTED = 832040;
const int REPEATS = 3;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/* ---- A small assembler ------------------------------------------------- */

/* The code of one model under construction: words, labels and the
 * operands that still name a label. */
struct Asm {
    std::vector<uint32_t> w;
    std::map<std::string, int> labels;
    std::vector<std::pair<int, std::string>> jumps; /* operand -> label */
    std::vector<std::pair<int, std::string>> calls;

    int here() const { return (int)w.size(); }
    void label(const std::string &name) { labels[name] = here(); }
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
    void addr_op(int opcode, const void *p)
    {
        w.push_back(vlop_word(opcode, VLK_REF, 0));
        w.push_back((uint32_t)(uintptr_t)p);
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
};

/* Copies the code into the model's own memory, resolves jumps (operand:
 * the word before the target) and calls (operand: the subroutine header),
 * and names "main" as the main procedure "!zoumai". */
int install(TRNMmodel *m, Asm &a)
{
    uint32_t *code = (uint32_t *)vlallocmem(&m->own, (uint32_t)(a.w.size() * 4 + 4), 1);
    void **rec = (void **)vlallocmem(&m->own, 3 * sizeof(void *), 1);
    htentry *e = vlfindword(&m->dict, "!zoumai", 0);
    if (!code || !rec || !e)
        return 1;
    memcpy(code, a.w.data(), a.w.size() * 4);
    for (auto &j : a.jumps)
        code[j.first] = (uint32_t)(uintptr_t)(code + a.labels.at(j.second) - 1);
    for (auto &c : a.calls)
        code[c.first] = (uint32_t)(uintptr_t)(code + a.labels.at(c.second));
    m->code = code;
    rec[0] = code + a.labels.at("main");
    e->type = 0x5000;
    e->value = (intptr_t)rec;
    setloadmark(m);
    return 0;
}

TRNMmodel *new_model(const char *name)
{
    TRNMmodel *m = vlnewmodelrec();
    if (!m)
        return nullptr;
    m->name = vlfindword(&m->dict, name, 0)->name;
    vl_dblock();
    vllinkmodel(m);
    vl_dbunlock();
    return m;
}

/* ---- Reading the result back --------------------------------------------- */

/* The top cell the model hands out through a module function call. */
vlcell g_result;
int g_nresults;

int probe_pop(TRNMcontext *ctx, void *)
{
    g_result = *ctx->top;
    g_nresults++;
    ctx->top--;
    return 0;
}

/* The binding slot of the probe in the model's memory, as the runtime
 * binds a module function: a 4-byte word naming a binding record (the
 * function and its context) in the model's memory. Null on failure. */
void *probe_slot(TRNMmodel *m)
{
    void *slot = vlallocmem(&m->own, 8, 1);
    vlbinding *b = (vlbinding *)vlallocmem(&m->own, sizeof(vlbinding), 1);
    if (!slot || !b)
        return nullptr;
    b->fct = (TRNMfctptr)probe_pop;
    vlrefput(slot, b);
    return slot;
}

/* ---- The programs ---------------------------------------------------------- */

/* s := 0; i := n; repeat s := i - s; i := i - 1 until i = 0; probe(s) */
TRNMmodel *loop_model(int32_t n)
{
    TRNMmodel *m = new_model("bench_loop");
    void *probe = m ? probe_slot(m) : nullptr;
    if (!probe)
        return nullptr;
    Asm a;
    a.sub("main", 2, 0);
    a.imm(0);
    a.op(VLOP_POPLI, 1);
    a.imm(n);
    a.op(VLOP_POPLI, 2);
    a.label("loop");
    a.op(VLOP_PUSHLI, 2);
    a.op(VLOP_PUSHLI, 1);
    a.op(VLOP_SUBI);
    a.op(VLOP_POPLI, 1);
    a.op(VLOP_DECL, 2);
    a.op(VLOP_PUSHLI, 2);
    a.jump(VLOP_JNZ, "loop");
    a.op(VLOP_PUSHLI, 1);
    a.addr_op(VLOP_MODFCT, probe);
    a.op(VLOP_RET);
    return install(m, a) ? nullptr : m;
}

/* fib(n) = if n < 2 then n else fib(n - 1) + fib(n - 2); probe(fib(n)) */
TRNMmodel *fib_model(int n)
{
    TRNMmodel *m = new_model("bench_fib");
    void *probe = m ? probe_slot(m) : nullptr;
    if (!probe)
        return nullptr;
    Asm a;
    a.sub("main", 0, 0);
    a.imm(n);
    a.call("fib");
    a.addr_op(VLOP_MODFCT, probe);
    a.op(VLOP_RET);
    a.sub("fib", 1, 1);
    a.op(VLOP_PUSHLI, 1);
    a.imm(2);
    a.op(VLOP_LTI);
    a.jump(VLOP_JZ, "rec");
    a.op(VLOP_PUSHLI, 1);
    a.op(VLOP_RET);
    a.label("rec");
    a.op(VLOP_PUSHLI, 1);
    a.op(VLOP_DEC);
    a.call("fib");
    a.op(VLOP_PUSHLI, 1);
    a.imm(2);
    a.op(VLOP_SUBI);
    a.call("fib");
    a.op(VLOP_ADDI);
    a.op(VLOP_RET);
    return install(m, a) ? nullptr : m;
}

const char LUA_LOOP[] = "local s, i = 0, %d\n"
                        "repeat s = i - s; i = i - 1 until i == 0\n"
                        "print(s)\n";
const char LUA_FIB[] = "local function fib(n)\n"
                       "  if n < 2 then return n end\n"
                       "  return fib(n - 1) + fib(n - 2)\n"
                       "end\n"
                       "print(fib(%d))\n";

/* ---- The interpreter ------------------------------------------------------ */

/* The real interpreter, installed explicitly: a static link pulls the
 * interpreter's object in only when something names it. */
int builtin_seam(TRNMcontext *ctx, int code)
{
    if (code < 0 || code >= VL_NBUILTINS || !vlbuiltins[code])
        return VLST_UNKNOWN_INSTR;
    return vlbuiltins[code](ctx);
}

const vlinterpops g_interp = {run_bytecode, builtin_seam};

/* ---- Timing ---------------------------------------------------------------- */

/* Best time of REPEATS runs of the model; *value gets the probed result.
 * Returns a negative time on a failed run. */
double time_ours(TRNMmodel *m, int32_t *value)
{
    double best = -1;
    for (int k = 0; k < REPEATS; k++) {
        g_nresults = 0;
        int exitcode = 0;
        auto start = std::chrono::steady_clock::now();
        int st = TRNMrunmod(m, &exitcode, "");
        double t = seconds_since(start);
        if (st != 0 || g_nresults != 1) {
            fprintf(stderr, "run failed: status %d, %d results\n", st, g_nresults);
            return -1;
        }
        *value = g_result.i;
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

/* Best wall time of REPEATS runs of the Lua script (written to a private
 * temporary file); *value gets the integer it prints. */
double time_lua(const std::string &script, long long *value)
{
    char path[] = "/tmp/bench_interpXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    FILE *f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    fclose(f);
    std::string cmd = std::string("lua5.4 ") + path;
    double best = -1;
    for (int k = 0; k < REPEATS; k++) {
        auto start = std::chrono::steady_clock::now();
        FILE *p = popen(cmd.c_str(), "r");
        if (!p)
            break;
        long long v = 0;
        int got = fscanf(p, "%lld", &v);
        int st = pclose(p);
        double t = seconds_since(start);
        if (got != 1 || st != 0) {
            fprintf(stderr, "lua5.4 failed (status %d)\n", st);
            best = -1;
            break;
        }
        *value = v;
        if (best < 0 || t < best)
            best = t;
    }
    unlink(path);
    return best;
}

std::string format_script(const char *fmt, long long n)
{
    char buf[512];
    snprintf(buf, sizeof buf, fmt, (int)n);
    return buf;
}

/* Runs one program on both sides and prints the line; 0 when both gave
 * the expected result. */
int compare(const char *what, TRNMmodel *m, const std::string &lua, int32_t expected)
{
    int32_t ours_v = 0;
    long long lua_v = 0;
    double ours = m ? time_ours(m, &ours_v) : -1;
    double theirs = time_lua(lua, &lua_v);
    if (ours < 0 || theirs < 0)
        return 1;
    int ok = ours_v == expected && (int32_t)(uint32_t)(unsigned long long)lua_v == expected;
    printf("%-24s ours %8.3f s   lua5.4 %8.3f s   ratio %5.2f   %s\n", what, ours, theirs,
           ours / theirs, ok ? "results agree" : "RESULT MISMATCH");
    if (!ok)
        printf("  expected %d, ours %d, lua %lld\n", expected, ours_v, lua_v);
    return ok ? 0 : 1;
}

} // namespace

int main()
{
    if (TRNMinit() != 0) {
        fprintf(stderr, "TRNMinit failed\n");
        return 1;
    }
    vlsetinterp(&g_interp);
    /* The loop's value: s := i - s for i = n .. 1 from s = 0. */
    int64_t loop_value = 0;
    for (int32_t i = LOOP_N; i != 0; i--)
        loop_value = i - loop_value;
    printf("interpreter vs lua5.4, best of %d runs each (ratio ours / lua; target <= 1.5)\n",
           REPEATS);
    int bad = compare("loop 1e8 subtractions", loop_model(LOOP_N), format_script(LUA_LOOP, LOOP_N),
                      (int32_t)loop_value);
    bad |= compare("fib(30) recursive", fib_model(FIB_N), format_script(LUA_FIB, FIB_N),
                   FIB_EXPECTED);
    if (TRNMfinish() != 0)
        bad = 1;
    return bad;
}
