/*
 * Builds the windows of the model wizard and the module wizard, and the driver that opens them
 * from menu commands. In the model wizard a control's event runs its page's update method, which
 * copies the controls into a step state, has a function of wizard_steps turn that into model text
 * and puts the text into the preview. The pages share one WizardContext, which the analysis
 * refills before a page is shown. The module wizard edits the driver's ModuleWizard in place and
 * redraws its tree from it; the driver saves it only after OK. The model wizard is created once,
 * then hidden and shown again, while the module dialog is made anew for each command.
 */
#include "wizard_dialogs.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/simplebook.h>
#include <wx/slider.h>
#include <wx/dnd.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>
#include <wx/dc.h>
#include <wx/settings.h>

#include "control_help.h"
#include "dialogs.h"
#include "shell/wx/editor.h"
#include "examples_catalogue.h"
#include "shell/wx/ids.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/pictures.h"
#include "shell/wx/text_control_menu.h"
#include "shell/wx/wx_drops.h"
#include "views/wx/user_graph_window.h"
#include "model_analysis.h"
#include "module_description.h"
#include "module_source.h"
#include "run/wx/deploy_dialogs.h"
#include "run/wx/run_driver.h"
#include "settings.h"
#include "trnm_rt.h"
#include "wizard_steps.h"

namespace qen {

using namespace wiz;

namespace {

// W and U are the border between the two string types: std::string holds UTF-8 throughout this
// code, wxString is used only towards the toolkit. W reads up to the first zero byte, as it goes
// through c_str().
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
std::string U(const wxString &s) { return std::string(s.utf8_str()); }

// Replaces each CR and each LF by one space, so the length stays the same and a CR LF pair becomes
// two spaces: "a\r\nb" gives "a  b".
std::string oneLine(std::string s) {
  for (char &c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

/* Text of the preview, line ends as the IDE's editors keep them. */
std::string unixText(const std::string &s) {
  // Only a CR directly before an LF is dropped; a CR on its own stays. "a\r\nb\r" becomes
  // "a\nb\r".
  std::string o;
  for (size_t i = 0; i < s.size(); i++)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) o += s[i];
  return o;
}

/* A model-information list box: the analysis's item texts, each drawn in
   the colours its words give (listItemColours). Its entries are dragged out
   as text (a move of the pointer with the button held starts it, with the
   selected entry); a text or files dropped on it become entries (the
   owner's onDropped is told of each text), except while it drags its own.
   It scrolls sideways to its widest entry: each entry's drawn width (with
   the margins) widens the horizontal scroll extent when it is the widest
   seen (WidestExtent); clearing the list resets it. The vertical scrolling
   is the toolkit's; the horizontal bar is kept here, the texts drawn shifted
   by its position. */
class InfoListBox : public wxVListBox {
public:
  // Defined after ListTextDrop, since it creates one and needs that class complete.
  InfoListBox(wxWindow *parent, ListBoxKind kind, const wxSize &size);
  // The items and the widest width go first, so that updateHorizontalBar finds an extent of 0,
  // pulls the scroll position back to 0 and removes the bar.
  void Clear() {
    items_.clear();
    widest_.reset();
    SetItemCount(0);
    updateHorizontalBar();
    Refresh();
  }
  // The bar is recomputed only when this entry sets a new greatest width; a narrower one cannot
  // change the extent. This path does not call onDropped, so filling a list from code is not taken
  // for a drop.
  void Append(const wxString &t) {
    items_.push_back(U(t));
    if (widest_.add(drawnWidth(t))) updateHorizontalBar();
    SetItemCount(items_.size());
    Refresh();
  }
  unsigned GetCount() const { return unsigned(items_.size()); }
  // An index past the end gives an empty string instead of reading outside the vector.
  wxString GetString(unsigned i) const { return i < items_.size() ? W(items_[i]) : wxString(); }
  int GetSelection() const { return wxVListBox::GetSelection(); }
  /* a text dropped on the list, after it became an entry */
  std::function<void(const std::string &)> onDropped;
  // True only while a drag that started in this list is under way; the drop target asks it so that
  // the list refuses its own entry.
  bool dragging() const { return dragging_; }
  // The entry is appended before the owner is told, so an onDropped handler that reads the list
  // already finds the new text in it.
  void drop(const std::string &text) {
    Append(W(text));
    if (onDropped) onDropped(text);
  }
  /* the horizontal scroll extent (the widest entry's drawn width) and the
     position scrolled to */
  int horizontalExtent() const { return widest_.widest(); }
  // In pixels, not in the characters the scroll bar counts in.
  int horizontalPosition() const { return hpos_; }

private:
  /* the space left of every entry's text, and right of the widest one's
     when the list is scrolled to its right end */
  static constexpr int kTextMargin = 2;
  // Unpacks a colour number with red in the lowest byte, then green, then blue: 0x0080FF gives red
  // 255, green 128, blue 0.
  static wxColour colour(unsigned c) { return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
  // Counts the margin on both sides, so a text 300 pixels wide needs 304. GetTextExtent measures
  // with the list's current font, which is why the constructor sets the font before anything is
  // appended.
  int drawnWidth(const wxString &t) const { return GetTextExtent(t).x + 2 * kTextMargin; }
  int visibleWidth() const { return std::max(0, GetClientSize().x); }
  // The furthest the texts can be shifted: with a widest entry of 304 pixels and 200 visible it is
  // 104; when all entries fit it is 0, which also means that no bar is needed.
  int lastPosition() const { return std::max(0, widest_.widest() - visibleWidth()); }
  /* The bar counts in characters of the list's fixed-pitch face (a wheel's
     notch moves it three of them, as it moves the rows three rows); the
     texts are shifted by pixels, the bar's right end showing the widest
     entry's end. */
  int barUnit() const { return std::max(1, GetCharWidth()); }
  // Rounded up, so the last partly filled character still counts: 304 pixels at 7 per character
  // give (304 + 6) / 7 = 44.
  int barRange() const { return (widest_.widest() + barUnit() - 1) / barUnit(); }
  // Rounded down and at least 1, so that the bar keeps a thumb in a very narrow list: 200 / 7
  // gives 28.
  int barThumb() const { return std::max(1, visibleWidth() / barUnit()); }
  // At the right end the plain division would leave the thumb short of the bar's end: for position
  // 104 it gives 14, while range 44 less thumb 28 is 16. So the last position is mapped to the end
  // explicitly; position 0 is left out, as it is the last position too when nothing scrolls.
  int barPosition() const { return hpos_ == lastPosition() && hpos_ ? barRange() - barThumb() : hpos_ / barUnit(); }
  /* the bar shows while the widest entry is wider than the list; the
     position stays within the extent */
  void updateHorizontalBar() {
    // The position is limited first, because barPosition compares it with lastPosition. After the
    // list was widened or emptied, the old position can lie beyond the new end.
    hpos_ = std::min(hpos_, lastPosition());
    // A range of 0 makes the toolkit take the bar away.
    if (lastPosition() == 0) SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    else SetScrollbar(wxHORIZONTAL, barPosition(), barThumb(), barRange());
  }
  // The one place where scrolling changes the position. Any request is accepted and held to
  // 0..lastPosition(), so the callers may pass values below 0 or past the end.
  void scrollHorizontallyTo(int pixels) {
    const int pos = std::max(0, std::min(pixels, lastPosition()));
    if (pos != hpos_) {
      hpos_ = pos;
      Refresh();
    }
    // Checked even when the texts did not move: a request beyond the end can leave the bar's thumb
    // elsewhere than the position kept here, and this puts it back.
    if (GetScrollPos(wxHORIZONTAL) != barPosition()) SetScrollPos(wxHORIZONTAL, barPosition());
  }
  /* the horizontal bar's events; the vertical ones are the toolkit's */
  void onScroll(wxScrollWinEvent &e) {
    // Vertical events are passed on with Skip; without it the row scrolling of wxVListBox would
    // stop, as this handler is called for both directions.
    if (e.GetOrientation() != wxHORIZONTAL) {
      e.Skip();
      return;
    }
    const wxEventType type = e.GetEventType();
    // A page is the visible width less one character, so one column stays in view as a guide: 200
    // pixels at 7 per character move 193. In a list narrower than that it is still one character.
    const int line = barUnit(), page = std::max(line, visibleWidth() - line);
    // The event's own position is used only in the last branch, where it is in characters and must
    // become pixels. A thumb dragged to the end at 16 gives 16 * 7 = 112, which is held to the
    // last position 104, and barPosition turns that into 16 again.
    if (type == wxEVT_SCROLLWIN_TOP) scrollHorizontallyTo(0);
    else if (type == wxEVT_SCROLLWIN_BOTTOM) scrollHorizontallyTo(lastPosition());
    else if (type == wxEVT_SCROLLWIN_LINEUP) scrollHorizontallyTo(hpos_ - line);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN) scrollHorizontallyTo(hpos_ + line);
    else if (type == wxEVT_SCROLLWIN_PAGEUP) scrollHorizontallyTo(hpos_ - page);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN) scrollHorizontallyTo(hpos_ + page);
    else scrollHorizontallyTo(e.GetPosition() * barUnit());   /* the thumb dragged or released, a wheel */
  }
  // A change of width changes lastPosition and the thumb, and may take the bar away or bring it
  // in; the repaint is needed as the texts may have been shifted back.
  void onSize(wxSizeEvent &e) {
    e.Skip();   /* the toolkit's vertical scrolling */
    updateHorizontalBar();
    Refresh();
  }
  // Draws one row, whose background depends on the selection: an unselected row is filled here
  // with the colour its text calls for, a selected one keeps the highlight that wxVListBox has
  // already painted.
  void OnDrawItem(wxDC &dc, const wxRect &r, size_t n) const override {
    // Guards against a row number the vector does not hold, since the row count is kept by the
    // base class and set separately from items_.
    if (n >= items_.size()) return;
    const ListColours c = listItemColours(kind_, items_[n]);
    const bool selected = IsSelected(n);
    if (!selected) {
      // kSystemWindow is a marker and no colour number, so it is replaced by the system's window
      // colour before colour() could unpack it.
      wxColour back = c.background == kSystemWindow ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)
                                                    : colour(c.background);
      dc.SetBrush(wxBrush(back));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(r);
    }
    dc.SetTextForeground(selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT) : colour(c.text));
    dc.SetFont(GetFont());
    // The scroll position is subtracted here, so the control itself never moves its contents
    // sideways; the row is cut at the left edge by the window. Vertically the text is centred in
    // the row.
    dc.DrawText(W(items_[n]), r.x + kTextMargin - hpos_, r.y + (r.height - dc.GetCharHeight()) / 2);
  }
  // Each row has the same height whatever its index, which fits the 8-point face the constructor
  // sets; a larger font needs a larger number here.
  wxCoord OnMeasureItem(size_t) const override { return 13; }
  // Turns button and pointer events into a drag. A press is noted, a release forgets it, and a
  // move starts the drag once ListDragStart says so from the pointer's position and the button's
  // state.
  void onMouse(wxMouseEvent &e) {
    e.Skip();   /* the list's own handling: the selection */
    if (e.LeftDown()) {
      start_.press(e.GetX(), e.GetY());
    } else if (e.LeftUp()) {
      start_.release();
    } else if (start_.move(e.GetX(), e.GetY(), e.LeftIsDown())) {
      // The selected entry is dragged, not the one under the pointer. With nothing selected there
      // is nothing to carry and no drag begins.
      int k = GetSelection();
      if (k == wxNOT_FOUND || unsigned(k) >= items_.size()) return;
      wxTextDataObject data(W(items_[unsigned(k)]));
      wxDropSource source(data, this);
      // DoDragDrop returns only when the drag has ended, and meanwhile this list's own drop target
      // is asked for its answer. The flag must therefore be set around the call, or the list would
      // accept a copy of its own entry.
      dragging_ = true;
      source.DoDragDrop(wxDrag_AllowMove);   /* the entry stays, whatever the target did */
      dragging_ = false;
    }
  }
  // Decides the colours of the rows; it is passed to listItemColours with each item's text.
  ListBoxKind kind_;
  // The texts as UTF-8. Their number has to agree with the base class's item count, so Clear and
  // Append change the two together.
  std::vector<std::string> items_;
  ListDragStart start_;
  bool dragging_ = false;
  WidestExtent widest_;
  // Scroll position in pixels, kept within 0..lastPosition() by updateHorizontalBar and
  // scrollHorizontallyTo.
  int hpos_ = 0;
};

/* The drop target of a model-information list: texts and files (each path
   an entry), refused while the list drags its own entry. */
