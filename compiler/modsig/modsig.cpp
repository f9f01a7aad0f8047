/*
 * Loading a language module for the compiler and copying what it declares.
 * The module is opened through the runtime's module manager (vlopendso
 * under the runtime's lock, with any version), so the compiler sees exactly
 * the module a run will bind, and the runtime is started for the time the
 * description is in use when the host has not started it. The static
 * tables are copied into owned structures, checked as they are copied: a
 * module's tables are outside input, and a corrupt one must give an error,
 * not a crash. A function that a run could not bind (null implementation,
 * a code the runtime's binary search does not reach, a malformed signature
 * or an unnamed module-type result) is kept but marked unusable.
 */
#include "modsig.h"

#include <string.h>

#include "trnm_ni.h"
#include "trnm_rt.h"
#include "vldso.h"
#include "vlstate.h"

/* Bounds on what a sane description holds; beyond them it is corrupt. */
#define VMS_MAX_ENTRIES 100000

/* The first directory of the module path holding name + ext. */
std::string vms_path_file(const char *name, const char *ext)
{
    if (!name || !*name || strchr(name, '/'))
        return std::string();
    std::vector<char> buf(1024);
    while (TRNMgetdsopath(buf.data(), (int)buf.size()) == 1 && buf.size() < (1u << 24))
        buf.resize(buf.size() * 2);
    std::string path(buf.data());
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string file = dir + "/" + name + ext;
        if (!dir.empty() && plat_dl_isfile(file.c_str()))
            return file;
        start = end + 1;
    }
    return std::string();
}

