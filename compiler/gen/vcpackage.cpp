/*
 * Packages. A unit that begins `package NAME' is written as a package
 * file (file type 1, its `version' in the header) whose requirements (the
 * `requirements' block: what the model using it must define) have symbol
 * entries without a value ("!nbreq" counts them), and which carries the
 * files it was compiled from in the table "!pkgsrc". A model's `uses
 * "NAME"' that names no module finds NAME.bim on the module path; the
 * package's sources are parsed again and its items compiled with the
 * model's, so that the model holds the package's code, and the package is
 * listed in "!pkglst" / "!pkgver" (kind 1: the version word's top bits are
 * the package file type). Messages and run-time errors in package code name
 * the package's own file and line.
 */
#include <stdlib.h>
#include <string.h>

#include <set>

#include "trnm_rt.h"
#include "vcint.h"

/* ---- The package's own file ---------------------------------------------- */

int vc_pkgheader(const vf_node *model, uint32_t *version)
{
    *version = 0;
    if (!(model->flags & VF_PACKAGE))
        return 0;
    for (int k = 0; k < model->nkids; k++) {
        const vf_node *n = model->kids[k];
        if (!n || n->kind != N_VERSION)
            continue;
        unsigned part[3] = {0, 0, 0};
        int i = 0;
        for (const char *p = n->text; *p && i < 3; p++) {
            if (*p == '.')
                i++;
            else if (*p >= '0' && *p <= '9' && part[i] < 1000)
                part[i] = part[i] * 10 + (unsigned)(*p - '0');
        }
        *version = BIM_MKVERSION(part[0] % 1000, part[1] % 1000, part[2] % 1000);
    }
    return 1;
}

void vc_pkgreqs(vcgen *g, const vf_node *reqs)
{
    size_t first = g->entries.size();
    vc_decls(g, reqs, 0);
    for (size_t k = first; k < g->entries.size(); k++)
        if (g->entries[k].first) {
            g->entries[k].first->req = 1;
            g->nreqs++;
        }
    for (int k = 0; k < reqs->nkids; k++) {
        const vf_node *n = reqs->kids[k];
        if (!n || (n->kind != N_PROC && n->kind != N_FUNC))
            continue;
        auto it = g->subof.find(n);
        if (it != g->subof.end() && !it->second->req) {
            it->second->req = 1;
            g->nreqs++;
        }
        vc_subroutine(g, n);
    }
}

static void write_sources(vcgen *g)
{
    const auto *src = g->o->sources;
    if (!src || src->empty())
        return;
    std::vector<uint32_t> refs;
    for (const auto &f : *src) {
        refs.push_back(bimw_text(g->w, f.first.c_str()));
        refs.push_back(bimw_text(g->w, f.second.c_str()));
    }
    uint32_t ref = bimw_datarefs(g->w, refs.data(), (int)refs.size(), BIMSECT_REFS);
    bimw_systable(g->w, "!pkgsrc", BIMT_STRING, ref, (uint32_t)(4 * refs.size()));
}

void vc_pkgfinish(vcgen *g)
{
    if (g->package) {
        if (g->nreqs)
            bimw_sysint(g->w, "!nbreq", g->nreqs);
        write_sources(g);
    }
    if (g->pkgs.empty())
        return;
    std::vector<uint32_t> names, versions;
    for (const auto &p : g->pkgs) {
        names.push_back(bimw_text(g->w, p.first.c_str()));
        versions.push_back(p.second);
    }
    int n = (int)names.size();
    uint32_t nref = bimw_datarefs(g->w, names.data(), n, BIMSECT_REFS);
    uint32_t vref = bimw_datawords(g->w, versions.data(), n);
    bimw_systable(g->w, "!pkglst", BIMT_STRING, nref, (uint32_t)(4 * n));
    bimw_systable(g->w, "!pkgver", BIMT_INTEGER, vref, (uint32_t)(4 * n));
}