class ListTextDrop : public wxDropTarget {
public:
  // Offers one composite of text and file names, with text preferred. The composite owns its two
  // parts and the drop target owns the composite, so text_ and files_ are only pointers for
  // reading and must not be deleted here.
  explicit ListTextDrop(InfoListBox *list) : list_(list) {
    auto *both = new wxDataObjectComposite;
    both->Add(text_ = new wxTextDataObject, true);
    both->Add(files_ = new wxFileDataObject);
    SetDataObject(both);
  }
  // The action suggested by the toolkit is ignored; the answer depends only on whether the list is
  // dragging.
  wxDragResult OnEnter(wxCoord, wxCoord, wxDragResult) override { return answer(); }
  wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override { return answer(); }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override {
    // GetData fetches the dropped data into the composite and has to succeed before text_ or
    // files_ is read. The refusal is tested again here, ahead of that.
    if (answer() == wxDragNone || !GetData()) return wxDragNone;
    auto *both = static_cast<wxDataObjectComposite *>(GetDataObject());
    // Only the part of the composite that matches the received format was filled, so the format
    // decides which of the two is read.
    if (both->GetReceivedFormat() == wxDF_FILENAME) {
      // Several files dropped together become one entry each, in the order given, with a path
      // limited to its first 255 bytes.
      for (const wxString &f : files_->GetFilenames()) list_->drop(U(f).substr(0, 255));
    } else {
      list_->drop(U(text_->GetText()));
    }
    return def;
  }

private:
  // The rule is ownerListAnswer's; this only turns its result into the toolkit's type, so that
  // entering, moving and dropping give the same answer.
  wxDragResult answer() const { return dragResultOf(ownerListAnswer(list_->dragging())); }
  // Not owned: the list holds this drop target, so the target does not outlive it.
  InfoListBox *list_;
  wxTextDataObject *text_ = nullptr;
  wxFileDataObject *files_ = nullptr;
};

// Sets up font, drop target and events in one place. The style wxHSCROLL is needed for the
// horizontal bar that this class drives itself.
InfoListBox::InfoListBox(wxWindow *parent, ListBoxKind kind, const wxSize &size)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SUNKEN | wxHSCROLL), kind_(kind) {
  /* a fixed-pitch 8-point face in rows of 13 pixels, so the columns of the
     descriptions line up */
  SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE)));
  // The window takes ownership of the drop target.
  SetDropTarget(new ListTextDrop(this));
  // One handler serves press, release and motion, since the start of a drag depends on their
  // sequence.
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) Bind(type, &InfoListBox::onMouse, this);
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                    wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                    wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &InfoListBox::onScroll, this);
  Bind(wxEVT_SIZE, &InfoListBox::onSize, this);
  updateHorizontalBar();
}

/* Builds a page's controls and binds each change to the page's rebuild. */
struct PageBuilder {
  // The parent of each control made here; the page in turn belongs to the wizard's book.
  wxWindow *page;
  wxBoxSizer *sizer;
  // Run after a change in an edit, check box, radio button or choice made by this builder. The
  // lists made here do not call it; the page binds their selection event itself.
  std::function<void()> changed;
  // The page takes ownership of the sizer. The builder itself must stay alive as long as the
  // controls, because their event handlers hold its address.
  PageBuilder(wxWindow *p, std::function<void()> c) : page(p), sizer(new wxBoxSizer(wxVERTICAL)), changed(std::move(c)) {
    page->SetSizer(sizer);
  }
  // Adds a horizontal strip under what the page already has and returns it for the caller to fill.
  wxBoxSizer *row() {
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(r, 0, wxALL | wxEXPAND, 2);
    return r;
  }
  wxStaticText *label(wxSizer *s, const std::string &t) {
    auto *l = new wxStaticText(page, wxID_ANY, W(t));
    // Vertical centring only has meaning in a horizontal box sizer, so the direction is looked up
    // first. In a vertical one the label gets no alignment flag.
    auto *box = dynamic_cast<wxBoxSizer *>(s);
    const bool across = box && box->GetOrientation() == wxHORIZONTAL;
    s->Add(l, 0, wxALL | (across ? wxALIGN_CENTER_VERTICAL : 0), 2);
    return l;
  }
  // A radio with first set starts a new group, and the radios made after it join that group until
  // the next one starts. The order of creation therefore matters: another group begun in between
  // would split the choices.
  wxRadioButton *radio(wxSizer *s, const std::string &name, const std::string &t, bool first = false) {
    auto *r = new wxRadioButton(page, wxID_ANY, W(t), wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
    // The prefix "wiz." is what testState looks for when it lists the controls, so a control made
    // without a name does not appear there.
    r->SetName(W("wiz." + name));
    r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { changed(); });
    s->Add(r, 0, wxALL, 1);
    return r;
  }
  /* A hidden radio that starts a group: it holds "none of them on", which
     the toolkit cannot show with the group's own buttons. */
  wxRadioButton *noneRadio(wxSizer *s) {
    // Being made with wxRB_GROUP and switched on, it takes the "on" state of the group. The radios
    // created right after it join the group and all start off; pressing one of them switches this
    // one off.
    auto *r = new wxRadioButton(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    s->Add(r, 0, 0);
    r->Hide();
    r->SetValue(true);
    return r;
  }
  wxCheckBox *check(wxSizer *s, const std::string &name, const std::string &t) {
    auto *c = new wxCheckBox(page, wxID_ANY, W(t));
    c->SetName(W("wiz." + name));
    c->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { changed(); });
    s->Add(c, 0, wxALL, 1);
    return c;
  }
  // The first value goes in through the constructor, before the handler is bound, so building a
  // page does not call changed. Later, SetValue and Clear do raise the text event while
  // ChangeValue does not.
  wxTextCtrl *edit(wxSizer *s, const std::string &name, const std::string &value, int width = 160) {
    auto *e = new wxTextCtrl(page, wxID_ANY, W(value), wxDefaultPosition, wxSize(width, -1));
    e->SetName(W("wiz." + name));
    e->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { changed(); });
    s->Add(e, 0, wxALL, 1);
    return e;
  }
  // No handler is bound, as the pages react to a selection in different ways; the caller binds
  // wxEVT_LISTBOX.
  wxListBox *list(wxSizer *s, const std::string &name, int height = 90, long style = wxLB_SINGLE) {
    auto *l = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(-1, height), 0, nullptr, style);
    l->SetName(W("wiz." + name));
    s->Add(l, 1, wxALL | wxEXPAND, 1);
    return l;
  }
  // Same contract as list(): the caller binds the selection event, and onDropped too if it wants
  // to hear of dropped texts.
  InfoListBox *infoList(wxSizer *s, const std::string &name, ListBoxKind kind, int height = 90) {
    auto *l = new InfoListBox(page, kind, wxSize(-1, height));
    l->SetName(W("wiz." + name));
    s->Add(l, 1, wxALL | wxEXPAND, 1);
    return l;
  }
  wxChoice *choice(wxSizer *s, const std::string &name, const std::vector<std::string> &items) {
    auto *c = new wxChoice(page, wxID_ANY);
    c->SetName(W("wiz." + name));
    for (const std::string &i : items) c->Append(W(i));
    c->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { changed(); });
    s->Add(c, 0, wxALL, 1);
    return c;
  }
  // A titled box that shares the row's width evenly with its neighbours. The inner vertical sizer
  // is returned, so what the caller adds goes inside the frame.
  wxBoxSizer *column(wxSizer *s, const std::string &title) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, page, W(title));
    s->Add(box, 1, wxALL | wxEXPAND, 2);
    auto *c = new wxBoxSizer(wxVERTICAL);
    box->Add(c, 1, wxEXPAND);
    return c;
  }
};

// Replaces the whole contents. Earlier drops vanish from the list with it, so a page that records
// drops has to clear its record at the same time.
void fillList(InfoListBox *l, const std::vector<std::string> &items) {
  l->Clear();
  for (const std::string &i : items) l->Append(W(i));
}

/* ---- the model wizard */

class ModelWizard : public wxDialog {
public:
  // The catalogue is read before buildPages, because step 12 fills its list from it while it is
  // being built. fitPages comes last, as the best size depends on the finished pages.
  ModelWizard(wxWindow *parent, MainFrame *frame, const std::string &examplesDir, const std::string &catalogue)
      : wxDialog(parent, wxID_ANY, kWizardCaption, wxDefaultPosition, wxSize(1000, 700),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        frame_(frame), examplesDir_(examplesDir) {
    // testState finds the window by this name.
    SetName("ModelWizard");
    catalogue_.read(catalogue);
    auto *top = new wxBoxSizer(wxVERTICAL);
    auto *upper = new wxBoxSizer(wxHORIZONTAL);
    auto *left = new wxBoxSizer(wxVERTICAL);
    // With the identifier wxID_CANCEL the Escape key does the same as this button.
    auto *hide = new wxButton(this, wxID_CANCEL, "Hide window");
    hide->SetName("wiz.hide");
    left->Add(hide, 0, wxALL, 4);
    steps_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(150, 300));
    steps_->SetName("wiz.steps");
    for (const std::string &t : stepListTexts()) steps_->Append(W(t));
    // Only a choice by the user raises this event; openAtStep selects from code and therefore
    // calls showStep itself.
    steps_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { showStep(); });
    left->Add(steps_, 1, wxALL | wxEXPAND, 4);
    upper->Add(left, 0, wxEXPAND);
    group_ = new wxStaticBoxSizer(wxVERTICAL, this, kNoStepCaption);
    // The pages' parent is the group's static box, so they lie inside the frame whose caption
    // names the step.
    book_ = new wxSimplebook(group_->GetStaticBox());
    group_->Add(book_, 1, wxEXPAND);
    upper->Add(group_, 1, wxEXPAND | wxALL, 4);
    top->Add(upper, 3, wxEXPAND);
    auto *bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxStaticText(this, wxID_ANY, "Vorla preview:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    auto *insert = new wxButton(this, wxID_ANY, "Insert at cursor");
    insert->SetName("wiz.insert");
    // The preview can be edited by hand, and insertText takes what it holds at that moment, not
    // the text last generated.
    insert->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { insertText(); });
    bottom->Add(insert, 0, wxALL, 4);
    bottom->Add(new wxStaticText(this, wxID_ANY,
                                 "This preview is independent of the model open in the editor. Select and drag or "
                                 "copy/paste as needed."),
                0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(bottom, 0);
    preview_ = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 200));
    preview_->SetName("wiz.preview");
    useTextControlMenu(*preview_);
    /* coloured as the editor views colour model text */
    attachVorlaColouring(preview_, frame_ ? frame_->vorlaLexer() : nullptr);
    // Line ends typed into the preview match the CR LF of the generated texts; insertText converts
    // them for the editor.
    preview_->SetEOLMode(wxSTC_EOL_CRLF);
    top->Add(preview_, 2, wxEXPAND | wxALL, 2);
    SetSizer(top);
    // Hiding instead of destroying keeps the pages' entries for the next opening. The driver
    // relies on this, since it holds the pointer to the one window.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Hide(); }, wxID_CANCEL);
    // The event is not skipped, so the toolkit's own handling of the close box does not run and
    // the window object stays.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { Hide(); });
    buildPages();
    fitPages();
  }

  /* The window opens large enough for its widest and tallest page (at least
     its default 1000 x 700), within the screen's work area. */
  void fitPages() {
    // Worked example: pages that need 1100 x 650 on a work area of 1920 x 1040 give 1100 x 700. On
    // a screen 900 wide the width is cut to 900, as the limit of the screen is applied last.
    const wxSize best = GetBestSize();
    const wxRect screen = wxGetClientDisplayRect();
    SetSize(std::min(std::max(1000, best.x), screen.width), std::min(std::max(700, best.y), screen.height));
  }

  // The analysis has to run before showStep, because the page's show function fills its lists from
  // ctx_.info. A negative step, the answer for an unknown command, opens step 1; step 0 opens the
  // window with no step chosen.
  void openAtStep(int step) {
    analyse();
    if (step < 0) step = 1;
    current_ = step;
    // List rows count from 0 and steps from 1, so step 3 selects row 2.
    if (step == 0) steps_->SetSelection(wxNOT_FOUND);
    else steps_->SetSelection(step - 1);
    showStep();
    Show();
    Raise();
  }

  // Gives 1 to 12, or 0 when no step is selected.
  int currentStep() const { return steps_->GetSelection() == wxNOT_FOUND ? 0 : steps_->GetSelection() + 1; }
  std::string previewText() const { return U(preview_->GetText()); }
  /* the optimizer-controls step's description of the chosen control */
  std::string controlDescription() const { return s7help_ ? U(s7help_->GetValue()) : std::string(); }
  std::string caption() const { return U(group_->GetStaticBox()->GetLabel()); }

