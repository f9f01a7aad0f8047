/*
** File > Send by Email: the composer started without a shell, its
** arguments a vector (send_mail.h).
*/
#include "send_mail_window.h"

#include <cstdlib>
#include <vector>

#include <wx/utils.h>

#include "desktop_open.h"
#include "editor.h"
#include "paths.h"
#include "send_mail.h"
#include "nls_strings.h"

namespace {
std::string onPath(const char *program) {
  return qen::findOnPath(program, qen::environmentText("PATH"));
}
std::string mailProgram() { return onPath(qen::kMailProgram); }

/* the program started asynchronously from its argument vector, no shell */
bool startProgram(const std::vector<std::string> &args) {
  // argv borrows the characters of args, which must stay unchanged until wxExecute returns; the
  // null pointer ends the list.
  std::vector<const char *> argv;
  for (const std::string &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // An asynchronous wxExecute gives the process id, or 0 when the start failed; a true result says
  // that the program was launched, not that it did its work.
  return wxExecute(argv.data(), wxEXEC_ASYNC) > 0;
}
}

// PATH is searched anew at each call, so the answer follows programs installed or removed
// meanwhile.
bool sendMailAvailable() { return !mailProgram().empty(); }

void sendDocumentByEmail(qen::EditorCtrl *ed, const std::function<void(const std::string &)> &errorBox) {
  if (!ed) return;
  std::string program = mailProgram();
  if (program.empty()) {
    errorBox(std::string("The mail program ") + qen::kMailProgram + " was not found (package xdg-utils).");
    return;
  }
  std::string attachment = ed->path();
  // The file itself is attached only when four things hold: it has a name, the path is absolute,
  // there are no unsaved edits, and it is still on disk. A document loaded and then deleted
  // elsewhere takes the copy branch.
  bool saved = !attachment.empty() && qen::isAbsolutePath(attachment) && !ed->GetModify() &&
               wxFileExists(wxString::FromUTF8(attachment.c_str()));
  if (!saved) {
    std::string name = attachment.empty() ? std::string("Untitled.vrl") : qen::fileNamePart(attachment);
    std::string error;
    attachment = qen::writeMailCopy(qen::temporaryDirectory(), name,
                                    std::string(ed->GetText().utf8_str()), &error);
    // An empty path means that the copy was not made; the reason is then in error.
    if (attachment.empty()) {
      errorBox(error);
      return;
    }
  }
  if (!startProgram(qen::sendMailArguments(program, attachment)))
    errorBox("The mail program " + program + " could not be started.");
}

void openDocumentationWebSite(const std::function<void(const std::string &)> &errorBox) {
  std::string program = onPath(qen::kOpenProgram);
  if (program.empty()) {
    errorBox(std::string("The program ") + qen::kOpenProgram + " was not found (package xdg-utils): " +
             qen::kDocumentationWebSite + " could not be opened.");
    return;
  }
  if (!startProgram(qen::openArguments(program, qen::kDocumentationWebSite)))
    errorBox("The program " + program + " could not be started.");
}
