/*
 * The transport benchmark: the n x n transport problem (n^2 columns, 2 n^2
 * nonzeros) written once in Vorla (transport.vrl, transport_solve.vrl)
 * and once in GMPL (transport.mod), with the same data formulas.
 *
 * 1. Generation: `vorla transport.vrl` (compile, run, generate the matrix,
 *    write an LP file) against `glpsol --check --wlp` (translate, generate,
 *    write an LP file), for n = 300 and n = 1000: best wall time of a few
 *    runs, processor time and peak memory (the child's ru_maxrss), as
 *    ratios ours / glpsol. The two LP files are then read back and must
 *    describe the same problem, row by row and coefficient by coefficient;
 *    the n = 30 files are also solved by cbc, to the same optimum.
 * 2. End to end with the solve, when the optimizer module is built:
 *    `vorla transport_solve.vrl` against `glpsol -m`, n = 300 and 1000,
 *    both optima compared.
 *
 * Usage: bench_transport [repeats] [n...]   (default 3 runs; runs over 10 s
 *        are not repeated; sizes default to 300 1000)
 */
#include <ctype.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../bench_models.h"

#ifndef TRANSPORT_DIR
// Without a definition from the build, the model files are looked for in the current directory.
#define TRANSPORT_DIR "."
#endif