private:
  // Replaces the entire preview, so edits the user made there are lost with the next change of a
  // control.
  void setPreview(const std::string &t) { preview_->SetText(W(t)); }

  // Refreshes the shared model information from the text in the editor, unsaved changes included,
  // not from the file on disk. Without an open editor an empty path and text are analysed.
  void analyse() {
    EditorCtrl *ed = frame_->activeEditor();
    std::string path = ed ? ed->path() : std::string();
    std::string text = ed ? U(ed->GetText()) : std::string();
    bool running = frame_->runDriver() && frame_->runDriver()->executing();
    // While a model executes no analysis is made. The information is emptied instead, so the pages
    // show empty lists rather than entries of an earlier model.
    if (running) {
      ctx_.info.clear();
      return;
    }
    // Lines the analysis reports go to the frame's build messages.
    analyseActiveModel(ctx_.info, path, text, [this](const std::string &l) { frame_->writeBuildMessage(l); });
  }

  // Switches the window to the selected step. The preview is emptied first, so a page whose show
  // function writes nothing leaves no text of the previous step behind.
  void showStep() {
    int sel = steps_->GetSelection();
    setPreview("");
    // With no step selected the book is hidden and the caption asks for a choice; no show function
    // runs.
    if (sel == wxNOT_FOUND) {
      group_->GetStaticBox()->SetLabel(kNoStepCaption);
      book_->Hide();
      return;
    }
    group_->GetStaticBox()->SetLabel(W(stepCaption(sel + 1)));
    book_->Show();
    // ChangeSelection raises no page-change events. Page number, list row and index into shows_
    // are the same number, which holds because buildPages adds the pages in step order.
    book_->ChangeSelection(size_t(sel));
    if (shows_[size_t(sel)]) shows_[size_t(sel)]();
    // The caption and the visibility of the book may have changed, so the sizers are run again.
    Layout();
  }

  // Puts the preview into the active editor. No editor or an empty preview means that nothing
  // happens; a read-only editor gets a message and stays as it is.
  void insertText() {
    EditorCtrl *ed = frame_->activeEditor();
    if (!ed) return;
    if (ed->GetReadOnly()) {
      Dialogs::showMessageBox(this, kReadOnlyInsertText, BoxError, ButtonsOk);
      return;
    }
    std::string t = previewText();
    if (t.empty()) return;
    // Replaces the editor's selection, or inserts at the cursor when nothing is selected. The CR
    // LF ends are turned into LF first, since the editors keep their text that way.
    ed->ReplaceSelection(W(unixText(t)));
  }

  // Pages are numbered by the order of these calls, so each build method calls it exactly once.
  wxPanel *newPage() {
    auto *p = new wxPanel(book_);
    book_->AddPage(p, "");
    return p;
  }

  void buildPages() {
    // The build methods store into shows_ by index, so the vector needs its twelve places
    // beforehand. Their order below is the order of the steps and must not change, or a list row
    // would open another step's page.
    shows_.resize(12);
    buildStep1();
    buildStep2();
    buildStep3();
    buildDeclarationStep(4);
    buildStep5();
    buildDeclarationStep(6);
    buildStep7();
    buildStep8();
    buildStep9();
    buildStep10();
    buildStep11();
    buildStep12();
  }

  /* step 1 */
  void buildStep1() {
    wxPanel *p = newPage();
    // The builder lives on the heap and goes into builders_: its address is captured by the
    // handlers of its controls, so it must outlast this method.
    auto *b = new PageBuilder(p, [this] { update1(); });
    builders_.emplace_back(b);
    auto *r = b->row();
    b->label(r, "Model name:");
    s1name_ = b->edit(r, "s1.name", "ModelName");
    b->label(r, "(no blanks)");
    auto *cols = b->row();
    auto *types = b->column(cols, "Type of model:");
    const char *names[] = {"LP (pure linear programming)", "MIP (integer or mixed integer programming)",
                           "QP (quadratic programming)", "MIQP (mixed integer quadratic programming)",
                           "SLP (nonlinear programming using sequential linear programming)",
                           "SP (stochastic programming)", "CP (constraint programming)",
                           "No mathematical programming features"};
    /* a choice whose modules are not all installed is offered greyed, with the reason */
    auto installed = [](const std::string &m) { return TRNMpreloaddso(m.c_str()) != nullptr; };
    // The position of a name is cast to ModelType, here and again in update1, so the texts have to
    // stay in the enum's order: 0 is LP, 1 is MIP, 7 is None.
    for (int i = 0; i < 8; i++) {
      // One missing module is enough to grey the choice, and the first one found is named in the
      // note beside it.
      std::string missing = firstMissingModule(modelTypeModules(ModelType(i)), installed);
      s1type_[i] = b->radio(types, "s1.type" + std::to_string(i),
                            names[i] + (missing.empty() ? "" : notInstalledNote(missing)), i == 0);
      s1type_[i]->Enable(missing.empty());
    }
    auto *opts = b->column(cols, "Options");
    s1graph_ = b->check(opts, "s1.graph", "Use graphing and drawing facilities in QEN");
    // Remembered because the show function needs it again when it puts the defaults back.
    odbcInstalled_ = installed(kOdbcModule);
    s1odbc_ = b->check(opts, "s1.odbc",
                       "Use ODBC connections for data input/output from databases or spreadsheets" +
                           std::string(odbcInstalled_ ? "" : notInstalledNote(kOdbcModule)));
    s1odbc_->Enable(odbcInstalled_);
    s1term_ = b->check(opts, "s1.explterm", "Require statement termination with  ;");
    s1impl_ = b->check(opts, "s1.noimplicit", "Require all symbols to be declared before use");
    // Unlike most other pages, step 1 starts from the defaults each time it is shown, taken from a
    // fresh Step1State so that they are stated in one place only.
    shows_[0] = [this] {
      Step1State d;
      // Keeps update1 from generating text from half-set controls while the defaults go in; it is
      // called once after the flag is cleared.
      loading_ = true;
      for (int i = 0; i < 8; i++) s1type_[i]->SetValue(i == int(d.type));
      s1graph_->SetValue(d.graphing);
      // The default asks for ODBC, but a box that is greyed for the missing module must not be
      // ticked.
      s1odbc_->SetValue(d.odbc && odbcInstalled_);
      s1term_->SetValue(d.explterm);
      s1impl_->SetValue(d.noimplicit);
      s1name_->ChangeValue(W(d.name));
      loading_ = false;
      update1();
    };
  }
  // Reads the whole page into a new Step1State on each change. If no type radio is on, the state
  // keeps its default, MIP.
  void update1() {
    if (loading_) return;
    Step1State s;
    s.name = U(s1name_->GetValue());
    for (int i = 0; i < 8; i++)
      if (s1type_[i]->GetValue()) s.type = ModelType(i);
    s.graphing = s1graph_->GetValue();
    s.odbc = s1odbc_->GetValue();
    s.explterm = s1term_->GetValue();
    s.noimplicit = s1impl_->GetValue();
    // This call also sets ctx_.terminator, which later steps receive through ctx_. The terminator
    // is empty until step 1 has been shown once, and then keeps the last choice made there.
    setPreview(step1Text(s, ctx_));
  }

  /* step 2 */
  void buildStep2() {
    wxPanel *p = newPage();
    // The page has labels only and nothing that changes, so its rebuild is empty.
    auto *b = new PageBuilder(p, [] {});
    builders_.emplace_back(b);
    for (const char *t :
         {"When embedding Vorla in an application, a string of parameter-value pairs can be passed as an argument "
          "when running the model. e.g.:",
          "TRNMrunmod(model,&result,\"MAXTIME=900,USE_LOG=true\");", "vorla -c \"exec model.vrl 'MAXTIME=900,USE_LOG=true'\"",
          "These values will override the values specified in the text of the model.", "Notes:",
          "The parameter type is inferred by Vorla from its value.",
          "The parameters block must immediately follow the header of a model",
          "Parameters are treated as constants. Their value cannot be changed at runtime.", "Parameter types:",
          "Boolean: true or false", "Integer: An integer between -2,147,483,648 and 2,147,483,647 ",
          "Real: A number between -1.7e+308 and 1.7e+308", "String: A quoted string of characters."})
      b->label(b->sizer, t);
    // The text depends on no control, so it is generated once at each showing.
    shows_[1] = [this] { setPreview(step2Text()); };
  }

  /* step 3 */
  void buildStep3() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this] { update3(); });
    builders_.emplace_back(b);
    auto *cols = b->row();
    auto *l = b->column(cols, "Existing data identifiers");
    s3list_ = b->infoList(l, "s3.data", ListBoxKind::Data, 200);
    s3list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { update3(); });
    // The drop is recorded in the same order as it is added to the list. step3Items builds its
    // entries as the analysis's identifiers followed by the drops, so a list row and an index into
    // it mean the same entry.
    s3list_->onDropped = [this](const std::string &t) {
      s3dropped_.push_back(t);
      update3();
    };
    auto *src = b->column(cols, "Read from");
    const char *names[] = {"Values manually written in the model", "A standard Vorla data file", "A random text file",
                           "A database (using ODBC)"};
    // The order of the names is the order of DataSource; update3 casts the radio's number to it.
    for (int i = 0; i < 4; i++) s3src_[i] = b->radio(src, "s3.src" + std::to_string(i), names[i], i == 0);
    shows_[2] = [this] {
      // The record goes together with the refill below: the drops are no longer in the list, and
      // leaving them here would shift the meaning of the rows.
      s3dropped_.clear();
      fillList(s3list_, listItems(ListBoxKind::Data, ctx_.info));
      s3src_[0]->SetValue(true);
      // The first identifier is chosen so that the preview has something to show. Selecting from
      // code raises no event, hence the explicit update3.
      if (s3list_->GetCount()) s3list_->SetSelection(0);
      update3();
    };
  }
  void update3() {
    Step3State s;
    // With no selection this is wxNOT_FOUND, -1, which is the value Step3State uses for none.
    s.selected = s3list_->GetSelection();
    s.dropped = s3dropped_;
    // Radio number and enum value are the same: the third radio, i = 2, gives
    // DataSource::TextFile.
    for (int i = 0; i < 4; i++)
      if (s3src_[i]->GetValue()) s.source = DataSource(i);
    setPreview(step3Text(s, ctx_));
  }

  /* steps 4 and 6 */
  struct DeclPage {
    // The lists of declarations already in the model and of its sets; both are refilled at each
    // showing.
    InfoListBox *existing = nullptr, *sets = nullptr;
    wxTextCtrl *name = nullptr;
    // In the order scalar, set, array, dynamic array. Structure has None in front, so radio i
    // stands for Structure(i + 1).
    wxRadioButton *structure[4] = {};
    // Only step 4 creates this box and the type radios; on step 6 they stay null, so updateDecl
    // reads them in its step 4 branch alone.
    wxCheckBox *isFree = nullptr;
    wxRadioButton *type[6] = {};
    // Also tells whether the page is far enough built: updateDecl returns while it is null.
    wxStaticText *line = nullptr;
    // The item texts of the index sets, in the order they were added. They stay when the page is
    // left and shown again.
    std::vector<std::string> chosen;
  } decl_[2];
  // One method builds both declaration pages. The step chooses the entry of decl_, the prefix of
  // the control names and the kind of list, and step 4 alone gets the sign and type controls.
  void buildDeclarationStep(int step) {
    const bool vars = step == 4;
    // A reference into the member array, so the handlers below may go on using it after this
    // method has returned.
    DeclPage &dp = decl_[vars ? 0 : 1];
    const std::string k = vars ? "s4." : "s6.";
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this, step] { updateDecl(step); });
    builders_.emplace_back(b);
    auto *l = b->column(b->sizer, vars ? "Existing decision variables" : "Existing linear constraints");
    dp.existing = b->infoList(l, k + "existing", vars ? ListBoxKind::MPVar : ListBoxKind::Constraint, 90);
    // Choosing an existing declaration turns it into a template: takeOver reads structure, name
    // and index sets from the item's text, and these are copied into the page.
    dp.existing->Bind(wxEVT_LISTBOX, [this, step, &dp](wxCommandEvent &) {
      int i = dp.existing->GetSelection();
      if (i == wxNOT_FOUND) return;
      DeclarationState s;
      s.takeOver(U(dp.existing->GetString(unsigned(i))), ctx_.info);
      // Replaces the index sets collected so far; sets clicked afterwards are added to those taken
      // over.
      dp.chosen = s.indexSets;
      dp.structure[0]->SetValue(s.structure == Structure::Scalar);
      dp.structure[1]->SetValue(s.structure == Structure::Set);
      dp.structure[2]->SetValue(s.structure == Structure::Array);
      dp.structure[3]->SetValue(s.structure == Structure::DynamicArray);
      // ChangeValue raises no text event, so the preview is generated once, by the call below, and
      // not in between.
      dp.name->ChangeValue(W(s.name));
      updateDecl(step);
    });
    auto *cols = b->row();
    auto *left = b->column(cols, vars ? "Declare new decision variable(s)" : "Declare new constraint(s)");
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    left->Add(r);
    b->label(r, "Identifier");
    dp.name = b->edit(r, k + "name", vars ? "VariableName" : "ConstraintName");
    const char *st[] = {"Scalar", "Set", "Array", "Dynamic array"};
    for (int i = 0; i < 4; i++) dp.structure[i] = b->radio(left, k + "structure" + std::to_string(i), st[i], i == 0);
    // Matches the default of DeclarationState, Structure::Array, while the first radio only serves
    // to start the group.
    dp.structure[2]->SetValue(true);
    if (vars) {
      dp.isFree = b->check(left, "s4.free", "Free (allow negative values)");
      const char *ty[] = {"Continuous", "Binary", "Integer", "Semicontinuous", "Partial integer", "Semicontinuous integer"};
      // In the order of VarType, as updateDecl casts the number: i = 3 gives Semicontinuous.
      for (int i = 0; i < 6; i++) dp.type[i] = b->radio(left, "s4.type" + std::to_string(i), ty[i], i == 0);
    }
    // Created after the name and the structure and type controls that updateDecl reads, since its
    // existence is the sign that they are there.
    dp.line = new wxStaticText(p, wxID_ANY, "Preview");
    left->Add(dp.line, 0, wxALL, 2);
    auto *right = b->column(cols, "Click to add sets to declaration");
    dp.sets = b->infoList(right, k + "sets", ListBoxKind::Set, 120);
    dp.sets->Bind(wxEVT_LISTBOX, [this, step, &dp](wxCommandEvent &) {
      int i = dp.sets->GetSelection();
      if (i == wxNOT_FOUND) return;
      // Sets are appended in the order chosen and not checked for duplicates, so an array can have
      // the same set as index twice.
      dp.chosen.push_back(U(dp.sets->GetString(unsigned(i))));
      updateDecl(step);
    });
    auto *clear = new wxButton(p, wxID_ANY, "^ Clear index sets");
    clear->SetName(W(k + "clear"));
    clear->Bind(wxEVT_BUTTON, [this, step, &dp](wxCommandEvent &) {
      dp.chosen.clear();
      updateDecl(step);
    });
    right->Add(clear, 0, wxALL, 2);
    // Only the two lists are refilled. Name, structure and chosen sets keep their values, so a
    // declaration under way survives a visit to another step.
    shows_[size_t(step - 1)] = [this, step, &dp, vars] {
      fillList(dp.existing, listItems(vars ? ListBoxKind::MPVar : ListBoxKind::Constraint, ctx_.info));
      fillList(dp.sets, listItems(ListBoxKind::Set, ctx_.info));
      updateDecl(step);
    };
  }
  // Builds the state of step 4 or step 6 from the page, generates its text and writes the one-line
  // version under the controls.
  void updateDecl(int step) {
    DeclPage &dp = decl_[step == 4 ? 0 : 1];
    if (!dp.line) return;
    // Remains None when no structure radio is on; otherwise the number is shifted by one, so the
    // array radio, i = 2, gives Structure(3), which is Array.
    Structure st = Structure::None;
    for (int i = 0; i < 4; i++)
      if (dp.structure[i] && dp.structure[i]->GetValue()) st = Structure(i + 1);
    if (step == 4) {
      Step4State s;
      s.name = U(dp.name->GetValue());
      s.structure = st;
      s.indexSets = dp.chosen;
      s.isFree = dp.isFree->GetValue();
      for (int i = 0; i < 6; i++)
        if (dp.type[i]->GetValue()) s.varType = VarType(i);
      std::string line;
      // The text function delivers two results: the full text for the preview and the declaration
      // line alone for the label.
      setPreview(step4Text(s, &line));
      dp.line->SetLabel(W(oneLine(line)));
    } else {
      Step6State s;
      s.name = U(dp.name->GetValue());
      s.structure = st;
      s.indexSets = dp.chosen;
      // Step 6 has no separate line, so the same text is used for both places.
      const std::string t = step6Text(s);
      setPreview(t);
      // The line ends have to go, or the label would grow to several rows.
      dp.line->SetLabel(W(oneLine(t)));
    }
  }

  /* step 5 */
  void buildStep5() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this] { update5(); });
    builders_.emplace_back(b);
    auto *cols = b->row();
    auto *l = b->column(cols, "The objective function must be a scalar linear expression");
    s5list_ = b->infoList(l, "s5.ctr", ListBoxKind::Constraint, 200);
    s5list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { update5(); });
    auto *o = b->column(cols, "Optimization");
    b->label(o, "Direction");
    // Starts the direction group. The algorithm and scope groups start the same way with their
    // first radio, so the three choices are independent although they stand in one column.
    s5dir_[0] = b->radio(o, "s5.min", "Minimize", true);
    s5dir_[1] = b->radio(o, "s5.max", "Maximize");
    b->label(o, "Algorithm");
    const char *al[] = {"Use default Optimizer algorithm (usually dual)", "Primal simplex", "Dual simplex", "Barrier"};
    // Same order as Algorithm, and the scope radios below follow Scope; update5 casts the numbers.
    for (int i = 0; i < 4; i++) s5alg_[i] = b->radio(o, "s5.alg" + std::to_string(i), al[i], i == 0);
    b->label(o, "Scope");
    const char *sc[] = {"Perform global search automatically", "Solve LP, ignoring global entities", "Stop after LP",
                        "Global search only*"};
    for (int i = 0; i < 4; i++) s5scope_[i] = b->radio(o, "s5.scope" + std::to_string(i), sc[i], i == 0);
    // Refills the constraint list only; direction, algorithm and scope stay as last set.
    shows_[4] = [this] {
      fillList(s5list_, listItems(ListBoxKind::Constraint, ctx_.info));
      update5();
    };
  }
  void update5() {
    Step5State s;
    s.selected = s5list_->GetSelection();
    // Reading one radio is enough for two choices: if Maximize is off, the result is minimize.
    s.maximize = s5dir_[1]->GetValue();
    // One loop serves two groups because both have four choices. The casts turn i = 1 into Primal
    // and into IgnoreGlobal.
    for (int i = 0; i < 4; i++) {
      if (s5alg_[i]->GetValue()) s.algorithm = Algorithm(i);
      if (s5scope_[i]->GetValue()) s.scope = Scope(i);
    }
    setPreview(step5Text(s, ctx_));
  }

  /* step 7 */
  void buildStep7() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this] { update7(); });
    builders_.emplace_back(b);
    auto *cols = b->row();
    auto *c1 = b->column(cols, "Optimizer control parameter categories");
    s7cat_ = b->list(c1, "s7.categories", 180);
    for (const auto &c : controlCategories()) s7cat_->Append(W(c.first));
    // Selections run down a chain: a category fills the parameters (fill7), the chosen parameter
    // brings its description (help7), and that ends in the preview (update7).
    s7cat_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { fill7(); });
    auto *c2 = b->column(cols, "Parameter");
    s7par_ = b->list(c2, "s7.parameters", 180);
    s7par_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { help7(); });
    auto *c3 = b->column(cols, "Description");
    // Read-only, and written from code only. update7 returns as long as it does not exist.
    s7help_ = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(260, 180), wxTE_MULTILINE | wxTE_READONLY);
    s7help_->SetName("wiz.s7.description");
    c3->Add(s7help_, 1, wxEXPAND);
    auto *dir = b->column(b->sizer, "Set directives on global entities");
    auto *r1 = new wxBoxSizer(wxHORIZONTAL);
    dir->Add(r1);
    s7prio_ = b->check(r1, "s7.priority", "Priority (1-1000):");
    s7prioText_ = b->edit(r1, "s7.prioritytext", "10", 60);
    s7force_ = b->check(r1, "s7.force", "Force direction:");
    // The first of this group is on from the start, so update7 reads "up" until the user presses
    // Down.
    s7up_ = b->radio(r1, "s7.up", "Up", true);
    s7down_ = b->radio(r1, "s7.down", "Down");
    auto *r2 = new wxBoxSizer(wxHORIZONTAL);
    dir->Add(r2);
    s7upc_ = b->check(r2, "s7.upcost", "Up pseudocost:");
    s7upcText_ = b->edit(r2, "s7.upcosttext", "0", 60);
    s7dnc_ = b->check(r2, "s7.downcost", "Down pseudocost:");
    s7dncText_ = b->edit(r2, "s7.downcosttext", "0", 60);
    // Showing the page goes back to the first category but keeps the directives on global
    // entities.
    shows_[6] = [this] {
      s7cat_->SetSelection(0);
      fill7();
    };
  }
  // The selected row of the category list is the number that categoryControls expects, so that
  // list has to keep the order of controlCategories.
  void fill7() {
    s7par_->Clear();
    s7help_->Clear();
    for (const std::string &n : categoryControls(s7cat_->GetSelection())) s7par_->Append(W(n));
    // Selecting from code raises no event, so help7 is called directly. For a category without
    // controls it runs too and leaves the description empty.
    if (s7par_->GetCount()) s7par_->SetSelection(0);
    help7();
  }
  void help7() {
    s7help_->Clear();
    int i = s7par_->GetSelection();
    if (i != wxNOT_FOUND) {
      // Looked up by name. A control with no entry in the help table keeps an empty description
      // but is still offered to the preview.
      auto it = controlHelp().find(U(s7par_->GetString(unsigned(i))));
      if (it != controlHelp().end()) {
        std::string t;
        // Each help line gets its own line end, the last one too.
        for (const std::string &l : helpLines(it->second)) t += l + "\n";
        s7help_->ChangeValue(W(t));
      }
    }
    update7();
  }
  void update7() {
    if (!s7help_) return;
    // The fields follow their check boxes: a number or direction can be entered only while its
    // directive is ticked.
    s7prioText_->Enable(s7prio_->GetValue());
    s7up_->Enable(s7force_->GetValue());
    s7down_->Enable(s7force_->GetValue());
    s7upcText_->Enable(s7upc_->GetValue());
    s7dncText_->Enable(s7dnc_->GetValue());
    Step7State s;
    // With no parameter selected the name stays "", which Step7State defines as none.
    int i = s7par_->GetSelection();
    if (i != wxNOT_FOUND) s.parameter = U(s7par_->GetString(unsigned(i)));
    s.priority = s7prio_->GetValue();
    s.force = s7force_->GetValue();
    s.upCost = s7upc_->GetValue();
    s.downCost = s7dnc_->GetValue();
    s.down = s7down_->GetValue();
    // The texts go over as typed, also while their boxes are off; the flags beside them tell which
    // ones are in force.
    s.priorityText = U(s7prioText_->GetValue());
    s.upCostText = U(s7upcText_->GetValue());
    s.downCostText = U(s7dncText_->GetValue());
    setPreview(step7Text(s));
  }

  /* step 8 */
  void buildStep8() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this] { update8(); });
    builders_.emplace_back(b);
    auto *l = b->column(b->sizer, "All data, variable and constraint identifiers in the model:");
    s8list_ = b->infoList(l, "s8.identifiers", ListBoxKind::Identifier, 130);
    s8list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { update8(); });
    auto *cols = b->row();
    auto *w = b->column(cols, "Write to");
    const char *to[] = {"Standard output", "Standard Vorla data file", "A random file"};
    for (int i = 0; i < 3; i++) s8to_[i] = b->radio(w, "s8.to" + std::to_string(i), to[i], i == 0);
    auto *f = b->column(cols, "Formatting");
    s8fmt_ = b->check(f, "s8.format", "Use formatting");
    s8left_ = b->radio(f, "s8.left", "Left justified", true);
    s8right_ = b->radio(f, "s8.right", "Right justified");
    // Left justified had to be made first to start the group, but the default of Step8State is
    // right justified, so the second radio is switched on.
    s8right_->SetValue(true);
    // Shows the sign that goes with the justification; update8 changes it.
    s8sign_ = b->label(f, "+");
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    f->Add(r);
    b->label(r, "Minimum length in characters:");
    s8len_ = b->edit(r, "s8.length", "8", 50);
    b->label(r, "Digits after decimal point:");
    // The last control made on this page that update8 reads, which is why update8 tests this
    // pointer to see whether the page is complete.
    s8dig_ = b->edit(r, "s8.digits", "6", 50);
    shows_[7] = [this] {
      update8();
      fillList(s8list_, listItems(ListBoxKind::Identifier, ctx_.info));
    };
  }
  void update8() {
    if (!s8dig_) return;
    Step8State s;
    s.selected = s8list_->GetSelection();
    // The radios follow OutputTarget: 0 standard output, 1 Vorla file, 2 random file.
    for (int i = 0; i < 3; i++)
      if (s8to_[i]->GetValue()) s.target = OutputTarget(i);
    s.formatting = s8fmt_->GetValue();
    s.leftJustified = s8left_->GetValue();
    s.minLength = U(s8len_->GetValue());
    s.digits = U(s8dig_->GetValue());
    // Two conditions: the box is ticked, and the state allows formatting. A tick that remains
    // while the box itself is greyed does not open the fields.
    const bool on = s.formatting && step8FormattingEnabled(s);
    s8fmt_->Enable(step8FormattingEnabled(s));
    // The list names its type because the pointers are of different control classes, from which no
    // common type would be deduced.
    for (wxWindow *w : std::initializer_list<wxWindow *>{s8left_, s8right_, s8len_, s8dig_, s8sign_}) w->Enable(on);
    // "-" stands for left and "+" for right justification.
    s8sign_->SetLabel(s.leftJustified ? "-" : "+");
    setPreview(step8Text(s, ctx_));
  }

  /* step 9 */
  void buildStep9() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this] { update9(); });
    builders_.emplace_back(b);
    auto *cols = b->row();
    auto *pr = b->column(cols, "Graphing primitives");
    const char *prim[] = {"Point", "Line", "Arrow", "Label", "Rectangle", "Ellipse"};
    // Made directly before the six primitives, so they join its group and the page can open with
    // no primitive chosen.
    b->noneRadio(pr);
    for (int i = 0; i < 6; i++) s9prim_[i] = b->radio(pr, "s9.prim" + std::to_string(i), prim[i]);
    auto *col = b->column(cols, "Plot colors");
    s9pre_ = b->radio(col, "s9.predefined", "Predefined color", true);
    s9colour_ = b->choice(col, "s9.colour", {"Black", "Blue", "Cyan", "Green", "Magenta", "Red", "White", "Yellow"});
    // The same default as Step9State; the string has to be one of the choices above to be found.
    s9colour_->SetStringSelection("Blue");
    s9custom_ = b->radio(col, "s9.custom", "Custom color");
    auto *rgb = new wxBoxSizer(wxHORIZONTAL);
    col->Add(rgb);
    // The labels are named so that testState reports them along with the fields.
    b->label(rgb, "Red")->SetName("wiz.s9.redlabel");
    s9r_ = b->edit(rgb, "s9.red", "255", 45);
    b->label(rgb, "Green")->SetName("wiz.s9.greenlabel");
    s9g_ = b->edit(rgb, "s9.green", "128", 45);
    b->label(rgb, "Blue")->SetName("wiz.s9.bluelabel");
    s9b_ = b->edit(rgb, "s9.blue", "0", 45);
    /* each field moves its bar; a bar moved writes all three bars'
       positions into the fields */
    wxTextCtrl *fields[3] = {s9r_, s9g_, s9b_};
    const char *bars[3] = {"s9.redbar", "s9.greenbar", "s9.bluebar"};
    for (int i = 0; i < 3; i++) {
      // The starting position is derived from the field, so the two agree from the first moment:
      // "128" puts the bar at 128, while a text above 255 would put it at 255.
      s9bar_[i] = new wxSlider(p, wxID_ANY, step9TrackPosition(U(fields[i]->GetValue())), 0, 255,
                               wxDefaultPosition, wxSize(150, -1));
      s9bar_[i]->SetName(W(std::string("wiz.") + bars[i]));
      col->Add(s9bar_[i], 0, wxALL, 1);
      // A second handler on the same event. The toolkit calls the one bound last first, so the bar
      // is moved and then Skip lets the builder's own handler rebuild the preview; without Skip,
      // typing a colour would change the bar only.
      fields[i]->Bind(wxEVT_TEXT, [this, i, fields](wxCommandEvent &e) {
        s9bar_[i]->SetValue(step9TrackPosition(U(fields[i]->GetValue())));
        e.Skip();
      });
      s9bar_[i]->Bind(wxEVT_SLIDER, [this](wxCommandEvent &) {
        wxTextCtrl *f[3] = {s9r_, s9g_, s9b_};
        // ChangeValue raises no text event, so the fields do not move the bars back and update9
        // runs once instead of three times. All three are written, so a field holding "300", whose
        // bar stands at 255, becomes "255" as soon as any bar is moved.
        for (int k = 0; k < 3; k++) f[k]->ChangeValue(wxString::Format("%d", s9bar_[k]->GetValue()));
        update9();
      });
    }
    s9sample_ = new UserGraphWindow(p);
    s9sample_->SetName("wiz.s9.sample");
    s9sample_->SetToolTip("User chart preview");
    s9sample_->SetMinSize(wxSize(220, 170));
    col->Add(new wxStaticText(p, wxID_ANY, "Preview"));
    col->Add(s9sample_, 0, wxALL, 2);
    auto *how = b->column(cols, "How to ");
    s9zoom_ = b->check(how, "s9.zoom", "Zoom (Constrain plot area between given coordinates)");
    s9erase_ = b->check(how, "s9.erase", "Erase graph");
    auto *sa = b->column(cols, "Sample applications");
    s9one_ = b->radio(sa, "s9.one", "Plot a unidimensional array", true);
    /* the one array is plotted over its indices: x is 1..n, the list gives
       y; the two arrays' lists are labelled x and y */
    auto labelled = [b, sa](const char *text, const std::string &name) {
      // Makes a small row of its own for each label and returns it, so that a drop-down list can
      // be placed beside the label in the same call.
      auto *r = new wxBoxSizer(wxHORIZONTAL);
      sa->Add(r);
      b->label(r, text)->SetName(W("wiz." + name));
      return r;
    };
    // The returned row is not used: this axis has no list, since it is always the index of the
    // array.
    labelled("x:   1..n", "s9.onexlabel");
    s9onelist_ = b->choice(labelled("y:", "s9.oneylabel"), "s9.onelist", {});
    s9two_ = b->radio(sa, "s9.two", "Plot a y(x) graph using two unidimensional arrays");
    // The group starts with the one-array radio, but the default of Step9State is two arrays.
    s9two_->SetValue(true);
    s9x_ = b->choice(labelled("x:", "s9.xlabel"), "s9.x", {});
    s9y_ = b->choice(labelled("y:", "s9.ylabel"), "s9.y", {});
    b->label(b->sizer, "Include the module \"vlqen\" in a model to enable access to drawing functions");
    // Fills the three array lists from the last analysis. Primitive, colour and the other choices
    // keep their values.
    shows_[8] = [this] {
      Step9State s;
      std::vector<std::string> names;
      // Used here for the names it collects; the choices themselves are made on the controls
      // below.
      s.fillArrays(ctx_.info, &names);
      for (wxChoice *c : {s9onelist_, s9x_, s9y_}) {
        c->Clear();
        for (const std::string &n : names) c->Append(W(n));
        // The last array is preselected in all three lists: of three names it is index 2. Without
        // arrays nothing is selected and update9 reads empty strings.
        if (!names.empty()) c->SetSelection(int(names.size()) - 1);
      }
      update9();
    };
  }
  void update9() {
    // The y list is the last control made on the page that is read here, so its existence means
    // the others exist too.
    if (!s9y_) return;
    Step9State s;
    s.primitive = Primitive::None;
    // Primitive has None in front, so the radios are shifted by one: i = 0 is Point. With only the
    // hidden radio on, None stays.
    for (int i = 0; i < 6; i++)
      if (s9prim_[i]->GetValue()) s.primitive = Primitive(i + 1);
    s.predefined = s9pre_->GetValue();
    s.colourName = U(s9colour_->GetStringSelection());
    s.red = U(s9r_->GetValue());
    s.green = U(s9g_->GetValue());
    s.blue = U(s9b_->GetValue());
    s.zoom = s9zoom_->GetValue();
    s.erase = s9erase_->GetValue();
    // Falls back to None when neither radio is on, so the state does not claim a choice the page
    // does not show.
    s.sample = s9one_->GetValue() ? Sample::OneArray : s9two_->GetValue() ? Sample::TwoArrays : Sample::None;
    s.oneArray = U(s9onelist_->GetStringSelection());
    s.xArray = U(s9x_->GetStringSelection());
    s.yArray = U(s9y_->GetStringSelection());
    // The number fields and the named colour exclude each other, and the lists below follow the
    // chosen sample in the same way.
    for (wxWindow *w : std::initializer_list<wxWindow *>{s9r_, s9g_, s9b_}) w->Enable(!s.predefined);
    s9colour_->Enable(s.predefined);
    s9onelist_->Enable(s.sample == Sample::OneArray);
    s9x_->Enable(s.sample == Sample::TwoArrays);
    s9y_->Enable(s.sample == Sample::TwoArrays);
    // The sample and the text are both derived from the same state, so the colour drawn is the
    // colour the generated expression names.
    drawSample(step9Colour(s));
    setPreview(step9Text(s, ctx_));
  }

  /* The sample user graph in the chosen colour: points, a label, an arrow,
     a rectangle and an ellipse on 0..10 both ways. */
  void drawSample(const GraphColour &c) {
    UserGraph &g = s9sample_->graph();
    // Each redraw starts from an empty graph, so the plot added below is number 0, the number that
    // getPlot and the following calls use.
    g.resetData();
    g.setTitle("");
    g.legendShown = 0;
    // Data range and view range are set alike on both axes, so the sample always shows 0 to 10
    // whatever is drawn.
    for (ChartRange *r : {&g.data().x, &g.data().y}) {
      r->dataMin = r->viewMin = 0;
      r->dataMax = r->viewMax = 10;
    }
    // Packs the colour with red in the lowest byte: 255, 128, 0 gives 0x0080FF. The masks keep a
    // component from running into its neighbour's byte.
    const uint32_t rgb = uint32_t(c.red & 0xff) | uint32_t(c.green & 0xff) << 8 | uint32_t(c.blue & 0xff) << 16;
    g.addPlot("Plot", 10, rgb);
    if (UserPlot *p = g.getPlot(0)) {
      p->flags = 9;
      p->valueKind = 1;
      p->label = "%g";
    }
    // The first element is written with make_pair so that the compiler can deduce the type of the
    // list; the others follow it as plain braces.
    for (const auto &pt : {std::make_pair(3.0, 8.0), {3.0, 7.0}, {2.0, 8.0}, {2.0, 7.0}, {3.0, 9.0}})
      g.addPoint(0, 5, pt.first, pt.second);
    g.addLabel(0, 8, 7, 5, "Label");
    g.addShape(0, 7, 1, 1, 8, 3, "");
    g.addShape(0, 11, 3, 3, 6, 4, "");
    g.addShape(0, 9, 0.5, 2, 2, 5.2, "");
    // The graph has to recompute its layout from the new contents before the window is repainted.
    g.resized();
    s9sample_->Refresh();
  }

  /* step 10 */
  void buildStep10() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this] { update10(); });
    builders_.emplace_back(b);
    auto *cols = b->row();
    auto *left = b->column(cols, "");
    auto *right = b->column(cols, "");
    /* The toolkit groups radios by the order they are made in: the two modes
       are made one after the other (their own group, whichever column they
       stand in), then the constructs, a group of their own that keeps its
       choice while the callbacks are shown. */
    s10prog_ = b->radio(left, "s10.programming", "Programming features in Vorla", true);
    s10cb_ = b->radio(right, "s10.callbacks", "Using Optimizer callbacks");
    // The programming mode is the starting state, as in Step10State, where callbacks is false.
    s10prog_->SetValue(true);
    for (int i = 0; i < 11; i++)
      s10c_[i] = b->radio(left, "s10.c" + std::to_string(i), constructNames()[size_t(i)], i == 0);
    b->label(right, "Select a callback");
    s10list_ = b->list(right, "s10.callbacklist", 200);
    for (const std::string &n : callbackNames()) s10list_->Append(W(n));
    // Row 5 is the default that Step10State gives for callback, so both have to change together if
    // the list's order does.
    s10list_->SetSelection(5);
    s10list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { update10(); });
    shows_[9] = [this] { update10(); };
  }
  void update10() {
    // The callback list is made last, so until it exists the page is incomplete and nothing is
    // read.
    if (!s10list_) return;
    Step10State s;
    s.callbacks = s10cb_->GetValue();
    for (int i = 0; i < 11; i++) {
      // The two modes exclude each other: the constructs are greyed while callbacks are chosen,
      // and the list is greyed otherwise. Both keep their selection, so switching back restores
      // the earlier text.
      s10c_[i]->Enable(!s.callbacks);
      if (s10c_[i]->GetValue()) s.construct = i;
    }
    s10list_->Enable(s.callbacks);
    s.callback = s10list_->GetSelection();
    setPreview(step10Text(s));
  }

  /* step 11 */
  void buildStep11() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [] {});
    builders_.emplace_back(b);
    // Lets the page open with none of the thirteen radios on, which fits the empty preview of its
    // show function.
    b->noneRadio(b->sizer);
    for (int i = 0; i < 13; i++) {
      wxRadioButton *r = b->radio(b->sizer, "s11.r" + std::to_string(i), debuggingNames()[size_t(i)]);
      // The page's own rebuild is empty, so each radio writes its text itself. Row i stands for
      // radio 1000 + i, so the last one, i = 12, asks for 1012.
      r->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent &) { setPreview(step11Text(1000 + i)); });
    }
    shows_[10] = [this] { setPreview(""); };
  }

  /* step 12 */
  void buildStep12() {
    wxPanel *p = newPage();
    auto *b = new PageBuilder(p, [this] { details12(); });
    builders_.emplace_back(b);
    auto *cols = b->row();
    // Extended selection is needed because a difficulty can select many examples at once. The
    // toolkit sorts the names, so a row says nothing about the position in the catalogue; examples
    // are therefore looked up by name.
    s12list_ = b->list(cols, "s12.examples", 220, wxLB_EXTENDED | wxLB_SORT);
    for (const std::string &n : catalogue_.names()) s12list_->Append(W(n));
    // Reduces any selection to the row just clicked, so that after a selection by difficulty one
    // click is enough to look at a single example.
    s12list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &e) {
      int caret = e.GetSelection();
      wxArrayInt sel;
      s12list_->GetSelections(sel);
      // Selecting and deselecting from code raises no event, so this handler is not entered again.
      for (int i : sel) s12list_->Deselect(i);
      if (caret != wxNOT_FOUND) s12list_->SetSelection(caret);
      details12();
    });
    auto *right = b->column(cols, "");
    s12type_ = b->label(right, "Type:");
    b->label(right, "Features:");
    s12feat_ = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(320, 40), wxTE_MULTILINE | wxTE_READONLY);
    right->Add(s12feat_, 0, wxEXPAND);
    b->label(right, "Description:");
    s12descr_ = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(320, 70), wxTE_MULTILINE | wxTE_READONLY);
    s12descr_->SetName("wiz.s12.description");
    right->Add(s12descr_, 0, wxEXPAND);
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    right->Add(r);
    b->label(r, "Difficulty:");
    // Stands for an example without a rating; the five radios after it belong to its group.
    s12none_ = b->noneRadio(r);
    for (int i = 0; i < 5; i++) {
      s12rate_[i] = b->radio(r, "s12.rating" + std::to_string(i + 1), std::to_string(i + 1));
      // Bound after the builder's handler, so it is called first, and as it does not skip the
      // event, details12 is not run. Otherwise the details of one example would be shown over a
      // selection by difficulty.
      s12rate_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent &) { byDifficulty(i + 1); });
    }
    auto *v = new wxBoxSizer(wxHORIZONTAL);
    right->Add(v);
    b->label(v, "View:");
    s12model_ = b->radio(v, "s12.model", "Vorla file", true);
    s12data_ = b->radio(v, "s12.data", "Data file");
    for (wxRadioButton *rb : {s12model_, s12data_})
      rb->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) {
        wxArrayInt sel;
        // With several examples selected it is not clear which one to show, so the switch takes
        // effect only once a single one is chosen.
        if (s12list_->GetSelections(sel) <= 1) details12();
      });
    auto *open = new wxButton(p, wxID_ANY, "Open model in editor");
    open->SetName("wiz.s12.open");
    open->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      // Does nothing when no example is selected. The path is joined without a separator, so the
      // directory has to end with one; wxDOC_SILENT opens the file without asking.
      if (const ExampleRecord *r = selected12())
        frame_->GetDocumentManager()->CreateDocument(W(examplesDir_ + ExamplesCatalogue::field(*r, "modFile")),
                                                     wxDOC_SILENT);
    });
    right->Add(open, 0, wxALL, 2);
    shows_[11] = [this] { details12(); };
  }
  // Gives the first selected example, found by its name, or null when nothing is selected. Callers
  // have to test for null.
  const ExampleRecord *selected12() {
    wxArrayInt sel;
    if (s12list_->GetSelections(sel) < 1) return nullptr;
    return catalogue_.find(U(s12list_->GetString(unsigned(sel[0]))));
  }
  void details12() {
    // Emptied before the test below, so that no text of an earlier example remains when nothing is
    // selected.
    setPreview("");
    const ExampleRecord *r = selected12();
    if (!r) return;
    s12type_->SetLabel(W("Type: " + ExamplesCatalogue::field(*r, "modType")));
    s12feat_->ChangeValue(W(tidyExampleText(ExamplesCatalogue::field(*r, "modFeatures"))));
    s12descr_->ChangeValue(W(tidyExampleText(ExamplesCatalogue::field(*r, "modDescr"))));
    const std::string file = examplesDir_ + ExamplesCatalogue::field(*r, s12data_->GetValue() ? "modData" : "modFile");
    preview_->ClearAll();
    // The field is tested and not the joined path: without a file name the path would still hold
    // the directory and never be empty.
    if (!ExamplesCatalogue::field(*r, s12data_->GetValue() ? "modData" : "modFile").empty()) preview_->LoadFile(W(file));
    const int rating = ratingOf(*r);
    // Ratings count from 1 and the radios from 0, so 3 switches on s12rate_[2]. Rating 0 means
    // none and falls to the hidden radio. Setting a radio from code raises no event, so this does
    // not start a selection by difficulty.
    if (rating) s12rate_[rating - 1]->SetValue(true);
    else s12none_->SetValue(true);
  }
  // Selects all the examples of one difficulty. The details are emptied first, since they describe
  // a single example.
  void byDifficulty(int d) {
    setPreview("");
    s12feat_->Clear();
    s12descr_->Clear();
    s12type_->SetLabel("Type:");
    wxArrayInt sel;
    s12list_->GetSelections(sel);
    for (int i : sel) s12list_->Deselect(i);
    std::vector<std::string> sorted;
    // The names are read back from the control, because it sorts them itself. selectByDifficulty
    // answers with positions in this vector, which are then the rows of the list.
    for (unsigned i = 0; i < s12list_->GetCount(); i++) sorted.push_back(U(s12list_->GetString(i)));
    for (int i : catalogue_.selectByDifficulty(d, sorted)) s12list_->SetSelection(i);
  }

  // Not owned. analyse and insertText use it without testing for null.
  MainFrame *frame_;
  std::string examplesDir_;
  ExamplesCatalogue catalogue_;
  // Shared by all steps: info is refreshed by analyse at each opening, terminator by step 1.
  WizardContext ctx_;
  int current_ = -1;
  // True while step 1's show function writes its defaults; update1 returns at once then.
  bool loading_ = false;
  wxListBox *steps_ = nullptr;
  wxStaticBoxSizer *group_ = nullptr;
  wxSimplebook *book_ = nullptr;
  wxStyledTextCtrl *preview_ = nullptr;
  // One function for each step, at index step - 1, run by showStep after the page was brought up.
  std::vector<std::function<void()>> shows_;
  // Keeps the builders alive for the life of the window. The vector may grow freely: it moves the
  // pointers, not the builders whose addresses the handlers hold.
  std::vector<std::unique_ptr<PageBuilder>> builders_;
  wxTextCtrl *s1name_ = nullptr;
  wxRadioButton *s1type_[8] = {};
  wxCheckBox *s1graph_ = nullptr, *s1odbc_ = nullptr, *s1term_ = nullptr, *s1impl_ = nullptr;
  bool odbcInstalled_ = false;
  InfoListBox *s3list_ = nullptr;
  std::vector<std::string> s3dropped_; /* texts dropped on the data list since its refill */
  wxRadioButton *s3src_[4] = {};
  InfoListBox *s5list_ = nullptr;
  wxRadioButton *s5dir_[2] = {}, *s5alg_[4] = {}, *s5scope_[4] = {};
  wxListBox *s7cat_ = nullptr, *s7par_ = nullptr;
  wxTextCtrl *s7help_ = nullptr, *s7prioText_ = nullptr, *s7upcText_ = nullptr, *s7dncText_ = nullptr;
  wxCheckBox *s7prio_ = nullptr, *s7force_ = nullptr, *s7upc_ = nullptr, *s7dnc_ = nullptr;
  wxRadioButton *s7up_ = nullptr, *s7down_ = nullptr;
  InfoListBox *s8list_ = nullptr;
  wxRadioButton *s8to_[3] = {}, *s8left_ = nullptr, *s8right_ = nullptr;
  wxCheckBox *s8fmt_ = nullptr;
  wxStaticText *s8sign_ = nullptr;
  wxTextCtrl *s8len_ = nullptr, *s8dig_ = nullptr;
  wxRadioButton *s9prim_[6] = {}, *s9pre_ = nullptr, *s9custom_ = nullptr, *s9one_ = nullptr, *s9two_ = nullptr;
  wxChoice *s9colour_ = nullptr, *s9onelist_ = nullptr, *s9x_ = nullptr, *s9y_ = nullptr;
  wxTextCtrl *s9r_ = nullptr, *s9g_ = nullptr, *s9b_ = nullptr;
  wxSlider *s9bar_[3] = {nullptr, nullptr, nullptr};
  wxCheckBox *s9zoom_ = nullptr, *s9erase_ = nullptr;
  UserGraphWindow *s9sample_ = nullptr;
  wxRadioButton *s10prog_ = nullptr, *s10cb_ = nullptr, *s10c_[11] = {};
  wxListBox *s10list_ = nullptr;
  wxListBox *s12list_ = nullptr;
  wxStaticText *s12type_ = nullptr;
  wxTextCtrl *s12feat_ = nullptr, *s12descr_ = nullptr;
  wxRadioButton *s12rate_[5] = {}, *s12none_ = nullptr, *s12model_ = nullptr, *s12data_ = nullptr;
};

} // namespace

