/*
 * Compile speed of the model compiler, in source lines per second. A model
 * of about 100 000 lines is generated in memory: global declarations,
 * functions and procedures with local declarations, loops, conditions,
 * case, arithmetic on integers and reals, and writeln with widths. It is
 * compiled several times: the front end alone (vf_parse_text), then the
 * whole compile (front end, vc_generate and bimw_write into memory). The
 * best time of the rounds counts. When the code generator refuses the
 * model, its first messages are shown and only the front end is measured.
 *
 * The peer is glpsol's translator on a GMPL model of the same number of
 * lines generated beside it, block for block: per block the same two
 * global values, the sum under a condition with its nested if-then-else
 * (parameters over filtered sets), the four-way case of the procedure's
 * loop as a conditional parameter over its steps, and the writeln with
 * widths as a printf, the conditional one as a printf over a filtered
 * domain. `glpsol --check -m FILE` translates the model and then runs its
 * statements; GMPL has no translate-only mode, so the printf statements
 * stand in a for statement over an empty set: translated, never run, and
 * no parameter is evaluated (run, they would take about 40 % of glpsol's
 * time). glpsol runs as a process on the file, best of the same rounds;
 * it must read every line and accept the model, or the benchmark fails.
 * Prints "whole compile ours X s  glpsol Y s  ratio R" (ours / glpsol,
 * below 1: ours compiles faster), and the front end alone against the
 * same glpsol time.
 *
 * Usage: bench_compile [lines] [rounds]
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "bench_models.h"
#include "bimwriter.h"
#include "front.h"
#include "vcgen.h"

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

/* One block of the model (about 40 lines): a function, a procedure that
 * uses it, and the main-program lines that call them. */
static void add_block(std::string &decl, std::string &subs, std::string &main, int k)
{
    char buf[2048];
    snprintf(buf, sizeof buf,
             "    g%d: integer\n"
             "    w%d: real\n",
             k, k);
    decl += buf;
    snprintf(buf, sizeof buf,
             "  ! block %d\n"
             "  function f%d(n: integer, x: real): real\n"
             "    declarations\n"
             "      s: real\n"
             "      c: integer\n"
             "    end-declarations\n"
             "    s := x * %d.5\n"
             "    forall(i in 1..n | i mod 3 <> 0) do\n"
             "      s := s + i * x / (i + 1) - (n div 2) ^ 2\n"
             "      if s > 1000 then\n"
             "        s := s / 2\n"
             "      elif s < -1000 then\n"
             "        s := -s\n"
             "      else\n"
             "        c += 1\n"
             "      end-if\n"
             "    end-do\n"
             "    returned := s + c\n"
             "  end-function\n"
             "\n"
             "  procedure p%d(m: integer)\n"
             "    declarations\n"
             "      t: integer\n"
             "    end-declarations\n"
             "    t := m\n"
             "    while (t > 0) do\n"
             "      case t mod 4 of\n"
             "        0: g%d += t\n"
             "        1, 2: g%d -= 1\n"
             "        else g%d := g%d * 2 mod 1000\n"
             "      end-case\n"
             "      t -= 1\n"
             "    end-do\n"
             "    w%d := f%d(m, 0.25 * m)\n"
             "    writeln(\"p%d: \", g%d:6, w%d:12:3, \" \", \"done\":-6)\n"
             "  end-procedure\n",
             k, k, k % 10, k, k, k, k, k, k, k, k, k, k);
    subs += buf;
    snprintf(buf, sizeof buf,
             "  p%d(%d)\n"
             "  if w%d > g%d and not (g%d = 0) then writeln(\"w%d\") end-if\n",
             k, 5 + k % 7, k, k, k, k);
    main += buf;
}

/* A block is 40 lines; the frame around them 6. */
static int block_count(int want_lines)
{
    int k = 0;
    while (6 + 40 * k < want_lines)
        k++;
    return k;
}

/* The same block in GMPL (40 lines): its values as parameters, the
 * function's sum under the condition, the procedure's steps and the two
 * writes. */
