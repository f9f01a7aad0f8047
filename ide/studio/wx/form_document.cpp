/*
 * Ties the form studio to the main frame's document system, so that a form file opens, saves,
 * renames and closes as a wxDocument. Opening goes from FormDocument to IdeStudio::openForm, which
 * enters the file in the open forms, builds a notebook page and an IdeHost, and puts the host's
 * palette and side windows into two books shared by the forms. The map from document to IdeForm is
 * the common state: the document, the view and the event functions look a form up there and treat
 * a missing entry as not open. Activating a document goes to StudioSwitch, which works on the
 * panes through the StudioPaneSink methods. Closing undoes the steps in an order that keeps the
 * host's references valid.
 */
#include "form_document.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/aui/aui.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>

#include "documents.h"
#include "open_forms.h"
#include "panes.h"
#include "shell/wx/document.h"
#include "shell/wx/editor.h"
#include "shell/wx/ids.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/new_file.h"
#include "studio_frame.h"
#include "nls_strings.h"

namespace studio {

// The document template creates both classes through their run-time class information, which these
// macros supply.
wxIMPLEMENT_DYNAMIC_CLASS(FormDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(FormView, wxView);

namespace {

// Strings on the studio's side are UTF-8; W and U convert at the border to wxWidgets.
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
std::string U(const wxString &s) { return std::string(s.utf8_str()); }
wxString paneOf(int id) { return wxString::Format("pane%d", id); }

class IdeHost;

/* One open form of the IDE: its entry in the open forms, its document, its
   page and the studio windows made for it. */
struct IdeForm {
    OpenForm *entry = nullptr;
    FormDocument *doc = nullptr;
    FormPage *page = nullptr;
    // Owned here, while the page belongs to its parent window. closeForm resets the host itself,
    // before the entry whose editor it uses is closed.
    std::unique_ptr<IdeHost> host;
};

/* The studio of the main frame: the open forms, the switching flag, the two
   studio panes (each a book with one page per open form). */
class IdeStudio : public StudioPaneSink {
  public:
    static IdeStudio &get()
    {
        static IdeStudio s;
        return s;
    }
    OpenForms forms;
    StudioSwitch sw{this};
    // A std::map keeps its elements in place as others come and go. Each IdeHost holds a reference
    // to its IdeForm, so a container that moves its elements would leave the hosts with dangling
    // references.
    std::map<FormDocument *, IdeForm> open;
    // Null until the first form is opened; studioDocumentActivated reads that as a studio not yet
    // in use.
    wxSimplebook *paletteBook = nullptr, *propsBook = nullptr;
    std::vector<int> hiddenPanes; /* the normal panes the studio's replaced */

    bool openForm(FormDocument *doc, const std::string &path);
    void closeForm(FormDocument *doc);
    IdeForm *formOf(const FormEditor *e);
    void showStudioPanes(bool studio) override;
    void showForm(OpenForm &form) override;
    void statusMessage(const std::string &text) override;

  private:
    bool makeBooks();
};

class IdeHost : public StudioHost {
  public:
    // f.entry must already be set, since the base class is built from its editor.
    IdeHost(IdeForm &f, const std::string &path, wxWindow *palette, wxWindow *page,
            wxWindow *props)
        : StudioHost(*f.entry->editor, path, {}, palette, page, props), form_(f)
    {
        /* the docking panes lay their contents out after they are shown:
           the window tests' state follows, written by the form in front only
           (the forms share the state file; a form behind is laid out too
           when another opens) */
        for (wxWindow *w : {(wxWindow *)paletteWindow, (wxWindow *)sideWindow, (wxWindow *)formPane})
            w->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
                // Skip lets the sizers do their layout. The test for the active form sits inside
                // the deferred call, so it goes by the form in front once the layout is done and
                // not at the moment of the event.
                e.Skip();
                if (!statePath.empty())
                    CallAfter([this] {
                        if (IdeStudio::get().forms.active() == form_.entry)
                            writeState("layout");
                    });
            });
    }
    wxWindow *dialogParent() override { return qen::MainFrame::get(); }
    void status(const std::string &text) override
    {
        qen::MainFrame::get()->SetStatusText(W(text), 0);
    }
    void changed() override { form_.doc->updateTitle(); }
    // Editing needs both the consent of the switch and this form being the active one, so a form
    // lying behind takes no edits.
    bool editsAllowed() override
    {
        IdeStudio &s = IdeStudio::get();
        return s.sw.editsAllowed(s.forms) && s.forms.active() == form_.entry;
    }
    bool save() override { return form_.doc->Save(); }
    std::vector<std::string> modelFiles() override
    {
        std::vector<std::string> files;
        wxAuiNotebook *book = qen::MainFrame::get()->docBook();
        for (size_t i = 0; i < book->GetPageCount(); i++)
            if (auto *e = dynamic_cast<qen::EditorCtrl *>(book->GetPage(i)))
                if (qen::isModelPath(e->path()))
                    files.push_back(e->path());
        return files;
    }
    /* the skeleton goes into the model's editor (opened first when it is not
       open); the document then in front is the target next time */
    void bindProcedure(const std::string &target, const std::string &proc) override
    {
        qen::MainFrame *frame = qen::MainFrame::get();
        qen::insertProcedureSkeleton(frame, target, proc);
        if (qen::EditorCtrl *e = frame->activeEditor())
            eventChoices().lastTarget = e->path();
    }
    bool reportsState() override
    {
        IdeStudio &s = IdeStudio::get();
        // With no form active any host may report; otherwise just the one whose path is the active
        // form's.
        return !s.forms.active() || s.forms.active()->path == form_.entry->path;
    }
    std::string extraState() override
    {
        IdeStudio &s = IdeStudio::get();
        std::string t = "studio_shown=" + std::to_string(s.sw.formEditorShown() ? 1 : 0) + "\n";
        t += "open_forms=" + std::to_string(s.forms.count()) + "\n";
        t += "active_form=" + (s.forms.active() ? s.forms.active()->path : std::string()) + "\n";
        t += "form_path=" + form_.entry->path + "\n";
        wxAuiNotebook *book = qen::MainFrame::get()->docBook();
        // While the form is still being opened its page is not in the notebook, and the tab line
        // is then left out.
        int page = book->GetPageIndex(form_.page);
        if (page != wxNOT_FOUND)
            t += "form_tab=" + U(book->GetPageText(page)) + "\n";
        wxRect r = form_.page->GetScreenRect();
        t += "form_page=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
             std::to_string(r.width) + "," + std::to_string(r.height) + "\n";
        return t;
    }

  private:
    IdeForm &form_;
};

bool IdeStudio::makeBooks()
{
    // Later calls return at once: the books are made a single time and shared by the forms opened
    // afterwards.
    if (paletteBook)
        return true;
    qen::MainFrame *frame = qen::MainFrame::get();
    wxAuiPaneInfo &pal = frame->panes().GetPane(paneOf(qen::ids::PanePalette));
    wxAuiPaneInfo &props = frame->panes().GetPane(paneOf(qen::ids::PaneProperties));
    // Both panes are checked before either book is made, so a failure leaves nothing half built
    // and the next open can try again.
    if (!pal.IsOk() || !props.IsOk() || !pal.window || !props.window)
        return false;
    auto fill = [](wxWindow *pane) {
        wxSimplebook *book = new wxSimplebook(pane, wxID_ANY);
        wxBoxSizer *s = new wxBoxSizer(wxVERTICAL);
        s->Add(book, 1, wxEXPAND);
        pane->SetSizer(s);
        return book;
    };
    paletteBook = fill(pal.window);
    propsBook = fill(props.window);
    /* room for the palette's items and the property grid */
    pal.BestSize(170, 640).MinSize(170, 200).FloatingSize(170, 640);
    props.BestSize(320, 700).MinSize(260, 200).FloatingSize(320, 700);
    return true;
}

bool IdeStudio::openForm(FormDocument *doc, const std::string &path)
{
    qen::MainFrame *frame = qen::MainFrame::get();
    // Lives until the function returns, so the switch is covered on the early returns as well.
    StudioSwitch::Scope loading(sw);
    if (forms.count() >= OpenForms::kMax) {
        frame->showMessageBox("At most 100 forms can be open in the studio.", qen::BoxError,
                              qen::ButtonsOk);
        return false;
    }
    if (!makeBooks())
        return false;
    {
        /* read once on its own first: a refused file takes no form number */
        FormEditor probe;
        FormOpen r = readFormForDocument(probe, path);
        if (r == FormOpen::Unreadable || r == FormOpen::NotAForm) {
            frame->showMessageBox(formOpenError(r, path), qen::BoxError, qen::ButtonsOk);
            return false;
        }
    }
    // Creates the map entry. The host's constructor reads f.entry and its windows need f.page as
    // parent, so both are filled in before the host is made.
    IdeForm &f = open[doc];
    f.doc = doc;
    f.entry = forms.open(path);
    wxAuiNotebook *book = frame->docBook();
    f.page = new FormPage(book, doc, path);
    // Hidden until AddPage below, or the bare panel would show over the notebook while the form is
    // loading.
    f.page->Hide();
    f.host.reset(new IdeHost(f, path, paletteBook, f.page, propsBook));
    wxBoxSizer *s = new wxBoxSizer(wxVERTICAL);
    s->Add(f.host->formPane, 1, wxEXPAND);
    f.page->SetSizer(s);
    // The second read fills the real editor, now that its windows exist. The file can change
    // between the two reads, so the result is checked again, and closeForm takes back what has
    // been built.
    FormOpen r = readFormForDocument(*f.entry->editor, path);
    if (r == FormOpen::Unreadable || r == FormOpen::NotAForm) {
        /* refused: an empty form saved over the file would lose it */
        frame->showMessageBox(formOpenError(r, path), qen::BoxError, qen::ButtonsOk);
        closeForm(doc);
        return false;
    }
    std::string state = qen::environmentText("QEN_TEST_STATE");
    // The state file is written just when the variable is set; a value of "out" gives
    // "out.studio".
    if (!state.empty())
        f.host->statePath = state + ".studio";
    // Added after the read has succeeded. closeForm copes with a refused form by testing whether
    // its windows are pages yet.
    paletteBook->AddPage(f.host->paletteWindow, W(path));
    propsBook->AddPage(f.host->sideWindow, W(path));
    f.host->start(false);
    book->AddPage(f.page, wxFileName(W(path)).GetFullName(), true);
    if (wxView *v = doc->GetFirstView())
        v->Activate(true);
    frame->documentsChanged();
    return true;
}

void IdeStudio::closeForm(FormDocument *doc)
{
    auto it = open.find(doc);
    // A document that is not in the map, such as one refused before its entry was made, needs no
    // clean-up, so closing it again does nothing.
    if (it == open.end())
        return;
    IdeForm &f = it->second;
    StudioSwitch::Scope closing(sw);
    // Detached first, so that the editor has no sink to call while the windows are being taken
    // down.
    f.entry->editor->setSink(nullptr);
    qen::MainFrame *frame = qen::MainFrame::get();
    if (frame) {
        wxAuiNotebook *book = frame->docBook();
        int page = book->GetPageIndex(f.page);
        // DeletePage removes the tab and destroys the window. A page that never got into the
        // notebook has to be destroyed directly.
        if (page != wxNOT_FOUND)
            book->DeletePage(page);
        else
            f.page->Destroy();
    }
    /* the two pane pages (not yet pages when the file was refused) */
    for (wxWindow *w : {(wxWindow *)f.host->paletteWindow, (wxWindow *)f.host->sideWindow}) {
        wxSimplebook *b = w == f.host->paletteWindow ? paletteBook : propsBook;
        int i = b ? b->FindPage(w) : wxNOT_FOUND;
        if (i != wxNOT_FOUND)
            b->DeletePage(i);
        else
            w->Destroy();
    }
    // Copied because forms.close ends the entry that holds the string. The host goes before the
    // entry, as it refers to the entry's editor, and the map element goes last, as f refers into
    // it.
    std::string path = f.entry->path;
    f.host.reset();
    forms.close(path);
    open.erase(it);
}

// Compares addresses without following e, so a pointer to an editor already closed simply finds
// nothing.
IdeForm *IdeStudio::formOf(const FormEditor *e)
{
    for (auto &o : open)
        if (o.second.entry->editor.get() == e)
            return &o.second;
    return nullptr;
}

void IdeStudio::showStudioPanes(bool studio)
{
    qen::MainFrame *frame = qen::MainFrame::get();
    wxAuiManager &mgr = frame->panes();
    const int normal[] = {qen::ids::PaneRun, qen::ids::PaneEntity, qen::ids::PaneInfo};
    if (studio) {
        // Records just the panes that were showing, so that leaving the studio brings back the
        // same set and does not open one the user had closed.
        hiddenPanes.clear();
        for (int id : normal)
            if (frame->paneShown(id)) {
                hiddenPanes.push_back(id);
                frame->showPane(id, false);
            }
    } else {
        for (int id : hiddenPanes)
            frame->showPane(id, true);
        hiddenPanes.clear();
    }
    mgr.GetPane(paneOf(qen::ids::PanePalette)).Show(studio);
    mgr.GetPane(paneOf(qen::ids::PaneProperties)).Show(studio);
    // Show only marks the pane; the docking manager rearranges the frame on Update.
    mgr.Update();
    /* the window tests' state says so once the switch is done */
    for (auto &o : open)
        if (o.second.entry == forms.active()) {
            StudioHost *h = o.second.host.get();
            h->CallAfter([h] { h->writeState("panes"); });
        }
}

void IdeStudio::showForm(OpenForm &form)
{
    for (auto &o : open) {
        if (o.second.entry != &form)
            continue;
        StudioHost &h = *o.second.host;
        // Pages are found by window and not by a common index. ChangeSelection switches without
        // sending page-changed events.
        for (wxSimplebook *b : {paletteBook, propsBook})
            for (size_t i = 0; i < b->GetPageCount(); i++)
                if (b->GetPage(i) == h.paletteWindow || b->GetPage(i) == h.sideWindow)
                    b->ChangeSelection(i);
        h.fillGroups();
        /* a form brought forward keeps its current object: the first press
           on an object of a form just opened brings the form forward after
           the press made the object current */
        h.showProperties(h.form.current == nullptr);
        h.placeFormWindow();
        h.writeState("shown");
        return;
    }
}

void IdeStudio::statusMessage(const std::string &text)
{
    qen::MainFrame *frame = qen::MainFrame::get();
    frame->writeBuildMessage(text);
    frame->SetStatusText(W(text), 0);
}

} // namespace

