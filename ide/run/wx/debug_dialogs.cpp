/*
** The breakpoint-condition and debugging-options dialogs. The condition
** opens with "=" and "Numeric comparison" selected and empty fields; the
** options dialog checks its seven controls from the settings (the defaults
** when they cannot be read) and saves them on Apply.
*/
#include "debug_dialogs.h"

#include <map>
#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "debugger.h"
#include "settings.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {

/* the open dialog and its controls by id, for the window tests */
wxDialog *openDebugDialog = nullptr;
std::map<int, wxWindow *> openControls;

// Publishes the dialog and its controls for as long as the guard lives. It is declared after the
// dialog, so it is destroyed first and the pointers are cleared before the windows they name go.
// There is one slot only: a second guard would replace the first one's entries and clear them on
// its way out.
struct OpenGuard {
  OpenGuard(wxDialog *d, std::map<int, wxWindow *> controls) {
    openDebugDialog = d;
    openControls = std::move(controls);
  }
  ~OpenGuard() {
    openDebugDialog = nullptr;
    openControls.clear();
  }
};

// The standard ids let wxDialog end the modal loop by itself, so no handler is bound here. okText
// changes only the label: a button reading "Apply" still makes ShowModal return wxID_OK.
wxSizer *buttonRow(wxDialog *dlg, const char *okText) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  auto *ok = new wxButton(dlg, wxID_OK, okText);
  ok->SetDefault();
  row->Add(ok, 0, wxALL, 4);
  row->Add(new wxButton(dlg, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  return row;
}

wxChoice *choiceOf(wxWindow *parent, int id, const std::vector<std::string> &items, const std::string &selected) {
  auto *c = new wxChoice(parent, id);
  for (const std::string &i : items) c->Append(wxs(i));
  // A text that is not among the items selects nothing, and GetStringSelection then gives an empty
  // string.
  c->SetStringSelection(wxs(selected));
  return c;
}

} // namespace

// Starts from conditionDialogDefaults at each call, not from what *answer holds. *answer is
// written only after OK; Cancel returns false and leaves it as it was.
bool ConditionDialogWindow::run(BreakCondition *answer) {
  wxDialog dlg(parent_, wxID_ANY, "Breakpoint condition");
  BreakCondition c = conditionDialogDefaults();
  auto *top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(&dlg, wxID_ANY, "Break at this line when:"), 0, wxALL, 6);
  auto *grid = new wxFlexGridSizer(2, 4, 4);
  grid->Add(new wxStaticText(&dlg, wxID_ANY, "Identifier, e.g.:"));
  grid->Add(new wxStaticText(&dlg, wxID_ANY, "i buy(product,3) a(k,s)"));
  auto *ident = new wxTextCtrl(&dlg, 1015, wxs(c.identifier), wxDefaultPosition, wxSize(200, -1));
  // Takes exactly five entries from kConditionOperators, so the array must hold at least that
  // many.
  std::vector<std::string> ops(kConditionOperators, kConditionOperators + 5);
  wxChoice *op = choiceOf(&dlg, 1463, ops, c.op);
  grid->Add(ident, 0, wxEXPAND);
  grid->Add(op);
  grid->Add(new wxStaticText(&dlg, wxID_ANY, "Value, e.g.:"));
  grid->Add(new wxStaticText(&dlg, wxID_ANY, "100 \"string_value\" true"));
  auto *value = new wxTextCtrl(&dlg, 1016, wxs(c.value), wxDefaultPosition, wxSize(200, -1));
  wxChoice *kind = choiceOf(&dlg, 1263, {kNumericComparison, kAlphabeticComparison}, c.kind);
  grid->Add(value, 0, wxEXPAND);
  grid->Add(kind);
  top->Add(grid, 0, wxALL, 6);
  top->Add(buttonRow(&dlg, "OK"), 0, wxALIGN_RIGHT | wxALL, 4);
  dlg.SetSizerAndFit(top);
  ident->SetFocus();
  OpenGuard open(&dlg, {{1015, ident}, {1016, value}, {1463, op}, {1263, kind}});
  if (dlg.ShowModal() != wxID_OK) return false;
  answer->identifier = utf8(ident->GetValue());
  answer->value = utf8(value->GetValue());
  answer->op = utf8(op->GetStringSelection());
  answer->kind = utf8(kind->GetStringSelection());
  return true;
}