/* ---- the module wizard */

namespace {

class ModuleWizardDialog : public wxDialog {
public:
  // Works directly on the ModuleWizard passed in, without a copy, so additions and removals are in
  // the caller's object at once, also when the dialog is cancelled. Only name and version wait in
  // their fields until readFields.
  ModuleWizardDialog(wxWindow *parent, ModuleWizard &w)
      : wxDialog(parent, wxID_ANY, "Module wizard", wxDefaultPosition, wxSize(1180, 640),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        w_(w) {
    SetName("ModuleWizard");
    auto *top = new wxBoxSizer(wxVERTICAL);
    auto *head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticText(this, wxID_ANY, "Module name"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    name_ = new wxTextCtrl(this, wxID_ANY, W(w.desc.name), wxDefaultPosition, wxSize(180, -1));
    name_->SetName("mod.name");
    name_->SetMaxLength(50);
    head->Add(name_, 0, wxALL, 4);
    head->Add(new wxStaticText(this, wxID_ANY, "Version"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    int v[3] = {w.desc.major, w.desc.minor, w.desc.patch};
    for (int i = 0; i < 3; i++) {
      // Each part of the version is limited to 0..99 by the control.
      ver_[i] = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS, 0, 99, v[i]);
      head->Add(ver_[i], 0, wxALL, 2);
    }
    auto *code = new wxButton(this, wxID_ANY, "View code...");
    code->SetName("mod.viewcode");
    code->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { viewCode(); });
    head->Add(code, 0, wxALL, 4);
    auto *reset = new wxButton(this, wxID_ANY, "Reset");
    reset->SetName("mod.reset");
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      if (Dialogs::showMessageBox(this, "Are you sure you want to reset the contents of the module? This operation "
                                        "cannot be undone.", BoxQuestion, ButtonsYesNo) == AnswerYes) {
        // Constants, subroutines, types and controls are taken from w_ again afterwards, so lists
        // and tree both have to be rebuilt.
        w_.reset();
        refreshLists();
        /* the functions page after a reset: these chosen, not the page's first items */
        pType_->SetStringSelection("set of linctr");
        ixSet_->SetStringSelection("set of linctr");
        fRet_->SetStringSelection("string");
        // The choices above were set from code and raised no event; this brings labels, visibility
        // and previews in line with them.
        refreshFunctions();
        rebuildTree();
      }
    });
    head->Add(reset, 0, wxALL, 4);
    auto *ok = new wxButton(this, wxID_OK, "OK");
    // The "mod." prefix does here what "wiz." does in the model wizard: testState lists the
    // controls that have it.
    ok->SetName("mod.ok");
    head->Add(ok, 0, wxALL, 4);
    top->Add(head);
    auto *body = new wxBoxSizer(wxHORIZONTAL);
    // Has to exist before the four build methods, which add their pages to it.
    sheet_ = new wxNotebook(this, wxID_ANY);
    sheet_->SetName("mod.sheet");
    buildConstants();
    buildFunctions();
    buildTypes();
    buildControls();
    body->Add(sheet_, 5, wxEXPAND | wxALL, 4);
    auto *tb = new wxStaticBoxSizer(wxVERTICAL, this, "Module Contents (persistent across runs of QEN)");
    tree_ = new wxTreeCtrl(tb->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(300, -1),
                           wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    tree_->SetName("mod.tree");
    // Assign, unlike Set, hands the image list over to the tree, which deletes it.
    tree_->AssignImageList(newPictureList());
    tree_->Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent &e) { treeMenu(e.GetItem()); });
    tb->Add(tree_, 1, wxEXPAND);
    body->Add(tb, 3, wxEXPAND | wxALL, 4);
    top->Add(body, 1, wxEXPAND);
    SetSizer(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      // Name and version reach the description only here or through viewCode, so they have to be
      // read before the dialog ends and the driver saves.
      readFields();
      EndModal(wxID_OK);
    }, wxID_OK);
    /* only OK saves the work in progress: Escape and the close box end the
       dialog as cancelled (the toolkit would otherwise press the only button,
       OK, for them); the description in memory keeps its changes */
    SetEscapeId(wxID_CANCEL);
    // Catches Escape before the focused control sees it, so it ends the dialog from any field;
    // other keys are passed on.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
      if (e.GetKeyCode() == WXK_ESCAPE)
        EndModal(wxID_CANCEL);
      else
        e.Skip();
    });
    // Shows what the module already holds from earlier runs.
    rebuildTree();
  }

  std::string lastSource() const { return source_; }
  std::string lastMessage() const { return message_; }

