/*
 * `exportprob` with a quadratic objective: the runtime writes the linear
 * problem without objective into a temporary stream, and this copies that
 * text line by line to the destination, adding the objective where each
 * format wants it. LP: "Minimize" or "Maximize" and the objective (the
 * constant, the linear terms, the products in "[ ... ] / 2") in place of
 * the runtime's own objective section. MPS: OBJSENSE when maximising, the
 * objective's entries in COLUMNS (in front of each column's first line,
 * replacing the zero entries the runtime writes for columns that have
 * none), its constant as the right-hand side of the objective row, and a
 * QUADOBJ section placed before ENDATA, where readers of the format look
 * for it after the bounds.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "vlmatrix.h"
#include "vlquad.h"

namespace {

struct objterm {
    double coef;
    void *v1, *v2;
};

const vlmatrixif *mx()
{
    return (const vlmatrixif *)vlquad_mx;
}

std::string colname(TRNMcontext *ctx, void *var)
{
    int col = vlquad_ni->vlgetvarcol(ctx, var);
    const char *n = col >= 0 && mx() ? mx()->getmatname(ctx, 0, col) : nullptr;
    return n ? n : "";
}

std::string real_text(TRNMcontext *ctx, double v)
{
    char buf[64];
    vlquad_ni->vlfmtreal(ctx, buf, sizeof buf, nullptr, v); /* the run's real format */
    return buf;
}

/* Reads the next line of the current input into s (without its end);
 * false at the end of the input. */
bool next_line(TRNMcontext *ctx, std::string *s)
{
    char buf[1024];
    s->clear();
    bool any = false;
    while (vlquad_ni->vlfgets(ctx, buf, sizeof buf)) {
        any = true;
        *s += buf;
        if (!s->empty() && s->back() == '\n') {
            s->pop_back();
            return true;
        }
    }
    return any;
}

void put(TRNMcontext *ctx, const std::string &s)
{
    vlquad_ni->vlprintf(ctx, "%s", s.c_str());
}

/* The objective text of the LP format, with its line breaks. */
std::string lp_objective(TRNMcontext *ctx, const std::vector<objterm> &t, double constant,
                         bool hasconst)
{
    std::string out = " ";
    size_t count = 1;
    size_t k = 0;
    auto sep_before = [&](size_t i) -> std::string {
        if (i >= t.size())
            return "";
        bool neg = !t[i].v1 && t[i].coef < 0;
        return neg ? " - " : " + ";
    };
    if (hasconst) {
        std::string c = real_text(ctx, constant);
        out += c;
        count = c.size();
        if (!t.empty()) {
            std::string s = t[0].v1 ? " + " : sep_before(0);
            out += s;
            count += s.size() + 1;
        }
    } else if (!t.empty() && !t[0].v1 && t[0].coef < 0) {
        out += "-";
    }
    for (; k < t.size() && !t[k].v1; k++) {
        if ((k > 0 || hasconst) && count > 75) {
            out += "\n";
            count = 0;
        }
        double a = t[k].coef < 0 ? -t[k].coef : t[k].coef;
        std::string term = a == 1 ? colname(ctx, t[k].v2)
                                  : real_text(ctx, a) + " " + colname(ctx, t[k].v2);
        out += term;
        count += term.size();
        if (k + 1 < t.size()) {
            std::string s = t[k + 1].v1 ? " + " : sep_before(k + 1);
            out += s;
            count += s.size();
        }
    }
    if (k < t.size()) {
        std::string open = t[k].coef < 0 ? "[ - " : "[ ";
        out += open;
        count += open.size();
        for (size_t i = k; i < t.size(); i++) {
            if (count > 75) {
                out += "\n";
                count = 0;
            }
            double v = 2 * t[i].coef;
            if (v < 0)
                v = -v;
            std::string a = colname(ctx, t[i].v1), b = colname(ctx, t[i].v2);
            std::string prod = t[i].v1 == t[i].v2 ? a + "^2" : a + " * " + b;
            std::string term = v == 1 ? prod : real_text(ctx, v) + " " + prod;
            out += term;
            count += term.size();
            if (i + 1 < t.size()) {
                std::string s = t[i + 1].coef < 0 ? " - " : " + ";
                out += s;
                count += s.size();
            }
        }
        out += " ] / 2\n";
    }
    return out;
}

/* LP: the runtime's objective section (from the line "Minimize" or the
 * note "\ No objective defined" up to "Subject To") gives way to ours. */
void write_lp(TRNMcontext *ctx, const std::vector<objterm> &t, double constant, bool hasconst,
              bool maxim)
{
    std::string line;
    bool done = false;
    while (next_line(ctx, &line)) {
        if (!done && (line.compare(0, 22, "\\ No objective defined") == 0 || line == "Minimize" ||
                      line == "Maximize")) {
            while (next_line(ctx, &line) && line != "Subject To") {
            }
            put(ctx, maxim ? "Maximize\n" : "Minimize\n");
            std::string obj = lp_objective(ctx, t, constant, hasconst);
            put(ctx, obj);
            if (obj.back() != '\n')
                put(ctx, "\n");
            put(ctx, "\nSubject To\n");
            done = true;
            continue;
        }
        put(ctx, line + "\n");
    }
}

std::string mps_entry(const std::string &a, const std::string &b, const std::string &v)
{
    char buf[512];
    snprintf(buf, sizeof buf, "    %-8s  %-8s  %s\n", a.c_str(), b.c_str(), v.c_str());
    return buf;
}

