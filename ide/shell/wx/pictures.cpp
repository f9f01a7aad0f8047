#include "pictures.h"

#include <wx/dcmemory.h>

#include "symbol_tips.h"

namespace qen {

namespace {

constexpr int kSize = 16;

void drawMark(wxDC &dc, const wxString &mark, const wxColour &c, const wxRect &area) {
  if (mark.empty()) return;
  wxFont f(wxFontInfo(mark.length() > 1 ? 6 : 8).Family(wxFONTFAMILY_SWISS).Bold());
  dc.SetFont(f);
  dc.SetTextForeground(c);
  wxSize e = dc.GetTextExtent(mark);
  dc.DrawText(mark, area.x + (area.width - e.x) / 2, area.y + (area.height - e.y) / 2);
}

/* the small shape of a structure, as the shape labels show it */
void drawStructure(wxDC &dc, int structure, const wxColour &c, const wxRect &r) {
  dc.SetPen(wxPen(c, 1));
  switch (structure) {
  case StructScalar:
    dc.SetBrush(wxBrush(c));
    dc.DrawEllipse(r);
    break;
  case StructArray:
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(r);
    dc.DrawLine(r.x + r.width / 2, r.y, r.x + r.width / 2, r.GetBottom());
    dc.DrawLine(r.x, r.y + r.height / 2, r.GetRight(), r.y + r.height / 2);
    break;
  case StructSet:
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(c, 2));
    dc.DrawEllipse(r);
    break;
  default:
    dc.SetBrush(wxBrush(c));
    for (int k = 0; k < 3; ++k) dc.DrawRectangle(r.x, r.y + k * r.height / 3, r.width, std::max(1, r.height / 3 - 1));
  }
}

} // namespace

wxBitmap pictureBitmap(int index) {
  wxBitmap bmp(kSize, kSize);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  PictureLook l = pictureLook(index);
  const wxColour c(static_cast<unsigned char>(l.r), static_cast<unsigned char>(l.g),
                   static_cast<unsigned char>(l.b));
  const wxString mark = wxString::FromUTF8(l.mark.c_str());
  const wxRect all(0, 0, kSize, kSize);
  switch (l.kind) {
  case PictureKind::None: break;
  case PictureKind::Value:
    // the structure by the shape, the element type by the mark and the colour
    switch (l.structure) {
    case StructScalar:
      dc.SetPen(wxPen(c, 1));
      dc.SetBrush(wxBrush(c));
      dc.DrawEllipse(1, 1, 14, 14);
      drawMark(dc, mark, *wxWHITE, all);
      break;
    case StructArray:
      dc.SetPen(wxPen(c, 1));
      dc.SetBrush(wxBrush(c.ChangeLightness(160)));
      dc.DrawRectangle(4, 0, 12, 12);
      dc.SetBrush(wxBrush(c));
      dc.DrawRectangle(0, 4, 12, 12);
      drawMark(dc, mark, *wxWHITE, wxRect(0, 4, 12, 12));
      break;
    case StructSet:
      dc.SetPen(wxPen(c, 2));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawEllipse(1, 1, 14, 14);
      drawMark(dc, mark, c, all);
      break;
    default:
      dc.SetPen(wxPen(c, 1));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(0, 0, 16, 16);
      dc.DrawLine(2, 13, 14, 13);
      drawMark(dc, mark, c, wxRect(0, 0, 16, 13));
    }
    break;
  case PictureKind::Procedure:
  case PictureKind::Function:
  case PictureKind::Module:
  case PictureKind::Record:
  case PictureKind::NamedType:
    dc.SetPen(wxPen(c, 1));
    dc.SetBrush(wxBrush(c));
    if (l.kind == PictureKind::Module) dc.DrawRectangle(1, 1, 14, 14);
    else dc.DrawRoundedRectangle(1, 1, 14, 14, 3);
    if (l.kind == PictureKind::Record) {
      // a record: its fields as rows
      dc.SetPen(*wxWHITE_PEN);
      for (int y : {5, 8, 11}) dc.DrawLine(4, y, 12, y);
    } else {
      drawMark(dc, mark, *wxWHITE, all);
    }
    break;
  case PictureKind::Section: {
    // a folder
    dc.SetPen(wxPen(c.ChangeLightness(70), 1));
    dc.SetBrush(wxBrush(c));
    wxPoint tab[] = {{1, 3}, {6, 3}, {8, 5}, {15, 5}, {15, 14}, {1, 14}};
    dc.DrawPolygon(6, tab);
    break;
  }
  case PictureKind::ShapeLabel:
    drawStructure(dc, l.structure, c, wxRect(3, 3, 10, 10));
    break;
  }
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

wxImageList *newPictureList() {
  auto *list = new wxImageList(kSize, kSize, true, kPictureCount);
  for (int i = 0; i < kPictureCount; ++i) list->Add(pictureBitmap(i), *wxWHITE);
  return list;
}

int pictureImage(int index) {
  return index >= 0 && index < kPictureCount && pictureLook(index).kind != PictureKind::None ? index : -1;
}

} // namespace qen