private:
  // Takes the message an operation returned and says whether it succeeded. An empty message means
  // success and gives true without a box; another text is kept, shown and gives false. This allows
  // the form "if (warn(w_.addX(...))) rebuildTree()".
  bool warn(const std::string &msg) {
    if (msg.empty()) return true;
    message_ = msg;
    Dialogs::showMessageBox(this, msg, BoxWarning, ButtonsOk);
    return false;
  }
  void readFields() {
    w_.desc.name = U(name_->GetValue());
    w_.desc.major = ver_[0]->GetValue();
    w_.desc.minor = ver_[1]->GetValue();
    w_.desc.patch = ver_[2]->GetValue();
  }
  void viewCode() {
    // The code is generated from the description, so the name and version on screen must be copied
    // into it first.
    readFields();
    // The name goes into the generated source, so one that is no identifier stops here with a
    // message.
    if (!isIdentifier(w_.desc.name)) {
      warn(kModuleNameMessage);
      return;
    }
    DeployCode view = moduleCodeView(w_.desc);
    // Kept for lastSource, which still returns it after the code window is closed.
    source_ = view.code;
    runCodeView(this, view);
  }

  wxPanel *page(const std::string &title) {
    auto *p = new wxPanel(sheet_);
    sheet_->AddPage(p, W(title));
    p->SetSizer(new wxBoxSizer(wxVERTICAL));
    return p;
  }
  // A labelled edit on a row of its own. The length limit is enforced by the control, so longer
  // input is cut while typing and raises no message.
  wxTextCtrl *field(wxPanel *p, const std::string &label, const std::string &name, int max = 100) {
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    r->Add(new wxStaticText(p, wxID_ANY, W(label)), 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    auto *t = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
    t->SetMaxLength(max);
    t->SetName(W(name));
    r->Add(t, 0, wxALL, 3);
    p->GetSizer()->Add(r);
    return t;
  }
  // Returns the button so that the caller can bind its handler in the same statement.
  wxButton *button(wxPanel *p, const std::string &label, const std::string &name) {
    auto *b = new wxButton(p, wxID_ANY, W(label));
    b->SetName(W(name));
    p->GetSizer()->Add(b, 0, wxALL, 3);
    return b;
  }

  void buildConstants() {
    wxPanel *p = page("Constants");
    auto *group = new wxStaticBoxSizer(wxVERTICAL, p, "Type");
    group->GetStaticBox()->SetName("mod.ctypegroup");
    const char *types[] = {"Boolean", "Integer", "Real", "String"};
    for (int i = 0; i < 4; i++) {
      // Only the first one starts the group; the following three join it.
      cType_[i] = new wxRadioButton(group->GetStaticBox(), wxID_ANY, types[i], wxDefaultPosition, wxDefaultSize,
                                    i == 0 ? wxRB_GROUP : 0);
      cType_[i]->SetName(W("mod.ctype" + std::to_string(i)));
      group->Add(cType_[i], 0, wxALL, 1);
    }
    p->GetSizer()->Add(group, 0, wxALL, 3);
    // Integer is the default type, though Boolean starts the group.
    cType_[1]->SetValue(true);
    /* "Name" and "Value" over their fields, ":=" between them */
    auto *grid = new wxFlexGridSizer(3, 2, 6);
    auto text = [p](const char *t, const char *name) {
      auto *l = new wxStaticText(p, wxID_ANY, t);
      l->SetName(name);
      return l;
    };
    grid->Add(text("Name", "mod.cnamelabel"));
    // Fills the middle column of the heading row, so that "Value" stands in the third column, over
    // its field and not over the ":=".
    grid->AddSpacer(0);
    grid->Add(text("Value", "mod.cvaluelabel"));
    cName_ = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
    cValue_ = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
    cName_->SetName("mod.cname");
    cValue_->SetName("mod.cvalue");
    for (wxTextCtrl *t : {cName_, cValue_}) t->SetMaxLength(100);
    grid->Add(cName_);
    grid->Add(text(":=", "mod.cassign"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(cValue_);
    p->GetSizer()->Add(grid, 0, wxALL, 3);
    button(p, "Add Constant --->", "mod.addconst")->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      const char *t[] = {"boolean", "integer", "real", "string"};
      // Passed on if no type radio is on; the check of the arguments is left to addConstant, whose
      // message warn shows.
      std::string type = "NULL";
      for (int i = 0; i < 4; i++)
        if (cType_[i]->GetValue()) type = t[i];
      if (warn(w_.addConstant(type, U(cName_->GetValue()), U(cValue_->GetValue())))) rebuildTree();
    });
    p->GetSizer()->Add(new wxStaticText(p, wxID_ANY, "Note:   A constant is a scalar whose value cannot be changed. "));
  }

  void buildFunctions() {
    // The doubled ampersand appears as a single one; a single one would mark a shortcut key.
    wxPanel *p = page("Functions && Procedures");
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    r->Add(new wxStaticText(p, wxID_ANY, "Return type"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    fRet_ = new wxChoice(p, wxID_ANY);
    fRet_->SetName("mod.return");
    r->Add(fRet_, 0, wxALL, 3);
    fNameLabel_ = new wxStaticText(p, wxID_ANY, "Procedure name");
    r->Add(fNameLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    fName_ = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(160, -1));
    fName_->SetMaxLength(64);
    fName_->SetName("mod.fname");
    r->Add(fName_, 0, wxALL, 3);
    p->GetSizer()->Add(r);
    // Made here and not in the row above, since field() adds its own row to the page.
    pName_ = field(p, "Parameter name:", "mod.pname", 64);
    auto *r2 = new wxBoxSizer(wxHORIZONTAL);
    r2->Add(new wxStaticText(p, wxID_ANY, "Parameter type:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    pType_ = new wxChoice(p, wxID_ANY);
    pType_->SetName("mod.ptype");
    r2->Add(pType_, 0, wxALL, 3);
    p->GetSizer()->Add(r2);
    auto *r3 = new wxBoxSizer(wxHORIZONTAL);
    ixSet_ = new wxChoice(p, wxID_ANY);
    ixSet_->SetName("mod.indexset");
    r3->Add(ixSet_, 0, wxALL, 3);
    setNameLabel_ = new wxStaticText(p, wxID_ANY, "Set name:");
    r3->Add(setNameLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    setName_ = new wxTextCtrl(p, wxID_ANY, "", wxDefaultPosition, wxSize(100, -1));
    setName_->SetName("mod.setname");
    r3->Add(setName_, 0, wxALL, 3);
    addIx_ = new wxButton(p, wxID_ANY, "<--  Add index set");
    addIx_->SetName("mod.addindex");
    r3->Add(addIx_, 0, wxALL, 3);
    p->GetSizer()->Add(r3);
    addPar_ = button(p, "Add parameter\n           v", "mod.addparam");
    pPreview_ = new wxStaticText(p, wxID_ANY, "");
    p->GetSizer()->Add(new wxStaticText(p, wxID_ANY, "Parameter preview:"));
    p->GetSizer()->Add(pPreview_, 0, wxALL, 3);
    addSub_ = button(p, "Add subroutine --->", "mod.addsub");
    p->GetSizer()->Add(new wxStaticText(p, wxID_ANY, "Vorla-style preview of subroutine:"));
    sPreview_ = new wxStaticText(p, wxID_ANY, "");
    sPreview_->SetName("mod.subpreview");
    p->GetSizer()->Add(sPreview_, 0, wxALL, 3);
    // Needs each control of this page, because it ends in refreshFunctions, which reads or
    // switches them all. It therefore comes after the last one is made and before the handlers are
    // bound.
    refreshLists();
    fRet_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { refreshFunctions(); });
    pType_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { refreshFunctions(); });
    ixSet_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { refreshFunctions(); });
    fName_->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { refreshFunctions(); });
    pName_->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { refreshFunctions(); });
    addIx_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      std::string msg;
      // The index sets are collected in builder_ until the parameter is added. A refusal only
      // brings the message; the refresh follows in either case.
      if (!builder_.addIndexSet(U(ixSet_->GetStringSelection()), U(setName_->GetValue()), &msg)) warn(msg);
      refreshFunctions();
    });
    addPar_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      std::string msg;
      if (!builder_.addParameter(U(pName_->GetValue()), U(pType_->GetStringSelection()), &msg)) {
        warn(msg);
        // After a refusal the fields stay as they are, so the user can correct the entry.
        return;
      }
      // Clear raises the text event, so the refresh it causes already greys the type list and the
      // add button. The focus goes back for the next parameter's name.
      pName_->Clear();
      pName_->SetFocus();
      pType_->SetSelection(wxNOT_FOUND);
      refreshFunctions();
    });
    addSub_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      const std::string name = U(fName_->GetValue());
      // The name is checked here, before addSubroutine is called; a bad one leaves the parameters
      // collected so far untouched.
      if (!isIdentifier(name)) {
        warn(kIdentifierMessage);
        return;
      }
      // Hands over the parameters collected in builder_ together with the return type chosen in
      // the list.
      const std::string r = w_.addSubroutine(name, U(fRet_->GetStringSelection()), builder_);
      if (warn(r)) rebuildTree();
      refreshFunctions();
      fName_->SelectAll();
      fName_->SetFocus();
    });
  }
  // Needed after each change to the types of the module, since the lists of return types,
  // parameter types and index sets come from w_. Choices made earlier are lost: return type and
  // index set go to their first entry, the parameter type to none.
  void refreshLists() {
    fRet_->Clear();
    for (const std::string &s : w_.resultTypes) fRet_->Append(W(s));
    fRet_->SetSelection(0);
    pType_->Clear();
    for (const std::string &s : w_.parameterTypes) pType_->Append(W(s));
    ixSet_->Clear();
    for (const std::string &s : w_.indexSets) ixSet_->Append(W(s));
    ixSet_->SetSelection(0);
    refreshFunctions();
  }
  // Brings the whole page in line with its fields: captions, visible and enabled controls, and the
  // two previews. It changes nothing in w_ or builder_, so it may be called at any time.
  void refreshFunctions() {
    const std::string ret = U(fRet_->GetStringSelection());
    // A subroutine that returns "Nothing", or has no choice yet, is a procedure; any other return
    // type makes it a function.
    fNameLabel_->SetLabel(ret == "Nothing" || ret.empty() ? "Procedure name" : "Function name");
    const std::string type = U(pType_->GetStringSelection());
    // rfind with start position 0 tests the beginning only: it gives 0 when the type starts with
    // "array ... of" and npos otherwise, without searching the rest.
    const bool array = type.rfind("array ... of", 0) == 0;
    ixSet_->Show(array);
    addIx_->Show(array);
    // The field for a set's name is shown only for an array whose index set is the entry "set name
    // ...", as that entry alone needs a name from the user.
    const bool named = array && U(ixSet_->GetStringSelection()) == "set name ...";
    setName_->Show(named);
    setNameLabel_->Show(named);
    // The fields open in turn: a subroutine name is needed before a parameter name can be typed,
    // and a parameter name before a type can be chosen or the parameter added.
    pName_->SetEditable(!fName_->IsEmpty());
    addSub_->Enable(!fName_->IsEmpty());
    pType_->Enable(!pName_->IsEmpty());
    addPar_->Enable(!pName_->IsEmpty());
    pPreview_->SetLabel(W(builder_.parameterPreview(U(pName_->GetValue()), type)));
    sPreview_->SetLabel(W(SubroutineBuilder::subroutinePreview(U(fName_->GetValue()), builder_.params, ret)));
    // Controls were shown or hidden and labels changed their length, so the page has to be laid
    // out again.
    sheet_->Layout();
  }

  void buildTypes() {
    wxPanel *p = page("Types");
    tName_ = field(p, "Name of the new type", "mod.tname");
    tCreate_ = new wxCheckBox(p, wxID_ANY, "Create");
    tCreate_->SetName("mod.tcreate");
    tCreate_->SetValue(true);
    p->GetSizer()->Add(tCreate_, 0, wxALL, 3);
    button(p, "Add Type --->", "mod.addtype")->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      // The trimmed name is written back, so the user sees exactly what is passed to addType on
      // the next line.
      tName_->ChangeValue(W(trimBlanks(U(tName_->GetValue()))));
      if (warn(w_.addType(U(tName_->GetValue()), tCreate_->GetValue()))) {
        // The new type has to appear among the choices of the functions page as well as in the
        // tree.
        refreshLists();
        rebuildTree();
      }
    });
    for (const char *t : {"If the box \"Create\" is checked, the wizard will generate functions to define the new type.",
                          "If the box is not checked, the generated program will assume that the type is declared "
                          "elsewhere (e.g. in another module).",
                          "In either case, the newly added type will be available to use in subroutine and operator "
                          "declarations."})
      p->GetSizer()->Add(new wxStaticText(p, wxID_ANY, t), 0, wxALL, 2);
  }

  void buildControls() {
    wxPanel *p = page("Control parameters");
    kType_ = new wxListBox(p, wxID_ANY, wxDefaultPosition, wxSize(160, 80));
    kType_->SetName("mod.ktype");
    for (const char *t : {"boolean", "integer", "real", "string"}) kType_->Append(t);
    p->GetSizer()->Add(new wxStaticText(p, wxID_ANY, "Type"));
    p->GetSizer()->Add(kType_, 0, wxALL, 3);
    kName_ = field(p, "Name", "mod.kname");
    kRead_ = new wxCheckBox(p, wxID_ANY, "Read only");
    p->GetSizer()->Add(kRead_, 0, wxALL, 3);
    kDescr_ = field(p, "Description", "mod.kdescr");
    button(p, "Add Control --->", "mod.addcontrol")->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      int i = kType_->GetSelection();
      // Same order as the entries of the list, since the selected row is used as the index. With
      // no row selected "NULL" is passed and addControl decides on it.
      const char *t[] = {"boolean", "integer", "real", "string"};
      if (warn(w_.addControl(i == wxNOT_FOUND ? "NULL" : t[i], U(kName_->GetValue()), U(kDescr_->GetValue()),
                             kRead_->GetValue())))
        rebuildTree();
    });
    p->GetSizer()->Add(new wxStaticText(p, wxID_ANY,
                                        "Note: Control parameters can be used to store/retrieve module state information "));
  }

  struct ItemRef : wxTreeItemData {
    // root says which of the four vectors is meant (0 constants, 1 subroutines, 2 types, 3
    // controls), and index is the place in it. Both are valid only until the next change of that
    // vector.
    int root, index;
    ItemRef(int r, int i) : root(r), index(i) {}
  };
  // Builds the tree from scratch instead of changing single items: removing an entry shifts the
  // indices of those after it, and new ItemRefs keep tree and vectors in step.
  void rebuildTree() {
    tree_->DeleteAllItems();
    // Not visible, because the tree is made with wxTR_HIDE_ROOT; the four groups look like the top
    // level.
    wxTreeItemId top = tree_->AddRoot("module");
    const char *roots[] = {"Constants", "Functions & Procedures", "Types", "Control Parameters"};
    wxTreeItemId r[4];
    for (int i = 0; i < 4; i++) r[i] = tree_->AppendItem(top, roots[i], kRootImage, kRootImage);
    auto add = [this](wxTreeItemId root, const std::string &text, int image, ItemRef *ref) {
      // The tree owns the ItemRef from here on and deletes it with its item.
      tree_->AppendItem(root, W(text), image, image, ref);
    };
    for (size_t i = 0; i < w_.desc.constants.size(); i++)
      add(r[0], treeText(w_.desc.constants[i]), typeImage(w_.desc.constants[i].type), new ItemRef(0, int(i)));
    for (size_t i = 0; i < w_.desc.subroutines.size(); i++)
      add(r[1], treeText(w_.desc.subroutines[i]), subroutineImage(w_.desc.subroutines[i]), new ItemRef(1, int(i)));
    for (size_t i = 0; i < w_.desc.types.size(); i++)
      add(r[2], w_.desc.types[i].name, kModuleTypeImage, new ItemRef(2, int(i)));
    for (size_t i = 0; i < w_.desc.controls.size(); i++)
      add(r[3], w_.desc.controls[i].name, typeImage(w_.desc.controls[i].type), new ItemRef(3, int(i)));
    // New items start collapsed, so without this each addition would close the groups.
    for (int i = 0; i < 4; i++) tree_->Expand(r[i]);
  }
  void treeMenu(const wxTreeItemId &item) {
    // The four group items carry no data, so the pointer is null for them, as it is for an invalid
    // item; in both cases no menu appears.
    auto *ref = item.IsOk() ? dynamic_cast<ItemRef *>(tree_->GetItemData(item)) : nullptr;
    if (!ref) return;
    tree_->SelectItem(item);
    wxMenu m;
    m.Append(1, "&Properties");
    m.Append(2, "&Remove Item");
    // Waits for the choice. A menu closed without one gives a number that is neither 1 nor 2, and
    // nothing is done.
    int cmd = tree_->GetPopupMenuSelectionFromUser(m);
    const size_t i = size_t(ref->index);
    if (cmd == 1) {
      std::string text, caption;
      switch (ref->root) {
      case 0: text = propertiesText(w_.desc.constants[i]), caption = w_.desc.constants[i].name; break;
      case 1: text = propertiesText(w_.desc.subroutines[i]), caption = w_.desc.subroutines[i].name; break;
      case 2: text = propertiesText(w_.desc.types[i]), caption = w_.desc.types[i].name; break;
      default: text = propertiesText(w_.desc.controls[i]), caption = w_.desc.controls[i].name; break;
      }
      Dialogs::showMessageBox(this, text, BoxInfo, ButtonsOk, caption);
    } else if (cmd == 2) {
      switch (ref->root) {
      case 0: w_.removeConstant(i); break;
      case 1: w_.removeSubroutine(i); break;
      case 2:
        w_.removeType(i);
        // A removed type must no longer be offered on the functions page; the other three kinds do
        // not occur in its lists.
        refreshLists();
        break;
      default: w_.removeControl(i); break;
      }
      // ref pointed to data of an item that this call deletes, so it must not be used after it.
      rebuildTree();
    }
  }

  // Belongs to the driver and outlives the dialog.
  ModuleWizard &w_;
  wxTextCtrl *name_ = nullptr;
  wxSpinCtrl *ver_[3] = {};
  wxNotebook *sheet_ = nullptr;
  wxTreeCtrl *tree_ = nullptr;
  wxRadioButton *cType_[4] = {};
  wxTextCtrl *cName_ = nullptr, *cValue_ = nullptr;
  wxChoice *fRet_ = nullptr, *pType_ = nullptr, *ixSet_ = nullptr;
  wxStaticText *fNameLabel_ = nullptr, *setNameLabel_ = nullptr, *pPreview_ = nullptr, *sPreview_ = nullptr;
  wxTextCtrl *fName_ = nullptr, *pName_ = nullptr, *setName_ = nullptr;
  wxButton *addIx_ = nullptr, *addPar_ = nullptr, *addSub_ = nullptr;
  // Holds the index sets and parameters entered so far for the subroutine being put together; the
  // previews are made from it.
  SubroutineBuilder builder_;
  wxTextCtrl *tName_ = nullptr;
  wxCheckBox *tCreate_ = nullptr;
  wxListBox *kType_ = nullptr;
  wxTextCtrl *kName_ = nullptr, *kDescr_ = nullptr;
  wxCheckBox *kRead_ = nullptr;
  // The last code shown and the last warning, kept for lastSource and lastMessage.
  std::string source_, message_;
};

} // namespace

