/*
 * Holds the form designer's rules as plain functions without any toolkit calls. Class codes select
 * names, event sets and drawing traits; mouse positions become resize modes and then cursors; a
 * dragged class travels as a short text that is written and scanned here. The paint part supplies
 * colours and cuts a caption, a comma-separated list, into the rows and tabs to draw.
 */
#include "designer.h"

#include <cstdio>
#include <vector>

namespace studio {

// The code is the index, so the words must keep the order of the class codes, 0 to 17.
const char *classWord(int code)
{
    static const char *const words[] = {
        "UNKNOWN", "BUTTON", "BROWSER", "CANVAS",   "CHECKBOX", "DROPLIST",
        "EDITOR",  "GROUP",  "INPUT",   "LIST",     "MULTILIST", "PROGRESS",
        "RADIO",   "SCROLL", "TAB",     "TEXT",     "TREE",      "WINDOW"};
    return code >= 0 && code <= 17 ? words[code] : "UNKNOWN";
}

// The result is stored, so this has to run again after a change to disabled, visible or
// background. The background shows only for an object both enabled and visible.
void DesignerObject::updateStateBrush()
{
    if (!disabled && visible)
        stateBrush = background;
    else if (!disabled)
        stateBrush = {170, 170, 255};
    else if (!visible)
        stateBrush = {255, 170, 255};
    else
        stateBrush = {255, 170, 170};
}

bool isBottomClass(int code) { return code == Group || code == Tab; }

bool isBorderedClass(int code)
{
    switch (code) {
    case Browser: case Canvas: case DropList: case List: case MultiList: case Progress:
    case Scroll:
        return true;
    default:
        return false;
    }
}

bool isTransparentClass(int code)
{
    return code == CheckBox || code == Editor || code == Radio || code == Text || code == Tree;
}

// Adds up bits: 1 left, 2 right, 4 top, 8 bottom, and 0 for the inside. At 100 by 50, the point
// (97, 3) gives 2 + 4 = 6, the top right corner, which gets the SizeNESW cursor. In an object too
// narrow for both edges, left wins over right and top over bottom.
int hitMode(int x, int y, int width, int height)
{
    int m = 0;
    if (x <= 5)
        m += 1;
    else if (x >= width - 5)
        m += 2;
    if (y <= 5)
        m += 4;
    else if (y >= height - 5)
        m += 8;
    return m;
}

Cursor cursorOfHitMode(int mode)
{
    switch (mode) {
    case 1: case 2: return Cursor::SizeWE;
    case 4: case 8: return Cursor::SizeNS;
    case 5: case 10: return Cursor::SizeNWSE;
    case 6: case 9: return Cursor::SizeNESW;
    default: return Cursor::Move;
    }
}

// A name's index is its event's bit number, so reordering the table changes what the masks in
// eventsOfClass mean.
static const char *const kEvents[] = {
    "MOUSE_LEFTDOWN", "MOUSE_RIGHTDOWN", "MOUSE_LEFTDBLCLK", "MOUSE_RIGHTDBLCLK",
    "MOUSE_LEFTUP",   "MOUSE_RIGHTUP",   "MOUSE_MOVED",      "KEYUP",
    "KEYDOWN",        "PRESSED",         "CHANGED",          "MENU",
    "SELECTION",      "TIMER",           "WINDOW_CLOSED",    "WINDOW_CLOSING",
    "WINDOW_HIDDEN",  "WINDOW_MOVED",    "WINDOW_OPENED",    "WINDOW_RESIZED",
    "WINDOW_SHOWN",   "BROWSER_MESSAGE"};

// Takes exactly one bit: 0x200 is bit 9, PRESSED, while 0 or a combination gives the empty string.
const char *eventName(uint32_t bit)
{
    for (int i = 0; i < 22; i++)
        if (bit == (1u << i))
            return kEvents[i];
    return "";
}

uint32_t eventsOfClass(int code)
{
    // All masks share 0x1FF, the nine events from MOUSE_LEFTDOWN to KEYDOWN. 0x3FF adds PRESSED,
    // 0x5FF CHANGED, 0x11FF SELECTION and 0x2001FF BROWSER_MESSAGE; 0x1FE9FF adds MENU and
    // everything from TIMER to WINDOW_SHOWN.
    switch (code) {
    case Button: case CheckBox: case Radio: return 0x3FF;
    case Browser: return 0x2001FF;
    case DropList: case List: case MultiList: case Tab: return 0x11FF;
    case Editor: case Input: case Scroll: return 0x5FF;
    case Window: return 0x1FE9FF;
    default: return 0x1FF;
    }
}

std::string dragText(int code, int flag)
{
    // Code 5 with flag 1 becomes "5d1"; the middle d is a literal separator that scanDragText
    // expects too.
    char buf[32];
    snprintf(buf, sizeof buf, "%ud%d", (unsigned)code, flag);
    return buf;
}

int scanDragText(const std::string &text, int *flag)
{
    unsigned code = 0;
    int f = 0;
    sscanf(text.c_str(), "%ud%d", &code, &f);
    *flag = f;
    // Text that does not parse leaves the code 0, and 0 means no class; 17, the window itself, is
    // refused as well.
    return code >= 1 && code <= 16 ? (int)code : 0;
}

bool startsDrag(int pressX, int pressY, int x, int y)
{
    int dx = x - pressX, dy = y - pressY;
    // Compares squares, so a drag starts beyond 10 pixels: a move of (10, 0) gives 100 and does
    // not, (8, 7) gives 113 and does.
    return dx * dx + dy * dy > 100;
}

namespace paint {

Rgb text(bool d) { return d ? Rgb{130, 130, 130} : Rgb{0, 0, 0}; }
Rgb whiteField(bool d) { return d ? Rgb{190, 190, 190} : Rgb{255, 255, 255}; }
Rgb buttonFace(bool d) { return d ? Rgb{190, 190, 190} : Rgb{220, 220, 220}; }
const Rgb hiddenMark{255, 90, 90}, selectedMark{100, 160, 140}, formBackground{220, 220, 220},
    gridLine{190, 190, 190}, selectionFrame{100, 160, 140};

static std::vector<std::string> items(const std::string &caption)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = caption.find(',', start);
        std::string item = caption.substr(start, comma == std::string::npos ? std::string::npos
                                                                             : comma - start);
        // The first empty item ends the list: "a,,b" yields only "a", and an empty caption yields
        // nothing.
        if (item.empty())
            break;
        out.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

std::string firstItem(const std::string &caption) { return caption.substr(0, caption.find(',')); }

int listRows(const std::string &caption, int height)
{
    int n = 0;
    for (size_t i = 0; i < items(caption).size(); i++) {
        // Rows are 15 pixels high and only whole ones count: a height of 50 holds three, as a
        // fourth needs 60.
        if (15 * (int)(i + 1) > height)
            break;
        n++;
    }
    return n;
}

std::string tabLabel(const std::string &name, int tw)
{
    // Reckons 5 pixels a character with 15 set aside, and three characters for the dots. A
    // 12-letter name at tw 60 has 45 pixels, so 9 - 3 = 6 letters stay; at tw 25 only the dots do.
    if (tw - 15 < 5 * (int)name.size()) {
        int keep = (tw - 15) / 5 - 3;
        return name.substr(0, keep > 0 ? (size_t)keep : 0) + "...";
    }
    return name;
}

int tabCount(const std::string &caption, std::string names[3])
{
    std::vector<std::string> it = items(caption);
    if (it.empty())
        it.push_back("...");
    // At most three names are written, matching the caller's array; entries past the returned
    // count keep their old values.
    int n = it.size() > 3 ? 3 : (int)it.size();
    for (int i = 0; i < n; i++)
        names[i] = it[(size_t)i];
    return n;
}

std::string withLineBreaks(const std::string &caption)
{
    std::string out;
    for (size_t i = 0; i < caption.size(); i++) {
        // Matches the four typed characters, backslashes included, not real control characters;
        // the loop's own step skips the fourth.
        if (caption.compare(i, 4, "\\r\\n") == 0) {
            out += '\n';
            i += 3;
        } else {
            out += caption[i];
        }
    }
    return out;
}

} // namespace paint

} // namespace studio