FormPage::FormPage(wxWindow *parent, FormDocument *doc, const std::string &p)
    : wxPanel(parent, wxID_ANY), document(doc), path(p)
{
}

FormEditor *FormDocument::editor() const
{
    // Null when the form is not open, which the callers have to check. The cast is needed because
    // the map is keyed by a non-const pointer, and the lookup changes nothing.
    auto &open = IdeStudio::get().open;
    auto it = open.find(const_cast<FormDocument *>(this));
    return it == open.end() ? nullptr : it->second.entry->editor.get();
}

// The editor's own flag decides, not the one wxDocument keeps; a document without an open form
// counts as unmodified.
bool FormDocument::IsModified() const
{
    FormEditor *e = editor();
    return e ? e->modified() : false;
}

void FormDocument::Modify(bool mod)
{
    wxDocument::Modify(mod);
    updateTitle();
}

void FormDocument::updateTitle()
{
    qen::MainFrame *frame = qen::MainFrame::get();
    auto &open = IdeStudio::get().open;
    auto it = open.find(this);
    if (!frame || it == open.end())
        return;
    int page = frame->docBook()->GetPageIndex(it->second.page);
    if (page == wxNOT_FOUND)
        return;
    wxString t = GetUserReadableName();
    if (IsModified())
        t += " *";
    // Runs on each change of the form, so the tab and the document list are touched just when the
    // text differs, as when the star appears or goes.
    if (frame->docBook()->GetPageText(page) != t) {
        frame->docBook()->SetPageText(page, t);
        frame->documentsChanged();
    }
}