static void add_gmpl_block(std::string &out, int k)
{
    /* @ stands for the block's number, N for its loop's length, D for its
     * digit */
    static const char *const text =
        "/* block @ */\n"
        "param g@, integer, default 0;\n"
        "param w@, default 0;\n"
        "param n@, integer, := N;\n"
        "set I@ := setof{i in 1..n@: i mod 3 <> 0} i;\n"
        "param x@ := 0.25 * n@;\n"
        "param s@{i in I@} :=\n"
        "  x@ * D.5\n"
        "  + i * x@ / (i + 1)\n"
        "  - (n@ div 2) ^ 2;\n"
        "param c@{i in I@} :=\n"
        "  if s@[i] > 1000 then 0\n"
        "  else if s@[i] < -1000 then 0\n"
        "  else 1;\n"
        "param f@ :=\n"
        "  sum{i in I@}\n"
        "    (if s@[i] > 1000 then s@[i] / 2\n"
        "     else if s@[i] < -1000 then -s@[i]\n"
        "     else s@[i])\n"
        "  + sum{i in I@} c@[i];\n"
        "set T@ := 1..n@;\n"
        "param h@{t in T@} :=\n"
        "  if t mod 4 = 0 then g@ + t\n"
        "  else if t mod 4 = 1 or t mod 4 = 2\n"
        "  then g@ - 1\n"
        "  else (g@ * 2) mod 1000;\n"
        "param q@ :=\n"
        "  sum{t in T@} h@[t];\n"
        "param v@ :=\n"
        "  f@ + w@;\n"
        "for{z in 1..0} {\n"
        "  printf \"p@: %6d %12.3f %s %-6s\\n\",\n"
        "    q@, v@, \" \", \"done\";\n"
        "  printf{y in 1..1:\n"
        "    v@ > q@ and not (q@ = 0)}\n"
        "    \"w@\\n\";\n"
        "}\n"
        "\n";
    const std::string num = std::to_string(k), len = std::to_string(5 + k % 7),
                      digit = std::to_string(k % 10);
    for (const char *c = text; *c; c++) {
        if (*c == '@')
            out += num;
        else if (*c == 'N')
            out += len;
        else if (*c == 'D')
            out += digit;
        else
            out += *c;
    }
}

/* The GMPL model of the same blocks, padded with comment lines to the
 * Vorla model's line count. */
static std::string make_gmpl(int blocks, int want_lines)
{
    std::string src;
    for (int k = 0; k < blocks; k++)
        add_gmpl_block(src, k);
    int lines = 0;
    for (char c : src)
        lines += c == '\n';
    while (lines < want_lines - 1) {
        src += "/* - */\n";
        lines++;
    }
    return src + "end;\n";
}

static std::string make_model(int want_lines, int *lines)
{
    std::string decl, subs, main;
    for (int k = 0; k < block_count(want_lines); k++)
        add_block(decl, subs, main, k);
    std::string src = "model Bench\n  declarations\n" + decl + "  end-declarations\n\n" +
                      subs + "\n" + main + "end-model\n";
    *lines = 0;
    for (char c : src)
        *lines += c == '\n';
    return src;
}

static std::string first_messages(const vf_diag &d, int max)
{
    std::string s;
    for (size_t i = 0; i < d.msgs.size() && (int)i < max; i++)
        s += vf_msg_line(&d, &d.msgs[i]);
    return s;
}

/* One compile; parse_only stops after the front end. Returns 0, or the
 * failing stage (1 parse, 2 generation, 3 writing). */