/* The column name of a COLUMNS line: from the fifth character to the
 * first space. */
std::string column_of(const std::string &line)
{
    if (line.size() < 5)
        return "";
    size_t end = line.find(' ', 4);
    return line.substr(4, end == std::string::npos ? std::string::npos : end - 4);
}

bool is_section(const std::string &line)
{
    return !line.empty() && line[0] != ' ' && line[0] != '*';
}

void write_mps(TRNMcontext *ctx, const std::vector<objterm> &t, double constant, bool maxim)
{
    std::map<std::string, double> lin;
    std::vector<objterm> prods;
    for (const objterm &x : t) {
        if (!x.v1)
            lin[colname(ctx, x.v2)] = x.coef;
        else
            prods.push_back(x);
    }
    std::string line, section;
    std::string lastcol;
    bool rhsdone = constant == 0;
    while (next_line(ctx, &line)) {
        if (is_section(line)) {
            if (section == "RHS" && !rhsdone) {
                put(ctx, "    *RHS*     *OBJ*     " + real_text(ctx, -constant) + "\n");
                rhsdone = true;
            }
            if (line == "ENDATA" && !rhsdone) {
                put(ctx, "RHS\n    *RHS*     *OBJ*     " + real_text(ctx, -constant) + "\n");
                rhsdone = true;
            }
            if (line == "ENDATA" && !prods.empty()) {
                put(ctx, "QUADOBJ\n");
                for (const objterm &p : prods)
                    put(ctx, mps_entry(colname(ctx, p.v1), colname(ctx, p.v2),
                                       real_text(ctx, p.v1 == p.v2 ? 2 * p.coef : p.coef)));
            }
            section = line.substr(0, line.find(' '));
            put(ctx, line + "\n");
            if (section == "NAME" && maxim)
                put(ctx, "OBJSENSE\n MAXIMIZE\n");
            continue;
        }
        if (section == "OBJSENSE")
            continue; /* ours, or none */
        if (section == "COLUMNS") {
            std::string col = column_of(line);
            auto it = lin.find(col);
            if (col != lastcol && it != lin.end())
                put(ctx, mps_entry(col, "*OBJ*", real_text(ctx, it->second)));
            lastcol = col;
            /* the runtime's zero entry of a column our objective fills */
            if (it != lin.end() && line.compare(14, 5, "*OBJ*") == 0)
                continue;
        }
        put(ctx, line + "\n");
    }
}

bool has_extension(const char *fname, const char *ext)
{
    const char *slash = strrchr(fname, '/');
    const char *dot = strrchr(fname, '.');
    (void)ext;
    return dot && (!slash || dot > slash);
}

} // namespace

int vlquad_exportprob(TRNMcontext *ctx, vlquad_ctx *qc, int options, const char *fname,
                      qexp *obj)
{
    char letters[3] = {0, 0, 0};
    int nl = 0;
    bool mps = options & 2, maxim = options & 1;
    if (mps)
        letters[nl++] = 'm';
    if (options & 4)
        letters[nl++] = 's';
    int np = 0;
    void **vars = nullptr;
    int n = qexp_collect(ctx, qc, obj, &np, &vars);
    if (n < 0)
        return TRNM_RT_ERROR;
    if (n == 0)
        return vlquad_ni->vlexportprob(ctx, letters, fname, nullptr);
    char tmpname[64];
    snprintf(tmpname, sizeof tmpname, "tmp:vlquad_%p.tmp", (void *)obj);
    if (mx())
        mx()->genmatnames(ctx, nullptr, vars, options & 4);
    free(vars);
    int rc = vlquad_ni->vlexportprob(ctx, letters, tmpname, nullptr);
    if (rc != 0) {
        vlquad_ni->vlfremove(ctx, tmpname);
        return rc;
    }
    std::vector<objterm> terms;
    double constant = 0;
    bool hasconst = false;
    for (const qterm *t = obj->head; t; t = t->next) {
        if (!t->v1 && !t->v2) {
            constant = t->coef;
            hasconst = true;
        } else {
            terms.push_back({t->coef, t->v1, t->v2});
        }
    }
    if (vlquad_ni->vlopenfile(ctx, 0, tmpname) < 0) {
        vlquad_ni->vlfremove(ctx, tmpname);
        return 13;
    }
    bool tofile = fname && fname[0];
    if (tofile) {
        std::string name = fname;
        if (!has_extension(fname, nullptr))
            name += mps ? ".mps" : ".lp";
        /* written as a whole: a failed export keeps the old file */
        if (vlquad_ni->vlopenfile(ctx, TRNM_F_OUTPUT | TRNM_F_WHOLE, name.c_str()) < 0) {
            vlquad_ni->vlclosefile(ctx, 0);
            vlquad_ni->vlfremove(ctx, tmpname);
            return 13;
        }
    }
    if (mps)
        write_mps(ctx, terms, constant, maxim);
    else
        write_lp(ctx, terms, constant, hasconst, maxim);
    /* a linear part that could not be read whole is no export; a file that
     * could not be written or put in place fails the call */
    int unread = vlquad_ni->vlclosefile(ctx, 0) != 0;
    int failed = unread;
    if (tofile && vlquad_ni->vlclosefile(ctx, TRNM_F_OUTPUT | (unread ? TRNM_F_DISCARD : 0)) != 0)
        failed = 1;
    vlquad_ni->vlfremove(ctx, tmpname);
    return failed ? 13 : 0;
}
