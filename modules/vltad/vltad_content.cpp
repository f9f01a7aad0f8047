/*
 * vltad_content: the contents of multi-column lists. Model data is read
 * through the runtime's accessors whenever a cell is shown, so changed
 * values appear at the next redraw; the rows of an array are the entries
 * it had when the content was made.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "vltad.h"
#include "vltad_lists.h"

#define KIND_ARRAY 0x2000
#define KIND_SET 0x3000
#define KIND_SUBR 0x5000

/* The image of an index column by the element type of its set. */
static int type_image(int type)
{
    switch (type & TRNM_TYP_MASK) {
    case TRNM_TYP_INT: return 0;
    case TRNM_TYP_REAL: return 1;
    case TRNM_TYP_STRING: return 2;
    case TRNM_TYP_BOOL: return 3;
    case TRNM_TYP_LINCTR: return 4;
    case TRNM_TYP_MPVAR: return 5;
    default: return 7;
    }
}

/* The name of the model's identifier of the kind whose value is obj, the
 * last one enumerated when several are; "" when none. */
static std::string ident_of(TRNMcontext *ctx, int kind, void *obj)
{
    std::string found;
    void *cursor = nullptr;
    while (const char *name = vltad_ni->vlgetnextident(ctx, &cursor)) {
        void *value = nullptr;
        int k = vltad_ni->vlfindident(ctx, name, &value);
        if ((k & 0xF000) == kind && value == obj && obj)
            found = name;
    }
    return found;
}

static std::string size_title(TRNMset set)
{
    return "set of size " + std::to_string(set ? vltad_ni->TRNMgetsetsize(set) : 0);
}

/* ---- One array, several arrays ------------------------------------------------------------- */

CArrayListContent::CArrayListContent(TRNMarray array, TRNMcontext *c) : ctx(c)
{
    arrays.push_back(array);
    dim = vltad_ni->TRNMgetarrdim(array);
    build_rows(array);
}

/* The index sets and the tuples of all existing entries, first to last;
 * an array without entries has neither. */
void CArrayListContent::build_rows(TRNMarray first)
{
    if (dim <= 0 || vltad_ni->TRNMgetarrsize(first) <= 0)
        return;
    sets.assign((size_t)dim, nullptr);
    vltad_ni->TRNMgetarrsets(first, sets.data());
    std::vector<int> idx((size_t)dim);
    for (int r = vltad_ni->TRNMgetfirstarrtruentry(first, idx.data()); r == 0;
         r = vltad_ni->TRNMgetnextarrtruentry(first, idx.data()))
        rows.push_back(idx);
}

int CArrayListContent::GetRowCount() { return vltad_ni->TRNMgetarrsize(arrays[0]); }

void CArrayListContent::GetColumnInfo(int column, std::string *title, int *image)
{
    *title = "?";
    *image = 18;
    if (column < dim) {
        TRNMset s = column < (int)sets.size() ? sets[(size_t)column] : nullptr;
        *title = size_title(s);
        *image = type_image(s ? vltad_ni->TRNMgetsettype(s) : 0);
        std::string name = ident_of(ctx, KIND_SET, s);
        if (!name.empty())
            *title = name;
    } else if (column - dim < (int)arrays.size()) {
        std::string name = ident_of(ctx, KIND_ARRAY, arrays[(size_t)(column - dim)]);
        if (!name.empty())
            *title = name;
    }
}

/* The value of a cell and its type; false for a cell outside the table. */
bool CArrayListContent::cell(int row, int column, int *type, TRNMcell *v)
{
    v->r = 0;
    v->p = nullptr;
    if (row < 0 || row >= (int)rows.size() || column < 0)
        return false;
    std::vector<int> &t = rows[(size_t)row];
    if (column < dim) {
        TRNMset s = sets[(size_t)column];
        *type = vltad_ni->TRNMgetsettype(s);
        return vltad_ni->vlgetelsetval(ctx, s, t[(size_t)column], v) != nullptr;
    }
    if (column - dim >= (int)arrays.size())
        return false;
    TRNMarray a = arrays[(size_t)(column - dim)];
    *type = vltad_ni->TRNMgetarrtype(a);
    return vltad_ni->TRNMgetarrval(a, t.data(), v) == 0;
}

std::string CArrayListContent::GetCellText(int row, int column)
{
    int type = 0;
    TRNMcell v;
    return cell(row, column, &type, &v) ? tad_valuetext(ctx, type, &v) : "";
}

double CArrayListContent::GetCellValue(int row, int column)
{
    int type = 0;
    TRNMcell v;
    return cell(row, column, &type, &v) ? tad_valuenum(ctx, type, &v) : 0;
}

int CArrayListContent::GetColumnType(int column)
{
    if (column < dim)
        return column < (int)sets.size() ? vltad_ni->TRNMgetsettype(sets[(size_t)column]) : 0;
    if (column - dim < (int)arrays.size())
        return vltad_ni->TRNMgetarrtype(arrays[(size_t)(column - dim)]);
    return 0;
}

