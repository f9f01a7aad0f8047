#include "panes.h"

#include "tad_formfile.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace studio {

EventChoices &eventChoices()
{
    static EventChoices c;
    return c;
}

const char *const kOpenAnotherFile = "-- Open another file --";
const char *const kCreateNewFile = "-- Create a new file --";

static std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

EventsDialogContent eventsDialogContent(const FormEditor &form,
                                        const std::vector<std::string> &openDocuments)
{
    EventsDialogContent d;
    uint32_t mask;
    if (form.current) {
        d.type = tadform::className(form.current->code, form.current->vertical);
        d.name = form.current->name;
        mask = eventsOfClass(form.current->code);
    } else {
        d.type = "WINDOW";
        d.name = form.name;
        mask = eventsOfClass(Window);
    }
    for (uint32_t bit = 1; bit <= 0x200000; bit <<= 1)
        if (mask & bit)
            d.events.push_back(eventName(bit));
    const EventChoices &c = eventChoices();
    for (size_t i = 0; i < d.events.size(); i++)
        if (strcasecmp(d.events[i].c_str(), c.lastEvent.c_str()) == 0)
            d.selectedEvent = (int)i;
    /* Paths keep their case (file names are case-sensitive here); one
       entry per path compared without case. */
    for (const std::string &p : openDocuments) {
        std::string l = lower(p);
        if (l.size() >= 4 && l.compare(l.size() - 4, 4, ".vrl") == 0) {
            bool have = false;
            for (const std::string &f : d.files)
                have = have || lower(f) == l;
            if (!have)
                d.files.push_back(p);
        }
    }
    d.files.push_back(kCreateNewFile);
    d.files.push_back(kOpenAnotherFile);
    d.selectedFile = (int)d.files.size() - 1;
    for (size_t i = 0; i < d.files.size(); i++)
        if (strcasecmp(d.files[i].c_str(), c.lastTarget.c_str()) == 0) {
            d.selectedFile = (int)i;
            break;
        }
    return d;
}

int fieldNumber(const std::string &text) { return (int)strtol(text.c_str(), nullptr, 10); }

int limitPosition(int value, int size, int clientSize, std::string *shown)
{
    shown->clear();
    if (value + size > clientSize) {
        value = clientSize - size;
        *shown = std::to_string(value);
    } else if (value <= 0) {
        value = 0;
        *shown = "0";
    }
    return value;
}

int formWindowHeight(int formHeight, int paneHeight)
{
    if (paneHeight >= formHeight)
        return formHeight;
    /* never below the frame's own border and caption with one line of surface */
    const int least = 2 * tadform::kFrameBorder + tadform::kFrameCaption + 1;
    return std::max(paneHeight - 34, std::min(least, formHeight));
}

int limitFormScroll(int offset, int surfaceHeight, int shownHeight)
{
    return std::max(0, std::min(offset, surfaceHeight - shownHeight));
}

int limitSize(int value, int pos, int clientSize, std::string *shown)
{
    shown->clear();
    if (value + pos > clientSize) {
        value = clientSize - pos;
        *shown = std::to_string(value);
    } else if (value <= 0) {
        value = 1;
        *shown = "1";
    }
    return value;
}

std::string visibleText(int s) { return s < 0 ? "Ignore" : s ? "True" : "False"; }
std::string disabledText(int e) { return e < 0 ? "Ignore" : e ? "False" : "True"; }

int visibleFromText(const std::string &t)
{
    std::string l = lower(t);
    return l == "true" ? 1 : l == "false" ? 0 : -1;
}

int enabledFromDisabledText(const std::string &t)
{
    std::string l = lower(t);
    return l == "true" ? 0 : l == "false" ? 1 : -1;
}

void setGroupVisible(FormEditor &form, int s)
{
    if (!form.currentGroup)
        return;
    form.currentGroup->visible = s;
    if (s >= 0)
        for (DesignerObject *o : form.selection) {
            o->visible = s == 1;
            o->updateStateBrush();
        }
}

void setGroupEnabled(FormEditor &form, int e)
{
    if (!form.currentGroup)
        return;
    form.currentGroup->enabled = e;
    if (e >= 0)
        for (DesignerObject *o : form.selection) {
            o->disabled = e == 0;
            o->updateStateBrush();
        }
}

void setGroupHidden(FormEditor &form, bool hidden)
{
    if (form.currentGroup)
        form.currentGroup->editorVisible = !hidden;
}

void Viewport::recompute(int w, int h, int pw, int ph)
{
    scale = 1;
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return;
    if ((double)h / w < (double)ph / pw) {
        area.top = 0;
        area.bottom = h;
        area.left = (int)((w - (double)h / ph * pw) * 0.5);
        area.right = (int)((double)h / ph * pw + area.left);
        scale = (double)ph / h;
    } else {
        area.left = 0;
        area.right = w;
        area.top = (int)((h - (double)ph * w / pw) * 0.5);
        area.bottom = (int)((double)ph * w / pw + area.top);
        scale = (double)pw / w;
    }
}

void Viewport::track(int left, int top, int fw, int fh)
{
    map.left = (int)(left / scale);
    map.top = (int)(top / scale);
    map.right = (int)(fw / scale + map.left);
    map.bottom = (int)(fh / scale + map.top);
}

void Viewport::press(int x, int y)
{
    pressX = x;
    pressY = y;
    dragging = true;
    pressLeft = map.left;
    pressTop = map.top;
}

bool Viewport::drag(int x, int y, int fw, int fh, int *winX, int *winY)
{
    if (!dragging)
        return false;
    map.left = x + pressLeft - pressX;
    map.top = y + pressTop - pressY;
    map.right = (int)(fw / scale + map.left);
    map.bottom = (int)(fh / scale + map.top);
    windowX = (int)(map.left * scale);
    windowY = (int)(map.top * scale);
    *winX = windowX;
    *winY = windowY;
    return true;
}

} // namespace studio