/* ---- the driver */

struct WizardDriver::Impl {
  MainFrame *frame;
  // Null until the first wizard command. A child of the frame, which destroys it, so it is not
  // deleted here.
  ModelWizard *wizard = nullptr;
  // Lives as long as the driver, so what was entered in the dialog is there again at the next
  // opening, even after Cancel.
  ModuleWizard module;
  // Set only while the dialog is open; it points to a local variable of command() and must be
  // cleared before that returns.
  ModuleWizardDialog *moduleDialog = nullptr;
  bool moduleLoaded = false;
};

WizardDriver::WizardDriver(MainFrame *frame) : d_(new Impl) {
  d_->frame = frame;
  SettingsStore store(SettingsStore::keyFile(SettingsStore::kAppKey));
  // If the settings cannot be loaded, the module starts empty instead of reading from an
  // incomplete store.
  if (store.load() != LoadStatus::Ok) return;
  // a work in progress of earlier versions is put in today's form once
  ModuleWizard::migrateEarlierCreateFlags(store);
  // Comes after the conversion above, since load expects today's form.
  d_->module.load(store);
}

WizardDriver::~WizardDriver() = default;

// The single list of identifiers this driver answers for. updateUi and command both ask it first,
// so an identifier added here is enabled and executed by the same rule.
bool WizardDriver::handles(int id) {
  return (id >= ids::WizardFirst && id <= ids::WizardLast) || id == ids::WizardMore || id == ids::WizardMore128 ||
         id == ids::ModuleNew;
}