CArraysListContent::CArraysListContent(const std::string &names, TRNMcontext *c)
{
    ctx = c;
    std::vector<std::string> pieces = tad_split(names, ",");
    for (const std::string &n : pieces) {
        void *value = nullptr;
        int k = vltad_ni->vlfindident(ctx, n.c_str(), &value);
        if ((k & 0xF000) != KIND_ARRAY || !value) {
            error = true;
            errortext = "\"" + n + "\" is not a valid array name.";
            return;
        }
        arrays.push_back(value);
    }
    if (arrays.empty()) {
        error = true;
        errortext = "\"\" is not a valid array name.";
        return;
    }
    TRNMarray first = arrays[0];
    dim = vltad_ni->TRNMgetarrdim(first);
    for (size_t k = 1; k < arrays.size(); k++)
        if (vltad_ni->TRNMgetarrsize(arrays[k]) != vltad_ni->TRNMgetarrsize(first) ||
            vltad_ni->TRNMgetarrdim(arrays[k]) != dim) {
            error = true;
            errortext = "The array \"" + pieces[k] + "\" has a different shape than \"" +
                        pieces[0] + "\".";
            return;
        }
    build_rows(first);
    for (const std::vector<int> &t : rows)
        for (size_t k = 1; k < arrays.size(); k++)
            if (vltad_ni->TRNMchkarrind(arrays[k], const_cast<int *>(t.data())) != 0) {
                error = true;
                errortext = "Mismatch between arrays \"" + pieces[k] + "\" and \"" + pieces[0] +
                            "\" detected.";
                return;
            }
}

/* ---- A set --------------------------------------------------------------------------------- */

int CSetListContent::GetRowCount() { return set ? vltad_ni->TRNMgetsetsize(set) : 0; }

void CSetListContent::GetColumnInfo(int, std::string *title, int *image)
{
    *title = ident_of(ctx, KIND_SET, set);
    *image = type_image(GetColumnType(0));
    if (title->empty())
        *title = size_title(set);
}

bool CSetListContent::cell(int row, TRNMcell *v)
{
    v->r = 0;
    v->p = nullptr;
    if (!set || row < 0 || row >= GetRowCount())
        return false;
    int pos = vltad_ni->TRNMgetfirstsetndx(set) + row;
    return vltad_ni->vlgetelsetval(ctx, set, pos, v) != nullptr;
}

std::string CSetListContent::GetCellText(int row, int)
{
    TRNMcell v;
    return cell(row, &v) ? tad_valuetext(ctx, GetColumnType(0), &v) : "";
}

double CSetListContent::GetCellValue(int row, int)
{
    TRNMcell v;
    return cell(row, &v) ? tad_valuenum(ctx, GetColumnType(0), &v) : 0;
}

int CSetListContent::GetColumnType(int) { return set ? vltad_ni->TRNMgetsettype(set) : 0; }

/* ---- The model's own table ---------------------------------------------------------------- */

CUserListContent::CUserListContent(int rows, int cols, TRNMcontext *c, TRNMproc f, int id)
    : nrows(rows > 0 ? rows : 0), ncols(cols > 0 ? cols : 0), ctx(c), fct(f), listid(id)
{
    titles.assign((size_t)ncols, "");
    if (!fct) {
        size_t n = (size_t)nrows * (size_t)ncols;
        texts.assign(n, "");
        textcolours.assign(n, 0);
        backcolours.assign(n, 0xFFFFFF);
    }
}

bool CUserListContent::stored(int row, int column) const
{
    return !fct && row >= 0 && row < nrows && column >= 0 && column < ncols;
}

void CUserListContent::GetColumnInfo(int column, std::string *title, int *image)
{
    *title = column >= 0 && column < ncols ? titles[(size_t)column] : "";
    *image = 0;
}

std::string CUserListContent::GetCellText(int row, int column)
{
    if (!fct)
        return stored(row, column) ? texts[(size_t)row * ncols + column] : "";
    /* the data function, for every cell drawn or compared */
    TRNMcell cells[4] = {};
    cells[0].i = listid;
    cells[1].i = row + 1;
    cells[2].i = column + 1;
    if (vltad_ni->vlcallproc(ctx, fct, cells) != 0 || !cells[0].s)
        return "";
    return cells[0].s;
}

int CUserListContent::GetCellTextColor(int row, int column)
{
    return stored(row, column) ? textcolours[(size_t)row * ncols + column] : 0;
}

int CUserListContent::GetCellBackColor(int row, int column)
{
    return stored(row, column) ? backcolours[(size_t)row * ncols + column] : 0xFFFFFF;
}

double CUserListContent::GetCellValue(int row, int column)
{
    return atof(GetCellText(row, column).c_str());
}

/* Numeric (real) when up to three sample cells all read back as the
 * numbers they print as; text otherwise, and always with fewer than three
 * rows. */
int CUserListContent::GetColumnType(int column)
{
    if (nrows < 3)
        return 0;
    std::vector<double> samples;
    for (int r = 0; r < nrows && samples.size() < 3; r++) {
        std::string t = GetCellText(r, column);
        double v = atof(t.c_str());
        if (t == "0" || (samples.empty() && fabs(v) > 1e-10))
            samples.push_back(v);
    }
    if (samples.empty())
        return 0;
    for (double v : samples) {
        char buf[64];
        snprintf(buf, sizeof buf, "%.15le", v);
        if (!(fabs(atof(buf) - v) < 1e-5))
            return 0;
    }
    return TRNM_TYP_REAL;
}
