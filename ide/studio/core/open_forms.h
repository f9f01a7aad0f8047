/*
 * The studio inside the IDE's main frame: the list of open forms (one form
 * editor for each open form file, one of them active), the form counter
 * that names new forms, the studio-switching flag with the rule of which
 * panes the active document shows, and how a form file is read when its
 * document opens.
 */
#ifndef QEN_STUDIO_OPEN_FORMS_H
#define QEN_STUDIO_OPEN_FORMS_H

#include <list>
#include <memory>
#include <string>

#include "form_editor.h"

namespace studio {

/* One open form file: its path, the number the frame handed out for it and
   its form editor. */
struct OpenForm {
    std::string path;
    unsigned number = 0;
    std::unique_ptr<FormEditor> editor;
    void *window = nullptr; /* the window layer's form window */
};

class OpenForms {
  public:
    static const int kMax = 100;
    /* the form counter: increased by one, the new value returned */
    unsigned nextFormNumber() { return ++formCounter_; }
    /* a new entry for the path, made active; null when the list is full */
    OpenForm *open(const std::string &path);
    /* by path, case ignored */
    OpenForm *find(const std::string &path) const;
    /* false (the active form stays) when the path is not in the list */
    bool activate(const std::string &path);
    /* the entry goes; the active form becomes the one before it, else the
       one after it, else none */
    void close(const std::string &path);
    OpenForm *active() const { return active_; }
    int count() const { return (int)forms_.size(); }

  private:
    std::list<std::unique_ptr<OpenForm>> forms_;
    OpenForm *active_ = nullptr;
    unsigned formCounter_ = 1; /* the first form is TAD_WINDOW_1 */
};

/* What the pane rule asks of the main frame. */
class StudioPaneSink {
  public:
    virtual ~StudioPaneSink() = default;
    /* true: close the run, info and explorer panes and show the palette and
       the property pane; false: the other way round */
    virtual void showStudioPanes(bool studio) = 0;
    /* the active form changed: the property pane, the group list and the
       viewport show it */
    virtual void showForm(OpenForm &form) = 0;
    /* a line for the "Build" list and the status */
    virtual void statusMessage(const std::string &text) = 0;
};

extern const char *const kResourceNotFound; /* "Resource not found in resource list." */

/* The studio-switching flag and the "form editor shown" flag. */
class StudioSwitch {
  public:
    explicit StudioSwitch(StudioPaneSink *sink) : sink_(sink) {}
    bool formEditorShown() const { return shown_; }
    /* set while a form is loaded or the panes are switched */
    bool switching() const { return switching_; }
    /* the property pane acts on an edit only when this holds */
    bool editsAllowed(const OpenForms &forms) const { return !switching_ && forms.active(); }

    /* The active document changed (path empty: no document). A model or
       other file, or a form while no form is open, shows the normal panes;
       a form file shows the studio's and makes its form the active one. */
    void documentActivated(const std::string &path, OpenForms &forms);

    /* sets the switching flag for its life */
    class Scope {
      public:
        explicit Scope(StudioSwitch &s) : s_(s), old_(s.switching_) { s.switching_ = true; }
        ~Scope() { s_.switching_ = old_; }

      private:
        StudioSwitch &s_;
        bool old_;
    };

  private:
    StudioPaneSink *sink_;
    bool shown_ = false, switching_ = false;
    void show(bool studio);
};

/* How a form file was read for its document. */
enum class FormOpen {
    Loaded, /* the file's form */
    Empty,  /* an empty file (a new form file): an empty form */
    Unreadable,
    NotAForm
};
/* Reads the file into the editor; an empty file gives the editor's empty
   form, not modified. */
FormOpen readFormForDocument(FormEditor &editor, const std::string &path);
/* The box text of a form file that cannot be opened in the studio. */
std::string formOpenError(FormOpen r, const std::string &path);

} // namespace studio

#endif
