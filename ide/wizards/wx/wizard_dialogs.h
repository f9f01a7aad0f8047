/*
** The windows of the code wizards: the model wizard ("Vorla assistant /
** scratch pad", modeless, hidden rather than closed, its twelve pages kept
** until the IDE exits) and the module wizard (modal). Every choice goes
** into the page states of ide/wizards/core, which generate the texts; these
** classes only show them. WizardDriver takes the Wizards menu's commands
** from the main frame.
*/
#ifndef QEN_WIZARDS_WX_WIZARD_DIALOGS_H
#define QEN_WIZARDS_WX_WIZARD_DIALOGS_H

#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/window.h>

class wxUpdateUIEvent;

namespace qen {

class MainFrame;

class WizardDriver {
public:
  explicit WizardDriver(MainFrame *frame);
  ~WizardDriver();
  /* the wizard commands (their window ids) */
  static bool handles(int id);
  bool command(int id);
  bool updateUi(wxUpdateUIEvent &e);
  /* the state the window tests read: shown windows, step, preview, and the
     screen rectangles of the named controls */
  std::string testState() const;

  struct Impl;

private:
  bool commandsEnabled() const;
  std::unique_ptr<Impl> d_;
};

} // namespace qen

#endif