static int compile(const std::string &src, int parse_only, std::string *why)
{
    vf_diag d;
    vf_unit u;
    int r = vf_parse_text("bench.vrl", src.data(), src.size(), nullptr, &d, &u);
    if (r != 0) {
        *why = first_messages(d, 5);
        vf_unit_free(&u);
        return 1;
    }
    if (parse_only) {
        vf_unit_free(&u);
        return 0;
    }
    vc_genopts o = {};
    o.source = "bench.vrl";
    bimwriter *w = nullptr;
    std::string info;
    r = vc_generate(&u, &o, &d, &w, &info);
    vf_unit_free(&u);
    if (r != 0) {
        *why = d.msgs.empty() ? "the code generator gives no program\n" : first_messages(d, 5);
        return 2;
    }
    bimwopts wo = {};
    unsigned char *bim = nullptr;
    size_t len = 0;
    r = bimw_write(w, &wo, &bim, &len);
    if (r != 0)
        *why = std::string(bimw_error(w)) + "\n";
    bimw_destroy(w);
    free(bim);
    return r ? 3 : 0;
}

/* Best time of rounds compiles, or -1 when one failed. */
static double best_time(const std::string &src, int parse_only, int rounds, std::string *why)
{
    double best = -1;
    for (int i = 0; i < rounds; i++) {
        double t0 = now();
        if (compile(src, parse_only, why) != 0)
            return -1;
        double t = now() - t0;
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

/* glpsol's translation of the GMPL model of the same size, best of rounds,
 * against our front end (tf) and whole compile (tc). Returns 0, or 1 when
 * glpsol is missing or refuses the model. */
static int compare_with_glpsol(int want, int lines, int rounds, double tf, double tc)
{
    std::string glpsol = bench::find_on_path("glpsol");
    if (glpsol.empty()) {
        printf("glpsol: not on PATH\n");
        return 1;
    }
    std::string dir = bench::make_scratch("bench_compile_");
    std::string mod = dir + "/bench.mod";
    std::string gmpl = make_gmpl(block_count(want), lines);
    if (dir.empty() || bench::write_file(mod, gmpl) != 0) {
        printf("glpsol: cannot write its model\n");
        return 1;
    }
    int glines = 0;
    for (char c : gmpl)
        glines += c == '\n';
    bench::BestRun g = bench::best_of(rounds, {glpsol, "--check", "-m", mod});
    unlink(mod.c_str());
    rmdir(dir.c_str());
    /* accepted, every line read */
    std::string read = std::to_string(glines) + " lines were read";
    if (!g.ok || g.out.find("Model has been successfully generated") == std::string::npos ||
        g.out.find(read) == std::string::npos) {
        printf("glpsol refused its model of %d lines:\n%s", glines, g.out.c_str());
        return 1;
    }
    printf("glpsol --check on the GMPL model of %d lines, %zu bytes: %.3f s  %10.0f lines/s\n",
           glines, gmpl.size(), g.seconds, glines / g.seconds);
    printf("whole compile   ours %7.3f s  glpsol %7.3f s  ratio %.2f\n", tc, g.seconds,
           tc / g.seconds);
    printf("front end       ours %7.3f s  glpsol %7.3f s  ratio %.2f\n", tf, g.seconds,
           tf / g.seconds);
    return 0;
}

int main(int argc, char **argv)
{
    int want = argc > 1 ? atoi(argv[1]) : 100000;
    int rounds = argc > 2 ? atoi(argv[2]) : 3;
    if (want < 100 || rounds < 1) {
        fprintf(stderr, "usage: bench_compile [lines >= 100] [rounds >= 1]\n");
        return 2;
    }
    int lines = 0;
    std::string src = make_model(want, &lines);
    printf("model: %d lines, %zu bytes; best of %d rounds\n", lines, src.size(), rounds);

    std::string why;
    double tf = best_time(src, 1, rounds, &why);
    if (tf < 0) {
        printf("front end failed:\n%s", why.c_str());
        return 1;
    }
    printf("front end:      %8.3f s  %10.0f lines/s\n", tf, lines / tf);
    double tc = best_time(src, 0, rounds, &why);
    if (tc < 0) {
        printf("whole compile:  not measured (parse only)\n%s", why.c_str());
        return 0;
    }
    printf("whole compile:  %8.3f s  %10.0f lines/s  (front end %.0f%% of it)\n", tc,
           lines / tc, 100.0 * tf / tc);
    return compare_with_glpsol(want, lines, rounds, tf, tc);
}