// False means that the event is not this driver's and the caller should try elsewhere.
bool WizardDriver::updateUi(wxUpdateUIEvent &e) {
  if (!handles(e.GetId())) return false;
  e.Enable(commandsEnabled());
  return true;
}

/* the one rule of the wizard commands, on the run's executing and
   matrix-optimisation flags */
bool WizardDriver::commandsEnabled() const {
  // A frame without a run driver counts as idle, so both flags are false then.
  const RunDriver *run = d_->frame->runDriver();
  return wizardCommandEnabled(run && run->executing(), run && run->matrixOptBusy());
}

bool WizardDriver::command(int id) {
  if (!handles(id)) return false;
  // Answers true although nothing is opened: the command is this driver's and must not be offered
  // to others. The test is repeated here because a command can arrive while its menu entry was
  // last drawn as enabled.
  if (!commandsEnabled()) return true;
  if (id == ids::ModuleNew) {
    // Modal and local, so the call returns only when the dialog has been ended and its window goes
    // away with this block.
    ModuleWizardDialog dlg(d_->frame, d_->module);
    d_->moduleDialog = &dlg;
    if (dlg.ShowModal() == wxID_OK) {
      SettingsStore store(SettingsStore::keyFile(SettingsStore::kAppKey));
      // The store is read again before saving, so that the module is put into the settings as they
      // are now and not into an empty store.
      store.load();
      d_->module.save(store);
    }
    d_->moduleDialog = nullptr;
    return true;
  }
  // Created at first use, as building the pages asks for installed modules and reads the
  // catalogue. Later commands find the same window with its entries.
  if (!d_->wizard) {
    // Joined directly with file names, here and in step 12, so it has to end with a separator.
    std::string dir = QEN_EXAMPLES_DIR;
    d_->wizard = new ModelWizard(d_->frame, d_->frame, dir, dir + ExamplesCatalogue::kFileName);
  }
  // The identifier is first turned into the command number, from which the step follows: 33003
  // opens step 3, and 33085 opens the window without a step.
  d_->wizard->openAtStep(stepOfCommand(ids::ideCommand(id)));
  return true;
}

