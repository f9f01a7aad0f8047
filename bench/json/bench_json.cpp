/*
 * Speed of the XML module on JSON and on path queries. JSON: loading and
 * saving a generated 50 MB JSON file (orders with nested items, strings
 * with escapes and non-ASCII characters, numbers) by a compiled model
 * through `jsonload` and `jsonsave`, against Python's json module (load,
 * load and dump) and jq (parse only, parse and print) on the same file in
 * the same run; Python checks that the saved file holds the input's
 * value. Queries: a generated XML document of about 10^5 nodes loaded,
 * then one query with a predicate selecting over all of them, against
 * `xmllint --xpath` with the same expression (xmllint's time includes its
 * parse, so both sides are given with and without the load). Each
 * program runs as a process; best wall time of a few runs and the largest
 * peak resident memory seen. Prints the times, the peak memory, the
 * ratios peer / ours and, for loading, ours / Python's in time and in
 * peak memory.
 *
 * Usage: bench_json [repeats] [megabytes]   (default 3 runs, 50 MB)
 */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "../bench_models.h"

namespace {

using Measure = bench::BestRun;
using bench::best_of;

bool make_json(const std::string &path, long bytes)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    long n = fprintf(f, "{\"week\": 12, \"orders\": [\n");
    for (long i = 0; n < bytes; i++) {
        n += fprintf(f, "%s  {\"id\": \"o%ld\", \"customer\": \"Customer \\\"%ld\\\" \\u00e9 & S\xc3\xb6hne\","
                        " \"day\": %ld, \"rush\": %s, \"items\": [",
                     i ? ",\n" : "", i, i % 977, i % 365, i % 3 ? "false" : "true");
        for (int k = 0; k < 4; k++)
            n += fprintf(f, "%s{\"product\": \"p%ld\", \"qty\": %ld, \"price\": %ld.25e0, \"note\": %s}",
                         k ? ", " : "", (i * 7 + k) % 1000, (i + k) % 50 + 1, (i + k) % 90,
                         k == 2 ? "\"fragile\\n\\ttop\"" : "null");
        n += fprintf(f, "]}");
    }
    fprintf(f, "\n]}\n");
    return fclose(f) == 0;
}

/* About nodes nodes: an element with two attributes and a text child per
 * item (4 slots each counted as nodes: element, 2 attributes, text). */
bool make_xml(const std::string &path, long nodes)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    fprintf(f, "<?xml version=\"1.0\"?>\n<stock>\n");
    for (long i = 0; i * 4 < nodes; i++)
        fprintf(f, "<item sku=\"s%ld\" qty=\"%ld\">item %ld</item>\n", i, (i * 37) % 50, i);
    fprintf(f, "</stock>\n");
    return fclose(f) == 0;
}

void print_row(const char *what, const Measure &m)
{
    if (!m.ok)
        printf("  %-36s failed\n", what);
    else
        printf("  %-36s %8.3f s %9ld KB peak\n", what, m.seconds, m.maxrss_kb);
}

} // namespace

