/*
** A printed list, drawn with cairo: into a PDF file, or onto the pages of
** the toolkit's print job (the printer chosen in its dialog, or its PDF file).
*/
#include "list_print_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/print.h>

#include <algorithm>

#include "printing.h"

namespace qen {

namespace {

const double kPageW = 595.0, kPageH = 842.0, kPtPerMm = 72.0 / 25.4;

void selectFont(cairo_t *cr, const char *family, double points) {
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, points);
}

/* the words of text broken into lines no wider than width */
std::vector<std::string> wrap(cairo_t *cr, const std::string &text, double width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto fits = [&](const std::string &s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance <= width;
  };
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find(' ', p);
    if (e == std::string::npos) e = text.size();
    word = text.substr(p, e - p);
    p = e + 1;
    std::string tryLine = line.empty() ? word : line + " " + word;
    if (!line.empty() && !fits(tryLine)) {
      lines.push_back(line);
      line = word;
    } else {
      line = tryLine;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

double lineHeight(cairo_t *cr) {
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  return fe.height;
}

double textX(cairo_t *cr, const std::string &s, double left, double right, ColumnAlign a) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  if (a == AlignRight) return right - 2 - e.x_advance;
  if (a == AlignCentre) return (left + right - e.x_advance) / 2;
  return left + 2;
}

/* a cell's text cut to its box */
void cellText(cairo_t *cr, const std::string &s, double left, double right, double top, double h,
              ColumnAlign a) {
  cairo_save(cr);
  cairo_rectangle(cr, left, top, right - left, h);
  cairo_clip(cr);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_move_to(cr, textX(cr, s, left, right, a), top + (h - fe.height) / 2 + fe.ascent);
  cairo_show_text(cr, s.c_str());
  cairo_restore(cr);
}

/* What printing starts with: the layout on an A4 page in points, measured
   in the print fonts. */
struct ListPages {
  ListPrintLayout L;
  std::vector<std::string> title;
  double titleLine = 0, width = 0;
};

ListPages measureList(cairo_t *cr, const ListPrintJob &job) {
  ListPages P;
  /* measure: the body and title rows, the title block */
  selectFont(cr, "Liberation Sans", 8);
  cairo_text_extents_t x;
  cairo_text_extents(cr, "X", &x);
  double textH = x.height + 2;
  P.width = kPageW - (job.marginLeft + job.marginRight) * kPtPerMm;
  selectFont(cr, "Liberation Sans", 12);
  P.titleLine = lineHeight(cr);
  if (!job.title.empty()) P.title = wrap(cr, job.title, P.width * 0.7);
  std::vector<std::string> pageText = wrap(cr, job.pageLabel(99, 99), P.width * 0.3);
  double titleBlock = std::max(P.title.size(), pageText.size()) * P.titleLine + 4;
  P.L = layoutListPrint(job, kPageW, kPageH, kPtPerMm, textH, titleBlock);
  return P;
}

/* One page in points, the origin at the paper's top-left corner. */
void drawListPage(cairo_t *cr, const ListPrintJob &job, const ListPages &P, int page) {
  const ListPrintLayout &L = P.L;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.5);
  /* the title block */
  selectFont(cr, "Liberation Sans", 12);
  double y = L.top;
  for (const std::string &t : P.title) {
    cairo_move_to(cr, L.left, y + P.titleLine * 0.8);
    cairo_show_text(cr, t.c_str());
    y += P.titleLine;
  }
  y = L.top;
  if (!job.pageText.empty())
    for (const std::string &t : wrap(cr, job.pageLabel(page, L.pages), P.width * 0.3)) {
      cairo_move_to(cr, textX(cr, t, L.left, L.right, AlignRight) + 2, y + P.titleLine * 0.8);
      cairo_show_text(cr, t.c_str());
      y += P.titleLine;
    }
  /* the heading row in a frame */
  selectFont(cr, "Liberation Sans", 8);
  double top = L.top + L.titleBlockHeight;
  cairo_rectangle(cr, L.left, top, L.right - L.left, L.rowHeight);
  cairo_stroke(cr);
  double left = L.left;
  for (size_t c = 0; c < job.columns.size(); ++c) {
    cairo_rectangle(cr, left, top, L.columnRight[c] - left, L.rowHeight);
    cairo_stroke(cr);
    cellText(cr, job.columns[c].heading, left, L.columnRight[c], top, L.rowHeight, job.columns[c].align);
    left = L.columnRight[c];
  }
  /* the rows of the page, empty grid cells past the last */
  double rowTop = top + L.rowHeight;
  for (int r = L.firstRow(page); r < L.firstRow(page) + L.rowsPerPage; ++r) {
    left = L.left;
    for (size_t c = 0; c < job.columns.size(); ++c) {
      cairo_move_to(cr, left, rowTop);
      cairo_line_to(cr, left, rowTop + L.rowHeight + 1);
      if (r < static_cast<int>(job.rows.size()) && c < job.rows[r].size())
        cellText(cr, job.rows[r][c], left, L.columnRight[c], rowTop, L.rowHeight, job.columns[c].align);
      left = L.columnRight[c];
    }
    cairo_move_to(cr, L.right, rowTop);
    cairo_line_to(cr, L.right, rowTop + L.rowHeight + 1);
    rowTop += L.rowHeight + 1;
    cairo_move_to(cr, L.left, rowTop);
    cairo_line_to(cr, L.right, rowTop);
    cairo_stroke(cr);
  }
  /* the footer */
  if (!job.footer.empty()) {
    selectFont(cr, "Liberation Serif", 6);
    cairo_move_to(cr, L.left, L.bottom);
    cairo_show_text(cr, job.footer.c_str());
  }
}

/* The print DC's cairo context: the printer's, or a graphics context's. */
cairo_t *cairoOf(wxDC *dc) {
  if (void *cr = dc->GetImpl()->GetCairoContext()) return static_cast<cairo_t *>(cr);
  if (wxGraphicsContext *gc = dc->GetGraphicsContext()) return static_cast<cairo_t *>(gc->GetNativeContext());
  return nullptr;
}

/* The list through the toolkit's printing: each page drawn with the same
   code as the PDF file, scaled from points to the print DC's units. */
class ListPrintout : public wxPrintout {
public:
  explicit ListPrintout(const ListPrintJob &job) : wxPrintout(wxString::FromUTF8(job.documentTitle)), job_(job) {
    cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t *cr = cairo_create(scratch);
    pages_ = measureList(cr, job_);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
  }
  bool HasPage(int page) override { return page >= 1 && page <= pages_.L.pages; }
  void GetPageInfo(int *minPage, int *maxPage, int *from, int *to) override {
    *minPage = *from = 1;
    *maxPage = *to = pages_.L.pages;
  }
  bool OnPrintPage(int page) override {
    wxDC *dc = GetDC();
    cairo_t *cr = dc ? cairoOf(dc) : nullptr;
    if (!cr) return false;
    wxSize size = dc->GetSize();
    double scale = std::min(size.x / kPageW, size.y / kPageH);
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    drawListPage(cr, job_, pages_, page);
    cairo_restore(cr);
    return true;
  }

private:
  const ListPrintJob &job_;
  ListPages pages_;
};

} // namespace

int printListToPdf(const ListPrintJob &job, const std::string &path) {
  if (!job.prepare()) return 0;
  cairo_surface_t *surface = cairo_pdf_surface_create(path.c_str(), kPageW, kPageH);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return 0;
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, job.documentTitle.c_str());
  cairo_t *cr = cairo_create(surface);
  ListPages P = measureList(cr, job);
  for (int page = 1; page <= P.L.pages; ++page) {
    drawListPage(cr, job, P, page);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? P.L.pages : 0;
}

bool printList(wxWindow *parent, const ListPrintJob &job) {
  if (!job.prepare()) return false;
  ListPrintout printout(job);
  return printWithDialog(parent, printout);
}

} // namespace qen
