/*
** The strategy editors of the matrix optimisation dialog over
** ide/run/core/strategy_editor.*: a styled text control that colours the
** optimizer's control names ("Special1"), shows a control's description
** when the mouse rests on its name, and takes names dropped on it; and the
** list box of all control names, from which a name is dragged as text.
*/
#ifndef QEN_RUN_WX_STRATEGY_EDITOR_CTRL_H
#define QEN_RUN_WX_STRATEGY_EDITOR_CTRL_H

#include <string>

#include <wx/listbox.h>
#include <wx/stc/stc.h>

#include "text_drops.h"

namespace qen {

class StrategyEditorCtrl : public wxStyledTextCtrl {
public:
  StrategyEditorCtrl(wxWindow *parent, wxWindowID id, const std::string &text);
  std::string text() const;
  /* the description shown now (empty: none), for the window tests */
  const std::string &shownTip() const { return shown_; }

private:
  void onStyleNeeded(wxStyledTextEvent &e);
  void onDwellStart(wxStyledTextEvent &e);
  void onEnter(wxMouseEvent &e);
  void onLeave(wxMouseEvent &e);
  void onCharAdded(wxStyledTextEvent &e);
  void hideTip();
  std::string shown_;
};

/* The control names, sorted; a press and any movement with the button
   held starts a drag of the selected name as text. */
class ControlNameList : public wxListBox {
public:
  ControlNameList(wxWindow *parent, wxWindowID id);

private:
  void onDown(wxMouseEvent &e);
  void onUp(wxMouseEvent &e);
  void onMove(wxMouseEvent &e);
  ListDragStart start_;   /* the press and movement that start a name's drag */
};

/* the description shown by the strategy editors now (the last one shown,
   empty when hidden): the window tests read it */
std::string strategyTipShown();

} // namespace qen

#endif
