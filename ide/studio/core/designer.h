/*
 * The studio's vocabulary: control class codes and words, a designer
 * object (one control placed on a form), its state colours, the hit zones
 * of its edges and their cursors, the events each class offers and the
 * text a palette drag carries.
 */
#ifndef QEN_STUDIO_DESIGNER_H
#define QEN_STUDIO_DESIGNER_H

#include <cstdint>
#include <string>

namespace studio {

enum ClassCode {
    Unknown = 0, Button, Browser, Canvas, CheckBox, DropList, Editor, Group, Input, List,
    MultiList, Progress, Radio, Scroll, Tab, Text, Tree, Window
};

/* The word of a class in default names ("BUTTON", "SCROLL" for both bars). */
const char *classWord(int code);

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class FormEditor;

/* One control on a form. The form editor owns it and keeps the list. */
struct DesignerObject {
    int hitMode = 0;
    int grabX = 0, grabY = 0;
    std::string name, caption, url;
    bool disabled = false, visible = true, sorted = false, selected = false;
    int code = 0;
    int height = 0, width = 0, x = 0, y = 0;
    int savedX = 0, savedY = 0, savedHeight = 1, savedWidth = 1;
    int id = 0;
    bool vertical = false;
    bool pressed = false;
    Rgb background{240, 240, 240};
    Rgb stateBrush{240, 240, 240};
    void *window = nullptr; /* the window layer's, not owned here */

    Rect rect() const { return {x, y, x + width, y + height}; }
    /* the state brush from the disabled and visible flags */
    void updateStateBrush();
};

/* Classes placed at the bottom of the z-order (group boxes, tabs). */
bool isBottomClass(int code);
/* Classes that get a one-pixel border while pressed. */
bool isBorderedClass(int code);
/* Classes that show what lies under them (repainted with the form). */
bool isTransparentClass(int code);

/* Hit mode of a point in an object's client area: 1 left, 2 right, 4 top,
   8 bottom edge (sums at corners), 0 inside. */
int hitMode(int x, int y, int width, int height);
enum class Cursor { Move, SizeWE, SizeNS, SizeNWSE, SizeNESW };
Cursor cursorOfHitMode(int mode);

/* Events: names by bit, the mask each class offers. */
const char *eventName(uint32_t bit);
uint32_t eventsOfClass(int code);

/* Palette drags: the text ("%ud%d") and its scan; 0 when it names no class. */
std::string dragText(int code, int flag);
int scanDragText(const std::string &text, int *flag);
/* A press moved far enough to start a drag (squared distance above 100). */
bool startsDrag(int pressX, int pressY, int x, int y);

/* Painting colours by role. */
namespace paint {
Rgb text(bool disabled);
Rgb whiteField(bool disabled);
Rgb buttonFace(bool disabled);
extern const Rgb hiddenMark, selectedMark, formBackground, gridLine, selectionFrame;
/* the list items a caption holds (split at ","; an empty item ends it) */
std::string firstItem(const std::string &caption);
int listRows(const std::string &caption, int height);
/* the texts the tab painter draws for a width */
std::string tabLabel(const std::string &name, int tabWidth);
int tabCount(const std::string &caption, std::string names[3]);
/* "\r\n" as four characters becomes a line break */
std::string withLineBreaks(const std::string &caption);
} // namespace paint

} // namespace studio

#endif