namespace {

std::string lower(const char *s)
{
    std::string r(s ? s : "");
    for (char &c : r)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return r;
}

bool count_ok(int32_t n, const void *table)
{
    return n >= 0 && n <= VMS_MAX_ENTRIES && (n == 0 || table);
}

bool description_ok(const TRNMdsointer *in)
{
    return in && count_ok(in->nbconst, in->consts) && count_ok(in->nbfct, in->fcts) &&
           count_ok(in->nbtypes, in->types) && count_ok(in->nbserv, in->services);
}

/* ---- Constants, functions, types ------------------------------------------ */

void copy_consts(const TRNMdsointer *in, vms_module *m)
{
    for (int i = 0; i < in->nbconst; i++) {
        const TRNMdsoconst &c = in->consts[i];
        vms_const k;
        if (!c.name || !c.name[0])
            continue;
        k.name = c.name;
        k.type = c.type & TRNM_TYP_MASK;
        switch (k.type) {
        case TRNM_TYP_INT: k.ival = (int)(intptr_t)c.value; break;
        case TRNM_TYP_BOOL: k.ival = c.value ? 1 : 0; break;
        case TRNM_TYP_REAL:
            if (!c.value)
                continue; /* no value to inline */
            k.rval = *(const double *)c.value;
            break;
        case TRNM_TYP_STRING: k.sval = c.value ? (const char *)c.value : ""; break;
        default: continue; /* not a constant type of the language */
        }
        m->consts.push_back(k);
    }
}

/* The index that the runtime's binary search on codes reaches. */
int bsearch_code(const TRNMdsointer *in, int code)
{
    int low = 0, high = in->nbfct;
    while (low < high) {
        int mid = (low + high) / 2;
        if (code < in->fcts[mid].code)
            high = mid;
        else if (code > in->fcts[mid].code)
            low = mid + 1;
        else
            return mid;
    }
    return -1;
}

int result_kind(int type)
{
    if (type == TRNM_TYP_EXTN)
        return VMS_EXTN;
    return type >= TRNM_TYP_NOT && type <= TRNM_TYP_LINCTR ? type : -1;
}

static int same_text(const char *a, const char *b)
{
    return strcmp(a ? a : "", b ? b : "") == 0;
}

/* Entry i is called through its code: it is the entry the runtime's search
 * reaches, or another name of that entry (several names may share one
 * code when they share its implementation, result and signature). */
static int reachable(const TRNMdsointer *in, int i)
{
    int r = bsearch_code(in, in->fcts[i].code);
    if (r == i)
        return 1;
    if (r < 0)
        return 0;
    const TRNMdsofct &a = in->fcts[i], &b = in->fcts[r];
    return a.fct == b.fct && a.type == b.type && a.nbpar == b.nbpar &&
           same_text(a.signature, b.signature);
}

void check_function(const TRNMdsointer *in, int i, vms_function *f)
{
    std::string why;
    if (!in->fcts[i].fct)
        f->problem = "no implementation";
    else if (!reachable(in, i))
        f->problem = "its code is not reachable (function table not sorted or code repeated)";
    else if (vms_parse_sig(in->fcts[i].signature, &f->sig, &why) != 0)
        f->problem = "malformed signature \"" + f->signature + "\" (" + why + ")";
    else if (f->result < 0)
        f->problem = "unknown result type";
    else if (f->result == VMS_EXTN && !f->sig.result_is_extn)
        f->problem = "module-type result without its type name";
    else if (f->result != VMS_EXTN && f->sig.result_is_extn)
        f->problem = "result type name for a result that is not a module type";
    f->usable = f->problem.empty();
}

void copy_functions(const TRNMdsointer *in, vms_module *m)
{
    for (int i = 0; i < in->nbfct; i++) {
        const TRNMdsofct &d = in->fcts[i];
        const char *name = d.name ? d.name : "";
        if (!name[0]) {
            /* The control-parameter pair. */
            if (d.code == TRNM_FCT_GETPAR && d.fct && bsearch_code(in, d.code) == i)
                m->has_getpar = true;
            if (d.code == TRNM_FCT_SETPAR && d.fct && bsearch_code(in, d.code) == i)
                m->has_setpar = true;
            continue;
        }
        vms_function f;
        f.name = name;
        f.code = d.code;
        f.type = d.type & TRNM_TYP_MASK;
        f.result = result_kind(f.type);
        f.nbpar = d.nbpar;
        f.signature = d.signature ? d.signature : "";
        f.is_operator = name[0] == '@';
        check_function(in, i, &f);
        m->functions.push_back(f);
    }
}

/* The first type name in the item that the module neither defines nor
 * imports; empty when all are known. */
std::string unknown_type(const vms_module *m, const vms_item &it)
{
    std::string owner;
    if (it.kind == VMS_EXTN && vms_type_module(m, it.tname.c_str(), &owner) != 0)
        return it.tname;
    for (const vms_item &e : it.elem)
        if (std::string u = unknown_type(m, e); !u.empty())
            return u;
    for (const vms_item &x : it.index)
        if (std::string u = unknown_type(m, x); !u.empty())
            return u;
    return std::string();
}

/* A function naming a type that no module offers cannot be called. */
void check_type_names(vms_module *m)
{
    for (vms_function &f : m->functions) {
        if (!f.usable)
            continue;
        std::string u, owner;
        if (f.sig.result_is_extn && vms_type_module(m, f.sig.result_tname.c_str(), &owner) != 0)
            u = f.sig.result_tname;
        for (size_t k = 0; u.empty() && k < f.sig.params.size(); k++)
            u = unknown_type(m, f.sig.params[k]);
        if (!u.empty()) {
            f.usable = false;
            f.problem = "unknown type `" + u + "'";
        }
    }
}

void copy_types(const TRNMdsointer *in, vms_module *m)
{
    for (int i = 0; i < in->nbtypes; i++) {
        const TRNMdsotyp &d = in->types[i];
        if (!d.name || !d.name[0])
            continue;
        vms_type t;
        t.name = d.name;
        t.code = d.code;
        t.flags = d.flags;
        t.problem_ext = (d.flags & TRNM_DTYP_PROB) != 0;
        t.has_create = d.create != nullptr;
        t.has_delete = d.del != nullptr;
        t.has_tostr = d.tostr != nullptr;
        t.has_fromstr = d.fromstr != nullptr;
        t.has_copy = d.copy != nullptr;
        t.has_compare = d.compare != nullptr;
        m->types.push_back(t);
    }
}

/* ---- Services ------------------------------------------------------------- */

void note_services(const TRNMdsointer *in, vms_module *m)
{
    for (int i = 0; i < in->nbserv; i++) {
        int code = in->services[i].code;
        if (code >= 0 && code < 32 && in->services[i].value)
            m->services |= 1u << code;
    }
}

/* A null-terminated array of names (services 6 and 16). */
void copy_names(void *table, std::vector<std::string> *out)
{
    const char *const *names = (const char *const *)table;
    for (int i = 0; names && names[i] && i < VMS_MAX_ENTRIES; i++)
        out->push_back(names[i]);
}

struct drvpair {
    const char *name;
    void *ops;
};

void copy_drivers(void *table, vms_module *m)
{
    const drvpair *d = (const drvpair *)table;
    for (int i = 0; d && d[i].name && d[i].ops && i < VMS_MAX_ENTRIES; i++)
        m->drivers.push_back(d[i].name);
}

/* The number and type word of a parameter as service 0 tells a host. */
int ask_param(const vms_module *m, const char *name, int *type)
{
    if (!m->rt.parsvc || !m->rt.dso)
        return -1;
    *type = 0;
    return ((TRNMsrvparam)m->rt.parsvc)(name, type, TRNM_PARAM_HOST, nullptr, nullptr);
}

void fill_param(const char *name, int type, int number, vms_param *p)
{
    p->name = lower(name);
    p->number = number;
    p->type = type & TRNM_TYP_MASK;
    p->access = ((type & TRNM_CPAR_READ) ? VMS_PAR_READ : 0) |
                ((type & TRNM_CPAR_WRITE) ? VMS_PAR_WRITE : 0);
    /* A value of no language type can be neither read nor set. */
    if (p->type < TRNM_TYP_INT || p->type > TRNM_TYP_BOOL)
        p->access = 0;
}

bool listed(const vms_module *m, const char *name)
{
    std::string key = lower(name);
    for (const vms_param &p : m->params)
        if (p.name == key)
            return true;
    return false;
}

void copy_params(vms_module *m, void *parlst)
{
    TRNMsrvparlst next = (TRNMsrvparlst)parlst;
    void *cursor = nullptr;
    for (int i = 0; i < VMS_MAX_ENTRIES; i++) {
        const char *name = nullptr, *desc = nullptr;
        int type = 0;
        cursor = next(cursor, &name, &desc, &type);
        if (!cursor)
            break;
        if (!name || !name[0])
            continue;
        if (listed(m, name))
            break; /* a list that comes round again */
        vms_param p;
        int svctype = 0;
        int number = ask_param(m, name, &svctype);
        fill_param(name, number >= 0 ? svctype : type, number, &p);
        p.desc = desc ? desc : "";
        m->params.push_back(p);
    }
}

/* ---- Finding out why a load failed ---------------------------------------- */

/* Whether a file name.dso exists in a directory of the module path. */
bool on_module_path(const char *name)
{
    return !vms_path_file(name, ".dso").empty();
}

int fail(vms_module *m, int code, std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    vms_unload(m);
    return code;
}

std::string quoted(const char *name) { return std::string("`") + name + "'"; }

int copy_description(vldso *d, vms_module *m, std::string *error)
{
    const TRNMdsointer *in = vlgetdsointer(d, nullptr);
    if (!description_ok(in))
        return fail(m, VMS_EDESC, error,
                    "Module " + quoted(m->name.c_str()) + " has a corrupt description");
    m->version = d->version;
    copy_consts(in, m);
    copy_types(in, m);
    note_services(in, m);
    copy_names(vlfindsvc(d, TRNM_SRV_NEEDS), &m->needs);
    copy_names(vlfindsvc(d, TRNM_SRV_TYPEIMPORTS), &m->type_imports);
    copy_functions(in, m);
    check_type_names(m);
    m->rt.parsvc = vlfindsvc(d, TRNM_SRV_PARAM);
    m->rt.minversvc = vlfindsvc(d, TRNM_SRV_MINVERSION);
    if (void *p = vlfindsvc(d, TRNM_SRV_PARLST))
        copy_params(m, p);
    copy_drivers(vlfindsvc(d, TRNM_SRV_DRIVERS), m);
    return VMS_OK;
}

} // namespace

