#include "document.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <wx/aui/auibook.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "editor.h"
#include "editor_assist.h"
#include "editor_settings.h"
#include "file_filters.h"
#include "file_replace.h"
#include "paths.h"
#include "preview_file_dialog.h"
#include "ids.h"
#include "main_frame.h"
#include "startup.h"
#include "run/wx/breakpoint_file.h"

namespace qen {

wxIMPLEMENT_DYNAMIC_CLASS(QenDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(QenView, wxView);

EditorCtrl *QenDocument::editor() const {
  auto *v = dynamic_cast<QenView *>(GetFirstView());
  return v ? v->editor() : nullptr;
}

bool QenDocument::IsModified() const {
  EditorCtrl *e = editor();
  return e ? e->GetModify() : wxDocument::IsModified();
}

void QenDocument::Modify(bool mod) {
  wxDocument::Modify(mod);
  if (EditorCtrl *e = editor())
    if (!mod) e->SetSavePoint();
}

bool QenDocument::OnSaveModified() {
  if (!IsModified()) return true;
  std::string q = "Save document \"" + fromWx(GetFilename()) + "\" ?";
  switch (MainFrame::get()->showMessageBox(q, BoxQuestion, ButtonsYesNoCancel)) {
  case AnswerYes: return Save();
  case AnswerNo: return true;  // not saved now: still modified, asked about again at the next save or close
  default: return false;
  }
}

bool QenDocument::OnCloseDocument() {
  MainFrame *f = MainFrame::get();
  if (f && f->refuseCloseDuringRun()) return false;
  // the tab table forgets the document before its editor window goes; the
  // tabs are rebuilt once the view has closed (documentsChanged)
  if (f && editor()) f->documentTable().remove(editor()->path());
  return wxDocument::OnCloseDocument();
}

bool QenDocument::DoOpenDocument(const wxString &file) {
  EditorCtrl *e = editor();
  wxFile f;
  if (!e || !f.Open(file, wxFile::read)) return false;
  wxFileOffset len = f.Length();
  std::string bytes(len > 0 ? static_cast<size_t>(len) : 0, '\0');
  if (len > 0 && f.Read(&bytes[0], bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
  e->ClearAll();
  e->AddTextRaw(bytes.data(), static_cast<int>(bytes.size()));
  e->EmptyUndoBuffer();
  e->SetSavePoint();
  e->GotoPos(0);
  e->setPath(fromWx(file));
  std::string lost = restoreDebuggerFile(e);
  if (!lost.empty()) MainFrame::get()->showMessageBox(lost, BoxWarning, ButtonsOk);
  MainFrame::get()->noteSelection(e, true);
  if (!wxFileName::IsFileWritable(file)) {
    // a read-only file opens read-only and its title starts with "!"
    e->SetReadOnly(true);
    SetTitle("!" + wxFileName(file).GetFullName());
  }
  return true;
}

bool QenDocument::SaveAs() { return saveDocumentAs(this); }

bool saveDocumentAs(wxDocument *doc) {
  std::vector<FileFilter> filters = fileFilters(false);
  wxString dir = wxPathOnly(doc->GetFilename());
  if (dir.empty()) dir = doc->GetDocumentManager()->GetLastDirectory();
  int chosen = -1;
  wxString path = chooseFile(*sharedFileDialogs().modelSave, "Save As", toWx(wildcardOf(filters)), dir,
                             wxFileNameFromPath(doc->GetFilename()), &chosen);
  if (path.empty()) return false;
  if (wxFileName(path).GetExt().empty() && chosen >= 0 && size_t(chosen) < filters.size()) {
    std::string ext = filterExtension(filters[size_t(chosen)]);
    if (!ext.empty()) path += "." + toWx(ext);
  }
  if (!doc->OnSaveDocument(path)) return false;
  doc->SetTitle(wxFileNameFromPath(path));
  doc->SetFilename(path, true);
  if (wxDocTemplate *t = doc->GetDocumentTemplate())
    if (t->FileMatchesTemplate(path)) doc->GetDocumentManager()->AddFileToHistory(path);
  return true;
}

bool QenDocument::DoSaveDocument(const wxString &file) {
  EditorCtrl *e = editor();
  if (!e) return false;
  if (e->GetReadOnly()) {
    MainFrame::get()->showMessageBox("Document is read only", BoxWarning, ButtonsOk);
    return false;
  }
  if (wxFileExists(file) && !wxFileName::IsFileWritable(file)) {
    MainFrame::get()->showMessageBox("Document is Read-Only", BoxWarning, ButtonsOk);
    return false;
  }
  // the editor's knowledge of the model follows what is saved
  analyseBeforeSave(e);
  wxCharBuffer raw = e->GetTextRaw();
  // the safe replace: a failed write keeps the old file, a link is followed,
  // the file keeps its permissions, and a FIFO or device is written in place.
  // The full path keeps the save right after another compile moved the
  // current directory.
  if (replaceFile(fullPath(fromWx(file)), std::string(raw.data(), raw.length())) != 0) {
    MainFrame::get()->showMessageBox("The file \"" + fromWx(file) + "\" could not be written.",
                                     BoxError, ButtonsOk);
    return false;
  }
  e->setPath(fromWx(file));
  e->SetSavePoint();
  return true;
}

bool QenView::OnCreate(wxDocument *doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  MainFrame *frame = MainFrame::get();
  SetFrame(frame);
  // a model is coloured as one; a file whose extension names another language
  // in that one; other files are plain text
  bool model = documentKind(fromWx(doc->GetFilename())) == DocumentKind::Model || doc->GetFilename().empty();
  std::string language = model ? "Vorla" : "";
  const Lexer *lexer = model ? frame->vorlaLexer() : lexerByExtension(fromWx(doc->GetFilename()), &language);
  editor_ = new EditorCtrl(frame->docBook(), lexer);
  editor_->setLanguageName(language);
  applyEditorSettings(editor_);
  frame->docBook()->AddPage(editor_, doc->GetUserReadableName(), true);
  // (skipped on: the editor itself clears its highlighted line then)
  editor_->Bind(wxEVT_STC_SAVEPOINTLEFT, [this](wxStyledTextEvent &e) { updateTitle(); e.Skip(); });
  editor_->Bind(wxEVT_STC_SAVEPOINTREACHED, [this](wxStyledTextEvent &e) { updateTitle(); e.Skip(); });
  editor_->Bind(wxEVT_KILL_FOCUS, [](wxFocusEvent &e) {
    if (MainFrame *f = MainFrame::get()) f->noteEditorLeft();
    e.Skip();
  });
  editor_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &e) {
    Activate(true);
    e.Skip();
  });
  editor_->Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent &e) {
    if (editor_ && (e.GetUpdated() & wxSTC_UPDATE_SELECTION)) {
      MainFrame::get()->noteSelection(editor_, false);
      // this can come while the control paints: the status bar is redrawn later
      MainFrame::get()->CallAfter(&MainFrame::updateStatus);
    }
    e.Skip();
  });
  Activate(true);
  frame->documentsChanged();
  return true;
}

