/*
 * tk_wx_image: the seam's dialogs and images on wxWidgets: a window's
 * save-file dialog and message boxes, the window drawn into an image,
 * image encoders by MIME type, and printing an image. GTK draws the
 * window's widgets into an image surface, so that the picture is the
 * window's own whatever covers it on the screen; a window manager's frame
 * is not the toolkit's and is not in it.
 */
#include <wx/wx.h>
#include <wx/filedlg.h>
#include <wx/print.h>

#include <gtk/gtk.h>
#include <stdint.h>
#include <stdlib.h>

#include "tk.h"
#include "tk_thread.h"
#include "tk_wxshared.h"

bool tk_choose_savefile(tk_win *owner, const std::string &filter, std::string *path, int *index)
{
    bool chosen = false;
    tk_on_gui([&] {
        std::string f = filter;
        while (!f.empty() && f.back() == '|')
            f.pop_back();
        wxFileDialog d(tk_wxwindow(owner), wxFileSelectorPromptStr, wxEmptyString,
                       wxEmptyString, tk_wxs(f), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (d.ShowModal() != wxID_OK)
            return;
        *path = tk_dsp(d.GetPath());
        *index = d.GetFilterIndex() + 1;
        chosen = true;
    });
    return chosen;
}

void tk_message(tk_win *owner, const std::string &text)
{
    tk_on_gui([&] {
        wxMessageBox(tk_wxs(text), wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION,
                     tk_wxwindow(owner));
    });
}

/* The pixels of a GTK widget as drawn now. */
static tk_image *draw_widget(GtkWidget *g)
{
    int w = gtk_widget_get_allocated_width(g), h = gtk_widget_get_allocated_height(g);
    if (w <= 0 || h <= 0)
        return nullptr;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t *cr = cairo_create(s);
    gtk_widget_draw(g, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    tk_image *img = new tk_image;
    img->img.Create(w, h, false);
    unsigned char *rgb = img->img.GetData();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = *(const uint32_t *)(data + (size_t)y * stride + 4 * (size_t)x);
            unsigned char *o = rgb + ((size_t)y * w + x) * 3;
            o[0] = (unsigned char)(p >> 16);
            o[1] = (unsigned char)(p >> 8);
            o[2] = (unsigned char)p;
        }
    cairo_surface_destroy(s);
    return img;
}

tk_image *tk_window_snapshot(tk_win *win)
{
    tk_image *img = nullptr;
    tk_on_gui([&] {
        wxWindow *w = tk_wxwindow(win);
        w->Update();
        img = draw_widget(w->GetHandle());
    });
    return img;
}

void tk_image_delete(tk_image *img)
{
    if (img)
        tk_on_gui([&] { delete img; });
}

/* The handler of an encoder's index, after all handlers are added. */
static wxImageHandler *handler_at(int index)
{
    static bool added = false;
    if (!added) {
        wxInitAllImageHandlers();
        added = true;
    }
    int i = 0;
    for (wxList::compatibility_iterator n = wxImage::GetHandlers().GetFirst(); n;
         n = n->GetNext(), i++)
        if (i == index)
            return static_cast<wxImageHandler *>(n->GetData());
    return nullptr;
}

int tk_image_encoder(const std::string &mime)
{
    /* wx names BMP by its older MIME type */
    wxString want = mime == "image/bmp" ? "image/x-bmp" : wxString::FromUTF8(mime);
    int found = -1;
    tk_on_gui([&] {
        for (int i = 0; found < 0; i++) {
            wxImageHandler *h = handler_at(i);
            if (!h)
                break;
            if (h->GetMimeType() == want)
                found = i;
        }
    });
    return found;
}

bool tk_image_save(tk_image *img, const std::string &path, int encoder)
{
    bool saved = false;
    tk_on_gui([&] {
        wxImageHandler *h = handler_at(encoder);
        /* failures are the caller's to report, not a log window's */
        wxLogNull quiet;
        saved = h && img->img.SaveFile(tk_wxs(path), h->GetType());
    });
    return saved;
}

namespace {

/* One page: the image at the top left, scaled down to the page's width
 * with its proportions kept when it is wider. */
class TkPrintout : public wxPrintout {
  public:
    TkPrintout(const wxString &title, const wxImage &i) : wxPrintout(title), img(i) {}
    bool OnPrintPage(int) override
    {
        wxDC *dc = GetDC();
        if (!dc || !img.IsOk())
            return false;
        int pagew = 0, pageh = 0;
        dc->GetSize(&pagew, &pageh);
        double scale = img.GetWidth() > pagew && pagew > 0 ? (double)pagew / img.GetWidth() : 1;
        dc->SetUserScale(scale, scale);
        dc->DrawBitmap(wxBitmap(img), 0, 0);
        return true;
    }
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int *minp, int *maxp, int *from, int *to) override
    {
        *minp = *maxp = *from = *to = 1;
    }

  private:
    wxImage img;
};

} // namespace

bool tk_image_print(tk_win *owner, tk_image *img, const std::string &docname)
{
    bool printed = false;
    tk_on_gui([&] {
        wxPrintDialogData data;
        data.SetAllPages(true);
        data.EnableSelection(false);
        data.EnablePageNumbers(false);
        wxPrinter printer(&data);
        TkPrintout page(tk_wxs(docname), img->img);
        wxLogNull quiet;
        printed = printer.Print(tk_wxwindow(owner), &page, true);
    });
    return printed;
}
