/*
 * The model of one form being designed: the form's own properties, the
 * list of designer objects (its order is the stacking and the file order),
 * the current object, the selection with its frame, the rubber band, the
 * groups and the counters that name objects. Mouse and keyboard editing of
 * the objects (press, move, resize, release, Ctrl clicks, deletion) works
 * on this model; the window layer passes the gestures in and reacts
 * through FormSink.
 */
#ifndef QEN_STUDIO_FORM_EDITOR_H
#define QEN_STUDIO_FORM_EDITOR_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designer.h"

namespace studio {

/* What the model asks of the windows. Every call is on the GUI thread. */
class FormSink {
  public:
    virtual ~FormSink() = default;
    virtual void objectCreated(DesignerObject &) {}
    virtual void objectDestroyed(DesignerObject &) {}
    /* move the object's window to its geometry (z-order by class) */
    virtual void placeObject(DesignerObject &) {}
    virtual void setPressedBorder(DesignerObject &, bool) {}
    virtual void invalidateForm(const Rect &) {}
    virtual void invalidateAll() {}
    virtual void showProperties(bool form) { (void)form; }
    virtual void status(const std::string &) {}
    virtual void focusEditor() {}
    virtual void focusObject(DesignerObject &) {}
};

struct StudioGroup {
    std::vector<DesignerObject *> members;
    int id = -1;
    int left = 0, top = 0, width = 0, height = 0;
    int visible = -1; /* 1 on, 0 off, -1 not set */
    int enabled = -1;
    bool editorVisible = true;
    std::string name;

    void addMember(DesignerObject *o) { members.push_back(o); }
    void removeMember(DesignerObject *o);
    /* the bounding box from the members and their visible/enabled settings */
    void apply();
};

/* The editing options of the toolbar. */
struct EditOptions {
    bool snapToGrid = false;
    bool resizeToGrid = false;
};

class FormEditor {
  public:
    explicit FormEditor(unsigned formNumber = 1, FormSink *sink = nullptr);
    ~FormEditor();
    FormEditor(const FormEditor &) = delete;
    FormEditor &operator=(const FormEditor &) = delete;

    void setSink(FormSink *s) { sink_ = s ? s : &none_; }

    /* the form */
    int formWidth = 500, formHeight = 500, formX = 0, formY = 0;
    std::string title, name;
    int gridSize = 10;
    /* the client area objects are kept inside (the window's; the form size
       until the window layer sets it) */
    int clientWidth = 500, clientHeight = 500;
    std::string log; /* the studio log: "Removed all.", "  Added: ", "  Removed: " */
    EditOptions options;

    /* objects */
    const std::vector<std::unique_ptr<DesignerObject>> &objects() const { return objects_; }
    DesignerObject *current = nullptr;
    DesignerObject *createObject(int code, int x, int y, int variant);
    /* an object's name is unique within the form, compared without case:
       whether an object other than self bears the name */
    bool nameTaken(const std::string &name, const DesignerObject *self) const;
    /* likewise a group's name among the groups ("Current Groups:" chooses a
       group by its name) */
    bool groupNameTaken(const std::string &name, const StudioGroup *self) const;
    bool removeObject(DesignerObject *o);
    DesignerObject *find(const std::string &name) const; /* ignoring case */
    int objectIdCounter() const { return idCounter_; }
    int creationCounter(int code) const { return counters_[code]; }

    /* selection */
    std::vector<DesignerObject *> selection;
    bool multiSelect = false;
    Rect frame{100000, 100000, 0, 0};
    StudioGroup *currentGroup = nullptr;
    bool inSelection(const DesignerObject *o) const;
    void computeSelectionFrame();
    void updateSelectionFrame();
    void markSelectedObjects();
    bool removeFromSelection(DesignerObject *o);
    void clearSelection(); /* with "Removed all." */

    /* rubber band */
    bool bandActive = false;
    int bandStartX = 0, bandStartY = 0, bandEndX = 0, bandEndY = 0, bandPrevX = 0, bandPrevY = 0;
    void formPress(int x, int y, bool ctrl);
    void formMove(int x, int y);
    void formRelease(int x, int y);
    void selectObjectsInBand();

    /* object gestures (client coordinates of the object) */
    void objectPress(DesignerObject *o, int px, int py, bool ctrl);
    void objectMove(DesignerObject *o, int mx, int my);
    void objectRelease(DesignerObject *o, int ux, int uy);
    /* Delete or Backspace: the selected objects and the current object */
    void deleteSelected();

    /* groups (ascending id) */
    std::map<int, std::unique_ptr<StudioGroup>> groups;
    int nextFreeGroupId() const;
    StudioGroup *promoteSelection();
    void saveGroupChanges();
    void deleteCurrentGroup();
    bool chooseGroup(const std::string &name);

    /* events */
    std::string eventProcedureName(const DesignerObject *o, const std::string &event) const;

    /* the form file */
    void bringContainersToFront();
    std::string writeFormXML();
    /* 0 read, 1 cannot be opened, 2 not a form file, -1 failed while building */
    int loadFormFile(const std::string &path);
    /* writes the form file as a whole through the safe replace (a failed
       write keeps the old file; a FIFO or device is written in place) and
       marks the form saved: 0, or the errno of the failure */
    int saveFormFile(const std::string &path);
    std::string lastSavedText;
    bool modified() { return writeFormXML() != lastSavedText; }

  private:
    std::vector<std::unique_ptr<DesignerObject>> objects_;
    int idCounter_ = 0;
    int counters_[18] = {};
    FormSink none_;
    FormSink *sink_;

    DesignerObject *append(int code, bool vertical);
    std::string defaultName(int code) const;
    int loadElement(const void *root);
};

} // namespace studio

#endif