int vms_load(const char *name, vms_module *out, std::string *error)
{
    *out = vms_module();
    out->name = name ? name : "";
    if (out->name.empty())
        return fail(out, VMS_ENOTFOUND, error, "Module `' not found");
    if (TRNMinit() != 0)
        return fail(out, VMS_ERUNTIME, error, "The runtime cannot be started");
    out->rt.runtime_started = 1;
    int required = 0;
    vl_dblock();
    vldso *d = vlopendso(nullptr, name, &required);
    vl_dbunlock();
    if (!d) {
        if (!on_module_path(name))
            return fail(out, VMS_ENOTFOUND, error, "Module " + quoted(name) + " not found");
        return fail(out, VMS_ELOAD, error, "Module " + quoted(name) + " cannot be loaded");
    }
    out->rt.dso = d;
    return copy_description(d, out, error);
}

void vms_unload(vms_module *m)
{
    if (!m)
        return;
    if (m->rt.dso) {
        vl_dblock();
        vlclosedso(m->name.c_str());
        vl_dbunlock();
    }
    m->rt.dso = nullptr;
    m->rt.parsvc = nullptr;
    m->rt.minversvc = nullptr;
    if (m->rt.runtime_started)
        TRNMfinish();
    m->rt.runtime_started = 0;
}

