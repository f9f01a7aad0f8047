/*
 * The studio's windows on wxWidgets: the palette, the form editor window
 * with one child window per designer object, the property pane on
 * wxPropertyGrid, the events dialog and the viewport. All logic is the
 * core's (form_editor.h, panes.h); these classes pass gestures in and
 * draw what the model holds. A StudioHost makes the three windows of one
 * form in the parents it is given: the program qen_studio lays them out in
 * a frame of its own, the IDE puts them into its docking panes and its
 * document notebook.
 */
#ifndef QEN_STUDIO_FRAME_H
#define QEN_STUDIO_FRAME_H

#include <wx/propgrid/propgrid.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

#include "form_editor.h"
#include "panes.h"

namespace studio {

class StudioHost;

/* Draws the likeness of a designer object into a device context whose
   origin is the object's top-left corner. */
void paintLikeness(wxDC &dc, const DesignerObject &o, bool current);

/* The form's outer window as it will open: a caption strip with the title
   and a sizing border around the design surface (FormPanel). Dragging the
   right or bottom border or the corner between them sizes the form; a click
   on the caption shows the form's properties, a double click its events. */
class FormFrameWindow : public wxPanel {
  public:
    FormFrameWindow(wxWindow *parent, StudioHost *studio);

  private:
    StudioHost *studio_;
    int sizing_ = 0; /* 1 right, 2 bottom, 3 both: the edges being dragged */
    wxPoint grab_;
    int grabWidth_ = 0, grabHeight_ = 0;
    int edgesAt(const wxPoint &p) const;
    void sizeToPointer(const wxPoint &p);
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
};

class DesignerWindow;

class FormPanel : public wxPanel {
  public:
    FormPanel(wxWindow *parent, StudioHost *studio);
    StudioHost *studio;
    /* An object's move or resize takes the mouse on the form, which does
       not move: every motion and the release come in form coordinates,
       exact however far the object's own window has moved meanwhile. */
    void beginObjectDrag(DesignerWindow *w);
    void endObjectDrag(DesignerWindow *w);
    /* An object's press (its time and screen point): the display sends a
       second press that comes while the form still has the mouse for the
       first one's drag (a busy studio) to the form, where it is the
       object's double click when it is soon enough, near enough and on
       the object. */
    void notePress(DesignerWindow *w, const wxMouseEvent &e);

  private:
    DesignerWindow *dragged_ = nullptr;
    wxWeakRef<wxWindow> pressed_;
    long pressedAt_ = 0;
    wxPoint pressedPoint_;
    DesignerWindow *secondPressOf(const wxMouseEvent &e) const;
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
    void onKeyUp(wxKeyEvent &);
};

class DesignerWindow : public wxWindow {
  public:
    DesignerWindow(FormPanel *form, DesignerObject *o);
    DesignerObject *object;
    /* the temporary border of a pressed bordered class: it moves the
       client area by one pixel, as the model's moves and resizes allow for */
    void setPressedBorder(bool on);
    /* a motion or the release of this object's drag, at a form point */
    void dragEvent(wxMouseEvent &e, const wxPoint &formPoint);
    void release(int x, int y);

  private:
    FormPanel *form_;
    int border_ = 0;
    /* the form point the drag last saw (its press or a motion): a release
       there moves nothing, as no motion came */
    wxPoint dragAt_;
    void moveTo(const wxPoint &formPoint, int x, int y);
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
    void onKeyUp(wxKeyEvent &);
    void onKillFocus(wxFocusEvent &);
    void onCaptureLost(wxMouseCaptureLostEvent &);
};

class PaletteItem : public wxPanel {
  public:
    PaletteItem(wxWindow *parent, StudioHost *studio, int code, int flag, const wxString &label);
    int code, flag;
    wxString label;

  private:
    StudioHost *studio_;
    wxTimer arming_;
    int pressX_ = -1, pressY_ = -1;
    bool armed_ = false, dragging_ = false;
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
    void onTimer(wxTimerEvent &);
    void showDropCursor(const wxPoint &screen);
};

class ViewportWindow : public wxWindow {
  public:
    ViewportWindow(wxWindow *parent, StudioHost *studio);
    Viewport map;
    void updateAndRedraw();

  private:
    StudioHost *studio_;
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
};

/* Sent to the form window's top-level window after every size change of
   the form window, with the form editor as client data: the receiver puts
   the form window back at its stored place and the form's size. */
wxDECLARE_EVENT(EVT_FORM_SIZED, wxCommandEvent);
constexpr int kFormSizedMessage = 40001;

class StudioHost : public wxEvtHandler, public FormSink {
  public:
    /* the windows of one form: the palette in paletteParent, the form pane
       in formParent, the property pane in propsParent */
    StudioHost(FormEditor &form, const std::string &formPath,
               const std::vector<std::string> &documents, wxWindow *paletteParent,
               wxWindow *formParent, wxWindow *propsParent);
    ~StudioHost() override;
    /* reads the form file (when it exists and readFile is set: else the
       form was read already), fills the panes and reports "ready"; 0, or
       the reader's result */
    int start(bool readFile = true);