namespace {

// Upper limit for our wall time divided by glpsol's: 0.05 s against 0.80 s gives 0.0625 and meets
// it. A missed target is printed but does not change the exit status.
const double TARGET_TIME = 0.10;
// In seconds; best_of compares it with the wall time of a run that has just ended, so a slow run
// is finished and counted before the series stops.
const double LONG_RUN = 10.0;

/* ---- running a child ------------------------------------------------------------------ */

struct Run {
    // The -1 also stands for a child that could not be forked or waited for, so a default Run
    // already counts as failed.
    int status = -1;     /* exit status, -1 when it did not end normally */
    double wall = 0, cpu = 0;
    long maxrss_kb = 0;
    std::string out;     /* standard output and error, together */
};

// Returns an empty string for a file that cannot be opened as well as for an empty one. read_lp
// relies on that and treats both as an error.
std::string read_file(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

/* Runs argv (argv[0] a path) without a shell, its output into a file of
 * the scratch directory, and measures it. */
Run run_child(const std::vector<std::string> &argv, const std::string &scratch)
{
    // Stays at status -1 on the early returns below, which callers see as a failed run.
    Run r;
    std::string log = scratch + "/child.log";
    // The clock starts before the fork, so process creation and program loading are part of the
    // wall time.
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Output goes to a file and not to a pipe, so the child cannot block on a full pipe while
        // the parent sits in wait4.
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            _exit(127);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        // execv needs a null pointer at the end of the array. It does not search PATH either,
        // which is why argv[0] must be a path.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached when execv failed. _exit leaves the copied stdio buffers unflushed, so text the
        // parent has printed but not yet written does not appear twice.
        _exit(127);
    }
    if (pid < 0)
        return r;
    int st;
    struct rusage ru;
    // wait4 gives the resource use of this one child. getrusage with RUSAGE_CHILDREN would add up
    // the processor time of all children waited for so far and keep their largest peak memory.
    if (wait4(pid, &st, 0, &ru) != pid)
        return r;
    // Taken before the log is read, so the cost of reading the output is not charged to the child.
    r.wall = bench::seconds_since(t0);
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec +
            ru.ru_stime.tv_usec * 1e-6;
    r.maxrss_kb = ru.ru_maxrss;
    // A child killed by a signal has no exit code and gets -1, so the test for 0 in best_of and
    // failed covers it too.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(log);
    unlink(log.c_str());
    return r;
}

/* Best wall time of `repeats` runs (the processor time and memory of that
 * run); a failed run ends the series and is returned as it is. */
Run best_of(const std::vector<std::string> &argv, const std::string &scratch, int repeats)
{
    // With repeats below 1 this would be returned with status -1; main passes on positive counts.
    Run best;
    for (int k = 0; k < repeats; k++) {
        Run r = run_child(argv, scratch);
        if (r.status != 0)
            return r;
        // The whole Run is replaced, so times, memory and output belong together. Wall times of
        // 0.42, 0.38 and 0.40 return the second run, even if its processor time is not the lowest.
        if (k == 0 || r.wall < best.wall)
            best = r;
        if (r.wall > LONG_RUN)
            break;
    }
    return best;
}

// Prints the child's collected output on failure, since its log file has already been deleted by
// run_child.
bool failed(const char *who, const Run &r)
{
    if (r.status == 0)
        return false;
    printf("  %s FAILED (status %d)\n%s\n", who, r.status, r.out.c_str());
    return true;
}

void print_run(const char *who, const Run &r)
{
    // ru_maxrss counts kilobytes on Linux, hence the division by 1024 for megabytes.
    printf("  %-7s %8.3f s wall %8.3f s cpu %9.1f MB peak\n", who, r.wall, r.cpu,
           r.maxrss_kb / 1024.0);
}

// Values below 1 mean that ours is faster or smaller. The solve benchmark passes with_target as
// false, because the targets are meant for generation and export.
void print_ratios(const Run &ours, const Run &peer, bool with_target)
{
    double t = ours.wall / peer.wall;
    double m = (double)ours.maxrss_kb / (double)peer.maxrss_kb;
    printf("  ratio ours / glpsol: time %.3f", t);
    if (with_target)
        printf(" (target <= %.3f: %s)", TARGET_TIME, t <= TARGET_TIME ? "met" : "MISSED");
    printf(", cpu %.3f, memory %.3f", ours.cpu / peer.cpu, m);
    if (with_target)
        printf(" (target < 1: %s)", m < 1 ? "met" : "MISSED");
    printf("\n");
}

/* ---- reading an LP file back ----------------------------------------------------------- */

/* A problem as an LP file states it, columns numbered by first sight. */
struct LpRow {
    char sense = 0; /* 'L', 'G' or 'E' */
    double rhs = 0;
    std::vector<std::pair<int, double>> terms;
};

// colnum and colname are inverse maps, and lb, ub and integer are indexed by the same column
// number, so a new column must extend all of them together. A non-empty error means the other
// fields may be incomplete and must not be compared.
struct LpProblem {
    bool maximise = false;
    std::unordered_map<std::string, int> colnum;
    std::vector<std::string> colname;
    std::vector<std::pair<int, double>> objective;
    std::unordered_map<std::string, LpRow> rows;
    std::vector<double> lb, ub;
    std::vector<char> integer;
    // Counts the terms of the rows; those of the objective are left out.
    long nonzeros = 0;
    std::string error;
};

// Finds or creates a column. Numbers follow the order in which names appear, so the same name can
// have different numbers in two files; renumbered translates between them.
int column_of(LpProblem *p, const std::string &name)
{
    auto it = p->colnum.find(name);
    if (it != p->colnum.end())
        return it->second;
    int j = (int)p->colname.size();
    p->colnum.emplace(name, j);
    p->colname.push_back(name);
    // A column that no bound line mentions keeps the LP format's default range, from 0 to
    // infinity.
    p->lb.push_back(0);
    p->ub.push_back(HUGE_VAL);
    p->integer.push_back(0);
    return j;
}

// Says whether the whole token is a number. *v may be overwritten even when the answer is false,
// so callers must use it after a true result.
bool number_of(const std::string &tok, double *v)
{
    std::string t;
    for (char c : tok)
        t += (char)tolower((unsigned char)c);
    if (t == "inf" || t == "infinity" || t == "+inf" || t == "+infinity") {
        *v = HUGE_VAL;
        return true;
    }
    if (t == "-inf" || t == "-infinity") {
        *v = -HUGE_VAL;
        return true;
    }
    char *end;
    *v = strtod(tok.c_str(), &end);
    // strtod must have consumed the whole token: "3x" stops at the x and is a name, and a lone "-"
    // converts nothing. The check of the first character keeps out words that strtod accepts, such
    // as "nan".
    return !tok.empty() && *end == 0 && (isdigit((unsigned char)tok[0]) || tok[0] == '-' ||
                                         tok[0] == '+' || tok[0] == '.');
}

bool is_sense(const std::string &t)
{
    return t == "<=" || t == ">=" || t == "=" || t == "<" || t == ">" || t == "=<" || t == "=>";
}

char sense_of(const std::string &t)
{
    // "=<" and "=>" begin with the equals sign, so they are compared whole; the first character
    // alone would turn them into 'E'.
    return t[0] == '<' || t == "=<" ? 'L' : (t[0] == '>' || t == "=>" ? 'G' : 'E');
}

enum Section { S_NONE, S_OBJ, S_ROWS, S_BOUNDS, S_INT, S_END };

// Recognises a section header by the whole line, without blanks and in lower case: "Subject To"
// becomes "subjectto". S_NONE means that the line is content of the current section.
Section section_of(const std::string &line, bool *maximise)
{
    std::string t;
    for (char c : line)
        if (!isspace((unsigned char)c))
            t += (char)tolower((unsigned char)c);
    if (t == "minimize" || t == "minimise" || t == "min")
        return S_OBJ;
    if (t == "maximize" || t == "maximise" || t == "max") {
        *maximise = true;
        return S_OBJ;
    }
    if (t == "subjectto" || t == "st" || t == "s.t." || t == "such that")
        return S_ROWS;
    if (t == "bounds" || t == "bound")
        return S_BOUNDS;
    if (t == "generals" || t == "general" || t == "integers" || t == "integer" ||
        t == "binaries" || t == "binary")
        return S_INT;
    if (t == "end")
        return S_END;
    return S_NONE;
}

/* Linear terms, signs and numbers as tokens; a row ends at its sense and
 * right-hand side. */
struct TermReader {
    LpProblem *p = nullptr;
    double sign = 1, coef = 1;
    bool have_coef = false;
    bool after_sense = false;
    std::string label;
    LpRow row;