// Describes the wizards as lines of "key=value": first the model wizard's state, then one "ctl."
// line for each named visible control, a "ctlcut." line where one is cut off, and the scroll data
// of the lists at the end.
std::string WizardDriver::testState() const {
  std::ostringstream o;
  ModelWizard *w = d_->wizard;
  // "wizard=1 3" means shown at step 3. Before the window was first created the line is "wizard=0
  // -1".
  o << "wizard=" << (w && w->IsShown() ? 1 : 0) << " " << (w ? w->currentStep() : -1) << "\n";
  if (w) {
    const std::string p = w->previewText();
    o << "wizcaption=" << w->caption() << "\n";
    // The number of LF characters, then at most 4000 bytes of the text. oneLine keeps the value on
    // one line, without which the output could not be split by lines.
    o << "wizpreview=" << std::count(p.begin(), p.end(), '\n') << " " << oneLine(p.substr(0, 4000)) << "\n";
    o << "wizcontrolhelp=" << oneLine(w->controlDescription()) << "\n";
  }
  /* the named controls of the shown wizard windows */
  std::ostringstream extents;
  // The module dialog and the code window are not reached through a pointer but found by name
  // among the toolkit's top-level windows.
  for (wxWindow *top : wxTopLevelWindows) {
    if (!top->IsShown() || (top->GetName() != "ModelWizard" && top->GetName() != "ModuleWizard" &&
                            top->GetName() != "ModuleSource"))
      continue;
    // A std::function, so that the lambda can call itself for the children.
    std::function<void(wxWindow *)> walk = [&](wxWindow *win) {
      const std::string n = U(win->GetName());
      // IsShownOnScreen also looks at the parents, so the controls on pages that are not in front
      // are left out.
      if ((n.rfind("wiz.", 0) == 0 || n.rfind("mod.", 0) == 0) && win->IsShownOnScreen()) {
        wxRect r = win->GetScreenRect();
        o << "ctl." << n << "=" << r.x << " " << r.y << " " << r.width << " " << r.height;
        if (auto *c = dynamic_cast<wxCheckBox *>(win)) o << " " << (c->GetValue() ? 1 : 0);
        if (auto *rb = dynamic_cast<wxRadioButton *>(win)) o << " " << (rb->GetValue() ? 1 : 0);
        // Tested separately from wxListBox further down, as InfoListBox derives from wxVListBox
        // and the other cast would not match it.
        if (auto *l = dynamic_cast<InfoListBox *>(win)) {
          o << " " << l->GetCount();
          // At most 30 entries are written, while the number before them is the full count.
          for (unsigned i = 0; i < l->GetCount() && i < 30; i++) o << "|" << oneLine(U(l->GetString(i)));
          /* its horizontal extent and position (pixels), its client area on
             the screen, its first shown row and its horizontal bar (range,
             thumb and position) */
          const wxPoint at = l->ClientToScreen(wxPoint(0, 0));
          const wxSize in = l->GetClientSize();
          // Collected in a stream of its own, because the "ctl." line of this list is still being
          // written to o.
          extents << "ctlscroll." << n << "=" << l->horizontalExtent() << " " << l->horizontalPosition() << " "
                  << at.x << " " << at.y << " " << in.x << " " << in.y << " " << l->GetVisibleRowsBegin() << " "
                  << l->GetScrollRange(wxHORIZONTAL) << " " << l->GetScrollThumb(wxHORIZONTAL) << " "
                  << l->GetScrollPos(wxHORIZONTAL) << "\n";
        }
        if (auto *l = dynamic_cast<wxListBox *>(win)) {
          o << " " << l->GetCount();
          for (unsigned i = 0; i < l->GetCount() && i < 30; i++) o << "|" << oneLine(U(l->GetString(i)));
        }
        if (auto *t = dynamic_cast<wxTreeCtrl *>(win)) o << " " << t->GetCount();
        if (auto *c = dynamic_cast<wxChoice *>(win)) o << " " << oneLine(U(c->GetStringSelection()));
        if (auto *st = dynamic_cast<wxStaticText *>(win)) o << " " << oneLine(U(st->GetLabel()));
        if (auto *sb = dynamic_cast<wxStaticBox *>(win)) o << " " << oneLine(U(sb->GetLabel()));
        if (auto *bt = dynamic_cast<wxButton *>(win)) o << " " << oneLine(U(bt->GetLabel()));
        if (auto *sl = dynamic_cast<wxSlider *>(win)) o << " " << sl->GetValue();
        // The first 60 bytes are enough to recognise a field's content.
        if (auto *e = dynamic_cast<wxTextCtrl *>(win)) o << " " << oneLine(U(e->GetValue()).substr(0, 60));
        if (auto *s = dynamic_cast<wxStyledTextCtrl *>(win)) o << " " << s->GetLineCount();
        o << "\n";
        /* a control that its window shows narrower than it needs: cut */
        wxRect seen = r;
        // Cuts the control's rectangle with each parent's up to and including the top-level
        // window; what remains is the part that can be seen.
        for (wxWindow *p = win->GetParent(); p; p = p->IsTopLevel() ? nullptr : p->GetParent())
          seen.Intersect(p->GetScreenRect());
        // Compared with the width the control would like: one that needs 120 pixels and shows 90
        // gives "ctlcut.NAME=90 120". The height is not compared.
        if (seen.width < win->GetBestSize().x) o << "ctlcut." << n << "=" << seen.width << " " << win->GetBestSize().x << "\n";
      }
      // Runs for windows without a matching name too, since panels and boxes have no such name but
      // contain the controls that do.
      for (wxWindow *c : win->GetChildren()) walk(c);
    };
    walk(top);
  }
  o << extents.str();
  return o.str();
}

} // namespace qen