/* ---- Packages a model uses --------------------------------------------------- */

/* Includes of a package's sources come from the files it carries. */
struct pkgfiles {
    const std::vector<std::pair<std::string, std::string>> *files;
};

static int load_carried(void *ctx, const char *name, const char *from, char **data, size_t *len,
                        char **shown, char **key)
{
    (void)from;
    const pkgfiles *pf = (const pkgfiles *)ctx;
    for (size_t k = 1; k < pf->files->size(); k++) {
        const auto &f = (*pf->files)[k];
        if (f.first != name)
            continue;
        *data = (char *)malloc(f.second.size() + 1);
        if (!*data)
            return 1;
        memcpy(*data, f.second.data(), f.second.size());
        *len = f.second.size();
        *shown = strdup(name);
        *key = strdup(name);
        return 0;
    }
    return 1;
}

struct splicer {
    vcgen *g;
    std::vector<vf_node *> head, tail;
    std::vector<std::string> used;      /* modules and packages named so far */
    int depth = 0;
};

static bool named(const splicer &S, const std::string &name)
{
    for (const std::string &u : S.used)
        if (u == name)
            return true;
    return false;
}

static void add_items(splicer &S, const vf_node *unit, bool inpackage);

/* The names a package declares without `public' (a subroutine is public
 * when any of its declarations is). */
static std::set<std::string> private_names(const vf_node *root)
{
    std::set<std::string> priv, pub;
    for (int k = 0; k < root->nkids; k++) {
        const vf_node *n = root->kids[k];
        if (!n)
            continue;
        std::set<std::string> *to = n->flags & VF_PUBLIC ? &pub : &priv;
        if (n->kind == N_PROC || n->kind == N_FUNC)
            to->insert(n->text);
        for (int j = 0; n->kind == N_DECLS && j < n->nkids; j++) {
            const vf_node *d = n->kids[j];
            if (d && (d->kind == N_CONST || d->kind == N_TYPEDEF))
                to->insert(d->text);
            for (int i = 0; d && d->kind == N_VAR && d->nkids > 0 && d->kids[0] &&
                            i < d->kids[0]->nkids; i++)
                if (d->kids[0]->kids[i])
                    to->insert(d->kids[0]->kids[i]->text);
        }
    }
    for (const std::string &name : pub)
        priv.erase(name);
    return priv;
}

/* Every use of a private name in the package's tree is renamed
 * "package~name", which no model can write: the model sees only what the
 * package makes public. Record types keep their field names. The walk
 * uses a stack of its own (operator chains may be very long). */
static void hide_private(vf_ast *ast, vf_node *root, const std::string &pkg)
{
    std::set<std::string> priv = private_names(root);
    if (priv.empty())
        return;
    std::vector<vf_node *> todo{root};
    while (!todo.empty()) {
        vf_node *n = todo.back();
        todo.pop_back();
        if (!n || n->kind == N_TRECORD)
            continue;
        bool names = n->kind == N_IDENT || n->kind == N_PROC || n->kind == N_FUNC ||
                     n->kind == N_CONST || n->kind == N_TYPEDEF || n->kind == N_TNAMED;
        if (names && priv.count(n->text)) {
            std::string hidden = pkg + "~" + n->text;
            n->text = vf_ast_strdup(ast, hidden.data(), hidden.size());
        }
        for (int k = 0; k < n->nkids; k++)
            todo.push_back(n->kids[k]);
    }
}

/* The package's unit parsed from the sources it carries, its private
 * names hidden; null after a message. */
