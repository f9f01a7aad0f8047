/*
 * Entry point of the code generator: walks the model's items in source
 * order (uses, parameters, declarations, subroutine definitions and the
 * statements of the main program "!zoumai", which is laid out first at
 * code offset 0), then, when no error was found, lays the code out and
 * writes the symbol entries, the parameter list and the line tables into
 * a new program of the BIM writer. The modules of `uses' stay loaded for
 * the compile only.
 */
#include <stdarg.h>
#include <time.h>

#include "vcint.h"
#include "vlopcodes.h"

void vc_error(vcgen *g, const vf_node *at, int id, ...)
{
    va_list ap;
    va_start(ap, id);
    if (vf_vreport(g->d, id, at ? at->file : -1, at ? at->line : 0, at ? at->col : 0, ap) == 0 ||
        g->d->stopped)
        g->nerrors++;
    va_end(ap);
}

static void free_all(vcgen *g)
{
    for (vcsym *s : g->allsyms)
        delete s;
    for (vcsub *s : g->allsubs)
        delete s;
    g->allsyms.clear();
    g->allsubs.clear();
    vc_typedecls_end(g);
    vc_pkgrelease(g);
}

static const char *system_comment(const vc_genopts *o)
{
    return o->debug && !o->secured ? "vorla 1.0,G,debug" : "vorla 1.0";
}

static void set_time(bimwriter *w)
{
    time_t now = time(nullptr);
    uint32_t day = (uint32_t)(now / 86400), ms = (uint32_t)(now % 86400) * 1000u;
    bimw_settime(w, day, ms);
}

static void item(vcgen *g, const vf_node *n)
{
    switch (n->kind) {
    case N_USES: break; /* read before the subroutine headers (vc_typedecls) */
    case N_OPTIONS: break;
    case N_PARAMETERS: vc_parameters(g, n); break;
    case N_DECLS: vc_decls(g, n, 0); break;
    case N_PROC: case N_FUNC: vc_subroutine(g, n); break;
    case N_REQS: vc_pkgreqs(g, n); break;
    case N_VERSION: break;
    default: vc_stmt(g, n); break;
    }
}

static void compile(vcgen *g, const vf_node *model)
{
    g->scopes.emplace_back();
    vc_newfunc(g, "!zoumai", 0);
    g->cur = 0;
    vc_typedecls(g, model);
    vc_subheaders(g, model);
    for (int k = 0; k < model->nkids; k++)
        if (model->kids[k])
            item(g, model->kids[k]);
    g->cur = 0;
    vc_objepilogue(g);
    vc_collepilogue(g);
    vc_collprologue(g, 0);
    vc_op(g, VLOP_RET);
    vc_checkforwards(g);
}

/* A declaration that failed without a message: reported as not
 * supported, so that no program is written without its code. */
static void unreported_decl(vcgen *g, const vcsym *s)
{
    std::string what = "The declaration of `" + s->name + "'";
    int file = s->file;
    vf_report(g->d, VC_E_UNSUPPORTED, file, s->line, s->col, what.c_str());
    g->nerrors++;
}

int vc_generate(const vf_unit *u, const vc_genopts *o, vf_diag *d, bimwriter **out,
                std::string *info)
{
    *out = nullptr;
    if (!u || !u->ast || !u->ast->root || !d)
        return 2;
    static const vc_genopts none = {};
    vcgen g;
    g.o = o ? o : &none;
    g.d = d;
    g.noimplicit = u->noimplicit;
    const vf_node *model = u->ast->root;
    uint32_t version = 0;
    int package = vc_pkgheader(model, &version);
    g.w = bimw_create(package, version, model->text, system_comment(g.o), g.o->comment);
    if (!g.w)
        return 2;
    model = vc_pkgsplice(&g, model);
    vc_annotations(&g, u, model);
    compile(&g, model);
    vc_pkgcheck(&g);
    if (!g.nerrors && g.errdecl)
        unreported_decl(&g, g.errdecl);
    if (g.nerrors) {
        vc_modrelease(&g);
        bimw_destroy(g.w);
        free_all(&g);
        return 2;
    }
    set_time(g.w);
    vc_rangeprologue(&g);
    vc_linprologue(&g);
    vc_modfinish(&g);
    vc_typetab_finish(&g);
    vc_flush(&g);
    vc_modrelease(&g);
    vc_symentries(&g);
    vc_pkgfinish(&g);
    vc_annotfinish(&g);
    vc_debugtables(&g);
    if (g.o->info && info)
        vc_info(&g, info);
    free_all(&g);
    *out = g.w;
    return 0;
}
