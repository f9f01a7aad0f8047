/*
 * tk_wx_multilist: the multi-column list on the toolkit's virtual report
 * list. It asks its source (on the model's thread) for each cell it
 * draws, widens a column to fit the widest text it has shown, and reports
 * header clicks. List column 0 is hidden (0 pixels wide).
 */
#include <wx/wx.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <memory>

#include "tk_thread.h"
#include "tk_wx.h"
#include "tk_wxshared.h"

namespace {

struct holder {
    tk_listsource *src = nullptr;
};

wxColour colour_of(int bgr) { return wxColour((unsigned long)(bgr & 0xFFFFFF)); }

/* The column images of model data: one glyph per element type of an
 * index column (integer, real, string, boolean, constraint, variable,
 * other) and one for value columns, 16 x 15 on white. */
wxImageList *type_images()
{
    static const char *const glyphs = "irsbcv??????????? =";
    wxImageList *list = new wxImageList(16, 15, true, 19);
    for (int i = 0; i < 19; i++) {
        wxBitmap bmp(16, 15, 24);
        {
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetTextForeground(wxColour(0, 0, 160));
            dc.SetFont(wxFontInfo(8).Bold());
            wxString g(glyphs[i] == ' ' ? '?' : glyphs[i]);
            wxSize e = dc.GetTextExtent(g);
            dc.DrawText(g, (16 - e.x) / 2, (15 - e.y) / 2);
        }
        list->Add(bmp, *wxWHITE);
    }
    return list;
}

class TkSortList : public wxListCtrl {
  public:
    TkSortList(wxWindow *p, const tk_ctlspec &s)
        : wxListCtrl(p, wxID_ANY, wxPoint(s.x, s.y), wxSize(s.w, s.h),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN),
          data(std::make_shared<holder>())
    {
        Bind(wxEVT_LIST_COL_CLICK, &TkSortList::on_header, this);
    }
    std::shared_ptr<holder> data;
    std::unique_ptr<wxImageList> images;
    mutable wxItemAttr attr, rowattr;

    /* The cell of a display row from the source, on the model's thread. */
    std::string fetch(long item, long col, int *text, int *back) const
    {
        std::string t;
        *text = 0;
        *back = 0xFFFFFF;
        tk_listsource *src = data->src;
        if (src && col > 0)
            tk_on_model([&] { t = src->cell((int)item, (int)col, text, back); });
        return t;
    }

    wxString OnGetItemText(long item, long col) const override
    {
        int text, back;
        wxString t = tk_wxs(fetch(item, col, &text, &back));
        if (col > 0) {
            int want = GetTextExtent(t).x + 15;
            if (GetColumnWidth((int)col) < want) {
                TkSortList *self = const_cast<TkSortList *>(this);
                self->CallAfter([self, col, want] {
                    if (self->GetColumnCount() > col && self->GetColumnWidth((int)col) < want)
                        self->SetColumnWidth((int)col, want);
                });
            }
        }
        return t;
    }

    wxItemAttr *OnGetItemColumnAttr(long item, long col) const override
    {
        if (col <= 0)
            return nullptr;
        int text, back;
        fetch(item, col, &text, &back);
        attr = wxItemAttr(colour_of(text), colour_of(back), wxNullFont);
        return &attr;
    }
    /* The toolkit's generic list paints a row in one pair of colours:
     * those of the row's first cell with a background other than white,
     * else those of its first cell. */
    wxItemAttr *OnGetItemAttr(long item) const override
    {
        int text = 0, back = 0xFFFFFF, first = -1, firstback = 0xFFFFFF;
        for (long col = 1; col < GetColumnCount(); col++) {
            int t, b;
            fetch(item, col, &t, &b);
            if (first < 0) {
                first = t;
                firstback = b;
            }
            if ((b & 0xFFFFFF) != 0xFFFFFF) {
                text = t;
                back = b;
                break;
            }
            text = first;
            back = firstback;
        }
        rowattr = wxItemAttr(colour_of(text), colour_of(back), wxNullFont);
        return &rowattr;
    }
    int OnGetItemImage(long) const override { return -1; }

