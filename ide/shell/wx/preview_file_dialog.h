/*
** The file dialogs for data and matrix files: the toolkit's file dialog
** with a read-only preview of the selected file's first 16 KB below its
** file list (the core's filePreviewText), and the four shared dialogs the
** views and dialogs reuse.
*/
#ifndef QEN_WX_PREVIEW_FILE_DIALOG_H
#define QEN_WX_PREVIEW_FILE_DIALOG_H

#include <memory>
#include <string>

#include <wx/filedlg.h>

namespace qen {

class PreviewFileDialog : public wxFileDialog {
public:
  /* open or save, default extension (none: ""), initial file name, style
     flags, filter ("A|a|B|b||"), parent */
  PreviewFileDialog(bool open, const wxString &defaultExtension, const wxString &fileName, long style,
                    const wxString &filter, wxWindow *parent);
  const wxString &defaultExtension() const { return ext_; }

private:
  wxString ext_;
};

/* The shared dialogs, made by createDialogs in this order. */
struct BrowseFileDialogs {
  std::unique_ptr<PreviewFileDialog> plainOpen, modelSave, matrixOpen, directivesOpen;
  void createDialogs(wxWindow *parent);
};

/* The session's shared dialogs (File > Open, Save As, the matrix dialog's
   Browse...), made at their first use with the main window as parent. */
BrowseFileDialogs &sharedFileDialogs();
/* Shows a shared dialog with a title, a filter (empty: the dialog's own),
   a folder and a file name; the chosen path, empty when cancelled. The
   index of the chosen filter goes to *chosenFilter when asked. */
wxString chooseFile(PreviewFileDialog &dlg, const wxString &title, const wxString &filter, const wxString &dir,
                    const wxString &name, int *chosenFilter = nullptr);
/* What the preview of the dialog shown last shows (the window tests' state). */
const std::string &shownPreview();

} // namespace qen

#endif