// The frame's caption follows the active document (MainFrame::documentsChanged).
void QenView::OnChangeFilename() {
  if (editor_) editor_->setPath(fromWx(GetDocument()->GetFilename()));
  updateTitle();
}

// The tab shows the document's title with " *" while it is modified.
void QenView::updateTitle() {
  if (!editor_) return;
  MainFrame *frame = MainFrame::get();
  int page = frame->docBook()->GetPageIndex(editor_);
  if (page == wxNOT_FOUND) return;
  wxString t = GetDocument()->GetUserReadableName();
  if (editor_->GetModify()) t += " *";
  frame->docBook()->SetPageText(page, t);
  frame->documentsChanged();
}

bool QenView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  Activate(false);
  if (deleteWindow && editor_) {
    MainFrame *frame = MainFrame::get();
    int page = frame->docBook()->GetPageIndex(editor_);
    EditorCtrl *e = editor_;
    keepEditorOptions(e);
    writeDebuggerFile(e);
    editor_ = nullptr;
    if (page != wxNOT_FOUND) frame->docBook()->DeletePage(page);
    else e->Destroy();
    frame->documentsChanged();
  }
  return true;
}

wxDocument *QenDocManager::CreateDocument(const wxString &path, long flags) {
  if (!(flags & wxDOC_NEW) && !path.empty()) {
    if (!wxFileExists(path)) {
      MainFrame::get()->showMessageBox("File '" + fromWx(path) + "' could not be opened: No such file or directory.", BoxError,
                                       ButtonsOk);
      return nullptr;
    }
    std::string refused = checkDocumentFile(fromWx(path));
    if (!refused.empty()) {
      MainFrame::get()->showMessageBox(refused, BoxError, ButtonsOk);
      return nullptr;
    }
    // a document keeps its place when a run changes the current directory
    wxString full = toWx(fullPath(fromWx(path)));
    if (full != path) return CreateDocument(full, flags);
    // a document already open is brought forward instead of opened twice
    wxDocVector docs = GetDocumentsVector();
    for (wxDocument *d : docs) {
      if (wxFileName(d->GetFilename()).SameAs(wxFileName(path))) {
        if (wxView *v = d->GetFirstView()) {
          v->Activate(true);
          if (auto *qv = dynamic_cast<QenView *>(v)) MainFrame::get()->showEditor(qv->editor());
        }
        return d;
      }
    }
  }
  return wxDocManager::CreateDocument(path, flags);
}

wxDocTemplate *QenDocManager::FindTemplateForPath(const wxString &path) {
  if (wxDocTemplate *t = wxDocManager::FindTemplateForPath(path)) return t;
  for (wxDocTemplate *t : GetTemplatesVector())
    if (t->GetViewClassInfo() == wxCLASSINFO(QenView)) return t;
  return nullptr;
}

wxFileHistory *QenDocManager::OnCreateFileHistory() {
  return new wxFileHistory(10, ids::RecentFirst);
}

} // namespace qen