// False stops the closing. After Yes that depends on Save, so a form that could not be written
// stays open; Cancel also keeps it, while No lets the changes go.
bool FormDocument::OnSaveModified()
{
    if (!IsModified())
        return true;
    std::string q = "Save document \"" + U(GetFilename()) + "\" ?";
    switch (qen::MainFrame::get()->showMessageBox(q, qen::BoxQuestion, qen::ButtonsYesNoCancel)) {
    case qen::AnswerYes:
        return Save();
    case qen::AnswerNo:
        return true;
    default:
        return false;
    }
}

bool FormDocument::SaveAs() { return qen::saveDocumentAs(this); }

bool FormDocument::OnCloseDocument()
{
    // The form's windows and entry are taken down whatever the base class returns, and its result
    // is passed on. The frame is tested because it may already be gone at shutdown.
    bool ok = wxDocument::OnCloseDocument();
    IdeStudio::get().closeForm(this);
    if (qen::MainFrame *frame = qen::MainFrame::get())
        frame->documentsChanged();
    return ok;
}

bool FormDocument::DoOpenDocument(const wxString &file)
{
    return IdeStudio::get().openForm(this, U(file));
}

bool FormDocument::DoSaveDocument(const wxString &file)
{
    IdeStudio &s = IdeStudio::get();
    auto it = s.open.find(this);
    if (it == s.open.end())
        return false;
    IdeForm &f = it->second;
    // Zero means written. On failure the paths below stay as they were and the document is not
    // reported as saved.
    if (f.entry->editor->saveFormFile(U(file)) != 0) {
        qen::MainFrame::get()->showMessageBox(
            "The file \"" + U(file) + "\" could not be written.", qen::BoxError, qen::ButtonsOk);
        return false;
    }
    /* saved under another name: the open form is that file now */
    f.entry->path = U(file);
    // Entry, host and page each hold the path and must agree: closeForm closes the entry by it,
    // and reportsState compares it with the active form's.
    f.host->formPath = f.entry->path;
    f.page->path = f.entry->path;
    f.host->showProperties(f.entry->editor->current == nullptr);
    f.host->writeState("saved");
    return true;
}

