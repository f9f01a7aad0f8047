/*
 * Speed and memory of the XML module: loading and saving a generated
 * 50 MB XML file (orders with attributes, nested items, texts, comments)
 * by a compiled model through `vlxml`, against `xmllint --noout` (load
 * only), Python's xml.etree (parse, and parse then write) and lxml (parse)
 * on the same file in the same run. Each program runs as a process; best wall time of
 * a few runs and the peak resident memory of the child. The model's save
 * time is the load-and-save run less the load run; its saved file must
 * pass xmllint. Prints the times, the memory and the ratios (peer / ours,
 * and ours / lxml as the load's goal is given). lxml runs under the first
 * Python that imports it: python3 on PATH, else the system's
 * /usr/bin/python3 (where the project's set-up installs python3-lxml); the
 * benchmark names the one it takes and stops when there is none.
 *
 * Usage: bench_xml [repeats] [megabytes]   (default 3 runs, 50 MB)
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "../bench_models.h"

namespace {

using Measure = bench::BestRun;
using bench::best_of;

/* Orders until the file reaches the size. */
bool make_file(const std::string &path, long bytes)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    long n = fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders>\n");
    for (long i = 0; n < bytes; i++) {
        n += fprintf(f, "  <order id=\"o%ld\" customer=\"Customer &amp; Son %ld\" day=\"%ld\">\n",
                     i, i % 977, i % 365);
        for (int k = 0; k < 4; k++)
            n += fprintf(f, "    <item product=\"p%ld\" qty=\"%ld\" price=\"%ld.25\">note %d "
                            "&lt;fragile&gt;</item>\n",
                         (i * 7 + k) % 1000, (i + k) % 50 + 1, (i + k) % 90, k);
        if (i % 10 == 0)
            n += fprintf(f, "    <!-- checked by desk %ld -->\n", i % 13);
        n += fprintf(f, "  </order>\n");
    }
    fprintf(f, "</orders>\n");
    return fclose(f) == 0;
}

/* Whether the interpreter imports lxml. */
bool imports_lxml(const std::string &python)
{
    std::string out, err;
    return bench::run_program({python, "-c", "import lxml.etree"}, &out, &err) == 0;
}

/* The first of python3 on PATH and /usr/bin/python3 that imports lxml, or
 * "" with the interpreters tried in *tried. */
std::string find_lxml_python(const std::string &path_python, std::string *tried)
{
    for (const std::string &python : {path_python, std::string("/usr/bin/python3")}) {
        if (python.empty() || !bench::is_executable(python))
            continue;
        if (imports_lxml(python))
            return python;
        *tried += (tried->empty() ? "" : ", ") + python;
    }
    return "";
}

void print_row(const char *what, const Measure &m)
{
    if (!m.ok)
        printf("  %-34s failed\n", what);
    else
        printf("  %-34s %8.3f s  %8ld KB peak\n", what, m.seconds, m.maxrss_kb);
}

} // namespace

int main(int argc, char **argv)
{
    int repeats = argc > 1 ? atoi(argv[1]) : 3;
    long mb = argc > 2 ? atol(argv[2]) : 50;
    if (repeats < 1)
        repeats = 1;
    std::string vorla = bench::own_dir() + "/vorla";
    std::string xmllint = bench::find_on_path("xmllint");
    std::string python = bench::find_on_path("python3");
    if (!bench::is_executable(vorla) || xmllint.empty() || python.empty()) {
        fprintf(stderr, "bench_xml: needs vorla beside it, xmllint and python3 on PATH\n");
        return 1;
    }
    std::string tried;
    std::string lxml_python = find_lxml_python(python, &tried);
    if (lxml_python.empty()) {
        fprintf(stderr,
                "bench_xml: no Python imports lxml (tried %s): install python3-lxml "
                "(scripts/install-deps)\n",
                tried.empty() ? "none" : tried.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/bench_xml_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl, in = dir + "/orders.xml", out = dir + "/saved.xml",
                pyout = dir + "/py.xml", model = dir + "/rw.vrl";
    bench::write_file(model, "model rw\nuses \"vlxml\"\nparameters\n F = \"\"\n O = \"\"\n"
                             "end-parameters\ndeclarations\n d: xmldoc\nend-declarations\n"
                             "load(d, text(F))\nif O <> \"\" then\n save(d, text(O))\nend-if\n"
                             "end-model\n");
    if (!make_file(in, mb * 1024 * 1024)) {
        fprintf(stderr, "bench_xml: cannot write %s\n", in.c_str());
        return 1;
    }
    printf("XML load and save, %ld MB file, best of %d runs\n", mb, repeats);
    printf("  python (xml.etree): %s   python (lxml): %s\n", python.c_str(), lxml_python.c_str());
    Measure load = best_of(repeats, {vorla, model, "F=" + in});
    Measure both = best_of(repeats, {vorla, model, "F=" + in, "O=" + out});
    Measure lint = best_of(repeats, {xmllint, "--noout", in});
    Measure pyload = best_of(repeats, {python, "-c",
                                       "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])",
                                       in});
    Measure pyboth = best_of(repeats, {python, "-c",
                                       "import sys, xml.etree.ElementTree as E; "
                                       "E.parse(sys.argv[1]).write(sys.argv[2], encoding='UTF-8', "
                                       "xml_declaration=True)",
                                       in, pyout});
    Measure lxml = best_of(repeats, {lxml_python, "-c",
                                     "import sys, lxml.etree as E; E.parse(sys.argv[1])", in});
    Measure check = best_of(1, {xmllint, "--noout", out});
    print_row("vlxml load", load);
    print_row("vlxml load + save", both);
    print_row("xmllint --noout", lint);
    print_row("python xml.etree parse", pyload);
    print_row("python xml.etree parse + write", pyboth);
    print_row("python lxml parse", lxml);
    printf("  saved file passes xmllint: %s\n", check.ok ? "yes" : "NO");
    if (load.ok && both.ok && lint.ok && pyload.ok && pyboth.ok) {
        double save = both.seconds - load.seconds, pysave = pyboth.seconds - pyload.seconds;
        printf("  ratio load  xmllint / vlxml: %.2f   xml.etree / vlxml: %.2f\n",
               lint.seconds / load.seconds, pyload.seconds / load.seconds);
        if (save > 0)
            printf("  ratio save  xml.etree / vlxml: %.2f  (save %.3f s, etree write %.3f s)\n",
                   pysave / save, save, pysave);
        if (lxml.ok)
            printf("  ratio load  vlxml / lxml: %.2f   peak memory vlxml / lxml: %.2f\n",
                   load.seconds / lxml.seconds, (double)load.maxrss_kb / (double)lxml.maxrss_kb);
        printf("  ratio peak memory  vlxml / xmllint: %.2f   vlxml / xml.etree: %.2f\n",
               (double)both.maxrss_kb / (double)lint.maxrss_kb,
               (double)both.maxrss_kb / (double)pyboth.maxrss_kb);
    }
    unlink(in.c_str());
    unlink(out.c_str());
    unlink(pyout.c_str());
    unlink(model.c_str());
    rmdir(dir.c_str());
    return 0;
}
