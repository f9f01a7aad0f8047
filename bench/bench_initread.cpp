/*
 * Speed of reading data: a two-index array of one million reals (1000 x
 * 1000, every entry with its index tuple) read by a compiled model from a
 * text data file and from a bin data file, against glpsol reading the same
 * values from a GMPL data section (`glpsol --check -m model.mod -d
 * data.dat`) in the same run. Each program runs as a process, best time
 * of a few runs; start-up is measured with the same model reading
 * nothing and taken off. Every run's printed values (count read, two
 * entries) are checked before its time counts. Prints the times and the
 * ratio glpsol / ours (the target is 5 or more).
 *
 * Usage: bench_initread [repeats] [cpu]   (runs per program, default 3;
 * "cpu": the child's processor time instead of the wall clock)
 */
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "bench_models.h"

namespace {

const int SIDE = 1000;

/* Entry (i, j): a multiple of 1/8, exact in binary and short in text. */
double value_of(int i, int j)
{
    return (i * 1000.0 + j) / 8;
}

std::string real_text(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

/* The same entries in both data formats: with rows, every entry with its
 * index tuple; else each row's first entry with its tuple in the text
 * format (the form our writer gives a dense array) and GMPL's matrix form. */
void make_data(bool tuples, std::string *vrl, std::string *gmpl)
{
    vrl->clear();
    gmpl->clear();
    vrl->reserve(20u * SIDE * SIDE);
    gmpl->reserve(20u * SIDE * SIDE);
    *vrl = "A: [\n";
    *gmpl = "data;\nparam a";
    if (!tuples) {
        *gmpl += " :";
        for (int j = 1; j <= SIDE; j++)
            *gmpl += " " + std::to_string(j);
    }
    *gmpl += " :=\n";
    char buf[96];
    for (int i = 1; i <= SIDE; i++) {
        if (!tuples) {
            snprintf(buf, sizeof buf, "(%d 1)", i);
            *vrl += buf;
            *gmpl += std::to_string(i);
        }
        for (int j = 1; j <= SIDE; j++) {
            std::string v = real_text(value_of(i, j));
            if (tuples) {
                snprintf(buf, sizeof buf, "(%d %d) %s\n", i, j, v.c_str());
                *vrl += buf;
                snprintf(buf, sizeof buf, "%d %d %s\n", i, j, v.c_str());
                *gmpl += buf;
            } else {
                *vrl += " " + v;
                *gmpl += " " + v;
            }
        }
        if (!tuples) {
            *vrl += "\n";
            *gmpl += "\n";
        }
    }
    *vrl += "]\n";
    *gmpl += ";\nend;\n";
}

const char *k_vrl_read =
    "model ReadBench\n"
    "  parameters\n    F = \"\"\n    W = \"\"\n  end-parameters\n"
    "  declarations\n    R = 1..1000\n    A: array(R, R) of real\n  end-declarations\n"
    "  if F <> \"\" then\n"
    "    initializations from F\n      A\n    end-initializations\n"
    "  end-if\n"
    "  writeln(\"read \", A(1000, 1000), \" \", A(1, 1), \" \", getparam(\"nbread\"))\n"
    "  if W <> \"\" then\n"
    "    initializations to W\n      A\n    end-initializations\n"
    "  end-if\n"
    "end-model\n";

const char *k_gmpl_read =
    "set R := 1..1000;\n"
    "param a{R, R}, default 0;\n"
    "printf \"read %g %g\\n\", a[1000, 1000], a[1, 1];\n"
    "end;\n";

void report(const char *what, double ours, double theirs)
{
    if (theirs < 0)
        printf("%-34s ours %7.3f s  glpsol skipped\n", what, ours);
    else
        printf("%-34s ours %7.3f s  glpsol %7.3f s  ratio glpsol/ours %.1f\n", what, ours, theirs,
               ours > 0 ? theirs / ours : 0.0);
}

double minus(double total, double base)
{
    return total > base ? total - base : 0.0;
}

struct Paths {
    std::string vorla, glpsol, bim, mod, txt, bin, dat;
};

/* One data form: its files written, then every program timed. 0, or 1
 * when a run failed (its message is printed). */
int measure(const Paths &p, bool tuples, const bench::Options &o)
{
    std::string vdata, gdata;
    make_data(tuples, &vdata, &gdata);
    if (bench::write_file(p.txt, vdata) || bench::write_file(p.dat, gdata)) {
        printf("initialisations read: cannot write the data files\n");
        return 1;
    }
    vdata.clear();
    gdata.clear();
    std::string out, err;
    std::string both = "read " + real_text(value_of(SIDE, SIDE)) + " " + real_text(value_of(1, 1));
    std::string want = both + " 1000000\n";
    bench::Runner ours = {"vorla", p.vorla, "", o.repeats, o.cpu};
    /* the bin file: the text data read and written again (not timed) */
    bench::run_program({p.vorla, p.bim, "F=" + p.txt, "W=bin:" + p.bin}, &out, &err);
    double base = bench::best_time(ours, {p.vorla, p.bim}, "read 0 0 0\n", true);
    double t_txt = bench::best_time(ours, {p.vorla, p.bim, "F=" + p.txt}, want, true);
    double t_bin = bench::best_time(ours, {p.vorla, p.bim, "F=bin:" + p.bin}, want, true);
    if (base < 0 || t_txt < 0 || t_bin < 0)
        return 1;
    double g_base = -1, g_read = -1;
    if (!p.glpsol.empty()) {
        bench::Runner peer = {"glpsol", p.glpsol, "", o.repeats, o.cpu};
        g_base = bench::best_time(peer, {p.glpsol, "--check", "-m", p.mod}, "read 0 0\n", false);
        g_read = bench::best_time(peer, {p.glpsol, "--check", "-m", p.mod, "-d", p.dat},
                                  both + "\n", false);
    }
    printf("1000x1000 reals, %s; start-up: ours %.3f s", tuples ? "every entry with its indices" : "rows of values", base);
    if (g_base >= 0)
        printf(", glpsol %.3f s", g_base);
    printf("\n");
    double g = g_read >= 0 && g_base >= 0 ? minus(g_read, g_base) : -1;
    report("  read text data (start-up off)", minus(t_txt, base), g);
    report("  read bin data (start-up off)", minus(t_bin, base), g);
    report("  read text data (whole run)", t_txt, g_read);
    report("  read bin data (whole run)", t_bin, g_read);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Options o = bench::parse_options(argc, argv);
    Paths p;
    p.vorla = bench::own_dir() + "/vorla";
    if (!bench::is_executable(p.vorla)) {
        printf("initialisations read: skipped (no vorla command beside this program)\n");
        return 0;
    }
    std::string dir = bench::make_scratch("bench_initread");
    if (dir.empty()) {
        printf("initialisations read: cannot make a scratch directory\n");
        return 1;
    }
    p.glpsol = bench::find_on_path("glpsol");
    const std::string src = dir + "/read.vrl";
    p.bim = dir + "/read.bim";
    p.mod = dir + "/read.mod";
    p.txt = dir + "/A.dat";
    p.bin = dir + "/A.bin";
    p.dat = dir + "/a.dat";
    int rc = 1;
    std::string out, err;
    if (bench::write_file(src, k_vrl_read) || bench::write_file(p.mod, k_gmpl_read))
        printf("initialisations read: cannot write the models\n");
    else if (bench::run_program({p.vorla, "-c", src, "-o", p.bim}, &out, &err) != 0)
        printf("initialisations read: the model does not compile\n%s%s", out.c_str(), err.c_str());
    else
        rc = measure(p, true, o) | measure(p, false, o);
    for (const std::string &f : {src, p.bim, p.txt, p.bin, p.mod, p.dat})
        unlink(f.c_str());
    rmdir(dir.c_str());
    return rc;
}
