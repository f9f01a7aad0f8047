/*
 * The logic of the studio's small windows: the events dialog's lists and
 * its IDE-wide choices, the property pane's limits and tri-state texts, and
 * the viewport's map of the form pane.
 */
#ifndef QEN_STUDIO_PANES_H
#define QEN_STUDIO_PANES_H

#include <string>
#include <vector>

#include "form_editor.h"

namespace studio {

/* The events dialog. The last chosen event and target live for the whole
   run of the IDE, shared by every form. */
struct EventChoices {
    std::string lastEvent, lastTarget;
};
EventChoices &eventChoices();

extern const char *const kOpenAnotherFile; /* "-- Open another file --" */
extern const char *const kCreateNewFile;   /* "-- Create a new file --" */

struct EventsDialogContent {
    std::string type, name;
    std::vector<std::string> events; /* in bit order */
    int selectedEvent = -1;
    std::vector<std::string> files;
    int selectedFile = -1;
};
/* What the dialog shows for the form's current object (or the form), with
   the open documents' paths. */
EventsDialogContent eventsDialogContent(const FormEditor &form,
                                        const std::vector<std::string> &openDocuments);

/* Property pane: an integer as the edits read it (not a number: 0). */
int fieldNumber(const std::string &text);
/* X (or Y) typed for an object: the value kept and, when it changed, the
   text the edit then shows. */
int limitPosition(int value, int size, int clientSize, std::string *shown);
/* Width (or Height) typed for an object. */
int limitSize(int value, int pos, int clientSize, std::string *shown);
/* Tri-state texts of the group combos ("True", "False", "Ignore"). */
std::string visibleText(int setting);
std::string disabledText(int enabled);
int visibleFromText(const std::string &text);
int enabledFromDisabledText(const std::string &text);
/* Group settings chosen in the pane, applied to the selected objects. */
void setGroupVisible(FormEditor &form, int setting);
void setGroupEnabled(FormEditor &form, int enabled);
void setGroupHidden(FormEditor &form, bool hidden);

/* The form editor's window in the studio's form pane: the form's height,
   or the pane's height - 34 when the pane is lower than the form; the form's
   surface then scrolls within that window over its whole height. */
int formWindowHeight(int formHeight, int paneHeight);
/* The surface's scroll offset kept within 0 .. surfaceHeight - shownHeight. */
int limitFormScroll(int offset, int surfaceHeight, int shownHeight);

/* The viewport: the form pane in miniature with the form window in it. */
struct Viewport {
    bool dragging = false;
    int pressX = 0, pressY = 0, windowX = 0, windowY = 0, pressLeft = 0, pressTop = 0;
    Rect map, area;
    double scale = 1.0;

    /* fit the pane (pw x ph) into the viewport (w x h) */
    void recompute(int w, int h, int pw, int ph);
    /* the map rectangle from the form window's position and the form size */
    void track(int left, int top, int formWidth, int formHeight);
    void press(int x, int y);
    /* a move while dragging: the new window position of the form */
    bool drag(int x, int y, int formWidth, int formHeight, int *winX, int *winY);
    void release() { dragging = false; }
};

} // namespace studio

#endif