    FormEditor &form;
    std::string formPath;
    std::vector<std::string> documents; /* the open model files */
    std::string statePath;              /* where writeState writes; empty: nowhere */
    wxScrolledWindow *paletteWindow = nullptr;
    wxScrolledWindow *sideWindow = nullptr; /* the property pane: grid, group controls, viewport */
    FormFrameWindow *formFrame = nullptr; /* the outer window around formPanel */
    FormPanel *formPanel = nullptr;        /* the design surface: the client area */
    wxWindow *formClip = nullptr;          /* the shown part of the surface */
    wxScrollBar *formScroll = nullptr;     /* scrolls a surface higher than its window */
    wxScrolledWindow *formPane = nullptr;
    int windowX = 10, windowY = 10; /* where the form window was last placed */
    wxCheckBox *snap = nullptr, *resize = nullptr;
    std::vector<PaletteItem *> palette;
    wxPropertyGrid *props = nullptr;
    ViewportWindow *viewport = nullptr;
    wxChoice *groupChoice = nullptr;
    wxButton *promoteButton = nullptr, *saveGroupButton = nullptr, *deleteGroupButton = nullptr;

    /* a palette drop at a screen point: made on the form's free surface only */
    bool takesDropAt(const wxPoint &screen) const;
    void dropAt(const wxPoint &screen, const std::string &dragText);
    /* the cursor of a palette drag under way: "copy", "nodrop", "" for none */
    std::string dropCursor;
    void runEventsDialog();
    /* writes the form file; false (after a box) when it cannot be written */
    virtual bool save();
    /* after an edit (with the state of the window tests) */
    void writeState(const char *event = nullptr);
    /* the form window moved (by the viewport) or sized: the stored place */
    void formMoved(int x, int y);
    void formSized();
    /* the handling of EVT_FORM_SIZED: the form window to its stored place
       and the form's size */
    void placeFormWindow();
    /* the frame at the stored place with the form's outer size, the design
       surface inside it */
    void layoutForm();
    /* the form's outer size from the sizing border (at least the frame) */
    void sizeForm(int width, int height);
    void fillGroups();
    void updateGroupButtons();
    /* the objects' windows drawn in their stacking order (containers under
       the controls placed on them): see restack in studio_frame.cpp */
    void restack();

    /* what the place of the studio does differently */
    virtual wxWindow *dialogParent();
    /* the IDE's message box over dialogParent(): kind and buttons as the shell's, the answer pressed */
    int messageBox(const std::string &text, int kind, int buttons);
    virtual void titleChanged() {}
    virtual void changed() {}
    /* false: property edits are not taken now (the panes are being switched) */
    virtual bool editsAllowed() { return true; }
    /* the event procedure goes into the target model: here into its file */
    virtual void bindProcedure(const std::string &target, const std::string &proc);
    /* the model files the events dialog offers */
    virtual std::vector<std::string> modelFiles() { return documents; }
    /* more lines for the window tests' state */
    virtual std::string extraState() { return std::string(); }
    /* false while another form is the one in front: the window tests'
       state is the front form's, which a hidden form's late events must
       not overwrite */
    virtual bool reportsState() { return true; }
    /* FormSink */
    void objectCreated(DesignerObject &o) override;
    void objectDestroyed(DesignerObject &o) override;
    void placeObject(DesignerObject &o) override;
    void setPressedBorder(DesignerObject &o, bool on) override;
    void invalidateForm(const Rect &r) override;
    void invalidateAll() override;
    void showProperties(bool formFlag) override;
    void status(const std::string &text) override;
    void focusEditor() override;
    void focusObject(DesignerObject &o) override;

  private:
    bool filling_ = false;
    std::string said_; /* the last text put in the status bar, for the test state */
    void say(const std::string &text);
    void renameObject(DesignerObject &o, const std::string &name);
    void renameGroup(StudioGroup &g, const std::string &name);
    bool nameAccepted(const std::string &name, bool taken, const char *empty, const char *takenBy, const char *row,
                      const std::string &kept);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); /* expires with the host */
    int paneHeight_ = -1;  /* the form pane's height the form window was laid out for */
    int formScrollY_ = 0;  /* how far the surface is scrolled up in its window */
    void scrollForm(int offset);
    void onPropertyChanged(wxPropertyGridEvent &);
    void applyOptions();
};

/* The program qen_studio's frame: the studio's windows side by side, the
   File menu (Save, Close). */
class StudioFrame : public wxFrame {
  public:
    StudioFrame(const std::string &formPath, const std::vector<std::string> &documents);
    ~StudioFrame() override;
    FormEditor form;
    std::unique_ptr<StudioHost> host;

  private:
    void onClose(wxCloseEvent &);
};

} // namespace studio

#endif
