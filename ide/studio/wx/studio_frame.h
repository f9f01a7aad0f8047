/*
 * The studio's windows on wxWidgets: the palette, the form editor window
 * with one child window per designer object, the property pane on
 * wxPropertyGrid, the events dialog and the viewport. All logic is the
 * core's (form_editor.h, panes.h); these classes pass gestures in and
 * draw what the model holds.
 */
#ifndef QEN_STUDIO_FRAME_H
#define QEN_STUDIO_FRAME_H

#include <wx/propgrid/propgrid.h>
#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

#include "form_editor.h"
#include "panes.h"

namespace studio {

class StudioFrame;

/* Draws the likeness of a designer object into a device context whose
   origin is the object's top-left corner. */
void paintLikeness(wxDC &dc, const DesignerObject &o, bool current);

class FormPanel : public wxPanel {
  public:
    FormPanel(wxWindow *parent, StudioFrame *studio);
    StudioFrame *studio;

  private:
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
    void onKeyUp(wxKeyEvent &);
};

class DesignerWindow : public wxWindow {
  public:
    DesignerWindow(FormPanel *form, DesignerObject *o);
    DesignerObject *object;

  private:
    FormPanel *form_;
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
    void onKeyUp(wxKeyEvent &);
    void onKillFocus(wxFocusEvent &);
    void onCaptureLost(wxMouseCaptureLostEvent &);
    void release(int x, int y);
};

class PaletteItem : public wxPanel {
  public:
    PaletteItem(wxWindow *parent, StudioFrame *studio, int code, int flag, const wxString &label);
    int code, flag;
    wxString label;

  private:
    StudioFrame *studio_;
    wxTimer arming_;
    int pressX_ = -1, pressY_ = -1;
    bool armed_ = false, dragging_ = false;
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
    void onTimer(wxTimerEvent &);
};

class ViewportWindow : public wxWindow {
  public:
    ViewportWindow(wxWindow *parent, StudioFrame *studio);
    Viewport map;
    void updateAndRedraw();

  private:
    StudioFrame *studio_;
    void onPaint(wxPaintEvent &);
    void onMouse(wxMouseEvent &);
};

class StudioFrame : public wxFrame, public FormSink {
  public:
    StudioFrame(const std::string &formPath, const std::vector<std::string> &documents);
    ~StudioFrame() override;

    FormEditor form;
    std::string formPath;
    std::vector<std::string> documents; /* the open model files */
    FormPanel *formPanel = nullptr;
    wxScrolledWindow *formPane = nullptr;
    wxCheckBox *snap = nullptr, *resize = nullptr;
    std::vector<PaletteItem *> palette;
    wxPropertyGrid *props = nullptr;
    ViewportWindow *viewport = nullptr;
    wxChoice *groupChoice = nullptr;

    /* a palette drop at a screen point: made on the form's free surface only */
    void dropAt(const wxPoint &screen, const std::string &dragText);
    void runEventsDialog();
    bool save();
    void writeState(const char *event = nullptr);

    /* FormSink */
    void objectCreated(DesignerObject &o) override;
    void objectDestroyed(DesignerObject &o) override;
    void placeObject(DesignerObject &o) override;
    void invalidateForm(const Rect &r) override;
    void invalidateAll() override;
    void showProperties(bool formFlag) override;
    void status(const std::string &text) override;
    void focusEditor() override;
    void focusObject(DesignerObject &o) override;

  private:
    bool filling_ = false;
    void onPropertyChanged(wxPropertyGridEvent &);
    void onClose(wxCloseEvent &);
    void fillGroups();
    void applyOptions();
};

} // namespace studio

#endif
