#include "new_file.h"

#include <strings.h>

#include <wx/filedlg.h>

#include "documents.h"
#include "editor.h"
#include "editor_analysis.h"
#include "editor_assist.h"
#include "file_replace.h"
#include "main_frame.h"
#include "trnnls.h"
#include "nls_strings.h"

namespace qen {

namespace {

std::string lowerExt(const std::string &path) {
  size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string e = path.substr(dot);
  for (auto &c : e) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return e;
}

EditorCtrl *editorOf(MainFrame *frame, const std::string &path) {
  wxAuiNotebook *book = frame->docBook();
  for (size_t k = 0; k < book->GetPageCount(); ++k)
    if (auto *e = dynamic_cast<EditorCtrl *>(book->GetPage(k)))
      if (strcasecmp(e->path().c_str(), path.c_str()) == 0) return e;
  return nullptr;
}

} // namespace

std::string newFileText(NewFileKind kind, const std::string &path) {
  if (newFileAction(path) != NewFileAction::ModelTemplate) return std::string();
  const char *enc = TNLSgetencname(-1);
  std::string t = modelTemplate(kind == NewFileKind::GuiApplication ? kind : NewFileKind::Model,
                                enc ? enc : "UTF-8");
  std::string out;
  for (size_t i = 0; i < t.size(); ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out += t[i];
  return out;
}

static bool newFileAt(MainFrame *frame, NewFileKind kind, const std::string &path) {
  if (replaceFile(path, newFileText(kind, path)) != 0) {
    frame->showMessageBox("Could not create the file \"" + path + "\".", BoxError, ButtonsOk);
    return false;
  }
  if (EditorCtrl *open = editorOf(frame, path)) {
    // an open document of that path shows the new text
    open->SetText(toWx(newFileText(kind, path)));
    open->SetSavePoint();
    frame->showEditor(open);
  } else {
    wxDocument *doc = frame->GetDocumentManager()->CreateDocument(toWx(path), wxDOC_SILENT);
    // a new form file is saved at once, so that it holds its (empty) form
    // from the start, named with the form counter
    if (doc && newFileAction(path) == NewFileAction::FormEditor) doc->OnSaveDocument(doc->GetFilename());
  }
  // the analysis of the model edited before is no longer the active one's
  editorAnalysis().model = ModelAnalysis();
  editorAnalysis().analysedFile.clear();
  frame->documentsChanged();
  return true;
}

bool newFile(MainFrame *frame, NewFileKind kind) {
  std::string wildcard;
  for (const auto &f : newFileFilters(kind)) {
    if (!wildcard.empty()) wildcard += "|";
    wildcard += f.first + "|" + f.second;
  }
  wxFileDialog dlg(frame, "Name the file to be created", "", "", toWx(wildcard),
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return false;
  std::string path = fromWx(dlg.GetPath());
  if (path.empty()) return false;
  // a name without extension gets the default one
  if (lowerExt(path).empty()) path += newFileDefaultExtension(kind);
  return newFileAt(frame, kind, path);
}

bool insertProcedureSkeleton(MainFrame *frame, const std::string &target, const std::string &name) {
  EditorCtrl *e = editorOf(frame, target);
  if (e) {
    frame->showEditor(e);
  } else if (target == kCreateNewFileTarget) {
    if (!newFile(frame, NewFileKind::GuiApplication)) return false;
  } else {
    struct stat st;
    if (stat(FromNlsString(target).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      frame->GetDocumentManager()->CreateDocument(toWx(target), wxDOC_SILENT);
    else
    {
      wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
      frame->GetDocumentManager()->OnFileOpen(open);
    }
  }
  if (EditorCtrl *opened = editorOf(frame, target)) frame->showEditor(opened);
  e = editorOf(frame, target);
  if (!e) e = frame->activeEditor();
  if (!e) {
    frame->showMessageBox("MDIGetActive returned NULL", BoxError, ButtonsOk);
    return false;
  }
  // one edit of the editor: its undo takes it back, and it marks the model modified
  struct EditorText : EditableText {
    EditorCtrl *e;
    explicit EditorText(EditorCtrl *ed) : e(ed) {}
    std::string text() const override { return fromWx(e->GetText()); }
    bool crlfLineEnds() const override { return e->GetEOLMode() == wxSTC_EOL_CRLF; }
    void replaceRange(size_t offset, size_t length, const std::string &with) override {
      e->SetTargetStart(static_cast<int>(offset));
      e->SetTargetEnd(static_cast<int>(offset + length));
      e->ReplaceTargetRaw(with.data(), static_cast<int>(with.size()));
    }
    void gotoLine(int line) override { e->gotoLine(line); }
  } doc(e);
  if (insertSkeletonInto(doc, name) == SkeletonResult::NoEndModel) {
    frame->showMessageBox(kEndModelMissingText, BoxError, ButtonsOk);
    return false;
  }
  e->SetFocus();
  return true;
}

} // namespace qen