int main(int argc, char **argv)
{
    int repeats = argc > 1 ? atoi(argv[1]) : 3;
    long mb = argc > 2 ? atol(argv[2]) : 50;
    if (repeats < 1)
        repeats = 1;
    std::string vorla = bench::own_dir() + "/vorla";
    std::string python = bench::find_on_path("python3");
    std::string jq = bench::find_on_path("jq");
    std::string xmllint = bench::find_on_path("xmllint");
    if (!bench::is_executable(vorla) || python.empty() || jq.empty() || xmllint.empty()) {
        fprintf(stderr, "bench_json: needs vorla beside it, python3, jq and xmllint on PATH\n");
        return 1;
    }
    char tmpl[] = "/tmp/bench_json_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl, in = dir + "/orders.json", out = dir + "/saved.json",
                pyout = dir + "/py.json", jqout = dir + "/jq.json", model = dir + "/rw.vrl",
                xml = dir + "/stock.xml", qmodel = dir + "/q.vrl";
    bench::write_file(model, "model rw\nuses \"vlxml\"\nparameters\n F = \"\"\n O = \"\"\n"
                             "end-parameters\ndeclarations\n d: xmldoc\nend-declarations\n"
                             "jsonload(d, text(F))\nif O <> \"\" then\n jsonsave(d, text(O))\n"
                             "end-if\nend-model\n");
    const char *query = "//item[@qty > 25 and contains(string(), '7')]";
    bench::write_file(qmodel, std::string("model q\nuses \"vlxml\"\nparameters\n F = \"\"\n Q = \"\"\n"
                                          "end-parameters\ndeclarations\n d: xmldoc\n"
                                          " L: list of integer\nend-declarations\n"
                                          "load(d, text(F))\nif Q <> \"\" then\n getnodes(d, Q, L)\n"
                                          " writeln(getsize(L))\nend-if\nend-model\n"));
    if (!make_json(in, mb * 1024 * 1024) || !make_xml(xml, 100000)) {
        fprintf(stderr, "bench_json: cannot write the input files in %s\n", dir.c_str());
        return 1;
    }
    printf("JSON load and save, %ld MB file, best of %d runs\n", mb, repeats);
    Measure load = best_of(repeats, {vorla, model, "F=" + in});
    Measure both = best_of(repeats, {vorla, model, "F=" + in, "O=" + out});
    Measure pyload = best_of(repeats, {python, "-c", "import sys, json; json.load(open(sys.argv[1], 'rb'))", in});
    Measure pyboth = best_of(repeats, {python, "-c",
                                       "import sys, json; json.dump(json.load(open(sys.argv[1], 'rb')), "
                                       "open(sys.argv[2], 'w'), indent=2, ensure_ascii=False)",
                                       in, pyout});
    Measure jqload = best_of(repeats, {jq, "empty", in});
    Measure jqboth = best_of(repeats, {"/bin/sh", "-c", "\"$0\" . \"$1\" > \"$2\"", jq, in, jqout});
    Measure same = best_of(1, {python, "-c",
                               "import sys, json; print(json.load(open(sys.argv[1], 'rb')) == "
                               "json.load(open(sys.argv[2], 'rb')))",
                               in, out});
    print_row("vlxml jsonload", load);
    print_row("vlxml jsonload + jsonsave", both);
    print_row("python json.load", pyload);
    print_row("python json.load + json.dump", pyboth);
    print_row("jq empty (parse)", jqload);
    print_row("jq . (parse + print)", jqboth);
    printf("  saved file holds the input's value (python): %s\n",
           same.ok && same.out == "True\n" ? "yes" : "NO");
    if (load.ok && both.ok && pyload.ok && pyboth.ok && jqload.ok && jqboth.ok) {
        printf("  ratio load        python / vlxml: %.2f   jq / vlxml: %.2f\n",
               pyload.seconds / load.seconds, jqload.seconds / load.seconds);
        printf("  ratio load + save python / vlxml: %.2f   jq / vlxml: %.2f\n",
               pyboth.seconds / both.seconds, jqboth.seconds / both.seconds);
        printf("  load vlxml / python: time %.2f, peak memory %.2f (%.0f MB against %.0f MB)\n",
               load.seconds / pyload.seconds, (double)load.maxrss_kb / (double)pyload.maxrss_kb,
               load.maxrss_kb / 1024.0, pyload.maxrss_kb / 1024.0);
    }

    printf("Path query over about 100000 nodes: %s, best of %d runs\n", query, repeats);
    Measure xload = best_of(repeats, {vorla, qmodel, "F=" + xml});
    Measure xquery = best_of(repeats, {vorla, qmodel, "F=" + xml, std::string("Q=") + query});
    Measure lintload = best_of(repeats, {xmllint, "--noout", xml});
    Measure lintquery = best_of(repeats, {xmllint, "--xpath", std::string("count(") + query + ")", xml});
    print_row("vlxml load", xload);
    print_row("vlxml load + getnodes", xquery);
    print_row("xmllint --noout", lintload);
    print_row("xmllint --xpath count(...)", lintquery);
    if (xquery.ok && lintquery.ok) {
        printf("  selected: vlxml %s  xmllint %s\n", xquery.out.c_str(), lintquery.out.c_str());
        double ours = xquery.seconds - xload.seconds, theirs = lintquery.seconds - lintload.seconds;
        printf("  ratio load + query  xmllint / vlxml: %.2f\n", lintquery.seconds / xquery.seconds);
        if (ours > 0 && theirs > 0)
            printf("  ratio query alone   xmllint / vlxml: %.2f  (vlxml %.3f s, xmllint %.3f s)\n",
                   theirs / ours, ours, theirs);
    }
    for (const std::string &f : {in, out, pyout, jqout, model, xml, qmodel})
        unlink(f.c_str());
    rmdir(dir.c_str());
    return 0;
}