    // Must follow each finished row, or its label and after_sense would leak into the next one.
    // The problem pointer p is kept.
    void reset()
    {
        sign = 1;
        coef = 1;
        have_coef = false;
        after_sense = false;
        label.clear();
        row = LpRow();
    }

    /* Returns true when the token ended a row. */
    bool token(const std::string &t, std::vector<std::pair<int, double>> *into, bool is_row)
    {
        double v;
        // A name ending in a colon counts as a label just at the start, before any term or
        // coefficient has been read.
        if (label.empty() && into->empty() && !have_coef && t.size() > 1 && t.back() == ':') {
            label = t.substr(0, t.size() - 1);
            return false;
        }
        if (t == "+" || t == "-") {
            // A minus flips the pending sign and a plus leaves it, so "+ -" gives minus and "- -"
            // gives plus. The sign lasts until a name or the end of the row uses it up.
            sign = t == "-" ? -sign : sign;
            return false;
        }
        if (is_row && is_sense(t)) {
            row.sense = sense_of(t);
            after_sense = true;
            return false;
        }
        // The same kind of token has two meanings: before the sense it is the coefficient of the
        // next name, after it the right-hand side. For ">= - 5" the pending sign makes the stored
        // value -5.
        if (number_of(t, &v)) {
            if (after_sense) {
                row.rhs = sign * v;
                return true;
            }
            coef = v;
            have_coef = true;
            return false;
        }
        // A name without a number in front has coefficient 1, so "- x" is stored as -1. have_coef
        // decides this, because coef still holds the number of an earlier term.
        into->push_back({column_of(p, t), sign * (have_coef ? coef : 1)});
        sign = 1;
        have_coef = false;
        return false;
    }
};

std::vector<std::string> tokens_of(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isspace((unsigned char)line[i]))
            i++;
        size_t b = i;
        while (i < line.size() && !isspace((unsigned char)line[i]))
            i++;
        // Trailing blanks, including the carriage return of a CRLF line, leave i equal to b and so
        // add no empty token.
        if (i > b)
            out.push_back(line.substr(b, i - b));
    }
    return out;
}

