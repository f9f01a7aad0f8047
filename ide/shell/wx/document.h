/*
** Documents of the IDE on the toolkit's document/view framework: every file
** is a QenDocument shown by one QenView, whose window is an editor control
** on a page of the frame's document notebook. The editor loads and writes
** the file itself; the document keeps the rules for asking before a close
** and for read-only files. QenDocManager refuses files with zero bytes.
*/
#ifndef QEN_WX_DOCUMENT_H
#define QEN_WX_DOCUMENT_H

#include <wx/docview.h>

namespace qen {

class EditorCtrl;

class QenDocument : public wxDocument {
public:
  bool OnSaveModified() override;
  bool IsModified() const override;
  void Modify(bool mod) override;
  bool OnCloseDocument() override;
  bool SaveAs() override;
  EditorCtrl *editor() const;

protected:
  bool DoOpenDocument(const wxString &file) override;
  bool DoSaveDocument(const wxString &file) override;

private:
  wxDECLARE_DYNAMIC_CLASS(QenDocument);
};

class QenView : public wxView {
public:
  bool OnCreate(wxDocument *doc, long flags) override;
  void OnDraw(wxDC *) override {}
  bool OnClose(bool deleteWindow) override;
  void OnChangeFilename() override;
  EditorCtrl *editor() const { return editor_; }
  void updateTitle();

private:
  EditorCtrl *editor_ = nullptr;
  wxDECLARE_DYNAMIC_CLASS(QenView);
};

/* Save As of any document: the file dialog with the IDE's list of file
   types, then the document saved under the chosen name, renamed and added
   to the recent files; false when cancelled or not saved. */
bool saveDocumentAs(wxDocument *doc);

class QenDocManager : public wxDocManager {
public:
  // initialised here, so that the file history is ours (10 entries)
  QenDocManager() : wxDocManager(0, false) { Initialize(); }
  wxDocument *CreateDocument(const wxString &path, long flags) override;
  /* a file of no template's extension opens in the editor's template, as text */
  wxDocTemplate *FindTemplateForPath(const wxString &path) override;
  wxFileHistory *OnCreateFileHistory() override;
};

} // namespace qen

#endif
