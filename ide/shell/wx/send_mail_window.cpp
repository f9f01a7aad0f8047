/*
** File > Send by Email: the composer started without a shell, its
** arguments a vector (send_mail.h).
*/
#include "send_mail_window.h"

#include <cstdlib>
#include <vector>

#include <wx/utils.h>

#include "editor.h"
#include "paths.h"
#include "send_mail.h"

namespace {
std::string mailProgram() {
  const char *path = std::getenv("PATH");
  return qen::findOnPath(qen::kMailProgram, path ? path : "");
}
}

bool sendMailAvailable() { return !mailProgram().empty(); }

void sendDocumentByEmail(qen::EditorCtrl *ed, const std::function<void(const std::string &)> &errorBox) {
  if (!ed) return;
  std::string program = mailProgram();
  if (program.empty()) {
    errorBox(std::string("The mail program ") + qen::kMailProgram + " was not found (package xdg-utils).");
    return;
  }
  std::string attachment = ed->path();
  bool saved = !attachment.empty() && qen::isAbsolutePath(attachment) && !ed->GetModify() &&
               wxFileExists(wxString::FromUTF8(attachment.c_str()));
  if (!saved) {
    std::string name = attachment.empty() ? std::string("Untitled.vrl") : qen::fileNamePart(attachment);
    std::string error;
    attachment = qen::writeMailCopy(qen::temporaryDirectory(), name,
                                    std::string(ed->GetText().utf8_str()), &error);
    if (attachment.empty()) {
      errorBox(error);
      return;
    }
  }
  std::vector<std::string> args = qen::sendMailArguments(program, attachment);
  std::vector<const char *> argv;
  for (const std::string &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  if (wxExecute(argv.data(), wxEXEC_ASYNC) <= 0)
    errorBox("The mail program " + program + " could not be started.");
}
