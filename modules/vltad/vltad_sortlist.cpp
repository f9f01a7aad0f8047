/*
 * vltad_sortlist: the sortable list of a multilist object. It keeps no
 * texts: the toolkit's virtual list asks it for every cell it draws, and
 * it asks its content. A header click sorts the row map stably by that
 * column, the keys fetched anew at every comparison; the rows selected
 * before stay selected wherever the sort puts them.
 */
#include <string.h>

#include <algorithm>

#include "vltad.h"
#include "vltad_lists.h"

#define TAD_RIGHT 16
#define TAD_CENTERH 1

CSortListCtrl *tad_sortlist(tk_ctl *ctl)
{
    CSortListCtrl *s = static_cast<CSortListCtrl *>(tk_multilist_source(ctl));
    if (!s) {
        s = new CSortListCtrl(ctl);
        tk_multilist_setsource(ctl, s);
    }
    return s;
}

static tk_column column_of(CListContent *c, int column, int align)
{
    tk_column col;
    col.image = -1;
    c->GetColumnInfo(column, &col.title, &col.image);
    if (!c->HasColumnImages())
        col.image = -1;
    col.align = align;
    return col;
}

void CSortListCtrl::SetContent(CListContent *c)
{
    if (content) {
        delete content;
        content = nullptr;
        rowmap.clear();
        lastsorted = -1;
        ascending = true;
    }
    content = c;
    if (!c) {
        tk_multilist_setup(ctl, {}, 0, false);
        return;
    }
    int n = c->GetRowCount();
    rowmap.resize((size_t)(n > 0 ? n : 0));
    for (int i = 0; i < (int)rowmap.size(); i++)
        rowmap[(size_t)i] = i;
    std::vector<tk_column> cols;
    for (int i = 0; i < c->GetColumnCount(); i++)
        cols.push_back(column_of(c, i, 2));
    tk_multilist_setup(ctl, cols, (int)rowmap.size(), c->HasColumnImages());
}

void CSortListCtrl::SetColumnHeader(int listcol, int alignment)
{
    if (!content)
        return;
    int align = alignment == TAD_RIGHT ? 2 : alignment == TAD_CENTERH ? 1 : 0;
    tk_multilist_setheader(ctl, listcol, column_of(content, listcol - 1, align),
                           content->HasColumnImages());
}

void CSortListCtrl::SortByColumn(int k)
{
    if (!content || k < 0 || k >= content->GetColumnCount())
        return;
    tk_busy(true);
    ascending = !(k == lastsorted && ascending);
    sortcolumn = lastsorted = k;
    CListContent *c = content;
    bool up = ascending;
    /* the selected rows stay selected where the sort puts them */
    std::vector<int> selected;
    for (int item : tk_multilist_selected(ctl))
        if (item >= 0 && item < (int)rowmap.size())
            selected.push_back(rowmap[(size_t)item]);
    if (tad_isnumerictype(c->GetColumnType(k)))
        std::stable_sort(rowmap.begin(), rowmap.end(), [&](int a, int b) {
            double x = c->GetCellValue(a, k), y = c->GetCellValue(b, k);
            return up ? x < y : y < x;
        });
    else
        /* byte by byte as unsigned characters, a proper prefix first */
        std::stable_sort(rowmap.begin(), rowmap.end(), [&](int a, int b) {
            std::string x = c->GetCellText(a, k), y = c->GetCellText(b, k);
            return up ? x.compare(y) < 0 : y.compare(x) < 0;
        });
    std::vector<int> items;
    for (int i = 0; i < (int)rowmap.size(); i++)
        if (std::find(selected.begin(), selected.end(), rowmap[(size_t)i]) != selected.end())
            items.push_back(i);
    tk_multilist_select(ctl, items);
    tk_busy(false);
    tk_multilist_redraw(ctl);
}

std::string CSortListCtrl::cell(int item, int column, int *text, int *back)
{
    *text = 0;
    *back = 0xFFFFFF;
    if (!content || item < 0 || item >= (int)rowmap.size() || column < 1)
        return "";
    int row = rowmap[(size_t)item];
    *text = content->GetCellTextColor(row, column - 1);
    *back = content->GetCellBackColor(row, column - 1);
    return content->GetCellText(row, column - 1);
}

void CSortListCtrl::header_clicked(int listcol)
{
    if (listcol > 0)
        SortByColumn(listcol - 1);
}