// Takes one bound line and changes just the sides it states: "x <= 40" sets the upper bound to 40
// and leaves the lower one at its default of 0.
void read_bound(LpProblem *p, const std::vector<std::string> &tk)
{
    if (tk.size() == 2) { /* name free */
        int j = column_of(p, tk[0]);
        p->lb[j] = -HUGE_VAL;
        p->ub[j] = HUGE_VAL;
        return;
    }
    double v;
    // The first token must not be a number, which separates "x <= 40" from "0 <= x". The second
    // call to number_of then overwrites whatever the first one left in v.
    if (tk.size() == 3 && !number_of(tk[0], &v) && number_of(tk[2], &v)) {
        int j = column_of(p, tk[0]);
        char s = sense_of(tk[1]);
        // An equality is neither 'G' nor 'L', so both assignments run and the column is fixed at
        // v.
        if (s != 'G')
            p->ub[j] = v;
        if (s != 'L')
            p->lb[j] = v;
        return;
    }
    // In "2 <= x <= 8" the name is the third token; 2 becomes the lower bound and 8, the fifth
    // token, the upper one. With three tokens the upper bound stays as it was.
    if (tk.size() >= 3 && number_of(tk[0], &v)) { /* v <= name [<= w] */
        int j = column_of(p, tk[2]);
        p->lb[j] = v;
        double w;
        if (tk.size() == 5 && number_of(tk[4], &w))
            p->ub[j] = w;
        return;
    }
    p->error = "unread bound line";
}

void end_row(LpProblem *p, TermReader *r)
{
    std::string name = r->label;
    if (name.empty())
        name = "R" + std::to_string(p->rows.size() + 1);
    // The terms must be counted before the row is moved into the map.
    p->nonzeros += (long)r->row.terms.size();
    // Sorted by column number so that same_terms can compare position by position; the order of
    // terms in the file does not matter.
    std::sort(r->row.terms.begin(), r->row.terms.end());
    // emplace refuses a name that is already present. The duplicate becomes an error, as
    // compare_lp could otherwise match one of the two rows and lose the other.
    if (!p->rows.emplace(name, std::move(r->row)).second)
        p->error = "row " + name + " twice";
    r->reset();
}

// Walks through the text line by line, switches section at each header and passes other lines to
// the reader of that section. Text before the first header is ignored, and reading stops at End.
LpProblem read_lp(const std::string &path)
{
    LpProblem p;
    std::string text = read_file(path);
    if (text.empty()) {
        p.error = "cannot read " + path;
        return p;
    }
    Section sec = S_NONE;
    TermReader rd;
    rd.p = &p;
    for (size_t at = 0; at < text.size() && sec != S_END;) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t first = line.find_first_not_of(" \t\r");
        // In the LP format a backslash starts a comment.
        if (first == std::string::npos || line[first] == '\\')
            continue;
        bool maximise = false;
        Section s = section_of(line, &maximise);
        if (s != S_NONE) {
            // The objective has no right-hand side to end it, so its label and any pending sign or
            // coefficient are cleared when the section changes. Otherwise the first row would find
            // a label already set.
            if (sec == S_OBJ)
                rd.reset();
            sec = s;
            // Later headers leave the local flag false, so the direction is accumulated with an or
            // and not assigned.
            p.maximise = p.maximise || maximise;
            continue;
        }
        std::vector<std::string> tk = tokens_of(line);
        if (sec == S_OBJ) {
            for (const std::string &t : tk)
                rd.token(t, &p.objective, false);
        } else if (sec == S_ROWS) {
            for (const std::string &t : tk)
                if (rd.token(t, &rd.row.terms, true))
                    end_row(&p, &rd);
        } else if (sec == S_BOUNDS) {
            read_bound(&p, tk);
        } else if (sec == S_INT) {
            for (const std::string &t : tk)
                p.integer[column_of(&p, t)] = 1;
        }
    }
    std::sort(p.objective.begin(), p.objective.end());
    // A file cut off while being written has no End and must not pass as a smaller problem. An
    // earlier error is kept, since it is closer to the cause.
    if (sec != S_END && p.error.empty())
        p.error = "no End in " + path;
    return p;
}