bool FormView::OnCreate(wxDocument *doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    // The views share the main frame instead of having one each, which is why OnClose deactivates
    // the view but destroys no frame.
    SetFrame(qen::MainFrame::get());
    return true;
}

bool FormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    return true;
}

void FormView::OnActivateView(bool activate, wxView *, wxView *)
{
    /* a form brought forward (opened again, say) shows its page */
    auto *d = dynamic_cast<FormDocument *>(GetDocument());
    auto &open = IdeStudio::get().open;
    auto it = d ? open.find(d) : open.end();
    qen::MainFrame *frame = qen::MainFrame::get();
    if (!activate || it == open.end() || !frame)
        return;
    int page = frame->docBook()->GetPageIndex(it->second.page);
    // Selecting a notebook page sends page events, so a page already in front is left alone to
    // avoid a needless round of activation.
    if (page != wxNOT_FOUND && frame->docBook()->GetSelection() != page)
        frame->docBook()->SetSelection(page);
}

void FormView::OnChangeFilename()
{
    auto *d = dynamic_cast<FormDocument *>(GetDocument());
    if (!d)
        return;
    /* renamed (by the project tree, say): the open form is that file now */
    auto &open = IdeStudio::get().open;
    auto it = open.find(d);
    // An empty name is passed over, so the open form keeps its last path.
    if (it != open.end() && !d->GetFilename().empty()) {
        IdeForm &f = it->second;
        f.entry->path = U(d->GetFilename());
        f.host->formPath = f.entry->path;
        f.page->path = f.entry->path;
    }
    d->updateTitle();
}