static const vf_node *package_unit(vcgen *g, const vf_node *at, const vms_package &pkg)
{
    vf_unit *u = new vf_unit();
    g->pkgunits.push_back(u);
    pkgfiles pf{&pkg.files};
    vf_reader rd{&pf, load_carried};
    const auto &main = pkg.files[0];
    int bad = vf_parse_text(main.first.c_str(), main.second.data(), main.second.size(), &rd, g->d,
                            u);
    const vf_node *root = u->ast ? u->ast->root : nullptr;
    if (bad) {
        g->nerrors++;
        return nullptr;
    }
    if (!root || !(root->flags & VF_PACKAGE)) {
        vc_error(g, at, VC_E_NOT_PACKAGE, pkg.name.c_str(), "its source is no package");
        return nullptr;
    }
    hide_private(u->ast, u->ast->root, pkg.name);
    return root;
}

/* `uses "NAME"' of no module: the package's items joined in. Returns 0
 * when NAME is no package either (the module's message follows). */
static int use_package(splicer &S, const vf_node *at)
{
    vcgen *g = S.g;
    vms_package pkg;
    std::string err;
    int rc = vms_load_package(at->text, &pkg, &err);
    if (rc == VMS_ENOTFOUND)
        return 0;
    S.used.push_back(at->text);
    if (rc != VMS_OK || pkg.files.empty()) {
        vc_error(g, at, VC_E_NOT_PACKAGE, at->text, err.c_str());
        return 1;
    }
    if (S.depth >= VF_MAX_INCLUDE_DEPTH) {
        vc_error(g, at, VC_E_NOT_PACKAGE, at->text, "packages nested too deep");
        return 1;
    }
    const vf_node *root = package_unit(g, at, pkg);
    if (!root)
        return 1;
    g->pkgs.push_back({at->text, pkg.version});
    S.depth++;
    add_items(S, root, true);
    S.depth--;
    return 1;
}

static bool is_module(const char *name)
{
    return !vms_path_file(name, ".dso").empty();
}

/* A `uses' item: its modules kept (those not named before), each package
 * replaced by its items. */
static void add_uses(splicer &S, const vf_node *u, bool inpackage)
{
    std::vector<vf_node *> mods;
    std::vector<const vf_node *> packages;
    for (int k = 0; k < u->nkids; k++) {
        vf_node *n = u->kids[k];
        if (!n)
            continue;
        if (inpackage && named(S, n->text))
            continue;
        if (is_module(n->text) || named(S, n->text)) {
            mods.push_back(n);
            S.used.push_back(n->text);
        } else {
            packages.push_back(n);
        }
    }
    std::vector<vf_node *> later;
    for (const vf_node *p : packages) {
        if (named(S, p->text))
            continue; /* joined in already by a package used before */
        splicer sub{S.g, {}, {}, S.used, S.depth};
        if (use_package(sub, p)) {
            S.used = sub.used;
            later.insert(later.end(), sub.head.begin(), sub.head.end());
            S.tail.insert(S.tail.end(), sub.tail.begin(), sub.tail.end());
        } else {
            mods.push_back(const_cast<vf_node *>(p)); /* "Module not found" */
        }
    }
    if (!mods.empty()) {
        vf_node *n = vf_node_new(S.g->splice, N_USES, u->file, u->line, u->col, nullptr);
        vf_node_setkids(S.g->splice, n, mods);
        S.head.push_back(n);
    }
    S.head.insert(S.head.end(), later.begin(), later.end());
}

/* A used package's requirements: its subroutine headers stay forward
 * declarations the model defines; its declarations are checked at the
 * end (vc_pkgcheck). */
static void add_requirements(splicer &S, const vf_node *reqs, const char *pkg)
{
    for (int k = 0; k < reqs->nkids; k++) {
        vf_node *n = reqs->kids[k];
        if (!n)
            continue;
        if (n->kind == N_PROC || n->kind == N_FUNC)
            S.head.push_back(n);
        else
            S.g->reqdecls.push_back({n, pkg});
    }
}