bool same_number(double a, double b)
{
    // The tolerance is relative: 1000000 and 1000000.0005 agree, as the difference of 0.0005 is
    // below 0.001, while 0 and 1e-12 do not. The test for equality comes first because two equal
    // infinities have a difference of NaN.
    return a == b || fabs(a - b) <= 1e-9 * std::max(fabs(a), fabs(b));
}

/* The terms of one file in the other's column numbers, sorted. */
std::vector<std::pair<int, double>> renumbered(const LpProblem &from, const LpProblem &to,
                                               const std::vector<std::pair<int, double>> &t)
{
    std::vector<std::pair<int, double>> out;
    out.reserve(t.size());
    for (const auto &e : t) {
        auto it = to.colnum.find(from.colname[e.first]);
        // A name unknown in the other file becomes -1, which matches no real column.
        out.push_back({it == to.colnum.end() ? -1 : it->second, e.second});
    }
    // Translation can change the order of the numbers, so the list has to be sorted again before
    // same_terms sees it.
    std::sort(out.begin(), out.end());
    return out;
}

bool same_terms(const std::vector<std::pair<int, double>> &a,
                const std::vector<std::pair<int, double>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); k++)
        if (a[k].first != b[k].first || !same_number(a[k].second, b[k].second))
            return false;
    return true;
}

/* "" when both files state the same problem, else the first difference. */
std::string compare_lp(const LpProblem &a, const LpProblem &b)
{
    if (!a.error.empty() || !b.error.empty())
        return a.error.empty() ? b.error : a.error;
    if (a.maximise != b.maximise)
        return "different senses of optimisation";
    // The equal counts are needed by the loops below, which go through a alone. Names are unique
    // in each problem, so with equal counts and each name of a found in b, b has no extra column
    // or row.
    if (a.colname.size() != b.colname.size() || a.rows.size() != b.rows.size() ||
        a.nonzeros != b.nonzeros)
        return "sizes differ: " + std::to_string(a.rows.size()) + " rows, " +
               std::to_string(a.colname.size()) + " columns, " + std::to_string(a.nonzeros) +
               " nonzeros against " + std::to_string(b.rows.size()) + ", " +
               std::to_string(b.colname.size()) + ", " + std::to_string(b.nonzeros);
    for (size_t j = 0; j < a.colname.size(); j++) {
        auto it = b.colnum.find(a.colname[j]);
        if (it == b.colnum.end())
            return "column " + a.colname[j] + " only in one file";
        int k = it->second;
        if (!same_number(a.lb[j], b.lb[k]) || !same_number(a.ub[j], b.ub[k]) ||
            a.integer[j] != b.integer[k])
            return "bounds or kind of " + a.colname[j] + " differ";
    }
    // Here b is the reference numbering. Its lists are already sorted by read_lp and end_row, so
    // a's terms are the ones to translate.
    if (!same_terms(renumbered(a, b, a.objective), b.objective))
        return "objectives differ";
    for (const auto &r : a.rows) {
        auto it = b.rows.find(r.first);
        if (it == b.rows.end())
            return "row " + r.first + " only in one file";
        const LpRow &o = it->second;
        if (r.second.sense != o.sense || !same_number(r.second.rhs, o.rhs) ||
            !same_terms(renumbered(a, b, r.second.terms), o.terms))
            return "row " + r.first + " differs";
    }
    return "";
}

/* ---- the measures ---------------------------------------------------------------------- */

struct Tools {
    std::string vorla, glpsol, cbc, scratch, models;
    int repeats = 3;
};

// Writes the GMPL data section that sets N for glpsol; the Vorla models get N on their command
// line instead. The file stays in the scratch directory until main deletes it.
std::string data_file(const Tools &t, int n)
{
    std::string path = t.scratch + "/n" + std::to_string(n) + ".dat";
    bench::write_file(path, "data;\nparam N := " + std::to_string(n) + ";\nend;\n");
    return path;
}

std::string ours_lp(const Tools &t, int n)
{
    return t.scratch + "/ours" + std::to_string(n) + ".lp";
}

std::string glpsol_lp(const Tools &t, int n)
{
    return t.scratch + "/glpsol" + std::to_string(n) + ".lp";
}