namespace {
/* the extension is compared without case: "FORM.RSC" is a form file too */
class FormTemplate : public wxDocTemplate {
  public:
    using wxDocTemplate::wxDocTemplate;
    bool FileMatchesTemplate(const wxString &path) override
    {
        return qen::documentKind(U(path)) == qen::DocumentKind::Form;
    }
};
} // namespace

void addFormTemplate(wxDocManager *manager)
{
    // Not a leak: the constructor registers the template with the manager, which deletes it.
    new FormTemplate(manager, "Resource Files", "*.rsc", "", "rsc", "FormDocument",
                     "Tarnel-QEN Form", wxCLASSINFO(FormDocument), wxCLASSINFO(FormView));
}

void bindFormSized(wxWindow *frame)
{
    frame->Bind(EVT_FORM_SIZED, [](wxCommandEvent &e) { studioFormSized(e); });
}

FormPage *formPageOf(wxWindow *page) { return dynamic_cast<FormPage *>(page); }

void studioDocumentActivated(const std::string &path)
{
    IdeStudio &s = IdeStudio::get();
    if (!s.paletteBook && s.forms.count() == 0)
        return; /* the studio was never used */
    s.sw.documentActivated(path, s.forms);
}

void studioFormSized(wxCommandEvent &e)
{
    // The client data may name an editor closed since the event was queued. formOf compares it
    // with the open ones without using it, so such an event is dropped.
    IdeForm *f = IdeStudio::get().formOf(static_cast<FormEditor *>(e.GetClientData()));
    if (f && f->host)
        f->host->placeFormWindow();
}

} // namespace studio
