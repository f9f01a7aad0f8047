/*
 * The studio inside the IDE: a form file (".rsc") is a document of its own
 * kind. Its page in the document notebook is the form pane with the form
 * window; the palette and the property pane are the contents of two docking
 * panes of the main frame, shown while a form document is active. The
 * rules (the open forms, the switching flag, the panes of the active
 * document, reading the file) are the core's (open_forms.h).
 */
#ifndef QEN_STUDIO_FORM_DOCUMENT_H
#define QEN_STUDIO_FORM_DOCUMENT_H

#include <string>

#include <wx/docview.h>
#include <wx/panel.h>

class wxCommandEvent;

namespace studio {

class FormDocument;
class FormEditor;

/* The page of a form document in the document notebook. */
class FormPage : public wxPanel {
  public:
    FormPage(wxWindow *parent, FormDocument *doc, const std::string &path);
    FormDocument *document;
    std::string path; /* the form file's */
};

class FormDocument : public wxDocument {
  public:
    bool IsModified() const override;
    void Modify(bool mod) override;
    bool OnSaveModified() override;
    bool OnCloseDocument() override;
    /* with the IDE's list of file types, as any document */
    bool SaveAs() override;
    FormEditor *editor() const;
    /* the tab shows the title with " *" while the form is modified */
    void updateTitle();

  protected:
    bool DoOpenDocument(const wxString &file) override;
    bool DoSaveDocument(const wxString &file) override;

  private:
    wxDECLARE_DYNAMIC_CLASS(FormDocument);
};

class FormView : public wxView {
  public:
    bool OnCreate(wxDocument *doc, long flags) override;
    void OnDraw(wxDC *) override {}
    bool OnClose(bool deleteWindow) override;
    void OnChangeFilename() override;
    void OnActivateView(bool activate, wxView *active, wxView *deactive) override;

  private:
    wxDECLARE_DYNAMIC_CLASS(FormView);
};

/* the document template of form files, registered at start-up */
void addFormTemplate(wxDocManager *manager);
/* the form page a notebook page is, or null */
FormPage *formPageOf(wxWindow *page);
/* the active document changed (path empty: none): the panes follow it */
void studioDocumentActivated(const std::string &path);
/* the main frame's handling of the form window's size message
   (EVT_FORM_SIZED, studio_frame.h) */
void studioFormSized(wxCommandEvent &e);
/* binds that handling to the main frame */
void bindFormSized(wxWindow *frame);

} // namespace studio

#endif