// Works on a private copy, kept, loaded from the application's settings file. Cancel returns
// before anything is written, so neither the file nor *options changes.
bool runDebugOptionsDialog(wxWindow *parent, DebugOptions *options) {
  SettingsStore store(SettingsStore::keyFile(SettingsStore::kAppKey));
  store.load();
  DebugOptions kept;
  kept.load(store);   /* the defaults when the value cannot be read */
  wxDialog dlg(parent, wxID_ANY, "Debugging options");
  auto *top = new wxBoxSizer(wxVERTICAL);
  std::map<int, wxWindow *> controls;
  // Ties each control id to its option word; the loops that fill and read the controls go through
  // it, so a new control must be entered both here and in controls.
  std::map<int, DebugOptions::Word> wordOf;
  auto group = [&](const char *title) {
    auto *b = new wxStaticBoxSizer(wxVERTICAL, &dlg, title);
    top->Add(b, 0, wxEXPAND | wxALL, 4);
    return b;
  };
  // first starts a new radio group with wxRB_GROUP, and the following radios join it until the
  // next one that has the flag. That keeps the breakpoint kind and the output choice independent
  // of each other.
  auto radio = [&](wxStaticBoxSizer *in, int id, const char *text, DebugOptions::Word w, bool first) {
    auto *r = new wxRadioButton(in->GetStaticBox(), id, text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
    in->Add(r, 0, wxALL, 2);
    controls[id] = r;
    wordOf[id] = w;
  };
  wxStaticBoxSizer *breaks = group("Breakpoints");
  radio(breaks, 1453, "\"Hard\" breakpoints - wait for user to continue", DebugOptions::HardBreakpoints, true);
  radio(breaks, 1451, "\"Soft\" breakpoints - output watches, then continue", DebugOptions::SoftBreakpoints, false);
  wxStaticBoxSizer *stops = group("When debugger stops at a line:");
  radio(stops, 1448, "No output", DebugOptions::NoOutput, true);
  radio(stops, 1444, "Output line number", DebugOptions::OutputLineNumber, false);
  radio(stops, 1445, "Output line number + line content", DebugOptions::OutputLineContent, false);
  radio(stops, 1446, "Output line number + line content + expand identifiers", DebugOptions::ExpandIdentifiers,
        false);
  wxStaticBoxSizer *also = group("Also");
  auto *watches = new wxCheckBox(also->GetStaticBox(), 1459, "Output watches");
  also->Add(watches, 0, wxALL, 2);
  controls[1459] = watches;
  wordOf[1459] = DebugOptions::OutputWatches;
  top->Add(buttonRow(&dlg, "Apply"), 0, wxALIGN_RIGHT | wxALL, 4);
  dlg.SetSizerAndFit(top);
  for (auto &c : controls) {
    bool on = kept.on(wordOf[c.first]);
    // Switching a radio on clears the others of its group, so words that are off need no call. The
    // map runs in ascending id order: if the words of 1451 and 1453 were both set, 1453 would be
    // switched on last and stay.
    if (auto *r = dynamic_cast<wxRadioButton *>(c.second)) {
      if (on) r->SetValue(true);
    } else {
      static_cast<wxCheckBox *>(c.second)->SetValue(on);
    }
  }
  OpenGuard open(&dlg, controls);
  if (dlg.ShowModal() != wxID_OK) return false;
  for (auto &c : controls) {
    auto *r = dynamic_cast<wxRadioButton *>(c.second);
    // Each word with a control is rewritten as 0 or 1, which leaves one word set per radio group.
    // Words without a control keep the value that was loaded.
    bool on = r ? r->GetValue() : static_cast<wxCheckBox *>(c.second)->GetValue();
    kept.words[wordOf[c.first]] = on ? 1 : 0;
  }
  // The options go into the store first and the store then goes to its file; the other order would
  // write the old options.
  kept.save(store);
  store.save();
  *options = kept;
  return true;
}

// The point given for each control lies 8 pixels in from its left edge and halfway down, so a
// radio 1451 at 100,200 with height 20 that is on reads "1451:108,210:1". For a choice the last
// number is the selected index, -1 when there is none; a text field gives 0.
std::string debugDialogTestState() {
  if (!openDebugDialog) return std::string();
  std::ostringstream o;
  o << "debugdialog=" << utf8(openDebugDialog->GetTitle());
  for (auto &c : openControls) {
    wxRect r = c.second->GetScreenRect();
    int on = 0;
    if (auto *rb = dynamic_cast<wxRadioButton *>(c.second)) on = rb->GetValue();
    else if (auto *cb = dynamic_cast<wxCheckBox *>(c.second)) on = cb->GetValue();
    else if (auto *ch = dynamic_cast<wxChoice *>(c.second)) on = ch->GetSelection();
    o << " " << c.first << ":" << r.x + 8 << "," << r.y + r.height / 2 << ":" << on;
  }
  o << "\n";
  return o.str();
}

} // namespace qen
