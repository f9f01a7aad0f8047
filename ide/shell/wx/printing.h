/*
** Printing through the toolkit's printing framework: the page set-up of
** the session (File > Print Setup...), an editor's text printed in its
** colours (File > Print...: the toolkit's print dialog, which lists the
** printers there are and always offers printing to a PDF file), and the
** editor's text saved as an HTML page (File > Save As HTML...).
*/
#ifndef QEN_WX_PRINTING_H
#define QEN_WX_PRINTING_H

#include <wx/cmndata.h>
#include <wx/print.h>

#include <string>

class wxStyledTextCtrl;

namespace qen {

class EditorCtrl;

/* The paper and margins every print job of the session uses. */
wxPageSetupDialogData &pageSetupData();
/* File > Print Setup...: the toolkit's page set-up dialog on that data. */
void runPageSetup(wxWindow *parent);
/* Runs a printout through the print dialog; false when cancelled, and a
   box when printing failed. */
bool printWithDialog(wxWindow *parent, wxPrintout &printout);
/* File > Print...: the editor's whole text, paged by the editor control;
   the editor's "Print selected text...": its selection alone. */
void printEditor(wxWindow *parent, wxStyledTextCtrl *editor, const wxString &title, bool selectionOnly = false);
/* File > Save As HTML...: asks for the file (".htm"), then writes the page;
   false when cancelled or the file could not be written (after a box). */
bool saveEditorAsHtml(wxWindow *parent, EditorCtrl *editor, const std::string &title);

} // namespace qen

#endif
