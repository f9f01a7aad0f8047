/*
 * Control-parameter settings kept for a model's future runs (vlctrlset.h).
 * They live beside the model list, keyed by the record, under a lock of
 * their own: the host sets them on its thread, the run applies them on the
 * model's thread, and the record's free drops them.
 */
#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vlctrlset.h"
#include "vldico.h"
#include "vlopcodes.h"

namespace {

struct ctrlset {
    int number;
    int kind; /* low bits of the type word: 1 integer, 2 real, 3 text, 4 boolean */
    std::string value;
};

std::mutex setlock;
std::map<TRNMmodel *, std::vector<ctrlset>> kept;

int parse_int(const char *s, int *out)
{
    char *end = nullptr;
    errno = 0;
    long v = strtol(s, &end, 0);
    if (end == s || *end || errno || v < INT32_MIN || v > INT32_MAX)
        return -1;
    *out = (int)v;
    return 0;
}

int parse_real(const char *s, double *out)
{
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    char *end = nullptr;
    double v = c_locale ? strtod_l(s, &end, c_locale) : strtod(s, &end);
    if (end == s || *end)
        return -1;
    *out = v;
    return 0;
}

int parse_bool(const char *s, int *out)
{
    if (strcasecmp(s, "true") == 0 || strcmp(s, "1") == 0)
        *out = 1;
    else if (strcasecmp(s, "false") == 0 || strcmp(s, "0") == 0)
        *out = 0;
    else
        return -1;
    return 0;
}

/* The cell of a kept value for the run of ctx: 0, or -1 when it no longer
 * reads (cannot happen for a value checked when it was kept). */
int make_cell(TRNMcontext *ctx, const ctrlset &s, vlcell *cell)
{
    memset(cell, 0, sizeof *cell);
    switch (s.kind) {
    case 1: return parse_int(s.value.c_str(), &cell->i);
    case 2: return parse_real(s.value.c_str(), &cell->r);
    case 4: return parse_bool(s.value.c_str(), &cell->i);
    case 3:
        /* Texts of a run are the model's dictionary words. */
        cell->s = vlfindword(&ctx->model->dict, s.value.c_str(), 1)->name;
        return 0;
    default: return -1;
    }
}

} // namespace

TRNM_API int TRNMsetctrlpar(TRNMmodel *model, const char *name, const char *value)
{
    int type = 0;
    int number = model && name ? vlfindvimapar(name, &type) : -1;
    if (number < 0 || !(type & 0x2000))
        return 1;
    ctrlset s{number, type & 0xFF, value ? value : ""};
    int i;
    double r;
    int ok = s.kind == 1   ? parse_int(s.value.c_str(), &i)
             : s.kind == 2 ? parse_real(s.value.c_str(), &r)
             : s.kind == 4 ? parse_bool(s.value.c_str(), &i)
             : s.kind == 3 ? 0
                           : -1;
    if (ok != 0)
        return 2;
    std::lock_guard<std::mutex> hold(setlock);
    std::vector<ctrlset> &list = kept[model];
    for (ctrlset &old : list)
        if (old.number == number) {
            old = s;
            return 0;
        }
    list.push_back(s);
    return 0;
}

void vlapplyctrlsets(TRNMcontext *ctx)
{
    if (!ctx || !ctx->model)
        return;
    std::vector<ctrlset> list;
    {
        std::lock_guard<std::mutex> hold(setlock);
        auto it = kept.find(ctx->model);
        if (it == kept.end())
            return;
        list = it->second;
    }
    for (const ctrlset &s : list) {
        vlcell cell;
        if (make_cell(ctx, s, &cell) == 0)
            vlwritectrlpar(ctx, s.number, &cell);
    }
}

void vlforgetctrlsets(TRNMmodel *model)
{
    std::lock_guard<std::mutex> hold(setlock);
    kept.erase(model);
}
