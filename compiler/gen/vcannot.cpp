/*
 * Annotations: a line `!@name value' annotates the identifier declared by
 * the next declaration of the same file (a parameter, a constant, a
 * variable, a type, a subroutine header) when nothing else comes between
 * them; any other annotation (before the `model' line, or followed by a
 * statement or the end) belongs to the model itself. Each annotated
 * identifier gets the system table "!@" + identifier ("!@" for the model)
 * of text pairs {name, value} in ascending name order, which the runtime
 * serves through TRNMgetannotations and TRNMgetnextanident. A name given
 * twice for the same identifier keeps the last value. The annotations of
 * a used package's identifiers come along with them (those of the package
 * itself stay the package's).
 */
#include "vcint.h"

namespace {

/* A place in the source: a declaration (its names) or another item. */
struct point {
    int file, line;
    std::vector<std::string> names;   /* empty: not a declaration */
};

void add_decl(std::vector<point> *pts, const vf_node *n)
{
    point p{n->file, n->line, {}};
    if (n->kind == N_VAR && n->nkids > 0 && n->kids[0]) {
        for (int k = 0; k < n->kids[0]->nkids; k++)
            if (n->kids[0]->kids[k])
                p.names.push_back(n->kids[0]->kids[k]->text);
    } else if (n->text[0]) {
        p.names.push_back(n->text);
    }
    pts->push_back(p);
}

void add_block(std::vector<point> *pts, const vf_node *b)
{
    for (int k = 0; k < b->nkids; k++)
        if (b->kids[k])
            add_decl(pts, b->kids[k]);
}

std::vector<point> points_of(const vf_node *model)
{
    std::vector<point> pts{point{model->file, model->line, {}}};
    for (int k = 0; k < model->nkids; k++) {
        const vf_node *n = model->kids[k];
        if (!n)
            continue;
        switch (n->kind) {
        case N_PARAMETERS:
        case N_DECLS:
        case N_REQS: add_block(&pts, n); break;
        case N_PROC:
        case N_FUNC: add_decl(&pts, n); break;
        default: pts.push_back(point{n->file, n->line, {}}); break;
        }
    }
    return pts;
}

/* The names the annotation at (file, line) annotates; empty: the model. */
const std::vector<std::string> *target_of(const std::vector<point> &pts, int file, int line)
{
    const point *next = nullptr;
    for (const point &p : pts)
        if (p.file == file && p.line > line && (!next || p.line < next->line))
            next = &p;
    return next && !next->names.empty() ? &next->names : nullptr;
}

std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

} // namespace

/* The annotations of one unit; with tomodel 0 those that belong to no
 * identifier are dropped (a used package's own). */
static void unit_annotations(vcgen *g, const vf_unit *u, const std::vector<point> &pts,
                             int tomodel)
{
    for (const vf_annot &a : u->annots) {
        std::string t = trimmed(a.text);
        size_t sp = t.find_first_of(" \t");
        std::string name = t.substr(0, sp);
        std::string value = sp == std::string::npos ? std::string() : trimmed(t.substr(sp));
        if (name.empty() || name == "encoding")
            continue;
        const std::vector<std::string> *idents = target_of(pts, a.file, a.line);
        if (!idents) {
            if (tomodel)
                g->annots[""][name] = value;
            continue;
        }
        for (const std::string &id : *idents)
            g->annots[id][name] = value;
    }
}

void vc_annotations(vcgen *g, const vf_unit *u, const vf_node *model)
{
    std::vector<point> pts = points_of(model);
    for (const vf_unit *p : g->pkgunits) /* a package's own line ends its header */
        if (p->ast && p->ast->root)
            pts.push_back(point{p->ast->root->file, p->ast->root->line, {}});
    unit_annotations(g, u, pts, 1);
    for (const vf_unit *p : g->pkgunits)
        unit_annotations(g, p, pts, 0);
}

void vc_annotfinish(vcgen *g)
{
    for (const auto &ident : g->annots) {
        std::vector<uint32_t> refs;
        for (const auto &pair : ident.second) {
            refs.push_back(bimw_text(g->w, pair.first.c_str()));
            refs.push_back(bimw_text(g->w, pair.second.c_str()));
        }
        if (refs.empty())
            continue;
        uint32_t ref = bimw_datarefs(g->w, refs.data(), (int)refs.size(), BIMSECT_REFS);
        std::string entry = "!@" + ident.first;
        bimw_systable(g->w, entry.c_str(), BIMT_STRING, ref, (uint32_t)(4 * refs.size()));
    }
}
