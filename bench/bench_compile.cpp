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
 * Usage: bench_compile [lines] [rounds]
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>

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

static std::string make_model(int want_lines, int *lines)
{
    std::string decl, subs, main;
    int k = 0;
    /* A block is 40 lines; the frame around them 6. */
    while (6 + 40 * k < want_lines)
        add_block(decl, subs, main, k++);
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
    return 0;
}
