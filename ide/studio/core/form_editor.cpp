/*
 * Holds the editing behaviour of one form: object creation and deletion, selection, mouse
 * gestures, groups, and conversion to and from the form file. Gestures arrive as press, move and
 * release calls; a press stores the grab point and saved geometry that later moves rely on, and a
 * release clears them. The form editor owns the objects, while the selection, the current object
 * and the groups hold plain pointers to them, so a deletion has to clear those pointers first.
 * Changes reach the windows through the sink. Loading builds objects through the same creation
 * path as a palette drop, then compares later states with the text it would write.
 */
#include "form_editor.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "file_replace.h"
#include "tad_formfile.h"
#include "nls_strings.h"

namespace studio {

namespace {

// A null caption marks a class that cannot be placed on a form; createObject tests it before it
// touches the list or the counters.
struct Defaults {
    const char *caption;
    int width, height;
};

// The variant matters for Scroll alone: 1 gives the vertical 20 by 100 bar, any other value the
// horizontal 100 by 20 bar. Unknown, Window and out-of-range codes fall to the default case.
Defaults defaultsOf(int code, int variant)
{
    switch (code) {
    case Button: return {"Button", 100, 30};
    case Browser: return {"Browser", 150, 100};
    case Canvas: return {"Canvas", 100, 100};
    case CheckBox: return {"Check Box", 100, 30};
    case DropList: return {"Drop List", 100, 22};
    case Editor: return {"Editor", 100, 100};
    case Group: return {"Group", 100, 30};
    case Input: return {"Input", 100, 22};
    case List: return {"List", 100, 30};
    case MultiList: return {"Multi-list", 100, 30};
    case Progress: return {"Progress", 100, 20};
    case Radio: return {"Radio Box", 100, 30};
    case Scroll: return variant == 1 ? Defaults{"ScrollBarV", 20, 100} : Defaults{"ScrollBarH", 100, 20};
    case Tab: return {"Tabs", 150, 50};
    case Text: return {"Text", 100, 30};
    case Tree: return {"Tree", 100, 100};
    default: return {nullptr, 0, 0};
    }
}

// Object names, group names and lookups all go through this comparison, so "Ok" and "OK" count as
// one name in every check here.
bool sameNoCase(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

// Drops the first entry for the object and does nothing when it is not a member. The object itself
// lives on, as the group does not own it.
void StudioGroup::removeMember(DesignerObject *o)
{
    auto it = std::find(members.begin(), members.end(), o);
    if (it != members.end())
        members.erase(it);
}

// Pushes the group's settings into its members and measures them in the same pass. Members
// spanning x 10 to 110 and 50 to 200 give left 10 and width 190. An empty group keeps its old box.
void StudioGroup::apply()
{
    if (members.empty())
        return;
    // The start values lie far outside normal coordinates, so the first member replaces all four.
    int l = 1000000, t = 1000000, r = -1000000, b = -1000000;
    for (DesignerObject *o : members) {
        l = std::min(l, o->x);
        t = std::min(t, o->y);
        r = std::max(r, o->x + o->width);
        b = std::max(b, o->y + o->height);
        // A setting of -1 leaves each member's own flag alone; only 0 and 1 override it.
        if (visible >= 0)
            o->visible = visible == 1;
        if (enabled >= 0)
            o->disabled = enabled != 1;
        // The brush is derived from the two flags, so it has to be refreshed after both are set.
        o->updateStateBrush();
    }
    left = l;
    top = t;
    width = r - l;
    height = b - t;
}

// A null sink is replaced by the do-nothing member sink, so sink_ can be called everywhere without
// a test. Form number 1 gets the name TAD_WINDOW_1.
FormEditor::FormEditor(unsigned formNumber, FormSink *sink) : sink_(sink ? sink : &none_)
{
    char buf[40];
    snprintf(buf, sizeof buf, "TAD_WINDOW_%u", formNumber);
    name = buf;
}

FormEditor::~FormEditor() = default;

// Builds a name from the class word and its counter, then adds a suffix until no object bears it.
// If TAD_BUTTON_2 is taken, for instance by a loaded object, the next tries are TAD_BUTTON_2_0 and
// TAD_BUTTON_2_1.
std::string FormEditor::defaultName(int code) const
{
    char buf[64];
    snprintf(buf, sizeof buf, "TAD_%s_%u", classWord(code), (unsigned)counters_[code]);
    const std::string base = buf;
    std::string cand = base;
    if (objects_.empty())
        return cand;
    int k = 0;
    for (bool again = true; again;) {
        again = false;
        for (const auto &o : objects_)
            if (sameNoCase(o->name, cand)) {
                // The scan restarts from the first object after each change, because the new
                // candidate may match one that was already passed.
                cand = base + "_" + std::to_string(k++);
                again = true;
                break;
            }
    }
    return cand;
}

// Passing the object as self lets it keep its own name during a rename; a null self checks against
// all objects.
bool FormEditor::nameTaken(const std::string &name, const DesignerObject *self) const
{
    for (const auto &o : objects_)
        if (o.get() != self && sameNoCase(o->name, name))
            return true;
    return false;
}

bool FormEditor::groupNameTaken(const std::string &name, const StudioGroup *self) const
{
    for (const auto &g : groups)
        if (g.second.get() != self && sameNoCase(g.second->name, name))
            return true;
    return false;
}

// The code must be a valid index into counters_, which createObject ensures by rejecting
// unplaceable classes first. The new object becomes the current one.
DesignerObject *FormEditor::append(int code, bool vertical)
{
    // Counted before the name is built, so the first object of a class is numbered 1. The counter
    // does not go down on deletion.
    counters_[code]++;
    auto o = std::make_unique<DesignerObject>();
    // The object is not yet in the list here, so its name cannot collide with itself.
    o->name = defaultName(code);
    o->code = code;
    o->id = ++idCounter_;
    o->vertical = vertical;
    o->updateStateBrush();
    DesignerObject *raw = o.get();
    objects_.push_back(std::move(o));
    current = raw;
    return raw;
}

DesignerObject *FormEditor::createObject(int code, int x, int y, int variant)
{
    // The old current object is repainted because it is about to lose that role.
    if (current)
        sink_->invalidateForm(current->rect());
    Defaults d = defaultsOf(code, variant);
    if (!d.caption)
        return nullptr;
    DesignerObject *o = append(code, code == Scroll && variant == 1);
    o->caption = d.caption;
    o->x = x;
    o->y = y;
    o->width = d.width;
    o->height = d.height;
    // The sink is told only once caption and geometry are filled in, so it sees a complete object.
    sink_->objectCreated(*o);
    sink_->showProperties(false);
    return o;
}

// Takes the object off the list and frees it. Of the groups only the current one is cleaned here;
// a caller must first remove the object from the selection and the other groups, as deleteSelected
// does, or they keep a pointer to freed memory.
bool FormEditor::removeObject(DesignerObject *o)
{
    if (objects_.empty())
        return false;
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [o](const std::unique_ptr<DesignerObject> &p) { return p.get() == o; });
    if (it == objects_.end())
        return false;
    size_t i = (size_t)(it - objects_.begin());
    // The neighbour is picked while the index still fits the list: the object before, else the one
    // after, else none.
    if (current == o) {
        if (i > 0)
            current = objects_[i - 1].get();
        else if (i + 1 < objects_.size())
            current = objects_[i + 1].get();
        else
            current = nullptr;
    }
    // Ownership moves to a local so that the sink still receives a live object after it has left
    // the list; it is freed on return.
    std::unique_ptr<DesignerObject> gone = std::move(*it);
    objects_.erase(it);
    if (currentGroup)
        currentGroup->removeMember(o);
    sink_->objectDestroyed(*gone);
    if (objects_.empty())
        current = nullptr;
    return true;
}

DesignerObject *FormEditor::find(const std::string &n) const
{
    for (const auto &o : objects_)
        if (sameNoCase(o->name, n))
            return o.get();
    return nullptr;
}

bool FormEditor::inSelection(const DesignerObject *o) const
{
    return std::find(selection.begin(), selection.end(), o) != selection.end();
}

// Each edge is clipped to the form. With nothing selected the start values remain, with right
// below left, which updateSelectionFrame recognises as no frame.
void FormEditor::computeSelectionFrame()
{
    frame = {100000, 100000, 0, 0};
    for (DesignerObject *o : selection) {
        frame.left = std::min(frame.left, std::max(o->x, 0));
        frame.top = std::min(frame.top, std::max(o->y, 0));
        frame.right = std::max(frame.right, std::min(o->x + o->width, formWidth));
        frame.bottom = std::max(frame.bottom, std::min(o->y + o->height, formHeight));
    }
}

// Widens the repainted area by two pixels on each side of the frame.
static Rect grown(const Rect &r) { return {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}; }

// Call this after any change to the selection or to the geometry of its members: objectMove uses
// the stored frame as its limit, and the selected flags are rebuilt from the list here.
void FormEditor::updateSelectionFrame()
{
    // The old frame is invalidated before it is recomputed, since its position is lost afterwards.
    if (frame.right > frame.left && frame.bottom > frame.top)
        sink_->invalidateForm(grown(frame));
    computeSelectionFrame();
    if (!selection.empty())
        sink_->invalidateForm(grown(frame));
    markSelectedObjects();
}

void FormEditor::markSelectedObjects()
{
    for (const auto &o : objects_)
        o->selected = false;
    for (DesignerObject *o : selection)
        o->selected = true;
}

// Changes the selection only. A group chosen into the selection keeps its member until
// saveGroupChanges copies the selection back. Returns false when the object was not selected,
// which objectPress uses to toggle.
bool FormEditor::removeFromSelection(DesignerObject *o)
{
    auto it = std::find(selection.begin(), selection.end(), o);
    if (it == selection.end())
        return false;
    selection.erase(it);
    log += "  Removed: " + o->name + "\r\n";
    updateSelectionFrame();
    sink_->invalidateAll();
    return true;
}

void FormEditor::clearSelection()
{
    selection.clear();
    currentGroup = nullptr;
    log += "Removed all.\r\n";
    updateSelectionFrame();
    sink_->invalidateAll();
}

// Without Ctrl the press drops the selection, the current group and the current object; with Ctrl
// they stay and the band adds to them. Either way a band of zero size starts at the point.
void FormEditor::formPress(int x, int y, bool ctrl)
{
    if (!ctrl) {
        selection.clear();
        currentGroup = nullptr;
        multiSelect = false;
        log += "Removed all.\r\n";
        updateSelectionFrame();
        current = nullptr;
        sink_->showProperties(true);
        sink_->invalidateAll();
    }
    bandActive = true;
    bandStartX = bandEndX = bandPrevX = x;
    bandStartY = bandEndY = bandPrevY = y;
}

void FormEditor::formMove(int x, int y)
{
    if (!bandActive)
        return;
    bandPrevX = bandEndX;
    bandPrevY = bandEndY;
    bandEndX = x;
    bandEndY = y;
    sink_->invalidateAll();
}

void FormEditor::formRelease(int x, int y)
{
    bandEndX = x;
    bandEndY = y;
    if (bandActive)
        selectObjectsInBand();
    bandActive = false;
    bandStartX = bandStartY = bandEndX = bandEndY = 0;
}

// Adds the objects the band touches to the selection; partial overlap is enough.
void FormEditor::selectObjectsInBand()
{
    // The band may be drawn in any direction, so its corners are put in order first: a drag from x
    // 200 to 50 tests the range 50 to 200.
    int x0 = std::min(bandStartX, bandEndX), x1 = std::max(bandStartX, bandEndX);
    int y0 = std::min(bandStartY, bandEndY), y1 = std::max(bandStartY, bandEndY);
    for (const auto &o : objects_) {
        if (inSelection(o.get()))
            continue;
        // Edges count as touching: a band starting at x 110 takes an object with x 10 and width
        // 100.
        if (o->x <= x1 && o->x + o->width >= x0 && o->y <= y1 && o->y + o->height >= y0)
            selection.push_back(o.get());
    }
    updateSelectionFrame();
    sink_->invalidateAll();
    if (!selection.empty()) {
        // The first selected object becomes current, which after a Ctrl press may be one chosen
        // before this band.
        current = selection.front();
        sink_->showProperties(false);
        sink_->focusObject(*current);
    } else {
        current = nullptr;
        sink_->showProperties(true);
        sink_->focusEditor();
    }
}

void FormEditor::objectPress(DesignerObject *o, int px, int py, bool ctrl)
{
    // A press on an object ends any band, so from here on a move drags or resizes.
    bandActive = false;
    if (ctrl) {
        multiSelect = true;
        // Ctrl toggles: an object already selected is taken out, any other is added.
        if (!removeFromSelection(o)) {
            selection.push_back(o);
            log += "  Added: " + o->name + "\r\n";
            updateSelectionFrame();
            sink_->invalidateAll();
        }
    } else {
        // Pressing a member of the selection keeps the selection, so that the whole of it can be
        // dragged; pressing another object drops it.
        if (!selection.empty() && !inSelection(o))
            clearSelection();
        multiSelect = false;
    }
    o->hitMode = hitMode(px, py, o->width, o->height);
    if (current)
        sink_->invalidateForm(current->rect());
    current = o;
    if (isBorderedClass(o->code)) {
        sink_->setPressedBorder(*o, true);
        sink_->placeObject(*o);
    }
    // The saved geometry fixes the opposite edges for a resize, so it has to be taken before the
    // first move.
    o->savedX = o->x;
    o->savedY = o->y;
    o->savedHeight = o->height;
    o->savedWidth = o->width;
    o->pressed = true;
    o->grabX = px;
    o->grabY = py;
    sink_->showProperties(false);
}

// Moves or resizes the pressed object by the hit mode set in objectPress. The pointer comes in the
// object's own coordinates, so a move adds its distance from the grab point to the present
// position.
void FormEditor::objectMove(DesignerObject *o, int mx, int my)
{
    const int W = clientWidth, H = clientHeight, g = gridSize;
    if (o->pressed && o->hitMode == 0) {
        // The grab point was taken before the pressed border was set; this makes up for that one
        // pixel.
        int c = isBorderedClass(o->code) ? 1 : 0;
        int nx = o->x + mx - o->grabX + c, ny = o->y + my - o->grabY + c;
        // With a selection the whole frame is held inside the client area. For a frame from 50 to
        // 250, a width of 500 and an object at 100 moved to 400, nx becomes 350 and the frame ends
        // at 500.
        if (!selection.empty()) {
            int dx = nx - o->x, dy = ny - o->y;
            if (frame.right + dx > W)
                nx = W - frame.right + o->x;
            else if (frame.left + dx <= 0)
                nx = o->x - frame.left;
            if (frame.bottom + dy > H)
                ny = H - frame.bottom + o->y;
            else if (frame.top + dy <= 0)
                ny = o->y - frame.top;
        } else {
            if (nx > W - o->width)
                nx = W - o->width;
            else if (nx <= 0)
                nx = 0;
            if (ny > H - o->height)
                ny = H - o->height;
            else if (ny <= 0)
                ny = 0;
        }
        // Rounds down to the grid after the limits are applied: with a grid of 10, 137 becomes
        // 130.
        if (options.snapToGrid && g > 0) {
            nx -= nx % g;
            ny -= ny % g;
        }
        // An object at 130 with a wanted 137 snaps back to 130 and stops here, without a repaint,
        // until the pointer has gone far enough for the next grid line.
        if (nx == o->x && ny == o->y)
            return;
        // Taken again after limits and snapping, so the other members shift by the distance the
        // object really moved and keep their spacing.
        int dx = nx - o->x, dy = ny - o->y;
        o->x = nx;
        o->y = ny;
        if (isTransparentClass(o->code) || isBottomClass(o->code))
            sink_->invalidateForm(o->rect());
        sink_->placeObject(*o);
        if (inSelection(o))
            for (DesignerObject *m : selection) {
                if (m == o)
                    continue;
                sink_->invalidateForm(m->rect());
                m->x += dx;
                m->y += dy;
                sink_->placeObject(*m);
            }
        updateSelectionFrame();
        sink_->showProperties(false);
    } else if (o->pressed) {
        int dx = mx - o->grabX + 1, dy = my - o->grabY + 1;
        int m = o->hitMode;
        // The bottom and right edges as they were at the press; they stay put while the top or
        // left edge is dragged.
        int sb = o->savedY + o->savedHeight, sr = o->savedX + o->savedWidth;
        if (m & 4) {
            // At least 3 pixels of height remain. The top adds to the present y because the
            // object's own coordinates travel with it, whereas the bottom edge below adds to the
            // saved height, as the origin stands still.
            o->y = std::min(o->y + dy, sb - 3);
            o->height = sb - o->y;
        } else if (m & 8) {
            o->height = std::max(o->savedHeight + dy, 3);
        }
        if (m & 1) {
            // From x 100 and width 100, a dx of -20 gives x 80 and width 120, with the right edge
            // still at 200.
            o->x = std::min(o->x + dx, sr - 3);
            o->width = sr - o->x;
        } else if (m & 2) {
            o->width = std::max(o->savedWidth + dx, 3);
        }
        if (dx != 0 || dy != 0) {
            if (o->x + o->width > W) {
                o->width = W - o->x;
            } else if (o->x < 0) {
                // The part beyond the left edge is cut off: x -15 and width 120 become x 0 and
                // width 105.
                o->width += o->x;
                o->x = 0;
            }
            if (o->y + o->height > H) {
                o->height = H - o->y;
            } else if (o->y < 0) {
                o->height += o->y;
                o->y = 0;
            }
            if (options.resizeToGrid && g > 0) {
                if (m & 2) {
                    // It is the right edge that lands on the grid, not the width: x 13 and width
                    // 94 end at 107, so the width becomes 87 and the edge 100.
                    o->width -= (o->x + o->width) % g;
                    if (o->width <= 0)
                        o->width = g;
                } else if (m & 1) {
                    // The left edge moves back to the grid line and the width grows by the same
                    // amount, so the right edge does not move.
                    int r = o->x % g;
                    o->x -= r;
                    o->width += r;
                }
                if (m & 8) {
                    o->height -= (o->y + o->height) % g;
                    if (o->height <= 0)
                        o->height = g;
                } else if (m & 4) {
                    int r = o->y % g;
                    o->y -= r;
                    o->height += r;
                }
            }
            // A drop list keeps its height of 22 whatever edge is dragged.
            if (o->code == DropList)
                o->height = 22;
            sink_->placeObject(*o);
            updateSelectionFrame();
            sink_->showProperties(false);
        }
    }
    // A band begun on the form goes on while the pointer is over an object; adding the object's
    // position turns its coordinates into the form's.
    if (bandActive) {
        bandPrevX = bandEndX;
        bandPrevY = bandEndY;
        bandEndX = mx + o->x;
        bandEndY = my + o->y;
        sink_->invalidateAll();
    }
}

// Ends a drag or resize, and also finishes a band whose button was released over this object.
void FormEditor::objectRelease(DesignerObject *o, int ux, int uy)
{
    sink_->showProperties(current == nullptr);
    sink_->invalidateForm(o->rect());
    if (isBorderedClass(o->code))
        sink_->setPressedBorder(*o, false);
    o->savedX = o->x;
    o->savedY = o->y;
    o->savedWidth = o->width;
    o->savedHeight = o->height;
    o->pressed = false;
    o->hitMode = 0;
    bandPrevX = bandEndX;
    bandPrevY = bandEndY;
    bandEndX = ux + o->x;
    bandEndY = uy + o->y;
    if (bandActive)
        selectObjectsInBand();
    bandActive = false;
    bandStartX = bandStartY = bandEndX = bandEndY = 0;
}

void FormEditor::deleteSelected()
{
    // Works from a copy, because removeFromSelection edits the selection during the loop. Each
    // object enters once, so none is handled after it has been freed.
    std::vector<DesignerObject *> gone;
    for (DesignerObject *o : selection)
        if (std::find(gone.begin(), gone.end(), o) == gone.end())
            gone.push_back(o);
    if (current && std::find(gone.begin(), gone.end(), current) == gone.end())
        gone.push_back(current);
    for (DesignerObject *o : gone) {
        // Noted beforehand because removeObject moves current to a neighbour; clearing it below
        // keeps that neighbour from becoming current.
        bool wasCurrent = o == current;
        removeFromSelection(o);
        // All groups must let go of the object before removeObject frees it.
        for (auto &g : groups)
            g.second->removeMember(o);
        removeObject(o);
        if (wasCurrent)
            current = nullptr;
    }
    sink_->focusEditor();
    sink_->showProperties(current == nullptr);
}

// Returns the lowest unused id, so gaps are filled: with 1 and 3 taken it gives 2. The result is
// -1 when 1 to 9999 are all in use.
int FormEditor::nextFreeGroupId() const
{
    for (int id = 1; id <= 9999; id++)
        if (!groups.count(id))
            return id;
    return -1;
}

StudioGroup *FormEditor::promoteSelection()
{
    if (selection.empty())
        return nullptr;
    int id = nextFreeGroupId();
    auto g = std::make_unique<StudioGroup>();
    g->left = g->top = 1000000;
    g->id = id;
    g->name = "Group_" + std::to_string(id == -1 ? -999 : id);
    for (DesignerObject *o : selection)
        g->addMember(o);
    StudioGroup *raw = g.get();
    groups[id] = std::move(g);
    currentGroup = raw;
    sink_->showProperties(current == nullptr);
    return raw;
}

// Makes the selection the new member list of the current group. An emptied group is erased, and
// currentGroup is cleared because it pointed into the map.
void FormEditor::saveGroupChanges()
{
    if (!currentGroup)
        return;
    currentGroup->members = selection;
    if (selection.empty()) {
        groups.erase(currentGroup->id);
        currentGroup = nullptr;
        updateSelectionFrame();
    }
    sink_->showProperties(current == nullptr);
}

// Removes the grouping only; the member objects stay on the form. The pointer is compared with the
// map's entry, so a group is erased only if it is the very one stored under that id.
void FormEditor::deleteCurrentGroup()
{
    if (!currentGroup || !groups.count(currentGroup->id) ||
        groups[currentGroup->id].get() != currentGroup)
        return;
    groups.erase(currentGroup->id);
    selection.clear();
    currentGroup = nullptr;
    updateSelectionFrame();
    current = nullptr;
    sink_->showProperties(true);
    sink_->invalidateAll();
}

// Replaces the selection with a copy of the group's members and makes the last one current. An
// empty text finds nothing and leaves the selection and the current group as they are.
bool FormEditor::chooseGroup(const std::string &text)
{
    if (objects_.empty())
        return false;
    bool found = false;
    if (!text.empty())
        for (auto &e : groups) {
            if (sameNoCase(e.second->name, text)) {
                selection = e.second->members;
                if (!selection.empty())
                    current = selection.back();
                currentGroup = e.second.get();
                found = true;
                break;
            }
            currentGroup = nullptr;
        }
    updateSelectionFrame();
    sink_->showProperties(current == nullptr);
    sink_->invalidateAll();
    return found;
}

// A null object names a procedure of the form itself. For object TAD_BUTTON_1 on form TAD_WINDOW_1
// the result starts with TAD_BUTTON_1_TAD_WINDOW_1_.
std::string FormEditor::eventProcedureName(const DesignerObject *o, const std::string &event) const
{
    return o ? o->name + "_" + name + "_" + event : name + "_" + event;
}

// Only the owning pointers change places, so current, selection and group members stay valid;
// iterators and indexes into the list do not keep their meaning.
void FormEditor::bringContainersToFront()
{
    /* Containers first, each group keeping its order, so that writing an
       unchanged form again gives the same text. */
    std::stable_partition(objects_.begin(), objects_.end(),
                          [](const std::unique_ptr<DesignerObject> &o) { return isBottomClass(o->code); });
}

int FormEditor::saveFormFile(const std::string &path)
{
    std::string text = writeFormXML();
    int e = qen::replaceFile(path, text);
    // A failed write leaves lastSavedText alone, so the form still counts as modified.
    if (e == 0)
        lastSavedText = text;
    return e;
}

// Reorders the object list before writing, so modified(), which calls this, changes the stacking
// order too.
std::string FormEditor::writeFormXML()
{
    bringContainersToFront();
    tadform::Document d;
    d.form = {name, title, formWidth, formHeight, formX, formY};
    for (const auto &o : objects_) {
        tadform::ObjectRecord r;
        r.id = o->id;
        // A browser's address travels in the caption field; loadElement puts it back into url.
        r.caption = o->code == Browser ? o->url : o->caption;
        r.state = tadform::objectState(o->visible, o->disabled, o->sorted);
        r.name = o->name;
        r.width = o->width;
        r.height = o->height;
        r.posx = o->x;
        r.posy = o->y;
        r.code = o->code;
        r.vertical = o->vertical;
        d.objects.push_back(r);
    }
    for (const auto &e : groups) {
        tadform::GroupRecord r;
        r.id = e.second->id;
        r.name = e.second->name;
        r.state = tadform::groupState(e.second->visible, e.second->enabled);
        r.editorVisible = e.second->editorVisible;
        // Members are written by name and looked up by name on loading, which is why object names
        // have to be unique.
        for (DesignerObject *m : e.second->members)
            r.members.push_back(m->name);
        d.groups.push_back(r);
    }
    return tadform::writeDocument(d);
}

// rootp must point to a tadform::Element. Elements are added to what the editor already holds, and
// objects get fresh ids from the counter instead of those in the file.
int FormEditor::loadElement(const void *rootp)
{
    const tadform::Element &root = *(const tadform::Element *)rootp;
    // Any exception ends in -1; objects built up to then remain, and lastSavedText is not updated.
    try {
        for (const tadform::Element *f : root.all("form")) {
            formWidth = (int)tadform::intAttr(*f, "width", 0);
            formHeight = (int)tadform::intAttr(*f, "height", 0);
            formX = (int)tadform::intAttr(*f, "posx", 0);
            formY = (int)tadform::intAttr(*f, "posy", 0);
            name = tadform::textAttr(*f, "name");
            title = tadform::textAttr(*f, "title");
            for (const tadform::Element *e : f->all("object")) {
                bool vertical = false;
                int code = tadform::classCode(tadform::textAttr(*e, "class"), &vertical);
                if (code == 0 || code == Window)
                    continue;
                int state = (int)tadform::intAttr(*e, "state", 0);
                /* the orientation comes from the class name alone: the
                   sorted bit says nothing about a scroll bar */
                DesignerObject *o = createObject(code, 1, 1, vertical ? 1 : 0);
                o->width = (int)tadform::intAttr(*e, "width", 0);
                o->height = (int)tadform::intAttr(*e, "height", 0);
                o->x = (int)tadform::intAttr(*e, "posx", 0);
                o->y = (int)tadform::intAttr(*e, "posy", 0);
                std::string caption = tadform::textAttr(*e, "caption");
                // An empty caption is held as one space, and the text remembered at the end
                // already contains that space.
                if (caption.empty())
                    caption = " ";
                if (code == Browser)
                    o->url = caption;
                else
                    o->caption = caption;
                o->name = tadform::textAttr(*e, "name");
                // Bit 1 is visible, bit 2 enabled and bit 8 sorted: a state of 3 means visible,
                // enabled and unsorted.
                o->visible = (state & 1) != 0;
                o->disabled = (state & 2) == 0;
                o->sorted = (state & 8) != 0;
                o->updateStateBrush();
                sink_->placeObject(*o);
                sink_->showProperties(false);
            }
            // Groups come after all objects of the form, because their members are found by name
            // among them.
            for (const tadform::Element *e : f->all("group")) {
                int id = (int)tadform::intAttr(*e, "id", -1);
                int state = (int)tadform::intAttr(*e, "state", 0);
                int ev = (int)tadform::intAttr(*e, "editorvisible", 1);
                std::string gname = tadform::textAttr(*e, "name");
                if (gname.empty())
                    gname = "Group_" + std::to_string(id);
                auto it = groups.find(id);
                StudioGroup *g;
                if (it == groups.end()) {
                    auto ng = std::make_unique<StudioGroup>();
                    ng->id = id;
                    ng->name = gname;
                    // Bit 16 says whether visibility is set at all and bit 1 gives its value: 17
                    // yields 1, 16 yields 0 and 1 alone yields -1. Bits 32 and 2 do the same for
                    // enabled.
                    ng->visible = (state & 16) ? (state & 1 ? 1 : 0) : -1;
                    ng->enabled = (state & 32) ? (state & 2 ? 1 : 0) : -1;
                    ng->editorVisible = ev != 0;
                    g = ng.get();
                    groups[id] = std::move(ng);
                } else {
                    g = it->second.get();
                }
                // A name that matches no object is passed over, so the group may end up with fewer
                // members.
                for (const tadform::Element *m : e->all("member"))
                    if (DesignerObject *o = find(tadform::textAttr(*m, "name")))
                        g->addMember(o);
                g->apply();
            }
        }
    } catch (...) {
        return -1;
    }
    // Taken from the model and not from the file's bytes, so a file formatted differently does not
    // count as modified after loading.
    lastSavedText = writeFormXML();
    return 0;
}

// A read failure is passed on as the reader's own code before anything in the editor changes.
int FormEditor::loadFormFile(const std::string &path)
{
    tadform::Element root;
    int r = tadform::readFile(qen::FromNlsString(path).c_str(), &root);
    if (r != tadform::ReadOk)
        return r;
    return loadElement(&root);
}

} // namespace studio