    void on_header(wxListEvent &e)
    {
        int col = e.GetColumn();
        tk_listsource *src = data->src;
        if (src && col > 0)
            tk_on_model([&] { src->header_clicked(col); });
    }
};

TkSortList *list_of(tk_ctl *ctl) { return dynamic_cast<TkSortList *>(ctl->w); }

wxListColumnFormat format_of(int align)
{
    return align == 2 ? wxLIST_FORMAT_RIGHT : align == 1 ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT;
}

/* The header item of a list column: title, image, alignment and the
 * width of the title plus room for the image. */
void set_header(TkSortList *l, int listcol, const tk_column &c, bool images)
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT | wxLIST_MASK_WIDTH |
                 (images ? wxLIST_MASK_IMAGE : 0));
    wxString title = tk_wxs(c.title);
    item.SetText(title);
    item.SetAlign(format_of(c.align));
    if (images)
        item.SetImage(c.image);
    item.SetWidth(l->GetTextExtent(title).x + (images ? 40 : 20));
    l->SetColumn(listcol, item);
}

} // namespace

wxWindow *tk_wx_make_multilist(wxWindow *parent, const tk_ctlspec &spec)
{
    return new TkSortList(parent, spec);
}

void tk_multilist_setsource(tk_ctl *ctl, tk_listsource *src)
{
    tk_on_gui([&] {
        TkSortList *l = list_of(ctl);
        if (!l) {
            delete src;
            return;
        }
        std::shared_ptr<holder> h = l->data;
        delete h->src;
        h->src = src;
        /* the source goes with the control's record; the window may
         * outlive it until the toolkit deletes it */
        ctl->ondelete = [h] {
            delete h->src;
            h->src = nullptr;
        };
    });
}

tk_listsource *tk_multilist_source(tk_ctl *ctl)
{
    tk_listsource *src = nullptr;
    tk_on_gui([&] {
        if (TkSortList *l = list_of(ctl))
            src = l->data->src;
    });
    return src;
}

void tk_multilist_setup(tk_ctl *ctl, const std::vector<tk_column> &cols, int rows, bool images)
{
    tk_on_gui([&] {
        TkSortList *l = list_of(ctl);
        if (!l)
            return;
        l->DeleteAllColumns();
        l->SetItemCount(0);
        if (images && !l->images)
            l->images.reset(type_images());
        l->SetImageList(images ? l->images.get() : nullptr, wxIMAGE_LIST_SMALL);
        if (cols.empty() && rows == 0) {
            l->Refresh();
            return;
        }
        l->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 0);
        for (size_t i = 0; i < cols.size(); i++) {
            l->InsertColumn((long)i + 1, "?", wxLIST_FORMAT_RIGHT, 60);
            set_header(l, (int)i + 1, cols[i], images);
        }
        l->SetItemCount(rows);
        l->Refresh();
    });
}

void tk_multilist_setheader(tk_ctl *ctl, int listcol, const tk_column &col, bool images)
{
    tk_on_gui([&] {
        TkSortList *l = list_of(ctl);
        if (l && listcol > 0 && listcol < l->GetColumnCount())
            set_header(l, listcol, col, images);
    });
}

void tk_multilist_align(tk_ctl *ctl, int listcol, int align)
{
    tk_on_gui([&] {
        TkSortList *l = list_of(ctl);
        if (!l || listcol <= 0 || listcol >= l->GetColumnCount())
            return;
        wxListItem item;
        item.SetMask(wxLIST_MASK_FORMAT);
        item.SetAlign(format_of(align));
        l->SetColumn(listcol, item);
    });
}

void tk_multilist_redraw(tk_ctl *ctl)
{
    tk_on_gui([&] {
        TkSortList *l = list_of(ctl);
        if (!l)
            return;
        if (l->GetItemCount() > 0)
            l->RefreshItems(0, l->GetItemCount() - 1);
        l->Refresh(true);
        l->Update();
    });
}

std::vector<int> tk_multilist_selected(tk_ctl *ctl)
{
    std::vector<int> rows;
    tk_on_gui([&] {
        TkSortList *l = list_of(ctl);
        for (long i = l ? l->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1; i >= 0;
             i = l->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            rows.push_back((int)i);
    });
    return rows;
}

void tk_multilist_select(tk_ctl *ctl, const std::vector<int> &rows)
{
    tk_on_gui([&] {
        TkSortList *l = list_of(ctl);
        if (!l)
            return;
        for (long i = l->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
             i = l->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            l->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        for (int r : rows)
            if (r >= 0 && r < l->GetItemCount())
                l->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    });
}