Run export_ours(const Tools &t, int n, int repeats)
{
    return best_of({t.vorla, t.models + "/transport.vrl", "N=" + std::to_string(n),
                    "LP=" + ours_lp(t, n)},
                   t.scratch, repeats);
}

Run export_glpsol(const Tools &t, int n, int repeats)
{
    // data_file runs while the arguments are built, before best_of starts, so writing the data
    // file is not timed.
    return best_of({t.glpsol, "--check", "--wlp", glpsol_lp(t, n), "-m",
                    t.models + "/transport.mod", "-d", data_file(t, n)},
                   t.scratch, repeats);
}

/* Reads both LP files of size n and says whether they agree. The reading
 * runs in a child process: a child's peak memory starts from its parent's
 * at the fork, so this process must stay small for the measures. */
int check_lp_files(const Tools &t, int n)
{
    // The child flushes its own copy of the stdout buffer. Text still pending here would be
    // printed by both processes.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        LpProblem a = read_lp(ours_lp(t, n));
        LpProblem b = read_lp(glpsol_lp(t, n));
        std::string diff = compare_lp(a, b);
        if (!diff.empty())
            printf("  LP files DIFFER: %s\n", diff.c_str());
        else
            printf("  LP files agree: %zu rows, %zu columns, %ld nonzeros, %zu objective"
                   " terms\n",
                   a.rows.size(), a.colname.size(), a.nonzeros, a.objective.size());
        fflush(stdout);
        // The result comes back as the exit code, 0 for agreement and 1 for a difference, and the
        // parent returns it unchanged.
        _exit(diff.empty() ? 0 : 1);
    }
    int st;
    if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) {
        printf("  LP files: the check did not run to its end\n");
        return 1;
    }
    return WEXITSTATUS(st);
}

int bench_export(const Tools &t, int n)
{
    printf("transport n=%d: generate and write an LP file (vorla transport.vrl against glpsol"
           " --check --wlp), best wall time of %d\n",
           n, t.repeats);
    Run ours = export_ours(t, n, t.repeats);
    if (failed("vorla", ours))
        return 1;
    Run peer = export_glpsol(t, n, t.repeats);
    if (failed("glpsol", peer))
        return 1;
    print_run("ours", ours);
    print_run("glpsol", peer);
    print_ratios(ours, peer, true);
    // The LP files are compared after the measured runs and before they are deleted, so the
    // comparison sees the output of the last run of each program.
    int bad = check_lp_files(t, n);
    unlink(ours_lp(t, n).c_str());
    unlink(glpsol_lp(t, n).c_str());
    return bad;
}

/* The optimum cbc finds in an LP file, NAN when it finds none. */
double cbc_optimum(const Tools &t, const std::string &lp)
{
    Run r = run_child({t.cbc, lp, "solve", "quit"}, t.scratch);
    const char *key = "Optimal - objective value";
    size_t at = r.out.find(key);
    if (r.status != 0 || at == std::string::npos)
        return NAN;
    // strtod skips the blanks between the key and the number.
    return strtod(r.out.c_str() + at + strlen(key), nullptr);
}

int check_with_cbc(const Tools &t, int n)
{
    if (t.cbc.empty()) {
        printf("transport n=%d: cbc check skipped (no cbc on PATH)\n", n);
        return 0;
    }
    // One run of each is enough, as the files matter here and not the times.
    if (export_ours(t, n, 1).status != 0 || export_glpsol(t, n, 1).status != 0) {
        printf("transport n=%d: cbc check FAILED (an LP file was not written)\n", n);
        return 1;
    }
    double a = cbc_optimum(t, ours_lp(t, n)), b = cbc_optimum(t, glpsol_lp(t, n));
    unlink(ours_lp(t, n).c_str());
    unlink(glpsol_lp(t, n).c_str());
    // Comparisons with NaN are false, so a solver that reported no optimum makes this check fail.
    bool same = !std::isnan(a) && same_number(a, b);
    printf("transport n=%d: cbc solves both LP files: ours %.10g, glpsol's %.10g: %s\n", n, a,
           b, same ? "same optimum" : "DIFFERENT");
    return same ? 0 : 1;
}