static void add_items(splicer &S, const vf_node *unit, bool inpackage)
{
    for (int k = 0; k < unit->nkids; k++) {
        vf_node *n = unit->kids[k];
        if (!n)
            continue;
        bool body = (n->kind == N_PROC || n->kind == N_FUNC) && !(n->flags & VF_FORWARD);
        if (n->kind == N_USES)
            add_uses(S, n, inpackage);
        else if (inpackage && (n->kind == N_VERSION || n->kind == N_OPTIONS))
            continue;
        else if (inpackage && n->kind == N_REQS)
            add_requirements(S, n, unit->text);
        else if (inpackage && body)
            S.tail.push_back(n);
        else
            S.head.push_back(n);
    }
}

static bool uses_package(const vf_node *model)
{
    for (int k = 0; k < model->nkids; k++) {
        const vf_node *u = model->kids[k];
        for (int j = 0; u && u->kind == N_USES && j < u->nkids; j++)
            if (u->kids[j] && !is_module(u->kids[j]->text))
                return true;
    }
    return false;
}

static const vf_node *splice(vcgen *g, const vf_node *model)
{
    if (!uses_package(model))
        return model;
    g->splice = vf_ast_new();
    splicer S{g, {}, {}, {}, 0};
    for (int k = 0; k < model->nkids; k++) {
        const vf_node *u = model->kids[k];
        for (int j = 0; u && u->kind == N_USES && j < u->nkids; j++)
            if (u->kids[j] && is_module(u->kids[j]->text))
                S.used.push_back(u->kids[j]->text);
    }
    add_items(S, model, false);
    vf_node *joined = vf_node_new(g->splice, N_MODEL, model->file, model->line, model->col,
                                  model->text);
    joined->flags = model->flags;
    std::vector<vf_node *> items = S.head;
    items.insert(items.end(), S.tail.begin(), S.tail.end());
    vf_node_setkids(g->splice, joined, items);
    return joined;
}

const vf_node *vc_pkgsplice(vcgen *g, const vf_node *model)
{
    g->package = (model->flags & VF_PACKAGE) != 0;
    if (TRNMinit() != 0)
        return model; /* the modules' message follows */
    const vf_node *joined = splice(g, model);
    TRNMfinish();
    return joined;
}

/* ---- Requirements met -------------------------------------------------------- */

/* The model defines name; of the basic, set or list type the
 * requirement declares (type VT_NONE: any). */
static void check_name(vcgen *g, const vf_node *at, const char *name, const std::string &pkg,
                       int type)
{
    auto it = g->scopes[0].names.find(name);
    if (it == g->scopes[0].names.end() || it->second->kind == SK_SUBR)
        vc_error(g, at, VC_E_REQUIRED, name, pkg.c_str());
    else if (type != VT_NONE && it->second->type != VT_ERR && it->second->type != type)
        vc_error(g, at, VC_E_REQUIRED_TYPE, name, pkg.c_str(), vc_typename(type));
}

void vc_pkgcheck(vcgen *g)
{
    for (const auto &r : g->reqdecls) {
        const vf_node *n = r.first;
        if (n->kind == N_VAR && n->nkids > 0 && n->kids[0]) {
            const vf_node *names = n->kids[0];
            int isrange = 0;
            int type = n->nkids > 1 && n->kids[1] ? vc_decltype(n->kids[1], &isrange) : VT_NONE;
            for (int k = 0; k < names->nkids; k++)
                if (names->kids[k])
                    check_name(g, names->kids[k], names->kids[k]->text, r.second, type);
        } else if (n->kind == N_CONST) {
            check_name(g, n, n->text, r.second, VT_NONE);
        } else if (n->kind == N_TYPEDEF && !g->typenames.count(n->text)) {
            vc_error(g, n, VC_E_REQUIRED, n->text, r.second.c_str());
        }
    }
}

void vc_pkgrelease(vcgen *g)
{
    for (vf_unit *u : g->pkgunits) {
        vf_unit_free(u);
        delete u;
    }
    g->pkgunits.clear();
    if (g->splice)
        vf_ast_free(g->splice);
    g->splice = nullptr;
}