/* ---- Lookups -------------------------------------------------------------- */

const vms_const *vms_find_const(const vms_module *m, const char *name)
{
    if (!m || !name)
        return nullptr;
    for (const vms_const &c : m->consts)
        if (c.name == name)
            return &c;
    return nullptr;
}

const vms_type *vms_find_type(const vms_module *m, const char *name)
{
    if (!m || !name)
        return nullptr;
    for (const vms_type &t : m->types)
        if (t.name == name)
            return &t;
    return nullptr;
}

int vms_type_module(const vms_module *m, const char *tname, std::string *module)
{
    if (!m || !tname || !tname[0])
        return -1;
    if (vms_find_type(m, tname)) {
        *module = m->name;
        return 0;
    }
    for (const std::string &imp : m->type_imports) {
        size_t dot = imp.find('.');
        if (dot != std::string::npos && dot > 0 && imp.compare(dot + 1, std::string::npos, tname) == 0) {
            *module = imp.substr(0, dot);
            return 0;
        }
    }
    return -1;
}

std::vector<int> vms_find_functions(const vms_module *m, const char *name)
{
    std::vector<int> r;
    if (!m || !name)
        return r;
    for (size_t i = 0; i < m->functions.size(); i++)
        if (m->functions[i].name == name)
            r.push_back((int)i);
    return r;
}

int vms_find_param(const vms_module *m, const char *name, vms_param *out)
{
    if (!m || !name || !name[0])
        return -1;
    std::string key = lower(name);
    for (const vms_param &p : m->params)
        if (p.name == key && p.number >= 0) {
            *out = p;
            return 0;
        }
    int type = 0;
    int number = ask_param(m, key.c_str(), &type);
    if (number < 0)
        return -1;
    *out = vms_param();
    fill_param(key.c_str(), type, number, out);
    return 0;
}

int vms_required_version(const vms_module *m, const int *codes, int ncodes,
                         const int *readpars, int nread, const int *setpars, int nset)
{
    if (!m)
        return 0;
    if (!m->rt.minversvc || !m->rt.dso)
        return m->version;
    TRNMsrvminversion raise = (TRNMsrvminversion)m->rt.minversvc;
    int v = 0;
    /* The service may only raise; a lower answer is ignored. */
    auto ask = [&](int kind, int code) {
        int w = v;
        raise(kind, code, &w);
        if (w > v)
            v = w;
    };
    ask(0, 0);
    for (int i = 0; codes && i < ncodes; i++)
        ask(1, codes[i]);
    for (int i = 0; readpars && i < nread; i++)
        ask(3, readpars[i]);
    for (int i = 0; setpars && i < nset; i++)
        ask(4, setpars[i]);
    return v;
}