/* The number after "objective " in a run's output, NAN when missing. */
double objective_in(const std::string &out)
{
    size_t at = 0;
    while ((at = out.find("objective ", at)) != std::string::npos) {
        // Accepts the word at the start of a line and skips it elsewhere: in "the objective 5"
        // followed by a line "objective 42" the result is 42. The 10 is the length of "objective "
        // with its blank.
        if (at == 0 || out[at - 1] == '\n')
            return strtod(out.c_str() + at + 10, nullptr);
        at++;
    }
    return NAN;
}

int bench_solve(const Tools &t, int n)
{
    printf("transport n=%d: generate and solve (vorla transport_solve.vrl against glpsol -m),"
           " best wall time of %d\n",
           n, t.repeats);
    Run ours = best_of({t.vorla, t.models + "/transport_solve.vrl", "N=" + std::to_string(n)},
                       t.scratch, t.repeats);
    if (failed("vorla", ours))
        return 1;
    Run peer = best_of({t.glpsol, "-m", t.models + "/transport.mod", "-d", data_file(t, n)},
                       t.scratch, t.repeats);
    if (failed("glpsol", peer))
        return 1;
    print_run("ours", ours);
    print_run("glpsol", peer);
    print_ratios(ours, peer, false);
    // Both programs' output must contain a line beginning with "objective "; without it the value
    // is NaN and the optima count as different.
    double a = objective_in(ours.out), b = objective_in(peer.out);
    bool same = !std::isnan(a) && same_number(a, b);
    printf("  optimum: ours %.10g, glpsol %.10g: %s\n", a, b, same ? "same" : "DIFFERENT");
    return same ? 0 : 1;
}

// Asks python3 to import the module and goes by the exit status. The answer changes just the
// wording of the skip message in main.
bool pulp_installed()
{
    std::string python = bench::find_on_path("python3");
    if (python.empty())
        return false;
    std::string out, err;
    return bench::run_program({python, "-c", "import pulp"}, &out, &err) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    Tools t;
    std::vector<int> sizes;
    if (argc > 1 && atoi(argv[1]) > 0)
        t.repeats = atoi(argv[1]);
    // Sizes start at the second argument, so a repeat count has to come before them: "5 200" means
    // five runs with n = 200.
    for (int i = 2; i < argc; i++)
        if (atoi(argv[i]) > 0)
            sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {300, 1000};
    t.models = TRANSPORT_DIR;
    t.vorla = bench::own_dir() + "/vorla";
    t.glpsol = bench::find_on_path("glpsol");
    t.cbc = bench::find_on_path("cbc");
    // A missing glpsol or vorla ends the program with status 0, so a machine without them reports
    // a skip and not a failure.
    if (!bench::is_executable(t.vorla) || t.glpsol.empty()) {
        printf("transport: skipped (%s)\n",
               t.glpsol.empty() ? "no glpsol on PATH" : "no vorla command beside this program");
        return 0;
    }
    t.scratch = bench::make_scratch("bench_transport");
    if (t.scratch.empty()) {
        printf("transport: cannot make a scratch directory\n");
        return 1;
    }
    // Results are combined with or, so one failure sets the exit status while the remaining
    // measures still run.
    int bad = 0;
    for (int n : sizes)
        bad |= bench_export(t, n);
    bad |= check_with_cbc(t, 30);
    std::string dso = bench::own_dir() + "/../dso/vltrns.dso";
    if (access(dso.c_str(), R_OK) != 0) {
        printf("transport solve: skipped (the optimizer module is not built)\n");
    } else {
        for (int n : sizes)
            bad |= bench_solve(t, n);
    }
    printf("PuLP: skipped (%s)\n", pulp_installed() ? "installed, no PuLP model here"
                                                    : "not installed");
    // rmdir removes nothing but an empty directory, so the data files have to go first. Deleting
    // one that was not written does no harm.
    unlink((t.scratch + "/n30.dat").c_str());
    for (int n : sizes)
        unlink((t.scratch + "/n" + std::to_string(n) + ".dat").c_str());
    rmdir(t.scratch.c_str());
    return bad;
}
