/*
** Editor options and the editor font. The options reach the control through
** the messages of the options table: the ones this control has (tab size,
** tabs expanded, white space shown, overtype, the marker margin) act on it,
** the others are kept with the view so that what was loaded is saved again.
*/
#include "editor_settings.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "editor.h"
#include "editor_options.h"
#include "lexer.h"
#include "main_frame.h"
#include "settings.h"

namespace qen {

namespace {

const char *const kBuiltInFace = "DejaVu Sans Mono";

// Reads the store afresh on each call, so the functions that save start from what is stored at
// that moment.
SettingsStore openStore(const std::string &key) {
  SettingsStore store = SettingsStore::forKey(key);
  store.load();
  return store;
}

/* the frame's editor font: the record's, else the built-in one */
EditorFontDesc &editorFont() {
  // The record is read once, at the first call. After that the static is the current font, and
  // runEditorProperties writes its choice into it. A record with an empty face or a size of 0 is
  // passed over.
  static EditorFontDesc font = [] {
    EditorFontDesc f;
    f.face = kBuiltInFace;
    IDESettingsRecord r;
    EditorFontDesc kept;
    if (r.loadFrom(openStore(SettingsStore::kAppKey)) && r.editorFont(&kept) && !kept.face.empty() &&
        kept.points > 0)
      f = kept;
    return f;
  }();
  return font;
}

void applyFont(EditorCtrl *e, const EditorFontDesc &f) {
  std::vector<int> styles = {wxSTC_STYLE_DEFAULT, wxSTC_STYLE_LINENUMBER};
  // Token classes serve directly as style numbers, from 0 to TokClassCount - 1.
  for (int k = 0; k < TokClassCount; ++k) styles.push_back(k);
  for (int s : styles) {
    e->StyleSetFaceName(s, toWx(f.face));
    e->StyleSetSize(s, f.points);
    e->StyleSetItalic(s, f.italic);
    // Block words are bold whatever the font says. This line overwrites the bold of each style, so
    // an appearance kept by the user must be applied after the font.
    e->StyleSetBold(s, f.bold || s == TokBlockWord);
  }
  // The margin is measured in the line number style, so its font has to be set first. A width of 0
  // means hidden and is left so.
  if (e->GetMarginWidth(0) > 0) e->SetMarginWidth(0, e->TextWidth(wxSTC_STYLE_LINENUMBER, "_99999"));
}

/* The editor's colours in the settings record's terms: entry k is the
   colour of token class k, then the text's background and the caret;
   font style k is token class k's (1 bold, 2 italic). */
enum { ColourBackground = TokClassCount, ColourCaret };

// The value is laid out as 0x00BBGGRR: red 255, green 128 and blue 0 give 0x0080FF.
uint32_t rgbOf(const wxColour &c) { return static_cast<uint32_t>(c.GetRGB()) & 0x00FFFFFFu; }
wxColour colourOf(uint32_t v) {
  wxColour c;
  c.SetRGB(v);
  return c;
}

void readAppearance(EditorCtrl *e, std::vector<uint32_t> *colours, std::vector<unsigned char> *styles) {
  // Both vectors get the record's fixed sizes, with 0 in entries the editor does not use. The
  // colours need room for TokClassCount + 2 entries, the styles for TokClassCount.
  colours->assign(IDESettingsRecord::kEditorColours, 0);
  styles->assign(IDESettingsRecord::kEditorFontStyles, 0);
  for (int k = 0; k < TokClassCount; ++k) {
    (*colours)[k] = rgbOf(e->StyleGetForeground(k));
    (*styles)[k] = (e->StyleGetBold(k) ? 1 : 0) | (e->StyleGetItalic(k) ? 2 : 0);
  }
  (*colours)[ColourBackground] = rgbOf(e->StyleGetBackground(wxSTC_STYLE_DEFAULT));
  (*colours)[ColourCaret] = rgbOf(e->GetCaretForeground());
}

void applyAppearance(EditorCtrl *e, const std::vector<uint32_t> &colours, const std::vector<unsigned char> &styles) {
  wxColour back = colourOf(colours[ColourBackground]);
  e->StyleSetBackground(wxSTC_STYLE_DEFAULT, back);
  for (int k = 0; k < TokClassCount; ++k) {
    e->StyleSetForeground(k, colourOf(colours[k]));
    // Each style carries its own background; changing the default style alone would leave the
    // coloured text on the old one.
    e->StyleSetBackground(k, back);
    // Bits combine: 3 is bold and italic, 0 is neither.
    e->StyleSetBold(k, (styles[k] & 1) != 0);
    e->StyleSetItalic(k, (styles[k] & 2) != 0);
  }
  e->SetCaretForeground(colourOf(colours[ColourCaret]));
}

/* the colours and styles the record kept (none: the built-in ones) */
struct KeptAppearance {
  bool kept = false;
  std::vector<uint32_t> colours;
  std::vector<unsigned char> styles;
};
// Read once for the whole run; a record saved later is not looked at again.
const KeptAppearance &keptAppearance() {
  static KeptAppearance a = [] {
    KeptAppearance k;
    IDESettingsRecord r;
    k.kept = r.loadFrom(openStore(SettingsStore::kAppKey)) && r.editorColours(&k.colours, &k.styles);
    return k;
  }();
  return a;
}

/* The control as the options table sees it. */
class OptionsTarget : public EditorMessageTarget {
public:
  explicit OptionsTarget(EditorCtrl *e) : e_(e) {}
  long send(unsigned msg, long wparam, long lparam) override {
    for (const EditorOption &o : editorOptionTable()) {
      // A row with a negative selector owns its message and takes the value from wparam. Otherwise
      // wparam picks the row and lparam carries the value: with selector 3, send(m, 3, 4) sets 4.
      bool mine = o.selector < 0 || wparam == o.selector;
      if (msg == o.setMsg && mine) {
        long v = o.selector < 0 ? wparam : lparam;
        set(o.key, v);
        return 0;
      }
      if (msg == o.getMsg && mine) return get(o.key);
    }
    // A message that no row claims is ignored and answers 0, the same as a successful set.
    return 0;
  }

private:
  void set(const std::string &key, long v) {
    if (key == "TABSIZE" && v >= 1 && v <= 64) e_->SetTabWidth(static_cast<int>(v));
    else if (key == "TABEXPAND") e_->SetUseTabs(v == 0);
    else if (key == "WHITESPACEDISPLAY") e_->SetViewWhiteSpace(v ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
    else if (key == "OVERTYPE") e_->SetOvertype(v != 0);
    else if (key == "LEFTMARGIN") e_->SetMarginWidth(1, v ? 16 : 0);
    else e_->keptOptions()[key] = v;
  }
  long get(const std::string &key) const {
    if (key == "TABSIZE") return e_->GetTabWidth();
    if (key == "TABEXPAND") return e_->GetUseTabs() ? 0 : 1;
    if (key == "WHITESPACEDISPLAY") return e_->GetViewWhiteSpace() != wxSTC_WS_INVISIBLE ? 1 : 0;
    if (key == "OVERTYPE") return e_->GetOvertype() ? 1 : 0;
    if (key == "LEFTMARGIN") return e_->GetMarginWidth(1) > 0 ? 1 : 0;
    // Options the control has no setting for come from what was loaded, then from the table's
    // default, then 0.
    auto i = e_->keptOptions().find(key);
    if (i != e_->keptOptions().end()) return i->second;
    for (const EditorOption &o : editorOptionTable())
      if (key == o.key) return o.defaultValue;
    return 0;
  }
  EditorCtrl *e_;
};

/* the open Properties dialog's controls, for the window tests */
struct PropertiesControls {
  wxChoice *face = nullptr;
  wxSpinCtrl *size = nullptr, *tab = nullptr;
  wxCheckBox *expand = nullptr, *white = nullptr;
  wxButton *ok = nullptr;
};
// Points at a local of runEditorProperties, so it is set only while the modal dialog runs.
PropertiesControls *openProperties = nullptr;

wxArrayString fixedFaces(const std::string &current) {
  wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true);
  // The font in use may be missing from the list of fixed-width faces; it is added so that the
  // dialog can select it.
  if (faces.Index(toWx(current)) == wxNOT_FOUND) faces.Add(toWx(current));
  faces.Sort();
  return faces;
}

} // namespace

void applyEditorSettings(EditorCtrl *e) {
  OptionsTarget t(e);
  loadEditorOptions(&t, openStore(editorOptionsKey()));
  // The order matters: applyFont sets bold and italic on each token style, and the kept appearance
  // then puts the user's own styles back over them.
  applyFont(e, editorFont());
  const KeptAppearance &a = keptAppearance();
  if (a.kept) applyAppearance(e, a.colours, a.styles);
}

void keepEditorOptions(EditorCtrl *e) {
  MainFrame *f = MainFrame::get();
  EditorCtrl *active = f ? f->activeEditor() : nullptr;
  // The active editor's options win over those of e, which is used only when no editor is active.
  OptionsTarget t(active ? active : e);
  SettingsStore store = openStore(editorOptionsKey());
  saveEditorOptions(&t, store);
  store.save();
}

void keepEditorAppearance(EditorCtrl *active) {
  SettingsStore store = openStore(SettingsStore::kAppKey);
  IDESettingsRecord r;
  // The record is loaded before it is changed, so that its other fields survive the save; defaults
  // stand in when it cannot be read.
  if (!r.loadFrom(store)) r.setDefaults();
  if (active) {
    r.setEditorFont(editorFont());
    std::vector<uint32_t> colours;
    std::vector<unsigned char> styles;
    readAppearance(active, &colours, &styles);
    r.setEditorColours(colours, styles);
  } else {
    r.set(IDESettingsRecord::OffAppearance, 0);
  }
  r.saveTo(store);
  store.save();
}

void runEditorProperties(EditorCtrl *e) {
  // A copy, so Cancel leaves the shared font untouched. Bold and italic have no control in the
  // dialog and pass through unchanged.
  EditorFontDesc font = editorFont();
  wxDialog dlg(e, wxID_ANY, "Properties");
  PropertiesControls c;
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *grid = new wxFlexGridSizer(2, 6, 8);
  auto row = [&](const char *label, wxWindow *w) {
    grid->Add(new wxStaticText(&dlg, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(w, 0, wxEXPAND);
  };
  c.face = new wxChoice(&dlg, wxID_ANY, wxDefaultPosition, wxDefaultSize, fixedFaces(font.face));
  c.face->SetStringSelection(toWx(font.face));
  row("Font:", c.face);
  c.size = new wxSpinCtrl(&dlg, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 6, 48,
                          font.points);
  row("Size:", c.size);
  c.tab = new wxSpinCtrl(&dlg, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 16,
                         e->GetTabWidth());
  row("Tab size:", c.tab);
  top->Add(grid, 0, wxALL, 8);
  c.expand = new wxCheckBox(&dlg, wxID_ANY, "Expand tabs to spaces");
  c.expand->SetValue(!e->GetUseTabs());
  c.white = new wxCheckBox(&dlg, wxID_ANY, "Show white space");
  c.white->SetValue(e->GetViewWhiteSpace() != wxSTC_WS_INVISIBLE);
  top->Add(c.expand, 0, wxLEFT | wxRIGHT, 8);
  top->Add(c.white, 0, wxALL, 8);
  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  c.ok = new wxButton(&dlg, wxID_OK, "OK");
  c.ok->SetDefault();
  buttons->Add(c.ok, 0, wxALL, 4);
  buttons->Add(new wxButton(&dlg, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
  dlg.SetSizerAndFit(top);
  openProperties = &c;
  int answer = dlg.ShowModal();
  openProperties = nullptr;
  if (answer != wxID_OK) return;
  font.face = fromWx(c.face->GetStringSelection());
  font.points = c.size->GetValue();
  // Set before the pages are walked; editors opened later get this font through
  // applyEditorSettings.
  editorFont() = font;
  wxAuiNotebook *book = MainFrame::get()->docBook();
  // The font goes to each editor page of the notebook, while the three options below act on e
  // alone. Pages that are not editors fail the cast and are skipped.
  for (size_t k = 0; k < book->GetPageCount(); ++k)
    if (auto *v = dynamic_cast<EditorCtrl *>(book->GetPage(k))) applyFont(v, font);
  OptionsTarget t(e);
  // Sent as table messages, so the choices take the same way into the control as options loaded
  // from the store.
  t.send(2845, c.tab->GetValue(), 0);
  t.send(2835, c.expand->GetValue() ? 1 : 0, 0);
  t.send(2824, c.white->GetValue() ? 1 : 0, 0);
}

std::string editorSettingsTestState(EditorCtrl *e) {
  std::ostringstream o;
  o << "editorfont=" << fromWx(e->StyleGetFaceName(wxSTC_STYLE_DEFAULT)) << " " << e->StyleGetSize(wxSTC_STYLE_DEFAULT)
    << " tab:" << e->GetTabWidth() << "\n";
  // the colours of the token classes, the background and the caret (0xBBGGRR)
  std::vector<uint32_t> colours;
  std::vector<unsigned char> styles;
  readAppearance(e, &colours, &styles);
  o << "editorcolours=";
  // Runs up to and including ColourCaret, which adds the background and the caret after the token
  // classes.
  for (int k = 0; k <= ColourCaret; ++k) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%06x ", colours[k]);
    o << hex;
  }
  o << "\n";
  if (PropertiesControls *c = openProperties) {
    // Gives the middle of a control in screen coordinates: a left edge of 100 and a width of 50
    // give 125.
    auto at = [](wxWindow *w) {
      wxRect r = w->GetScreenRect();
      return std::to_string(r.x + r.width / 2) + "," + std::to_string(r.y + r.height / 2);
    };
    o << "properties=face:" << at(c->face) << " size:" << at(c->size) << " tab:" << at(c->tab) << " ok:" << at(c->ok)
      << " value:" << c->size->GetValue() << "\n";
  }
  return o.str();
}

} // namespace qen
